/*
 * Binds a form variable that holds a list number to a tree view hosted in the object's frame.
 * Activate makes the view and, the first time, loads the description's list or else the list the
 * variable names; later activations attach what the variable holds by then. Draw and
 * RefreshAfterChange compare the variable with fFollowedValue and attach again only on a
 * difference. Edits, keys, fonts and drops reach the list through the view's area, which is null
 * until CreateView has run, so the methods test for it first.
 */
#include "forms/objects/VFormObject_Tree.h"

#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "language/datasources/VDataSource.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/objects/text/VQzTextFilterDelegate.h"
#include "runtime/memory/IEntryControlList.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/treeview/VTreeView.h"

#include "platform/base/VJSONValue.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VToolTipsManager.h"

#include <algorithm>
#include <utility>

using ulmo::VMouseEvent;
using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// The description's list as a list of the database, so that the language can number it.
VRefPtr<VTree> CopyIntoDatabase(const VTree& inList, VQzDatabase* inDatabase)
{
	// The list travels through a JSON value, so the copy is built anew in the given database. A
	// failed read yields a null reference, which Activate treats like a description without a
	// list.
	ulmo::VJSONValue description;
	inList.WriteToJSON(description);
	VRefPtr<VTree> copy(new VTree(inDatabase), false);
	if (!copy->ReadFromJSON(description))
		return VRefPtr<VTree>();
	copy->CopyDisplayProperties(inList);
	// GetChoiceListNumber reads this value, so the copy must carry it to answer with the same
	// number as the description's list.
	copy->SetCustomDataValue(inList.GetCustomDataValue());
	return copy;
}

// Null without tree services or without a database; Activate then shows its list unnumbered and
// leaves the variable alone.
VTreeCommands* RegistryOf(VQzDatabase* inDatabase)
{
	ITreeDatabaseServices* services = GetTreeDatabaseServices();
	return services && inDatabase ? services->GetTreeCommands(inDatabase) : nullptr;
}

struct TreeEditAction {
	const char* fName;
	EFormEditCommand fCommand;
};
// HandleAction searches this table by exact name. Undo and redo have no entry here, though
// DoEditCommand accepts them.
constexpr TreeEditAction kTreeEditActions[] = {
	{ "cut", EFormEditCommand::kCut },
	{ "copy", EFormEditCommand::kCopy },
	{ "paste", EFormEditCommand::kPaste },
	{ "clear", EFormEditCommand::kClear },
	{ "selectAll", EFormEditCommand::kSelectAll },
};

} // namespace

VFormObject_Tree::VFormObject_Tree(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormFrame_Base(inContext, inDescription, inPage, inSource)
{}

VFormObject_Tree::~VFormObject_Tree()
{
	// The view goes first: it lets go of the list it shows.
	SetHostedFrame(nullptr);
	fHeldList = nullptr;
}

// Null before CreateView, and also when the hosted frame is of another kind.
VTreeView* VFormObject_Tree::GetTreeView() const { return dynamic_cast<VTreeView*>(GetHostedFrame()); }

VTreeViewArea* VFormObject_Tree::GetTreeViewArea() const
{
	VTreeView* view = GetTreeView();
	return view ? view->GetArea() : nullptr;
}

ulmo::VStyledTextEditView* VFormObject_Tree::GetEditor() const
{
	VTreeViewArea* area = GetTreeViewArea();
	return area ? area->GetEditor() : nullptr;
}

void VFormObject_Tree::CreateView()
{
	if (GetHostedFrame())
		return;
	// These modes hold when the description has no entry controls. Modes 2 and 0, for example,
	// give a horizontal bar that hides while unneeded and no vertical bar.
	uint8_t horizontal = 1, vertical = 0;
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fEntryControl) {
		const EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		horizontal = fields.fModes[0];
		vertical = fields.fModes[1];
	}
	auto view = std::make_unique<VTreeView>(GetDatabase(), nullptr, horizontal != 0, vertical != 0);
	view->SetAutoHideHScrollbars(horizontal == 2, false);
	view->SetAutoHideVScrollbars(vertical == 2, false);
	view->SetOwner(this);
	SetHostedFrame(std::move(view));
	ApplyViewSettings();
	// Keeps the modes in the object too, where CopyFrom and SetScrollBars read them back.
	SetScrollModes(horizontal, vertical);
	SetWantsIdle(true);
}

