// Resource lookups through a chain of 20 resource files of 1,000 resources each, hits and
// misses, against the floor of one hash map built from the same files; and the opening of a
// 5 MB resource file of 20,000 resources.

#include "platform/emulation/MacResourceFork.h"
#include "platform/emulation/MacResources.h"
#include "resources/VResourceChain.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>
#include <unordered_map>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

// Builds its data once, on first use, then times reads of it. GetChain writes the chain files,
// opens them into a VResourceChain and copies their resources into a hash map, so both lookup
// benchmarks put the same ids to the same data and report an error on a wrong answer. The large
// file is written by its own benchmark. All files lie in one folder, which outlasts the chain.
constexpr int kFiles = 20;
constexpr int kPerFile = 1000;
constexpr ResType kType = MakeOsType("DATA");

// Made on first use, removed when the program ends (after the files in it are closed).
struct BenchFolderHolder {
	BenchFolderHolder()
		: fPath(fs::temp_directory_path() / ("qz-bench-resources-" + std::to_string(getpid())))
	{
		fs::create_directories(fPath);
	}
	~BenchFolderHolder()
	{
		// The error_code form reports a failed removal instead of throwing; an exception leaving a
		// destructor would end the program.
		std::error_code ec;
		fs::remove_all(fPath, ec);
	}
	fs::path fPath;
};

fs::path BenchFolder()
{
	// The Chain constructor comes through here, so sFolder is complete before GetChain's static
	// is. Statics are destroyed in reverse order, so the chain goes before its folder.
	static BenchFolderHolder sFolder;
	return sFolder.fPath;
}

// File k holds the ids k * 1000 .. k * 1000 + 999, 64 bytes each.
std::string WriteChainFile(int inFile)
{
	MacResourceFork fork;
	for (int i = 0; i < kPerFile; ++i) {
		MacResourceRecord record;
		record.fType = kType;
		record.fID = int16_t(inFile * kPerFile + i);
		record.SetData(std::vector<uint8_t>(64, uint8_t(i)));
		fork.fResources.push_back(std::move(record));
	}
	std::string path = (BenchFolder() / ("chain" + std::to_string(inFile) + ".rsrc")).string();
	WriteMacResourceForkFile(path, fork);
	return path;
}

struct Chain {
	Chain()
	{
		chain = VRefPtr<VResourceChain>(new VResourceChain, false);
		for (int f = 0; f < kFiles; ++f) {
			std::string path = WriteChainFile(f);
			FSSpec spec;
			EmuPathToFSSpec(path.c_str(), &spec);
			chain->AddResFile(FSpOpenResFile(&spec, fsRdPerm), true);
			MacResourceFork fork;
			ReadMacResourceForkFile(path, fork);
			for (const MacResourceRecord& record : fork.fResources) {
				size_t size = 0;
				const uint8_t* data = fork.DataOf(record, size);
				// The key packs the type above the low 16 bits and the id into them; the uint16_t
				// cast keeps a negative id from spreading its sign over the type. The bytes are
				// copied because fork ends with this pass.
				floor.emplace((uint64_t(record.fType) << 16) | uint16_t(record.fID), std::vector<uint8_t>(data, data + size));
			}
		}
		// The fixed seed gives the same ids in every run, so timings can be compared.
		std::mt19937 random(17);
		for (int i = 0; i < 4096; ++i) {
			hits.push_back(int16_t(random() % (kFiles * kPerFile)));
			// Misses run from 20000 to 29999: just above the last stored id, 19999, and still
			// within int16_t. Raising kFiles or kPerFile must keep both ranges below 32768.
			misses.push_back(int16_t(kFiles * kPerFile + random() % 10000));
		}
	}

	VRefPtr<VResourceChain> chain;
	std::unordered_map<uint64_t, std::vector<uint8_t>> floor;
	std::vector<int16_t> hits;
	std::vector<int16_t> misses;
};

Chain& GetChain()
{
	static Chain sChain;
	return sChain;
}

void BM_ChainGetResource(benchmark::State& state, bool inHit)
{
	Chain& c = GetChain();
	const std::vector<int16_t>& ids = inHit ? c.hits : c.misses;
	size_t i = 0;
	for (auto _ : state) {
		// The mask wraps the index over the 4096 ids without a division, so it must change with
		// the size of the lists.
		Handle found = c.chain->GetResource(kType, ids[i++ & 4095]);
		benchmark::DoNotOptimize(found);
		if ((found != nullptr) != inHit)
			state.SkipWithError("wrong answer");
	}
}

void BM_HashMapFloor(benchmark::State& state, bool inHit)
{
	Chain& c = GetChain();
	const std::vector<int16_t>& ids = inHit ? c.hits : c.misses;
	size_t i = 0;
	for (auto _ : state) {
		auto found = c.floor.find((uint64_t(kType) << 16) | uint16_t(ids[i++ & 4095]));
		benchmark::DoNotOptimize(found);
		if ((found != c.floor.end()) != inHit)
			state.SkipWithError("wrong answer");
	}
}

BENCHMARK_CAPTURE(BM_ChainGetResource, hit, true);
BENCHMARK_CAPTURE(BM_HashMapFloor, hit, true);
BENCHMARK_CAPTURE(BM_ChainGetResource, miss, false);
BENCHMARK_CAPTURE(BM_HashMapFloor, miss, false);

// 20,000 resources of 250 bytes: a 5 MB file.
void BM_OpenLargeResourceFile(benchmark::State& state)
{
	static const std::string path = [] {
		MacResourceFork fork;
		for (int i = 0; i < 20000; ++i) {
			MacResourceRecord record;
			// One type: the 16-bit offset of a second type's reference list could not reach
			// past the first one's 10,000 references.
			record.fType = MakeOsType("TEXT");
			record.fID = int16_t(i);
			record.SetData(std::vector<uint8_t>(250, uint8_t(i)));
			fork.fResources.push_back(std::move(record));
		}
		std::string file = (BenchFolder() / "large.rsrc").string();
		if (WriteMacResourceForkFile(file, fork) != noErr)
			return std::string();
		return file;
	}();
	if (path.empty()) {
		state.SkipWithError("the file could not be written");
		return;
	}
	state.counters["bytes"] = double(fs::file_size(path));
	for (auto _ : state) {
		std::vector<unsigned char> pascal(path.size() + 1);
		// A Pascal string starts with its length in one byte. Without the limit a path of 300
		// characters would wrap to a length of 44.
		pascal[0] = uint8_t(path.size() > 255 ? 255 : path.size());
		std::copy(path.begin(), path.begin() + pascal[0], pascal.begin() + 1);
		ResFileRefNum refNum = OpenResFile(pascal.data());
		if (refNum == -1 || Count1Resources(MakeOsType("TEXT")) != 20000) {
			state.SkipWithError("the file did not open");
			break;
		}
		// Closing is timed too, and it makes the next iteration open the file anew.
		CloseResFile(refNum);
	}
}
BENCHMARK(BM_OpenLargeResourceFile)->Unit(benchmark::kMillisecond);

} // namespace
