/*
 * Builds qzlang command lines, runs them through the shell and hands back the text they print.
 * Method texts go into files in a temporary folder, each starting with the line that installs
 * Catch, whose own body goes into catch.qz. A single method can take parameters; a table of
 * methods runs together, and ExpectMethodCases gets the output.
 */
#include "language/commands/MethodRun.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qztest {

// inArguments reaches the shell as it stands, so callers quote paths and parameters themselves;
// the exit status is dropped.
std::string RunQzlang(const std::string& inArguments)
{
	return RunCommand(Quote(QZ_QZLANG_PATH) + " " + inArguments + " 2>&1").fOutput;
}

std::string RunMethod(const std::string& inText, const std::vector<std::string>& inArguments, const std::string& inOptions)
{
	TempFolder folder("qz-commands");
	// The unnamed stream closes at the end of the statement, so the text is written out before
	// qzlang reads it.
	std::ofstream(folder.Path("m.qz")) << "error_method_set(\"Catch\")\n"
									   << inText << "\n";
	std::ofstream(folder.Path("catch.qz")) << "<>err:=Error\n";
	std::string arguments;
	for (const std::string& argument : inArguments)
		arguments += " " + Quote(argument);
	std::string options = inOptions.empty() ? "" : inOptions + " ";
	return RunQzlang(options + "run --method Catch=" + Quote(folder.Path("catch.qz")) + " " + Quote(folder.Path("m.qz")) + arguments);
}

std::string WriteMethodFiles(const TempFolder& inFolder, const std::vector<std::string>& inTexts)
{
	std::string files;
	for (size_t i = 0; i < inTexts.size(); ++i) {
		std::string path = inFolder.Path("m" + std::to_string(i + 1) + ".qz");
		std::ofstream(path) << "error_method_set(\"Catch\")\n"
							<< inTexts[i] << "\n";
		files += " " + Quote(path);
	}
	return files;
}

void RunMethodCases(const std::vector<MethodCase>& inCases, const std::string& inOptions)
{
	SCOPED_TRACE(inOptions.empty() ? "unicode mode" : inOptions);
	ExpectMethodCases(inCases, [&](const std::vector<std::string>& inMethods) {
		TempFolder folder("qz-commands");
		std::ofstream(folder.Path("catch.qz")) << "<>err:=Error\n";
		std::string options = inOptions.empty() ? "" : inOptions + " ";
		// No space before the files: WriteMethodFiles puts one ahead of each path.
		return RunQzlang(options + "run --each --method Catch=" + Quote(folder.Path("catch.qz")) + WriteMethodFiles(folder, inMethods));
	});
}

} // namespace qztest