void VFormObject_Tree::ApplyViewSettings()
{
	VTreeView* view = GetTreeView();
	if (!view)
		return;
	const VIObj object = MakeWidgetPaintObject();
	view->SetTransparent(object.fBackColor.GetCode() == kColorCodeTransparent);
	VTreeViewArea* area = view->GetArea();
	ObjectDescriptionRecord* record = GetRecord();
	if (record && record->fParts && record->fParts->fFontSpec) {
		const VLayoutObjectFontSpec& font = *record->fParts->fFontSpec;
		area->SetFontName(font.GetFontName());
		// The toolkit's face: bold 1, italic 2, underline 4.
		area->SetFontStyle(int32_t(font.fFace & 7));
		area->SetFontSize(font.fSize);
	}
	VIObj colored = object;
	// The object's own painter comes first, then the widget painter numbered 0; with neither, the
	// view keeps the colours it has.
	if (GCVI_Handler* painter = colored.fPainter ? colored.fPainter : GetWidgetPainter(0)) {
		ulmo::VColor text, back;
		painter->GetColors(colored, text, back);
		area->SetBackgroundColor(back);
		area->SetTextColor(text);
	}
	// The row height depends on the font, so this has to follow the name, style and size set
	// above.
	area->UpdateRowHeightFromFont(nullptr);
	// The editable setting is put on the list, not on the view, so a newly attached list needs
	// another pass through here. Without entry controls the list is editable.
	if (VTree* list = area->GetLinkedTree()) {
		const bool editable = record && record->fEntryControl ? GetEntryControlFields(record->fEntryControl).fEnterable : true;
		list->SetEditable(editable);
	}
}

void VFormObject_Tree::AttachList(int32_t inReference, bool inSetValue)
{
	// fFollowedValue is not updated here. If it is 5 and 8 is set, the next FollowVariable finds 8
	// different and attaches it again, which does not relink the view since that list is already
	// shown.
	if (inSetValue)
		SetLongValue(inReference);
	VRefPtr<VTree> list = GetTreeByListReference(inReference, GetDatabase());
	VTreeViewArea* area = GetTreeViewArea();
	if (list && area) {
		// A list already shown is not linked again, so attaching the same number leaves an open
		// edit alone.
		if (area->GetLinkedTree() != list.Get()) {
			// The edit is on an item of the list about to be replaced, so it is committed and
			// closed before the link changes.
			area->EndEdit(false, true);
			area->SetTree(list.Get());
		}
		area->ApplySelectionRequests(list.Get());
	}
	// Runs even when the number named no list; the settings then go to the list the view still
	// shows.
	ApplyViewSettings();
}

void VFormObject_Tree::CopyFrom(const VFormObject& inSource)
{
	VFormFrame_Base::CopyFrom(inSource);
	// Passing the cast object selects the tree overload; passing inSource would call this same
	// method again.
	if (const auto* tree = dynamic_cast<const VFormObject_Tree*>(&inSource))
		CopyFrom(*tree);
}

void VFormObject_Tree::CopyFrom(const VFormObject_Tree& inOther)
{
	SetScrollModes(inOther.GetHorizontalScrollMode(), inOther.GetVerticalScrollMode());
	fChangeCounter = inOther.fChangeCounter;
	fListRef = inOther.fListRef;
	// The copy's list comes from the other, not from its description.
	fLoaded = inOther.fLoaded;
	// Together with fLoaded this makes the copy behave as one already shown: its first Activate
	// attaches the variable's list instead of reading the description.
	fFollowedValue = inOther.fFollowedValue;
	if (fListRef != 0)
		fHeldList = GetTreeByListReference(fListRef, GetDatabase());
	if (inOther.GetTreeView()) {
		CreateView();
		BoundsChanged();
		// The view's bars as the other's, not as the description's.
		SetScrollBars(inOther.GetHorizontalScrollMode(), inOther.GetVerticalScrollMode(), false);
	}
	VTreeViewArea* area = GetTreeViewArea();
	const VTreeViewArea* otherArea = inOther.GetTreeViewArea();
	if (!area || !otherArea)
		return;
	// Both views link one and the same list, not a duplicate, so a change to its items concerns
	// both.
	if (VTree* list = otherArea->GetLinkedTree()) {
		area->SetTree(list);
		area->ApplySelectionRequests(list);
	}
	ApplyViewSettings();
	// Comes last: the expansion and selection need the list linked, and the other's font and
	// colours must replace those ApplyViewSettings has just taken from the description.
	area->CopyStateFrom(*otherArea);
}

