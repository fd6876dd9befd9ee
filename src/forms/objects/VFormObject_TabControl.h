#pragma once

// A tab control: a row of tabs titled by the top-level items of a hierarchical list, its value
// the selected tab counted from 1. The titles come from the description's list, else from the
// list whose reference its variable holds; the object follows that list as one of its display
// links (list commands naming the object select its tab). Bound to a number or an array, it
// writes the selected tab there. With the standard action "gotoPage" a click on tab n turns the
// form to page n, and the selected tab follows the form's current page.

#include "forms/objects/VFormObject_Control.h"
#include "widgets/hierlist/VTreeDisplayLink.h"
#include "widgets/painters/VIObjInfoBlocks.h"

class VFormObject_TabControl final : public VFormObject_Control, public IDisplayLink {
public:
	VFormObject_TabControl(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	~VFormObject_TabControl() override;
	const char* GetClassName() const override { return "VFormObject_TabControl"; }

	// --- Value
	int32_t GetValue() const { return fValue; }
	// The selected tab (from 1), written to the data source that holds it; redrawn, the strip
	// scrolled at the next draw to show it.
	void SetValue(int32_t inValue);
	// Value changes not drawn yet.
	int32_t GetChangeCount() const { return fChangeCount; }
	// Whether the variable holds the titles' list reference rather than the selected tab.
	bool IsListReferenceBound() const;
	// The list of the titles: the description's, else the one the variable names; null when
	// there is none.
	ulmo::VRefPtr<VTree> GetTabsList() const;
	// The titles again from the list, and the link moved to it; unless the value came from
	// the description's default, a selection the list remembers (made while no object showed
	// it) becomes the value.
	void LoadTabs(bool inTakeListSelection = true);
	// The tab the description's default value selects at loading; 0 when it names none.
	int32_t GetDefaultTab() const;
	// The tab of the first item the list remembers selected, by reference or by position;
	// the list then forgets its selection. Nothing when it remembers none.
	void SelectFromList(VTree* inList);
	// The selected tab from the data source (a number, or an array's current element), then,
	// for "gotoPage", from the form's current page (again at the first draw after the page
	// turned).
	void SyncValueFromSource();
	bool IsGotoPage() const;
	// The next draw shows the selected tab: the first time, over a strip laid out anew from
	// its first tab; after that as a value change.
	void MarkTabsChanged();
	// Bound to a list variable: the titles of the list it names now (at activation, at a
	// change of the source, at each draw).
	void FollowListVariable();

	// --- Form object
	void Activate() override;
	void DataSourceChanged() override;
	VIObj MakeWidgetPaintObject() const override;
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	void MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount) override;
	// A click on a tab selects it, raises onClick (onDoubleClick for a second click) and runs
	// the action; a click beside the tabs does nothing.
	void MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers) override;
	int32_t KeyDown(uint32_t, uint32_t) override { return kKeyNotHandled; }
	void GetDescriptionJSONBase(ulmo::VJSONObject& ioJSON) const override;
	// "gotoPage" (its arguments dropped: the tab clicked gives the page), the one standard
	// action a tab control takes; any other name leaves it without one.
	void SetActionName(const ulmo::VString& inName) override;
	// The control's settings and the selected tab.
	void CopyFrom(const VFormObject& inSource) override;
	// A tab control that turns pages stays enabled whatever the state of "gotoPage"; one of
	// another action (a form file's) follows its action's state as any object does.
	bool ApplyActionStates(const VQzActionUIStateCollection& inCollection) override;

	// --- IDisplayLink
	void NotifyTreeChanged(VTree* inTree, VTreeItem* inItem, int32_t inCode, int32_t inExtra) override;
	EKind GetDisplayLinkKind() const override { return eKindTabControl; }
	bool GetLinkObjectName(ulmo::VString& outName) const override;
	VFormContext* GetLinkFormContext() const override { return GetContext(); }
	bool IsLinkActivated() const override { return IsActivated(); }
	bool IsLinkHidden() const override { return IsHidden(); }
	bool LinkHasFocus() const override { return HasFocus(); }
	int32_t GetLinkValue() const override { return fValue; }
	void SetLinkValue(int32_t inValue) override { SetValue(inValue); }

private:
	// The tab the value gives in the source's kind; false when the source holds none.
	bool ReadSourceValue(int32_t& outValue) const;
	void WriteSourceValue(int32_t inValue);

	int32_t fValue = 1;
	int32_t fChangeCount = 0;
	// Marked once: later marks count as value changes.
	bool fTitlesMarked = false;
	// Other titles since the last draw: the strip starts again from its first tab.
	bool fTitlesChanged = false;
	int32_t fClickCount = 1;
	// The form's page the value last followed.
	int32_t fFollowedPage = 0;
	bool fPressed = false;
	mutable VI_TabInfoBlock fTabs;
};
