/*
 * Reads and changes the highlighted rows behind one interface, whether they are records in a named
 * set or indexes in the list box's selected items. When fItems is set, it is used in place of the
 * set, and its stamp is moved here by hand. Otherwise FindSet supplies the set, and the changes to
 * single records, ranges or the whole set also need a valid selection context. The selection
 * context is held by reference and must outlive this object.
 */
#include "forms/listbox/kinds/VGridSetContext.h"

#include "forms/listbox/kinds/VGridSelectionContext.h"

#include "database/access/NamedSets.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorCodes.h"
#include "platform/engine/CDBQzSet.h"

#include <algorithm>

using namespace ulmo;

VGridSetContext::VGridSetContext(VDBLanguageContext* inContext, const VString& inSetName, const VGridSelectionContext& inSelection, VNamedSet* inOwnSet, VGridSelectedItems* inItems)
	: fContext(inContext)
	, fSetName(inSetName)
	, fSelection(inSelection)
	, fItems(inSelection.IsCollection() ? inItems : nullptr)
{
	// Without a name there is nothing to look up, so the own set counts as found even when null.
	if (fSetName.IsEmpty()) {
		fSet = VRefPtr<VNamedSet>(inOwnSet);
		fLookedUp = true;
	}
}

VGridSetContext::~VGridSetContext() = default;

VNamedSet* VGridSetContext::FindSet()
{
	// A set that is found is kept for the life of this object. A miss is not remembered, so the
	// next call looks again; EnsureSet relies on this after creating the set.
	if (!fLookedUp && fContext) {
		fSet = VRefPtr<VNamedSet>(GetNamedSet(fContext, fSetName), false);
		// A set of another table holds none of these rows.
		if (fSet && fSet->GetTableNumber() != fSelection.GetTableNumber())
			fSet = VRefPtr<VNamedSet>();
		fLookedUp = fSet.Get() != nullptr;
	}
	return fSet.Get();
}

bool VGridSetContext::DeleteRecords(VDBTableContext& ioTable, int32_t& outLeft)
{
	outLeft = 0;
	// Deletion needs this kind of table context and a set; selected items of a collection have no
	// records to delete.
	auto* table = dynamic_cast<VDBTableContext_dbqz_Table*>(&ioTable);
	VNamedSet* set = !fItems && table ? FindSet() : nullptr;
	sLONG left = 0;
	if (!set || !table->DeleteRecordsOfNamedSet(*set, left))
		return false;
	outLeft = int32_t(left);
	return true;
}

int32_t VGridSetContext::CountSelected()
{
	if (fItems)
		return int32_t(fItems->fIndexes.size());
	const VNamedSet* set = FindSet();
	return set ? set->CountRecords() : 0;
}

uint32_t VGridSetContext::GetStamp()
{
	if (fItems)
		return fItems->fStamp;
	const VNamedSet* set = FindSet();
	return set ? uint32_t(set->GetStamp()) : 0;
}

bool VGridSetContext::Contains(int32_t inRecord)
{
	if (fItems)
		return fItems->fIndexes.count(inRecord) != 0;
	const VNamedSet* set = inRecord >= 0 ? FindSet() : nullptr;
	return set && set->Contains(inRecord);
}

void VGridSetContext::Add(int32_t inRecord)
{
	if (fItems) {
		// The stamp moves only when the index was really new, so adding it twice does not look
		// like a change.
		if (inRecord >= 0 && fItems->fIndexes.insert(inRecord).second)
			++fItems->fStamp;
		return;
	}
	VNamedSet* set = inRecord >= 0 && fSelection.IsValid() ? FindSet() : nullptr;
	if (set)
		set->AddRecord(inRecord);
}

void VGridSetContext::Remove(int32_t inRecord)
{
	if (fItems) {
		if (fItems->fIndexes.erase(inRecord) != 0)
			++fItems->fStamp;
		return;
	}
	VNamedSet* set = inRecord >= 0 && fSelection.IsValid() ? FindSet() : nullptr;
	if (set)
		set->RemoveRecord(inRecord);
}

void VGridSetContext::AddRange(int32_t inFirst, int32_t inLast)
{
	VNamedSet* set = fSelection.IsValid() ? FindSet() : nullptr;
	// Clipped to the existing rows: with 5 rows, -2 to 9 becomes 0 to 4.
	inFirst = std::max(inFirst, 0);
	inLast = std::min(inLast, fSelection.GetRowCount() - 1);
	if (fItems) {
		for (int32_t index = inFirst; index <= inLast; ++index)
			fItems->fIndexes.insert(index);
		// Moved once per call, even when no index was new.
		++fItems->fStamp;
		return;
	}
	if (!set || inLast < inFirst)
		return;
	// Rows of a named selection are gathered into an engine set and merged; the table's own
	// selection can add its range directly. The false below takes over the reference
	// MakeSetFromRange returned. If making that set fails, the highlight set stays as it was.
	if (VNamedSelection* named = fSelection.GetNamedSelection()) {
		VError err = VE_OK;
		VRefPtr<CDBQzSet> range(named->MakeSetFromRange(inFirst, inLast, &err), false);
		if (range && err == VE_OK)
			(void)set->UnionWithEngineSet(range.Get());
		return;
	}
	set->AddCurrentSelectionRange(fContext->GetBaseContext(), inFirst, inLast);
}

void VGridSetContext::Clear()
{
	if (fItems) {
		fItems->fIndexes.clear();
		++fItems->fStamp;
		return;
	}
	VNamedSet* set = fSelection.IsValid() ? FindSet() : nullptr;
	if (set)
		set->ClearRecords();
}

bool VGridSetContext::EnsureSet(bool inCreate)
{
	if (fItems)
		return true;
	if (FindSet())
		return true;
	// A missing own set cannot be created here, since there is no name to create it under.
	if (fSetName.IsEmpty() || !inCreate || !fSelection.IsValid())
		return false;
	// A set of that name for another table gives way to the new one.
	if (CreateEmptyNamedSet(fContext, fSetName, sWORD(fSelection.GetTableNumber())) != 0)
		return false;
	return FindSet() != nullptr;
}
