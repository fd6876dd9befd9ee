// Dialogs for plug-ins: a form (the application's or an internal dialog) opened as a dialog,
// run step by step, its variables read and set by name, closed. A plug-in holds a dialog as a
// number in `long1` that these selectors gave; any other number names no dialog and is left
// alone. Names are NUL-terminated in `name` (through the Unicode entry, uniText2).

#include "plugins/entry/PluginEntry.h"
#include "plugins/entry/InlineString.h"
#include "plugins/selectors/PluginDialogs.h"
#include "plugins/selectors/PluginPictures.h"

#include "database/application/VQzDatabase.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/entry/saisierec.h"
#include "forms/dialogs/VQzDialog.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "runtime/events/MacEventRecords.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/text/MacText.h"

#include "platform/base/VSystem.h"
#include "platform/emulation/MacWindows.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr uint32_t kHiddenOpeningMark = 0x36353635; // "6565"

// An empty dialog of the caller's database whose language context is its own, hosted by the
// caller's: its variables are not the process's, while the process's windows and errors are
// shared. Null without a caller's context.
DialQzRec* NewOwnContextDialog(const PluginCall& inCall)
{
	VDBLanguageContext* caller = GetCallLanguageContext(inCall);
	VQzDatabase* database = caller ? caller->GetDatabase() : nullptr;
	if (!database)
		return nullptr;
	VRefPtr<VDBLanguageContext> own(database->CreateLanguageContext(caller->GetBaseContext(), GetEffectiveLanguageContext(caller)), false);
	return own ? CreateDialogRecord(database, own.Get()) : nullptr;
}

// 200: an empty dialog of the caller's process and database.
void NewDialogRecord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = NewOwnContextDialog(ioCall);
	block.long1 = record ? KeepPluginDialog(record) : 0;
}

// 201: the form named by `text` (NUL-terminated) opened as a dialog, into the dialog of `long4`
// or a new one, titled by `name` when the form has no title, of the window type `long2`
// (0: a modal dialog); `long1` the dialog, 0 when no form has the name.
void OpenDialog(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const VString formName = GetCStringField(block.text, sizeof block.text);
	VString title;
	(void)CopyMacTextToString(block.name + 1, block.name[0], title);
	const int32_t given = block.long4;
	DialQzRec* into = given != 0 ? FindPluginDialog(given) : nullptr;
	block.long1 = 0;
	if (given != 0 && !into) {
		block.error = -1;
		return;
	}
	DialogOpening opening;
	if (block.long2 != 0)
		opening.fType = block.long2;
	// byte2 (open hidden: the first step shows it) counts only under the mark.
	const bool hidden = uint32_t(block.long5) == kHiddenOpeningMark && block.byte2 != 0;
	opening.fDoNotShow = hidden;
	DialQzRec* made = into ? nullptr : NewOwnContextDialog(ioCall);
	if (!into && !made)
		return;
	DialQzRec* record = OpenDialogFormForTable(formName, title, opening, into ? into : made);
	if (!record)
		return;
	if (!record->GetWindow()) {
		if (made)
			CloseDialog(made, false);
		return;
	}
	if (hidden)
		ShowDialogWindow(*record, false);
	block.long1 = into ? given : KeepPluginDialog(record);
}

// 203: the dialog runs until an object acts, its window is resized or it ends: the object's
// name into `name` (Pascal, at most 31 characters), whether it ended into byte2, whether it was
// cancelled into byte1.
void RunBuiltInDialogStep(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	if (!record)
		return;
	uBYTE name[32] = {};
	uBYTE cancelled = 0;
	const bool ended = RunDialogStep(record, name, &cancelled, {});
	std::memset(block.name, 0, sizeof block.name);
	std::memcpy(block.name, name, size_t(std::min<uBYTE>(name[0], 31)) + 1);
	block.byte2 = ended ? 1 : 0;
	block.byte1 = cancelled != 0 ? 1 : 0;
}

// 336 and 202: the dialog ends and its number is no longer one.
void CloseBuiltInDialog(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (DialQzRec* record = ForgetPluginDialog(block.long1))
		CloseDialog(record, false);
	else
		block.error = -1;
}

