#pragma once

// Which structure and data file the start-up opens: the built application's own layout, the
// command line or a pending open request, the data file remembered in the data-path map or
// stored in the structure, and the check that both files are there before the opening.

#include "database/opening/DatabaseFiles.h"
#include "database/opening/LastDataPath.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <functional>

class VDatabaseStartupParameters;

// What the start-up knows of the running program.
struct VStartupLayout {
	ulmo::VFilePath fExecutableFolder; // a folder path
	ulmo::VString fExecutableName; // its file name; the compiled structure is named after it
	bool fBuiltClient = false; // the settings hold "BuildHardLink"
	ulmo::VString fPublishedName; // "PublishName": the name a built client's server publishes
	bool fReadOnlyApplication = false;
	// "com.Qz.BuildApp.ServerSelectionAllowed": a built client may choose another server.
	bool fServerSelectionAllowed = false;
	EDataFileLookupMode fLookupMode = kDataFileInStructure;
	// From the start-up shortcut when the database is outside the package.
	bool fDatabaseOutsidePackage = false;
	ulmo::VFilePath fShortcutStructure;
	ulmo::VFilePath fShortcutData;
	// The data-path map and the running executable's full path.
	ulmo::VFilePath fLastDataPathFile;
	ulmo::VString fExecutablePath;
	// The command line's "structure" and "data", and the text of an open request handed over
	// by another instance (empty when none).
	ulmo::VString fCommandLineStructure;
	ulmo::VString fCommandLineData;
	ulmo::VString fOpenRequestText;
	StructureHeaderReader fReader = ReadStructureHeaderFromEngine;
	// The built client's start-up (the server connection); null: none can be made.
	std::function<bool(VDatabaseStartupParameters&)> fConnectBuiltClient;
};

// The step that decided, for the tools that tell it.
struct VLocationReport {
	const char* fStep = "none";
	const char* fDataStep = "none";
};

// The built application's settings in "Resources/Info.plist" of the executable folder: the
// hard link (a built client, lookup mode fixed to 0), its published name, read-only, the lookup mode (absent:
// by name for a read-only application, else in the structure). False for a lookup mode
// that is not one of the three, or "InDbStruct" in a read-only application.
bool ReadBuiltApplicationSettings(const ulmo::VFilePath& inExecutableFolder, VStartupLayout& ioLayout, ulmo::VString& outHardLink);

// "DataFileConversionMode" of "Resources/Info.plist" in the folder: 1 or 2, else 0.
ulmo::sLONG GetDataFileConversionMode(const ulmo::VFilePath& inExecutableFolder);

// The built application's database; true when it could decide (a stand-alone one whose
// compiled structure is there decides even without a data file).
bool LocateBuiltApplicationFiles(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout, VLocationReport* outReport = nullptr);
// No chooser runs at start-up in this program: never cancelled, never chosen.
bool ChooseDatabaseAtStartup(VDatabaseStartupParameters& ioParameters, bool& outCancelled);
// The open request's path, else the command line's structure (and its data file when that has
// the data file extension); whether the parameters now have a target.
bool ApplyCommandLineDatabase(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout, VLocationReport* outReport = nullptr);
// The command line's data file, when it exists.
bool UseCommandLineData(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout);
// The data file the map gives for the mode, when it exists.
bool UseLastDataPath(VDatabaseStartupParameters& ioParameters, EDataFileLookupMode inMode, const VStartupLayout& inLayout);

// The three steps in order; false when none decided.
bool LocateStartupDatabase(VDatabaseStartupParameters& ioParameters, const VStartupLayout& inLayout, VLocationReport* outReport = nullptr);

// What the missing-data-file question gave.
enum class EMissingDataChoice { kChosen, kRefused, kNotAsked };
// Asked when a data file is missing: the file chosen and whether it is to be made, a refusal,
// or that no one could be asked.
using MissingDataFileChooser = std::function<EMissingDataChoice(const VDatabaseStartupParameters& inParameters, ulmo::VFilePath& outData, bool& outCreate)>;

// True when the opening may go on: no local structure to check, or a data file to make or
// that exists, or one the chooser gave. When no one could be asked the error is pushed:
// -10523 with no data file set, -10524 ("datafile_path") when it is missing, "database_name"
// the structure's.
bool CheckDatabaseFilesPresent(VDatabaseStartupParameters& ioParameters, const MissingDataFileChooser& inChooser = nullptr);
