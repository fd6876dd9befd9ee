// The objects of the dialogs plug-ins drive, designated by the object name in `name`
// (NUL-terminated; the Unicode route converts uniText2 into it), a pattern with wildcards
// unless a selector says the name is exact: enabled, shown or hidden, given the focus,
// retitled, their rectangles read and invalidated; and the object with the focus: its name,
// its text, its selection; entry limits, help texts and the enterable property of the objects
// that show a variable; the hierarchical list a variable holds. The dialog is the number in
// `long1`; a dialog whose form is not running has no objects.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/PluginDialogs.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/entry/saisierec.h"
#include "values/VQzPointer.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObject_Control.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/text/MacText.h"
#include "runtime/windows/WindowLayer.h"
#include "widgets/hierlist/VTreeCommands.h"

#include "platform/panes/VWindow.h"

#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kFocusNameLength = 31;

// The objects the name designates, each given to inApply; with inExact only those whose name
// is the name itself.
template <class Apply>
void ForEachNamedObject(const DialQzRec* inRecord, const char* inName, bool inExact, Apply inApply)
{
	VString name;
	name.FromUTF8(inName);
	for (VFormObject* object : FindDialogObjects(GetRunningDialogEntry(inRecord), inName))
		if (!inExact || object->GetName() == name)
			inApply(*object);
}

// 204: enabled when byte1 is not 0, else disabled.
void EnableDialogObjects(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		ForEachNamedObject(inRecord, inName, false, [&ioBlock](VFormObject& ioObject) { ioObject.SetEnabled(ioBlock.byte1 != 0); });
	});
}

// 232 (the name exact) and 337 (a pattern): shown when `long2` is not 0, else hidden.
template <bool kExact>
void ShowDialogObjects(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		ForEachNamedObject(inRecord, inName, kExact, [&ioBlock](VFormObject& ioObject) { ioObject.SetHidden(ioBlock.long2 == 0); });
	});
}

// 416: the focus to the object; nothing once the dialog has ended.
void FocusDialogObject(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock&) {
		if (GetRunningDialogEntry(inRecord))
			GotoDialogObject(inRecord, inName);
	});
}

// 330: the title from `text` (Pascal, Mac characters).
void SetDialogObjectTitleFromPascal(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		VString title;
		(void)CopyMacTextToString(ioBlock.text + 1, ioBlock.text[0], title);
		ForEachNamedObject(inRecord, inName, false, [&title](VFormObject& ioObject) { ioObject.SetTitle(title); });
	});
}

// 340: the title from uniText1; the name is a pattern when byte1 is not 0, else exact.
void SetDialogObjectsTitle(PluginCall& ioCall)
{
	OnDialogUniVariable(ioCall, [](DialQzRec* inRecord, const char* inName, UnicodeParamBlock& ioBlock) {
		const VString title = GetUniText(ioBlock.uniText1);
		ForEachNamedObject(inRecord, inName, ioBlock.classic.byte1 == 0, [&title](VFormObject& ioObject) { ioObject.SetTitle(title); });
	});
}

// 222: the first matching object's rectangle in window coordinates (a Mac rectangle: top,
// left, bottom, right) at the address in `textHandle` (the 64-bit block's place for an address
// the older one passed in `long2`); empty when none matches.
void GetDialogObjectRectForPlugin(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		auto* out = static_cast<int16_t*>(ioBlock.textHandle);
		if (!out)
			return;
		MacRect rect;
		GetDialogObjectRect(inRecord, inName, rect);
		const int16_t sides[4] = { rect.fTop, rect.fLeft, rect.fBottom, rect.fRight };
		std::memcpy(out, sides, sizeof sides);
	});
}

// 244: the objects' rectangles wait to be redrawn in the dialog's window.
void InvalidateDialogObject(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock&) {
		VWindow* window = inRecord->GetWindow();
		if (!window)
			return;
		const VRect& content = window->GetContentRect();
		ForEachNamedObject(inRecord, inName, false, [window, &content](VFormObject& ioObject) {
			const MacRect rect = ioObject.GetWindowQDRect();
			InvalidateWindowRect(window, VRect{ content.fLeft + rect.fLeft, content.fTop + rect.fTop, content.fLeft + rect.fRight, content.fTop + rect.fBottom });
		});
	});
}