// 359 and 363: the dialog is finished and its window closes; its number still names it (its
// variables stay) until 336 or 202.
void CloseDialogAndWindow(PluginCall& ioCall)
{
	if (DialQzRec* record = GetBlockDialog(ioCall.Classic()))
		FinishAndCloseDialogWindow(record);
}

// 425: the dialog of the number in `handle` ends, accepted when `long1` is 0, else cancelled.
void EndDialogWithAction(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = FindPluginDialog(int32_t(reinterpret_cast<intptr_t>(block.handle)));
	if (saisierec* entry = record ? GetRunningDialogEntry(record) : nullptr)
		entry->SetEndFlags(block.long1 != 0 ? kEndFlagsCancelled : kEndFlagsAccepted);
}

// 409: the timer of the dialog's form runs every `long2` ticks (0 stops it, the start tick
// left as it was) from tick `long3` (0: now).
void SetPluginDialogTimer(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	saisierec* entry = record ? GetRunningDialogEntry(record) : nullptr;
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	if (!form)
		return;
	form->SetTimerPeriod(block.long2);
	if (block.long2 != 0)
		form->SetLastTimerTick(block.long3 != 0 ? uint32_t(block.long3) : VSystem::GetCurrentTicks());
}

// 214: byte1 1 when the name of `text` (Pascal from the classic entry; NUL-terminated, as the
// Unicode route converts uniText1) and the NUL-terminated one of `name` are equal as object
// names are (case and accents do not count).
void CompareObjectNames(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	uBYTE pascal[256] = {};
	if (ioCall.fFromClassic) {
		std::memcpy(pascal, block.text, sizeof pascal);
	} else {
		pascal[0] = uBYTE(strnlen(reinterpret_cast<const char*>(block.text), 255));
		std::memcpy(pascal + 1, block.text, pascal[0]);
	}
	block.byte1 = EqualObjectName(pascal, GetBlockVariableName(block).c_str()) ? 1 : 0;
}

void BeginDialogUpdate(PluginCall& ioCall)
{
	if (DialQzRec* record = GetBlockDialog(ioCall.Classic()))
		(void)record->BeginUpdate();
}

void EndDialogUpdate(PluginCall& ioCall)
{
	if (DialQzRec* record = GetBlockDialog(ioCall.Classic()); record && record->GetUpdateNesting() > 0)
		record->EndUpdate();
}

// 308: the text of uniString into the variable.
void SetDialogText(PluginCall& ioCall)
{
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) { SetDialogVariableString(inRecord, inName, InlineStringToString(ioBlock.uniString)); });
}

// 309: the variable's text as a new uniString, the plug-in's to give back (614).
void GetDialogText(PluginCall& ioCall)
{
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) {
		VString text;
		GetDialogVariableString(inRecord, inName, text);
		if (!FillInlineString(ioBlock.uniString, text))
			ioBlock.classic.error = -108;
	});
}

// 213: the picture of `picture`, one the host gave the plug-in; null clears the variable, and
// any other address leaves it. Through the classic route the picture of the Mac picture handle
// in `handle` (the plug-in's); none leaves the variable.
void SetDialogPicture(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			if (auto handle = static_cast<char**>(ioBlock.handle)) {
				VPicture picture;
				picture.FromMacPicHandle(handle);
				SetDialogVariablePicture(inRecord, inName, picture);
			}
		});
		return;
	}
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) {
		if (!ioBlock.picture)
			SetDialogVariablePicture(inRecord, inName, VPicture());
		else if (const VPicture* picture = FindPluginPicture(ioBlock.picture))
			SetDialogVariablePicture(inRecord, inName, *picture);
	});
}

// 233: the dialog's form goes to page `long2` (from 1); while no run shows the form, the
// dialog keeps the page for its run's start.
void SetPluginDialogPage(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	if (!record || block.long2 <= 0)
		return;
	if (VQzDialog* owner = record->GetOwnerDialog())
		SetDialogPage(*owner, block.long2);
	else if (saisierec* entry = GetRunningDialogEntry(record))
		entry->RequestPage(block.long2);
	else
		record->KeepPage(block.long2);
}

// 262: the emulation record of the dialog's window into `handle`, null while it has none (no
// address fits the block's 32-bit slot).
void GetPluginDialogWindow(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	VWindow* window = record ? record->GetWindow() : nullptr;
	block.handle = window ? GetMacWindowOfWindow(window) : nullptr;
}

