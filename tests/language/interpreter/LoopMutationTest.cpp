// Malformed loops must end: the loop statements of the run fixtures (tests/fixtures/run)
// are edited at random, from a fixed seed, and every edited method is run by qzlang under a
// time limit, the edits of one fixture in one qzlang run --each (a run of its own each, from
// one start-up). It may fail with any error; it must not run on. The edits touch only loop
// headers and loop ends, so an edited method cannot loop forever by its own logic: a run
// that outlives the limit is a hang of the interpreter.

#include "support/MethodCases.h"
#include "support/SanitizerShare.h"
#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using qztest::Quote;
using qztest::ReadFile;

namespace fs = std::filesystem;

constexpr int kMutantsPerFixture = qztest::GeneratedCases(16);
// A run is bounded by processor time, so a loaded machine slows it without failing it; the
// wall-clock bound only catches a run that waits without computing.
constexpr int kCpuSecondsPerRun = 10;
constexpr int kWallSecondsPerFixture = 300;
constexpr auto kTotalBudget = std::chrono::seconds(60);

std::vector<std::string> SplitLines(const std::string& inText)
{
	std::vector<std::string> lines;
	std::istringstream in(inText);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

std::string Trimmed(const std::string& inLine)
{
	size_t start = inLine.find_first_not_of(" \t");
	return start == std::string::npos ? std::string() : inLine.substr(start);
}

bool StartsWith(const std::string& inText, const char* inPrefix)
{
	return inText.rfind(inPrefix, 0) == 0;
}

bool IsForHeader(const std::string& inLine)
{
	std::string text = Trimmed(inLine);
	return StartsWith(text, "For (") || StartsWith(text, "For each (");
}

bool IsLoopLine(const std::string& inLine)
{
	std::string text = Trimmed(inLine);
	for (const char* keyword : { "For ", "For each", "End for", "While ", "End while", "Repeat", "Until " })
		if (StartsWith(text, keyword))
			return true;
	return false;
}

// One random edit of a loop statement; false when the method has none.
bool Mutate(std::vector<std::string>& ioLines, std::mt19937& ioRandom)
{
	std::vector<size_t> loops, headers;
	for (size_t i = 0; i < ioLines.size(); ++i) {
		if (IsLoopLine(ioLines[i]))
			loops.push_back(i);
		if (IsForHeader(ioLines[i]))
			headers.push_back(i);
	}
	if (loops.empty())
		return false;
	auto pick = [&](const std::vector<size_t>& inFrom) { return inFrom[std::uniform_int_distribution<size_t>(0, inFrom.size() - 1)(ioRandom)]; };
	auto chance = [&](size_t inCount) { return std::uniform_int_distribution<size_t>(0, inCount - 1)(ioRandom); };
	switch (headers.empty() ? 2 + chance(3) : chance(5)) {
		case 0: {
			// A character of a For header removed: a bound, a separator, a parenthesis.
			std::string& line = ioLines[pick(headers)];
			size_t open = line.find('(');
			size_t at = open + chance(line.size() - open);
			line.erase(at, 1);
			return true;
		}
		case 1: {
			// A bound of a For header replaced by nothing, an undefined name, a text, 0 (not as
			// the step) or with the bounds cut off.
			static const char* const kBounds[] = { "", "u", "$undefined", "\"x\"", "0", ")", ">" };
			std::string& line = ioLines[pick(headers)];
			std::vector<size_t> separators;
			for (size_t at = line.find(';'); at != std::string::npos; at = line.find(';', at + 1))
				separators.push_back(at);
			if (separators.empty())
				return false;
			size_t slot = chance(separators.size());
			size_t start = separators[slot] + 1;
			size_t end = line.find_first_of(";)", start);
			if (end == std::string::npos)
				end = line.size();
			std::string bound = kBounds[chance(std::size(kBounds))];
			// A step of 0 is a loop that only its body ends: not an edit of the interpreter's.
			if (slot == 2 && bound == "0")
				bound = "u";
			line.replace(start, end - start, bound);
			return true;
		}
		case 2: {
			// A loop statement removed.
			ioLines.erase(ioLines.begin() + std::ptrdiff_t(pick(loops)));
			return true;
		}
		case 3: {
			// A loop end replaced by the end of another kind of loop.
			static const char* const kEnds[] = { "End for", "End while", "End for each", "Until (1=1)" };
			std::vector<size_t> ends;
			for (size_t at : loops) {
				std::string text = Trimmed(ioLines[at]);
				if (StartsWith(text, "End ") || StartsWith(text, "Until "))
					ends.push_back(at);
			}
			if (ends.empty())
				return false;
			ioLines[pick(ends)] = kEnds[chance(std::size(kEnds))];
			return true;
		}
		default: {
			// A loop statement written twice.
			size_t at = pick(loops);
			ioLines.insert(ioLines.begin() + std::ptrdiff_t(at), ioLines[at]);
			return true;
		}
	}
}

struct Fixture {
	std::string fName;
	std::string fOptions; // --method options and arguments from NAME.args
	std::string fArguments;
	std::vector<std::string> fLines;
};

std::vector<Fixture> LoopFixtures(const fs::path& inFolder)
{
	std::vector<Fixture> fixtures;
	for (const auto& entry : fs::directory_iterator(inFolder)) {
		if (entry.path().extension() != ".out")
			continue;
		Fixture fixture;
		fixture.fName = entry.path().stem().string();
		fixture.fLines = SplitLines(ReadFile(inFolder / (fixture.fName + ".qz")));
		if (std::none_of(fixture.fLines.begin(), fixture.fLines.end(), IsLoopLine))
			continue;
		std::istringstream args(ReadFile(inFolder / (fixture.fName + ".args")));
		for (std::string line; std::getline(args, line);) {
			if (StartsWith(line, "method "))
				fixture.fOptions += " --method " + Quote(line.substr(7));
			else if (StartsWith(line, "arg "))
				fixture.fArguments += " " + Quote(line.substr(4));
		}
		fixtures.push_back(std::move(fixture));
	}
	std::sort(fixtures.begin(), fixtures.end(), [](const Fixture& a, const Fixture& b) { return a.fName < b.fName; });
	return fixtures;
}

} // namespace

