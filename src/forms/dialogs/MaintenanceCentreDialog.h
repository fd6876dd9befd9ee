#pragma once

// The maintenance centre's window: one page at a time, each a built-in form ("SecureCenter_01"
// to "SecureCenter_08") run in one language context and shown in one window, so the DT_ and
// BAK_ variables survive a switch. The centre's model (VMaintenanceCentre) gathers what the
// pages show; the window copies it into the page's variables and arrays, enables the toolbar
// by the centre's state and, at the page's periodic tick, shows the record counts once their
// task has ended. On the backup page "BAK_C_b_Backup" starts "BackupProcess", whose progress
// the thermometer "BAK_C_the_ThermoBK" shows while the settings button and the other pages
// wait for its end. A toolbar button asks for its page with the application command 'DATT'
// posted to the process that owns the window; that process's loop switches the page.

#include "database/maintenance/centre/VMaintenanceCentre.h"
#include "forms/dialogs/MaintenanceCentreAnalysis.h"
#include "forms/dialogs/MaintenanceCentreRepair.h"
#include "forms/dialogs/MaintenanceCentreRollback.h"
#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <functional>
#include <memory>
#include <string>

namespace ulmo {
class VValueBag;
class VWindow;
} // namespace ulmo
class VDBLanguageContext;
struct VQzCommand;

// The command a page posts to its owner process to ask for a page (the page in the short
// parameter).
constexpr ulmo::OsType kMaintenancePageCommand = ulmo::MakeOsType("DATT");

class VMaintenanceCentreDialog final : public IQzDialogDelegate {
public:
	// The centre on a structure and data file (open mode 1: the open database's, 0: files),
	// with the start-up options (retained, none allowed). The pages open in inContext, the
	// owner process's.
	VMaintenanceCentreDialog(std::string inStructurePath, std::string inDataPath, ulmo::sLONG inOpenMode, ulmo::VValueBag* inOptions, VDBLanguageContext* inContext);
	~VMaintenanceCentreDialog();
	VMaintenanceCentreDialog(const VMaintenanceCentreDialog&) = delete;
	VMaintenanceCentreDialog& operator=(const VMaintenanceCentreDialog&) = delete;

	// The window of this program, or null.
	static VMaintenanceCentreDialog* Get();

	// Shows a page (0 or less: the page to reopen): the page shown comes to the front and
	// nothing else changes; the first page gathers the information and, when the engine cannot
	// open the files, opens nothing. Whether a page is shown afterwards.
	bool SelectPage(ulmo::sLONG inPage);
	// 'DATT' switches to its page; false for any other command.
	bool HandleCommand(const VQzCommand& inCommand);
	// The page closed as its close box does: the window is deleted.
	void CloseWindow();
	// The page's run ended (its close box): the window ends here.
	void Idle();

	VQzDialog* GetPage() const { return fPage.Get(); }
	ulmo::sLONG GetPageNumber() const { return fPage ? fCentre.GetPageNumber() : 0; }
	ulmo::sLONG GetOwnerProcess() const { return fOwnerProcess; }
	VMaintenanceCentre& GetCentre() { return fCentre; }
	// The activity analysis or rollback page while it is the page shown (else null).
	MSC_ActivityAnalysis* GetAnalysisPage() const { return fAnalysisPage.get(); }
	// The repair page while it is the page shown (else null).
	MSC_Repair* GetRepairPage() const { return fRepairPage.get(); }
	ulmo::VWindow* GetWindow() const;

	// The open database quit and opened again on its files for the centre, which shows the
	// page then: false (nothing done) on files, on a server's database, or when the user
	// refuses. The page's "DT_W_Action" and "DT_SaveValues" go with the reopening, and the
	// rollback's archive, journal, target and temporary folder when given.
	bool RestartForMaintenance(ulmo::sLONG inPage, const RollbackInfos* inInfos = nullptr);
	// The centre opened only to run itself: closing it quits the application after an alert.
	void SetStartedForMaintenance(bool inStarted) { fStartedForMaintenance = inStarted; }

