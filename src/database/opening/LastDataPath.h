#pragma once

// The data-path map of a built stand-alone application ("lastDataPath.xml" in the product's
// user folder): for each executable that opened a data file, that file and when it was
// opened. A built application that looks its data file up by name takes the latest file any
// copy of it opened; one that looks it up by path takes the file its own executable opened.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"

inline constexpr const char* kLastDataPathFileName = "lastDataPath.xml";

// How a built application finds its data file (the "com.Qz.BuildApp.LastDataPathLookup" key).
enum EDataFileLookupMode : ulmo::sLONG {
	kDataFileInStructure = 0, // "InDbStruct": the path the structure stores
	kDataFileByApplicationName = 1, // "ByAppName"
	kDataFileByApplicationPath = 2 // "ByAppPath"
};

// The data file the map gives for the mode; false when the map is missing or malformed, the
// mode is kDataFileInStructure, or no entry fits. By name: the entry opened last (a later
// entry of the same time wins); by path: the last entry of inExecutablePath.
bool ReadLastDataPath(const ulmo::VFilePath& inMapFile, EDataFileLookupMode inMode, const ulmo::VString& inExecutablePath, ulmo::VString& outDataPath);

// Records that the executable opened the data file at inWhen: the last entry of the
// executable takes the new values, or an entry is appended. A malformed map is replaced.
// False when the map cannot be written.
bool RecordLastDataPath(const ulmo::VFilePath& inMapFile, const ulmo::VString& inExecutablePath, const ulmo::VString& inDataPath, const ulmo::VTime& inWhen);