// --- The object with the focus

// 405: its name (at most 31 characters) into `text` (Pascal; the Unicode route gives it in
// uniText1), empty without one.
void GetDialogFocusName(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.text[0] = 0;
	DialQzRec* record = GetBlockDialog(block);
	const saisierec* entry = record ? GetRunningDialogEntry(record) : nullptr;
	const VFormObject* focused = entry && !entry->IsClosed() ? entry->GetCurrentObject() : nullptr;
	if (focused) {
		VString name = focused->GetName();
		if (name.GetLength() > kFocusNameLength)
			name.Truncate(kFocusNameLength);
		CopyStringToPascal(name, block.text, int32_t(sizeof block.text));
	}
}

// 515: the text being typed into it (or shown by it) as a new uniString, empty without one.
void GetDialogEditedText(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	DialQzRec* record = GetBlockDialog(block.classic);
	VString text;
	if (record)
		(void)GetFocusedObjectText(record, text);
	if (!FillInlineString(block.uniString, text))
		block.classic.error = -108;
}

// 428: its selection from `long2` to `long3` while it is edited.
void SetDialogEditSelection(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (DialQzRec* record = GetBlockDialog(block))
		(void)SelectFocusedObjectText(record, block.long2, block.long3);
}

// --- The objects that show a variable: entry limits, help text, enterable

// 252 and 253: the lower and the upper entry limit of the entry objects showing the variable,
// of the kind in `long2`'s low byte: 1 (a number) and 11 (a time, seconds) from the real, 4 the
// date, 5 no limit; any other kind changes nothing.
template <bool kMaximum>
void SetDialogEntryLimit(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		EntryLimit limit;
		limit.fKind = uint8_t(ioBlock.long2 & 0xFF);
		switch (limit.fKind) {
			case 1:
			case 11: limit.fNumber = GetBlockReal(ioBlock); break;
			case 4:
				limit.fDay = ioBlock.date[0];
				limit.fMonth = ioBlock.date[1];
				limit.fYear = ioBlock.date[2];
				break;
			case 5: break;
			default: return;
		}
		SetDialogObjectEntryLimit(inRecord, inName, kMaximum, limit);
	});
}

// 329: the help text of the objects showing the variable from `text` (Pascal, Mac characters;
// at most 255 characters), an empty one removing it.
void SetDialogObjectHelpText(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		VString text;
		(void)CopyMacTextToString(ioBlock.text + 1, ioBlock.text[0], text);
		SetDialogObjectExtraText(inRecord, inName, text);
	});
}

// 251: the objects showing the variable take entry when byte1 is not 0, else not (the
// property their entry control keeps).
void SetDialogObjectsEnterable(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) { SetDialogObjectEnterable(inRecord, inName, ioBlock.byte1 != 0); });
}

// 260: the entry objects showing the variable take the horizontal alignment `long2` (the
// form's alignment codes) and are drawn again.
void SetDialogEntryAlignment(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		for (VFormObject* object : FindDialogObjects(GetRunningDialogEntry(inRecord), inName, true))
			if (auto* control = dynamic_cast<VFormObject_Control*>(object); control && control->IsInput())
				control->SetHorizontalAlignment(ioBlock.long2);
	});
}

// 406: the entry objects showing the variable take the font size `long2` (points, 1 to 1000;
// another value keeps the size) and the style bits of `long3`'s low 16 bits (bold 1, italic 2,
// underline 4, as the objects' font style takes them), and are drawn again.
void SetDialogEntryFont(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		saisierec* entry = GetRunningDialogEntry(inRecord);
		for (VFormObject* object : FindDialogObjects(entry, inName, true)) {
			auto* control = dynamic_cast<VFormObject_Control*>(object);
			if (!control || !control->IsInput())
				continue;
			if (ioBlock.long2 >= 1 && ioBlock.long2 <= 1000)
				control->SetFontSize(uint16_t(ioBlock.long2));
			control->SetFontStyle(uint8_t(uint16_t(ioBlock.long3) & 0xFF));
			if (entry)
				entry->InvalidateObject(*control);
		}
	});
}

