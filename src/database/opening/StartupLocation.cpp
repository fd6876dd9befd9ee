/*
 * Decides which structure and data file the start-up opens, and writes the choice into the
 * start-up parameters without opening either. LocateStartupDatabase tries the built application's
 * layout, then the chooser, then the open request or command line, and stops at the first that
 * answers true. The layout must be filled beforehand, with ReadBuiltApplicationSettings supplying
 * the client flag and lookup mode that the first step reads. CheckDatabaseFilesPresent works on
 * the resulting parameters and settles a data file that is unset or missing. An optional report
 * records which step decided.
 */
#include "database/opening/StartupLocation.h"

#include "database/opening/DatabaseLocation.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VersionChecks.h"
#include "platform/markup/VInfoPlistTools.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// A null step leaves the earlier value, so the structure's step and the data file's step can be
// reported at different moments. Only the pointers are kept: pass string literals or text that
// outlives the report.
void Report(VLocationReport* outReport, const char* inStep, const char* inDataStep = nullptr)
{
	if (!outReport)
		return;
	if (inStep)
		outReport->fStep = inStep;
	if (inDataStep)
		outReport->fDataStep = inDataStep;
}

// A data file that is a link counts as its target; a target that is not there as none.
bool UseExistingDataFile(VDatabaseStartupParameters& ioParameters, const VFilePath& inPath)
{
	// The parameters are untouched on this path, which lets callers try one candidate after
	// another.
	if (!IsExistingFile(inPath))
		return false;
	std::error_code ec;
	fs::path target = fs::canonical(inPath.GetNativePath(), ec);
	// When the links cannot be resolved, the path is used as it was given.
	SetDataFilePath(ioParameters, ec ? inPath : VFilePath(VString(target.string().c_str())));
	return true;
}

VFilePath ExecutableFolderFile(const VFilePath& inExecutableFolder, const char* inFolder, const VString& inName)
{
	VFilePath path(inExecutableFolder);
	path.ToSubFolder(VString(inFolder));
	return path.ToSubFile(inName);
}

// The data file of a structure outside the package: the one the shortcut holds, else the one
// the structure stores when it is there, else the default or same-name file.
void FindOutsidePackageData(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout, VLocationReport* outReport)
{
	// Taken without an IsExistingFile test, so a shortcut naming a missing file is noticed only in
	// CheckDatabaseFilesPresent.
	if (inLayout.fShortcutData.IsFile()) {
		SetDataFilePath(ioParameters, inLayout.fShortcutData);
		Report(outReport, nullptr, "start-up shortcut");
		return;
	}
	VStructureInfo info = GetStructureInfo(inLayout.fShortcutStructure, inLayout.fExecutableFolder, inLayout.fReader);
	if (!info.fDataPath.IsFile())
		return;
	if (UseExistingDataFile(ioParameters, info.fDataPath))
		Report(outReport, nullptr, "stored in the structure");
	else if (TryDefaultDataFile(inLayout.fShortcutStructure, ioParameters))
		Report(outReport, nullptr, "default data file");
	else if (TrySameNameDataFile(inLayout.fShortcutStructure, ioParameters))
		Report(outReport, nullptr, "same name as the structure");
}

// The data file of a built stand-alone structure once the command line and the data-path map
// gave none: the one it stores (against the application, then its own folder), the default
// one, one of the stored name beside it, the one of its own name.
void FindBuiltApplicationData(VDatabaseStartupParameters& ioParameters, const VFilePath& inStructure, const VStartupLayout& inLayout, VLocationReport* outReport)
{
	VStructureInfo info = GetStructureInfo(inStructure, inLayout.fExecutableFolder, inLayout.fReader);
	VFilePath structureFolder(inStructure);
	structureFolder.ToFolder();
	if (info.fDataPath.IsFile()) {
		if (UseExistingDataFile(ioParameters, info.fDataPath)) {
			Report(outReport, nullptr, "stored in the structure");
			return;
		}
		// The same stored text, now read against the structure's folder. With the application in
		// /app, the structure in /app/Database and "Data/shop.QzD" stored, /app/Data/shop.QzD is
		// tried first, then /app/Database/Data/shop.QzD.
		if (UseExistingDataFile(ioParameters, FileFromTypedPath(structureFolder, info.fDataPathText))) {
			Report(outReport, nullptr, "stored, beside the structure");
			return;
		}
	}
	if (TryDefaultDataFile(inStructure, ioParameters)) {
		Report(outReport, nullptr, "default data file");
		return;
	}
	VString storedName;
	// Only the last part of the stored path counts here: "Data/shop.QzD" leads to shop.QzD
	// directly in the structure's folder.
	if (info.fDataPath.IsFile() && info.fDataPath.GetFileName(storedName)) {
		VFilePath beside(structureFolder);
		if (UseExistingDataFile(ioParameters, beside.ToSubFile(storedName))) {
			Report(outReport, nullptr, "stored name, beside the structure");
			return;
		}
	}
	// When this fails too, no data file is set; the caller still counts the structure as found.
	if (TrySameNameDataFile(inStructure, ioParameters))
		Report(outReport, nullptr, "same name as the structure");
}

