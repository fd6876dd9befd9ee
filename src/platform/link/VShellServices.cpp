/*
 * Turns a URL or a file into one target string, picks the program that opens it and starts that
 * program, folding errno values into the older file errors. OpenURLWithShell and OpenFileWithShell
 * prepare the target, ShellOpen chooses between the application given and xdg-open, and Launch
 * starts the choice. The VShellServices methods pass no application, so they go to xdg-open.
 */
#include "platform/link/VShellServices.h"

#include "platform/base/VFile.h"
#include "platform/base/VURLEscapes.h"
#include "platform/link/VProcessLauncher.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ulmo {

namespace {

bool IsExecutableFile(const std::string& inPath)
{
	struct stat info {};
	// S_ISREG is needed because X_OK on a folder means it may be searched, so a folder would pass
	// for a program.
	return ::stat(inPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(inPath.c_str(), X_OK) == 0;
}

// 0 or an errno.
int Launch(const std::string& inProgram, const std::string& inTarget)
{
	VProcessLauncher launcher;
	launcher.SetArguments({ inProgram, inTarget });
	launcher.SetWaitClosingChildProcess(0);
	// Only a failure to start is reported; the exit status of the opener is never seen here.
	int err = launcher.Start();
	if (err == 0)
		launcher.Shutdown();
	return err;
}

// A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool HasScheme(const std::string& inURL)
{
	if (inURL.empty() || !std::isalpha(static_cast<unsigned char>(inURL[0])))
		return false;
	for (size_t i = 1; i < inURL.size(); ++i) {
		// The cast matters: isalnum is undefined for the negative values a plain char may hold.
		unsigned char c = static_cast<unsigned char>(inURL[i]);
		if (c == ':')
			return true;
		if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
			return false;
	}
	return false;
}

} // namespace

bool VShellServices::OpenURL(const std::string& inURL, bool inEncode)
{
	return OpenURLWithShell(inURL, inEncode) == 0;
}

int16_t VShellServices::OpenDocument(const VFile& inFile)
{
	return OpenFileWithShell(inFile);
}

VShellServices& GetShellServices()
{
	static VShellServices sServices;
	return sServices;
}

int16_t ShellResultToError(int inResult)
{
	// ShellOpen passes both the errno of a failed start and values it picks itself, so callers see
	// one scale.
	switch (inResult) {
		case 0: return 0;
		case ENOENT:
		case ENOTDIR: return -43;
		case EACCES:
		case EPERM:
		case ETXTBSY:
		case EBUSY: return -54;
		case ENOMEM: return -108;
		case ENOEXEC:
		case EINVAL:
		case E2BIG: return -50;
		default: return -1;
	}
}

std::string FindExecutableOnPath(const std::string& inName, const char* inSearchPath)
{
	if (inName.empty() || inName.find('/') != std::string::npos || !inSearchPath)
		return std::string();
	std::string list(inSearchPath);
	size_t start = 0;
	// With "/usr/bin:/bin" (13 characters) start goes 0, 9, then 14, which ends the loop.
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

int16_t ShellOpen(const std::string& inTarget, const std::string& inApplication)
{
	if (inTarget.empty())
		return ShellResultToError(EINVAL);
	if (!inApplication.empty()) {
		if (inApplication[0] != '/')
			return ShellResultToError(EACCES);
		struct stat info {};
		bool exists = ::stat(inApplication.c_str(), &info) == 0;
		// Only an application that stat cannot find falls through to xdg-open; one that exists but
		// cannot be run is refused.
		if (exists) {
			if (!IsExecutableFile(inApplication))
				return ShellResultToError(EACCES);
			return ShellResultToError(Launch(inApplication, inTarget));
		}
		// Not there: the desktop's handler opens the target instead.
	}
	std::string handler = FindExecutableOnPath("xdg-open", std::getenv("PATH"));
	if (handler.empty())
		return ShellResultToError(ENOENT);
	return ShellResultToError(Launch(handler, inTarget));
}

int16_t OpenURLWithShell(const std::string& inURL, bool inEncode, const std::string& inApplication)
{
	// Reserved characters and escapes already there stay.
	std::string url = inEncode ? PercentEncode(inURL, ":/?#[]@!$&'()*+,;=%") : inURL;
	bool asItIs = false;
	// rfind from position 0 matches only at the start of the URL.
	for (const char* prefix : { "mailto:", "news:", "urn:", "tel:" }) {
		if (url.rfind(prefix, 0) == 0) {
			asItIs = true;
			break;
		}
	}
	// The scheme is looked for in the URL as given, before any encoding.
	if (!asItIs && !HasScheme(inURL))
		url = "http://" + url;
	return ShellOpen(url, inApplication);
}

int16_t OpenFileWithShell(const VFile& inFile, const std::string& inApplication)
{
	std::string path = inFile.GetPath().GetNativePath();
	struct stat info {};
	if (path.empty() || ::stat(path.c_str(), &info) != 0)
		return ShellResultToError(ENOENT);
	if (::access(path.c_str(), R_OK) != 0)
		return ShellResultToError(EACCES);
	return ShellOpen("file://" + PercentEncode(path, "/"), inApplication);
}

} // namespace ulmo
