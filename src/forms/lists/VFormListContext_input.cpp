// The list's input: clicks and double-clicks on rows and below them, the keys that move the
// highlight, delete it or search a row by what is typed.

#include "forms/lists/VFormListContext.h"

#include "database/access/VDBTableContext.h"
#include "language/datasources/VDataSource_field.h"
#include "forms/entry/saisierec.h"
#include "forms/lists/FormEventDefault.h"
#include "forms/objects/VFormObject.h"
#include "values/VQzPointer.h"
#include "values/LanguageValue.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VSystem.h"
#include "platform/panes/VPaneEvent.h"

#include <string>

using namespace ulmo;

namespace {

constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyDeleteChar = 127;
// The double-click time of the window server, in ticks.
constexpr uint32_t kDoubleClickTicks = 30;

// Kinds searched as text by FindRowByTypedText; the number kinds are parsed first.
bool IsTypeAheadTextKind(uBYTE inKind) { return inKind == lkPascalText || inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkUnicodeText; }

} // namespace

// Returns true when the list has taken the key, even if nothing changed, and false to leave it to
// others.
bool VFormListContext::HandleKeyDown(uint32_t inKey, uint32_t inModifiers, uint32_t inTick)
{
	// A key press drops the click waiting for its delay, so that click does not open a row for
	// editing later.
	fPendingClick = KeptClick();
	if (Synchronize())
		return true;
	const bool shift = (inModifiers & kShiftKey) != 0;
	switch (inKey) {
		case kKeyBackspace:
		case kKeyDeleteChar:
			if (!fDeleteByKey)
				return false;
			(void)DeleteHighlighted(true);
			return true;
		case kKeyUpArrow:
		case kKeyDownArrow: {
			if (fHighlightMode == 0)
				return false; // the scroller's
			const int32_t count = GetRecordCount();
			// The key counts as taken when there are no records or the edited row refuses to
			// close; the highlight then stays put.
			if (count <= 0 || !EndRowEditing(true))
				return true;
			// Shift extends the highlight just in mode 2; in mode 1 the arrow moves it as without
			// Shift.
			const int32_t kind = shift && fHighlightMode == 2 ? kHighlightExtend : kHighlightAlone;
			int32_t target = -1;
			if (inKey == kKeyUpArrow) {
				const int32_t first = GetFirstHighlightedRow();
				// With nothing highlighted, Up starts at the last row and Down at the first. At
				// either end the target is -1 and nothing moves: of 10 rows, Up from 0 and Down
				// from 9 do nothing.
				target = first == -1 ? count - 1 : (first > 0 ? first - 1 : -1);
			} else {
				const int32_t last = GetLastHighlightedRow();
				target = last == -1 ? 0 : (last < count - 1 ? last + 1 : -1);
			}
			if (target >= 0) {
				SetHighlight(target, kind, true);
				ScrollToRow(target);
			}
			return true;
		}
		default: break;
	}
	// Shortcuts are let through before the typed text is touched.
	if (inModifiers & (kControlKey | kCommandKey))
		return false;
	// A pause longer than the limit starts a new search text. The difference is unsigned, so it
	// stays right when the tick counter wraps round.
	if (inTick - fTypeAheadTick > kTypeAheadTicks)
		fTypeAhead.Clear();
	if (inKey < ' ' || inKey >= kFirstFunctionKey)
		return false;
	// The character joins what was typed before, and the whole text is searched again. Without a
	// match it stays in the buffer and the key is still taken.
	fTypeAhead.AppendUniChar(UniChar(inKey));
	fTypeAheadTick = inTick;
	(void)FindRowByTypedText(fTypeAhead);
	return true;
}

