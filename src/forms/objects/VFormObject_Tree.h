#pragma once

// A hierarchical list on a shown form: its variable holds a list reference number, and the
// object shows the list of that number in a tree view it owns over its rectangle. It passes
// the form's font, colours and the list's editable setting to the view, forwards edit
// commands, focus and drops to it, and re-binds the view when the variable names another
// list. The view reports what the user did as the object's form events; drags from the view
// begin with "onBeginDragOver" and describe the object in the drag's scrap.

#include "forms/objects/VFormFrame_Base.h"

#include "platform/panes/IDropable.h"
#include "widgets/treeview/ITreeViewOwner.h"

#include <vector>

class VTree;
class VTreeView;
class VTreeViewArea;

class VFormObject_Tree final : public VFormFrame_Base, public ITreeViewOwner {
public:
	VFormObject_Tree(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_Tree() override;
	const char* GetClassName() const override { return "VFormObject_Tree"; }

	// --- The view
	// Makes the view (once): the scroll modes of the description's entry controls, the view
	// over the window rectangle, then the settings.
	void CreateView();
	// Transparency, font, colours and the list's editable setting to the view.
	void ApplyViewSettings();
	VTreeView* GetTreeView() const;
	VTreeViewArea* GetTreeViewArea() const;
	ulmo::VStyledTextEditView* GetEditor() const;

	// A copy takes the other's scroll modes, change count and list number (holding that list
	// until it dies), a view when the other has one, showing the other's list in the other's
	// state (expansion, selection, scroll position, font and colours).
	void CopyFrom(const VFormObject_Tree& inOther);
	// A duplicate takes the base state, then, from a tree, the above.
	void CopyFrom(const VFormObject& inSource) override;

	// --- The list
	// Shows the list registered under the number (the value set to it first when asked); a
	// number that names no list leaves the view on its list.
	void AttachList(int32_t inReference, bool inSetValue);
	void SetListReference(int32_t inReference);
	int32_t GetListReference() const { return fListRef; }
	// The database's choice list of the number (a new list the language holds).
	void SetChoiceList(int32_t inNumber);
	// The custom data value of the list under the reference; -1 without one.
	int32_t GetChoiceListNumber() const;
	// The view follows the variable when its value changed; redrawn when the view changed or
	// when forced.
	bool RefreshAfterChange(bool inForce);

	// --- What the commands ask
	// -1: the last selected item; else the item at the row. No item ends the edit committing.
	void EditItem(int32_t inRow);
	void ScrollTo(int32_t inRow, bool inAlways);
	// The first visible row (1-based; 0 for an empty list); the second is 0.
	void GetScrollPosition(int32_t& outFirst, int32_t& outSecond) const;
	// Tab, and Return unless Return double-clicks in the view.
	std::vector<uint32_t> GetFormKeys() const override;
	void GetDropPosition(int32_t& outRow, int32_t& outColumn) const;
	// The modes kept, then the view's bars: allowed unless 0, hidden while not needed for 2.
	void SetScrollBars(int32_t inHorizontal, int32_t inVertical, bool inFlag) override;
	// Whether each bar shows now; both false without a view.
	void GetScrollBarVisibility(bool& outHorizontal, bool& outVertical) const;
	// Stored in the description's font, then given to the view.
	void SetFontName(const ulmo::VString& inName) override;
	void SetFontSize(int32_t inSize);
	void SetFontSize(uint16_t inSize) override { SetFontSize(int32_t(inSize)); }
	// Bold 1, italic 2, underline 4.
	void SetFontStyle(int32_t inStyle);
	void SetFontStyle(uint8_t inStyle) override { SetFontStyle(int32_t(inStyle)); }
	// The row's tip under a form point, shown over the object; false when the row has none.
	bool UpdateTip(int16_t inX, int16_t inY) override;
	// The window going inactive ends an edit, committing it.
	void WindowActivationChanged(bool inActive, bool inFocusChange) override;
	// The form stops showing the object (Deactivate): an edit ends committing and the view
	// leaves the window, kept for the next Activate.
	void OnDeactivate();
	// The view's idle work: a slow second click on the selected item opens its edit.
	void Idle() override;
	// Scrolls the rows, 12 pixels a notch unless smooth.
	bool MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth) override;