void VFormObject_Tree::SetListReference(int32_t inReference)
{
	AttachList(inReference, true);
	// When the variable later names another list, FollowVariable moves the view but leaves this
	// number, so it can differ from the variable's value.
	fListRef = inReference;
}

void VFormObject_Tree::SetChoiceList(int32_t inNumber)
{
	fListRef = VTreeCommands::GetChoiceListReference(inNumber, GetDatabase());
	AttachList(fListRef, true);
}

int32_t VFormObject_Tree::GetChoiceListNumber() const
{
	VRefPtr<VTree> list = GetTreeByListReference(fListRef, GetDatabase());
	// The value is cut to a signed 16-bit number before it is widened again: 65537 gives 1, and
	// 65535 gives -1, the same answer as no list.
	return list ? int32_t(int16_t(list->GetCustomDataValue())) : -1;
}

void VFormObject_Tree::SelectFirstRow()
{
	VTreeViewArea* area = GetTreeViewArea();
	if (!area)
		return;
	// Rows count from 1. With no item there, nothing is selected.
	if (VRefPtr<VTreeItem> first = area->GetItemAtRow(1))
		area->GetSelection().SetSelected(first.Get(), true);
}

void VFormObject_Tree::Activate()
{
	// The view has to exist before any list is loaded, since the steps below hand the list to its
	// area.
	CreateView();
	BoundsChanged();
	// The description is read only once. Later activations go by the variable, so a list that a
	// method put there is not replaced by the description's.
	if (!fLoaded) {
		// The value as it stands, then the description's list or choice list.
		fLoaded = true;
		ObjectDescriptionRecord* record = GetRecord();
		const auto* described = record && record->fEntryControl ? static_cast<const VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)) : nullptr;
		if (described)
			fHeldList = CopyIntoDatabase(*described, GetDatabase());
		if (fHeldList) {
			// Shown even where no language numbers lists; the variable gets its number.
			if (VTreeViewArea* area = GetTreeViewArea())
				area->SetTree(fHeldList.Get());
			// The view already has its list at this point. Without a registry the reference is 0
			// and the variable keeps its old value.
			VTreeCommands* registry = RegistryOf(GetDatabase());
			fListRef = registry ? registry->GetListReference(fHeldList.Get()) : 0;
			if (fListRef != 0)
				SetLongValue(fListRef);
			ApplyViewSettings();
		} else {
			// The object has no list of its own here, so the variable alone decides and fListRef
			// stays as it was.
			AttachList(GetLongValue(), false);
		}
		SelectFirstRow();
		// Read after the variable may have been given the list's number, so that the next draw
		// does not take the object's own write for a change.
		fFollowedValue = GetLongValue();
	} else {
		fFollowedValue = GetLongValue();
		AttachList(fFollowedValue, false);
	}
	if (VTreeView* view = GetTreeView())
		view->UpdateLayout();
	Invalidate();
}

void VFormObject_Tree::DataSourceChanged()
{
	RefreshAfterChange(false);
	// Names VFormObject directly, so the call goes past VFormFrame_Base.
	VFormObject::DataSourceChanged();
}

void VFormObject_Tree::FollowVariable()
{
	// Before the first load, following the variable would attach its list ahead of the one in the
	// description.
	if (!fLoaded)
		return;
	const int32_t value = GetLongValue();
	if (value == fFollowedValue)
		return;
	// Recorded even if the number names no list: the view then keeps its list and the lookup is
	// not repeated at each draw.
	fFollowedValue = value;
	AttachList(value, false);
}

