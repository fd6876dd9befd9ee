// The lists of an object's entry controls: its choice list, and the lists an entry must be
// in or must not be in. The entry-control record owns them; the object names them by the
// number of the database's choice list or by the language's list reference.

#include "forms/objects/VFormObject.h"

#include "database/application/VEnumManager.h"
#include "database/application/VQzDatabase.h"
#include "runtime/memory/IEntryControlList.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

using namespace ulmo;

namespace {

// Indexed by the selector: 0 the choice list, 1 the required list, 2 the excluded list. The order
// must stay in step with IsListSelector's range.
constexpr int32_t kListOffsets[3] = { kEntryControlChoiceListOffset, kEntryControlRequiredListOffset, kEntryControlExcludedListOffset };

bool IsListSelector(int32_t inSelector) { return inSelector >= 0 && inSelector <= 2; }

VTree* ListInSlot(const ObjectDescriptionRecord* inRecord, int32_t inSelector)
{
	if (!inRecord || !inRecord->fEntryControl || !IsListSelector(inSelector))
		return nullptr;
	return static_cast<VTree*>(GetEntryControlList(inRecord->fEntryControl, kListOffsets[inSelector]));
}

} // namespace

// Answers -1 when the slot has no list, the same number that clears it in SetEntryListID.
int32_t VFormObject::GetEntryListID(int32_t inSelector) const
{
	const VTree* list = ListInSlot(GetRecord(), inSelector);
	return list ? list->GetCustomDataValue() : -1;
}

void VFormObject::SetEntryListID(int32_t inSelector, int32_t inID)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !IsListSelector(inSelector))
		return;
	// Clearing a list that cannot exist must not create an entry-control record just to leave it
	// empty.
	if (!record->fEntryControl && inID == -1)
		return;
	if (!record->fEntryControl && !(record->fEntryControl = NewEntryControlHandle()))
		return;
	VTree* list = nullptr;
	if (inID != -1) {
		VQzDatabase* database = GetDatabase();
		// Only positive numbers are looked up among the database's choice lists.
		VEnumManager* manager = database && inID > 0 ? database->GetChoiceListManager() : nullptr;
		list = manager ? manager->LoadListTree(inID) : nullptr;
		// When nothing was loaded, an empty tree still goes into the slot, so that GetEntryListID
		// gives back the number that was set rather than -1.
		if (!list)
			list = new VTree(database);
		list->SetCustomDataValue(inID);
	}
	SetEntryControlList(record->fEntryControl, kListOffsets[inSelector], list);
	EntryListChanged(inSelector);
}

int32_t VFormObject::GetEntryListReference(int32_t inSelector) const
{
	VTree* list = ListInSlot(GetRecord(), inSelector);
	return list ? list->GetListReference() : 0;
}

void VFormObject::SetEntryListReference(int32_t inSelector, int32_t inReference)
{
	ObjectDescriptionRecord* record = GetRecord();
	if (!record || !IsListSelector(inSelector))
		return;
	// Both 0 and a reference that finds no list end in a null list, which empties the slot when a
	// record exists and otherwise changes nothing.
	VRefPtr<VTree> list = inReference != 0 ? GetTreeByListReference(inReference, GetDatabase()) : VRefPtr<VTree>();
	if (!record->fEntryControl && !list)
		return;
	if (!record->fEntryControl && !(record->fEntryControl = NewEntryControlHandle()))
		return;
	// The record takes over one reference, while the smart pointer drops its own on return;
	// without this extra one the slot would be left with a released list.
	if (list)
		list->Retain();
	SetEntryControlList(record->fEntryControl, kListOffsets[inSelector], list.Get());
	EntryListChanged(inSelector);
}

// The selector is ignored: a change to any of the three lists drops the cached drawing and asks
// for a new one.
void VFormObject::EntryListChanged(int32_t)
{
	InvalidateCache();
	Invalidate();
}
