/*
 * Runs the sort order dialog on a copy of the caller's lines and hands the edited lines back only
 * on acceptance. The delegate turns clicks, keys and buttons into calls on the sort array, which
 * changes its lines and the visible list together. List items hold no text: a draw callback finds
 * an item's position in the list and reads the line of the same number, so lines and items must
 * match in count and order after every edit. After a change the delegate republishes the list and
 * recomputes the buttons. The working array exists from the dialog's creation to its closing, when
 * its lines are copied back into the delegate.
 */
#include "forms/editors/SortEditor.h"

#include "database/access/StructureAccess.h"
#include "database/access/StructureLists.h"
#include "database/access/VDBQzTableProxy.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/DialogLists.h"
#include "forms/editors/FormulaEditor.h"
#include "forms/editors/QueryEditor.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Tree.h"
#include "language/commands/QueryEditors.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/tasks/VQzTask.h"
#include "language/context/FormulaEntryPoints.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewRow.h"
#include "widgets/treeview/VTreeViewSelection.h"

#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

// Form events of a list object.
constexpr int32_t kClickEvent = 4;
constexpr int32_t kDoubleClickEvent = 13;
// The delete keys: backspace and forward delete.
constexpr uint32_t kBackspaceKey = 8;
constexpr uint32_t kDeleteKey = 127;
// The lists' rows: room for the direction square at the right of a sorted item.
constexpr int32_t kSortEditorRowHeight = 22;
// An empty formula: 24 bytes, its token length and first token byte zero.
constexpr int32_t kEmptyFormulaSize = 24;
// The field list: sorted, no subtables, BLOBs, pictures or objects.
constexpr sLONG kSortEditorFieldListFlags = kStructureListSorted | kStructureListNoSubtables | kStructureListNoBlobs | kStructureListNoPictures | kStructureListNoObjects;

// Null when no cooperative process is current; the formula text is then made without a context.
VDBLanguageContext* CurrentLanguageContext()
{
	VQzTask* process = GetCurrentCooperativeProcess();
	return process ? process->GetLanguageContext() : nullptr;
}

// A null dialog, an unknown name and an object that is not a tree all give null, so callers have
// one pointer to test.
VTreeViewArea* ListViewOf(VQzDialog* inDialog, const char* inName)
{
	auto* object = inDialog ? dynamic_cast<VFormObject_Tree*>(inDialog->FindFormObject(inName)) : nullptr;
	return object ? object->GetTreeViewArea() : nullptr;
}

// The selected item of the dialog's list when exactly one is selected.
VTreeItem* SingleSelectedItem(VQzDialog* inDialog, const char* inName)
{
	VTreeViewArea* view = ListViewOf(inDialog, inName);
	if (!view || view->GetSelection().GetCount() != 1)
		return nullptr;
	// Selection entries count from 1. The plain pointer holds no reference of its own, so it is
	// for immediate use.
	return view->GetSelection().GetItem(1).Get();
}

sLONG CountSelectedItems(VQzDialog* inDialog, const char* inName)
{
	VTreeViewArea* view = ListViewOf(inDialog, inName);
	return view ? view->GetSelection().GetCount() : 0;
}

// The 1-based position of the single selected item in its list; 0 when none.
sLONG GetSelectedPosition(VQzDialog* inDialog, const char* inName)
{
	VTreeItem* item = SingleSelectedItem(inDialog, inName);
	VTree* list = item ? item->GetParentTreeBorrowed() : nullptr;
	// Zero also stands for several selected items; RemoveLine ignores it and the key and edit
	// handlers stop on it.
	return list ? list->GetItemPosition(item) : 0;
}

// The old selection is cleared first because the edit and remove commands need exactly one
// selected item. A null item leaves nothing selected.
void SelectOnly(VQzDialog* inDialog, const char* inName, VTreeItem* inItem)
{
	if (VTreeViewArea* view = ListViewOf(inDialog, inName)) {
		view->GetSelection().Clear();
		if (inItem)
			view->GetSelection().SetSelected(inItem, true);
		view->RedrawOwner();
	}
}

