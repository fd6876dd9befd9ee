#pragma once

// Raising file system failures: the system's error (errno, component 'POSX') is pushed first,
// then the toolkit's error on top of it, which names the file or folder.

#include "platform/base/VFilePath.h"

namespace ulmo {

// The toolkit code for errno in an operation whose own failure code is inDefault: a missing
// file or folder, a full disk, a name in use, a refused access, a bad name keep their meaning.
[[nodiscard]] VError FileErrorFromErrno(VError inDefault, int inErrno, bool inIsFolder);

// Pushes the errno and the toolkit error (chosen as above) for a path; answers the toolkit
// code. An errno of 0 pushes inDefault alone.
VError vThrowFileError(VError inDefault, int inErrno, const VFilePath& inPath);
// The same with the toolkit code given as it is.
VError vThrowFileErrorAs(VError inError, int inErrno, const VFilePath& inPath);

} // namespace ulmo
