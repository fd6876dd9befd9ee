/*
 * Runs the program's built-in modal forms for alerts, confirmations and text requests and brings
 * the user's answer back. The functions that show a dialog choose a form and a delegate and end up
 * in RunInternalDialogWithOptions. That one runs the form directly in a cooperative process; from
 * another task it posts a request to the main task and waits. The delegate fills the form's
 * variables when it is shown and collects the results as it closes. Because the call blocks until
 * then, delegates and their variables can live on the caller's stack.
 */
#include "forms/dialogs/AlertDialogs.h"

#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/dialogs/VQzDialog.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/dialogs/Notifications.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/localization/XliffDefaults.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/text/MacText.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

constexpr sLONG kModalDialogType = 1;
constexpr sLONG kButtonTitleOption = 4;

// The buttons' titles, given as variables, are no values of their buttons.
bool IsButtonTitle(const std::string& inName) { return inName == "bOK" || inName == "bCancel"; }

void SetTitleWhenGiven(VQzDialog* inDialog, const char* inButton, const VString& inTitle)
{
	// An empty title means none was given, and the button keeps the one from its form.
	if (!inTitle.IsEmpty())
		inDialog->SetObjectsTitle(inButton, false, inTitle);
}

// The dialog run to its end in the language context's process.
bool RunDialogHere(const VString& inFormName, IQzDialogDelegate& ioDelegate, VDBLanguageContext* inContext, VWindow* inWindow, sLONG inOptions)
{
	// False means that the dialog was not opened, not that it was cancelled; acceptance is for the
	// delegate to record. Without a language context no dialog is created.
	VQzDialog* dialog = inContext ? OpenInternalDialogInContext(inContext, inFormName, &ioDelegate, true) : nullptr;
	if (!dialog)
		return false;
	const bool shown = inWindow ? dialog->OpenWithParent(kModalDialogType, inWindow, inOptions) : dialog->OpenDefault(kModalDialogType, inOptions);
	if (shown)
		dialog->RunModal();
	// Runs after a failed opening too, since the dialog object exists by then and has to be
	// released either way.
	CloseAndReleaseDialog(&dialog, false);
	return shown;
}

// Before a database is open (the opening's own dialogs) a process has no contexts: the
// program's dialog database lends them for the dialog's time.
class StDialogDatabaseContexts {
public:
	explicit StDialogDatabaseContexts(VQzTask* inProcess)
	{
		// A process that has a context of its own or a base context is left alone. fProcess then
		// stays null, which keeps the destructor from closing contexts this object did not attach.
		if (!inProcess || inProcess->GetOwnLanguageContext() || inProcess->GetBaseContext())
			return;
		VQzDatabase_dialqz* dialogs = VQzDatabase_dialqz::Get();
		if (!dialogs)
			return;
		fProcess = inProcess;
		(void)ProcessContextsSlot().Get().AttachToMainProcess(dialogs, inProcess);
	}
	~StDialogDatabaseContexts()
	{
		if (fProcess)
			ProcessContextsSlot().Get().CloseContexts(fProcess);
	}
	// A copy would close the same contexts a second time.
	StDialogDatabaseContexts(const StDialogDatabaseContexts&) = delete;
	StDialogDatabaseContexts& operator=(const StDialogDatabaseContexts&) = delete;

private:
	VQzTask* fProcess = nullptr;
};

// What a preemptive caller hands to the process that shows its dialog on the main task.
class VDialogRequest : public IRefCountable {
public:
	// The form name is copied, but the delegate and window are only referred to. They stay valid
	// because the requesting task waits on fDone until the dialog has ended.
	VDialogRequest(const VString& inFormName, IQzDialogDelegate& ioDelegate, VWindow* inWindow)
		: fFormName(inFormName)
		, fDelegate(ioDelegate)
		, fWindow(inWindow)
	{}
	const VString fFormName;
	IQzDialogDelegate& fDelegate;
	VWindow* const fWindow;
	VSyncEvent fDone;
	bool fShown = false;
};