// 397: the dialog's window content becomes `long2` x `long3`, the running form follows it (its
// area less the bars it shows) and is drawn again unless it is closing.
void ResizePluginDialog(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	VWindow* window = record ? record->GetWindow() : nullptr;
	if (!window || block.long2 <= 0 || block.long3 <= 0)
		return;
	ResizeWindow(window, block.long2, block.long3, true);
	if (saisierec* entry = GetRunningDialogEntry(record)) {
		(void)entry->AdaptToWindowSize(false);
		if (!entry->IsClosed())
			entry->Invalidate();
	}
}

// --- Values of any kind, the form's measures and page, windows of dialogs

// 205: the variable's value into the plug-in's cell at `handle`, in the caller's form (a
// classic caller's texts in Mac characters); what the cell held is not freed, what it holds
// now is the plug-in's. A name the dialog does not know leaves the cell undefined.
void GetDialogValue(PluginCall& ioCall)
{
	const bool classic = ioCall.fFromClassic;
	OnDialogVariable(ioCall, [classic](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		auto* cell = static_cast<LanguageValue*>(ioBlock.handle);
		if (!cell)
			return;
		StLanguageValue value;
		if (GetDialogVariableValue(inRecord, inName, value.Get()) && classic)
			(void)ConvertLanguageValueTextForm(value.Get(), false, true, nullptr);
		CopyLanguageValue(value.Get(), *cell);
		value->fKind = lkUndefined;
	});
}

// 206: the variable (made when missing) takes a copy of the value of the plug-in's cell at
// `handle`, a classic caller's texts read as Mac characters; the cell stays as it was. The
// name is uniText1 (the classic entry: the NUL-terminated `name`).
void SetDialogValue(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	DialQzRec* record = GetBlockDialog(block.classic);
	const auto* cell = static_cast<const LanguageValue*>(block.classic.handle);
	VString name = GetUniText(block.uniText1);
	if (name.IsEmpty())
		name = GetCStringField(block.classic.name, sizeof block.classic.name);
	if (!record || !cell || name.IsEmpty())
		return;
	StLanguageValue value;
	if (!AssignLanguageValue(*cell, value.Get()))
		return;
	if (ioCall.fFromClassic && ConvertLanguageValueTextForm(value.Get(), true, true, nullptr) != 0)
		return;
	(void)AccessDialogVariableCell(record, name.ToUTF8().c_str(), value.Get(), true);
}

// 396: the running form's origin in its window into `long1` (x) and `long2` (y), the extent of
// its content into `long3` (width) and `long4` (height), as 16-bit values; all four 0 while
// the form does not run.
void GetDialogFormMetrics(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	saisierec* entry = record ? GetRunningDialogEntry(record) : nullptr;
	VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	block.long1 = block.long2 = block.long3 = block.long4 = 0;
	if (!form)
		return;
	(void)form->UpdateExtent(false);
	const MacRect frame = form->GetFormFrameRect();
	block.long1 = frame.fLeft;
	block.long2 = frame.fTop;
	block.long3 = std::min(form->GetContentWidth(), 32767);
	block.long4 = std::min(form->GetContentHeight(), 32767);
}

// 234: the page the dialog's form shows into `long2` (from 1); while it does not run, the page
// its run will start on (0: the first).
void GetDialogFormState(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	if (!record)
		return;
	const saisierec* entry = GetRunningDialogEntry(record);
	const VFormContext* form = entry ? entry->GetFormContext() : nullptr;
	block.long2 = int16_t(form ? form->GetCurrentPage() : record->GetKeptPage());
}

// 236: the variable read as a long, its value given nowhere (the older entry's read).
void ReadDialogLong(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock&) { (void)GetDialogVariableLong(inRecord, inName); });
}

// 261: the held dialog whose window has the emulation record in `handle` into `long1`; 0 for
// any other window (no number is made for a dialog the plug-in was not given).
void GetWindowDialog(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	const VWindow* window = MakeWindowFromMacWindow(static_cast<const WindowRecord*>(block.handle));
	block.long1 = FindPluginDialogOfWindow(window);
}