void VFormObject_Tree::Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags)
{
	FollowVariable();
	// Brings the layout up to date before painting, as FollowVariable may just have linked another
	// list.
	if (VTreeView* view = GetTreeView())
		view->UpdateLayout();
	VFormFrame_Base::Draw(inContext, inFlags);
	// Around the view: the border the description gives and the focus ring, as the painter
	// draws a field's frame.
	VIObj frame = MakeWidgetPaintObject();
	// Drawn after the view, so the border and ring lie over it.
	if (frame.fAppearance == kVIFieldFrame)
		(void)frame.Draw(inContext, inFlags, nullptr);
}

bool VFormObject_Tree::RefreshAfterChange(bool inForce)
{
	// The view follows the variable; the reference the object was given stays.
	FollowVariable();
	// This must test the counter before it is reset below.
	if (fChangeCounter > 0 || inForce)
		Invalidate();
	// Taken and reset in one step ahead of the view's update, so a change reported during that
	// update counts for the next pass.
	const int32_t counter = std::exchange(fChangeCounter, 0);
	if (VTreeView* view = GetTreeView()) {
		// A forced refresh with a count of 0 redraws the object and updates the layout, but does
		// not invalidate the rows.
		if (counter != 0)
			view->InvalidateRows();
		view->UpdateLayout();
	}
	return true;
}

void VFormObject_Tree::EditItem(int32_t inRow)
{
	VTreeViewArea* area = GetTreeViewArea();
	if (!area)
		return;
	// Both lookups can come back empty, for a row without an item or when nothing is selected; the
	// open edit is then committed and closed.
	VRefPtr<VTreeItem> item = inRow == -1 ? area->GetSelection().GetLastItem() : area->GetItemAtRow(inRow);
	if (item)
		area->BeginEdit(item.Get());
	else
		area->EndEdit(false, true);
}

void VFormObject_Tree::ScrollTo(int32_t inRow, bool inAlways)
{
	VTreeViewArea* area = GetTreeViewArea();
	if (!area)
		return;
	area->ScrollToRow(inRow, inAlways);
	area->RefreshOwner(false);
}

void VFormObject_Tree::GetScrollPosition(int32_t& outFirst, int32_t& outSecond) const
{
	outFirst = 0;
	outSecond = 0;
	VTreeViewArea* area = GetTreeViewArea();
	VTree* list = area ? area->GetLinkedTree() : nullptr;
	if (!list || !list->HasItems())
		return;
	const int32_t height = area->GetRowHeight();
	// Leaves both results at 0 instead of dividing by a zero height.
	if (height == 0)
		return;
	// A partly scrolled row counts as the next one.
	const int32_t top = int32_t(area->GetVirtualY());
	// With rows 20 high, a top of 40 gives 40 / 20 + 1 = 3. A top of 50 cuts through row 3, so the
	// remainder adds one and the answer is 4.
	outFirst = top / height + (top % height != 0 ? 1 : 0) + 1;
}

void VFormObject_Tree::SetScrollBars(int32_t inHorizontal, int32_t inVertical, bool inFlag)
{
	VFormFrame_Base::SetScrollBars(inHorizontal, inVertical, inFlag);
	VTreeView* view = GetTreeView();
	if (!view)
		return;
	// The modes are read back as the base class keeps them, not taken from the arguments.
	const uint8_t horizontal = GetHorizontalScrollMode(), vertical = GetVerticalScrollMode();
	view->AllowHScroll(horizontal != 0, true);
	view->AllowVScroll(vertical != 0, true);
	view->SetAutoHideHScrollbars(horizontal == 2, true);
	view->SetAutoHideVScrollbars(vertical == 2, true);
	// The widest row counts only where the view scrolls sideways.
	view->GetArea()->SetLayoutStale();
	view->UpdateLayout();
	view->Redraw();
}

void VFormObject_Tree::GetScrollBarVisibility(bool& outHorizontal, bool& outVertical) const
{
	VTreeView* view = GetTreeView();
	outHorizontal = view && view->IsHScrollBarVisible();
	outVertical = view && view->IsVScrollBarVisible();
}

void VFormObject_Tree::SetFontName(const VString& inName)
{
	// The name goes into the description first because ApplyViewSettings reads the font from
	// there. Without a record or its parts nothing is stored, and the name does not reach the
	// view.
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts) {
		if (!record->fParts->fFontSpec)
			record->fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
		record->fParts->fFontSpec.Mutable()->fName = inName;
	}
	ApplyViewSettings();
	Invalidate();
}