// On the main task: a cooperative process of the caller's database runs the dialog and
// signals its end (at once when none starts).
void StartDialogProcess(VDialogRequest* inRequest, VQzDatabase* inDatabase)
{
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(0, inDatabase), false);
	// The lambda captures nothing; the request reaches it through inParameters.
	const sLONG process = NewProcessWithOptions(
		[](VQzTask* inProcess, IRefCountable* inParameters) {
			auto* request = static_cast<VDialogRequest*>(inParameters);
			// The result has to be stored before fDone is unlocked, because the waiting task reads
			// fShown as soon as it wakes.
			request->fShown = RunDialogHere(request->fFormName, request->fDelegate, inProcess->GetLanguageContext(), request->fWindow, 0);
			(void)request->fDone.Unlock();
		},
		0, VString("Dialog"), kNewProcessType, options.Get(), nullptr, inRequest);
	// A negative number means no process was started, so nobody else would signal the event and
	// the requesting task would wait forever.
	if (process < 0)
		(void)inRequest->fDone.Unlock();
}

// Returns whether the dialog was shown. A dying task, a missing context and a message that cannot
// be posted all give false.
bool RunInternalDialogWithOptions(const VString& inFormName, IQzDialogDelegate& ioDelegate, VWindow* inWindow, sLONG inOptions)
{
	if (VTask::GetCurrent()->IsDying())
		return false;
	if (VTask::GetCurrent()->IsCooperative()) {
		VQzTask* process = GetCurrentCooperativeProcess();
		// Declared before the language context is asked for, so that a process without contexts
		// has one by then, and destroyed only after RunDialogHere has returned.
		StDialogDatabaseContexts lent(process);
		return RunDialogHere(inFormName, ioDelegate, process ? process->GetLanguageContext() : nullptr, inWindow, inOptions);
	}
	VQzTask* own = GetCurrentProcessContext();
	// The dialog's process is started with the database of the calling process; null is passed if
	// the caller has no process or no options.
	VQzDatabase* database = own && own->GetOptions() ? own->GetOptions()->GetDatabase() : nullptr;
	VRefPtr<VDialogRequest> request(new VDialogRequest(inFormName, ioDelegate, inWindow), false);
	// The lambda holds its own counted reference, so the request stays alive for as long as the
	// message does.
	auto start = [request, database]() { StartDialogProcess(request.Get(), database); };
	VRefPtr<VMessage> message(new VFunctionMessage<decltype(start)>(start), false);
	// Has to return before the wait: a message that was not posted would leave fDone locked with
	// nobody to unlock it.
	if (message->PostTo(VTask::GetMain()) != VE_OK)
		return false;
	(void)request->fDone.Lock();
	return request->fShown;
}

} // namespace

// --- "attention"

VAlertDelegate::VAlertDelegate(const VString& inMessage, const VString& inSecondMessage, const VString& inButtonTitle, bool inNoMore)
	: fMessage(inMessage)
	, fSecondMessage(inSecondMessage)
	, fButtonTitle(inButtonTitle)
	, fNoMore(inNoMore)
{}

// Starts with empty texts and an unticked box; the real messages follow in OnDialogShown. The
// button title is already set here.
void VAlertDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	fHasSecondMessage = !fSecondMessage.IsEmpty();
	inDialog->SetTextVariable("mess0", VString());
	inDialog->SetTextVariable("mess1", VString());
	inDialog->SetLongVariable("bNoMore", 0);
	SetTitleWhenGiven(inDialog, "bOK", fButtonTitle);
}

void VAlertDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetTextVariable("mess0", fMessage);
	if (fHasSecondMessage)
		inDialog->SetTextVariable("mess1", fSecondMessage);
	inDialog->SetObjectsVisible("bNoMore", false, fNoMore);
}

// fNoMore changes its meaning here. Until now it said whether to offer the box, from here on
// whether the user ticked it; if the box was not offered it stays false.
void VAlertDelegate::OnDialogClosing(VQzDialog* inDialog) { fNoMore = fNoMore && inDialog->GetLongVariable("bNoMore") != 0; }

// --- Any form filled from an object

VStandardDialogDelegate::VStandardDialogDelegate(const VString& inFormName, VJSONObject* inVariables)
	: fFormName(inFormName)
	, fVariables(inVariables ? inVariables : new VJSONObject, inVariables != nullptr)
{}

