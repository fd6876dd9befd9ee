/*
 * Turns toolbar command numbers into four-character codes posted to a process, and keeps the
 * floating toolbar's dialog open, placed and up to date. A click goes from OnObjectMouseEvent,
 * which reads the number from the button's name, through ExecuteToolbarCommand and its table to
 * the poster in fPost. The dialog belongs to the task that constructed the toolbar: Show, Hide and
 * Rebuild called elsewhere are carried over to it, while Update posts a command that HandleCommand
 * turns back into Update. fDialog is the shared state: non-null means shown, and the height and
 * window are read through it.
 */
#include "app/windows/ApplicationToolbar.h"

#include "app/application/ApplicationActions.h"
#include "app/windows/WindowPlacement.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/objects/VFormObject.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VMessage.h"
#include "platform/base/VTask.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

constexpr const char* kToolbarFormName = "TOOLBAR_2";
// The form toolbar window: the dialog's window class and definition code both.
constexpr sLONG kToolbarWindowOverride = 35;
constexpr sLONG kToolbarDialogType = 99;
constexpr sLONG kToolbarOptions = 32;
// Posted by Update when it is called outside the owner task, and recognised by HandleCommand.
constexpr OsType kUpdateToolbarCommand = MakeOsType("CHTB");
// The object names of the form's buttons: the prefix, then the command number.
constexpr const char* kButtonPrefix = "btnTB";

// Owns the installed toolbar. It may be empty between calls, since GetToolbar fills it on demand.
std::unique_ptr<VQzToolbar> sToolbar;

// What must hold for a row to post: nothing, a running design process, the design permission or
// the structure permission. A running design process does not by itself satisfy kDesign.
enum class ERowCondition { kAlways, kDesignProcess, kDesign, kStructure };

struct ToolbarRow {
	sLONG fNumber;
	ERowCondition fCondition;
	OsType fCode;
	// True sends the code to process 1 even while the design process runs; false lets
	// ExecuteToolbarCommand choose the target.
	bool fToProcessOne;
	sLONG fParameter;
};

// The rows whose action is a code posted; 1, 11 and 701 to 715 are worked out apart.
const ToolbarRow kToolbarRows[] = {
	{ 2, ERowCondition::kAlways, MakeOsType("OPEN"), false, 0 },
	{ 201, ERowCondition::kAlways, MakeOsType("OPEN"), false, 0 },
	{ 4, ERowCondition::kDesignProcess, MakeOsType("STRC"), false, 0 },
	{ 5, ERowCondition::kDesignProcess, MakeOsType("EXPL"), false, 0 },
	{ 6, ERowCondition::kDesignProcess, MakeOsType("TOOL"), false, 0 },
	{ 7, ERowCondition::kDesign, MakeOsType("STCH"), true, 0 },
	{ 8, ERowCondition::kDesign, MakeOsType("QURY"), true, 0 },
	{ 801, ERowCondition::kDesign, MakeOsType("QURY"), true, 0 },
	{ 9, ERowCondition::kDesign, MakeOsType("RPRT"), true, 0 },
	{ 901, ERowCondition::kDesign, MakeOsType("RPRT"), true, 0 },
	{ 10, ERowCondition::kDesign, MakeOsType("EXEM"), true, 0 },
	{ 12, ERowCondition::kStructure, MakeOsType("DBST"), false, 0 },
	{ 121, ERowCondition::kStructure, MakeOsType("DBST"), false, 1 },
	{ 122, ERowCondition::kStructure, MakeOsType("DBST"), false, 2 },
	{ 13, ERowCondition::kDesignProcess, MakeOsType("CPWD"), false, 0 },
	{ 1301, ERowCondition::kDesignProcess, MakeOsType("CPWD"), false, 0 },
	{ 101, ERowCondition::kAlways, MakeOsType("NWDB"), false, 0 },
	{ 102, ERowCondition::kAlways, MakeOsType("NDXD"), false, 0 },
	{ 104, ERowCondition::kAlways, MakeOsType("NwDf"), false, 0 },
	{ 105, ERowCondition::kDesignProcess, MakeOsType("CROL"), false, 0 },
	{ 107, ERowCondition::kDesignProcess, MakeOsType("NWTA"), false, 0 },
	{ 108, ERowCondition::kDesignProcess, MakeOsType("NWFM"), false, 0 },
	{ 109, ERowCondition::kDesignProcess, MakeOsType("NWMT"), false, 0 },
	{ 202, ERowCondition::kAlways, MakeOsType("OPNR"), false, 0 },
	{ 205, ERowCondition::kAlways, MakeOsType("OpDF"), false, 0 },
	{ 206, ERowCondition::kDesignProcess, MakeOsType("OPOL"), false, 0 },
	{ 208, ERowCondition::kDesignProcess, MakeOsType("OPFM"), false, 0 },
	{ 209, ERowCondition::kDesignProcess, MakeOsType("OPMT"), false, 0 },
	{ 802, ERowCondition::kDesign, MakeOsType("QYBE"), true, 0 },
	{ 803, ERowCondition::kDesign, MakeOsType("QYMD"), true, 0 },
	{ 805, ERowCondition::kDesign, MakeOsType("ORDR"), true, 0 },
	{ 902, ERowCondition::kDesign, MakeOsType("LBLS"), true, 0 },
	{ 1302, ERowCondition::kDesignProcess, MakeOsType("StCp"), false, 0 },
	{ 1303, ERowCondition::kDesignProcess, MakeOsType("ChkS"), false, 0 },
};

