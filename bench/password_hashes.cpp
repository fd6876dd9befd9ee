// Password hashes: 20 HashVerify of cost-10 bcrypt hashes against python3-bcrypt's checkpw
// verifying the same 20 in one process (target: within 1.1x). Python times its own loop, so
// starting it does not count; the system's python3 is the one with python3-bcrypt.

#include "platform/base/VJSONObject.h"
#include "platform/base/VPasswordHash.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Builds a fixed set of passwords with their bcrypt hashes once, then times verifying them in this
// process and in a Python program. Both sides read the same static set, the Python one through a
// text file. Each side also checks that every password was accepted, so a fast refusal cannot pass
// for a good time.
constexpr int kHashes = 20;

struct Hashes {
	// The two lists run in parallel: the hash at an index belongs to the password at that index.
	std::vector<VString> fPasswords;
	std::vector<VString> fHashes;
};

const Hashes& Made()
{
	static const Hashes made = [] {
		Hashes hashes;
		VRefPtr<VJSONObject> options(new VJSONObject, false);
		options->SetPropertyAsString(VString("algorithm"), VString("bcrypt"));
		// The cost is an exponent, so 10 means 2^10 = 1024 rounds for each hash.
		options->SetPropertyAsLong(VString("cost"), 10);
		for (int n = 0; n < kHashes; ++n) {
			VString password = VString::Printf("password-%d", n);
			VString hash;
			(void)HashGenerate(*options, password, hash);
			hashes.fPasswords.push_back(password);
			hashes.fHashes.push_back(hash);
		}
		return hashes;
	}();
	return made;
}

void BM_HashVerify(benchmark::State& ioState)
{
	const Hashes& hashes = Made();
	int accepted = 0;
	for (auto _ : ioState) {
		// Reset for each pass, so the check after the loop compares the last pass alone with 20.
		accepted = 0;
		for (int n = 0; n < kHashes; ++n)
			accepted += HashVerify(hashes.fPasswords[size_t(n)], hashes.fHashes[size_t(n)]) ? 1 : 0;
		benchmark::DoNotOptimize(accepted);
	}
	if (accepted != kHashes)
		ioState.SkipWithError("a hash was refused");
}
BENCHMARK(BM_HashVerify)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HashVerify_PythonBcrypt(benchmark::State& ioState)
{
	const Hashes& hashes = Made();
	const std::filesystem::path list = std::filesystem::temp_directory_path() / "qz_bench_password_hashes.txt";
	{
		// The inner block closes the stream, so the list is fully written before Python opens it.
		// Password and hash are split at white space, so neither may contain any.
		std::ofstream out(list);
		for (int n = 0; n < kHashes; ++n)
			out << hashes.fPasswords[size_t(n)].ToUTF8() << ' ' << hashes.fHashes[size_t(n)].ToUTF8() << '\n';
	}
	const std::filesystem::path program = std::filesystem::temp_directory_path() / "qz_bench_password_hashes.py";
	// The temporary stream closes at the end of this statement, ahead of the command that runs the
	// script. The clock starts after the list is read, and the assert comes after the time is
	// printed.
	std::ofstream(program, std::ios::binary) << "import bcrypt, time\n"
												"def main():\n"
												"    pairs = [l.split() for l in open('" + list.string() + "')]\n"
												"    t = time.perf_counter()\n"
												"    ok = sum(1 for p, h in pairs if bcrypt.checkpw(p.encode(), h.encode()))\n"
												"    print(time.perf_counter() - t)\n"
												"    assert ok == " + std::to_string(kHashes) + "\n"
												"main()\n";
	qzbench::RunTimedCommand(ioState, "/usr/bin/python3 '" + program.string() + "'", "python3-bcrypt");
}
BENCHMARK(BM_HashVerify_PythonBcrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
