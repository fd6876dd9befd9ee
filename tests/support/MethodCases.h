#pragma once

// Tables of small methods run by a tool, one row an edge case: the output must hold each
// expected line as a whole line and none of the absent ones; and the fixture folders whose
// NAME.out files give the expected output of NAME.qz.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qztest {

struct MethodCase {
	const char* fName;
	const char* fMethod;
	std::vector<std::string> fLines;	// each must be a whole line of the output
	std::vector<std::string> fAbsent = {};	// and these must not
};

// inRun(method text) answers the output of running it.
template<class Run>
void ExpectMethodCases(const std::vector<MethodCase>& inCases, Run&& inRun)
{
	for (const MethodCase& c : inCases) {
		std::string output = "\n" + inRun(std::string(c.fMethod));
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

}	// namespace qztest
