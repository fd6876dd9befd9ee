#include "forms/objects/VFormObject_TabControl.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/saisierec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "language/datasources/VDataSource.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/GCVI_Handler.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/treeview/VTreeView.h"

#include "platform/base/VJSONObject.h"

#include <algorithm>
#include <string>

using namespace ulmo;

namespace {

// The labels' placement of the description: 9 below the page, else above.
constexpr sLONG kTabsBelow = 9;

constexpr const char* kGotoPage = "gotoPage";

// Whether an action names "gotoPage", whatever its "?" arguments.
bool IsGotoPageAction(const VString& inAction)
{
	const VIndex mark = inAction.FindUniChar('?');
	return (mark > 0 ? inAction.GetSubString(1, mark - 1) : inAction) == VString(kGotoPage);
}

// The source's value when it is an array of one dimension, with its count.
bool LoadTabArray(VDataSource* inSource, LanguageValue& outCell, int32_t& outCount)
{
	int32_t current = 0;
	return inSource && inSource->GetValue(outCell) == 0 && outCell.fKind != lkTwoDimArray && GetArrayCountAndCurrent(outCell, &outCount, &current);
}

} // namespace

VFormObject_TabControl::VFormObject_TabControl(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource)
	: VFormObject_Control(inContext, inDescription, inPage, inSource)
{}

VFormObject_TabControl::~VFormObject_TabControl()
{
	// The list stops telling this object of its changes before the object goes.
	SetTree(nullptr);
}

bool VFormObject_TabControl::IsGotoPage() const { return IsGotoPageAction(GetAction()); }

bool VFormObject_TabControl::IsListReferenceBound() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	return !(record && record->fEntryControl && GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset));
}

VRefPtr<VTree> VFormObject_TabControl::GetTabsList() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	if (record && record->fEntryControl)
		if (auto* list = static_cast<VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)))
			return VRefPtr<VTree>(list);
	int32_t reference = 0;
	if (!fSource || fSource->GetLong(reference) != 0 || reference == 0)
		return VRefPtr<VTree>();
	return GetTreeByListReference(reference, GetDatabase());
}

void VFormObject_TabControl::LoadTabs(bool inTakeListSelection)
{
	VRefPtr<VTree> list = GetTabsList();
	if (list.Get() != GetLinkedTree())
		fTitlesChanged = true;
	SetTree(list.Get());
	if (inTakeListSelection)
		SelectFromList(list.Get());
	Invalidate();
}

int32_t VFormObject_TabControl::GetDefaultTab() const
{
	const ObjectDescriptionRecord* record = GetRecord();
	if (!record || !record->fParts || record->fParts->GetDefaultValue().IsEmpty())
		return 0;
	return std::max<int32_t>(0, record->fParts->GetDefaultValue().GetLong());
}

void VFormObject_TabControl::SelectFromList(VTree* inList)
{
	if (!inList)
		return;
	int32_t value = 0;
	if (inList->HasRememberedReferences() && inList->CountSelectedReferences() > 0) {
		// A tab is a top-level item: a sub-item names none.
		const int32_t reference = inList->GetSelectedReference(1);
		if (reference != -1)
			if (VRefPtr<VTreeItem> item = FindTreeItemByReference(inList, reference))
				value = inList->GetItemPosition(item.Get());
	} else if (inList->HasRememberedPositions() && inList->CountSelectedPositions() > 0) {
		value = inList->GetSelectedPosition(1);
	} else {
		return;
	}
	// The display properties stay: other views of the list read them.
	inList->ClearSelection();
	if (value > 0 && value <= inList->GetCount())
		SetValue(value);
}

bool VFormObject_TabControl::ReadSourceValue(int32_t& outValue) const
{
	if (!fSource || IsListReferenceBound())
		return false;
	StLanguageValue cell;
	int32_t count = 0;
	if (LoadTabArray(fSource.Get(), cell.Get(), count)) {
		outValue = GetArrayCurrentElement(cell.Get());
		return true;
	}
	return fSource->GetLong(outValue) == 0;
}

void VFormObject_TabControl::WriteSourceValue(int32_t inValue)
{
	if (!fSource || IsListReferenceBound())
		return;
	StLanguageValue cell;
	int32_t count = 0;
	if (LoadTabArray(fSource.Get(), cell.Get(), count)) {
		if (GetArrayCurrentElement(cell.Get()) == inValue)
			return;
		SetArrayCurrentElement(cell.Get(), inValue);
		(void)fSource->SetValue(cell.Get(), int32_t(fSource->GetOptionFlags() | VDataSource::kHandOver));
		return;
	}
	int32_t held = 0;
	if (fSource->GetLong(held) != 0 || held != inValue)
		(void)fSource->SetLong(inValue);
}

void VFormObject_TabControl::SetValue(int32_t inValue)
{
	if (inValue < 1)
		return;
	WriteSourceValue(inValue);
	if (inValue == fValue)
		return;
	fValue = inValue;
	++fChangeCount;
	Invalidate();
}

void VFormObject_TabControl::MarkTabsChanged()
{
	if (!fTitlesMarked)
		fTitlesChanged = true;
	else
		++fChangeCount;
	fTitlesMarked = true;
	Invalidate();
}

void VFormObject_TabControl::SyncValueFromSource()
{
	int32_t value = 0;
	if (ReadSourceValue(value) && value > 0 && value != fValue) {
		fValue = value;
		++fChangeCount;
		Invalidate();
	}
	if (!IsGotoPage() || !fContext)
		return;
	// The form's page leads; an array source stops at its last element.
	int32_t page = fContext->GetCurrentPage();
	StLanguageValue cell;
	int32_t count = 0;
	if (!IsListReferenceBound() && LoadTabArray(fSource.Get(), cell.Get(), count))
		page = std::min(page, count);
	fFollowedPage = fContext->GetCurrentPage();
	if (page > 0)
		SetValue(page);
}

