#pragma once

// The application's toolbar, one at a time behind a process-wide holder. The base kind is
// empty: never shown, no room taken. The floating kind shows the form "TOOLBAR_2" as the strip
// under the menu bar (the form toolbar window), the MDI client laid out below it, and turns the
// form's buttons into application commands posted to a process.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <functional>
#include <vector>

class VQzDatabase;
class VQzDialog;
namespace ulmo {
class VTask;
class VWindow;
}

class VQzToolbar {
public:
	virtual ~VQzToolbar() = default;
	virtual bool IsShown() const { return false; }
	virtual ulmo::sLONG GetHeight() const { return 0; }
	virtual ulmo::VWindow* GetWindow() const { return nullptr; }
	virtual void Update() {}
	virtual void Rebuild() {}
	virtual void Dismiss() {}
	virtual void Show() {}
	virtual void Hide() {}
};

// The current toolbar; a base one is made and installed when there is none.
VQzToolbar* GetToolbar();
// Installs the toolbar (null: none), deleting the one installed before unless it is the same.
void SetToolbar(VQzToolbar* inToolbar);
// The current toolbar, the holder left empty: the caller owns it.
VQzToolbar* DetachToolbar();

// What a toolbar command posts: to a process, a four-character code with its parameter and flag.
using ToolbarCommandPoster = std::function<bool(ulmo::sLONG inProcess, ulmo::OsType inCode, ulmo::sLONG inParameter, ulmo::sLONG inFlag)>;

// What the toolbar's commands depend on, as the floating toolbar reads it.
struct VToolbarCommandState {
	bool fDatabaseOpen = false; // a database open and its state 0
	bool fDatabaseIsRemote = false;
	bool fDesignProcessRunning = false;
	bool fDesignAllowed = false; // the application's design permission
	bool fStructureAllowed = false;
	ulmo::OsType fFrontWindowKind = 0;
};

// Executes toolbar command inNumber ("C_TOOLBAR_EXECUTE_COMMAND"): the code of its row posted
// when the row's condition holds; false when the number names no row or nothing was posted.
// inOpenMonitor opens the server administration window (command 11 on a server's database).
bool ExecuteToolbarCommand(ulmo::sLONG inNumber, const VToolbarCommandState& inState, const ToolbarCommandPoster& inPost, const std::function<void()>& inOpenMonitor = nullptr);

class VQzFloatingToolbar final : public VQzToolbar, public IQzDialogDelegate {
public:
	// Owned by the current task, the one it works in.
	VQzFloatingToolbar();
	~VQzFloatingToolbar() override;

	// The database the form shows the state of; while one is set, Update and Rebuild open
	// nothing.
	void SetDatabase(VQzDatabase* inDatabase)
	{
		fDatabase = inDatabase;
		fState.fDatabaseOpen = inDatabase != nullptr;
	}
	// The poster of its commands (PostCommandToProcess unless set).
	void SetCommandPoster(ToolbarCommandPoster inPost) { fPost = std::move(inPost); }
	const VToolbarCommandState& GetCommandState() const { return fState; }

	bool IsShown() const override { return fDialog != nullptr; }
	ulmo::sLONG GetHeight() const override;
	ulmo::VWindow* GetWindow() const override;
	// Show, Hide and Rebuild from another task run in the owner task, the caller waiting.
	// Update: without a database set, the dialog refreshed, or opened. From another task:
	// "CHTB" posted to the owner task's process, which runs it.
	void Update() override;
	void Rebuild() override;
	void Dismiss() override { Hide(); }
	void Show() override;
	void Hide() override;
	// "CHTB" without a parameter is its own: Update.
	bool HandleCommand(ulmo::OsType inCode, ulmo::sLONG inParameter);

	// IQzDialogDelegate
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosed(VQzDialog* inDialog) override;
	void OnDialogDestroyed(VQzDialog* inDialog) override;
	bool CanCancel(VQzDialog*) override { return false; }
	bool HandlesCloseBox(VQzDialog*) override { return false; }
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;

private:
	bool IsOwnerTask() const;
	// Opens the dialog, or refreshes the one shown.
	void OpenOrRefresh();
	void UpdateToolbarVariables();

	VQzDialog* fDialog = nullptr;
	ulmo::VTask* fOwnerTask;
	ulmo::sLONG fOwnerProcess = 0;
	VQzDatabase* fDatabase = nullptr;
	ToolbarCommandPoster fPost;
	VToolbarCommandState fState;
};
