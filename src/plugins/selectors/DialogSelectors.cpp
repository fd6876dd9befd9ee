// Dialogs for plug-ins: a form (the application's or an internal dialog) opened as a dialog,
// run step by step, its variables read and set by name, closed. A plug-in holds a dialog as a
// number in `long1` that these selectors gave; any other number names no dialog and is left
// alone. Names are NUL-terminated in `name` (through the Unicode entry, uniText2).

#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/SelectorSupport.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

using namespace ulmo;

namespace {

// The dialogs plug-ins hold, by the numbers they were given.
struct PluginDialogs {
	std::mutex fMutex;
	std::map<int32_t, DialQzRec*> fByNumber;
	int32_t fLast = 0;
};

PluginDialogs& Dialogs()
{
	static PluginDialogs sDialogs;
	return sDialogs;
}

int32_t KeepDialog(DialQzRec* inRecord)
{
	if (!inRecord)
		return 0;
	std::lock_guard lock(Dialogs().fMutex);
	const int32_t number = ++Dialogs().fLast;
	Dialogs().fByNumber[number] = inRecord;
	return number;
}

DialQzRec* FindDialog(int32_t inNumber)
{
	std::lock_guard lock(Dialogs().fMutex);
	const auto found = Dialogs().fByNumber.find(inNumber);
	return found == Dialogs().fByNumber.end() ? nullptr : found->second;
}

DialQzRec* ForgetDialog(int32_t inNumber)
{
	std::lock_guard lock(Dialogs().fMutex);
	const auto found = Dialogs().fByNumber.find(inNumber);
	if (found == Dialogs().fByNumber.end())
		return nullptr;
	DialQzRec* record = found->second;
	Dialogs().fByNumber.erase(found);
	return record;
}

// The dialog of `long1`; null, with -1 in the block's error, when the number names none.
DialQzRec* BlockDialog(QzClassicBlock& ioBlock)
{
	DialQzRec* record = FindDialog(ioBlock.long1);
	if (!record)
		ioBlock.error = -1;
	return record;
}

// The NUL-terminated Mac-character field as text (at most inSize bytes read).
VString CStringField(const uint8_t* inField, size_t inSize)
{
	VString text;
	(void)CopyMacTextToString(inField, int32_t(strnlen(reinterpret_cast<const char*>(inField), inSize)), text);
	return text;
}

std::string BlockVariableName(const QzClassicBlock& inBlock)
{
	return CStringField(inBlock.name, sizeof inBlock.name).ToUTF8();
}

// 200: an empty dialog of the caller's process and database.
void NewDialogRecord(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	block.long1 = context ? KeepDialog(CreateDialogRecord(nullptr, context)) : 0;
}

// 201: the form named by `text` (NUL-terminated) opened as a dialog, into the dialog of `long4`
// or a new one, titled by `name` when the form has no title, of the window type `long2`
// (0: a modal dialog); `long1` the dialog, 0 when no form has the name.
void OpenDialog(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
	const VString formName = CStringField(block.text, sizeof block.text);
	VString title;
	(void)CopyMacTextToString(block.name + 1, block.name[0], title);
	const int32_t given = block.long4;
	DialQzRec* into = given != 0 ? FindDialog(given) : nullptr;
	block.long1 = 0;
	if (given != 0 && !into) {
		block.error = -1;
		return;
	}
	DialogOpening opening;
	if (block.long2 != 0)
		opening.fType = block.long2;
	DialQzRec* record = OpenDialogFormForTable(formName, title, opening, into);
	if (!record)
		return;
	if (!record->GetWindow()) {
		if (!into)
			CloseDialog(record, false);
		return;
	}
	block.long1 = into ? given : KeepDialog(record);
}

// 203: the dialog runs until an object acts, its window is resized or it ends: the object's
// name into `name` (Pascal, at most 31 characters), whether it ended into byte2, whether it was
// cancelled into byte1.
void RunBuiltInDialogStep(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
	DialQzRec* record = BlockDialog(block);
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

// 336: the dialog ends and its number is no longer one.
void CloseBuiltInDialog(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
	if (DialQzRec* record = ForgetDialog(block.long1))
		CloseDialog(record, false);
	else
		block.error = -1;
}

void BeginDialogUpdate(PluginCall& ioCall)
{
	if (DialQzRec* record = BlockDialog(ioCall.Classic()))
		(void)record->BeginUpdate();
}

void EndDialogUpdate(PluginCall& ioCall)
{
	if (DialQzRec* record = BlockDialog(ioCall.Classic()); record && record->GetUpdateNesting() > 0)
		record->EndUpdate();
}

// A variable selector of the classic route: the dialog and the variable's name.
template <class Operation>
void OnDialogVariable(PluginCall& ioCall, Operation inOperation)
{
	QzClassicBlock& block = ioCall.Classic();
	if (DialQzRec* record = BlockDialog(block))
		inOperation(record, BlockVariableName(block).c_str(), block);
}

// The same through the Unicode route: the name in uniText2, the text in uniText1.
template <class Operation>
void OnDialogUniVariable(PluginCall& ioCall, Operation inOperation)
{
	QzUnicodeBlock& block = ioCall.Unicode();
	if (DialQzRec* record = BlockDialog(block.classic))
		inOperation(record, GetUniText(block.uniText2).ToUTF8().c_str(), block);
}

constexpr SelectorHandlerRow kDialogSelectors[] = {
	{ 200, &NewDialogRecord },
	{ 201, &OpenDialog },
	{ 203, &RunBuiltInDialogStep },
	{ 207, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, QzClassicBlock& ioBlock) { ioBlock.long5 = GetDialogVariableLong(inRecord, inName); });
	 } },
	{ 208, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, QzClassicBlock& ioBlock) { SetDialogVariableLong(inRecord, inName, ioBlock.long5); });
	 } },
	{ 209, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, QzClassicBlock& ioBlock) {
			 Real value = 0;
			 GetDialogVariableReal(inRecord, inName, value);
			 SetBlockReal(ioBlock, value);
		 });
	 } },
	{ 210, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, QzClassicBlock& ioBlock) { SetDialogVariableReal(inRecord, inName, GetBlockReal(ioBlock)); });
	 } },
	{ 211, [](PluginCall& ioCall) {
		 OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, QzUnicodeBlock& ioBlock) {
			 VString text;
			 GetDialogVariableString(inRecord, inName, text);
			 SetUniText(text, ioBlock.uniText1);
		 });
	 } },
	{ 212, [](PluginCall& ioCall) {
		 OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, QzUnicodeBlock& ioBlock) { SetDialogVariableString(inRecord, inName, GetUniText(ioBlock.uniText1)); });
	 } },
	{ 226, &BeginDialogUpdate },
	{ 227, &EndDialogUpdate },
	{ 336, &CloseBuiltInDialog },
	{ 447, [](PluginCall& ioCall) {
		 OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, QzClassicBlock& ioBlock) { ioBlock.byte1 = IsDialogVariableDefined(inRecord, inName) ? 1 : 0; });
	 } },
};

const StSelectorFamily sDialogFamily(kDialogSelectors);

} // namespace
