#pragma once

// Files and folders reached by a relative path from a folder that the path may never leave:
// every step is resolved by the kernel below the folder's descriptor, without following a
// symbolic link and without "..", so that a name that came from a peer or an archive cannot
// write or read outside it.

#include "platform/base/StDescriptor.h"

#include <string>
#include <sys/types.h>
#include <unistd.h>

// Every byte written, writes cut short or interrupted carried on; false on a failure.
bool WriteAllTo(int inFD, const void* inBytes, size_t inCount);

// A path of plain steps: not empty, not absolute, no empty, "." or ".." step, no NUL.
bool IsPlainRelativePath(const std::string& inPath);

// The folder's descriptor (O_PATH), the missing steps made when inCreate; -1 with errno set
// (EXDEV or ELOOP for a way out or a link, EINVAL for a path that is not plain).
int OpenFolderBeneath(int inRoot, const std::string& inRelative, bool inCreate);
// The file opened with the flags (O_CREAT takes the mode), its folder made when inCreate;
// -1 with errno set as above.
int OpenFileBeneath(int inRoot, const std::string& inRelative, int inFlags, mode_t inMode, bool inCreateFolders);

// The folder that holds the path's last step (the root itself for one step), and that step;
// -1 with errno set as above.
int OpenParentBeneath(int inRoot, const std::string& inRelative, std::string& outLeaf);
// Removes the folder of that name in the folder and everything below it, links themselves and
// never what they point to; -1 with errno set on the first failure.
int RemoveTreeAt(int inFolder, const std::string& inName);
