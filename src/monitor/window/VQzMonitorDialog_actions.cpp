// The window's actions: the names its forms' "Moni_UIAction_" buttons give, turned into a page,
// a graph or a filter change, or into an administration action of the monitor on the selected
// users or processes; and the alert of a refusal.

#include "monitor/window/VQzMonitorDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/ShutdownDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "language/context/VDBLanguageContext.h"
#include "monitor/data/VProcessControllers.h"
#include "monitor/data/VQzServerDataController.h"
#include "monitor/model/MonitorActions.h"
#include "monitor/model/VQzMonitor.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"

#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

// For each list the selection, identifier and hidden arrays run in parallel: the same row number
// in all three is the same user or process.
constexpr const char* kUsersSelection = "_Moni_Users_LB";
constexpr const char* kUserIDs = "_Moni_US_User_ID";
constexpr const char* kUsersHidden = "_Moni_US_User_Hidden";
constexpr const char* kProcessesSelection = "_Moni_Process_LB";
constexpr const char* kProcessIDs = "_Moni_PS_Process_ID";
constexpr const char* kProcessesHidden = "_Moni_PS_Process_Hidden";

// The plain actions: a button's name and the monitor action it runs with no options.
struct PlainAction {
	const char* fName;
	sLONG fAction;
};
// HandleAction compares these names exactly, with the "Moni_UIAction_" prefix already removed. A
// new action without options or a question needs only a row here.
constexpr PlainAction kPlainActions[] = {
	{ "SQz_Publish", kActionPublishStartStop },
	{ "SQL_StartStop", kActionSQLStartStop },
	{ "HTTP_StartStop", kActionHTTPStartStop },
	{ "WEB_StartStop", kActionWebStartStop },
	{ "SOAP_StartStop", kActionSOAPStartStop },
	{ "HTTP_ClearCache", kActionHTTPClearCache },
	{ "VerifyRecords", kActionVerifyRecords },
	{ "VerifyApplication", kActionVerifyApplication },
	{ "GetVerifyLog", kActionGetVerifyLog },
	{ "GetCompactLog", kActionGetCompactLog },
	{ "RequestLog", kActionRequestLogStartStop },
	{ "GetRequestLog", kActionGetRequestLog },
	{ "BackupRecords", kActionBackupRecords },
};

// The actions on the selected rows: the list they read, the action, whether the form asks
// first ("OK").
struct SelectionAction {
	const char* fName;
	bool fUsers;
	sLONG fAction;
	// The question's key and text, or null for an action that asks nothing.
	const char* fQuestionKey;
	const char* fQuestion;
};
// The text is the fallback for a key without a translation. A null key makes RunSelectionAction
// skip the question, so pausing and resuming take effect at once.
constexpr SelectionAction kSelectionActions[] = {
	{ "UsersMessage", true, kActionUsersMessage, "MONI_MSG_UsersMessage", "Send the message to the selected users?" },
	{ "UsersDeconnect", true, kActionUsersDisconnect, "MONI_MSG_UsersDeconnect", "Disconnect the selected users?" },
	{ "ProcessKill", false, kActionProcessKill, "MONI_MSG_ProcessKill", "Abort the selected processes?" },
	{ "ProcessPause", false, kActionProcessPause, nullptr, nullptr },
	{ "ProcessRun", false, kActionProcessRun, nullptr, nullptr },
	{ "ProcessDebug", false, kActionProcessDebug, "MONI_MSG_ProcessDebug", "Debug the selected processes?" },
};

// "Moni_R_SetDisplay" 1 to 5 and the value kind the main graph then shows.
constexpr sLONG kGraphKinds[] = { 20, 21, 18, 19, 55 };

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& inText, const char* inPrefix) { return inText.rfind(inPrefix, 0) == 0; }

// An empty translation counts as a missing one, so an alert or question never appears blank.
VString LocalizedKey(const char* inKey, const char* inDefault)
{
	VString text;
	if (!LocalizeXliffKeyC(inKey, text) || text.IsEmpty())
		text = VString(inDefault);
	return text;
}

// The four bytes are written highest first, so 0x41424344 gives "ABCD".
std::string ComponentText(OsType inComponent)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text += char((inComponent >> shift) & 0xFF);
	return text;
}

} // namespace

