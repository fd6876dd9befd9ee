#pragma once

// The application object every edition shares: start-up before any database opens (the
// localization, the engine, the window manager, the language catalogue), the core commands
// and actions, the quit request and the shutdown with its wind-down of the tasks still
// running. One instance per process, reached through Get().

#include "app/application/CoreNeighbours.h"
#include "forms/actions/VQzActionManager.h"
#include "platform/base/VCollator.h"
#include "platform/base/VProcess.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/base/VRefCountable.h"
#include "runtime/ServiceSlot.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VPreferences;
}
class CDBQzManager;
class VHeadlessEventSource;
class VProgressFormDialogs;
class VQzTaskManager;
class VQzLocalizationManager;
class VResourceChain;
class VUniToMacConverter;
struct VQzCommand;

// What a test watches or breaks in the application's own run.
class IApplicationRunHooks {
public:
	virtual ~IApplicationRunHooks() = default;
	// After a successful Init, before the run loop.
	virtual void AfterInit() = 0;
	// When the wind-down starts.
	virtual void WindDownStarted() = 0;
};

// The program's own run: nothing watches it.
class VNoApplicationRunHooks : public IApplicationRunHooks {
public:
	void AfterInit() override {}
	void WindDownStarted() override {}
};

VServiceSlot<IApplicationRunHooks>& ApplicationRunHooksSlot();

class VQzCoreApplication : public ulmo::VProcess, public IQzApplicationActions {
public:
	// Graphics modes: the back-end asked for and the one in use. No accelerated back-end
	// exists here, so the effective mode of 0 to 5 is always 0.
	static constexpr ulmo::sLONG kDefaultGraphicsMode = 3;
	// The cache-size result never exceeds this many bytes.
	static constexpr ulmo::uLONG kMaxAdaptiveCacheSize = 2500000000u;
	// Milliseconds each round of the wind-down gives the tasks to end, and the rounds a run
	// with no one to ask waits before it ends without them.
	static constexpr ulmo::sLONG kWindDownKillMilliseconds = 5000;
	static constexpr ulmo::sLONG kHeadlessWindDownRounds = 3;

	explicit VQzCoreApplication(const VQzNeighbours& inNeighbours = GetStandInNeighbours());
	~VQzCoreApplication() override;

	static VQzCoreApplication* Get();

	// The start-up sequence; false at the first failing step, whose reason GetStartupFailure
	// tells. inFlags are the shell's start-up options.
	virtual bool Init(ulmo::uLONG inFlags);
	using ulmo::VProcess::Init; // the toolkit's own, the first step of the above
	const std::string& GetStartupFailure() const { return fStartupFailure; }

	// Raises the quit flags (the engine is told first). Any number of times.
	virtual void RequestQuit();
	void QuitApplication() { RequestQuit(); }
	static bool IsQuitting();
	static bool IsQuitRequested();
	// The program went to the background or came back: the window server's state becomes the
	// in-background flag and the exclusive window is closed.
	virtual void DoInBackgroundChanged();
	// A command of the toolkit's menus by its identifier and value: "CMD_QUIT" posts 'QUIT'
	// with the value, "CMD_ABOUT_PRODUCT" 'fDAb', "CMD_HELP_PRODUCT" 'HELP' with the value,
	// "CMD_PREFS_PRODUCT" 'PREF', to the process that takes the user's events; true when taken.
	virtual bool DoCommandTriggered(const ulmo::VString& inCommand, ulmo::sLONG inValue);
	static bool IsInBackgroundFlag();
	// Lowers the quit flags again: each turn of the run loop starts with them down.
	static void ResetQuitFlags();

