// Tree view in-place editing: a styled text edit view over the edited item's first line,
// filtered by the owner's entry filter; the edit commands and their states; the idle step
// that opens the edit a slow second click left pending.

#include "widgets/treeview/VTreeView.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VScrap.h"
#include "widgets/hierlist/VTree.h"

#include <algorithm>

using ulmo::sLONG;
using ulmo::VIndex;
using ulmo::VKeyEvent;
using ulmo::VRect;
using ulmo::VRefPtr;
using ulmo::VScrap;
using ulmo::VString;
using ulmo::VStyledTextEditView;

namespace {

constexpr uint32_t kEditDoubleClickTicks = 30;
constexpr double kEditorMinimumWidth = 16;
constexpr double kEditorRectMargin = 20;

// Moves the right edge alone, so the text's start stays put: 40 to 100 widened by 20 becomes 40 to
// 120.
VRect Widened(const VRect& inRect, double inBy)
{
	return { inRect.fLeft, inRect.fTop, inRect.fRight + inBy, inRect.fBottom };
}

} // namespace

// Commits and closes an edit already open, even when the item is null or no tree is linked, then
// builds a new editor over the item's row and stores that row with its editor rectangle.
void VTreeViewArea::BeginEdit(VTreeItem* inItem)
{
	EndEdit(false, true);
	VTree* tree = GetLinkedTree();
	if (!inItem || !tree)
		return;
	VTreeViewRow row;
	LayoutRowOfItem(inItem, row, IsRowCacheUsable());
	ScrollToRow(row.fRowNumber, false);
	// Set before FitEditorToText runs below, since that method returns early when the tree names
	// no edited item.
	tree->SetEditedItem(inItem);

	fEditor = std::make_unique<VStyledTextEditView>();
	ulmo::VNoDrawStyledTextEdit noDraw(fEditor.get());
	fEditorFilter.reset();
	VString templateText;
	if (ITreeViewOwner* owner = GetOwner())
		fEditorFilter = owner->NewEntryFilterDelegate(templateText);
	fEditor->SetFilterDelegate(fEditorFilter.get());
	fEditor->SetTextFont(RetainItemFont(inItem, 1.0));
	fEditor->SetTextForeColor(ulmo::kBlackColor);
	// The first line only; the rest is put back at the commit.
	const VString& text = inItem->GetTextRef();
	// Positions count from 1: in "ab\rcd" the return is at 3, so 2 characters are taken, "ab".
	const VIndex cr = text.FindUniChar('\r');
	const VString firstLine = cr > 0 ? text.GetSubString(1, cr - 1) : text;
	// With a filter the template goes in first and the item's line is typed over all of it. An
	// empty line leaves the bare template standing.
	if (fEditorFilter && !fEditorFilter->IsFilterEmpty()) {
		fEditor->SetFilteredText(templateText, true);
		if (!firstLine.IsEmpty()) {
			fEditor->SelectAll();
			(void)fEditor->TypeText(firstLine);
		}
	} else
		fEditor->SetFilteredText(firstLine, false);
	// Cleared after the fill, so that Undo cannot step back past the item's own text.
	fEditor->ClearUndo();
	fEditor->SelectAll();

	const VRect textRect = row.fTextRect;
	fEditor->SetTextBox(textRect);
	FitEditorToText();
	// Centred on the row's text, within the visible part.
	double width = 0, height = 0;
	fEditor->GetTextBoxSize(width, height);
	height = std::max(height, fEditor->GetTextFont().GetLineHeight());
	VRect box = fEditor->GetTextBox();
	// A box 24 high around a text 16 high moves its top down by 4, which leaves 4 below as well.
	box.fTop += (box.GetHeight() - height) * 0.5;
	box.fBottom = box.fTop + height;
	// DrawEditor's frame reaches 2 beyond the box, so the box stops 2 short of the visible edge.
	const double visibleRight = GetVirtualX() + GetWidth() - 2;
	box.fRight = std::min(box.fRight, visibleRight);
	fEditor->SetTextBox(box);
	row.fEditorRect = Widened(box, kEditorRectMargin);
	// Replaces the row FitEditorToText may have stored, whose rectangle dates from before the
	// centring and the cut at the visible edge.
	StoreRow(inItem, row);
	RedrawOwner();
}

