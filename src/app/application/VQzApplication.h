#pragma once

// The desktop application object: the command line, the preferences, the choice of what to
// open at start-up (a built application's own database first, then the command line) and the
// run loop over the core application. Each turn of the run loop runs one database in the
// application process (1): it opens the database, runs its on-startup method and, with no
// application mode to run headless, quits; the quit sequence then runs the exit method, stops
// the processes and closes the database. A turn that leaves start-up parameters pending
// (SwitchDatabase) is followed by another over them.

#include "forms/menus/MenuBarStateStack.h"
#include "forms/menus/VMenuBarStates.h"
#include "app/application/VQuitSequence.h"
#include "app/application/VQzCoreApplication.h"
#include "database/opening/LastDataPath.h"
#include "database/opening/ApplicationOpener.h"
#include "database/opening/OpeningDialogs.h"
#include "database/opening/StartupLocation.h"
#include "forms/menus/RecentDatabasesMenu.h"
#include "database/opening/VQzFavoritesManager.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"
#include "platform/panes/VSpellChecker.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VCommandLineParser;
class VProcessLauncher;
}
class VQzTask;
struct VQzEvent;

class VQzApplication : public VQzCoreApplication, public ulmo::ISpellChecker_ApplicationIntf {
public:
	VQzApplication(int inArgc, const char* const* inArgv, const VQzNeighbours& inNeighbours = GetStandInNeighbours());
	~VQzApplication() override;

	bool Init(ulmo::uLONG inFlags) override;
	// Raises the quit flags, which end the current turn of the run loop.
	void RequestQuit() override;

	// --- The run
	// The run loop, then the shutdown; answers the exit status.
	ulmo::sLONG RunAndQuit();
	// Chooses the database to open (pending start-up parameters); false when there is none
	// or the built application's settings are invalid, the reason printed and the exit status
	// set.
	bool PrepareStartup();
	// The start-up option "custom-dialog" shown with its "custom-dialog-param" (empty when
	// absent), whatever the choice of the database gave.
	void RunCustomStartupDialog();
	// The internal dialogs' form of that name run modally, its text variable "C_DIALOG_PARAM"
	// the parameter, in a process of its own that the main task serves until it ends; whether
	// it showed. Nothing shows when no one is there to answer it (headless without a control
	// channel); a quit asked for stops the waiting.
	bool ShowCustomDialog(const ulmo::VString& inName, const ulmo::VString& inParameter);
	// The turns of the run loop (PrepareStartup first).
	void DoRun();
	// The only way to change the open database: the parameters (retained; null clears) become
	// the pending ones and the current run is asked to end.
	void SwitchDatabase(ulmo::sLONG inQuitMode, VApplicationOpenRequest* inParameters);
	void OpenDatabase(VApplicationOpenRequest* inParameters) { SwitchDatabase(0, inParameters); }
	VApplicationOpenRequest* GetPendingStartup() const { return fPending.Get(); }
	// The open database of the current run, null outside one.
	VQzDatabase* GetOpenDatabase() const;
	// The spell checker's dictionaries of the open database: its "Resources" folder.
	bool GetDictionaryFolderPath(ulmo::VString& outPosixPath) override;
	// Replaces the opener of the databases (tests); null puts the stand-in back.
	void SetApplicationOpener(IApplicationOpener* inOpener);
	void SetQuitLimits(const VQuitLimits& inLimits) { fLimits = inLimits; }
	// Quits, then reopens with the parameters; without any, only quits, and a relaunch
	// prepared before starts as the program ends.
	void QuitAndReopen(VApplicationOpenRequest* inParameters);

	// --- The relaunch: a launcher prepared during the run starts when the application object
	// is destroyed, the last thing the process does, without waiting for the new program.
	void PrepareRelaunch(std::unique_ptr<ulmo::VProcessLauncher> inLauncher);
	bool IsRelaunchPrepared() const { return fRelaunch != nullptr; }
	// A launcher of this program with the command line it was started with (posix_spawn of
	// the executable itself, no shell); null when the executable is not known.
	std::unique_ptr<ulmo::VProcessLauncher> MakeRelaunchLauncher() const;

