#pragma once

// Running the built tools from tests as a user would: shell quoting, whole-file reads, and a
// command's output with its exit status.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace qztest {

// The text as one single-quoted shell word.
inline std::string Quote(const std::string& inText)
{
	std::string quoted = "'";
	for (char c : inText)
		quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return quoted + "'";
}

// The whole file, or an empty text when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	std::stringstream buffer;
	buffer << in.rdbuf();
	return buffer.str();
}

// Writes the text as the whole file, making its folders first.
inline void WriteFile(const std::filesystem::path& inPath, const std::string& inText)
{
	std::filesystem::create_directories(inPath.parent_path());
	std::ofstream out(inPath, std::ios::binary);
	out << inText;
}

struct CommandResult {
	int fStatus = -1; // as pclose answers it; -1 when the command could not start
	std::string fOutput;
};

// Runs a shell command line and collects what it writes on standard output.
inline CommandResult RunCommand(const std::string& inCommandLine)
{
	CommandResult result;
	FILE* pipe = popen(inCommandLine.c_str(), "r");
	if (!pipe)
		return result;
	std::array<char, 4096> buffer;
	size_t n = 0;
	while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
		result.fOutput.append(buffer.data(), n);
	result.fStatus = pclose(pipe);
	return result;
}

struct ToolRun {
	int fStatus; // the exit status; -1 when the tool did not exit
	std::string fOutput; // standard output and error
};

// Runs a tool with its arguments (a shell text), standard error with standard output.
inline ToolRun RunTool(const std::string& inTool, const std::string& inArguments)
{
	CommandResult result = RunCommand(inTool + " " + inArguments + " 2>&1");
	return { WIFEXITED(result.fStatus) ? WEXITSTATUS(result.fStatus) : -1, result.fOutput };
}

} // namespace qztest