	// True when the command was handled.
	virtual bool ExecuteCommand(const VQzCommand& inCommand);
	// The application's action handler: no parent, in no chain. It executes "quit" (once
	// confirmed) and "showClipboard"; false for other names.
	void CollectActions(VQzActionUIStateCollection&) override {}
	bool ApplyActionStates(const VQzActionUIStateCollection&) override { return false; }
	bool HandleAction(const ulmo::VString& inActionName) override;
	// "quit" becomes undetermined again (added when missing), "showClipboard" enabled.
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	IQzActionHandler* GetParentActionHandler() override { return nullptr; }
	// The core knows no classic menu item's command.
	ulmo::OsType GetMenuItemCommand(ulmo::sLONG) override { return 0; }
	VQzActionManager& GetActionManager() { return fActionManager; }
	// The internal dialogs database for "/dialQz", else null.
	virtual VQzDatabase* FindDatabaseByName(const ulmo::VString& inName) const;
	// The per-process idle work, done by a process that found no event waiting for it. The
	// core has none.
	virtual void DoProcessIdle() {}

	void SetGraphicsMode(ulmo::sLONG inMode);
	ulmo::sLONG GetGraphicsMode() const { return fGraphicsMode; }
	ulmo::sLONG GetRequestedGraphicsMode() const { return fRequestedGraphicsMode; }
	// Why the effective mode differs from the one asked for ("" when it does not).
	const char* GetGraphicsModeNote() const;

	// The database cache size for the sizes of the cache settings (bytes) and the share of
	// physical memory (percent).
	ulmo::uLONG ComputeAdaptiveCacheSize(ulmo::sLONG8 inMaximum, ulmo::sLONG8 inMinimum, ulmo::sLONG8 inReserved, ulmo::sLONG inPercentage) const;
	// The same with the engine's minimum and the physical memory given.
	static ulmo::uLONG ComputeAdaptiveCacheSize(ulmo::sLONG8 inMaximum, ulmo::sLONG8 inMinimum, ulmo::sLONG8 inReserved, ulmo::sLONG inPercentage, ulmo::sLONG8 inEngineMinimum, ulmo::sLONG8 inPhysicalMemory);

	IQzWindowManager* GetWindowManager() const { return fWindowManager; }
	// The process's chain of resource files: the emulation's current file at start-up, the
	// interface dialect's "Localized.rsrc", then the resource files of the extensions folder
	// and of the localization folders.
	VResourceChain* GetResourceChain() const { return fResourceChain; }
	VQzLocalizationManager* GetLocalizationManager() const { return fLocalization.Get(); }
	// The localization of the language's names: the interface's, or English (United States).
	VQzLocalizationManager* GetLanguageLocalizationManager() const { return fLanguageLocalization.Get(); }
	// The interface dialect, kDialectNone before it is chosen.
	ulmo::DialectCode GetDialect() const;
	// Whether the interface dialect (-2 without a localization) is written right to left.
	bool IsRightToLeftInterface() const;

	// Makes the indicator of the engine's long work (a data file brought in step with its
	// structure as it opens, indexes built) and hands it to the engine: its sessions show in
	// the progress manager's dialogs. True in all cases.
	bool PrepareEngineProgress();
	// The progress dialogs shown as windows from now on (the start-up's last step), or no
	// more (the shutdown).
	void ShowProgressDialogs(bool inShow);
	ulmo::VProgressIndicator* GetEngineProgress() const { return fEngineProgress.Get(); }

	// 'QzEX' the extensions folder inside the executable's (whether or not it exists); the
	// toolkit's kinds otherwise.
	ulmo::VFolder* RetainFolder(ulmo::OsType inKind) const override;
	// The user's shortcuts file in the product's preferences folder (inUser), else the default
	// "Shortcuts.xml" among the resources; null when there is no such folder or name.
	ulmo::VFile* RetainShortcutsFile(bool inUser) const;
	virtual ulmo::VString GetShortcutsFileName() const { return ulmo::VString(); }
	// The folder of saved window bounds inside the parent (not made).
	virtual ulmo::VFolder* RetainWindowBoundsFolder(const ulmo::VFolder& inParent) const;
	ulmo::VPreferences* GetPreferences() const { return fPreferences.Get(); }
	CDBQzManager* GetEngineManager() const { return fEngine.Get(); }
	VUniToMacConverter* GetSystemConverter() const { return fSystemConverter; }