VString MonitorErrorText(sLONG8 inError)
{
	if (inError == 0)
		return VString();
	// The unsigned cast keeps a set top bit from spreading through the shift. For example,
	// 0x4142434400000007 splits into the component "ABCD" and the number 7.
	const OsType component = OsType(uLONG8(inError) >> 32);
	const sLONG number = sLONG(uLONG(uLONG8(inError) & 0xFFFFFFFFu));
	if (component == kCOMPONENT_MONITOR) {
		switch (number) {
			case 2: return LocalizedKey("MONI_ERR_VerifyRunning", "A verification is running.");
			case 3: return LocalizedKey("MONI_ERR_CompactRunning", "A compaction is running.");
			case 4: return LocalizedKey("MONI_ERR_BackupRunning", "A backup is running.");
			case 5: return LocalizedKey("MONI_ERR_RestartRunning", "The server is restarting.");
			default: break;
		}
	}
	// Component "ABCD" with number 7 reads "The server answered error 7 (ABCD)." in the default
	// text; with component 0 the bracketed part, its leading space included, disappears.
	VString text = LocalizedKey("MONI_ERR_MonitorError", "The server answered error {errNum}{component}.");
	VValueBag values;
	values.SetString(VString("errNum"), VString(std::to_string(number).c_str()));
	values.SetString(VString("component"), VString(component != 0 ? (" (" + ComponentText(component) + ")").c_str() : ""));
	text.Format(values);
	return text;
}

void VQzMonitorDialog::ShowMonitorError(sLONG8 inError)
{
	if (inError != 0)
		ShowPlainAlert(MonitorErrorText(inError), GetWindow());
}

sLONG8 VQzMonitorDialog::RunAction(sLONG inAction, VValueBag* inOptions)
{
	// After the monitor's stop an action quietly does nothing, because 0 raises no alert.
	if (!fMonitor)
		return 0;
	// The second argument says whether to add a reference: the caller's bag gets one, while a new
	// bag already has the one from its creation. Either way the pointer's release balances.
	VRefPtr<VValueBag> options(inOptions ? inOptions : new VValueBag, inOptions != nullptr);
	return fMonitor->ExecuteAction(inAction, 0, options.Get(), nullptr);
}

// The question in the "doconfirm" dialog over the window, run modally; whether accepted.
static bool AskInConfirmationDialog(const VString& inQuestion, VWindow* inWindow)
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	variables->SetPropertyAsString(VString("mess0"), inQuestion);
	VStandardDialogDelegate delegate(VString("doconfirm"), variables.Get());
	return RunStandardDialog(delegate, inWindow);
}

bool VQzMonitorDialog::Confirm(const VString& inQuestion)
{
	DialQzRec* record = Record();
	VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
	// Without a language context there is nowhere to keep the answer, which counts as a refusal.
	if (!context)
		return false;
	// The answer is the page's "OK", as a form's own confirmation leaves it.
	context->SetOK(fConfirm ? fConfirm(inQuestion) : AskInConfirmationDialog(inQuestion, GetWindow()));
	// The keyboard comes back to the window the question covered.
	if (fPage)
		fPage->BringToFront();
	// The answer is read back from the context, so the caller and the page's own code see the same
	// "OK".
	return context->IsOKSet();
}

sLONG8 VQzMonitorDialog::RunSelectionAction(sLONG inAction, bool inUsers, const char* inQuestionKey, const char* inQuestion)
{
	if (!fPage)
		return 0;
	// Selected identifiers 12 and 15 give "12 15 ". Hidden rows are left out, so an action does
	// not touch rows the filter has taken off the list.
	const VString ids = inUsers ? GetSelectedIDsText(kUsersSelection, kUserIDs, kUsersHidden) : GetSelectedIDsText(kProcessesSelection, kProcessIDs, kProcessesHidden);
	// Nothing is asked about an empty selection.
	if (ids.IsEmpty() || (inQuestionKey && !Confirm(LocalizedKey(inQuestionKey, inQuestion))))
		return 0;
	VRefPtr<VValueBag> options(new VValueBag, false);
	options->SetString(VString("IDs"), ids);
	// The message is read after the question has been answered, and only this action carries one.
	if (inAction == kActionUsersMessage)
		options->SetString(VString("message"), fPage->GetTextVariable("Moni_R_Users_SendMessage"));
	return RunAction(inAction, options.Get());
}

