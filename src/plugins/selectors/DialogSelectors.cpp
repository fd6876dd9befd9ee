// Dialogs for plug-ins: a form (the application's or an internal dialog) opened as a dialog,
// run step by step, its variables read and set by name, closed. A plug-in holds a dialog as a
// number in `long1` that these selectors gave; any other number names no dialog and is left
// alone. Names are NUL-terminated in `name` (through the Unicode entry, uniText2).

#include "plugins/entry/PluginEntry.h"
#include "plugins/entry/InlineString.h"
#include "plugins/selectors/PluginDialogs.h"
#include "plugins/selectors/PluginPictures.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/context/VFormContext.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/entry/saisierec.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/text/MacText.h"

#include "platform/base/VSystem.h"
#include "platform/paint/VPicture.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr uint32_t kHiddenOpeningMark = 0x36353635; // "6565"

// 200: an empty dialog of the caller's process and database.
void NewDialogRecord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	block.long1 = context ? KeepPluginDialog(CreateDialogRecord(nullptr, context)) : 0;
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
	DialQzRec* record = OpenDialogFormForTable(formName, title, opening, into);
	if (!record)
		return;
	if (!record->GetWindow()) {
		if (!into)
			CloseDialog(record, false);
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
// any other address leaves it.
void SetDialogPicture(PluginCall& ioCall)
{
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
};

const StSelectorFamily sDialogFamily(kDialogSelectors);

} // namespace
