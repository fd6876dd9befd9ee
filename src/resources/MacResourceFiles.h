#pragma once

// Toolkit files as the emulation's FSSpec records, and resource files opened and created
// for a toolkit file.

#include "platform/base/VFile.h"
#include "platform/emulation/MacResources.h"

// The file's full path (8-bit, UTF-8) made into an FSSpec; false when none can be made
// (the file's folder missing, a name the emulation cannot hold).
bool FileToMacFileSpec(const ulmo::VFile& inFile, FSSpec& outSpec);
// A new file for the FSSpec (one reference); null when it names no path.
ulmo::VFile* MacFileSpecToFile(const FSSpec& inSpec);

// Opens the file as a resource file with an emulation permission (fsCurPerm ...). 0 with the
// reference number, -199 when there is no file or it cannot be opened as one, -43 when no
// FSSpec can be made; *outRefNum is -1 on failure. A file the emulation already has
// open is not opened again: its number is answered with *outAlreadyOpen true.
ulmo::sWORD OpenMacResourceFile(const ulmo::VFile* inFile, ulmo::sWORD inPermission, ulmo::sWORD* outRefNum, bool* outAlreadyOpen = nullptr);
// Creates an empty resource file (creator 'RSED', type 'rsrc'); 0 when there is no file,
// -43 when no FSSpec can be made, else the emulation's answer. Unless inPlain, the
// creation counts as one made on the program's behalf (emulation option 107 set around it).
ulmo::sWORD CreateMacResourceFile(const ulmo::VFile* inFile, bool inPlain);
