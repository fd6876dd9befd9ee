#pragma once

// Opening a URL or a document as the desktop would: the desktop's handler (xdg-open, found on
// PATH) or the application given runs through the process launcher with the target as its one
// argument, never through a shell. The call does not wait for the handler.

#include <string>

namespace ulmo {

// 0, or an errno: ENOENT when there is no xdg-open on PATH, EACCES when the application is not
// an absolute path to an executable file, EINVAL for an empty target, or the launch's own.
int OpenWithDesktop(const std::string& inTarget, const std::string& inApplication = std::string());

// The full path of an executable file of that name in the folders of inSearchPath (a
// PATH-style list); empty when there is none.
std::string FindExecutableOnPath(const std::string& inName, const char* inSearchPath);

} // namespace ulmo
