#pragma once

// Running the built tools from tests as a user would: shell quoting, whole-file reads, and a
// command's output with its exit status.

#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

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

// The variables ("NAME=value") that keep a started program's settings, state, data, cache and
// documents in the folder, so that a test run leaves the user's home as it was.
inline std::vector<std::string> FolderHomeVariables(const std::filesystem::path& inFolder)
{
	return { "XDG_CONFIG_HOME=" + (inFolder / "config").string(), "XDG_STATE_HOME=" + (inFolder / "state").string(),
		"XDG_DATA_HOME=" + (inFolder / "data").string(), "XDG_CACHE_HOME=" + (inFolder / "cache").string(),
		"XDG_DOCUMENTS_DIR=" + (inFolder / "documents").string() };
}

// The same variables as words to put before a shell command line, with a space after each.
inline std::string FolderHomePrefix(const std::filesystem::path& inFolder)
{
	std::string prefix;
	for (const std::string& variable : FolderHomeVariables(inFolder)) {
		size_t equals = variable.find('=');
		prefix += variable.substr(0, equals + 1) + Quote(variable.substr(equals + 1)) + " ";
	}
	return prefix;
}

// The same variables set in this process, for a program run in it.
inline void UseFolderHome(const std::filesystem::path& inFolder)
{
	for (const std::string& variable : FolderHomeVariables(inFolder)) {
		size_t equals = variable.find('=');
		setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
	}
}

// The folder that programs a test starts without folders of their own keep their files in:
// one for the test process, removed when that process ends (not when a child of it does).
inline const std::filesystem::path& ProcessFolderHome()
{
	struct Home {
		Home()
			: fOwner(getpid())
			, fPath(std::filesystem::temp_directory_path() / ("qz-test-home-" + std::to_string(getpid())))
		{
			std::filesystem::create_directories(fPath);
		}
		~Home()
		{
			std::error_code ec;
			if (getpid() == fOwner)
				std::filesystem::remove_all(fPath, ec);
		}
		pid_t fOwner;
		std::filesystem::path fPath;
	};
	static Home sHome;
	return sHome.fPath;
}

// Each of the variables of FolderHomeVariables this process does not have is set to the
// process's folder, so that no program a test starts writes into the user's home.
inline void UseProcessFolderHomeWhereUnset()
{
	for (const std::string& variable : FolderHomeVariables(ProcessFolderHome())) {
		size_t equals = variable.find('=');
		setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 0);
	}
}

struct CommandResult {
	int fStatus = -1; // as pclose answers it; -1 when the command could not start
	std::string fOutput;
};

// Runs a shell command line and collects what it writes on standard output. The programs it
// starts keep their files in the test's folders (those the line or the process gives them,
// else the process's own).
inline CommandResult RunCommand(const std::string& inCommandLine)
{
	UseProcessFolderHomeWhereUnset();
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