// 448: the dialog is finished and lets go of its window, which stays open: the plug-in closes
// it with 380 (its record from 262 before).
void DetachPluginDialogWindow(PluginCall& ioCall)
{
	if (DialQzRec* record = GetBlockDialog(ioCall.Classic()))
		KeepDetachedDialogWindow(DetachDialogWindow(record));
}

// 380: a window 448 detached, by its emulation record in `handle`: hidden, then closed with
// its record, as a dialog's window closes (from the process's window stack, with the windows
// opened above it). Any other window is left to its owner.
void CloseEmulationWindow(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto* macWindow = static_cast<WindowRecord*>(block.handle);
	VRefPtr<VWindow> window(MakeWindowFromMacWindow(macWindow));
	if (!window || !TakeDetachedDialogWindow(window.Get()))
		return;
	if (window->IsVisible())
		HideWindow(window.Get());
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	VWindowStack* stack = context ? context->GetWindowStack() : nullptr;
	for (size_t level = 0; stack && level < stack->GetCount(); ++level) {
		if (stack->GetEntry(level)->fWindow.Get() == window.Get()) {
			stack->CloseWindowsDownTo(level, false);
			return;
		}
	}
	MacDisposeWindow(macWindow);
}

// 258: the word `long2` kept with the dialog of `long1`; 259: that word into `long2`, 0 for a
// number that names no dialog (0 among them). The host keeps it beside its number: no address
// a plug-in passes is written through.
void SetDialogWord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	(void)SetPluginDialogWord(block.long1, block.long2);
}

void GetDialogWord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long2 = GetPluginDialogWord(block.long1);
}

// --- Events handed to a dialog's form

// The 16-byte event record at the address (native order: kind, message, ticks, the point's v
// and h, modifiers); false for none.
bool ReadEventRecord(const void* inAddress, MacEventRecord& outRecord)
{
	if (!inAddress)
		return false;
	const auto* bytes = static_cast<const uint8_t*>(inAddress);
	std::memcpy(&outRecord.fWhat, bytes, 2);
	std::memcpy(&outRecord.fMessage, bytes + 2, 4);
	std::memcpy(&outRecord.fWhen, bytes + 6, 4);
	std::memcpy(&outRecord.fWhereV, bytes + 10, 2);
	std::memcpy(&outRecord.fWhereH, bytes + 12, 2);
	std::memcpy(&outRecord.fModifiers, bytes + 14, 2);
	return true;
}

struct DialogEventOutcome {
	bool fHandled = false;
	VString fActivated;
	bool fWasActivated = false;
	bool fEnded = false;
	bool fCancelled = false;
};

// The event of the record at `textHandle` (the older block gave its address in `long3`, a
// 32-bit slot) into the dialog's running form; a null event, or a record of a kind that makes
// no event here (updates, activations), is the form's idle pass, which counts as handled.
DialogEventOutcome SendEventToDialogRun(DialQzRec* inRecord, const ClassicParamBlock& inBlock)
{
	DialogEventOutcome outcome;
	MacEventRecord record;
	VQzEvent event;
	const bool made = ReadEventRecord(inBlock.textHandle, record) && MakeEventFromMacRecord(record, event);
	if (made) {
		outcome.fHandled = RunDialogEventStep(inRecord, &event, outcome.fActivated, outcome.fWasActivated, {});
	} else {
		VString ignored;
		bool activated = false;
		(void)RunDialogEventStep(inRecord, nullptr, ignored, activated, {});
		inRecord->ClearActivated();
		outcome.fHandled = true;
	}
	const saisierec* entry = GetRunningDialogEntry(inRecord);
	outcome.fEnded = inRecord->IsEnded() || (entry && entry->IsEndRequested());
	outcome.fCancelled = inRecord->IsCancelled() || (entry && entry->IsEndRequested() && entry->IsEndCancel());
	return outcome;
}

// 381: the event into the dialog's form: byte1 1 when the dialog ended, byte2 1 when the form
// took the event.
void SendEventToDialogForm(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	if (!record)
		return;
	const DialogEventOutcome outcome = SendEventToDialogRun(record, block);
	block.byte1 = outcome.fEnded ? 1 : 0;
	block.byte2 = outcome.fHandled ? 1 : 0;
}