	// --- A built application: "Resources/Info.plist" and "Database/NAME.QzC" beside the
	// executable (NAME the executable's name).
	bool IsBuiltWithHardLink() const { return !fHardLink.IsEmpty(); }
	bool IsReadOnlyApplication() const { return fReadOnlyApplication; }
	EDataFileLookupMode GetDataFileLookupMode() const { return fLookupMode; }
	bool IsDatabaseOutsidePackage() const { return fDatabaseOutsidePackage; }
	// Whether the built application keeps its database in a per-user folder (Init reads it).
	void ReadDatabaseOutsidePackage();
	static constexpr const char* kShortcutFileName = "startup.qzlink";
	// The executable's folder ('EXEC'), its built-application settings file and its data-path
	// map: tests put a built application's layout elsewhere through RetainFolder.
	ulmo::VFilePath GetExecutableFolderPath() const;
	// The executable itself (in that folder), and the map of the data files its copies opened.
	ulmo::VFilePath GetExecutablePath() const;
	ulmo::VFilePath GetLastDataPathFile() const;
	// The recent databases; null before the start-up read them.
	VQzFavoritesManager* GetFavoritesManager() const { return fFavorites.get(); }
	// --- Recent databases (VQzApplication_recent.cpp)
	// The Open recent menu built again from the recent lists.
	void RebuildOpenRecentMenu();
	const VRecentDatabasesMenu& GetRecentDatabasesMenu() const { return fRecentMenu; }
	// "OpRt": the database of the menu's item, shown in the file manager instead while Alt is
	// held; "ClRt": both lists emptied and the menu rebuilt.
	void OpenRecentDatabase(ulmo::sLONG inItem);
	void ClearRecentDatabases();
	// The database a path names (a structure, a package folder, a shortcut) opened, or shown in
	// the file manager (the desktop's handler on its folder); a structure that is not there is
	// told in an alert; a path that names no database does nothing.
	void OpenDatabaseFromPath(const ulmo::VFilePath& inPath, bool inReveal);

	// Registers the options and parses: 0, 2 when the version (or the help) was printed and
	// the program stops, or the parser's error code.
	ulmo::sLONG DoParseCommandLine(ulmo::VCommandLineParser& ioParser);
	// "structure", "data", "custom-dialog" and "custom-dialog-param" as the command line gave
	// them; null until a successful parse.
	ulmo::VJSONObject* GetStartupOptions() const { return fStartupOptions.Get(); }

	// In a language process: its pending pseudo-resource notices, the plug-in host's collection
	// (unless the process is held or waits for an event) and its database context's idle work.
	void DoProcessIdle() override;

	// The files of one major version in the product's preferences folder: the preferences,
	// the shortcuts and the folders of favorites and of window bounds. A missing current file
	// is carried forward from the newest older one (see InitPreferences).
	static constexpr const char* kPreferencesFileName = "Qz Preferences v17.QzPreferences";
	static constexpr const char* kShortcutsFileName = "Qz Shortcuts v17.xml";
	static constexpr const char* kFavoritesFolderName = "Favorites v17";
	static constexpr const char* kWindowBoundsFolderName = "Qz Window Bounds v17";
	// The preferences file in the preferences folder (made when missing); null without folder.
	ulmo::VFile* RetainPreferencesFile() const;
	ulmo::VString GetShortcutsFileName() const override { return ulmo::VString(kShortcutsFileName); }
	ulmo::VFolder* RetainWindowBoundsFolder(const ulmo::VFolder& inParent) const override;
	// The window bounds folder of the preferences folder, which "MDI.json" is in; null
	// without a preferences folder.
	ulmo::VFolder* RetainMDIBoundsFolder() const;
	// The dialect "KeyboardMapping.xml" of the resources (or of the extensions folder) forces:
	// its first element "ForceDialect" (any case) holding a decimal number; -2 when there is none.
	ulmo::DialectCode ReadKeyboardMappingDialect() const;

