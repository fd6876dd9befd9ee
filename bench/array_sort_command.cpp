// array_sort as methods call it, through the command table on a process variable, beside
// Python 3 on the same data: 1,000,000 random longs against list.sort(), and 200,000 words
// against sorted(key=locale.strxfrm). Python times its own sort (time.perf_counter), so that
// starting the interpreter and making the data do not count.

#include "values/LanguageArray.h"
#include "platform/base/VInlineString.h"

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

namespace {

constexpr int32_t kLongCount = 1000000;
constexpr int32_t kWordCount = 200000;
// Used twice in each command benchmark: first to ask whether the process is ready for this
// command, then to call it.
constexpr int32_t kArraySortCommand = 229;

std::vector<int32_t> RandomLongs()
{
	std::mt19937 random(1);
	std::vector<int32_t> values(kLongCount);
	for (int32_t& v : values)
		v = int32_t(random());
	return values;
}

// Words of 3 to 10 letters, some capitalised or accented, so that the collation matters.
std::vector<std::string> RandomWords()
{
	static const char* const kLetters[] = { "a", "b", "c", "d", "e", "f", "g", "h", "i", "l", "m", "n", "o", "p", "r", "s", "t", "u", "é", "è", "ö", "A", "E", "S" };
	// The fixed seed lets the command benchmark and the Python one, which each call this function,
	// work on the same words.
	std::mt19937 random(2);
	std::vector<std::string> words(kWordCount);
	for (std::string& word : words) {
		// The length counts letters, not bytes: an accented letter takes two bytes in UTF-8, so a
		// word of 3 letters can be up to 6 bytes long.
		size_t length = 3 + random() % 8;
		// The divisor follows the table, 24 entries now, so a letter can be added without another
		// change, though the words drawn will then differ.
		for (size_t i = 0; i < length; ++i)
			word += kLetters[random() % (sizeof(kLetters) / sizeof(kLetters[0]))];
	}
	return words;
}

void BM_ArraySortCommandLongs(benchmark::State& ioState)
{
	qzbench::CommandProcess process('a');
	// Checked before any data is made. A process that is not ready reports an error instead of a
	// time.
	if (!process.IsReady(kArraySortCommand)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	std::vector<int32_t> values = RandomLongs();
	for (auto _ : ioState) {
		ioState.PauseTiming();
		LanguageValue array;
		MakeLanguageArrayValue(array, lkLongArray, 0, kLongCount);
		std::memcpy(GetArrayElementAddress(array, 1), values.data(), values.size() * sizeof(int32_t));
		// The array is handed to the process variable and is not cleared here. The previous
		// iteration left the variable sorted, so it must be set again before each call.
		process.SetVariable(array);
		ioState.ResumeTiming();
		// The argument list is empty: the command reaches the array through the process variable.
		process.Call(kArraySortCommand, {}, 1);
	}
}
BENCHMARK(BM_ArraySortCommandLongs)->Unit(benchmark::kMillisecond);

void BM_ArraySortCommandWords(benchmark::State& ioState)
{
	qzbench::CommandProcess process('a');
	if (!process.IsReady(kArraySortCommand)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	std::vector<std::string> words = RandomWords();
	// The conversion from UTF-8 is done once, before the loop; the iterations only copy these
	// texts into a new array.
	std::vector<VString> texts(words.size());
	for (size_t i = 0; i < words.size(); ++i)
		texts[i].FromUTF8(words[i]);
	for (auto _ : ioState) {
		ioState.PauseTiming();
		LanguageValue array;
		InitStringArrayValue(array, kWordCount);
		for (int32_t i = 0; i < kWordCount; ++i)
			VInlineString::AssignFromString(GetArrayElementAddress(array, i + 1), texts[size_t(i)]);
		process.SetVariable(array);
		ioState.ResumeTiming();
		process.Call(kArraySortCommand, {}, 1);
	}
}
BENCHMARK(BM_ArraySortCommandWords)->Unit(benchmark::kMillisecond);

void BM_ListSortPython3Longs(benchmark::State& ioState)
{
	// The count comes from kLongCount and the values span the whole signed 32-bit range, as in
	// RandomLongs. Making the list comes before the clock starts, so the script prints the seconds
	// of the sort alone.
	qzbench::RunPythonTimed(ioState, "list_sort",
		"import random, time\n"
		"random.seed(1)\n"
		"values = [random.randint(-2**31, 2**31 - 1) for _ in range("
			+ std::to_string(kLongCount) + ")]\n"
			+ "start = time.perf_counter()\n"
			+ "values.sort()\n"
			+ "print(time.perf_counter() - start)\n");
}
// Manual time makes the library report the time it is given for an iteration instead of its own
// clock, which would also count the interpreter.
BENCHMARK(BM_ListSortPython3Longs)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SortedStrxfrmPython3Words(benchmark::State& ioState)
{
	std::filesystem::path words = std::filesystem::temp_directory_path() / "qz_bench_words.txt";
	{
		// The inner block closes the stream, so that the whole file is written before Python opens
		// it.
		std::ofstream out(words, std::ios::binary);
		for (const std::string& word : RandomWords())
			out << word << "\n";
	}
	// The first locale name the system accepts is used, and a refused one moves on to the next;
	// strxfrm orders by that locale. Since split() cuts at white space and the words hold none,
	// each line gives one word.
	qzbench::RunPythonTimed(ioState, "sorted_strxfrm",
		"import locale, time\n"
		"for name in ('en_US.UTF-8', 'C.UTF-8', ''):\n"
		"    try:\n"
		"        locale.setlocale(locale.LC_ALL, name)\n"
		"        break\n"
		"    except locale.Error:\n"
		"        pass\n"
		"words = open('"
			+ words.string() + "', encoding='utf-8').read().split()\n"
			+ "start = time.perf_counter()\n"
			+ "ordered = sorted(words, key=locale.strxfrm)\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_SortedStrxfrmPython3Words)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
