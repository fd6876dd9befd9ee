#pragma once

// The Python 3 side of the benchmarks that compare a command with Python: the program times
// its own operation (time.perf_counter) and prints the seconds, so that starting the
// interpreter and making the data do not count. Included by the bench sources beside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace qzbench {

// Runs the command once an iteration, taking the seconds it prints as the iteration's time;
// skips the benchmark, saying that inWhat did not run, when it prints none.
inline void RunTimedCommand(benchmark::State& ioState, const std::string& inCommand, const char* inWhat)
{
	for (auto _ : ioState) {
		FILE* pipe = popen((inCommand + " 2>/dev/null").c_str(), "r");
		double seconds = -1;
		if (pipe) {
			if (std::fscanf(pipe, "%lf", &seconds) != 1)
				seconds = -1;
			pclose(pipe);
		}
		if (seconds < 0) {
			ioState.SkipWithError((std::string(inWhat) + " did not run").c_str());
			return;
		}
		ioState.SetIterationTime(seconds);
	}
}

// Writes the program to a temporary file and runs it once an iteration (RunTimedCommand);
// skips the benchmark when python3 does not run.
inline void RunPythonTimed(benchmark::State& ioState, const std::string& inName, const std::string& inProgram)
{
	std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_bench_" + inName + ".py");
	std::ofstream(path, std::ios::binary) << inProgram;
	RunTimedCommand(ioState, "python3 '" + path.string() + "'", "python3");
}

} // namespace qzbench
