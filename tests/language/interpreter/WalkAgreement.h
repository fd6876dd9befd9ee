// Methods run by qzlang through the token walk and compiled, each a file of its own (an error
// method notes errors with their line): the two runs must leave the same listing and status.

#pragma once

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace qztest {

// A text built for a case table kept alive for the whole run: the tables hold char pointers.
inline const char* Made(std::string inText)
{
	static std::deque<std::string> made;
	return made.emplace_back(std::move(inText)).c_str();
}

// Methods run by qzlang, each a file of its own (an error method notes errors with their line):
// the walk's listing, and the methods as listed, for a trace.
struct WalkedListing {
	std::string fListing;
	std::string fWalked;
};

// A project method the runs may call: its name and its text.
struct CalledMethod {
	std::string fName;
	std::string fText;
};

// Runs the methods through the walk and compiled, expecting the same listing and status.
inline WalkedListing ExpectSameListingBothWays(const char* inFolder, const char* inPrefix, const std::vector<std::string>& inMethods, const std::vector<CalledMethod>& inCalled = {}, bool inDot = false)
{
	TempFolder folder(inFolder);
	WriteFile(folder.Path("note_error.qz"), "<>lines:=<>lines+value_to_text(Error line)+\":\"+value_to_text(Error)+\" \"\n");
	std::string called;
	for (const CalledMethod& method : inCalled) {
		WriteFile(folder.Path(method.fName + ".qz"), method.fText);
		called += " --method " + Quote(method.fName + "=" + method.fName + ".qz");
	}
	WalkedListing out;
	std::string files;
	for (size_t n = 0; n < inMethods.size(); ++n) {
		const std::string name = inPrefix + std::to_string(n) + ".qz";
		WriteFile(folder.Path(name), inMethods[n]);
		files += " " + Quote(name);
		out.fListing += name + ":\n" + inMethods[n];
	}
	auto run = [&](bool inWalk) {
		return RunCommand("cd " + Quote(folder.GetPath().string()) + " && " + Quote(QZ_QZLANG_PATH) + (inDot ? " --dot" : "") + " run" + (inWalk ? " --walk" : "") + " --each --method 'Note error=note_error.qz'" + called + files + " 2>&1");
	};
	const CommandResult walked = run(true);
	const CommandResult compiled = run(false);
	SCOPED_TRACE(out.fListing);
	EXPECT_NE(walked.fOutput.find("=== exit"), std::string::npos) << walked.fOutput;
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
	out.fWalked = walked.fOutput;
	return out;
}

struct EdgeCase {
	const char* fText;
	std::vector<std::string> fLines; // lines of the walk's listing
};

// Each case a method of its own (errors noted by an error method with their line), run by
// qzlang through the walk and compiled: the same listing and status, holding the case's lines.
inline void ExpectWalkAndCompiledAgree(const char* inFolder, const std::vector<EdgeCase>& inCases, const std::vector<CalledMethod>& inCalled = {}, bool inDot = false)
{
	std::vector<std::string> methods;
	for (const EdgeCase& c : inCases)
		methods.push_back(std::string("<>lines:=\"\"\nerror_method_set(\"Note error\")\n") + c.fText);
	const WalkedListing run = ExpectSameListingBothWays(inFolder, "e", methods, inCalled, inDot);
	SCOPED_TRACE(run.fListing);
	for (const EdgeCase& c : inCases)
		for (const std::string& line : c.fLines)
			EXPECT_NE(run.fWalked.find(line + "\n"), std::string::npos) << line << "\n" << run.fWalked;
}

} // namespace qztest