// The JSON type of each value chooses the kind of variable set. Objects, arrays and other types
// are passed over. "bOK" and "bCancel" are skipped in this loop and then applied as button titles,
// provided they are strings.
void VStandardDialogDelegate::OnDialogShown(VQzDialog* inDialog)
{
	for (VIndex i = 0; i < fVariables->GetCount(); ++i) {
		const std::string name = fVariables->GetNameAt(i).ToUTF8();
		const VJSONValue& value = fVariables->GetValueAt(i);
		if (IsButtonTitle(name))
			continue;
		if (value.IsString())
			inDialog->SetTextVariable(name.c_str(), value.GetString());
		else if (value.IsNumber())
			inDialog->SetRealVariable(name.c_str(), value.GetNumber());
		else if (value.IsBool())
			inDialog->SetBoolVariable(name.c_str(), value.GetBool());
	}
	for (const char* button : { "bOK", "bCancel" }) {
		const VJSONValue title = fVariables->GetProperty(VString(button));
		if (title.IsString())
			SetTitleWhenGiven(inDialog, button, title.GetString());
	}
}

// Writes the form's variables back into the same JSON object, so the caller finds the results
// where it put the initial values. After a cancel this happens only if SetReadBackWhenCancelled
// asked for it.
void VStandardDialogDelegate::OnDialogClosed(VQzDialog* inDialog)
{
	fAccepted = inDialog->IsAccepted();
	if (!fAccepted && !fReadBackWhenCancelled)
		return;
	for (VIndex i = 0; i < fVariables->GetCount(); ++i) {
		const VString name = fVariables->GetNameAt(i);
		const std::string key = name.ToUTF8();
		const VJSONValue& value = fVariables->GetValueAt(i);
		if (IsButtonTitle(key))
			continue;
		// The type already stored decides how the variable is read, so each property keeps its
		// type. Only existing names are set, which leaves the count unchanged while the loop runs.
		if (value.IsString())
			(void)fVariables->SetProperty(name, VJSONValue(inDialog->GetTextVariable(key.c_str())));
		else if (value.IsNumber())
			(void)fVariables->SetProperty(name, VJSONValue(inDialog->GetRealVariable(key.c_str())));
		else if (value.IsBool())
			(void)fVariables->SetProperty(name, VJSONValue(inDialog->GetBoolVariable(key.c_str())));
	}
}

bool RunInternalDialog(const VString& inFormName, IQzDialogDelegate& ioDelegate, VWindow* inWindow) { return RunInternalDialogWithOptions(inFormName, ioDelegate, inWindow, 0); }

// True needs both a shown and an accepted dialog, so a cancel and a failed opening look the same.
// AskQuestion needs the difference and calls RunInternalDialog instead.
bool RunStandardDialog(VStandardDialogDelegate& ioDelegate, VWindow* inWindow) { return RunInternalDialog(ioDelegate.GetFormName(), ioDelegate, inWindow) && ioDelegate.IsAccepted(); }

bool ShowAlert(const VString& inText, VWindow* inWindow, bool inWithNoMore)
{
	vFlushErrors();
	VAlertDelegate delegate(inText, VString(), VString(), inWithNoMore);
	(void)RunInternalDialog(VString("attention"), delegate, inWindow);
	return inWithNoMore && delegate.GetNoMore();
}

// --- Installed

void VInternalStandardDialogs::ShowAlertWithButtonTitle(const VString& inText, const VString& inButtonTitle)
{
	vFlushErrors();
	VAlertDelegate delegate(inText, VString(), inButtonTitle, false);
	(void)RunInternalDialogWithOptions(VString("attention"), delegate, nullptr, kButtonTitleOption);
}

namespace {

// The button titles given over the form's own.
void AddButtonTitles(VJSONObject& ioVariables, const VString& inOKTitle, const VString& inCancelTitle)
{
	if (!inOKTitle.IsEmpty())
		ioVariables.SetPropertyAsString(VString("bOK"), inOKTitle);
	if (!inCancelTitle.IsEmpty())
		ioVariables.SetPropertyAsString(VString("bCancel"), inCancelTitle);
}

} // namespace

// Empty titles are not stored among the variables, and the form's own button titles then remain.
bool VInternalStandardDialogs::ShowConfirmDialogWithTitles(const VString& inText, const VString& inOKTitle, const VString& inCancelTitle)
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	variables->SetPropertyAsString(VString("mess0"), inText);
	AddButtonTitles(*variables, inOKTitle, inCancelTitle);
	VStandardDialogDelegate delegate(VString("doconfirm"), variables.Get());
	return RunStandardDialog(delegate, nullptr);
}