// Tries the fields shown in the row template, in the objects' order, until one holds the typed
// value in a record of the current selection. That row is scrolled to and highlighted alone.
bool VFormListContext::FindRowByTypedText(const VString& inText)
{
	VDBTableContext* table = GetTableContext();
	if (inText.IsEmpty() || !table || table->IsSubTable())
		return false;
	for (VFormObject* object : GetCurrentObjects()) {
		// The cast gives null for an object without a data source or with one that is not a field,
		// and both are skipped.
		auto* source = dynamic_cast<VDataSource_field*>(object->GetDataSource());
		if (!source || !LiesInDetailArea(*object))
			continue;
		int16_t length = 0;
		const uBYTE kind = source->GetKind(&length);
		sLONG number = -1;
		bool searched = false;
		const std::string typed = inText.ToUTF8();
		if (IsTypeAheadTextKind(kind)) {
			VString value(inText);
			// Past two characters the text is a prefix.
			if (value.GetLength() > 2)
				value.AppendUniChar(u'@');
			searched = table->FindInField(source->GetFieldNumber(), value, true, nullptr, &number);
		} else if (kind == lkReal || kind == lkInteger || kind == lkLongInteger || kind == lkInt64) {
			char* end = nullptr;
			const double read = std::strtod(typed.c_str(), &end);
			// The whole text must be a number: "12a" leaves this field out, and the search goes on
			// with the next object.
			if (!end || *end != 0)
				continue;
			if (kind == lkReal) {
				searched = table->FindInField(source->GetFieldNumber(), VReal(read), true, nullptr, &number);
			} else {
				const sLONG whole = sLONG(read);
				// A number whose text differs from what was typed is not searched.
				if (std::to_string(whole) != typed)
					continue;
				if (kind == lkInteger)
					searched = table->FindInField(source->GetFieldNumber(), VWord(sWORD(whole)), true, nullptr, &number);
				else
					searched = table->FindInField(source->GetFieldNumber(), VLong(whole), true, nullptr, &number);
			}
		} else
			continue;
		if (!searched || number < 0)
			continue;
		// The search gives a record number, which has to be turned into a row. A negative position
		// means the record is not in the selection, so the next field is tried.
		const sLONG row = table->GetPositionOfRecord(number);
		if (row < 0)
			continue;
		ScrollToRow(int32_t(row));
		SetHighlight(int32_t(row), kHighlightAlone, true);
		return true;
	}
	return false;
}

// Sends a click by where it fell: outside the rows to the form's entry, below them to
// ClickEmptyArea, on the edited row to its object, and otherwise to the row as a double or single
// click. inDelayed marks a kept click being played back.
void VFormListContext::HandleMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount, bool inDelayed)
{
	if (Synchronize())
		return;
	VFormObject* object = nullptr;
	int32_t row = -1;
	const int32_t zone = FindObjectAt(inX, inY, true, &object, &row);
	// Any new click replaces the one being kept, so the second click of a double-click cancels the
	// editing the first had put off.
	fPendingClick = KeptClick();
	if (zone == kListZoneOutside) {
		// Clicks outside the rows are passed on only when they hit an enterable object.
		if (object && !LiesInDetailArea(*object))
			ForwardMouseDown(inX, inY, inModifiers, inClickCount);
		return;
	}
	if (zone == kListZoneBelowRows) {
		ClickEmptyArea(inClickCount);
		return;
	}
	if (row == fEditedRow && object) {
		// An object of the edited row takes the focus it may have lost (to another of the
		// row's objects, or to the subform object that shows this list).
		saisierec* entry = GetSaisierec();
		// If the focus change is refused, the click ends here and the object does not see it.
		if (entry && entry->GetCurrentObject() != object && object->CanTakeFocus(1, row, nullptr, true) && !entry->GotoObject(object, saisierec::kFocusByClick))
			return;
		// The object expects design coordinates, so the window point is folded onto the row
		// template first.
		int16_t x = inX;
		int16_t y = inY;
		ConvertPointFromWindow(x, y);
		object->MouseDown(x, y, inModifiers, inClickCount);
		return;
	}
	// With Command or Control held, a second click counts as one more toggle in ClickRow, not as a
	// double-click.
	if (inClickCount >= 2 && !(inModifiers & (kCommandKey | kControlKey))) {
		DoubleClickRow(row);
		return;
	}
	ClickRow(inX, inY, inModifiers, inClickCount, object, row, inDelayed);
}

void VFormListContext::ForwardMouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	int16_t x = inX;
	int16_t y = inY;
	ConvertPointFromWindow(x, y);
	if (saisierec* entry = GetSaisierec())
		entry->MouseDown(x, y, inModifiers, inClickCount);
}

void VFormListContext::ForwardMouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	int16_t x = inX;
	int16_t y = inY;
	ConvertPointFromWindow(x, y);
	if (saisierec* entry = GetSaisierec())
		entry->MouseUp(x, y, inModifiers);
}

// True when the reference points to the list's own table. The comparison is made with a pointer
// built for the table number with field 0; without a table or a pointer the answer is false.
bool VFormListContext::RefersToListTable(const VFormObjectRef& inReference) const
{
	VDBTableContext* table = GetTableContext();
	if (!table || !inReference.GetPointer())
		return false;
	const VRefPtr<VQzPointer> tablePointer(MakeFieldPointerWithPath(int16_t(table->GetTableNumber()), 0, 0, nullptr), false);
	return tablePointer && ArePointersEqual(inReference.GetLanguageContext(), inReference.GetPointer(), tablePointer.Get());
}