TEST(LoopMutation, EditedLoopsEndWithOrWithoutAnError)
{
	const fs::path source = fs::path(QZ_FIXTURES_DIR) / "run";
	const fs::path folder = fs::temp_directory_path() / ("qz_loop_mutation_" + std::to_string(::getpid()));
	fs::remove_all(folder);
	fs::copy(source, folder);
	std::vector<Fixture> fixtures = LoopFixtures(folder);
	ASSERT_FALSE(fixtures.empty());

	std::mt19937 random(17);
	const auto deadline = std::chrono::steady_clock::now() + kTotalBudget;
	int runs = 0;
	for (const Fixture& fixture : fixtures) {
		if (std::chrono::steady_clock::now() >= deadline)
			break;
		std::vector<std::string> texts;
		std::string files;
		for (int n = 0; n < kMutantsPerFixture; ++n) {
			std::vector<std::string> lines = fixture.fLines;
			if (!Mutate(lines, random))
				continue;
			std::string text;
			for (const std::string& line : lines)
				text += line + "\n";
			std::string file = "mutant" + std::to_string(texts.size() + 1) + ".qz";
			std::ofstream(folder / file, std::ios::binary) << text;
			texts.push_back(text);
			files += " " + file;
		}
		if (texts.empty())
			continue;
		// The processor-time limit holds for each run (each is a process of its own). A run
		// ended by it answers a signal; a sanitizer report answers 86, not the 1 of a
		// language error.
		std::string command = "cd " + Quote(folder.string()) + " && ulimit -t " + std::to_string(kCpuSecondsPerRun) + " && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86\" timeout -s KILL " + std::to_string(kWallSecondsPerFixture) + " " + Quote(QZ_QZLANG_PATH) + " run --each" + fixture.fOptions + files + (fixture.fArguments.empty() ? "" : " --" + fixture.fArguments) + " 2>/dev/null";
		std::vector<qztest::EachRun> results = qztest::SplitEachRuns(qztest::RunCommand(command).fOutput);
		for (size_t i = 0; i < texts.size(); ++i) {
			int code = i < results.size() ? results[i].fStatus : -2;
			++runs;
			EXPECT_TRUE(code == 0 || code == 1) << fixture.fName << " edited ran on or crashed (status " << code << ", -1 a signal, -2 the whole batch stopped):\n"
												<< texts[i];
		}
	}
	fs::remove_all(folder);
	EXPECT_GT(runs, 0);
}
