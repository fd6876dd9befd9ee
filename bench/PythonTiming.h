#pragma once

// Timing a Python 3 program beside a benchmark: the program prints the seconds of one run
// (it times itself with time.perf_counter, so that starting the interpreter and making the
// data do not count), and that time becomes the iteration's manual time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

inline void RunPython(benchmark::State& ioState, const std::string& inName, const std::string& inProgram)
{
	std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_bench_" + inName + ".py");
	std::ofstream(path, std::ios::binary) << inProgram;
	for (auto _ : ioState) {
		FILE* pipe = popen(("python3 '" + path.string() + "' 2>/dev/null").c_str(), "r");
		double seconds = -1;
		if (pipe) {
			if (std::fscanf(pipe, "%lf", &seconds) != 1)
				seconds = -1;
			pclose(pipe);
		}
		if (seconds < 0) {
			ioState.SkipWithError("python3 did not run");
			return;
		}
		ioState.SetIterationTime(seconds);
	}
}
