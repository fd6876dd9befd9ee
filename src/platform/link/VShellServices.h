#pragma once

// Opening a URL or a document as the desktop would: the desktop's handler (xdg-open, found on
// PATH) or the application given runs through the process launcher with the target as its one
// argument, never through a shell. The call does not wait for the handler. Results are the
// older file errors: 0, -43 (not found), -54 (no access), -108 (memory), -50 (bad target), -1.

#include <cstdint>
#include <string>

namespace ulmo {

class VFile;

// What opens things for the process (styled-text links, help, the language's commands).
class IShellServices {
public:
	virtual ~IShellServices() = default;
	// True when the URL was handed to its opener.
	virtual bool OpenURL(const std::string& inURL, bool inEncode) = 0;
	virtual int16_t OpenDocument(const VFile& inFile) = 0;
};

class VShellServices : public IShellServices {
public:
	bool OpenURL(const std::string& inURL, bool inEncode) override;
	int16_t OpenDocument(const VFile& inFile) override;
};

// The process's one instance, made at the first call.
VShellServices& GetShellServices();

// The launch's errno as a result code: 0 for 0; ENOENT, ENOTDIR -43; EACCES, EPERM, ETXTBSY,
// EBUSY -54; ENOMEM -108; ENOEXEC, EINVAL, E2BIG -50; anything else -1.
int16_t ShellResultToError(int inResult);

// Hands the target on: with an application (an absolute path to an executable), to it; when
// that application does not exist, to the desktop's handler instead. A relative application
// is refused (-54): it would be looked for in the working directory. An empty target is -50;
// no xdg-open on PATH is -43.
int16_t ShellOpen(const std::string& inTarget, const std::string& inApplication = std::string());

// The URL, percent-encoded when inEncode is set; "mailto:", "news:", "urn:" and "tel:" URLs as
// they are; a URL without a scheme gets "http://" in front.
int16_t OpenURLWithShell(const std::string& inURL, bool inEncode, const std::string& inApplication = std::string());

// The file as a "file://" URL of its full path (percent-encoded, one argument); -43 when it
// does not exist, -54 when it cannot be read.
int16_t OpenFileWithShell(const VFile& inFile, const std::string& inApplication = std::string());

// The full path of an executable file of that name in the folders of inSearchPath (a
// PATH-style list); empty when there is none.
std::string FindExecutableOnPath(const std::string& inName, const char* inSearchPath);

} // namespace ulmo