// The server-quit dialog as a compaction or restart opens it: two minutes, clients
// disconnected after the delay preselected.
static bool AskInShutdownDialog(const VString& inMessage, VValueBag& outOptions)
{
	constexpr sLONG kMinutes = 2;
	return RunShutdownDialog(kMinutes, kShutdownAfterDelay, inMessage, outOptions);
}

sLONG8 VQzMonitorDialog::RunConfirmedShutdownAction(sLONG inAction)
{
	if (!fMonitor)
		return 0;
	sLONG8 error = 0;
	// Asked before the dialog, so that nobody fills in options for an action the monitor would
	// refuse. The refusal is returned for HandleAction to show.
	if (!fMonitor->CheckActionAllowed(inAction, &error))
		return error;
	const VString message = inAction == kActionCompactRecords ? LocalizedKey("MONI_MSG_Compact", "The clients will be disconnected, the data file compacted and the server restarted on the compacted copy.")
															  : LocalizedKey("MONI_MSG_Restart", "The clients will be disconnected and the server restarted.");
	VRefPtr<VValueBag> options(new VValueBag, false);
	const bool accepted = fAskShutdown ? fAskShutdown(message, *options) : AskInShutdownDialog(message, *options);
	if (fPage)
		fPage->BringToFront();
	// The answer is shown by its handler.
	if (accepted && inAction == kActionCompactRecords)
		OnCompactConfirmed(options.Get());
	else if (accepted)
		OnRestartConfirmed(options.Get());
	// Errors of the action itself were already shown by OnCompactConfirmed or OnRestartConfirmed;
	// returning them too would raise a second alert.
	return 0;
}

sLONG8 VQzMonitorDialog::RunShutdownAction(sLONG inAction, VValueBag* inOptions)
{
	// An empty answer asks for nothing.
	if (!inOptions || inOptions->IsEmpty())
		return 0;
	return RunAction(inAction, inOptions);
}

void VQzMonitorDialog::OnCompactConfirmed(VValueBag* inOptions)
{
	ShowMonitorError(RunShutdownAction(kActionCompactRecords, inOptions));
}

void VQzMonitorDialog::OnRestartConfirmed(VValueBag* inOptions)
{
	ShowMonitorError(RunShutdownAction(kActionRestartServer, inOptions));
}

void VQzMonitorDialog::MergeProcessGroups()
{
	VQzServerDataController* data = GetDataController();
	VObjectsArrayController_Processes* processes = data ? data->GetProcessesArray() : nullptr;
	if (!fPage || !processes)
		return;
	processes->SetGroupingSwitch(fPage->GetLongVariable("Moni_UIAction_ProcessMerge") != 0);
	// Forced, because the search text is the same as before and only the grouping has changed.
	ReapplyListFilter(kListProcesses, true);
	// Every row shows its own figures or its group's again.
	std::vector<VValueController*> values;
	processes->CollectAllValues(values);
	std::set<sLONG> lists;
	ApplyValueChanges(values, lists);
	// The collected values must be given back once their cells are written, and not earlier, since
	// ApplyValueChanges reads them.
	VQzServerDataController::ReleaseValues(values);
	fPage->MarkVariablesChanged();
	fPage->RefreshIfChanged();
}

// Carries the selected rows' session names to the other list as its filter. Sessions S1 and S2
// give "S1;S2;", which SplitSearchTerms cuts at the semicolons, dropping the empty last piece.
// Rows without a name add nothing, and two rows of one session add its name twice.
void VQzMonitorDialog::ShowRelated(bool inFromUsers)
{
	if (!fPage)
		return;
	DialQzRec* record = Record();
	const char* selection = inFromUsers ? kUsersSelection : kProcessesSelection;
	const char* sessions = inFromUsers ? "_Moni_US_User_SessionName" : "_Moni_PS_Process_SessionName";
	std::string text;
	const sLONG rows = CountDialogArrayElements(record, selection);
	for (sLONG row = 1; row <= rows; ++row) {
		if (!GetDialogArrayBoolean(record, selection, row))
			continue;
		VString name;
		GetDialogArrayElementString(record, sessions, row, name);
		if (!name.IsEmpty())
			text += name.ToUTF8() + ";";
	}
	// With no name to look for, the page and the other list's present filter stay as they are.
	if (text.empty())
		return;
	const VString search(text.c_str());
	if (inFromUsers) {
		// The search text and its options go into the form's variables before the filter is
		// applied, and the page changes last, so the list opens already filtered.
		fPage->SetTextVariable("Moni_Process_SearchValue", search);
		fPage->SetLongVariable("Moni_UIAction_ProcessSearch11", 1);
		fPage->SetLongVariable("Moni_UIAction_ProcessSearch12", 1);
		fPage->SetLongVariable("Moni_UIAction_ProcessSearch13", 0);
		ApplyListFilter(search, kListProcesses, true);
		SelectPage(3);
	} else {
		fPage->SetTextVariable("Moni_Users_SearchValue", search);
		ApplyListFilter(search, kListUsers, true);
		SelectPage(2);
	}
}

