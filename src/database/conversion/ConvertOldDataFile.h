#pragma once

// The data file of a converted structure: a data file of the older generation imported into a
// new data file of the converted structure, its files moved aside first when the new one takes
// their place.

#include "platform/base/VString.h"

#include <string>

struct VConvertedData {
	std::string fDataFile; // the data file to open with the structure
	std::string fLog; // the import's log (empty when nothing was imported)
	bool fReported = false; // the log holds problems
	long long fRecords = 0;
};

// The structure's data file made of inData: a current data file is kept as it is; a legacy one
// (its main file and segments) is imported into a new data file at inTarget (the legacy files
// moved first, when inTarget is the legacy file's own path, into inReplacedFolder when it is
// there, else into that folder or "Replaced Files" beside the structure, made unique)
// with its sequence numbers, the log written into the "Logs" folder beside the structure.
// False with the reason when the new data file cannot be made or a move fails.
bool AttachConvertedDataFile(const std::string& inStructure, const std::string& inData, const std::string& inTarget, const std::string& inReplacedFolder, VConvertedData& outResult, ulmo::VString& outMessage);