// The order decides: the edited row closes first, and if it refuses the click has no effect. Then
// come Shift, the toggling modifiers, the start of editing, and last the plain highlight.
void VFormListContext::ClickRow(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount, VFormObject* inObject, int32_t inRow, bool inDelayed)
{
	if (!EndRowEditing(true))
		return;
	if ((inModifiers & kShiftKey) && fHighlightMode == 2) {
		SetHighlight(inRow, kHighlightExtend, true);
		return;
	}
	if (inModifiers & (kCommandKey | kControlKey)) {
		SetHighlight(inRow, kHighlightToggle, true);
		return;
	}
	if (fEnterableInList && inObject && inObject->CanTakeFocus(1, inRow, nullptr, true)) {
		// A first click on an enterable row just highlights it. Editing needs a click on a row
		// that is already the only one highlighted.
		if (fHighlightMode != 0 && !(GetHighlightCount() == 1 && IsRowHighlighted(inRow))) {
			SetHighlight(inRow, kHighlightAlone, true);
			return;
		}
		// That click might be the first half of a double-click, so it waits. In highlight mode 0
		// there is nothing to wait for and editing starts at once.
		if (!inDelayed && fHighlightMode != 0) {
			// Kept until the double-click time has passed.
			fPendingClick.fKept = true;
			fPendingClick.fX = inX;
			fPendingClick.fY = inY;
			fPendingClick.fModifiers = inModifiers;
			fPendingClick.fTick = VSystem::GetCurrentTicks();
			// The scroll position goes with the click, as its window point means another row once
			// the list has moved.
			fPendingClick.fScrollX = GetScrollX();
			fPendingClick.fScrollY = GetScrollY();
			return;
		}
		// Focus and the press itself reach the object only after the row has opened for editing.
		if (BeginRowEditing(inRow)) {
			int16_t x = inX;
			int16_t y = inY;
			ConvertPointFromWindow(x, y);
			if (saisierec* entry = GetSaisierec())
				(void)entry->GotoObject(inObject, saisierec::kFocusByClick);
			inObject->MouseDown(x, y, inModifiers, inClickCount);
		}
		return;
	}
	SetHighlight(inRow, kHighlightAlone, true);
}

// Plays back a kept click once more than 30 ticks have passed; at exactly 30 it still waits.
void VFormListContext::FlushPendingClick(uint32_t inTick)
{
	if (!fPendingClick.fKept || inTick - fPendingClick.fTick <= kDoubleClickTicks)
		return;
	// Copied and cleared before the scroll check, so a click dropped there does not come due
	// again.
	const KeptClick click = fPendingClick;
	fPendingClick = KeptClick();
	if (click.fScrollX != GetScrollX() || click.fScrollY != GetScrollY())
		return; // the rows moved under the click
	// Passed as a single, delayed click: ClickRow then goes on to editing and does not keep it a
	// second time.
	HandleMouseDown(click.fX, click.fY, click.fModifiers, 1, true);
}

// Sends the event with the accepted flag set, which a method can clear. The default action may go
// ahead when the flag is still set and the answer is 0.
bool VFormListContext::SendDefaultCancellableEvent(int32_t inEvent)
{
	// An enclosing event's flag is kept.
	const bool outer = IsEventAccepted();
	SetEventAccepted(true);
	const int32_t answer = SendListEvent(inEvent);
	const bool accepted = IsEventAccepted();
	SetEventAccepted(outer);
	return accepted && answer == 0;
}

// Makes the clicked row's record current, sends the double-click event, then carries out the
// form's chosen action. Without an entry or subform object no event is sent, and the action runs
// directly.
void VFormListContext::DoubleClickRow(int32_t inRow)
{
	VDBTableContext* table = GetTableContext();
	if (table && (GetSaisierec() || GetSubformObject())) {
		(void)table->GoToSelectedRecord(inRow, 3);
		// The form's methods may cancel the default action of the double-click.
		if (!SendDefaultCancellableEvent(kFormEventDoubleClick))
			return;
	}
	// Any other name does nothing. The two subrecord actions open the same record and differ only
	// in whether it can be edited.
	const std::string action = fRowDoubleClickAction.ToUTF8();
	if (action == "editSublist")
		(void)EditRow(inRow);
	else if (action == "editSubrecord" || action == "displaySubrecord") {
		SetOpenEditable(action == "editSubrecord");
		(void)OpenRowRecord(inRow, 1);
	}
}

// A click below the last row first makes the focused object let go, then closes the edited row. If
// either refuses, nothing more happens.
void VFormListContext::ClickEmptyArea(int32_t inClickCount)
{
	if (!FocusedObjectLetsGo() || !EndRowEditing(true))
		return;
	// The selection change is sent only when a highlight was there to clear, and ahead of the
	// click or double-click event.
	if (!IsHighlightEmpty()) {
		ClearHighlight(true);
		(void)SendListEvent(kFormEventSelectionChange);
	}
	if (inClickCount < 2) {
		(void)SendListEvent(kFormEventClick);
		return;
	}
	if (!SendDefaultCancellableEvent(kFormEventDoubleClick))
		return;
	const std::string action = fEmptyAreaDoubleClickAction.ToUTF8();
	if (action == "addSublist")
		(void)AddRowInList();
	else if (action == "addSubrecord")
		(void)OpenNewRecord(1);
}
