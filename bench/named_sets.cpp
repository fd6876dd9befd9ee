// Engine sets and set files:
// - union, intersection and difference of two half-full sets over 10M record numbers
//   (target: each under 5 ms);
// - a 1M-record selection made into a set and the set back into a selection (target: the
//   round trip under 20 ms);
// - a set file of 1M records written to disk and read back.

#include "database/access/SetFiles.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileStream.h"
#include "platform/base/VFilePath.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

using namespace ulmo;

namespace {

// kSpan / kSelected is 10, the step with which the benchmarks below pick record numbers: 0, 10, 20
// and so on up to 9,999,990. Changing one constant alone breaks the count check in BM_SetFileRead.
constexpr sLONG kSpan = 10'000'000;
constexpr sLONG kSelected = 1'000'000;

VRefPtr<CDBQzSet> RandomSet(sLONG inSpan, unsigned inSeed)
{
	VRefPtr<CDBQzSet> set(new CDBQzSet(nullptr), false);
	(void)set->SetCapacity(inSpan);
	std::mt19937_64 random(inSeed);
	// Each 64-bit draw decides 64 record numbers, one per bit, so about half of them enter the
	// set. A span that is not a multiple of 64 uses only the first bits of its last draw: with
	// 100, the second draw covers 64 to 99.
	for (sLONG number = 0; number < inSpan; number += 64) {
		uint64_t bits = random();
		for (int i = 0; i < 64 && number + i < inSpan; ++i) {
			if (bits & (uint64_t(1) << i))
				set->Add(number + i);
		}
	}
	return set;
}

template <class Operation>
void Combine(benchmark::State& ioState, Operation inOperation)
{
	VRefPtr<CDBQzSet> a = RandomSet(kSpan, 1), b = RandomSet(kSpan, 2);
	for (auto _ : ioState) {
		ioState.PauseTiming();
		// The operation changes its receiver, so every pass needs a fresh copy of a, made while
		// the clock stands still. Without it later passes would have nothing new to do: a second
		// union with b adds no record.
		VRefPtr<CDBQzSet> receiver(a->Clone(nullptr), false);
		ioState.ResumeTiming();
		inOperation(*receiver, *b);
		// Counting the result is timed too. With both sets half full, expect about 7.5M records
		// from the union and 2.5M from the intersection or the difference.
		benchmark::DoNotOptimize(receiver->CountRecords());
	}
}

void BM_Union(benchmark::State& ioState)
{
	Combine(ioState, [](CDBQzSet& ioSet, const CDBQzSet& inOther) { (void)ioSet.Union(inOther); });
}
BENCHMARK(BM_Union)->Unit(benchmark::kMillisecond);

void BM_Intersection(benchmark::State& ioState)
{
	Combine(ioState, [](CDBQzSet& ioSet, const CDBQzSet& inOther) { (void)ioSet.Intersect(inOther); });
}
BENCHMARK(BM_Intersection)->Unit(benchmark::kMillisecond);

void BM_Difference(benchmark::State& ioState)
{
	Combine(ioState, [](CDBQzSet& ioSet, const CDBQzSet& inOther) { ioSet.Subtract(inOther); });
}
BENCHMARK(BM_Difference)->Unit(benchmark::kMillisecond);

// 1M records spread over 10M numbers, in the shuffled order a sort would leave.
void BM_SelectionToSetToSelection(benchmark::State& ioState)
{
	std::vector<sLONG> numbers(kSelected);
	for (sLONG i = 0; i < kSelected; ++i)
		numbers[size_t(i)] = i * 10;
	std::shuffle(numbers.begin(), numbers.end(), std::mt19937(3));
	VRefPtr<CDBQzSelection> selection(new CDBQzSelection(nullptr), false);
	selection->SetRecordNumbers(numbers);
	for (auto _ : ioState) {
		VError err = VE_OK;
		VRefPtr<CDBQzSet> set(selection->MakeSet(&err), false);
		VRefPtr<CDBQzSelection> back(set->MakeSelection(), false);
		benchmark::DoNotOptimize(back->GetCount());
	}
}
BENCHMARK(BM_SelectionToSetToSelection)->Unit(benchmark::kMillisecond);

class SetFile {
public:
	SetFile()
	{
		// mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
		// pointer to a literal.
		char pattern[] = "/tmp/qz-bench-sets-XXXXXX";
		fFolder = mkdtemp(pattern);
		fPath = fFolder + "/bench.set";
	}
	// Takes the set file away with its folder. The benchmarks declare their SetFile first, so it
	// is destroyed last, after the objects that use the path.
	~SetFile() { std::filesystem::remove_all(fFolder); }
	std::string fFolder;
	std::string fPath;
};

// Every tenth record of 10M: 1M records.
VRefPtr<CDBQzSet> TenthSet()
{
	VRefPtr<CDBQzSet> set(new CDBQzSet(nullptr), false);
	for (sLONG number = 0; number < kSpan; number += 10)
		set->Add(number);
	return set;
}

void BM_SetFileWrite(benchmark::State& ioState)
{
	SetFile file;
	VRefPtr<CDBQzSet> set = TenthSet();
	VRefPtr<VFile> target(new VFile(VFilePath(VString(file.fPath.c_str()))), false);
	for (auto _ : ioState) {
		VFileStream stream(target.Get(), FO_CreateIfNotFound | FO_Overwrite);
		// The chain stops at the first step that fails. Opening and closing are timed along with
		// the writing.
		if (stream.OpenWriting() != VE_OK || WriteSetFileContent(stream, *set, 0) != VE_OK || stream.CloseWriting(true) != VE_OK)
			ioState.SkipWithError("write failed");
	}
}
BENCHMARK(BM_SetFileWrite)->Unit(benchmark::kMillisecond);

void BM_SetFileRead(benchmark::State& ioState)
{
	SetFile file;
	VRefPtr<CDBQzSet> set = TenthSet();
	VRefPtr<VFile> target(new VFile(VFilePath(VString(file.fPath.c_str()))), false);
	{
		// Written once, outside the timed loop, in a block of its own so that the writing stream
		// is gone before the first read.
		VFileStream stream(target.Get(), FO_CreateIfNotFound | FO_Overwrite);
		if (stream.OpenWriting() != VE_OK || WriteSetFileContent(stream, *set, 0) != VE_OK || stream.CloseWriting(true) != VE_OK)
			ioState.SkipWithError("write failed");
	}
	for (auto _ : ioState) {
		VRefPtr<CDBQzSet> read(new CDBQzSet(nullptr), false);
		VFileStream stream(target.Get());
		sLONG current = 0;
		// The count check catches a file that reads without error but yields other than 1,000,000
		// records.
		if (stream.OpenReading() != VE_OK || ReadSetFileContent(stream, *read, &current) != 0 || read->CountRecords() != kSelected)
			ioState.SkipWithError("read failed");
		(void)stream.CloseReading();
	}
}
BENCHMARK(BM_SetFileRead)->Unit(benchmark::kMillisecond);

} // namespace