void VFormObject_Tree::SetFontSize(int32_t inSize)
{
	// A size of 0 or less is not stored; the view just gets its present settings again.
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts && inSize > 0) {
		if (!record->fParts->fFontSpec)
			record->fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
		// The size is stored in 16 bits, so 70000 is held at 65535 instead of wrapping round to
		// 4464.
		record->fParts->fFontSpec.Mutable()->fSize = uint16_t(std::min(inSize, 0xFFFF));
	}
	ApplyViewSettings();
	Invalidate();
}

void VFormObject_Tree::SetFontStyle(int32_t inStyle)
{
	if (ObjectDescriptionRecord* record = GetRecord(); record && record->fParts) {
		if (!record->fParts->fFontSpec)
			record->fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
		// Only the three low bits count: a style of 13 becomes 5, which is bold and underline.
		record->fParts->fFontSpec.Mutable()->SetFace(uint16_t(inStyle & 7), 7);
	}
	ApplyViewSettings();
	Invalidate();
}

bool VFormObject_Tree::UpdateTip(int16_t inX, int16_t inY)
{
	VTreeView* view = GetTreeView();
	VTreeViewArea* area = view ? view->GetArea() : nullptr;
	if (!area)
		return false;
	ulmo::VRect rect;
	VString text;
	// The area expects a point relative to the view. With the object's corner at 100, 50, the form
	// point 120, 75 becomes 20, 25.
	if (!area->GetTipAtPoint({ double(inX - fRect.fLeft), double(inY - fRect.fTop) }, rect, text) || text.IsEmpty())
		return false;
	ulmo::VToolTipsManager::Get().ShowTip(view, ulmo::VRect::FromSize(0, 0, view->GetWidth(), view->GetHeight()), text);
	return true;
}

void VFormObject_Tree::WindowActivationChanged(bool inActive, bool)
{
	if (!inActive)
		if (VTreeViewArea* area = GetTreeViewArea())
			area->EndEdit(false, true);
}

void VFormObject_Tree::OnDeactivate()
{
	// The edit is committed while the view is still in its window; only then is the view taken
	// out.
	if (VTreeViewArea* area = GetTreeViewArea())
		area->EndEdit(false, true);
	if (VTreeView* view = GetTreeView())
		view->SetWindow(nullptr);
}

void VFormObject_Tree::Deactivate()
{
	OnDeactivate();
	VFormFrame_Base::Deactivate();
}

void VFormObject_Tree::Idle()
{
	if (VTreeViewArea* area = GetTreeViewArea())
		area->Idle();
}

bool VFormObject_Tree::MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	VTreeView* view = GetTreeView();
	if (!view)
		return false;
	const double step = inSmooth ? 1 : 12;
	// The deltas change sign and lose their fraction: 1.5 becomes -18 in notches, but -1 when
	// smooth. A smooth delta below 1 therefore scrolls by 0.
	const bool moved = view->Scroll(0, ulmo::sLONG(-inDeltaX * step), ulmo::sLONG(-inDeltaY * step), true);
	if (moved) {
		view->AdjustScrollbarsState(true);
		Invalidate();
	}
	return moved;
}

void VFormObject_Tree::GetSelection(int32_t& outStart, int32_t& outEnd) const
{
	ulmo::VStyledTextEditView* editor = GetEditor();
	if (!editor) {
		// Without an edit going on, the base class answers.
		VFormFrame_Base::GetSelection(outStart, outEnd);
		return;
	}
	ulmo::sLONG start = 0, end = 0;
	editor->GetSelection(start, end);
	editor->RangeToUniform(start, end);
	// The editor counts from 0 and the answer from 1, so a caret before the first character gives
	// 1 and 1.
	outStart = start + 1;
	outEnd = end + 1;
}

bool VFormObject_Tree::GetText(VString& outText) const
{
	ulmo::VStyledTextEditView* editor = GetEditor();
	if (!editor) {
		outText.Clear();
		return false;
	}
	editor->GetText(outText);
	return true;
}