	// The wind-down of the tasks still running at shutdown: up to inRounds rounds, each
	// killing every task and waiting up to inKillMilliseconds for their deaths; stops early
	// when RequestForcedEnd is called. Answers the message naming the tasks still running,
	// empty when all ended.
	std::string WindDownTasks(ulmo::sLONG inRounds, ulmo::sLONG inKillMilliseconds);
	// The wind-down message for the running tasks' names in task-list order (empty: none).
	static std::string FormatTasksPendingMessage(const std::vector<ulmo::VString>& inNames);
	// Any thread: the wind-down under way, or the next one, ends without waiting further.
	static void RequestForcedEnd();
	// Since the last start of the application: RequestForcedEnd was called (the quit's waits
	// that have no limit of their own end).
	static bool IsForcedEndRequested();
	static bool IsWindingDown();

	// The resource files of a folder: those with the extension "qzxr" or "rsrc" other than
	// "Localized.rsrc" and "Compatibility.rsrc", by name, opened read-only and appended to the
	// chain (owned). Files that do not open are skipped.
	static void AddResourceFilesOfFolder(const ulmo::VFolder* inFolder, VResourceChain& ioChain);

protected:
	// Start-up steps, each false when Init must fail (the reason set with Fail).
	// The interface dialect from the ".lproj" folders of the resources folder and its manager.
	bool CreateLocalizationManager();
	void RegisterErrorLocalizers();
	// "BasicUTIs.plist" of the resources and "Info.plist" of the 'PLST' folder; a file that
	// exists and does not load fails, naming the file.
	bool LoadTypeIdentifiers();
	// The sub-folders of the 'NCMP' folder, but for the compilers.
	void RegisterComponentLibraries();
	void OpenLocalizedResources();
	// The number-format characters from the default regional settings and the preferences'
	// "zero" and "suivant"; the non-Roman flag. Always true.
	bool InitFormatCharacters();
	// The language's catalogue in the interface dialect or in English, as the preferences say.
	bool SelectLanguageLocalization();

	// The desktop application reads its preference files here; Init fails without it.
	virtual bool InitPreferences() { return false; }
	void SetPreferences(ulmo::VPreferences* inPreferences);
	// Writes changed preferences back at shutdown.
	virtual void FlushPreferences() {}
	// The shutdown sequence; the wind-down ends the process when tasks stay running.
	void DoQuit() override;
	// Called when the wind-down gave up on running tasks: prints the message and ends the
	// process with a non-zero status, nothing further of the shutdown running (a test's
	// override may return instead).
	virtual void EndWithTasksPending(const std::string& inMessage);
	bool Fail(const char* inReason);
	bool Fail(const std::string& inReason) { return Fail(inReason.c_str()); }
	// The main-task scheduler over a headless event source, with a process manager when none is
	// installed; nothing is done when a host (a tool, a test) installed its own scheduler.
	void StartMainTaskScheduler();
	void StopMainTaskScheduler();
	// After the wind-down: the process manager the start made goes.
	void ReleaseProcessManager();

	const VQzNeighbours& fNeighbours;

private:
	// Made before the application becomes current, destroyed with it.
	VQzActionManager fActionManager{ this };
	std::string fStartupFailure;
	VResourceChain* fResourceChain = nullptr;
	ulmo::VRefPtr<VQzLocalizationManager> fLocalization;
	ulmo::VRefPtr<ulmo::VProgressIndicator> fEngineProgress;
	ulmo::VRefPtr<VQzLocalizationManager> fLanguageLocalization;
	ulmo::VRefPtr<ulmo::VPreferences> fPreferences;
	ulmo::VRefPtr<CDBQzManager> fEngine;
	IQzWindowManager* fWindowManager = nullptr;
	VQzDatabase* fInternalDialogs = nullptr;
	// The progress dialogs, shown from the end of the start-up to the shutdown.
	std::unique_ptr<VProgressFormDialogs> fProgressWindows;
	VUniToMacConverter* fSystemConverter = nullptr;
	ulmo::sLONG fGraphicsMode = 0;
	ulmo::sLONG fRequestedGraphicsMode = 0;
	bool fPictureLibraryReady = false;
	VHeadlessEventSource* fSystemEvents = nullptr;
	VQzTaskManager* fTaskManager = nullptr;
	bool fSchedulerStarted = false;
};