	// --- Commands (VQzApplication_commands.cpp)
	// Data-entry commands run in process 1, design commands in the design process (forwarded
	// there), the others here or in the core application; true when handled.
	bool ExecuteCommand(const VQzCommand& inCommand) override;
	// The menu command (menu << 16 | item) of a standard edit command ("UNDO", "CUT " ...) in
	// the edit menu 1500 or 1704 shown; 0 for none.
	ulmo::sLONG GetStandardCommandMenuItem(ulmo::OsType inCode) const;
	// Enables or disables that item; outHandled false when there is none.
	void SetStandardCommandState(ulmo::OsType inCode, bool inEnable, bool& outHandled);
	// On a client's database, after its opening and after each change of its user: whether
	// this user may administer the server is asked again, and the open-monitor command
	// ("OpMo", the monitor menu's item) follows.
	void RefreshAdministrationCommand();

	// The events taken before windows get them: Shift with the shortcut key and "x" (no Alt)
	// asks for the runtime explorer; Shift, Control and Backspace kill the process that takes
	// the user's events. True when taken.
	bool FilterEvent(const VQzEvent& inEvent);
	// The core's handling, then, with a database open whose start-up completed and which has
	// its activation method (14), 'ApMB' (now in the background) or 'ApMF' posted to the
	// process running its event methods when there is one.
	void DoInBackgroundChanged() override;
	// "CMD_HELP_PRODUCT" posts 'HELP' with the value; "CMD_MENU_SELECT" posts 'MENU' with the
	// menu command to the process that takes the user's events (the design-mode menus that
	// could translate it into another code do not exist here); the others go to the core.
	bool DoCommandTriggered(const ulmo::VString& inCommand, ulmo::sLONG inValue) override;

	// --- Actions and menu-bar states (VQzApplication_actions.cpp)
	// "design" and "userMode": without a design environment the run ends (when returning to
	// design is allowed); other names go to the core application.
	bool HandleAction(const ulmo::VString& inActionName) override;
	// "design" and "userMode" available, then the core application's states.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	// The first byte of the flags set: the state disables the menus while it lasts.
	void PushMenuBarState(ulmo::uLONG inFlags);
	// An empty stack stays as it is.
	void PopMenuBarState();
	bool IsAnyMenuBarStateLocked() const { return fMenuBarStates.IsAnyMenuBarStateLocked(); }
	const VMenuBarStates& GetMenuBarStates() const { return fMenuBarStates; }

	// --- Process states: a stack for each process number, an entry pushed around each form
	// dialog the process shows. Main task only.
	void PushProcessState();
	// An empty stack stays as it is.
	void PopProcessState();
	size_t CountProcessStates(ulmo::sLONG inProcess) const;

protected:
	// Carries the preference, shortcut and favorite files forward from older versions, then
	// reads the preferences over the program's defaults.
	bool InitPreferences() override;
	// Writes the preferences back when they changed.
	void FlushPreferences() override;
	// A built client's look for a server publishing its application's name on the network: the
	// server's address, or false once the discovery's whole wait passed without an answer.
	virtual bool FindServerByName(const ulmo::VString& inName, ulmo::VString& outServerPath) const;

private:
	// --- Start-up (VQzApplication_startup.cpp)
	ulmo::VFilePath GetInfoPlistPath() const;
	bool ReadBuiltApplicationSettings();
	void PrepareOutsidePackageDatabase();
	void RecordStartupShortcut(const ulmo::VFilePath& inFile, bool inIsStructure);
	bool ChooseStartupDatabase();
	// What the opening's location steps need of this program: its folder and settings, the
	// start-up shortcut's files, the data-path map, the command line.
	VStartupLayout MakeStartupLayout() const;
	// The recent lists of the product's user folder, reloaded.
	void ReloadFavorites();

