// Text commands as methods call them, through the command table with the text in a process
// variable, beside Python 3 on the same text: text_replace with the star on 10 MB against
// str.replace, text_split on 10 MB against str.split, and text_regular_expression_match over
// 1 MB against re.search. Python times its own operation (time.perf_counter), so that starting
// the interpreter and making the text do not count.

#include "values/LanguageConversions.h"

#include "CommandProcess.h"
#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace ulmo;
using qzbench::TextCell;

namespace {

constexpr size_t kLargeText = 10 * 1000 * 1000;
constexpr size_t kRegexText = 1000 * 1000;
constexpr int32_t kTextReplace = 233;
constexpr int32_t kTextSplit = 1554;
constexpr int32_t kRegexMatch = 1019;
constexpr uint8_t kStarMarker = 3;

// Words of 2 to 9 lower-case letters separated by spaces, up to inSize bytes.
std::string RandomText(size_t inSize)
{
	std::mt19937 random(3);
	std::string text;
	text.reserve(inSize + 16);
	while (text.size() < inSize) {
		size_t length = 2 + random() % 8;
		for (size_t i = 0; i < length; ++i)
			text += char('a' + random() % 26);
		text += ' ';
	}
	text.resize(inSize);
	return text;
}

// A process whose variable "t" holds the text.
std::unique_ptr<qzbench::CommandProcess> TextProcess(const std::string& inText)
{
	auto process = std::make_unique<qzbench::CommandProcess>('t');
	LanguageValue text;
	text.fKind = lkUndefined;
	VString value;
	value.FromUTF8(inText);
	SetLanguageValueFromString(value, text);
	process->SetVariable(text);
	return process;
}

void BM_TextReplaceStar(benchmark::State& ioState)
{
	std::unique_ptr<qzbench::CommandProcess> process = TextProcess(RandomText(kLargeText));
	if (!process->IsReady(kTextSplit)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	qzbench::TextCell oldText("e"), newText("E");
	LanguageValue star;
	MakeOperatorReferenceCell(star, kStarMarker);
	for (auto _ : ioState)
		process->Call(kTextReplace, { oldText.Get(), newText.Get(), &star }, 1);
}
BENCHMARK(BM_TextReplaceStar)->Unit(benchmark::kMillisecond);

void BM_TextSplit(benchmark::State& ioState)
{
	std::unique_ptr<qzbench::CommandProcess> process = TextProcess(RandomText(kLargeText));
	if (!process->IsReady(kTextSplit)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	qzbench::TextCell separator(" ");
	for (auto _ : ioState)
		process->Call(kTextSplit, { separator.Get() }, 1);
}
BENCHMARK(BM_TextSplit)->Unit(benchmark::kMillisecond);

// A pattern that the text does not hold: the search goes over the whole megabyte.
constexpr const char* kPattern = "q[0-9]+z";

void BM_TextRegularExpressionMatch(benchmark::State& ioState)
{
	std::unique_ptr<qzbench::CommandProcess> process = TextProcess(RandomText(kRegexText));
	if (!process->IsReady(kTextSplit)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	qzbench::TextCell pattern(kPattern);
	LanguageValue start;
	start.fKind = lkLongInteger;
	start.fMode = 0;
	CellSet<int32_t>(&start, kValueOffset, 1);
	for (auto _ : ioState)
		process->Call(kRegexMatch, { pattern.Get(), &start }, 2);
}
BENCHMARK(BM_TextRegularExpressionMatch)->Unit(benchmark::kMillisecond);

// Runs the Python operation on the same text, read from a file.
void RunPython(benchmark::State& ioState, const std::string& inName, size_t inSize, const std::string& inOperation)
{
	std::filesystem::path text = std::filesystem::temp_directory_path() / ("qz_bench_text_" + std::to_string(inSize) + ".txt");
	std::ofstream(text, std::ios::binary) << RandomText(inSize);
	qzbench::RunPythonTimed(ioState, inName,
		"import re, time\n"
		"text = open('"
			+ text.string() + "', encoding='utf-8').read()\n"
			+ "start = time.perf_counter()\n"
			+ "result = " + inOperation + "\n"
			+ "print(time.perf_counter() - start)\n");
}

void BM_StrReplacePython3(benchmark::State& ioState)
{
	RunPython(ioState, "str_replace", kLargeText, "text.replace('e', 'E')");
}
BENCHMARK(BM_StrReplacePython3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StrSplitPython3(benchmark::State& ioState)
{
	RunPython(ioState, "str_split", kLargeText, "text.split(' ')");
}
BENCHMARK(BM_StrSplitPython3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReSearchPython3(benchmark::State& ioState)
{
	RunPython(ioState, "re_search", kRegexText, "re.search('" + std::string(kPattern) + "', text)");
}
BENCHMARK(BM_ReSearchPython3)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
