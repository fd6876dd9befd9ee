#pragma once

// Tables of small methods run by a tool, one row an edge case, every row in one start-up of
// the tool (its --each runs): the output must hold each expected line as a whole line and
// none of the absent ones; and the fixture folders whose NAME.out files give the expected
// output of NAME.qz.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qztest {

struct MethodCase {
	const char* fName;
	const char* fMethod;
	std::vector<std::string> fLines; // each must be a whole line of the output
	std::vector<std::string> fAbsent = {}; // and these must not
};

// A tool's --each output cut at its "=== exit N" / "=== signal N" lines: each run's output
// and exit status (-1 when a signal ended it). Output after the last such line is a run
// that never ended, with status -2.
struct EachRun {
	std::string fOutput;
	int fStatus = -2;
};

inline std::vector<EachRun> SplitEachRuns(const std::string& inOutput)
{
	std::vector<EachRun> runs(1);
	size_t start = 0;
	while (start < inOutput.size()) {
		size_t end = inOutput.find('\n', start);
		size_t next = end == std::string::npos ? inOutput.size() : end + 1;
		std::string line = inOutput.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (line.rfind("=== exit ", 0) == 0 || line.rfind("=== signal ", 0) == 0) {
			runs.back().fStatus = line[4] == 'e' ? std::atoi(line.c_str() + 9) : -1;
			runs.emplace_back();
		} else {
			runs.back().fOutput.append(inOutput, start, next - start);
		}
		start = next;
	}
	if (runs.back().fOutput.empty())
		runs.pop_back();
	return runs;
}

// inRunEach(method texts) answers the output of running each, in one --each run of a tool.
template <class RunEach>
void ExpectMethodCases(const std::vector<MethodCase>& inCases, RunEach&& inRunEach)
{
	std::vector<std::string> methods;
	for (const MethodCase& c : inCases)
		methods.emplace_back(c.fMethod);
	std::vector<EachRun> runs = SplitEachRuns(inRunEach(methods));
	ASSERT_EQ(runs.size(), inCases.size()) << "runs of the table's methods";
	for (size_t i = 0; i < inCases.size(); ++i) {
		const MethodCase& c = inCases[i];
		EXPECT_NE(runs[i].fStatus, -1) << c.fName << ": a signal ended the run";
		std::string output = "\n" + runs[i].fOutput;
		for (const std::string& line : c.fLines)
			EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << c.fName << ": no line " << line << " in" << output;
		for (const std::string& line : c.fAbsent)
			EXPECT_EQ(output.find("\n" + line + "\n"), std::string::npos) << c.fName << ": line " << line << " in" << output;
	}
}

// The names of the folder's NAME.out files, sorted.
inline std::vector<std::string> FixtureNames(const std::filesystem::path& inFolder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(inFolder))
		if (entry.path().extension() == ".out")
			names.push_back(entry.path().stem().string());
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace qztest