// The item drawn from its line: the line's text, then its direction in a square at the right.
void DrawSortedItem(void* inRow, VTreeItem* inItem, int32_t)
{
	auto* row = static_cast<VTreeViewRow*>(inRow);
	// The user data is the sort array itself, passed as "this" whenever an item is inserted.
	const auto* array = static_cast<const ATriArray*>(inItem ? inItem->GetUserData() : nullptr);
	VTree* list = inItem ? inItem->GetParentTreeBorrowed() : nullptr;
	if (!row || !array || !list)
		return;
	// The line number is looked up at each draw rather than stored, so inserting, moving or
	// removing an item needs no renumbering of the others.
	const sLONG line = list->GetItemPosition(inItem);
	VString text;
	bool emphasised = false;
	if (!array->GetLineText(line, text, emphasised))
		return;
	const VRect area = row->fTextArea;
	const int32_t side = int32_t(area.GetHeight()) - 2;
	VRect textRect = area;
	// For a text area 20 high the square's side is 18: the text stops 20 before the right edge and
	// the square runs from 19 to 1 before it. The maximum keeps the rectangle from turning inside
	// out in a very narrow row.
	textRect.fRight = std::max(area.fLeft, area.fRight - side - 2);
	row->DrawText(textRect, text, kBlackColor, VString(), emphasised ? 1 : 0, 0, row->fSelected, row->fActive, true);
	uBYTE direction = 1;
	if (side > 0 && array->GetLines().GetDirection(line, &direction)) {
		const VRect square = VRect::FromSize(area.fRight - side - 1, area.fTop + 1, side, side);
		// Direction 1 is ascending and points up; 0 is descending and points down.
		const VString triangle(std::u16string_view(direction ? u"\u25B2" : u"\u25BC"));
		row->DrawText(square, triangle, kBlackColor, VString(), 0, 0, row->fSelected, row->fActive, false);
	}
}

} // namespace

// --- The sort array

ATriArray::ATriArray(VDBQzTableProxy* inTable, VTree* inSortedList)
	: fSortedList(inSortedList)
	, fTable(inTable)
{
	if (fSortedList)
		fSortedList->SetRowDrawProc(DrawSortedItem);
}

// The list is reference counted and can outlive the array, while its items still point here;
// without the callback no later draw reaches a deleted array through them.
ATriArray::~ATriArray()
{
	if (fSortedList)
		fSortedList->SetRowDrawProc(nullptr);
}

void ATriArray::RebuildList()
{
	if (!fSortedList)
		return;
	// Old items go first, or the list would hold more items than there are lines. The new ones are
	// all alike, as only their position tells them apart.
	fSortedList->RemoveAllItems(true, false, false, false, true);
	fSortedList->SetRowDrawProc(DrawSortedItem);
	for (sLONG line = 1; line <= fLines.CountLines(); ++line)
		(void)fSortedList->InsertNewItem(VString(), 0, 0, this, 0);
}

// Called once the line is in, so the list is still one item short. With 3 items, position 2 is
// passed on as 2, but position 4 is passed as 0, which appends. Without a list there is nothing to
// match and the insertion counts as done.
bool ATriArray::InsertItem(sLONG inPosition)
{
	if (!fSortedList)
		return true;
	const sLONG position = std::max<sLONG>(inPosition, 1);
	const sLONG items = fSortedList->GetCount();
	VRefPtr<VTreeItem> item = fSortedList->InsertNewItem(VString(), 0, 0, this, position <= items ? position : 0);
	return item.Get() != nullptr;
}

bool ATriArray::AddFieldLine(VDBQzTableProxy* inTable, sWORD inField, bool inAscending, sLONG inPosition)
{
	// Anything outside the present lines becomes the count plus one: with 3 lines, positions 0 and
	// 9 both give 4. The same resolved position then serves the line, its item and the rollback.
	const sLONG position = inPosition >= 1 && inPosition <= fLines.CountLines() ? inPosition : fLines.CountLines() + 1;
	if (!fLines.AddField(inTable, inField, inAscending ? 1 : 0, position))
		return false;
	if (InsertItem(position))
		return true;
	fLines.Remove(position);
	return false;
}

bool ATriArray::AddFormulaLine(VQzDatabase* inDatabase, MemHandle inFormula, bool inAscending, sLONG inPosition)
{
	const sLONG position = inPosition >= 1 && inPosition <= fLines.CountLines() ? inPosition : fLines.CountLines() + 1;
	if (!fLines.AddFormula(inDatabase, inFormula, inAscending ? 1 : 0, position))
		return false;
	if (InsertItem(position))
		return true;
	// The line is withdrawn when its item could not be made, since a line without an item would
	// shift every later match between the two.
	fLines.Remove(position);
	return false;
}

void ATriArray::RemoveLine(sLONG inLine)
{
	if (inLine < 1 || inLine > fLines.CountLines())
		return;
	// Line and item share the number, so both removals use it unchanged.
	fLines.Remove(inLine);
	if (fSortedList)
		(void)fSortedList->RemoveItemAt(inLine, true);
}