	// The toolbar's state (0 idle, 1 to 7 an operation running, 8 the state last set).
	void SetToolbarState(ulmo::sLONG inState);
	void EnableToolbarButton(ulmo::sLONG inPage, bool inEnabled);
	// "SecureCenter_0N" set to 1 for the page, 0 for the others.
	void SelectToolbarButton(ulmo::sLONG inPage);

	// --- Dialog delegate
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;
	// Deletes the window unless a page switch is under way.
	void OnDialogDestroyed(VQzDialog* inDialog) override;
	void OnIdleTick(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	// A list's row or a pop-up's choice changed: as the object's command.
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnSelectionChange(VQzDialog* inDialog, VFormObject* inObject) override;

private:
	VQzDialog* OpenPageForm(ulmo::sLONG inPage, VDBLanguageContext* inContext);
	ulmo::VWindow* CreateHostWindow(VDBLanguageContext* inContext);
	void CloseHostWindow();
	void ShowShared();
	void ShowCounts();
	void ShowBackupPage();
	void ShowRestorePage();
	// The backup page's "BAK_C_b_Backup": "BackupProcess" started on the open database.
	void StartBackup();
	// At each tick while it runs: the thermometer; at its end the page as it was, read again.
	void FollowBackup();
	MaintenanceToolbarContext ToolbarContext() const;
	// The restore page's objects: the list's row, Browse, Restore (a stop while it runs), the
	// check boxes' buttons; false for the others.
	bool OnRestoreCommand(const ulmo::VString& inObjectName);
	// "RestoreProcess" started on the chosen archive into the page's folder, the unchecked
	// entries left out; or the running one asked to stop.
	void StartOrStopRestore(MSC_Restore& ioRestore);
	// At each tick: the thermometer while the restore runs, hidden at its end.
	void FollowRestore();
	// The verify, compact and repair pages' buttons: on the open database a compaction or a
	// repair restarts it for maintenance; on files the data tool runs and the page shows its
	// result and log. False for the other objects.
	bool OnDataToolsCommand(const ulmo::VString& inObjectName);
	void RunVerification();
	void RunCompaction(bool inStructure, bool inRepair);
	// The repair page's analysis by tags of the files: its tables listed.
	void RunRepairAnalysis();
	void ShowDataToolsResult(ulmo::VError inError, bool inSound, const std::string& inLogPath);

	VMaintenanceCentre fCentre;
	ulmo::VRefPtr<VDBLanguageContext> fContext;
	ulmo::VRefPtr<VQzDialog> fPage;
	ulmo::VRefPtr<VDBLanguageContext> fHostContext;
	ulmo::sLONG fHostReference = 0;
	size_t fHostLevel = 0;
	ulmo::sLONG fOwnerProcess = 0;
	ulmo::sLONG fSwitching = 0;
	bool fBackupRunning = false;
	bool fStartedForMaintenance = false;
	std::unique_ptr<MSC_ActivityAnalysis> fAnalysisPage;
	std::unique_ptr<MSC_Repair> fRepairPage;
};

// The page shown, -1 when no centre is open.
ulmo::sLONG GetMaintenanceCentrePageNumber();
// The toolbar state of the page shown; nothing without one.
void SetMaintenanceToolbarState(ulmo::sLONG inState);

// The centre run by the calling process: its page shown, then the process's events to the
// page, 'DATT' to the window and each idle pass the page's periodic tick, until the window is
// gone or inEachPass (when given) says stop. Whether a page was shown.
bool RunMaintenanceCentreWindow(VDBLanguageContext* inContext, ulmo::sLONG inPage, const std::string& inStructurePath, const std::string& inDataPath, ulmo::sLONG inOpenMode, ulmo::VValueBag* inOptions,
	const std::function<bool(VMaintenanceCentreDialog&)>& inEachPass = {});

// The centre's entry (the command 1018, 'DATT' reaching no centre): a centre shown switches to
// the page through its owner process; else the centre opens on the open database's files (a
// server's database opens none) or, with none open, on the files given, in a process of its
// own. Page 0 is the page to reopen. Whether a centre was asked or started.
bool OpenMaintenanceCentre(ulmo::sLONG inPage, const std::string& inStructurePath = {}, const std::string& inDataPath = {}, ulmo::VValueBag* inOptions = nullptr);
