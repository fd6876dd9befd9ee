/*
 * Copies a run of the selection's records into a collection, one row a record and one column a
 * field. Access is checked first, then the collection is sized and its columns resolved to field
 * numbers, and last the records are loaded one by one until an error ends the fill.
 */
#include "platform/engine/CDBQzSelection.h"

#include "platform/base/VErrorTry.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzCollectionManager.h"

#include <algorithm>

using namespace ulmo;

VError CDBQzSelection::FillCollection(CDBQzBaseContext* inContext, DBQzCollectionManager& ioCollection, sLONG inFirst, sLONG inLast) const
{
	VError err = fTable && inContext ? fTable->CheckRecordAccess(inContext) : VE_DBQZ_INVALID_ARGUMENT;
	if (err != VE_OK)
		return err;
	// Positions count from 1 and both ends are included: in a selection of 10, the range 8 to 20
	// becomes 8 to 10, three rows.
	inFirst = std::max<sLONG>(inFirst, 1);
	inLast = std::min<sLONG>(inLast, GetCount());
	sLONG rows = inLast >= inFirst ? inLast - inFirst + 1 : 0;
	if ((err = ioCollection.SetCollectionSize(rows, true)) != VE_OK)
		return err;
	// The field of each column, checked once.
	std::vector<sLONG> fields;
	for (sLONG column = 1; column <= ioCollection.GetNumberOfColumns(); ++column) {
		CDBQzField* field = ioCollection.GetColumnRef(column);
		if (field && field->GetTable() != fTable.Get())
			return VE_DBQZ_INVALID_ARGUMENT;
		fields.push_back(field ? field->GetNumber() : 0);
	}
	for (sLONG row = 1; row <= rows && err == VE_OK; ++row) {
		// fNumbers counts from 0 but inFirst and row from 1, hence the 2: first 8, row 1 reads
		// index 7.
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = fTable->LoadRecord(inContext, fNumbers[size_t(inFirst + row - 2)], false);
		err = loaded.GetError();
		// After a failed load the record is null; err keeps the column loop from touching it.
		VRefPtr<CDBQzRecord> record = loaded.ValueOr(nullptr);
		for (size_t i = 0; i < fields.size() && err == VE_OK; ++i) {
			if (!fields[i])
				continue;
			sLONG column = sLONG(i + 1);
			const VValueSingle* value = QZ_TRY(record->GetFieldValue(fields[i]));
			if (value->IsNull()) {
				// The cell's empty value: a null has no form in a collection.
				bool refused = false;
				err = ioCollection.SetRawData(row, column, nullptr, value->GetValueKind(), &refused);
			} else {
				err = ioCollection.SetCollectionData(row, column, *value);
			}
		}
	}
	return err;
}
