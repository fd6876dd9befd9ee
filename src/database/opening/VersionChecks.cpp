#include "database/opening/VersionChecks.h"

#include "database/opening/DatabaseFiles.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/dialogs/Alerts.h"

using namespace ulmo;

namespace {

constexpr sLONG kVersionAlerts = 400;
constexpr sLONG kStructureTooNew = 12;
constexpr sLONG kOlderCompiledStructure = 14;
constexpr sLONG kDataTooNew = 21;

std::string PathOf(const VFile* inFile)
{
	return inFile ? inFile->GetPath().GetNativePath() : std::string();
}

// Whether the structure holds compiled code only: its header says so, else its extension.
bool IsCompiledOnly(const VValueBag& inHeader, const VFile& inStructure)
{
	bool source = false;
	if (inHeader.GetBool("source_code_available", source))
		return !source;
	return HasExtension(inStructure.GetPath(), kCompiledStructureExtension);
}

} // namespace

bool IsOlderVersion(uLONG8 inVersion, uLONG8 inProgram)
{
	uLONG major = VersionMajor(inVersion);
	uLONG programMajor = VersionMajor(inProgram);
	if (major != programMajor)
		return major < programMajor;
	return major == 3 && VersionMinor(inVersion) == 1 && VersionMinor(inProgram) == 2;
}

bool ReadHeaderFromEngine(const std::string& inPath, VValueBag& outHeader)
{
	if (CDBQzDatabase::ReadFileHeader(inPath, outHeader) != VE_OK)
		return false;
	if (!outHeader.GetStringOrDefault("file_kind", VString()).EqualToString(VString("structure")))
		return true;
	// The structure's stored properties tell its code and its rule for newer data files.
	VValueBag* read = nullptr;
	VFilePath path(VString(inPath.c_str()));
	VError err = ReadStructureHeaderFromEngine(path, &read);
	VRefPtr<VValueBag> stored(read, false);
	if (err == VE_OK && stored) {
		for (const char* key : { "source_code_available", "open_data_one_version_more_recent_mode" })
			if (const VValueSingle* value = stored->GetAttribute(key))
				outHeader.SetAttribute(key, *value);
	}
	return true;
}

bool CheckVersions(VDatabaseStartupParameters& ioParameters, bool inInteractive, uLONG8 inProgramVersion, const FileHeaderReader& inReader)
{
	bool answer = true;
	VFile* structure = ioParameters.GetStructureFile();
	VValueBag structureHeader;
	bool haveStructureHeader = false;
	if (structure && !ioParameters.GetCreateStructureFile()) {
		uLONG8 version = ioParameters.GetStructureVersion();
		bool catalog = HasExtension(structure->GetPath(), "QzCatalog");
		haveStructureHeader = !catalog && inReader(PathOf(structure), structureHeader);
		if (catalog) {
			version = inProgramVersion;
		} else if (version == 0 || version == kOlderFormatVersion) {
			if (haveStructureHeader)
				version = uLONG8(structureHeader.GetLong8OrDefault("version", 0));
			ioParameters.SetStructureVersion(version);
		}
		if (version != 0 && version != kOlderFormatVersion) {
			if (VersionMajor(version) > VersionMajor(inProgramVersion)) {
				ShowAlertFromList(nullptr, kVersionAlerts, kStructureTooNew);
				return false;
			}
			if (IsOlderVersion(version, inProgramVersion)) {
				if (IsCompiledOnly(structureHeader, *structure)) {
					ShowAlertFromList(nullptr, kVersionAlerts, kOlderCompiledStructure);
					return false;
				}
				sLONG mode = ioParameters.GetStructureConversionMode();
				if (mode != 2 && inInteractive && mode == 0 && AskYesNo(VString("STR# 1012,2"), VString("The structure was made by an older version. Convert it?")))
					ioParameters.SetStructureConversionMode(mode = 2);
				if (mode != 2)
					return false;
			}
		}
	}

	VFile* data = ioParameters.GetDataFile();
	if (!data || ioParameters.GetCreateDataFile())
		return answer;
	VValueBag dataHeader;
	if (!inReader(PathOf(data), dataHeader))
		return answer;
	uLONG8 version = uLONG8(dataHeader.GetLong8OrDefault("version", 0));
	if (version == 0)
		return answer;
	uLONG major = VersionMajor(version);
	uLONG programMajor = VersionMajor(inProgramVersion);
	if (major <= programMajor) {
		if (IsOlderVersion(version, inProgramVersion)) {
			sLONG mode = ioParameters.GetDataConversionMode();
			if (mode != 2 && inInteractive && mode == 0 && AskYesNo(VString("STR# 1012,25"), VString("The data file was made by an older version. Convert it?")))
				ioParameters.SetDataConversionMode(mode = 2);
			answer = (mode == 2);
		}
	} else if (major == programMajor + 1) {
		sLONG rule = haveStructureHeader ? sLONG(structureHeader.GetLongOrDefault("open_data_one_version_more_recent_mode", 0)) : 0;
		if (rule == 0) {
			ShowAlertFromList(nullptr, kVersionAlerts, kDataTooNew);
			ioParameters.SetAllowNewerData(false);
			answer = false;
		} else if (rule == 1) {
			ioParameters.SetAllowNewerData(true);
		} else {
			bool allowed = inInteractive && AskYesNo(VString(":xliff:Migration_OpeningMoreRecentDataFile"), VString("The data file was made by a more recent version. Open it?"));
			ioParameters.SetAllowNewerData(allowed);
			answer = allowed;
		}
	} else {
		ShowAlertFromList(nullptr, kVersionAlerts, kDataTooNew);
		answer = false;
	}
	return answer;
}
