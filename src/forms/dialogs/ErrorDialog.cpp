/*
 * Turns the errors left by running code into a dialog and the user's answer into an outcome for
 * that code. The newest error and its place are first flattened into a JSON description, which
 * then drives the choice of form, the texts, the enabled buttons and the test for errors already
 * set aside. A delegate fills the form when it is shown and keeps the answer until the dialog has
 * closed. The set of ignored identifiers is shared by the whole process and guarded by a mutex.
 */
#include "forms/dialogs/ErrorDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/ErrorMessages.h"

#include "platform/base/VErrorBase.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocParagraph.h"

#include <mutex>
#include <set>
#include <string>

using namespace ulmo;

namespace {

// Identifiers are added and looked up but not removed here, so an ignored error stays ignored
// until the process ends. Take fLock before touching the set.
struct IgnoredErrors {
	std::mutex fLock;
	std::set<std::u16string> fIdentifiers;
};

// A function-local static is built on first use, and the language makes that construction safe
// between threads.
IgnoredErrors& Ignored()
{
	static IgnoredErrors sIgnored;
	return sIgnored;
}

void IgnoreError(const VString& inIdentifier)
{
	std::lock_guard<std::mutex> lock(Ignored().fLock);
	Ignored().fIdentifiers.insert(std::u16string(inIdentifier.View()));
}

// The result of the read is dropped: text starts empty, and callers take empty text to mean there
// is no such property.
VString TextProperty(const VJSONObject& inObject, const char* inName)
{
	VString text;
	(void)inObject.GetPropertyAsString(VString(inName), text);
	return text;
}

struct AnswerButton {
	const char* fName;
	ErrorActionCode fAnswer;
};
// The names must equal the object names in the form; an object not listed here gives no answer
// when clicked.
constexpr AnswerButton kAnswerButtons[] = {
	{ "bTrace", EAC_Trace },
	{ "bAbort", EAC_Abort },
	{ "bContinue", EAC_Continue },
	{ "bEdit", EAC_Edit },
	{ "bDebug", EAC_Debug },
};

} // namespace

// The range takes in inBegin and stops before inEnd: for "1+abc" with 2 and 5, "abc" turns red. An
// unknown or empty range skips the styling, but the text is still serialized, so the result is
// span text either way.
VString HighlightFormulaError(const VString& inFormula, sLONG inBegin, sLONG inEnd)
{
	VDocParagraph paragraph;
	paragraph.SetText(inFormula);
	if (inBegin >= 0 && inEnd > inBegin) {
		VDocCharacterStyle red;
		red.fColor = VColor::FromRGB(0xFF0000);
		paragraph.ApplyStyle(inBegin, inEnd, red, kDocStyleColor);
	}
	VString span;
	VDocHTMLParserSerializer::SerializeSpanText(paragraph, span);
	return span;
}

bool IsIgnoredError(const VString& inIdentifier)
{
	std::lock_guard<std::mutex> lock(Ignored().fLock);
	return Ignored().fIdentifiers.count(std::u16string(inIdentifier.View())) != 0;
}

