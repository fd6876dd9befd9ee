#include "database/conversion/ConvertOldDataFile.h"

#include "database/conversion/ConvertOldStructure.h"
#include "database/legacy/LegacyDataImport.h"
#include "database/legacy/LegacyQzData.h"

#include "platform/base/VScopeGuard.h"
#include "platform/engine/CDBQzDatabase.h"

#include <filesystem>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// The legacy files moved into the folder; false (those moved put back) when one can't be.
bool MoveInto(const std::vector<std::string>& inFiles, const std::string& inFolder, std::vector<std::string>& outMoved)
{
	outMoved.clear();
	for (const std::string& file : inFiles) {
		const std::string to = (fs::path(inFolder) / fs::path(file).filename()).string();
		std::error_code ec;
		fs::rename(file, to, ec);
		if (ec) {
			for (size_t i = 0; i < outMoved.size(); ++i)
				fs::rename(outMoved[i], inFiles[i], ec);
			return false;
		}
		outMoved.push_back(to);
	}
	return true;
}

bool SamePath(const std::string& inOne, const std::string& inOther)
{
	std::error_code ec;
	return fs::weakly_canonical(inOne, ec) == fs::weakly_canonical(inOther, ec);
}

} // namespace

bool AttachConvertedDataFile(const std::string& inStructure, const std::string& inData, const std::string& inTarget, const std::string& inReplacedFolder, VConvertedData& outResult, VString& outMessage)
{
	outResult = VConvertedData();
	std::vector<std::string> files;
	{
		LegacyQzData legacy(inData);
		if (legacy.OpenMain() != VE_OK) {
			outResult.fDataFile = inData;
			return true;
		}
		legacy.Close();
		if (VError err = legacy.Open(true); err != VE_OK && legacy.CountSegments() == 0) {
			outMessage = VString("the legacy data file cannot be read");
			return false;
		}
		for (const std::string& file : legacy.GetSegmentFiles())
			if (fs::exists(file))
				files.push_back(file);
	}
	if (SamePath(inData, inTarget)) {
		// The structure's replaced-files folder takes them too; another place is made unique.
		std::error_code ec;
		const std::string folder = !inReplacedFolder.empty() && fs::is_directory(inReplacedFolder, ec) ? inReplacedFolder : MakeUniqueFolder(inReplacedFolder.empty() ? (fs::path(inStructure).parent_path() / "Replaced Files").string() : inReplacedFolder);
		std::vector<std::string> moved;
		if (folder.empty() || !MoveInto(files, folder, moved)) {
			outMessage = VString("the legacy data files cannot be moved aside");
			return false;
		}
		files = std::move(moved);
	}
	CDBQzDatabase* opened = nullptr;
	if (CDBQzDatabase::OpenStructure(inStructure, 0, true, &opened) != VE_OK || !opened) {
		outMessage = VString("the converted structure cannot be opened");
		return false;
	}
	VRefPtr<CDBQzDatabase> base(opened, false);
	StScopeGuard close([&] { base->Close(); });
	if (base->CreateDataFile(inTarget, 0, std::string()) != VE_OK) {
		outMessage = VString("the new data file cannot be made");
		return false;
	}
	const fs::path logs = fs::path(inStructure).parent_path() / "Logs";
	std::error_code ec;
	fs::create_directories(logs, ec);
	outResult.fLog = LegacyImportLogPath(logs.string());
	VLegacyImportResult imported;
	// "multilang.txt" is read beside the data file being made, not in the replaced-files folder.
	const VError err = ImportLegacyDataFiles(files, *base, outResult.fLog, imported, fs::path(inTarget).parent_path().string());
	outResult.fDataFile = inTarget;
	outResult.fReported = imported.fReported;
	outResult.fRecords = imported.fRecords;
	if (err != VE_OK) {
		outMessage = VString(("the legacy data could not be imported (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")").c_str());
		return false;
	}
	return true;
}
