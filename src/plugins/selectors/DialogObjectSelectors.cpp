// The objects of the dialogs plug-ins drive, designated by the object name in `name`
// (NUL-terminated; the Unicode route converts uniText2 into it), a pattern with wildcards
// unless a selector says the name is exact: enabled, shown or hidden, given the focus,
// retitled, their rectangles read and invalidated; and the object with the focus: its name,
// its text, its selection; entry limits, help texts and the enterable property of the objects
// that show a variable; the hierarchical list a variable holds, among them the lists of tables
// and fields. The dialog is the number in `long1`; a dialog whose form is not running has no
// objects.

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/selectors/PluginDialogs.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/StructureLists.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"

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
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelection.h"
#include "widgets/treeview/VTreeViewSelectionIterator.h"

#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kFocusNameLength = 31;
// `long4`: tables and fields as the structure users see numbers and names them.
constexpr int32_t kShownNumbering = 911;
// The levels of subtables and relations a table and field list goes down at most.
constexpr sLONG kMaxFieldListDepth = 4;
// The byte of the subtable type in a list of types left out (type + 1).
constexpr uBYTE kSubtableTypeByte = LFT_SUBTABLE + 1;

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

// 340: the title from uniText1 (through the classic route from `text`, Pascal, Mac
// characters); the name is a pattern when byte1 is not 0, else exact.
void SetDialogObjectsTitle(PluginCall& ioCall)
{
	if (ioCall.fFromClassic) {
		OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
			VString title;
			(void)CopyMacTextToString(ioBlock.text + 1, ioBlock.text[0], title);
			ForEachNamedObject(inRecord, inName, ioBlock.byte1 == 0, [&title](VFormObject& ioObject) { ioObject.SetTitle(title); });
		});
		return;
	}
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

// --- Lists of tables and fields

// The proxy an item's user data names, when it is one of the host database's tables or
// subtables; null for anything else (the data is never read before it is found).
VDBQzTableProxy* FindListedTable(void* inUserData)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	if (!database || !inUserData)
		return nullptr;
	for (sWORD n = 1; n <= database->CountTableSlots(); ++n) {
		VDBQzTableProxy* table = database->GetTableProxy(n);
		if (!table)
			continue;
		if (table == inUserData)
			return table;
		for (sWORD field = 1; field <= CountFields(table); ++field)
			if (VDBQzTableProxy* subtable = IsSubtableField(table, field) ? GetSubtableProxy(table, field) : nullptr; subtable == inUserData)
				return subtable;
	}
	return nullptr;
}

void ExpandItems(VTree* ioList)
{
	VTreeItemIterator it(ioList);
	for (VTreeItem* item = it.Current(); item; item = it.Next())
		if (VTree* sublist = item->PeekSublist()) {
			item->SetCollapsed(false);
			ExpandItems(sublist);
		}
}

// The first selected item of the list in the view that shows it, else of the selection the
// list keeps.
VRefPtr<VTreeItem> SelectedListItem(VTreeCommands& ioLists, int32_t inList, VFormContext* inForm)
{
	VTree* list = ioLists.FindList(inList);
	if (!list)
		return VRefPtr<VTreeItem>();
	if (VTreeViewArea* view = VTreeCommands::GetListTreeView(list, VString(), inForm))
		return view->GetSelection().GetCount() > 0 ? view->GetSelection().GetItem(1) : VRefPtr<VTreeItem>();
	std::vector<int32_t> positions;
	ioLists.GetSelectedItems(inList, VString(), positions, false, inForm);
	return positions.empty() ? VRefPtr<VTreeItem>() : GetItemAtDepthFirstPosition(list, positions.front(), true);
}

// The item alone selected and shown: its list items above expanded, and the view scrolled to it.
void SelectAndShowItem(VTree* ioList, VTreeItem* inItem, VFormContext* inForm)
{
	if (VTreeViewArea* view = VTreeCommands::GetListTreeView(ioList, VString(), inForm)) {
		view->GetSelection().Clear();
		view->GetSelection().SetSelected(inItem, true);
		view->ExpandAncestors(inItem);
		view->ScrollToRow(view->GetRowOfItem(inItem), false);
		view->RefreshOwner(true);
		return;
	}
	for (VRefPtr<VTreeItem> parent = inItem->GetParentItem(); parent; parent = parent->GetParentItem())
		parent->SetCollapsed(false);
	ioList->ClearSelection();
	(void)ioList->AddSelectedPosition(GetDepthFirstPosition(ioList, inItem, true));
}

