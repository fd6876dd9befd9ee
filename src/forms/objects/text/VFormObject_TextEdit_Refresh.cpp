// The text input follows its value and its state: the source's changes, activation, hiding
// and disabling, and the lists its entry is checked against.

#include "forms/objects/text/VFormObject_TextEdit.h"

#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_field.h"
#include "forms/lists/VFormListContext.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/hierlist/VTree.h"
#include "runtime/memory/MemHandles.h"

using namespace ulmo;

void VFormObject_TextEdit::DataSourceChanged()
{
	// An untouched entry follows its value; typed text waits for its commit. Without a view
	// the value is read as it is drawn.
	if (fView && GetEntryText() == fBufferAtStart) {
		ValueChanging();
		(void)RefreshAfterChange(false);
	}
	VFormObject::DataSourceChanged();
}

void VFormObject_TextEdit::Activate()
{
	VFormObject_Control::Activate();
	OnActivate();
}

void VFormObject_TextEdit::OnActivate()
{
	ResolveLists();
	// An enterable input shows its value in its view from now on (a list's rows through the
	// detached view); a hidden one makes it when shown.
	if (!IsKind(FormObjectKind::kEnterableInput) || !UsesEditView())
		return;
	if (fHidden) {
		fRebuildPending = true;
		return;
	}
	// A view of the right kind for the input's place is kept (a focused input's, with what was
	// typed in it); the focused input's entry goes on in a new one.
	const auto* list = dynamic_cast<const VFormListContext*>(fContext);
	const bool detached = IsInListBody() && !list->IsEditingCurrentRow();
	if (!fView || detached != (fView == fResidentView.get()))
		CreateViews();
	if (HasFocus() && !fEntering)
		BeginEntry();
}

void VFormObject_TextEdit::Deactivate()
{
	OnDeactivate();
	VFormObject_Control::Deactivate();
}

void VFormObject_TextEdit::OnDeactivate()
{
	// A form suspended under another keeps its focused input's entry, typed text and all:
	// its view stays for the entry to go on.
	if (IsEntering())
		return;
	VIMEManager::Get().RemoveClient(this);
	RemoveEntryFilter();
	DestroyViews(false);
}

void VFormObject_TextEdit::HiddenChanged(bool inHidden)
{
	VFormObject_Control::HiddenChanged(inHidden);
	if (inHidden) {
		// Still focused (its entry refused to leave): the view stays, hidden with the input.
		if (fView) {
			fView->SetProperty(VStyledTextEditView::kPropertyVisible, false);
			fRebuildPending = true;
		}
		return;
	}
	if (fView)
		fView->SetProperty(VStyledTextEditView::kPropertyVisible, true);
	if (fRebuildPending && UsesEditView()) {
		// A view of the wrong kind for the input's place (live in a list row not entered, or
		// detached in the entered one) is made again; so is a missing one.
		const auto* list = dynamic_cast<const VFormListContext*>(fContext);
		const bool detached = IsInListBody() && !list->IsEditingCurrentRow();
		const bool wrongKind = fView && detached != (fView == fResidentView.get());
		if (wrongKind || (!fView && (IsKind(FormObjectKind::kEnterableInput) || HasFocus())))
			CreateViews();
	}
	fRebuildPending = false;
}

void VFormObject_TextEdit::EnabledChanged()
{
	VFormObject_Control::EnabledChanged();
	ReleaseDefaultStyle();
	if (!fView)
		return;
	VString styled;
	SaveStyledContent(styled);
	ApplyEditState(IsKind(FormObjectKind::kEnterableInput) && !IsInactive(), fEnabled, true);
	RestoreStyledContent(styled);
}

void VFormObject_TextEdit::ValueChanging()
{
	if (fView)
		fRefreshPending = true;
	ReleaseDefaultStyle();
	SyncFontPanel(false);
	ApplyTextLimit(false);
}

bool VFormObject_TextEdit::IsRefreshPending(bool inClear)
{
	const bool pending = fRefreshPending;
	if (inClear)
		fRefreshPending = false;
	return pending;
}

void VFormObject_TextEdit::LoadValue(bool inReload)
{
	ResolveLists();
	if (!fView)
		return;
	if (inReload)
		fEntering ? LoadEntryText(false) : ReloadValue(false);
	fView->ClearUndo();
}

void VFormObject_TextEdit::ResolveLists()
{
	if (fListsResolved)
		return;
	fListsResolved = true;
	const ObjectDescriptionRecord* record = GetRecord();
	if (!record || !record->fEntryControl)
		return;
	// A list the description holds itself is taken as it is; one named by number is the
	// database's choice list of that number.
	static constexpr int32_t kOffsets[2] = { kEntryControlRequiredListOffset, kEntryControlExcludedListOffset };
	for (int i = 0; i < 2; ++i) {
		if (fLists[i])
			continue;
		auto* list = static_cast<VTree*>(GetEntryControlList(record->fEntryControl, kOffsets[i]));
		if (list)
			i == 0 ? SetRequiredListRef(list) : SetExcludedListRef(list);
		else if (fListNumbers[i] != -1)
			i == 0 ? SetRequiredList(fListNumbers[i]) : SetExcludedList(fListNumbers[i]);
	}
}

bool VFormObject_TextEdit::ViewStateDiffers() const
{
	return fView && fView->IsEditable() != (IsKind(FormObjectKind::kEnterableInput) && !IsInactive() && fView != fResidentView.get());
}

bool VFormObject_TextEdit::RefreshForDisplay(bool inRefresh)
{
	const uint32_t stamp = fSource ? fSource->GetStamp() : 0;
	const bool changed = stamp != fSourceStamp || ViewStateDiffers();
	fSourceStamp = stamp;
	if (!IsRefreshPending(true) && !changed && !inRefresh)
		return false;
	// A value no longer edited as text loses its view.
	if (fView && !UsesEditView())
		DestroyViews(true);
	Invalidate();
	RefreshView();
	return true;
}

bool VFormObject_TextEdit::RefreshForEntry(bool inRefresh)
{
	const uint32_t stamp = fSource ? fSource->GetStamp() : 0;
	const bool changed = stamp != fSourceStamp || ViewStateDiffers();
	fSourceStamp = stamp;
	if (!IsRefreshPending(true) && !changed && !inRefresh)
		return false;
	ApplyEditState(IsKind(FormObjectKind::kEnterableInput) && !IsInactive(), fEnabled, false);
	Invalidate();
	RefreshView();
	return true;
}

bool VFormObject_TextEdit::RefreshAfterChange(bool inRefresh)
{
	return dynamic_cast<VDataSource_field*>(fSource.Get()) ? RefreshForEntry(inRefresh) : RefreshForDisplay(inRefresh);
}

bool VFormObject_TextEdit::CanTakeFocusInOtherRow(int32_t inMode) const
{
	const ObjectDescriptionRecord* record = GetRecord();
	if (!IsKind(FormObjectKind::kEnterableInput))
		return false;
	return inMode != 2 || (record && (record->fOptions & kObjectOptionFocusable) != 0);
}