// Follows the text's width after a change; top, bottom and left edge stay. It does nothing unless
// both an editor and an edited item exist.
void VTreeViewArea::FitEditorToText()
{
	VTree* tree = GetLinkedTree();
	if (!fEditor || !tree)
		return;
	VRefPtr<VTreeItem> edited = tree->GetEditedItem();
	if (!edited)
		return;
	double width = 0, height = 0;
	fEditor->GetTextBoxSize(width, height);
	// A text 5 wide gets the minimum of 16, one 50 wide gets 52.
	width = std::max(width + 2, kEditorMinimumWidth);
	VTreeViewRow row;
	LayoutRowOfItem(edited.Get(), row, IsRowCacheUsable());
	VRect box = fEditor->GetTextBox();
	// A text that would fill the available room or exceed it leaves the box at its last width.
	if (box.GetWidth() != width && row.fAvailableTextRect.GetWidth() > width) {
		box.fRight = box.fLeft + width;
		fEditor->SetTextBox(box);
		row.fEditorRect = Widened(box, kEditorRectMargin);
		row.fEditorRect.fRight = std::min(row.fEditorRect.fRight, row.fAvailableTextRect.fRight);
		StoreRow(edited.Get(), row);
		RedrawOwner();
	}
}

// inCancel drops what was typed; inClose destroys the editor. Without an editor this returns at
// once, so callers need not check first.
void VTreeViewArea::EndEdit(bool inCancel, bool inClose)
{
	if (!fEditor)
		return;
	VTree* tree = GetLinkedTree();
	VRefPtr<VTreeItem> edited = tree ? tree->GetEditedItem() : VRefPtr<VTreeItem>();
	if (edited && IsRowCacheUsable()) {
		VTreeViewRow row;
		if (FindStoredRow(edited.Get(), row)) {
			// An emptied rectangle stops HitTest from reporting the editor part on this row.
			row.fEditorRect = VRect();
			StoreRow(edited.Get(), row);
		}
	}
	bool committed = false;
	if (edited && !inCancel) {
		VString entered;
		if (fEditorFilter)
			(void)fEditorFilter->ExtractEnteredText(fEditor->GetText(), entered);
		else
			entered = fEditor->GetText();
		// The edited line replaces the first line only: the text from the first "\r" stays.
		const VString& old = edited->GetTextRef();
		// For the old text "one\rtwo" cr is 4 and the length 7, so the 4 characters "\rtwo" are
		// appended to the entered line.
		const VIndex cr = old.FindUniChar('\r');
		if (cr > 0)
			entered += old.GetSubString(cr, old.GetLength() - cr + 1);
		edited->SetText(entered);
		committed = true;
	}
	// The editor goes before the event is sent: a handler that calls EndEdit again then finds
	// nothing to end. The tree still names the edited item during the event.
	if (inClose) {
		fEditor.reset();
		fEditorFilter.reset();
	}
	if (committed)
		SendEvent(kTreeViewOnDataChange);
	if (inClose) {
		if (tree)
			tree->SetEditedItem(nullptr);
		MarkRowsStale();
		RedrawOwner();
	}
}

// Opens the edit ClickItemText asked for once 30 ticks have passed since that click. The wait
// gives a double click time to withdraw the request in DoMouseDown.
void VTreeViewArea::Idle()
{
	if (fEditor || !fEditPending)
		return;
	if (GetTicks() - fLastClickTime < kEditDoubleClickTicks)
		return;
	if (GetVirtualX() != 0)
		SetVirtualPosBy(-GetVirtualX(), 0);
	// Cleared before the edit opens, so one request opens one edit; with an empty selection it
	// simply lapses.
	fEditPending = false;
	if (VRefPtr<VTreeItem> item = fSelection.GetLastItem())
		BeginEdit(item.Get());
}

// Needs an open editor. False means the edit was committed and the key may still act on the list;
// true means the key is used up.
bool VTreeViewArea::EditorKeyDown(const VKeyEvent& inKey)
{
	switch (inKey.fKeyCode) {
		case ulmo::kFrameKeyReturn:
		case ulmo::kFrameKeyEnter:
		case ulmo::kFrameKeyTab:
		case ulmo::kFrameKeyUp:
		case ulmo::kFrameKeyDown:
			EndEdit(false, true);
			return false;
		case ulmo::kFrameKeyEscape: EndEdit(true, true); return true;
		default: break;
	}
	static const std::pair<uint32_t, uint32_t> kKeys[] = {
		{ ulmo::kFrameKeyLeft, ulmo::kKeyLeftArrow }, { ulmo::kFrameKeyRight, ulmo::kKeyRightArrow },
		{ ulmo::kFrameKeyHome, ulmo::kKeyHome }, { ulmo::kFrameKeyEnd, ulmo::kKeyEnd },
		{ ulmo::kFrameKeyBackspace, 8 }, { ulmo::kFrameKeyDelete, 127 }
	};
	// Compared after the key, so that a mere caret move does not refit the box.
	const VString before = fEditor->GetText();
	bool handled = false;
	for (const auto& [frameKey, paneKey] : kKeys)
		if (inKey.fKeyCode == frameKey) {
			handled = fEditor->DoKey(paneKey, inKey.fModifiers);
			break;
		}
	if (!handled && inKey.fKeyCode == 0 && !inKey.fText.IsEmpty()) {
		const bool command = (inKey.fModifiers & (ulmo::kControlKey | ulmo::kCommandKey)) != 0;
		// A single character with Control or Command is used up here even when it names no
		// command, so it is not typed. Cut, Paste and Undo send the after-edit event themselves,
		// hence the early returns.
		if (command && inKey.fText.GetLength() == 1) {
			switch (inKey.fText[0]) {
				case 'x': (void)Cut(); return true;
				case 'c': (void)Copy(); return true;
				case 'v': (void)Paste(); return true;
				case 'a': (void)SelectAll(); return true;
				case 'z': Undo(); return true;
				default: return true;
			}
		}
		(void)fEditor->TypeText(inKey.fText);
	}
	// Each key that reaches the editor is an edit step.
	SendEvent(kTreeViewOnAfterEdit);
	if (fEditor->GetText() != before)
		FitEditorToText();
	RedrawOwner();
	return true;
}