bool Holds(ERowCondition inCondition, const VToolbarCommandState& inState)
{
	switch (inCondition) {
	case ERowCondition::kAlways: return true;
	case ERowCondition::kDesignProcess: return inState.fDesignProcessRunning;
	case ERowCondition::kDesign: return inState.fDesignAllowed;
	case ERowCondition::kStructure: return inState.fStructureAllowed;
	}
	// Reached only by a value outside the enumeration, which counts as a condition that fails, so
	// nothing is posted.
	return false;
}

} // namespace

VQzToolbar* GetToolbar()
{
	if (!sToolbar)
		sToolbar = std::make_unique<VQzToolbar>();
	return sToolbar.get();
}

void SetToolbar(VQzToolbar* inToolbar)
{
	// Resetting the holder to the pointer it already owns would delete that toolbar and leave the
	// holder pointing at freed memory.
	if (inToolbar == sToolbar.get())
		return;
	sToolbar.reset(inToolbar);
}

VQzToolbar* DetachToolbar()
{
	// Nothing is deleted here. The next GetToolbar makes a fresh base toolbar unless another is
	// installed first.
	return sToolbar.release();
}

bool ExecuteToolbarCommand(sLONG inNumber, const VToolbarCommandState& inState, const ToolbarCommandPoster& inPost, const std::function<void()>& inOpenMonitor)
{
	// The design process when it runs, else the application process.
	const sLONG target = inState.fDesignProcessRunning ? -1 : 1;
	if (inNumber == 1) {
		// A new object of the kind of the front document window.
		if (inState.fFrontWindowKind == MakeOsType("USER"))
			return inPost(1, MakeOsType("NREC"), 0, 0);
		// Forms and methods need the design process. With a "FORM" window in front and no design
		// process, the command falls through to "NWDB", sent to process 1.
		if (inState.fDesignProcessRunning && inState.fFrontWindowKind == MakeOsType("FORM"))
			return inPost(target, MakeOsType("NWFM"), 0, 0);
		if (inState.fDesignProcessRunning && inState.fFrontWindowKind == MakeOsType("PROC"))
			return inPost(target, MakeOsType("NWMT"), 0, 0);
		return inPost(target, MakeOsType("NWDB"), 0, 0);
	}
	if (inNumber == 11) {
		// Without a callback, a remote database takes the same "DATT" path as a local one.
		if (inState.fDatabaseIsRemote && inOpenMonitor) {
			inOpenMonitor();
			return true;
		}
		return inPost(1, MakeOsType("DATT"), 0, 0);
	}
	// Numbers are unique in the table, so the first match decides. Command 121 with the structure
	// allowed and the design process running posts "DBST" with parameter 1 to process -1; command
	// 7 with design allowed posts "STCH" to process 1.
	for (const ToolbarRow& row : kToolbarRows) {
		if (row.fNumber != inNumber)
			continue;
		if (!Holds(row.fCondition, inState))
			return false;
		return inPost(row.fToProcessOne ? 1 : target, row.fCode, row.fParameter, 0);
	}
	return false;
}

