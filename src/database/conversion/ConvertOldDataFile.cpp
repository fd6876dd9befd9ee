/*
 * Converts an old structure together with its data file and leaves the start-up parameters naming
 * the results. ConvertOldStructure finds the data file and runs the wizard; the choices then drive
 * ConvertOldStructureWithChoices, which converts the structure first because a new data file is
 * created through the converted one. AttachConvertedDataFile then keeps, imports or creates the
 * data file, moving old files aside when the new one needs their place. Failure comes back as
 * false, and VConvertedStructure and VConvertedData tell how far the work got.
 */
#include "database/conversion/ConvertOldDataFile.h"

#include "database/conversion/ConvertOldStructure.h"
#include "database/conversion/OldResourceContainer.h"
#include "database/conversion/VImportLegacyDataParser.h"
#include "database/legacy/LegacyDataImport.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/VDatabaseStartupParameters.h"

#include "platform/base/VFile.h"
#include "platform/base/VScopeGuard.h"
#include "platform/engine/CDBQzDatabase.h"

#include <algorithm>
#include <filesystem>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

bool IsFile(const std::string& inPath)
{
	std::error_code ec;
	return !inPath.empty() && fs::is_regular_file(inPath, ec);
}

// Undoes MoveInto: inMoved[i] came from inFiles[i], and inMoved is the shorter list after a move
// that stopped midway, so it sets the count. A rename that fails is passed over and the remaining
// files are still tried.
void PutBack(const std::vector<std::string>& inMoved, const std::vector<std::string>& inFiles)
{
	std::error_code ec;
	for (size_t i = 0; i < inMoved.size(); ++i)
		fs::rename(inMoved[i], inFiles[i], ec);
}

// The files moved into the folder; false (those moved put back) when one can't be.
bool MoveInto(const std::vector<std::string>& inFiles, const std::string& inFolder, std::vector<std::string>& outMoved)
{
	outMoved.clear();
	for (const std::string& file : inFiles) {
		const std::string to = (fs::path(inFolder) / fs::path(file).filename()).string();
		std::error_code ec;
		// Checked first because a rename can silently replace an existing file. It also stops two
		// segments of the same name from different folders: the second finds the first already
		// there.
		if (fs::exists(to, ec)) {
			PutBack(outMoved, inFiles);
			return false;
		}
		fs::rename(file, to, ec);
		if (ec) {
			PutBack(outMoved, inFiles);
			return false;
		}
		outMoved.push_back(to);
	}
	return true;
}

// Compares resolved paths, so links and ".." don't matter; the weak form also accepts a path whose
// file doesn't exist yet, as the target's may not.
bool SamePath(const std::string& inOne, const std::string& inOther)
{
	std::error_code ec;
	return fs::weakly_canonical(inOne, ec) == fs::weakly_canonical(inOther, ec);
}

std::string FolderOf(const std::string& inPlace) { return fs::path(inPlace).parent_path().string(); }

// Where the data files moved aside go: the structure's replaced-files folder when both places
// name one folder, else the data place's folder made unique.
std::string ReplacedDataFolder(const VImportLegacyDataParser& inChoices, const std::string& inReplacedFolder)
{
	const std::string place = FolderOf(inChoices.GetReplacedDataPlace());
	std::error_code ec;
	// The two places from the choices are compared, not inReplacedFolder itself, since that
	// folder's name may have been changed to make it unique.
	if (!inReplacedFolder.empty() && fs::is_directory(inReplacedFolder, ec) && (place.empty() || SamePath(place, FolderOf(inChoices.GetReplacedStructurePlace()))))
		return inReplacedFolder;
	const fs::path fallback = fs::path(inChoices.GetStructureFile()).parent_path() / ReplacedFilesFolderName().ToUTF8();
	return MakeUniqueFolder(place.empty() ? fallback.string() : place);
}

// The legacy data file's files that are there, the main file first.
std::vector<std::string> PresentLegacyFiles(const VImportLegacyDataParser& inChoices)
{
	std::vector<std::string> files;
	inChoices.GetSegmentFiles(files);
	files.erase(std::remove_if(files.begin(), files.end(), [](const std::string& inFile) { return !IsFile(inFile); }), files.end());
	return files;
}

// The new data file made at the path in the converted structure and the legacy files imported
// into it, the log beside the structure.
bool MakeDataFile(const std::string& inStructure, const std::string& inTarget, const std::vector<std::string>& inLegacy, VConvertedData& outResult, VString& outMessage)
{
	CDBQzDatabase* opened = nullptr;
	if (CDBQzDatabase::OpenStructure(inStructure, 0, true, &opened) != VE_OK || !opened) {
		outMessage = VString("the converted structure cannot be opened");
		return false;
	}
	// false takes over the reference OpenStructure handed out. The guard is declared after base,
	// so Close runs on every return before that reference is dropped.
	VRefPtr<CDBQzDatabase> base(opened, false);
	StScopeGuard close([&] { base->Close(); });
	if (base->CreateDataFile(inTarget, 0, std::string()) != VE_OK) {
		outMessage = VString("the new data file cannot be made");
		return false;
	}
	// Set as soon as the file exists, before the import: AttachConvertedDataFile reads an empty
	// fDataFile as nothing made.
	outResult.fDataFile = inTarget;
	if (inLegacy.empty())
		return true;
	const fs::path logs = fs::path(inStructure).parent_path() / "Logs";
	std::error_code ec;
	fs::create_directories(logs, ec);
	outResult.fLog = LegacyImportLogPath(logs.string());
	VLegacyImportResult imported;
	// "multilang.txt" is read beside the data file being made, not in the replaced-files folder.
	const VError err = ImportLegacyDataFiles(inLegacy, *base, outResult.fLog, imported, fs::path(inTarget).parent_path().string());
	// Copied before the error is tested, so a failed import still hands back its count and problem
	// flag.
	outResult.fReported = imported.fReported;
	outResult.fRecords = imported.fRecords;
	if (err != VE_OK) {
		outMessage = VString(("the legacy data could not be imported (" + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")").c_str());
		return false;
	}
	return true;
}

} // namespace

