// qzlang run over the method fixtures of tests/fixtures/run: each NAME.out holds the
// expected output of running NAME.qz; NAME.args, when present, gives the other methods
// ("method NAME=FILE") and the parameters ("arg TEXT"), one a line.

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qztest::Quote;
using qztest::ReadFile;

const std::filesystem::path& RunFixtures()
{
	// Built on the first call, so it is ready whenever CaseNames needs it, which is before the
	// tests run.
	static const std::filesystem::path sFolder = std::filesystem::path(QZ_FIXTURES_DIR) / "run";
	return sFolder;
}

struct RunResult {
	int fStatus = -1;
	std::string fOutput;
};

// inWalk: every method through the token walk, none compiled.
RunResult RunCase(const std::string& inName, bool inWalk)
{
	// Kept apart because options go before the file name on the command line and arguments after
	// it, whatever the order of the lines.
	std::string options, arguments;
	std::istringstream args(ReadFile(RunFixtures() / (inName + ".args")));
	for (std::string line; std::getline(args, line);) {
		// rfind with position 0 only tests the start of the line. "method Add=add.qz" loses its
		// first 7 characters and becomes --method with Add=add.qz quoted; a line with neither
		// prefix is skipped.
		if (line.rfind("method ", 0) == 0)
			options += " --method " + Quote(line.substr(7));
		else if (line.rfind("arg ", 0) == 0)
			arguments += " " + Quote(line.substr(4));
	}
	// The cd lets fixtures name their files relative to the folder, and 2>&1 brings error messages
	// into the output that is compared.
	std::string command = "cd " + Quote(RunFixtures().string()) + " && " + Quote(QZ_QZLANG_PATH) + " run" + (inWalk ? " --walk" : "") + options + " " + Quote(inName + ".qz") + arguments + " 2>&1";
	qztest::CommandResult run = qztest::RunCommand(command);
	return RunResult{ run.fStatus, run.fOutput };
}

std::vector<std::string> CaseNames()
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(RunFixtures()))
		if (entry.path().extension() == ".out")
			names.push_back(entry.path().stem().string());
	// directory_iterator gives no fixed order, so sorting keeps the order of the tests stable.
	std::sort(names.begin(), names.end());
	return names;
}

class RunFixture : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(RunFixture, PrintsTheExpectedVariables)
{
	const std::string& name = GetParam();
	std::string expected = ReadFile(RunFixtures() / (name + ".out"));
	// A run that ends with a language error says so last and fails.
	size_t lastLine = expected.size() < 2 ? 0 : expected.rfind('\n', expected.size() - 2);
	lastLine = lastLine == std::string::npos ? 0 : lastLine + 1;
	// Only the last line counts: for "x = 1\nerror 12\n" it starts at position 6 and the run is
	// expected to fail.
	bool failed = expected.compare(lastLine, 6, "error ") == 0;
	// The compiled run and the token walk share one expected text, so a difference between them
	// fails here.
	for (bool walk : { false, true }) {
		RunResult r = RunCase(name, walk);
		EXPECT_EQ(r.fOutput, expected) << (walk ? "walked" : "compiled");
		EXPECT_EQ(r.fStatus != 0, failed) << "status " << r.fStatus << (walk ? " walked" : " compiled");
	}
}

// The file stem becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, RunFixture, ::testing::ValuesIn(CaseNames()), [](const auto& inInfo) { return inInfo.param; });

TEST(RunTool, RefusesAMissingFileAndABadMethodOption)
{
	struct Case {
		const char* fArguments;
		const char* fMessage;
	};
	const Case cases[] = {
		{ "run no_such_file.qz", "cannot read" },
		{ "run --method NoEqualSign control.qz", "NAME=FILE" },
		{ "run", "usage" },
	};
	for (const Case& c : cases) {
		// fArguments is left unquoted so that the shell splits it into separate words.
		std::string command = "cd " + Quote(RunFixtures().string()) + " && " + Quote(QZ_QZLANG_PATH) + " " + c.fArguments + " 2>&1";
		qztest::UseProcessFolderHomeWhereUnset();
		FILE* pipe = popen(command.c_str(), "r");
		ASSERT_NE(pipe, nullptr);
		std::string output;
		std::array<char, 1024> buffer;
		size_t n = 0;
		// Reads to the end before pclose, so the tool can't block on a full pipe.
		while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
			output.append(buffer.data(), n);
		int status = pclose(pipe);
		EXPECT_NE(status, 0) << c.fArguments;
		EXPECT_NE(output.find(c.fMessage), std::string::npos) << c.fArguments << ": " << output;
	}
}