void VFormObject_TabControl::Activate()
{
	VFormObject_Control::Activate();
	// A default tab is the value; else the source, over which a selection the list remembers
	// wins.
	const int32_t initial = GetDefaultTab();
	if (initial > 0)
		SetValue(initial);
	else
		SyncValueFromSource();
	LoadTabs(initial == 0);
	MarkTabsChanged();
}

void VFormObject_TabControl::DataSourceChanged()
{
	VFormObject_Control::DataSourceChanged();
	if (!IsActivated())
		return;
	FollowListVariable();
	SyncValueFromSource();
	MarkTabsChanged();
}

void VFormObject_TabControl::FollowListVariable()
{
	// A variable that names another list re-binds the link.
	if (IsListReferenceBound() && GetTabsList().Get() != GetLinkedTree())
		LoadTabs();
}

VIObj VFormObject_TabControl::MakeWidgetPaintObject() const
{
	VIObj object = VFormObject_Control::MakeWidgetPaintObject();
	const ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectFontSpec* font = record && record->fParts ? record->fParts->fFontSpec.get() : nullptr;
	object.fBorderStyle = sWORD(font && font->fJustification == kTabsBelow ? kTabsBelow : 0);
	object.fValue = fValue;
	// The titles as the list holds them now; the strip's scrolling is kept between draws.
	fTabs.fTabs.clear();
	if (const VTree* list = GetLinkedTree())
		for (int32_t i = 1; i <= list->GetCount(); ++i)
			if (const VTreeItem* item = list->PeekItem(i)) {
				VI_TabInfo tab;
				tab.fLabel = item->GetText();
				fTabs.fTabs.push_back(std::move(tab));
			}
	fTabs.fSelected = fValue - 1;
	if (fTabs.fFirstVisible >= fTabs.GetTabCount())
		fTabs.fFirstVisible = 0;
	object.fTabInfo = &fTabs;
	return object;
}

void VFormObject_TabControl::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	// A method gave the variable another list since the last draw.
	if (IsActivated())
		FollowListVariable();
	// The form turned its page since the tab last followed it.
	if (IsGotoPage() && fContext && fContext->GetCurrentPage() != fFollowedPage)
		SyncValueFromSource();
	VIObj object = MakeWidgetPaintObject();
	// Only a drawing scrolls the strip: a click finds the tabs where they were drawn.
	if (fTitlesChanged)
		fTabs.fFirstVisible = 0;
	fTabs.fSelectionMoved = fTitlesChanged || fChangeCount > 0;
	(void)object.Draw(inContext, inFlags, nullptr);
	// Until the value changes again, the strip stays where its arrows put it.
	fChangeCount = 0;
	fTitlesChanged = false;
	fTabs.fSelectionMoved = false;
}

void VFormObject_TabControl::MouseDown(int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	// The double click is raised at the release, on a tab only: the press is tracked as one.
	VFormObject::MouseDown(inX, inY, inModifiers, 1);
	fClickCount = inClickCount;
	fPressed = true;
}

void VFormObject_TabControl::MouseUp(int16_t inX, int16_t inY, uint32_t inModifiers)
{
	const bool pressed = fPressed;
	fPressed = false;
	VFormObject::MouseUp(inX, inY, inModifiers);
	if (!pressed || IsInactive())
		return;
	VIObj object = MakeWidgetPaintObject();
	if (object.fPainter == nullptr)
		object.fPainter = GetWidgetPainter(0);
	const sLONG tab = object.fPainter ? object.fPainter->ClickTab(object, { double(inX), double(inY) }) : -1;
	if (tab < 0) {
		// Beside the tabs, or an arrow of the strip: the selection drawn stays.
		Invalidate();
		return;
	}
	SetValue(tab + 1);
	SignalEvent(fClickCount >= 2 ? kFormEventDoubleClick : kFormEventClick);
	if (saisierec* entry = GetSaisierec(); entry && IsGotoPage())
		entry->RunAction(this, VString(("gotoPage?value=" + std::to_string(fValue)).c_str()));
	MarkTabsChanged();
	InvalidateWrittenValue();
}

void VFormObject_TabControl::GetDescriptionJSONBase(VJSONObject& ioJSON) const
{
	VFormObject_Control::GetDescriptionJSONBase(ioJSON);
	ioJSON.SetProperty(VString("value"), VJSONValue(sLONG(fValue)));
}

void VFormObject_TabControl::SetActionName(const VString& inName)
{
	VFormObject_Control::SetActionName(IsGotoPageAction(inName) ? VString(kGotoPage) : VString());
}

void VFormObject_TabControl::CopyFrom(const VFormObject& inSource)
{
	VFormObject_Control::CopyFrom(inSource);
	if (const auto* tabs = dynamic_cast<const VFormObject_TabControl*>(&inSource))
		fValue = tabs->fValue;
}

bool VFormObject_TabControl::ApplyActionStates(const VQzActionUIStateCollection& inCollection)
{
	return !IsGotoPage() && VFormObject_Control::ApplyActionStates(inCollection);
}

// --- IDisplayLink

void VFormObject_TabControl::NotifyTreeChanged(VTree*, VTreeItem*, int32_t inCode, int32_t)
{
	switch (inCode) {
		case kTreeChanged:
			// An item changed: its tab may have grown past the strip's end.
			++fChangeCount;
			Invalidate();
			break;
		case kTreeDidInsert:
		case kTreeDidRemove:
		case kTreeWillClear:
			Invalidate();
			break;
		default:
			break;
	}
}

bool VFormObject_TabControl::GetLinkObjectName(VString& outName) const
{
	outName = GetName();
	return true;
}
