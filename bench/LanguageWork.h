#pragma once

// The harness of the benches that run the interpreter against Python 3 and Lua 5.4 on the
// same work: each iteration runs the programs one after the other (interleaved, so that the
// machine's load falls on all alike), then an empty program of each, and reports the CPU time
// (user + system) of each work less its language's start-up, and the ratios qz/python3 and
// qz/lua5.4 of those. Each time is the least of the iterations': what else the machine does
// only adds to it. The time shown is qzlang's. A work without a Lua program runs the other two.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qzbench {

inline std::filesystem::path WorkFile(const std::string& inName, const std::string& inText)
{
	std::filesystem::path path = std::filesystem::temp_directory_path() / ("qz_bench_languages_" + inName);
	std::ofstream(path, std::ios::binary) << inText;
	return path;
}

inline std::string QzlangPath()
{
	std::error_code error;
	std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
	return (self.parent_path().parent_path() / "tools" / "qzlang").string();
}

inline double ChildCPUSeconds()
{
	rusage usage{};
	getrusage(RUSAGE_CHILDREN, &usage);
	return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds the command took, or -1 when it failed.
inline double TimeCommand(const std::string& inCommand)
{
	double before = ChildCPUSeconds();
	int status = std::system((inCommand + " > /dev/null 2>&1").c_str());
	if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return -1;
	return ChildCPUSeconds() - before;
}

// Python 3's own executable, quoted for the shell: a launcher in front of it on the path (a
// version manager's shim) would add a start of its own that varies by far more than the work.
inline const std::string& Python()
{
	static const std::string command = [] {
		std::string path;
		if (FILE* pipe = popen("python3 -c 'import sys; print(sys.executable)' 2>/dev/null", "r")) {
			char buffer[4096];
			size_t length = fread(buffer, 1, sizeof buffer, pipe);
			if (pclose(pipe) == 0)
				path.assign(buffer, length);
		}
		while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
			path.pop_back();
		return path.empty() || path.find('\'') != std::string::npos ? std::string("python3") : "'" + path + "'";
	}();
	return command;
}

struct Work {
	const char* fName;
	std::string fQz; // the method run
	std::string fQzMethod; // a project method "NAME=TEXT", or empty
	std::string fPython;
	std::string fLua;
	// The Python and Lua programs print "$name=value" lines that qzlang's listing must hold.
	bool fChecked = false;
	bool fDot = false; // the method uses object notation
	std::vector<std::string> fMoreMethods; // more project methods, each "NAME=TEXT"
};

// What the command prints, or "" when it fails.
inline std::string CommandOutput(const std::string& inCommand)
{
	std::string output;
	FILE* pipe = popen((inCommand + " 2>/dev/null").c_str(), "r");
	if (!pipe)
		return output;
	char buffer[4096];
	size_t length;
	while ((length = fread(buffer, 1, sizeof buffer, pipe)) > 0)
		output.append(buffer, length);
	return pclose(pipe) == 0 ? output : std::string();
}

// Whether every line the Python program printed ("$name=value") is a line of qzlang's
// listing of its variables and, when there is a Lua program, a line it printed.
inline bool SameResults(const std::string& inQz, const std::string& inPython, const std::string* inLua)
{
	auto lines = [](const std::string& inText) {
		std::vector<std::string> result;
		size_t start = 0;
		while (start < inText.size()) {
			size_t end = inText.find('\n', start);
			if (end == std::string::npos)
				end = inText.size();
			result.push_back(inText.substr(start, end - start));
			start = end + 1;
		}
		return result;
	};
	const std::vector<std::string> qz = lines(inQz);
	const std::vector<std::string> python = lines(inPython);
	const std::vector<std::string> lua = inLua ? lines(*inLua) : std::vector<std::string>();
	if (python.empty())
		return false;
	for (const std::string& line : python)
		if (std::find(qz.begin(), qz.end(), line) == qz.end() || (inLua && std::find(lua.begin(), lua.end(), line) == lua.end()))
			return false;
	return true;
}

inline void RunWork(benchmark::State& ioState, const Work& inWork)
{
	std::string name = inWork.fName;
	std::string qz = "'" + QzlangPath() + "' " + (inWork.fDot ? "--dot " : "") + "run ";
	std::vector<std::string> methods = inWork.fMoreMethods;
	if (!inWork.fQzMethod.empty())
		methods.insert(methods.begin(), inWork.fQzMethod);
	for (const std::string& text : methods) {
		size_t equal = text.find('=');
		std::string method = text.substr(0, equal);
		qz += "--method " + method + "='" + WorkFile(name + "_" + method + ".qz", text.substr(equal + 1)).string() + "' ";
	}
	qz += "'" + WorkFile(name + ".qz", inWork.fQz).string() + "'";
	std::string python = Python() + " '" + WorkFile(name + ".py", inWork.fPython).string() + "'";
	std::string lua = "lua5.4 '" + WorkFile(name + ".lua", inWork.fLua).string() + "'";
	const std::string empty[3] = { "'" + QzlangPath() + "' run '" + WorkFile("empty.qz", "$a:=1\n").string() + "'", Python() + " -c pass", "lua5.4 -e ''" };
	const int languages = inWork.fLua.empty() ? 2 : 3;
	if (inWork.fChecked) {
		const std::string luaOutput = languages == 3 ? CommandOutput(lua) : std::string();
		if (!SameResults(CommandOutput(qz), CommandOutput(python), languages == 3 ? &luaOutput : nullptr)) {
			ioState.SkipWithError(("the programs disagree: " + name).c_str());
			return;
		}
	}
	double works[3] = { 1e9, 1e9, 1e9 };
	double startups[3] = { 1e9, 1e9, 1e9 };
	double least[3] = { 0, 0, 0 };
	for (auto _ : ioState) {
		const std::string* commands[3] = { &qz, &python, &lua };
		double seconds[3];
		for (int i = 0; i < languages; ++i) {
			seconds[i] = TimeCommand(*commands[i]);
			if (seconds[i] < 0) {
				ioState.SkipWithError(("cannot run: " + *commands[i]).c_str());
				return;
			}
			works[i] = std::min(works[i], seconds[i]);
		}
		for (int i = 0; i < languages; ++i) {
			double startup = std::max(0.0, TimeCommand(empty[i]));
			startups[i] = std::min(startups[i], startup);
			seconds[i] = std::max(0.0, seconds[i] - startup);
		}
		ioState.SetIterationTime(std::max(seconds[0], 1e-6));
	}
	for (int i = 0; i < languages; ++i)
		least[i] = std::max(0.0, works[i] - startups[i]);
	ioState.counters["qz_s"] = least[0];
	ioState.counters["python3_s"] = least[1];
	if (languages == 3)
		ioState.counters["lua_s"] = least[2];
	ioState.counters["qz/python3"] = least[1] > 0 ? least[0] / least[1] : 0;
	if (languages == 3)
		ioState.counters["qz/lua"] = least[2] > 0 ? least[0] / least[2] : 0;
}

} // namespace qzbench