void PushMissingDataError(sLONG inNumber, const VFile& inStructure, const VFile* inData)
{
	VRefPtr<VValueBag> parameters(new VValueBag, false);
	VString name;
	inStructure.GetPath().GetFileName(name);
	parameters->SetString("database_name", name);
	if (inData)
		parameters->SetString("datafile_path", inData->GetPath().GetPath());
	PushErrorQuietly(new VErrorQz_generic(MakeLanguageError(inNumber), VString(), VString(), parameters.Get()));
}

} // namespace

bool ReadBuiltApplicationSettings(const VFilePath& inExecutableFolder, VStartupLayout& ioLayout, VString& outHardLink)
{
	VInfoPlistTools settings;
	// Without a settings file the layout keeps what it had, and that is not an error.
	if (!settings.Load(ExecutableFolderFile(inExecutableFolder, "Resources", VString("Info.plist"))))
		return true;
	// The mere presence of the key makes a built client; its value goes to the caller.
	ioLayout.fBuiltClient = settings.GetString("BuildHardLink", outHardLink);
	settings.GetString("PublishName", ioLayout.fPublishedName);
	settings.GetBool("com.Qz.BuildApp.ReadOnlyApp", ioLayout.fReadOnlyApplication);
	settings.GetBool("com.Qz.BuildApp.ServerSelectionAllowed", ioLayout.fServerSelectionAllowed);
	// A client returns before the lookup key is read, so an unknown value there cannot make its
	// settings fail.
	if (ioLayout.fBuiltClient) {
		ioLayout.fLookupMode = kDataFileInStructure;
		return true;
	}
	// The tests run in order. "InDbStruct" in a read-only application fails its own test, matches
	// neither of the others and so ends in false.
	VString lookup;
	if (!settings.GetString("com.Qz.BuildApp.LastDataPathLookup", lookup))
		ioLayout.fLookupMode = ioLayout.fReadOnlyApplication ? kDataFileByApplicationName : kDataFileInStructure;
	else if (lookup.EqualToUSASCIICString("InDbStruct") && !ioLayout.fReadOnlyApplication)
		ioLayout.fLookupMode = kDataFileInStructure;
	else if (lookup.EqualToUSASCIICString("ByAppName"))
		ioLayout.fLookupMode = kDataFileByApplicationName;
	else if (lookup.EqualToUSASCIICString("ByAppPath"))
		ioLayout.fLookupMode = kDataFileByApplicationPath;
	else
		return false;
	return true;
}

sLONG GetDataFileConversionMode(const VFilePath& inExecutableFolder)
{
	VInfoPlistTools settings;
	sLONG mode = 0;
	if (!settings.Load(ExecutableFolderFile(inExecutableFolder, "Resources", VString("Info.plist"))) || !settings.GetLong("DataFileConversionMode", mode))
		return 0;
	// Any other number counts as no conversion: 1 and 2 pass, 3 or -1 gives 0.
	return mode == 1 || mode == 2 ? mode : 0;
}

bool UseCommandLineData(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout)
{
	// False, for no argument or for a file that is not there, lets the caller go on searching; no
	// error is pushed.
	if (inLayout.fCommandLineData.IsEmpty())
		return false;
	return UseExistingDataFile(ioParameters, VFilePath(inLayout.fCommandLineData));
}

bool UseLastDataPath(VDatabaseStartupParameters& ioParameters, EDataFileLookupMode inMode, const VStartupLayout& inLayout)
{
	// A built client never consults the map, whatever mode is passed.
	if (inLayout.fBuiltClient)
		return false;
	VString path;
	if (!ReadLastDataPath(inLayout.fLastDataPathFile, inMode, inLayout.fExecutablePath, path))
		return false;
	// A remembered file that has since gone answers false, and the search continues.
	return UseExistingDataFile(ioParameters, VFilePath(path));
}