bool VInternalStandardDialogs::RequestTextDialog(const VString& inMessage, VString& ioText, const VString& inOKTitle, const VString& inCancelTitle)
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	variables->SetPropertyAsString(VString("mess0"), inMessage);
	variables->SetPropertyAsString(VString("Ent0"), ioText);
	AddButtonTitles(*variables, inOKTitle, inCancelTitle);
	VStandardDialogDelegate delegate(VString("Ask2"), variables.Get());
	// Makes the typed text come back on a cancel too: ioText is updated whatever the answer, and
	// only the result tells whether it was accepted. If the dialog does not open, the variable
	// still holds the text that was passed in.
	delegate.SetReadBackWhenCancelled(true);
	const bool accepted = RunStandardDialog(delegate, nullptr);
	(void)variables->GetPropertyAsString(VString("Ent0"), ioText);
	return accepted;
}

// --- Other alerts, confirmations and requests

namespace {

constexpr sLONG kListPairList = 56;
constexpr sLONG kListPairLength = 255;

VString PascalToText(const uBYTE* inText)
{
	// The first byte is the length and the characters follow it. A null pointer gives an empty
	// text.
	VString text;
	if (inText)
		(void)CopyMacTextToString(inText + 1, inText[0], text);
	return text;
}

VString ListItemText(sLONG inList, sLONG inIndex)
{
	VString text;
	(void)GetListStringOrId(inList, inIndex, text);
	return text;
}

// A form filled from variables whose window takes the title given.
class VTitledDialogDelegate : public VStandardDialogDelegate {
public:
	// A null title leaves the window's own title, while an empty one that is given replaces it.
	// The text is copied, so the pointer is needed only during construction.
	VTitledDialogDelegate(const VString& inFormName, VJSONObject* inVariables, const VString* inTitle)
		: VStandardDialogDelegate(inFormName, inVariables)
		, fHasTitle(inTitle != nullptr)
		, fTitle(inTitle ? *inTitle : VString())
	{}
	void OnDialogShown(VQzDialog* inDialog) override
	{
		VStandardDialogDelegate::OnDialogShown(inDialog);
		if (fHasTitle)
			inDialog->SetTitle(fTitle);
	}

private:
	bool fHasTitle;
	VString fTitle;
};

bool RunTextDialog(const char* inFormName, const VString& inText, VWindow* inWindow)
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	variables->SetPropertyAsString(VString("mess0"), inText);
	VStandardDialogDelegate delegate(VString(inFormName), variables.Get());
	return RunStandardDialog(delegate, inWindow);
}

} // namespace

void ShowAlertPascal(const uBYTE* inText, VWindow* inWindow) { (void)ShowAlert(PascalToText(inText), inWindow, false); }

// Joins two texts and cuts the result to 255 UTF-16 units.
VString JoinPascalTexts(const VString& inFirst, const VString& inSecond)
{
	VString text = inFirst;
	text.AppendString(inSecond);
	VIndex length = text.GetLength();
	if (length > kListPairLength) {
		length = kListPairLength;
		// Positions are 1-based, so this is the last unit kept. If it is the first half of a
		// surrogate pair, its second half would fall beyond the cut, so it is dropped as well and
		// 254 units remain.
		const UniChar last = text.GetUniChar(length);
		if (last >= 0xD800 && last < 0xDC00)
			--length;
		text = text.GetSubString(1, length);
	}
	return text;
}

void ShowListPairAlert() { (void)ShowAlert(JoinPascalTexts(ListItemText(kListPairList, 5), ListItemText(kListPairList, 7)), nullptr, false); }

void ShowListPairAlertWithStatus()
{
	(void)ShowAlert(JoinPascalTexts(ListItemText(kListPairList, 5), ListItemText(kListPairList, 6)), nullptr, false);
	// The alert blocks, so the error code is set only after the user has dismissed it.
	IRuntimeLanguage& language = GetRuntimeLanguage();
	language.SetLanguageErrorCode(language.GetCurrentDatabaseContext(), kErrorMethodAccessDenied);
}