// 393: the objects showing the data source of the object named `name` (its object name, or the
// first object a pattern matches) take the font size `long2` (1 to 1000) and are drawn again;
// nothing for an object that shows no variable, or another size.
void SetDataSourceFontSize(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		saisierec* entry = GetRunningDialogEntry(inRecord);
		const std::vector<VFormObject*> named = FindDialogObjects(entry, inName, false);
		if (named.empty() || ioBlock.long2 < 1 || ioBlock.long2 > 1000)
			return;
		VRefPtr<VQzPointer> pointer(named.front()->GetVariablePointer(), false);
		if (!pointer || !pointer->IsVariable())
			return;
		const std::string variable = pointer->GetName().ToUTF8();
		for (VFormObject* object : FindDialogObjects(entry, variable.c_str(), true)) {
			object->SetFontSize(uint16_t(ioBlock.long2));
			if (entry)
				entry->InvalidateObject(*object);
		}
	});
}

// --- The hierarchical list whose reference the variable holds, in the dialog's form (its
// view there, when one shows it)

template <class Operation>
void OnDialogList(PluginCall& ioCall, Operation inOperation)
{
	OnDialogVariable(ioCall, [&inOperation](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		VDBLanguageContext* context = inRecord->GetLanguageContext();
		VTreeCommands* lists = context ? context->GetTreeCommands() : nullptr;
		const saisierec* entry = GetRunningDialogEntry(inRecord);
		if (lists)
			inOperation(*lists, GetDialogVariableLong(inRecord, inName), entry ? entry->GetFormContext() : nullptr, ioBlock);
	});
}

// 517: the items its view shows into `long2` (every item, depth first, when none shows it).
void CountShownListItems(PluginCall& ioCall)
{
	ioCall.Classic().long2 = 0;
	OnDialogList(ioCall, [](VTreeCommands& ioLists, int32_t inList, VFormContext* inForm, ClassicParamBlock& ioBlock) {
		int32_t count = 0;
		ioLists.CountItems(inList, VString(), false, count, inForm);
		ioBlock.long2 = count;
	});
}

// 528: the position of its first selected item into `long2`, 0 when none is.
void GetSelectedListPosition(PluginCall& ioCall)
{
	ioCall.Classic().long2 = 0;
	OnDialogList(ioCall, [](VTreeCommands& ioLists, int32_t inList, VFormContext* inForm, ClassicParamBlock& ioBlock) {
		std::vector<int32_t> positions;
		ioLists.GetSelectedItems(inList, VString(), positions, false, inForm);
		ioBlock.long2 = positions.empty() ? 0 : positions.front();
	});
}

// 529: the item at position `long2` becomes its selection.
void SelectListPosition(PluginCall& ioCall)
{
	OnDialogList(ioCall, [](VTreeCommands& ioLists, int32_t inList, VFormContext* inForm, ClassicParamBlock& ioBlock) { ioLists.SelectItemsByPosition(inList, VString(), { ioBlock.long2 }, inForm); });
}

constexpr SelectorHandlerRow kDialogObjectSelectors[] = {
	{ 204, &EnableDialogObjects },
	{ 222, &GetDialogObjectRectForPlugin },
	{ 232, &ShowDialogObjects<true> },
	{ 244, &InvalidateDialogObject },
	{ 330, &SetDialogObjectTitleFromPascal },
	{ 337, &ShowDialogObjects<false> },
	{ 340, &SetDialogObjectsTitle },
	{ 405, &GetDialogFocusName },
	{ 416, &FocusDialogObject },
	{ 428, &SetDialogEditSelection },
	{ 515, &GetDialogEditedText },
	// The objects that show a variable, the list a variable holds
	{ 251, &SetDialogObjectsEnterable },
	{ 252, &SetDialogEntryLimit<false> },
	{ 253, &SetDialogEntryLimit<true> },
	{ 260, &SetDialogEntryAlignment },
	{ 406, &SetDialogEntryFont },
	{ 393, &SetDataSourceFontSize },
	{ 329, &SetDialogObjectHelpText },
	{ 517, &CountShownListItems },
	{ 528, &GetSelectedListPosition },
	{ 529, &SelectListPosition },
};

const StSelectorFamily sDialogObjectFamily(kDialogObjectSelectors);

} // namespace