bool LocateBuiltApplicationFiles(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout, VLocationReport* outReport)
{
	if (!inLayout.fExecutableFolder.IsFolder())
		return false;
	// Filled in only while it is 0, so a mode set earlier wins over the settings file. It stays
	// set even if this function then answers false.
	if (ioParameters.GetDataConversionMode() == 0)
		ioParameters.SetDataConversionMode(GetDataFileConversionMode(inLayout.fExecutableFolder));
	// Tested before the client flag: with a database outside the package, the built client's
	// connection is not tried.
	if (inLayout.fDatabaseOutsidePackage) {
		if (!IsExistingFile(inLayout.fShortcutStructure))
			return false;
		SetStructureFilePath(ioParameters, inLayout.fShortcutStructure);
		Report(outReport, "outside the package");
		FindOutsidePackageData(ioParameters, inLayout, outReport);
		// True even when no data file was found, since the structure alone decides.
		return true;
	}
	if (inLayout.fBuiltClient) {
		Report(outReport, "built client");
		// Without a connect function, or when it fails, the answer is false and the later steps
		// get their turn. The report keeps "built client" until another step overwrites it.
		return inLayout.fConnectBuiltClient && inLayout.fConnectBuiltClient(ioParameters);
	}
	VString name = inLayout.fExecutableName;
	// stem drops just the last extension: an executable "Shop" looks for Database/Shop with the
	// compiled extension, and "Shop.v2" looks for the same file.
	fs::path stem = fs::path(name.ToUTF8()).stem();
	VFilePath structure = ExecutableFolderFile(inLayout.fExecutableFolder, "Database", VString((stem.string() + "." + kCompiledStructureExtension).c_str()));
	if (!IsExistingFile(structure))
		return false;
	SetStructureFilePath(ioParameters, structure);
	Report(outReport, "built application");
	if (UseCommandLineData(ioParameters, inLayout)) {
		Report(outReport, nullptr, "command line");
		return true;
	}
	if (ioParameters.GetDataConversionMode() == 0)
		ioParameters.SetDataConversionMode(GetDataFileConversionMode(inLayout.fExecutableFolder));
	// The map is skipped when the data path is kept in the structure; FindBuiltApplicationData
	// reads it from there.
	if (inLayout.fLookupMode != kDataFileInStructure && UseLastDataPath(ioParameters, inLayout.fLookupMode, inLayout)) {
		Report(outReport, nullptr, "last data path");
		return true;
	}
	FindBuiltApplicationData(ioParameters, structure, inLayout, outReport);
	return true;
}

bool ChooseDatabaseAtStartup(VDatabaseStartupParameters&, bool& outCancelled)
{
	outCancelled = false;
	return false;
}

bool ApplyCommandLineDatabase(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout, VLocationReport* outReport)
{
	const VString& request = inLayout.fOpenRequestText;
	// The wrapping takes 6 + 2 = 8 characters, so a text of 8 or fewer holds no path and the
	// command line is used instead.
	if (request.GetLength() > 8) {
		// The request's text wraps the path: "[open(" before it, ")]" after.
		VString path;
		// Positions count from 1. "[open(/a/b.QzB)]" has 16 characters: 8 are taken from the 7th
		// on, giving "/a/b.QzB".
		request.GetSubString(7, request.GetLength() - 8, path);
		Report(outReport, "open request");
		// An open request settles the matter: when its path cannot be read, the command line's
		// structure is not tried.
		return ReadDatabasePath(VFilePath(path), &ioParameters, inLayout.fReader);
	}
	if (!inLayout.fCommandLineStructure.IsEmpty() && ReadDatabasePath(VFilePath(inLayout.fCommandLineStructure), &ioParameters, inLayout.fReader)) {
		Report(outReport, "command line", ioParameters.GetDataFile() ? "stored in the structure" : nullptr);
		VFilePath data(inLayout.fCommandLineData);
		// A command-line data file replaces the one found with the structure. Its extension is
		// tested but not its existence; with another extension it is ignored.
		if (!inLayout.fCommandLineData.IsEmpty() && HasExtension(data, kDataFileExtension)) {
			SetDataFilePath(ioParameters, data);
			Report(outReport, nullptr, "command line");
		}
	}
	// Judged by the parameters, not by the branch above, so a target they already held also
	// counts.
	return ioParameters.IsRemote() || ioParameters.HasStructureFile();
}

bool LocateStartupDatabase(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout, VLocationReport* outReport)
{
	bool cancelled = false;
	return LocateBuiltApplicationFiles(ioParameters, inLayout, outReport) || ChooseDatabaseAtStartup(ioParameters, cancelled) || ApplyCommandLineDatabase(ioParameters, inLayout, outReport);
}

bool CheckDatabaseFilesPresent(VDatabaseStartupParameters& ioParameters, const MissingDataFileChooser& inChooser)
{
	VFile* structure = ioParameters.GetStructureFile();
	// Each of these cases leaves nothing to check here. A structure that is not there also passes,
	// without an error from this function.
	if (!structure || ioParameters.GetCreateStructureFile() || ioParameters.GetStructureVersion() == kOlderFormatVersion || !IsExistingFile(structure->GetPath()))
		return true;
	VFile* data = ioParameters.GetDataFile();
	// A data file that is still to be made counts as present.
	if (data && (ioParameters.GetCreateDataFile() || IsExistingFile(data->GetPath())))
		return true;
	VFilePath chosen;
	bool create = false;
	// No chooser counts the same as one that could not ask, and leads to the pushed error below.
	EMissingDataChoice choice = inChooser ? inChooser(ioParameters, chosen, create) : EMissingDataChoice::kNotAsked;
	if (choice == EMissingDataChoice::kChosen && chosen.IsFile()) {
		VRefPtr<VFile> file(new VFile(chosen), false);
		ioParameters.SetDataFile(file.Get(), create);
		return true;
	}
	// Someone was asked and gave no usable file: the opening stops without an error. A kChosen
	// answer whose path is not a file ends here too.
	if (choice != EMissingDataChoice::kNotAsked)
		return false;
	PushMissingDataError(data ? kErrorDataFileMissing : kErrorNoDataFileSet, *structure, data);
	return false;
}
