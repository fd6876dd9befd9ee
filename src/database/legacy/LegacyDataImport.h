#pragma once

// The import of a legacy data file into the data file of an open engine base: every record of
// every table read, decoded and saved as a new record (subrecords into their subtable's table,
// linked to their record), the tables' sequence numbers carried on, the problems written to
// the import log.

#include "platform/base/VTypes.h"

#include <string>
#include <vector>

class CDBQzDatabase;
class LegacyQzData;

// Told of each record before it is read; false asks to stop the table.
class ILegacyImportProgress {
public:
	virtual ~ILegacyImportProgress() = default;
	virtual bool Advance(ulmo::sLONG inTable, ulmo::sLONG8 inRecord) = 0;
};

struct VLegacyImportResult {
	ulmo::sLONG8 fRecords = 0; // records saved, subrecords apart
	bool fReported = false; // the log holds problems
};

// The engine cache an import runs with on a machine of that much memory: a quarter of the
// memory above 256 MB (the memory counted at most 2^31 - 1 bytes); 0, the cache left as it is,
// when that is 16 MB or less.
ulmo::uLONG8 ImportCacheSize(ulmo::uLONG8 inPhysicalMemory);
// The flush threshold beside the cache obtained: a twentieth of it, at most 10 MB.
ulmo::uLONG8 ImportFlushThreshold(ulmo::uLONG8 inObtainedCache);

// The log's file: "DataConversion_Log.log" in the folder.
std::string LegacyImportLogPath(const std::string& inFolder);

// Imports the open legacy data (Open already succeeded) into the base's data file, the log
// written at inLogPath. VE_LEGACY_TOO_MANY_TABLES is logged, not returned, when the base has
// fewer tables; an error is returned only when nothing could be imported. The fields' character
// sets come from the "multilang.txt" of inSetsFolder, by default the legacy file's folder.
[[nodiscard]] ulmo::VError ImportLegacyData(LegacyQzData& ioData, CDBQzDatabase& ioBase, const std::string& inLogPath, VLegacyImportResult& outResult, ILegacyImportProgress* inProgress = nullptr, const std::string& inSetsFolder = std::string());

// Each table whose legacy last sequence number is not 0 gets that number + 1 as its next.
[[nodiscard]] ulmo::VError CarryOverSequenceNumbers(const LegacyQzData& inData, CDBQzDatabase& ioBase);

// The files (main file first, then its segments) opened and imported with their sequence
// numbers; nothing for an empty list. Versions outside 1 to 3 give VE_LEGACY_BAD_VERSION
// with nothing imported.
[[nodiscard]] ulmo::VError ImportLegacyDataFiles(const std::vector<std::string>& inFiles, CDBQzDatabase& ioBase, const std::string& inLogPath, VLegacyImportResult& outResult, const std::string& inSetsFolder = std::string());