// 235: a new list of tables (all of them when `tableNumber` is below 1, else that one), each
// item holding the table's field tree: subtables followed unless the zero-terminated list of
// (type + 1) bytes at `textHandle` (the 64-bit block's place for the address; may be null)
// holds the subtable's, relations when `fieldNumber` is above 0, `byte1` levels down (at most
// 4), `byte2` the icons; the field items numbered from 1. `long4` 911: the structure users see
// (its numbering, names and hidden tables and fields). Expanded when `long3` is 0. Its number
// into the variable.
void BuildTableFieldList(PluginCall& ioCall)
{
	OnDialogVariable(ioCall, [](DialQzRec* inRecord, const char* inName, ClassicParamBlock& ioBlock) {
		VDBLanguageContext* context = inRecord->GetLanguageContext();
		VTreeCommands* lists = context ? context->GetTreeCommands() : nullptr;
		if (!lists || !VQzDatabase::GetHostDatabase())
			return;
		const bool shown = ioBlock.long4 == kShownNumbering;
		std::vector<VDBQzTableProxy*> tables;
		if (ioBlock.tableNumber < 1) {
			GetVirtualTableProxies(tables, shown);
		} else {
			const VVirtualStructure* structure = shown ? GetStructureInForce() : nullptr;
			VDBQzTableProxy* table = structure ? TableAtPosition(structure, ioBlock.tableNumber) : GetTableProxy(ioBlock.tableNumber);
			if (table && !table->IsTrashed())
				tables.push_back(table);
		}
		const auto* excluded = static_cast<const uBYTE*>(ioBlock.textHandle);
		const bool followSubtables = !excluded || !std::strchr(reinterpret_cast<const char*>(excluded), char(kSubtableTypeByte));
		const sLONG depth = std::min<sLONG>(ioBlock.byte1, kMaxFieldListDepth);
		VQzDatabase* database = context->GetDatabase();
		const int32_t reference = lists->NewList(database);
		VTree* list = lists->FindList(reference);
		if (!list)
			return;
		sLONG counter = 1;
		for (VDBQzTableProxy* table : tables) {
			VRefPtr<VTree> fields(new VTree(database), false);
			std::vector<const VDBQzTableProxy*> path;
			FillFieldTree(fields.Get(), table, followSubtables, ioBlock.fieldNumber > 0, depth, shown, ioBlock.byte2 != 0, path, excluded, &counter, 0);
			VString name;
			if (shown)
				GetVirtualTableName(table, name, 0);
			else
				GetTableName(table, name);
			VRefPtr<VTreeItem> item = list->InsertNewItem(name, MakeTableFieldKey(table, 0), 0, table);
			(void)item->SetSublist(fields.Get());
		}
		if (ioBlock.long3 == 0)
			ExpandItems(list);
		SetDialogVariableLong(inRecord, inName, reference);
	});
}

// 238: the table and field of the selected item into `tableNumber` and `fieldNumber` (`long4`
// 911: their positions in the structure users see, the translation's code into `error`); for a
// subtable's field -1, the field, and the subtable in `handle`; zeros without such an item.
void GetSelectedTableField(PluginCall& ioCall)
{
	ClassicParamBlock& start = ioCall.Classic();
	start.tableNumber = start.fieldNumber = 0;
	start.handle = nullptr;
	OnDialogList(ioCall, [](VTreeCommands& ioLists, int32_t inList, VFormContext* inForm, ClassicParamBlock& ioBlock) {
		VRefPtr<VTreeItem> item = SelectedListItem(ioLists, inList, inForm);
		VDBQzTableProxy* table = item ? FindListedTable(item->GetUserData()) : nullptr;
		if (!table)
			return;
		int16_t number = GetTableNumber(table);
		int16_t field = int16_t(GetItemX(item.Get()));
		if (number < 1) {
			ioBlock.tableNumber = -1;
			ioBlock.fieldNumber = field;
			ioBlock.handle = table;
			return;
		}
		if (ioBlock.long4 == kShownNumbering)
			ioBlock.error = RealToVirtualNumbers(GetStructureInForce(), number, field != 0 ? &field : nullptr);
		ioBlock.tableNumber = number;
		ioBlock.fieldNumber = field;
	});
}

// 263: the item of field `fieldNumber` of table `tableNumber` (`long4` 911: their positions in
// the structure users see) selected alone and shown: 4001 for no such table, 4003 for no such
// field, no list or no item of it.
void SelectTableField(PluginCall& ioCall)
{
	ClassicParamBlock& start = ioCall.Classic();
	int16_t number = start.tableNumber;
	int16_t field = start.fieldNumber;
	if (start.long4 == kShownNumbering)
		if (const int16_t code = VirtualToRealNumbers(GetStructureInForce(), number, field); code != 0) {
			start.error = code;
			return;
		}
	VDBQzTableProxy* table = GetTableProxy(number);
	if (!table || table->IsTrashed()) {
		start.error = kStructureNoSuchTable;
		return;
	}
	if (field < 1 || field > CountFields(table) || IsFieldMissing(table, field)) {
		start.error = kStructureNoSuchField;
		return;
	}
	start.error = kStructureNoSuchField;
	OnDialogList(ioCall, [table, field](VTreeCommands& ioLists, int32_t inList, VFormContext* inForm, ClassicParamBlock& ioBlock) {
		VTree* list = ioLists.FindList(inList);
		VRefPtr<VTreeItem> item = list ? FindTreeItemByUserData(list, table, field, false) : VRefPtr<VTreeItem>();
		if (!item)
			return;
		SelectAndShowItem(list, item.Get(), inForm);
		ioBlock.error = 0;
	});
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
	{ 235, &BuildTableFieldList },
	{ 238, &GetSelectedTableField },
	{ 263, &SelectTableField },
};

const StSelectorFamily sDialogObjectFamily(kDialogObjectSelectors);

} // namespace