	// --- The run (VQzApplication_run.cpp)
	// The application process's routine: opens the pending database and starts it.
	void RunApplicationProcess(VQzTask* inProcess);
	void RunOnStartup(VQzTask* inProcess);
	// The opened application's modes in turn until the run quits.
	void RunApplicationModes();
	// The quit sequence that ends each turn: the processes told, the exit method run, the
	// database's work awaited, the processes stopped within the limits, the database saved and
	// closed whatever they did, then what the run leaves released. A process killed while it
	// ran its code, or left running, makes the exit status kQzExitProcessesKilled.
	// Step 1 of the quit: the web process pool and the web server stop.
	void StopWebServerForQuit();
	void RunQuitSequence(bool inFinal);
	// The database's exit method in a process of its own ("$xx"), waited for; a second call
	// while it runs does nothing.
	void RunExitMethodProcess();
	// Serves the main task while the exit method runs, else runs it.
	void WaitForExitMethodProcess();
	// The processes stopped, then process 1; ioOk false when one had to be abandoned. Those
	// killed in the middle of their code are named on standard error.
	void StopProcesses(bool inFinal, bool& ioOk);
	// What belongs to the run is released once its processes ended: the preferences flushed.
	void ReleaseApplicationState();
	// The last step of a quit that went well: the event log closed when the program ends.
	void FinishQuit(bool inFinal);
	// The open database goes: its host installation and the last reference.
	void ForgetDatabase();
	bool IsQuitRequestedOrEnded() const;

	std::vector<std::string> fArgs;
	std::string fUsageLine;
	ulmo::VRefPtr<ulmo::VJSONObject> fStartupOptions;
	ulmo::VRefPtr<ulmo::VFile> fPreferencesFile;

	IApplicationOpener* fOpener = nullptr;
	ulmo::VRefPtr<VApplicationOpenRequest> fPending;
	std::unique_ptr<IOpenedApplication> fOpened;
	VQuitLimits fLimits;
	VMenuBarStates fMenuBarStates;
	struct VProcessStateEntry {
		ulmo::sLONG fProcess;
	};
	std::map<ulmo::sLONG, std::vector<std::unique_ptr<VProcessStateEntry>>> fProcessStates;
	std::atomic<bool> fRunEnded{ false };
	bool fExitMethodRunning = false;
	bool fQuitDone = false; // the processes were stopped
	ulmo::sLONG fOpeningMode = 0; // 1 while the on-startup method runs, 2 once it ran
	ulmo::sLONG fTurns = 0;
	std::unique_ptr<ulmo::VProcessLauncher> fRelaunch;

	// The built application's settings.
	bool fBuiltApplication = false;
	bool fDatabaseOutsidePackage = false;
	ulmo::VString fApplicationVersion;
	ulmo::VString fHardLink;
	ulmo::VString fPublishedName;
	bool fReadOnlyApplication = false;
	bool fServerSelectionAllowed = false;
	EDataFileLookupMode fLookupMode = kDataFileInStructure;
	ulmo::VFilePath fShortcutFilePath;
	ulmo::VFilePath fShortcutStructure;
	ulmo::VFilePath fShortcutData;
	// The recent databases, read at start-up, and their menu.
	std::unique_ptr<VQzFavoritesManager> fFavorites;
	VRecentDatabasesMenu fRecentMenu;
	// The opening's dialogs, installed for this application's lifetime.
	std::unique_ptr<IOpeningDialogs> fOpeningDialogs;
};

// The application object's stacks, as the areas below reach them.
class VApplicationMenuBarStateStack : public IMenuBarStateStack {
public:
	void PushMenuBarState(bool inDisableMenus) override;
	void PopMenuBarState() override;
};
