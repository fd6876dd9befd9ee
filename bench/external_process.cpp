// Other programs and digests as methods call them, through the command table, beside Python 3
// doing the same: external_process_launch of `true` against subprocess.run(["true"]), 100 MB
// from `cat` into a BLOB against subprocess.run(capture_output=True), and digest_generate's
// SHA-256 of a 100 MB BLOB against hashlib.sha256 and the sha256sum tool.

#include "values/LanguageConversions.h"
#include "runtime/memory/MemHandles.h"

#include "CommandProcess.h"
#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace ulmo;
using qzbench::TextCell;

namespace {

constexpr int32_t kLaunch = 811;
constexpr int32_t kDigest = 1147;
// Decimal megabytes: 100,000,000 bytes, which fits the int32_t sizes used for handles and blob
// cells.
constexpr size_t kLargeData = 100 * 1000 * 1000;

// A file of inSize bytes of a repeating pattern, made once.
std::filesystem::path DataFile(size_t inSize)
{
	std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_bench_data_" + std::to_string(inSize) + ".bin");
	std::error_code ec;
	// For a missing file file_size sets ec and returns the largest uintmax_t, which differs from
	// inSize, so the file gets written. A partly written file is replaced too. Only the size is
	// compared, so a changed pattern needs the old file deleted.
	if (std::filesystem::file_size(path, ec) != inSize) {
		std::ofstream out(path, std::ios::binary);
		std::string block(1 << 20, '\0');
		// 131 is odd, so the pattern repeats every 256 bytes, and the 1,048,576-byte block holds a
		// whole number of repeats: it continues unbroken from block to block.
		for (size_t i = 0; i < block.size(); ++i)
			block[i] = char((i * 131) & 0xFF);
		// The last write is cut to what remains: for 100,000,000 bytes, 95 full blocks make
		// 99,614,720 and the 96th write adds 385,280.
		for (size_t done = 0; done < inSize; done += block.size())
			out.write(block.data(), std::streamsize(std::min(block.size(), inSize - done)));
	}
	return path;
}

// Makes a blob cell from the bytes and sets it as the process's variable. The size is kept in the
// cell beside the handle, so both must come from the same string. Empty input still gets a handle,
// of size 0.
void SetBlobVariable(qzbench::CommandProcess& ioProcess, const std::string& inBytes)
{
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	if (!inBytes.empty())
		std::memcpy(*handle, inBytes.data(), inBytes.size());
	LanguageValue blob;
	blob.fKind = lkBlob;
	blob.fMode = 0;
	CellSet<int32_t>(&blob, kBlobSizeOffset, int32_t(inBytes.size()));
	SetCellHandle(blob, kBlobHandleOffset, handle);
	ioProcess.SetVariable(blob);
}

void BM_LaunchTrue(benchmark::State& ioState)
{
	qzbench::CommandProcess process('v');
	if (!process.IsReady(kDigest)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	TextCell line("true");
	for (auto _ : ioState)
		process.Call(kLaunch, { line.Get() }, 2);
}
// Compare the wall time: the CPU column counts this process's thread and leaves out the work of
// the launched program.
BENCHMARK(BM_LaunchTrue)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_LaunchCatIntoBlob(benchmark::State& ioState)
{
	qzbench::CommandProcess process('b');
	if (!process.IsReady(kDigest)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	// DataFile runs before the loop, so creating the file is not timed.
	TextCell line("cat " + DataFile(kLargeData).string());
	TextCell noInput("");
	for (auto _ : ioState) {
		// Empties the variable so that each launch starts without the previous 100 MB. This small
		// cost is inside the timing.
		SetBlobVariable(process, std::string());
		process.Call(kLaunch, { line.Get(), noInput.Get() }, 3);
	}
}
BENCHMARK(BM_LaunchCatIntoBlob)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DigestSha256Blob(benchmark::State& ioState)
{
	qzbench::CommandProcess process('b');
	if (!process.IsReady(kDigest)) {
		ioState.SkipWithError("the language cannot start");
		return;
	}
	std::ifstream in(DataFile(kLargeData), std::ios::binary);
	// The file is read and copied into the blob before the loop, leaving only the digest calls
	// timed.
	std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	SetBlobVariable(process, data);
	LanguageValue code;
	code.fKind = lkLongInteger;
	code.fMode = 0;
	CellSet<int32_t>(&code, kValueOffset, 3);
	for (auto _ : ioState)
		process.Call(kDigest, { &code }, 1);
}
BENCHMARK(BM_DigestSha256Blob)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SubprocessTruePython3(benchmark::State& ioState)
{
	// The script prints the mean seconds per launch over 100 launches, with the interpreter's
	// start and the import outside its clock. Ten iterations make 1000 launches, as many as
	// BM_LaunchTrue does.
	qzbench::RunPythonTimed(ioState, "subprocess_true",
		"import subprocess, time\n"
		"start = time.perf_counter()\n"
		"for _ in range(100):\n"
		"    subprocess.run(['true'])\n"
		"print((time.perf_counter() - start) / 100)\n");
}
BENCHMARK(BM_SubprocessTruePython3)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(10);

void BM_SubprocessCatPython3(benchmark::State& ioState)
{
	// The clock starts after the import, so it covers starting cat and capturing its whole output
	// in memory.
	qzbench::RunPythonTimed(ioState, "subprocess_cat",
		"import subprocess, time\n"
		"start = time.perf_counter()\n"
		"result = subprocess.run(['cat', '"
			+ DataFile(kLargeData).string() + "'], capture_output=True)\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_SubprocessCatPython3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_HashlibSha256Python3(benchmark::State& ioState)
{
	// The file is read before the clock starts, so this times hashing bytes already in memory, as
	// the blob benchmark does.
	qzbench::RunPythonTimed(ioState, "hashlib_sha256",
		"import hashlib, time\n"
		"data = open('"
			+ DataFile(kLargeData).string() + "', 'rb').read()\n"
			+ "start = time.perf_counter()\n"
			+ "digest = hashlib.sha256(data).hexdigest()\n"
			+ "print(time.perf_counter() - start)\n");
}
BENCHMARK(BM_HashlibSha256Python3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The whole tool run, reading the file from the page cache.
void BM_Sha256sumTool(benchmark::State& ioState)
{
	std::string command = "sha256sum '" + DataFile(kLargeData).string() + "' > /dev/null";
	for (auto _ : ioState) {
		// Timed by hand with a wall clock because the work happens in child processes. The shell
		// that std::system starts is included.
		auto start = std::chrono::steady_clock::now();
		if (std::system(command.c_str()) != 0) {
			// Google Benchmark accepts leaving the loop early once SkipWithError has been called.
			ioState.SkipWithError("sha256sum did not run");
			return;
		}
		ioState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
}
BENCHMARK(BM_Sha256sumTool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