bool AttachConvertedDataFile(const std::string& inStructure, const VImportLegacyDataParser& inChoices, const std::string& inReplacedFolder, VConvertedData& outResult, VString& outMessage)
{
	outResult = VConvertedData();
	const std::string& data = inChoices.GetDataFile();
	const bool hasData = IsFile(data);
	const bool legacy = hasData && inChoices.IsLegacyDataFile();
	if (hasData && !legacy && !inChoices.GetNewDataFile()) {
		outResult.fDataFile = data;
		return true;
	}
	const std::string target = inChoices.GetNewDataPath().empty() ? ReplaceExtension(inStructure, "QzD") : inChoices.GetNewDataPath();
	std::vector<std::string> files = legacy ? PresentLegacyFiles(inChoices) : std::vector<std::string>();
	if (legacy && files.empty()) {
		outMessage = VString("the legacy data file cannot be read");
		return false;
	}
	// The data file's own files make room for the new one at their place.
	std::vector<std::string> aside;
	// Files are moved only when the data file stands at the target. With both at "/db/A.QzD", a
	// legacy file takes its segments along; with the target at "/db/B.QzD", aside stays empty.
	if (hasData && SamePath(data, target))
		aside = legacy ? files : std::vector<std::string>{ data };
	std::error_code ec;
	// A file at the target that isn't the chosen data file is refused rather than overwritten.
	if (aside.empty() && fs::exists(target, ec)) {
		outMessage = VString("the new data file's place is taken");
		return false;
	}
	std::vector<std::string> moved;
	if (!aside.empty()) {
		const std::string folder = ReplacedDataFolder(inChoices, inReplacedFolder);
		if (folder.empty() || !MoveInto(aside, folder, moved)) {
			outMessage = VString("the old data files cannot be moved aside");
			return false;
		}
		// The import must read the files where they now lie.
		if (legacy)
			files = moved;
	}
	// With a new data file asked for, legacy files may be moved aside but aren't imported.
	const bool import = legacy && !inChoices.GetNewDataFile();
	if (!MakeDataFile(inStructure, target, import ? files : std::vector<std::string>(), outResult, outMessage)) {
		// Nothing made: the old files go back, unless an import had begun in the new file.
		if (outResult.fDataFile.empty())
			PutBack(moved, aside);
		return false;
	}
	return true;
}

bool ConvertOldStructureWithChoices(const VImportLegacyDataParser& inChoices, const VString& inDTDHost, VConvertedStructure& outStructure, VConvertedData& outData, VString& outMessage)
{
	const std::string replaced = FolderOf(inChoices.GetReplacedStructurePlace());
	if (!ConvertResourceFile(inChoices.GetStructureFile(), kConvertStructure, replaced, inDTDHost, outStructure, outMessage))
		return false;
	// Passes on the folder the structure's conversion reported, not the one asked for. If this
	// step fails, outStructure stays filled, which ConvertOldStructure relies on.
	return AttachConvertedDataFile(outStructure.fStructure, inChoices, outStructure.fReplacedFolder, outData, outMessage);
}

bool ConvertOldStructure(VDatabaseStartupParameters& ioParameters, const VString& inDTDHost, VString& outMessage)
{
	outMessage.Clear();
	VFile* file = ioParameters.GetStructureFile();
	if (!file)
		return false;
	const std::string structure = file->GetPath().GetNativePath();
	VOldResourceContainer container;
	uBYTE format = 0, secondary = 0;
	if (container.Open(structure) != noErr || CheckOldStructureVersion(container, format, secondary) != kOldStructureOK) {
		outMessage = VString("the structure cannot be converted");
		return false;
	}
	// Tries the path found through the container, then "Sales.QzD" beside a structure named
	// "Sales"; an empty path stands for no data file.
	std::string data = GetOldDataFilePath(container, structure);
	if (!IsFile(data))
		data = ReplaceExtension(structure, "QzD");
	if (!IsFile(data))
		data.clear();
	VImportLegacyDataParser choices(data, structure, container);
	choices.SetCatalogFile((fs::path(structure).parent_path() / "catalog.xml").string());
	if (!choices.RunWizard())
		return false;
	ioParameters.SetSkipOnStartupMethod(choices.GetSkipOnStartup());
	VConvertedStructure converted;
	VConvertedData attached;
	if (!ConvertOldStructureWithChoices(choices, inDTDHost, converted, attached, outMessage)) {
		// A converted structure whose data step failed stays converted: it opens next time.
		if (!converted.fStructure.empty())
			SetStructureFilePath(ioParameters, VFilePath(VString(converted.fStructure.c_str())));
		return false;
	}
	SetStructureFilePath(ioParameters, VFilePath(VString(converted.fStructure.c_str())));
	// A successful attach names a data file in each case, the kept one or the one made, so this
	// path isn't empty.
	VRefPtr<VFile> dataFile(new VFile(VFilePath(VString(attached.fDataFile.c_str()))), false);
	ioParameters.SetDataFile(dataFile.Get(), false);
	return true;
}
