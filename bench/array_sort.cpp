// Sorting language arrays against std::stable_sort with the same comparison as the floor.

#include "values/ArrayFindHandlers.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kLongCount = 1000000;
constexpr int32_t kTextCount = 100000;

// The seed is fixed, so the two long benchmarks sort the same sequence in every run. The
// generator's unsigned 32-bit results are taken as signed, so about half of the values are
// negative: 4294967295 becomes -1.
std::vector<int32_t> RandomLongs()
{
	std::mt19937 random(1);
	std::vector<int32_t> values(kLongCount);
	for (int32_t& v : values)
		v = int32_t(random());
	return values;
}

// Eight stems for 100,000 texts give about 12,500 texts to each stem, so many comparisons must go
// past the stem into the number that follows it.
std::vector<VString> RandomTexts()
{
	std::mt19937 random(2);
	static const char* const kWords[] = { "apple", "Banana", "cherry", "Échelle", "delta", "zèbre", "Omega", "straße" };
	std::vector<VString> texts(kTextCount);
	for (VString& t : texts) {
		t = kWords[random() % 8];
		t.AppendLong(int32_t(random() % 100000));
	}
	return texts;
}

void BM_SortLongArray(benchmark::State& state)
{
	std::vector<int32_t> values = RandomLongs();
	for (auto _ : state) {
		// The sort works in place, so each iteration needs a new unsorted array; building it stays
		// outside the timing.
		state.PauseTiming();
		LanguageValue array;
		MakeLanguageArrayValue(array, lkLongArray, 0, kLongCount);
		// Elements count from 1, and one copy fills them all because longs lie side by side, 4
		// bytes each: 4,000,000 bytes in total.
		std::memcpy(GetArrayElementAddress(array, 1), values.data(), values.size() * 4);
		state.ResumeTiming();
		benchmark::DoNotOptimize(SortLanguageArray(array, true, nullptr));
		state.PauseTiming();
		ClearLanguageValue(array);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_SortLongArray)->Unit(benchmark::kMillisecond);

void BM_StableSortLongsFloor(benchmark::State& state)
{
	std::vector<int32_t> values = RandomLongs();
	for (auto _ : state) {
		state.PauseTiming();
		// Without a new copy, every iteration after the first would sort data already in order.
		std::vector<int32_t> copy = values;
		state.ResumeTiming();
		std::stable_sort(copy.begin(), copy.end());
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StableSortLongsFloor)->Unit(benchmark::kMillisecond);

void BM_SortTextArray(benchmark::State& state)
{
	std::vector<VString> texts = RandomTexts();
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	for (auto _ : state) {
		state.PauseTiming();
		LanguageValue array;
		InitStringArrayValue(array, kTextCount);
		// Text elements are assigned one by one through their inline form; texts[0] goes to
		// element 1.
		for (int32_t i = 0; i < kTextCount; ++i)
			VInlineString::AssignFromString(GetArrayElementAddress(array, i + 1), texts[size_t(i)]);
		state.ResumeTiming();
		benchmark::DoNotOptimize(SortLanguageArray(array, true, collator));
		state.PauseTiming();
		ClearLanguageValue(array);
		state.ResumeTiming();
	}
}
BENCHMARK(BM_SortTextArray)->Unit(benchmark::kMillisecond);

void BM_StableSortTextsFloor(benchmark::State& state)
{
	std::vector<VString> texts = RandomTexts();
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	for (auto _ : state) {
		state.PauseTiming();
		std::vector<VString> copy = texts;
		state.ResumeTiming();
		// stable_sort needs a strict "comes before", so only CR_SMALLER counts. Texts that compare
		// equal give false both ways and keep their order.
		std::stable_sort(copy.begin(), copy.end(), [&](const VString& a, const VString& b) { return collator->CompareString(a.View(), b.View(), false) == CR_SMALLER; });
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StableSortTextsFloor)->Unit(benchmark::kMillisecond);

} // namespace
