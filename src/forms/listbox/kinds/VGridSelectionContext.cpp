/*
 * Answers row questions from one of three sources, fixed by the constructor: a table's current
 * selection, a named selection or a collection. The row queries test for a collection first, then
 * for a name, and otherwise go through the table context. That context is fetched again at each
 * call, while the named selection and the collection are held from construction to destruction. A
 * source that was not found counts 0 rows, so RowToRecord answers -1 for it.
 */
#include "forms/listbox/kinds/VGridSelectionContext.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VNamedSelection.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VJSONArray.h"

using namespace ulmo;

namespace {

// Read-only, with the related one records, as list rows load.
constexpr sLONG kRowLoadMode = 38;

} // namespace

VGridSelectionContext::VGridSelectionContext(VDBLanguageContext* inContext, int32_t inTable)
	: fContext(inContext)
	, fTable(inTable)
{}

VGridSelectionContext::VGridSelectionContext(VDBLanguageContext* inContext, const VString& inSelectionName)
	: fContext(inContext)
	, fByName(true)
{
	// A name that finds nothing leaves fTable at -1, which IsValid rejects.
	if (fContext && !inSelectionName.IsEmpty())
		fNamedSelection = ::GetNamedSelection(fContext, inSelectionName);
	if (fNamedSelection)
		fTable = fNamedSelection->GetTableNumber();
}

VGridSelectionContext::VGridSelectionContext(VDBLanguageContext* inContext, VJSONArray* inCollection, uint32_t inStamp)
	: fContext(inContext)
	, fIsCollection(true)
	, fCollection(inCollection)
	, fCollectionStamp(inStamp)
{
	if (fCollection)
		fCollection->Retain();
}

VGridSelectionContext::~VGridSelectionContext()
{
	// The lookup by name handed over its reference, with no Retain here; the collection was
	// retained by the constructor. One Release each balances both.
	if (fNamedSelection)
		fNamedSelection->Release();
	if (fCollection)
		fCollection->Release();
}

bool VGridSelectionContext::IsValid() const
{
	// Holds even for a null collection, which just has no rows.
	if (fIsCollection)
		return true;
	if (!fContext || fTable < 1 || !fContext->GetDatabase() || !GetTableProxyOfDatabase(fContext->GetDatabase(), sWORD(fTable)))
		return false;
	if (fByName && !fNamedSelection)
		return false;
	return GetTableContext() != nullptr;
}

VDBTableContext* VGridSelectionContext::GetTableContext() const
{
	if (fIsCollection)
		return nullptr;
	VDBBaseContext* base = fContext && fTable >= 1 ? fContext->GetBaseContext() : nullptr;
	return base ? base->GetTableContextByNumber(sWORD(fTable), true) : nullptr;
}

int32_t VGridSelectionContext::GetRowCount() const
{
	if (fIsCollection)
		return fCollection ? int32_t(fCollection->GetCount()) : 0;
	if (fByName)
		return fNamedSelection ? fNamedSelection->CountRecords() : 0;
	const VDBTableContext* table = GetTableContext();
	return table ? table->CountRecordsInSelection() : 0;
}

int32_t VGridSelectionContext::RowToRecord(int32_t inRow) const
{
	// Also covers a named selection that was not found: its count is 0, so fNamedSelection cannot
	// be null further down.
	if (inRow < 0 || inRow >= GetRowCount())
		return -1;
	if (fIsCollection)
		return inRow;
	if (fByName)
		return fNamedSelection->GetRecordNumberAt(inRow);
	const VDBTableContext* table = GetTableContext();
	return table ? table->GetRecordNumberAt(inRow) : -1;
}

int32_t VGridSelectionContext::GetCurrentPosition() const
{
	if (fIsCollection)
		return 0;
	if (fByName)
		return fNamedSelection ? fNamedSelection->GetPosition() : -1;
	const VDBTableContext* table = GetTableContext();
	return table ? table->GetPositionInSelection() : -1;
}

uint32_t VGridSelectionContext::GetStamp() const
{
	if (fIsCollection)
		return fCollectionStamp;
	if (fByName)
		return fNamedSelection ? uint32_t(fNamedSelection->GetStamp()) : 0;
	const VDBTableContext* table = GetTableContext();
	return table ? table->GetSelectionStamp() : 0;
}

bool VGridSelectionContext::LoadRowRecord(int32_t inRow) const
{
	VDBTableContext* table = GetTableContext();
	if (!table || inRow < 0)
		return false;
	// Rows of a named selection are not positions in the table's current selection, so the row is
	// turned into a record number first. A collection has no table context and has already
	// returned false.
	if (fByName) {
		const int32_t record = RowToRecord(inRow);
		return record >= 0 && table->GoToRecord(record, kRowLoadMode) && table->HasCurrentRecord();
	}
	return table->GoToSelectedRecord(inRow, kRowLoadMode) && table->HasCurrentRecord();
}