// 385: the same, with what it activated: whether the form took it into `long5`, the
// activated object's name into `name` (Pascal, at most 80 characters), whether one was
// activated into `short1`, byte2 1 when cancelled, byte1 1 when ended.
void SendEventToDialogFormWithResult(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	DialQzRec* record = GetBlockDialog(block);
	if (!record)
		return;
	const DialogEventOutcome outcome = SendEventToDialogRun(record, block);
	block.long5 = outcome.fHandled ? 1 : 0;
	std::memset(block.name, 0, sizeof block.name);
	CopyStringToPascal(outcome.fActivated, block.name, 81);
	block.short1 = outcome.fWasActivated ? 1 : 0;
	block.byte2 = outcome.fCancelled ? 1 : 0;
	block.byte1 = outcome.fEnded ? 1 : 0;
}

// 360: the event of the 16-byte record at the address in `handle` to the dialog whose form it
// targets (the window of a click, the focused one for a key), as the process's loop hands its
// events: `long2` 1 when that dialog took it, else 0.
void SendEventToDialog(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	MacEventRecord record;
	VQzEvent event;
	block.long2 = ReadEventRecord(block.handle, record) && MakeEventFromMacRecord(record, event) && DispatchEventToDialogDelegate(event) ? 1 : 0;
}

constexpr SelectorHandlerRow kDialogSelectors[] = {
	{ 200, &NewDialogRecord },
	{ 201, &OpenDialog },
	{ 203, &RunBuiltInDialogStep },
	{ 207, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { ioBlock.long5 = GetDialogVariableLong(inRecord, inName); });
	 } },
	{ 208, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { SetDialogVariableLong(inRecord, inName, ioBlock.long5); });
	 } },
	{ 209, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			 Real value = 0;
			 GetDialogVariableReal(inRecord, inName, value);
			 SetBlockReal(ioBlock, value);
		 });
	 } },
	{ 210, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { SetDialogVariableReal(inRecord, inName, GetBlockReal(ioBlock)); });
	 } },
	{ 211, [](PluginCall& ioCall) {
		 OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) {
			 VString text;
			 GetDialogVariableString(inRecord, inName, text);
			 SetUniText(text, ioBlock.uniText1);
		 });
	 } },
	{ 212, [](PluginCall& ioCall) {
		 OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) { SetDialogVariableString(inRecord, inName, GetUniText(ioBlock.uniText1)); });
	 } },
	{ 202, &CloseBuiltInDialog },
	{ 214, &CompareObjectNames },
	{ 226, &BeginDialogUpdate },
	{ 227, &EndDialogUpdate },
	{ 230, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { SetDialogVariableDateFields(inRecord, inName, DateFields{ ioBlock.date[0], ioBlock.date[1], ioBlock.date[2] }); });
	 } },
	{ 213, &SetDialogPicture },
	{ 308, &SetDialogText },
	{ 309, &GetDialogText },
	{ 336, &CloseBuiltInDialog },
	{ 338, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { SetDialogVariableTime(inRecord, inName, ioBlock.long5); });
	 } },
	{ 339, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { ioBlock.long5 = GetDialogVariableTime(inRecord, inName); });
	 } },
	{ 359, &CloseDialogAndWindow },
	{ 363, &CloseDialogAndWindow },
	{ 409, &SetPluginDialogTimer },
	{ 425, &EndDialogWithAction },
	{ 447, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { ioBlock.byte1 = IsDialogVariableDefined(inRecord, inName) ? 1 : 0; });
	 } },
	{ 233, &SetPluginDialogPage },
	{ 262, &GetPluginDialogWindow },
	{ 397, &ResizePluginDialog },
	// Values of any kind, measures, page, windows
	{ 205, &GetDialogValue },
	{ 206, &SetDialogValue },
	{ 234, &GetDialogFormState },
	{ 236, &ReadDialogLong },
	{ 261, &GetWindowDialog },
	{ 380, &CloseEmulationWindow },
	{ 396, &GetDialogFormMetrics },
	{ 448, &DetachPluginDialogWindow },
	// The plug-in's word with a dialog
	{ 258, &SetDialogWord },
	{ 259, &GetDialogWord },
	// Events handed to the form
	{ 381, &SendEventToDialogForm },
	{ 385, &SendEventToDialogFormWithResult },
	{ 360, &SendEventToDialog },
};

const StSelectorFamily sDialogFamily(kDialogSelectors);

} // namespace
