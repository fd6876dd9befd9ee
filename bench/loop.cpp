// The interpreter's statement loop against other interpreters: a method that loops ten
// million times with an If and integer and real arithmetic, run by `qzlang run`, and the
// same loop in Python 3 and Lua 5.4. Each run is one process; the time is the CPU time the
// process used (user + system), so that the load of the machine does not count.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr long kIterations = 10000000;

std::filesystem::path WorkFile(const std::string& inName, const std::string& inText)
{
	std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_bench_loop_" + inName);
	std::ofstream(path, std::ios::binary) << inText;
	return path;
}

std::string QzlangPath()
{
	std::error_code error;
	std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
	return (self.parent_path().parent_path() / "tools" / "qzlang").string();
}

double ChildCPUSeconds()
{
	rusage usage{};
	getrusage(RUSAGE_CHILDREN, &usage);
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the command with its output discarded; the CPU seconds it took, or -1 when it failed.
double TimeCommand(const std::string& inCommand)
{
	double before = ChildCPUSeconds();
	int status = std::system((inCommand + " > /dev/null 2>&1").c_str());
	if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	return ChildCPUSeconds() - before;
}

void RunLoop(benchmark::State& ioState, const std::string& inCommand)
{
	for (auto _ : ioState) {
		double seconds = TimeCommand(inCommand);
		if (seconds < 0) {
			ioState.SkipWithError(("cannot run: " + inCommand).c_str());
			return;
		}
		ioState.SetIterationTime(seconds);
	}
	ioState.counters["loops/s"] = benchmark::Counter(double(kIterations), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoopQzlang(benchmark::State& ioState)
{
	std::string text =
		"$n:=0\n$r:=0\n"
		"For ($i;1;" + std::to_string(kIterations) + ")\n"
		"  If ($i%3=0)\n"
		"    $n:=$n+2\n"
		"  Else\n"
		"    $r:=$r+1.5\n"
		"  End if\n"
		"End for\n";
	RunLoop(ioState, "'" + QzlangPath() + "' run '" + WorkFile("loop.qz", text).string() + "'");
}

void BM_LoopPython3(benchmark::State& ioState)
{
	std::string text =
		"n = 0\nr = 0.0\n"
		"for i in range(1, " + std::to_string(kIterations + 1) + "):\n"
		"    if i % 3 == 0:\n"
		"        n = n + 2\n"
		"    else:\n"
		"        r = r + 1.5\n";
	RunLoop(ioState, "python3 '" + WorkFile("loop.py", text).string() + "'");
}

void BM_LoopLua54(benchmark::State& ioState)
{
	std::string text =
		"local n, r = 0, 0.0\n"
		"for i = 1, " + std::to_string(kIterations) + " do\n"
		"  if i % 3 == 0 then\n"
		"    n = n + 2\n"
		"  else\n"
		"    r = r + 1.5\n"
		"  end\n"
		"end\n";
	RunLoop(ioState, "lua5.4 '" + WorkFile("loop.lua", text).string() + "'");
}

}	// namespace

BENCHMARK(BM_LoopQzlang)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopPython3)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopLua54)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