	// --- The in-place editor's text and selection (none without an edit going on)
	void GetSelection(int32_t& outStart, int32_t& outEnd) const override;
	bool GetText(ulmo::VString& outText) const;
	void SetText(const ulmo::VString& inText, bool inQuiet);
	bool HasView() const { return GetEditor() != nullptr; }
	bool IsStyledView() const;
	bool IsMultilineView() const;
	// Ends an edit in progress without cancelling it. Always true.
	bool Commit(bool inClose);

	// --- Form object
	void Activate() override;
	void Deactivate() override;
	void DataSourceChanged() override;
	int32_t KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	bool OnFocusLost() override;
	bool CommitTypedValue() override;
	bool DoEditCommand(EFormEditCommand inCommand) override;
	bool HandleAction(const ulmo::VString& inAction) override;
	void UpdateActionStates(VQzActionUIStateCollection& ioCollection) override;
	bool ComputeBestSize(int16_t&, int16_t&) override { return false; }
	// A method may have set the variable to another list: the view follows it first.
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;

	// --- ITreeViewOwner
	ulmo::VString GetName() const override { return VFormObject::GetName(); }
	using VFormObject_Control::TriggerAction;
	void TriggerAction(int32_t inCode) override;
	void InvalidateFormObject() override { Invalidate(); }
	// The form has no refresh pass after its actions: a change of the list (a method's, say)
	// asks for the form's next draw itself.
	void IncrementChangeCounter() override
	{
		++fChangeCounter;
		Invalidate();
	}
	int32_t GetChangeCounter() const { return fChangeCounter; }
	bool IsDraggable() const override;
	int32_t SignalBeginDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, int32_t& ioEffects) override;
	void PrepareDragStart() override;
	void PutDragSourceInScrap(const ulmo::VMouseEvent& inEvent, ulmo::VScrap& ioScrap, int32_t inRow, int32_t inFlags, int32_t inExtra1, int32_t inExtra2) override;
	std::unique_ptr<ulmo::ITextFilterDelegate> NewEntryFilterDelegate(ulmo::VString& outTemplate) override;
	VFormContext* GetOwnerFormContext() const override { return fContext; }
	bool IsOwnerActivated() const override { return fLoaded; }
	bool IsOwnerHidden() const override { return IsHidden(); }
	bool OwnerHasFocus() const override { return HasFocus(); }
	bool GetOwnerVariableName(ulmo::VString& outName) const override;

	// --- IDropable: the view tracks the drag first, then the object raises "onDragOver" and
	// "onDrop" with the drag context current. A drop is taken only when the description allows
	// drops on the object.
	bool DoCanAcceptDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag) override;
	void DoDragEnter(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoDragOver(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	void DoDragLeave(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag) override;
	void DoReceiveDrag(const ulmo::VMouseEvent& inEvent, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect) override;
	ulmo::IScrollable* GetScrollableInterface() override;

private:
	// The first row's item becomes selected.
	void SelectFirstRow();
	// The event with a drag context for the drag, the drop row recorded in it; its answer.
	int32_t RaiseDragEvent(int32_t inEvent, const ulmo::VMouseEvent& inEvent2, ulmo::VDragAndDrop* inDrag, ulmo::sLONG& ioEffect);
	bool IsDroppable() const;

	int32_t fChangeCounter = 0;
	int32_t fListRef = 0;
	// The list of the description (copied into the form's database), held by the object.
	ulmo::VRefPtr<VTree> fHeldList;
	bool fLoaded = false;
	// The variable's value the view last followed.
	int32_t fFollowedValue = 0;
	// The view shows the list the variable names when the value changed since the last look.
	void FollowVariable();
};

// The view of the tree object of the form context named so (by variable: whose description
// names that variable); null for a null context or when the first such object is no
// hierarchical list.
VTreeViewArea* FindTreeViewOfObject(const VFormContext* inContext, const ulmo::VString& inName, bool inByVariable);