VQzFloatingToolbar::VQzFloatingToolbar()
	: fOwnerTask(VTask::GetCurrent())
{
	// Without a process context the number stays 0, and Update then posts to process 1 instead.
	if (VQzTask* process = GetCurrentProcessContext())
		fOwnerProcess = process->GetNumber();
	fPost = [](sLONG inProcess, OsType inCode, sLONG inParameter, sLONG inFlag) { return PostCommandToProcess(inProcess, inCode, inParameter, inFlag); };
}

VQzFloatingToolbar::~VQzFloatingToolbar()
{
	if (!fDialog)
		return;
	// Detached before the dialog ends, so that closing it cannot call back into a toolbar being
	// destroyed. Hide uses the opposite order because it wants the close callback.
	fDialog->DetachDelegate();
	EndDialogInLoop(*fDialog, false);
	fDialog->Release();
	fDialog = nullptr;
}

bool VQzFloatingToolbar::IsOwnerTask() const { return VTask::GetCurrent() == fOwnerTask; }

sLONG VQzFloatingToolbar::GetHeight() const
{
	VWindow* window = GetWindow();
	return window ? sLONG(window->GetContentRect().GetHeight()) : 0;
}

VWindow* VQzFloatingToolbar::GetWindow() const { return fDialog ? fDialog->GetWindow() : nullptr; }

void VQzFloatingToolbar::Update()
{
	// Unlike the other methods this one does not wait: the caller returns once the command is
	// posted, before the toolbar has changed. The post goes through fPost, so a replaced poster
	// receives it too.
	if (!IsOwnerTask()) {
		(void)fPost(fOwnerProcess > 0 ? fOwnerProcess : 1, kUpdateToolbarCommand, 0, 0);
		return;
	}
	if (!fDatabase)
		OpenOrRefresh();
}

void VQzFloatingToolbar::Rebuild()
{
	if (!IsOwnerTask()) {
		(void)VMethodCallMessage<VQzFloatingToolbar, void>::Call(fOwnerTask, this, &VQzFloatingToolbar::Rebuild);
		return;
	}
	// Hiding first drops the old dialog, so OpenOrRefresh creates a new one instead of refreshing.
	// With a database set, the toolbar is left hidden.
	Hide();
	if (!fDatabase)
		OpenOrRefresh();
}

void VQzFloatingToolbar::Show()
{
	if (!IsOwnerTask()) {
		(void)VMethodCallMessage<VQzFloatingToolbar, void>::Call(fOwnerTask, this, &VQzFloatingToolbar::Show);
		return;
	}
	// A toolbar already shown is left as it is, without a refresh. The database is not consulted
	// here, unlike in Update.
	if (!fDialog)
		OpenOrRefresh();
}

void VQzFloatingToolbar::Hide()
{
	if (!IsOwnerTask()) {
		(void)VMethodCallMessage<VQzFloatingToolbar, void>::Call(fOwnerTask, this, &VQzFloatingToolbar::Hide);
		return;
	}
	if (!fDialog)
		return;
	// Closing tells OnDialogClosed, which lays the MDI client out again.
	VQzDialog* dialog = fDialog;
	// Cleared before the dialog ends, so that during the close callback the toolbar already
	// reports itself hidden with height 0, and a nested Hide returns at once.
	fDialog = nullptr;
	EndDialogInLoop(*dialog, false);
	dialog->DetachDelegate();
	dialog->Release();
	LayOutMDIClientForToolbar();
}

bool VQzFloatingToolbar::HandleCommand(OsType inCode, sLONG inParameter)
{
	// A nonzero parameter is declined like a foreign code, and the false return tells the caller
	// it was not taken.
	if (inCode != kUpdateToolbarCommand || inParameter != 0)
		return false;
	Update();
	return true;
}