// Returns a new object that the caller must release. With an empty error stack the message and
// action are empty texts, yet those properties are still set.
VJSONObject* BuildErrorDescription(const VErrorContext& inErrors, const TaskErrorPlace& inPlace)
{
	auto* description = new VJSONObject;
	VString message, action;
	if (!inErrors.GetErrorStack().empty()) {
		const auto& newest = inErrors.GetErrorStack().back();
		newest->GetErrorDescription(message);
		newest->GetActionDescription(action);
		VString formula;
		// The range starts as unknown, which HighlightFormulaError shows as plain text.
		sLONG begin = -1, end = -1;
		GetFormulaErrorInfo(nullptr, newest.Get(), formula, begin, end);
		if (!formula.IsEmpty()) {
			description->SetPropertyAsString(VString("formula"), formula);
			description->SetPropertyAsLong(VString("formulaError_begin"), begin);
			description->SetPropertyAsLong(VString("formulaError_end"), end);
		}
	}
	const VString location = inPlace.fMethod ? *inPlace.fMethod : VString();
	description->SetPropertyAsString(VString("errMess"), message);
	description->SetPropertyAsString(VString("actionMess"), action);
	description->SetPropertyAsString(VString("location"), location);
	description->SetPropertyAsLong(VString("locationLine"), inPlace.fLine);
	const std::string identifier = location.ToUTF8() + ";" + std::to_string(inPlace.fLine) + ";" + message.ToUTF8();
	description->SetPropertyAsString(VString("errorIdentifier"), VString(identifier.c_str()));
	// Without the debugger nothing traces or edits.
	description->SetPropertyAsBool(VString("canTrace"), false);
	description->SetPropertyAsBool(VString("canEdit"), false);
	description->SetPropertyAsBool(VString("canAbort"), inPlace.fMethod != nullptr);
	return description;
}

// The delegate works on its own copy of the error context. Passing false makes the pointer adopt
// the reference that new already holds, instead of adding one.
VErrorDialogDelegate::VErrorDialogDelegate(VJSONObject* inDescription, const VErrorContext& inErrors)
	: fDescription(inDescription)
	, fErrors(new VErrorContext(inErrors), false)
{}

void VErrorDialogDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetSaveGeometryOnClose(false);
	const VString formula = TextProperty(*fDescription, "formula");
	// Only a description with a formula fills this variable, by the same test with which
	// RunErrorDialog picks the "s_mess" form.
	if (!formula.IsEmpty()) {
		sLONG begin = -1, end = -1;
		(void)fDescription->GetPropertyAsLong(VString("formulaError_begin"), begin);
		(void)fDescription->GetPropertyAsLong(VString("formulaError_end"), end);
		inDialog->SetTextVariable("Mes_C_mess1", HighlightFormulaError(formula, begin, end));
	}
	inDialog->SetTextVariable("Mess1", TextProperty(*fDescription, "errMess"));
	inDialog->SetTextVariable("Mess2", TextProperty(*fDescription, "actionMess"));
	sLONG line = 0;
	(void)fDescription->GetPropertyAsLong(VString("locationLine"), line);
	// The location shows the method and its line.
	VString location = TextProperty(*fDescription, "location");
	if (line > 0) {
		location.AppendString(VString(", line "));
		location.AppendLong(line);
	}
	inDialog->SetTextVariable("MESS_Location", location);
	inDialog->SetLongVariable("MESS_LocationLine", line);
	FillErrorArrays(inDialog);
	bool flag = false;
	// The read comes first in each condition, so flag is tested only after it has been set. An
	// absent property disables trace and edit but leaves abort enabled.
	inDialog->SetObjectsEnabled("bTrace", false, fDescription->GetPropertyAsBool(VString("canTrace"), flag) && flag);
	inDialog->SetObjectsEnabled("bEdit", false, fDescription->GetPropertyAsBool(VString("canEdit"), flag) && flag);
	inDialog->SetObjectsEnabled("bAbort", false, !fDescription->GetPropertyAsBool(VString("canAbort"), flag) || flag);
	inDialog->SetObjectsVisible("bDebug", false, false);
}