bool ATriArray::MoveLine(sLONG inFrom, sLONG inTo)
{
	if (inFrom < 1 || inFrom > fLines.CountLines() || inTo < 1)
		return false;
	// Everything the move needs is read before the line is removed. The line is put back through
	// its formula, so one that yields no formula is left where it is.
	VQzDatabase* database = nullptr;
	MemHandle formula = nullptr;
	uBYTE direction = 1;
	if (!fLines.GetFormula(inFrom, &database, &formula) || !formula)
		return false;
	(void)fLines.GetDirection(inFrom, &direction);
	fLines.Remove(inFrom);
	// The end is judged after the removal. With 3 lines, moving 1 to 3 leaves 2, so the line is
	// appended as the third; moving 1 to 2 puts it before the former third.
	const sLONG position = inTo <= fLines.CountLines() ? inTo : fLines.CountLines() + 1;
	const bool added = fLines.AddFormula(database, formula, direction, position);
	if (fSortedList) {
		// The list has not changed yet, so the item is still at the old position. If the line
		// could not be added again, its item is removed as well to keep the counts equal.
		VRefPtr<VTreeItem> item = fSortedList->GetItem(inFrom);
		if (added && item)
			fSortedList->MoveItem(item.Get(), position);
		else
			(void)fSortedList->RemoveItemAt(inFrom, true);
	}
	return added;
}

bool ATriArray::FlipDirection(sLONG inLine)
{
	uBYTE direction = 1;
	if (!fLines.GetDirection(inLine, &direction) || !fLines.SetDirection(inLine, direction ? 0 : 1))
		return false;
	// The item itself holds nothing that changed, so the list has to be told for the triangle to
	// be drawn anew.
	if (fSortedList)
		fSortedList->PropertiesChanged();
	return true;
}

void ATriArray::Clear()
{
	fLines.Clear();
	if (fSortedList)
		fSortedList->RemoveAllItems(true, false, false, false, true);
}

// The outputs are reset before the range check, so a refused line leaves empty, plain text. A line
// with a formula shows the formula's text and is never emphasised, even if it also names a field.
bool ATriArray::GetLineText(sLONG inLine, VString& outText, bool& outEmphasised) const
{
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	MemHandle formula = nullptr;
	uBYTE direction = 1;
	VString database;
	outText.Clear();
	outEmphasised = false;
	if (inLine < 1 || inLine > fLines.CountLines() || !fLines.GetLine(inLine, &table, &field, &formula, &direction, &database))
		return false;
	if (!formula && table && field != 0) {
		GetFieldReferenceText(table, field, outText);
		outEmphasised = IsFieldIndexed(table, field);
	} else if (formula) {
		TokensToText(formula, CurrentLanguageContext(), 0, outText);
	}
	return true;
}

// With three lines and two selected items, OK and remove all are enabled while remove one and edit
// are not.
SortEditorButtonStates ComputeSortEditorButtonStates(sLONG inLineCount, sLONG inSelectedCount)
{
	SortEditorButtonStates states;
	states.fOK = inLineCount > 0;
	states.fRemoveAll = inLineCount > 0;
	states.fRemoveOne = inSelectedCount == 1;
	states.fEdit = inSelectedCount == 1;
	return states;
}

// --- The dialog's controller

VEditSortsDelegate::VEditSortsDelegate(VDBQzTableProxy* inTable, sLONG inFlags, const VSortLines& inLines)
	: VStandardDialogDelegate(VString("order_by"), nullptr)
	, fTable(inTable)
	, fFlags(inFlags)
	, fLines(inLines)
{}

// Covers a delegate destroyed without its dialog closing; after a normal close the pointer is
// already null.
VEditSortsDelegate::~VEditSortsDelegate() { delete fSortArray; }

void VEditSortsDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	fFieldList = NewDialogList(inDialog, kSortEditorRowHeight);
	fSortedList = NewDialogList(inDialog, kSortEditorRowHeight);
	delete fSortArray;
	fSortArray = new ATriArray(fTable, fSortedList.Get());
	// The lines must be copied in before RebuildList runs, as it makes one item for each line it
	// finds.
	fSortArray->GetLines() = fLines;
	// The fields the lines take, with those the table's relations reach (subtables, BLOBs,
	// pictures and objects left out): each item holds its table as its data, its field as "X".
	FillStructureList(fTable, kStructureListFieldTree, kSortEditorFieldListFlags | (fFlags & kEditorVirtualStructure), fFieldList.Get(), nullptr);
	inDialog->SetLongVariable("tFields", fFieldList->GetListReference());
	fSortArray->RebuildList();
	inDialog->SetLongVariable("tSortedFields", fSortedList->GetListReference());
	inDialog->SetLongVariable("Form_C_UseVirtualStructure", (fFlags & kEditorVirtualStructure) ? 1 : 0);
}