void VTreeViewArea::DrawEditor()
{
	ulmo::VGraphicContext* context = GetPaintContext();
	if (!context || !fEditor)
		return;
	const VRect box = fEditor->GetTextBox();
	const VRect shown = FrameToHwnd(box);
	// The white, black-framed box the editor sits in.
	context->SaveState();
	context->EraseRect({ shown.fLeft - 2, shown.fTop - 1, shown.fRight + 2, shown.fBottom + 1 }, ulmo::kWhiteColor);
	context->SetLineColor(ulmo::kBlackColor);
	context->SetLineWidth(1);
	context->FrameRect({ shown.fLeft - 2, shown.fTop - 1, shown.fRight + 2, shown.fBottom + 1 });
	context->RestoreState();
	// The box is kept in the view's coordinates, which clicks and fitting use. It is in window
	// coordinates just for this draw and must be put back.
	fEditor->SetTextBox(shown);
	fEditor->DrawText(*context, true);
	fEditor->SetTextBox(box);
}

bool VTreeViewArea::Cut()
{
	if (!fEditor)
		return false;
	VString text;
	if (fEditor->CutSelection(text))
		VScrap::GetPublicScrap().SetText(text);
	SendEvent(kTreeViewOnAfterEdit);
	FitEditorToText();
	return true;
}

bool VTreeViewArea::Copy()
{
	if (!fEditor)
		return false;
	VString text;
	if (fEditor->CopySelection(text))
		VScrap::GetPublicScrap().SetText(text);
	return true;
}

bool VTreeViewArea::Paste()
{
	if (!fEditor)
		return false;
	VString text;
	if (VScrap::GetPublicScrap().GetText(text))
		(void)fEditor->TypeText(text);
	SendEvent(kTreeViewOnAfterEdit);
	FitEditorToText();
	return true;
}

// Without an editor the view deletes nothing itself but asks through the event. With one, the
// whole text goes, not just the selection.
bool VTreeViewArea::Clear()
{
	if (!fEditor) {
		SendEvent(kTreeViewOnDeleteAction);
		return true;
	}
	fEditor->SetText(VString());
	fEditor->SetSelection(0, 0);
	SendEvent(kTreeViewOnAfterEdit);
	FitEditorToText();
	return true;
}

void VTreeViewArea::Undo()
{
	if (!fEditor)
		return;
	(void)fEditor->Undo();
	SendEvent(kTreeViewOnAfterEdit);
	FitEditorToText();
}

void VTreeViewArea::Redo()
{
	if (!fEditor)
		return;
	(void)fEditor->Redo();
	SendEvent(kTreeViewOnAfterEdit);
	FitEditorToText();
}

bool VTreeViewArea::SelectAll()
{
	if (fEditor) {
		fEditor->SelectAll();
		return true;
	}
	SelectAllItems(GetLinkedTree());
	RedrawOwner();
	return true;
}

bool VTreeViewArea::UpdateEditActionStates(IEditActionStates& ioCollection, IEditActionParent* inParentHandler) const
{
	// While nothing is edited a parent handler answers instead. Without a parent the states below
	// apply, and "clear" is the one a list selection can enable.
	if (!fEditor && inParentHandler) {
		inParentHandler->UpdateEditActionStates(ioCollection);
		return false;
	}
	sLONG start = 0, end = 0;
	if (fEditor)
		fEditor->GetSelection(start, end);
	const std::pair<const char*, bool> states[] = {
		{ "cut", fEditor && start < end },
		{ "copy", fEditor && start < end },
		{ "paste", fEditor && VScrap::GetPublicScrap().IsTextAvailable() },
		{ "clear", fEditor || fSelection.GetCount() > 0 },
		{ "selectAll", fEditor != nullptr },
	};
	bool found = false;
	// The call stands left of the || so that it runs for every entry; the other way round, the
	// first success would skip the rest.
	for (const auto& [name, enabled] : states)
		found = ioCollection.SetEditActionEnabled(name, enabled) || found;
	return found;
}