void VFormObject_Tree::SetText(const VString& inText, bool inQuiet)
{
	ulmo::VStyledTextEditView* editor = GetEditor();
	if (!editor)
		return;
	if (inQuiet) {
		// The guard lives to the end of this branch and so covers the text change; no redraw of
		// the object is requested either.
		ulmo::VNoDrawStyledTextEdit quiet(editor);
		editor->SetText(inText);
	} else {
		editor->SetText(inText);
		Invalidate();
	}
}

bool VFormObject_Tree::IsStyledView() const
{
	ulmo::VStyledTextEditView* editor = GetEditor();
	return editor && editor->IsStyled();
}

bool VFormObject_Tree::IsMultilineView() const
{
	ulmo::VStyledTextEditView* editor = GetEditor();
	return editor && editor->IsMultiLine();
}

std::vector<uint32_t> VFormObject_Tree::GetFormKeys() const
{
	std::vector<uint32_t> keys{ 9 };
	VTreeViewArea* area = GetTreeViewArea();
	// Return is kept from the form only in mode 2, where the view uses it. Without a view, both
	// keys belong to the form.
	if (!area || area->GetReturnKeyMode() != 2)
		keys.push_back(13);
	return keys;
}

void VFormObject_Tree::GetDropPosition(int32_t& outRow, int32_t& outColumn) const
{
	outRow = -1;
	outColumn = -1;
	if (VTreeViewArea* area = GetTreeViewArea())
		area->GetDropRow(outRow, outColumn);
}

bool VFormObject_Tree::Commit(bool inClose)
{
	if (VTreeViewArea* area = GetTreeViewArea())
		area->EndEdit(false, inClose);
	return true;
}

int32_t VFormObject_Tree::KeyDown(uint32_t inKey, uint32_t inModifiers)
{
	VTreeView* view = GetTreeView();
	if (!view || IsInactive())
		return kKeyNotHandled;
	// The form's keys go to the form unless an edit takes them.
	const std::vector<uint32_t> formKeys = GetFormKeys();
	if (!GetEditor() && std::find(formKeys.begin(), formKeys.end(), inKey) != formKeys.end())
		return kKeyNotHandled;
	// Set before the key is dispatched, so that code asking the event manager for modifiers during
	// the key gets those of this key.
	ulmo::VEventMgr::SetModifiers(inModifiers);
	const bool handled = view->DoKeyDown(ulmo::VKeyEvent::FromPaneKey(inKey, inModifiers));
	Invalidate();
	return handled ? kKeyHandled : kKeyNotHandled;
}

bool VFormObject_Tree::OnFocusLost()
{
	// Committed first, so the typed text is in the list before the base class handles the loss of
	// focus.
	Commit(true);
	return VFormFrame_Base::OnFocusLost();
}

bool VFormObject_Tree::CommitTypedValue() { return Commit(true); }

bool VFormObject_Tree::DoEditCommand(EFormEditCommand inCommand)
{
	VTreeViewArea* area = GetTreeViewArea();
	if (!area)
		return false;
	// Undo and redo give no result and count as done; the other commands report their own.
	bool done = true;
	switch (inCommand) {
		case EFormEditCommand::kUndo: area->Undo(); break;
		case EFormEditCommand::kRedo: area->Redo(); break;
		case EFormEditCommand::kCut: done = area->Cut(); break;
		case EFormEditCommand::kCopy: done = area->Copy(); break;
		case EFormEditCommand::kPaste: done = area->Paste(); break;
		case EFormEditCommand::kClear: done = area->Clear(); break;
		case EFormEditCommand::kSelectAll: done = area->SelectAll(); break;
	}
	Invalidate();
	return done;
}

bool VFormObject_Tree::HandleAction(const VString& inAction)
{
	// The base class has the first say, so an action it handles does not reach the table.
	if (VFormObject::HandleAction(inAction))
		return true;
	for (const TreeEditAction& edit : kTreeEditActions)
		if (inAction == edit.fName) {
			(void)DoEditCommand(edit.fCommand);
			// The action counts as handled even when the command itself reports that it did
			// nothing.
			return true;
		}
	return false;
}