void VEditSortsDelegate::OnDialogShown(VQzDialog* inDialog)
{
	VStandardDialogDelegate::OnDialogShown(inDialog);
	// Sets the first button states, so an order without lines opens with "bOK" disabled.
	UpdateButtons(inDialog);
}

void VEditSortsDelegate::UpdateButtons(VQzDialog* inDialog) const
{
	if (!fSortArray)
		return;
	const SortEditorButtonStates states = ComputeSortEditorButtonStates(fSortArray->GetLines().CountLines(), CountSelectedItems(inDialog, "tSortedFields"));
	inDialog->SetObjectsEnabled("bOK", false, states.fOK);
	inDialog->SetObjectsEnabled("bRemoveAll", false, states.fRemoveAll);
	inDialog->SetObjectsEnabled("bRemoveOne", false, states.fRemoveOne);
	inDialog->SetObjectsEnabled("bEdit", false, states.fEdit);
}

// Called after the lines change, to store the list's reference again and have both the list and
// the form's variables refreshed.
void VEditSortsDelegate::Republish(VQzDialog* inDialog) const
{
	if (fSortedList) {
		inDialog->SetLongVariable("tSortedFields", fSortedList->GetListReference());
		fSortedList->PropertiesChanged();
	}
	inDialog->MarkVariablesChanged();
}

bool VEditSortsDelegate::OnKeyDown(VQzDialog* inDialog, const VPaneEvent& inEvent)
{
	saisierec* entry = inDialog->GetEntryContext();
	VFormObject* focused = entry ? entry->GetCurrentObject() : nullptr;
	if (!fSortArray || !focused || focused->GetName() != VString("tSortedFields") || (inEvent.fKey != kBackspaceKey && inEvent.fKey != kDeleteKey))
		return false;
	// The key is reported as handled only when a line was removed; no selection or a multiple one
	// returns false.
	const sLONG selected = GetSelectedPosition(inDialog, "tSortedFields");
	if (selected == 0)
		return false;
	fSortArray->RemoveLine(selected);
	Republish(inDialog);
	UpdateButtons(inDialog);
	return true;
}

void VEditSortsDelegate::ClickSortedItem(VQzDialog* inDialog, VFormObject* inObject, const VPoint& inWhere)
{
	auto* object = dynamic_cast<VFormObject_Tree*>(inObject);
	VTreeViewArea* view = object ? object->GetTreeViewArea() : nullptr;
	if (!view || !fSortArray)
		return;
	// The item under the click, in the list's own coordinates.
	const VPoint local = view->GlobalToFrame(inWhere);
	VTreeViewRow row;
	// Both ways of finding the row fill the same row record, so the test below works from either.
	if (view->FindRowAtPoint(local, row) == kTreeRowNone) {
		// Rows not laid out since the list changed: the row at the mouse's height.
		int32_t level = 0, number = 0;
		VRefPtr<VTreeItem> item = view->GetItemAtY(fSortedList.Get(), level, number, local.fY);
		if (!item)
			return;
		view->LayoutRow(item.Get(), level, number, row);
	}
	// With a right edge at 200, a click at 185 flips the direction and one at 184 does not.
	if (!row.fItem || !IsDirectionClick(local.fX, row.fRowRect.fRight))
		return;
	const sLONG line = fSortedList->GetItemPosition(row.fItem.Get());
	if (fSortArray->FlipDirection(line))
		Republish(inDialog);
}

void VEditSortsDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (!inObject || inEvent.fButton == VMouseButton::kRight || inEvent.fButton == VMouseButton::kMiddle)
		return;
	saisierec* entry = inDialog->GetEntryContext();
	// Without an entry context the event is taken as a plain click.
	const int32_t event = entry ? entry->GetCurrentEvent() : kClickEvent;
	const VString name = inObject->GetName();
	if (name == VString("tSortedFields")) {
		if (event == kDoubleClickEvent)
			AddFormulaSortLine(inDialog);
		else if (event == kClickEvent)
			ClickSortedItem(inDialog, inObject, inEvent.fWhere);
	} else if (name == VString("tFields")) {
		// The field goes in at the position its item has among the fields (after the last
		// line when that is past the end).
		if (event == kDoubleClickEvent)
			AddSelectedField(inDialog, GetSelectedPosition(inDialog, "tFields"));
	} else if (event == kClickEvent) {
		// Other objects are handled as commands by name. That path refreshes the buttons itself,
		// hence the early return; a click in either list reaches the update below because it may
		// have changed the selection.
		OnObjectCommand(inDialog, inObject, name);
		return;
	}
	UpdateButtons(inDialog);
}

void VEditSortsDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (!fSortArray)
		return;
	const std::string name = inObjectName.ToUTF8();
	// A known command republishes even if it had no effect, such as a cancelled formula; an
	// unknown name only refreshes the buttons.
	bool changed = true;
	if (name == "bOne")
		AddSelectedField(inDialog, 0);
	else if (name == "bRemoveOne")
		fSortArray->RemoveLine(GetSelectedPosition(inDialog, "tSortedFields"));
	else if (name == "bRemoveAll")
		fSortArray->Clear();
	else if (name == "bAdd")
		AddFormulaSortLine(inDialog);
	else if (name == "bEdit")
		EditSelectedSortLine(inDialog);
	else
		changed = false;
	if (changed)
		Republish(inDialog);
	UpdateButtons(inDialog);
}

void VEditSortsDelegate::AddSelectedField(VQzDialog* inDialog, sLONG inPosition)
{
	VTreeItem* item = SingleSelectedItem(inDialog, "tFields");
	auto* table = static_cast<VDBQzTableProxy*>(item ? item->GetUserData() : nullptr);
	if (!table)
		return;
	const sWORD field = sWORD(GetItemX(item));
	// A field already among the lines is not added a second time.
	if (fSortArray->GetLines().FindField(table, field) != -1)
		return;
	// The count now includes the new item. With 2 lines before, position 5 appended a third, and
	// as 5 exceeds 3 the last item is selected; position 0 does the same.
	if (fSortArray->AddFieldLine(table, field, true, inPosition))
		SelectOnly(inDialog, "tSortedFields", fSortedList->PeekItem(inPosition >= 1 && inPosition <= fSortedList->GetCount() ? inPosition : fSortedList->GetCount()));
}

void VEditSortsDelegate::AddFormulaSortLine(VQzDialog* inDialog)
{
	MemHandle formula = NewMemHandleFilled(kEmptyFormulaSize, 0);
	const sLONG flags = 2 | (fFlags & kEditorVirtualStructure);
	// The editor gets the address of the handle, so what is disposed or added afterwards is
	// whatever handle it left there.
	if (!EditFormula(fTable, &formula, kFormulaPurposeQuery, flags, inDialog->GetWindow())) {
		(void)DisposeMemHandle(formula);
		return;
	}
	// Position 0 appends the line, which is why the last item is the one to select.
	if (fSortArray->AddFormulaLine(fTable ? fTable->GetDatabase() : nullptr, formula, true, 0))
		SelectOnly(inDialog, "tSortedFields", fSortedList->PeekItem(fSortedList->GetCount()));
}

void VEditSortsDelegate::EditSelectedSortLine(VQzDialog* inDialog)
{
	const sLONG line = GetSelectedPosition(inDialog, "tSortedFields");
	VQzDatabase* database = nullptr;
	MemHandle formula = nullptr;
	if (line == 0 || !fSortArray->GetLines().GetFormula(line, &database, &formula) || !formula)
		return;
	const sLONG flags = 2 | (fFlags & kEditorVirtualStructure);
	if (!EditFormula(fTable, &formula, kFormulaPurposeQuery, flags, inDialog->GetWindow())) {
		(void)DisposeMemHandle(formula);
		return;
	}
	// A replaced formula keeps the line's number, so its item stays and is merely redrawn. If the
	// lines refuse the formula, line and item are both removed.
	if (!fSortArray->GetLines().SetFormula(line, database, formula))
		fSortArray->RemoveLine(line);
}

void VEditSortsDelegate::OnDialogClosed(VQzDialog* inDialog)
{
	// Copied whether the dialog was accepted or cancelled; EditSortOrder decides whether the
	// result is used.
	if (fSortArray)
		fLines = fSortArray->GetLines();
	delete fSortArray;
	// The null pointer makes the destructor's delete harmless and stops the handlers that test it.
	fSortArray = nullptr;
	ReleaseDialogList(fFieldList);
	ReleaseDialogList(fSortedList);
	VStandardDialogDelegate::OnDialogClosed(inDialog);
}

bool EditSortOrder(VDBQzTableProxy* inTable, VSortLines& ioLines, sLONG inFlags, VWindow* inParent)
{
	VEditSortsDelegate delegate(inTable, inFlags, ioLines);
	if (!RunStandardDialog(delegate, inParent))
		return false;
	// These are the edited lines because closing the dialog copied them back into the delegate.
	ioLines = delegate.GetLines();
	return true;
}
