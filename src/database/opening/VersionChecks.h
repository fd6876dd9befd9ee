#pragma once

// Whether this program may open a structure and its data file, by their 64-bit versions (the
// major in the high half, the minor in the low half), and the local opening that checks them
// first.

#include "platform/base/VTypes.h"
#include "platform/base/VValueBag.h"

#include <functional>
#include <string>

class VDatabaseStartupParameters;

// A structure version with all bits set: the older format, which needs its conversion.
inline constexpr ulmo::uLONG8 kOlderFormatVersion = ~ulmo::uLONG8(0);

inline constexpr ulmo::uLONG VersionMajor(ulmo::uLONG8 inVersion) { return ulmo::uLONG(inVersion >> 32); }
inline constexpr ulmo::uLONG VersionMinor(ulmo::uLONG8 inVersion) { return ulmo::uLONG(inVersion); }
inline constexpr ulmo::uLONG8 MakeVersion(ulmo::uLONG inMajor, ulmo::uLONG inMinor) { return (ulmo::uLONG8(inMajor) << 32) | inMinor; }

// Older than the program's: a smaller major, or majors both 3 with minors 1 against 2.
bool IsOlderVersion(ulmo::uLONG8 inVersion, ulmo::uLONG8 inProgram);

// What the checks read of a file without opening it: the engine's header ("version", for a
// structure also "source_code_available" and "open_data_one_version_more_recent_mode" from its
// stored properties). False when the file cannot be read.
using FileHeaderReader = std::function<bool(const std::string& inPath, ulmo::VValueBag& outHeader)>;
bool ReadHeaderFromEngine(const std::string& inPath, ulmo::VValueBag& outHeader);

// True when the versions let the files open, after any conversion asked for was accepted
// (interactive only: without one, a conversion needs mode 2 in the parameters). Refusals show
// their alert: 400/12 structure too new, 400/14 older compiled structure, 400/21 data too new.
// Accepted questions store conversion mode 2, or the permission for newer data.
bool CheckVersions(VDatabaseStartupParameters& ioParameters, bool inInteractive, ulmo::uLONG8 inProgramVersion, const FileHeaderReader& inReader = ReadHeaderFromEngine);