void VFormObject_Tree::UpdateActionStates(VQzActionUIStateCollection& ioCollection)
{
	// Without the focus the collection is left untouched, so this object does not overwrite the
	// states set for the one that has it.
	if (!HasFocus())
		return;
	VTreeViewArea* area = GetTreeViewArea();
	if (!area) {
		VFormObject::UpdateActionStates(ioCollection);
		return;
	}
	// The view's states go into the collection; without an editor the object's own handler
	// answers.
	class VTreeActionStates : public IEditActionStates, public IEditActionParent {
	public:
		VTreeActionStates(VFormObject_Tree& inObject, VQzActionUIStateCollection& ioCollection)
			: fObject(inObject)
			, fCollection(ioCollection)
		{}
		bool SetEditActionEnabled(const char* inAction, bool inEnabled) override
		{
			const VString action(inAction);
			// An action the collection does not list is not added to it; false tells the view so.
			if (fCollection.Find(action) == fCollection.end())
				return false;
			fCollection.SetActionEnabled(action, inEnabled);
			return true;
		}
		// The qualified name reaches the base class's version. A plain call would enter this
		// class's override again and come back here without end.
		void UpdateEditActionStates(IEditActionStates&) override { fObject.VFormObject::UpdateActionStates(fCollection); }

	private:
		VFormObject_Tree& fObject;
		VQzActionUIStateCollection& fCollection;
	};
	// One local object plays both roles, so the area must not keep either pointer beyond this
	// call.
	VTreeActionStates states(*this, ioCollection);
	(void)area->UpdateEditActionStates(states, &states);
}

// --- ITreeViewOwner

void VFormObject_Tree::TriggerAction(int32_t inCode) { SignalEvent(inCode); }

bool VFormObject_Tree::IsDraggable() const
{
	ObjectDescriptionRecord* record = GetRecord();
	return record && record->fDragDrop.fDragEnabled;
}

int32_t VFormObject_Tree::SignalBeginDrag(const VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, int32_t& ioEffects) { return RaiseBeginDragOver(*this, inEvent, inDrag, ioEffects); }

void VFormObject_Tree::PrepareDragStart()
{
	// An edit in progress ends with the drag.
	Commit(true);
}

// Hands over to the free function of the same name with this object as the source; the leading ::
// keeps the call from resolving to this member.
void VFormObject_Tree::PutDragSourceInScrap(const VMouseEvent& inEvent, ulmo::VScrap& ioScrap, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2)
{
	::PutDragSourceInScrap(inEvent, ioScrap, *this, inRow, inFlags, inExtra1, inExtra2);
}

std::unique_ptr<ulmo::ITextFilterDelegate> VFormObject_Tree::NewEntryFilterDelegate(VString& outTemplate)
{
	ObjectDescriptionRecord* record = GetRecord();
	// Null means that there is no entry filter; outTemplate is then left as it came in.
	if (!record || !record->fParts || record->fParts->GetEntryFilter().IsEmpty())
		return nullptr;
	auto delegate = std::make_unique<VQzTextFilterDelegate>();
	// Setting the filter is also what yields the template. Without a form context the delegate
	// gets no language context.
	outTemplate = delegate->SetFilter(record->fParts->GetEntryFilter(), fContext ? fContext->GetLanguageContext() : nullptr, 0);
	return delegate;
}

bool VFormObject_Tree::GetOwnerVariableName(VString& outName) const
{
	ObjectDescriptionRecord* record = GetRecord();
	// Only an object described as a variable has a name to give; for others the name is emptied,
	// so no old text remains in it.
	if (!record || record->fHeader.fKind != kRecordKindVariable || !record->fParts) {
		outName.Clear();
		return false;
	}
	outName = record->fParts->fVariableName;
	return true;
}

// --- IDropable

bool VFormObject_Tree::IsDroppable() const
{
	ObjectDescriptionRecord* record = GetRecord();
	// Asked again at each stage of a drag, because the object may become inactive while one is
	// under way.
	return record && record->fDragDrop.fDropEnabled && !IsInactive();
}

