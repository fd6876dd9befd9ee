#pragma once

// The data file of a converted structure: a data file of the older generation imported into a
// new data file of the converted structure, its files moved aside first when the new one takes
// their place; or a current data file kept; or a new empty data file.

#include "platform/base/VString.h"

#include <string>

class VDatabaseStartupParameters;
class VImportLegacyDataParser;
struct VConvertedStructure;

struct VConvertedData {
	std::string fDataFile; // the data file to open with the structure
	std::string fLog; // the import's log (empty when nothing was imported)
	bool fReported = false; // the log holds problems
	long long fRecords = 0;
};

// The data file of the structure as the choices ask (inChoices' data file, whether a new empty
// one is wanted, where it is made, where the replaced data files go):
// - a current data file is kept as it is;
// - a legacy one (its main file and segments) is imported into a new data file at the new data
//   path with its sequence numbers, the log written into the "Logs" folder beside the
//   structure (and shown when it holds problems);
// - with a new data file asked for, or no data file, an empty one is made there (the
//   structure's name with "QzD" beside it when no path is given).
// Files at the new data path are moved aside first: into inReplacedFolder, the structure's
// replaced-files folder, when the replaced data files' place names the folder the structure's
// place named, else into that place's folder made unique. False with the reason when the new
// data file cannot be made or a move fails (the files moved put back).
bool AttachConvertedDataFile(const std::string& inStructure, const VImportLegacyDataParser& inChoices, const std::string& inReplacedFolder, VConvertedData& outResult, ulmo::VString& outMessage);

// The whole conversion as the choices ask: the structure (its replaced files into the folder
// of the replaced structure place, made unique) and then its data file.
bool ConvertOldStructureWithChoices(const VImportLegacyDataParser& inChoices, const ulmo::VString& inDTDHost, VConvertedStructure& outStructure, VConvertedData& outData, ulmo::VString& outMessage);

// The opening's conversion of the old structure the parameters name: its data file found
// ('DTPT', else the structure's name with "QzD"), the wizard asked, the conversion run; on
// success the parameters name the converted structure and its data file, and skip the
// start-up method when the wizard said so. False when refused, cancelled (outMessage empty) or
// failed.
bool ConvertOldStructure(VDatabaseStartupParameters& ioParameters, const ulmo::VString& inDTDHost, ulmo::VString& outMessage);