// Builds parallel arrays: each error appends one element to every array, so row n describes the
// same error in all of them. A new column must be made empty here and also filled once per error,
// or the rows drift apart.
void VErrorDialogDelegate::FillErrorArrays(VQzDialog* inDialog) const
{
	DialQzRec* record = inDialog->GetDialogRecord();
	MakeDialogFixedStringArray(record, "Error_errorComponent", 4);
	MakeDialogLongArray(record, "Error_errorCode");
	MakeDialogLongArray(record, "Error_errorNativeCode");
	const char* const texts[] = { "Error_errorString", "Error_errorDescription", "Error_actionDescription", "Error_location", "Error_taskName", "Error_dump" };
	for (const char* name : texts)
		MakeDialogTextArray(record, name);
	// The rows follow the stack, so the newest error, which is at its back, comes last. Index -1
	// lies outside every array and therefore appends.
	for (const auto& error : fErrors->GetErrorStack()) {
		const OsType component = error->GetComponentSignature();
		SetDialogArrayString(record, "Error_errorComponent", -1, VErrorBase::GetComponentText(component));
		SetDialogArrayLong(record, "Error_errorCode", -1, error->GetErrorNumber());
		// For these three components the error number doubles as the native code; the others get
		// 0, which keeps the rows aligned.
		const bool native = component == MakeOsType("POSX") || component == MakeOsType("PW32") || component == MakeOsType("WI32");
		SetDialogArrayLong(record, "Error_errorNativeCode", -1, native ? error->GetErrorNumber() : 0);
		VString text;
		error->GetErrorString(text);
		SetDialogArrayString(record, "Error_errorString", -1, text);
		error->GetErrorDescription(text);
		SetDialogArrayString(record, "Error_errorDescription", -1, text);
		error->GetActionDescription(text);
		SetDialogArrayString(record, "Error_actionDescription", -1, text);
		error->GetLocation(text);
		SetDialogArrayString(record, "Error_location", -1, text);
		error->GetTaskName(text);
		SetDialogArrayString(record, "Error_taskName", -1, text);
		error->DumpToString(text);
		SetDialogArrayString(record, "Error_dump", -1, text);
	}
}

void VErrorDialogDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// A click answers; the mouse passing over a button (a dialog opened under it) does not.
	if (!inObject || inEvent.fType == kMouseMovedEvent)
		return;
	// The answer is stored before the dialog is cancelled, because RunErrorDialog reads it from
	// the delegate once the dialog is over.
	for (const AnswerButton& button : kAnswerButtons) {
		if (inObject->GetName() != VString(button.fName))
			continue;
		fAnswer = button.fAnswer;
		// Alt matters only together with Continue. The identifier comes from the description, so
		// it is the very text RunErrorDialog looks up next time.
		if (fAnswer == EAC_Continue && (inEvent.fModifiers & kAltKey))
			IgnoreError(TextProperty(*fDescription, "errorIdentifier"));
		inDialog->Cancel();
		return;
	}
}

// An ignored error answers Continue before a delegate is made. If the dialog ends without an
// answer button, or its form cannot be shown, the answer stays EAC_None.
ErrorActionCode RunErrorDialog(VJSONObject* inDescription, const VErrorContext& inErrors)
{
	if (IsIgnoredError(TextProperty(*inDescription, "errorIdentifier")))
		return EAC_Continue;
	VErrorDialogDelegate delegate(inDescription, inErrors);
	const VString form(TextProperty(*inDescription, "formula").IsEmpty() ? "ErrorRuntime" : "s_mess");
	if (!RunInternalDialog(form, delegate, nullptr)) {
		// No form to show: the plain report, which leaves no answer.
		VString text("Can't load Error dialog!!\n");
		text.AppendString(TextProperty(*inDescription, "errMess"));
		text.AppendString(VString("\n"));
		text.AppendString(TextProperty(*inDescription, "actionMess"));
		ShowPlainAlert(text);
	}
	return delegate.GetAnswer();
}

// The report is counted even when the error is ignored and nothing appears. Only Continue lets the
// code go on; every other answer, EAC_None included, aborts.
TaskErrorsOutcome VInternalRuntimeErrorDialog::ShowRuntimeErrors(const VErrorContext& inErrors, const TaskErrorPlace& inPlace)
{
	VRefPtr<VJSONObject> description(BuildErrorDescription(inErrors, inPlace), false);
	CountRuntimeErrorReport();
	return RunErrorDialog(description.Get(), inErrors) == EAC_Continue ? TaskErrorsOutcome::kContinue : TaskErrorsOutcome::kAbort;
}