int32_t VFormObject_Tree::RaiseDragEvent(int32_t inEvent, const VMouseEvent& inMouse, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect)
{
	int32_t element = -1, process = 0;
	// The source is null when the drag comes from no object that can be found; the context still
	// records that.
	VFormObject* source = inDrag ? FindDragSourceObject(*inDrag->GetScrap(), fContext, element, &process) : nullptr;
	VRefPtr<VDragContext> context(new VDragContext(inMouse, inDrag, int32_t(ioEffect), nullptr), false);
	context->SetSource(source, element, process);
	int32_t row = -1, column = -1;
	GetDropPosition(row, column);
	// GetDropPosition gives the row first, while the context takes the column first.
	context->SetDropPosition(column, row);
	int32_t answer = 0;
	{
		// The block limits how long the context is current: just for the event, and no longer when
		// the action is read below.
		StCurrentDragContext current(context.Get());
		answer = SignalEvent(inEvent);
	}
	// A method run by the event may have changed the action, so the context's value replaces the
	// caller's effect.
	ioEffect = context->GetAction();
	return answer;
}

bool VFormObject_Tree::DoCanAcceptDrag(const VMouseEvent&, ulmo::VDragAndDrop*) { return IsDroppable() && GetTreeViewArea() != nullptr; }

void VFormObject_Tree::DoDragEnter(const VMouseEvent& inEvent, ulmo::VDragAndDrop*, ulmo::sLONG& ioEffect)
{
	if (VTreeViewArea* area = GetTreeViewArea())
		area->ClearDragItems(inEvent);
	if (!IsDroppable())
		ioEffect = ulmo::kDragEffectNone;
}

void VFormObject_Tree::DoDragOver(const VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect)
{
	VTreeViewArea* area = GetTreeViewArea();
	if (!area || !IsDroppable()) {
		ioEffect = ulmo::kDragEffectNone;
		return;
	}
	// The area takes an int32_t by reference, which an sLONG of another type could not bind to, so
	// the effect goes through a local.
	int32_t effect = int32_t(ioEffect);
	// Comes before the event because RaiseDragEvent asks the area for the drop row that this
	// tracking updates.
	area->TrackDragOver(inEvent, effect);
	ioEffect = effect;
	// "onDragOver" refuses the drop with a negative answer.
	if (ioEffect != ulmo::kDragEffectNone && RaiseDragEvent(kFormEventDragOver, inEvent, inDrag, ioEffect) < 0)
		ioEffect = ulmo::kDragEffectNone;
	Invalidate();
}

void VFormObject_Tree::DoDragLeave(const VMouseEvent& inEvent, ulmo::VDragAndDrop*)
{
	if (VTreeViewArea* area = GetTreeViewArea())
		area->EndDragOver(inEvent);
	Invalidate();
}

void VFormObject_Tree::DoReceiveDrag(const VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect)
{
	VTreeViewArea* area = GetTreeViewArea();
	if (!area || !IsDroppable()) {
		ioEffect = ulmo::kDragEffectNone;
		return;
	}
	int32_t effect = int32_t(ioEffect);
	area->AcceptDrop(inEvent, effect);
	ioEffect = effect;
	// A drop the view refused raises no event. Unlike in DoDragOver, the event's answer is not
	// used, though the action it leaves still becomes the effect.
	if (ioEffect != ulmo::kDragEffectNone)
		(void)RaiseDragEvent(kFormEventDrop, inEvent, inDrag, ioEffect);
	Invalidate();
}

ulmo::IScrollable* VFormObject_Tree::GetScrollableInterface() { return VTreeView::AsScrollable(GetTreeView()); }

VTreeViewArea* FindTreeViewOfObject(const VFormContext* inContext, const VString& inName, bool inByVariable)
{
	if (!inContext)
		return nullptr;
	for (VFormObjectIterator it(inContext, nullptr); it.Current(); it.NextFormObject()) {
		VFormObject* object = it.CurrentObject();
		if (!object)
			continue;
		bool matches;
		if (inByVariable) {
			ObjectDescriptionRecord* record = object->GetRecord();
			const bool variable = record && record->fHeader.fKind == kRecordKindVariable && record->fParts;
			matches = (variable ? record->fParts->fVariableName : VString()) == inName;
		} else {
			matches = object->GetName() == inName;
		}
		if (!matches)
			continue;
		// A match that is not a tree does not end the search, so a tree further on with the same
		// name is still found. The first matching tree decides, and its answer is null while it
		// has no view.
		if (auto* tree = dynamic_cast<VFormObject_Tree*>(object))
			return tree->GetTreeViewArea();
	}
	return nullptr;
}