void VQzFloatingToolbar::OpenOrRefresh()
{
	if (fDialog) {
		if (VWindow* window = fDialog->GetWindow())
			PlaceToolbarWindow(window);
		UpdateToolbarVariables();
		fDialog->RefreshIfChanged();
		return;
	}
	// Opening needs the current process's language context. Without one fDialog stays null, so a
	// later call tries again.
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	VQzDialog* dialog = context ? OpenInternalDialogInContext(context, VString(kToolbarFormName), this, false) : nullptr;
	if (!dialog)
		return;
	// Set before the dialog opens because UpdateToolbarVariables does nothing without it, and the
	// form should start with its variables filled in.
	fDialog = dialog;
	UpdateToolbarVariables();
	const VRect strip = GetToolbarStripRect(0);
	// Its form runs in the process's own loop: the toolbar stays while the process works.
	if (!dialog->OpenOfType(kToolbarDialogType, nullptr, kToolbarOptions, VRect::FromSize(strip.fLeft, strip.fTop, strip.GetWidth(), 0), 0, kToolbarWindowOverride)
		|| !StartDialogInLoop(*dialog)) {
		// Reached when either opening or starting fails. The toolbar reads as hidden again, and
		// the delegate is detached so the cleanup reports nothing back.
		fDialog = nullptr;
		dialog->DetachDelegate();
		CloseAndReleaseDialog(&dialog, false);
	}
}

void VQzFloatingToolbar::UpdateToolbarVariables()
{
	if (!fDialog)
		return;
	const sLONG remote = fState.fDatabaseIsRemote ? 1 : 0;
	// Compared before the new value is stored, as the form's own variable is the record of the
	// last state. If it holds 0 and the database is now remote, 0 differs from 1 and "btnTB11_U"
	// is set to 1; a second pass finds them equal and leaves it alone.
	if (fDialog->GetLongVariable("vDatabaseIsRemote") != remote)
		fDialog->SetLongVariable("btnTB11_U", 1);
	fDialog->SetLongVariable("vDatabaseIsRemote", remote);
	fDialog->SetLongVariable("C_Lon_DATABASE_OPENED", fState.fDatabaseOpen ? 1 : 0);
	fDialog->SetLongVariable("C_Lon_DESIGN_ALLOWED", fState.fDesignAllowed ? 1 : 0);
	fDialog->SetLongVariable("C_Lon_SETTINGS_STATUS", 0);
	fDialog->MarkVariablesChanged();
}

void VQzFloatingToolbar::OnDialogShown(VQzDialog*)
{
	LayOutMDIClientForToolbar();
}

void VQzFloatingToolbar::OnDialogClosed(VQzDialog*)
{
	LayOutMDIClientForToolbar();
}

void VQzFloatingToolbar::OnDialogDestroyed(VQzDialog* inDialog)
{
	// Prevents a dangling pointer when the dialog goes away by itself. After Hide, fDialog no
	// longer matches and nothing changes.
	if (inDialog == fDialog)
		fDialog = nullptr;
}

void VQzFloatingToolbar::OnObjectMouseEvent(VQzDialog*, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (!inObject || inEvent.fType != kMouseUpEvent)
		return;
	// A button named "btnTB" and its number is that toolbar command.
	const std::string name = inObject->GetName().ToUTF8();
	const size_t prefix = std::char_traits<char>::length(kButtonPrefix);
	if (name.compare(0, prefix, kButtonPrefix) != 0 || name.size() == prefix)
		return;
	char* end = nullptr;
	const long number = std::strtol(name.c_str() + prefix, &end, 10);
	// The whole rest of the name must be a positive number: "btnTB121" gives 121, while
	// "btnTB11_U" stops at the underscore and "btnTB0" gives 0, so both are ignored.
	if (end && *end == '\0' && number > 0) {
		// Read at the click, since command 1 depends on the window in front at that moment. With
		// no document window the kind is 0, which matches no case, and command 1 posts "NWDB".
		fState.fFrontWindowKind = GetFrontDocumentWindow() ? GetWindowKindCode(GetFrontDocumentWindow()) : 0;
		(void)ExecuteToolbarCommand(sLONG(number), fState, fPost);
	}
}
