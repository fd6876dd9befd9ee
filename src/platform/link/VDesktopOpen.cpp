/*
 * Checks that a program is an executable file, then starts it on a target and returns without
 * waiting. The program is either the application given or the xdg-open found by walking PATH.
 */
#include "platform/link/VDesktopOpen.h"

#include "platform/link/VProcessLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ulmo {

namespace {

bool IsExecutableFile(const std::string& inPath)
{
	struct stat info {};
	// The regular-file test keeps out folders, for which X_OK means permission to search.
	return ::stat(inPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(inPath.c_str(), X_OK) == 0;
}

} // namespace

std::string FindExecutableOnPath(const std::string& inName, const char* inSearchPath)
{
	if (inName.empty() || inName.find('/') != std::string::npos || !inSearchPath)
		return std::string();
	std::string list(inSearchPath);
	size_t start = 0;
	// The bound is inclusive to take in an empty last entry: for "/bin:" the second pass starts at
	// 5, the size, and finds an empty folder.
	while (start <= list.size()) {
		size_t end = list.find(':', start);
		if (end == std::string::npos)
			end = list.size();
		std::string folder = list.substr(start, end - start);
		// Only absolute folders: an empty or relative entry would mean the working directory.
		if (!folder.empty() && folder[0] == '/') {
			std::string candidate = folder + (folder.back() == '/' ? "" : "/") + inName;
			if (IsExecutableFile(candidate))
				return candidate;
		}
		start = end + 1;
	}
	return std::string();
}

int OpenWithDesktop(const std::string& inTarget, const std::string& inApplication)
{
	if (inTarget.empty())
		return EINVAL;
	std::string program;
	if (inApplication.empty()) {
		program = FindExecutableOnPath("xdg-open", std::getenv("PATH"));
		if (program.empty())
			return ENOENT;
	} else {
		if (inApplication[0] != '/' || !IsExecutableFile(inApplication))
			return EACCES;
		program = inApplication;
	}
	VProcessLauncher launcher;
	launcher.SetArguments({ program, inTarget });
	// With a wait of 0, Shutdown closes the launcher's descriptors and leaves the child running.
	launcher.SetWaitClosingChildProcess(0);
	int err = launcher.Start();
	if (err == 0)
		launcher.Shutdown();
	return err;
}

} // namespace ulmo