void ShowQuickAlert(const VString& inText, bool inLocalize, const VString* inWindowTitle)
{
	VString text = inText;
	// Put back to the given text after a failed lookup, whatever the lookup left in the variable.
	if (inLocalize && !LocalizeXliffKey(inText, text))
		text = inText;
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	variables->SetPropertyAsString(VString("mess0"), text);
	VTitledDialogDelegate delegate(VString("NoIconQuickAlert"), variables.Get(), inWindowTitle);
	(void)RunInternalDialog(delegate.GetFormName(), delegate, nullptr);
}

bool ShowConfirmDialog(VWindow* inWindow, const VString& inText) { return RunTextDialog("daccord", inText, inWindow); }

bool ShowConfirmFromList(VWindow* inWindow, sLONG inList, sLONG inIndex) { return ShowConfirmDialog(inWindow, ListItemText(inList, inIndex)); }

bool ShowConfirmPascal(VWindow* inWindow, const uBYTE* inText) { return ShowConfirmDialog(inWindow, PascalToText(inText)); }

// With an empty key a fixed English question is shown. Otherwise the key doubles as the default,
// so a key without a translation is itself displayed.
bool ShowAreYouSureDialog(const VString& inXliffKey, VWindow* inWindow)
{
	VString text;
	if (inXliffKey.IsEmpty())
		text = VString("Are you sure?");
	else
		GetXliffStringOrDefault(inXliffKey.ToUTF8().c_str(), inXliffKey.ToUTF8().c_str(), text);
	return RunTextDialog("areyousur", text, inWindow);
}

bool RequestTextWithComment(const VString& inTitle, const VString& inComment, VString& ioText, VWindow* inWindow)
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	variables->SetPropertyAsString(VString("os_title"), inTitle);
	variables->SetPropertyAsString(VString("os_request"), ioText);
	variables->SetPropertyAsString(VString("os_comment"), inComment);
	VStandardDialogDelegate delegate(VString("os_request"), variables.Get());
	const bool accepted = RunStandardDialog(delegate, inWindow);
	// Unlike RequestTextDialog, a cancel leaves ioText as it was.
	if (accepted)
		(void)variables->GetPropertyAsString(VString("os_request"), ioText);
	return accepted;
}

// An error of 0 shows nothing. The name stays empty if there is no database or the method is
// unknown, and the message is formatted all the same. It goes out as a notification rather than a
// modal dialog.
void ShowMethodExecutionError(sLONG inMethodID, sLONG inError)
{
	if (inError == 0)
		return;
	VString name;
	if (VQzDatabase* database = GetRuntimeDatabases().GetContextDatabase(nullptr))
		if (VMethodInfo_resource* method = database->GetMethodInfo(inMethodID)) {
			name = method->GetName();
			// GetMethodInfo hands over a reference, which is given back once the name has been
			// copied.
			method->Release();
		}
	ShowNotification(FormatServerErrorMessage(inError, name), true);
}

// --- The runtime's alerts and questions

void VInternalAlertDialogs::ShowAlertText(const VString& inText, const void* inWindow)
{
	// The window is only compared with the open ones: one that is gone is never touched.
	auto* window = const_cast<VWindow*>(static_cast<const VWindow*>(inWindow));
	if (window && !VWindowMgr::Get().IsWindow(window))
		window = nullptr;
	VAlertDelegate delegate(inText, VString(), VString(), false);
	// False means that the form could not be shown, so the fallback takes over and the text still
	// reaches the user.
	if (!RunInternalDialog(VString("attention"), delegate, window))
		AlertDialogsSlot().GetFallback().ShowAlertText(inText, nullptr);
}

bool VInternalAlertDialogs::AskQuestion(const VString& inTitle, const VString& inText)
{
	VRefPtr<VJSONObject> variables(new VJSONObject, false);
	variables->SetPropertyAsString(VString("mess0"), inText);
	// An empty title is passed as null, so the window keeps its own title instead of getting a
	// blank one.
	VTitledDialogDelegate delegate(VString("daccord"), variables.Get(), inTitle.IsEmpty() ? nullptr : &inTitle);
	// Tests whether the dialog was shown, not whether it was accepted; otherwise a user who
	// cancels would be asked again by the fallback.
	if (!RunInternalDialog(delegate.GetFormName(), delegate, nullptr))
		return AlertDialogsSlot().GetFallback().AskQuestion(inTitle, inText);
	return delegate.IsAccepted();
}