// Tries the toolbar prefix, then the two tables by exact name, then the remaining names and
// prefixes. An unknown name falls through to the end with error 0 and has no effect.
void VQzMonitorDialog::HandleAction(const VString& inAction)
{
	const std::string name = inAction.ToUTF8();
	sLONG8 error = 0;
	if (StartsWith(name, "Toolbar_")) {
		const std::string number = name.substr(8);
		char* end = nullptr;
		const long page = number.empty() ? 0 : std::strtol(number.c_str(), &end, 10);
		// "Toolbar_3" opens page 3. "Toolbar_" leaves end null and "Toolbar_3x" stops at the x, so
		// both are ignored; numbers outside the pages are left for SelectPage to drop.
		if (end && *end == 0)
			SelectPage(sLONG(page));
		return;
	}
	for (const PlainAction& action : kPlainActions) {
		if (name == action.fName) {
			ShowMonitorError(RunAction(action.fAction, nullptr));
			return;
		}
	}
	for (const SelectionAction& action : kSelectionActions) {
		if (name == action.fName) {
			ShowMonitorError(RunSelectionAction(action.fAction, action.fUsers, action.fQuestionKey, action.fQuestion));
			return;
		}
	}
	if (name == "CompactRecords" || name == "RestartServer") {
		error = RunConfirmedShutdownAction(name == "CompactRecords" ? kActionCompactRecords : kActionRestartServer);
	} else if (name == "SetDisplay") {
		const sLONG choice = fPage ? fPage->GetLongVariable("Moni_R_SetDisplay") : 0;
		// The range test protects the table access: choice 1 takes element 0, kind 20, and choice
		// 5 takes element 4, kind 55. Without a page the choice is 0 and the graph keeps its kind.
		if (choice >= 1 && choice <= 5) {
			fGraphValueKind = kGraphKinds[choice - 1];
			// The new kind's value is requested before Refresh, which copies what the controller
			// has changed.
			if (VQzServerDataController* data = GetDataController())
				data->RequestValueRefresh(fGraphValueKind);
			fGraphLengthChanged = true;
			Refresh(false);
		}
	} else if (StartsWith(name, "UserSearch")) {
		// An option button changes no search text: the filter is applied again regardless, so
		// that the option takes effect when it is clicked.
		ReapplyListFilter(kListUsers, true);
	} else if (StartsWith(name, "ProcessSearch")) {
		ReapplyListFilter(kListProcesses, true);
	} else if (StartsWith(name, "ConsoleSearch")) {
		ReapplyListFilter(kListConsole, true);
	} else if (name == "SearchClear") {
		static constexpr const char* kSearchVariables[] = { "Moni_Users_SearchValue", "Moni_Process_SearchValue", "Moni_Console_SearchValue" };
		// Pages 2 to 4 hold the three lists, and their numbers equal the EList constants, so the
		// page number also serves as the list. Page 4 clears element 2, the console's search text.
		if (fPage && fPageNumber >= 2 && fPageNumber <= 4) {
			fPage->SetTextVariable(kSearchVariables[fPageNumber - 2], VString());
			ApplyListFilter(VString(), fPageNumber, false);
		}
	} else if (name == "ProcessMerge") {
		MergeProcessGroups();
	} else if (name == "UsersProcesses") {
		ShowRelated(true);
	} else if (name == "ProcessUsers") {
		ShowRelated(false);
	}
	// Only a compaction or restart can have set an error by now; the table actions showed theirs
	// before returning.
	ShowMonitorError(error);
}
