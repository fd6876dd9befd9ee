#pragma once

// What the rows of a record list box are, asked afresh for each operation: the records of a
// table's current selection or of a named selection of the process, or the elements of a
// collection, by 0-based row.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>

class VDBLanguageContext;
namespace ulmo {
class VJSONArray;
}
class VDBTableContext;
class VNamedSelection;

class VGridSelectionContext {
public:
	// The table's current selection.
	VGridSelectionContext(VDBLanguageContext* inContext, int32_t inTable);
	// The named selection of that name (looked up now); its table is the source's table.
	VGridSelectionContext(VDBLanguageContext* inContext, const ulmo::VString& inSelectionName);
	// The elements of the collection (retained, may be null: no rows); inStamp is the stamp of
	// the expression that gave it.
	VGridSelectionContext(VDBLanguageContext* inContext, ulmo::VJSONArray* inCollection, uint32_t inStamp);
	~VGridSelectionContext();
	VGridSelectionContext(const VGridSelectionContext&) = delete;
	VGridSelectionContext& operator=(const VGridSelectionContext&) = delete;

	bool IsByName() const { return fByName; }
	bool IsCollection() const { return fIsCollection; }
	// The collection shown (borrowed); null for records.
	ulmo::VJSONArray* GetCollection() const { return fCollection; }
	VDBLanguageContext* GetLanguageContext() const { return fContext; }
	// The named selection shown (borrowed); null for a table's selection.
	VNamedSelection* GetNamedSelection() const { return fNamedSelection; }
	int32_t GetTableNumber() const { return fTable; }
	// An existing table that the process has a table context for; a named selection found.
	bool IsValid() const;
	// The process's context of the table (borrowed), null when none.
	VDBTableContext* GetTableContext() const;
	int32_t GetRowCount() const;
	// The record number at the row (a collection's element index), -1 outside the rows.
	int32_t RowToRecord(int32_t inRow) const;
	// 0-based, -1 for none: the table context's position; a named selection's is kept by the
	// list box.
	int32_t GetCurrentPosition() const;
	// Changes when the rows change: the table's selection stamp, the named selection's stamp.
	uint32_t GetStamp() const;
	// The row's record made current in the table context, read-only; false when it cannot be
	// loaded (the row is gone, the record was deleted).
	bool LoadRowRecord(int32_t inRow) const;

private:
	VDBLanguageContext* fContext; // not retained: the form's, which outlives the operation
	int32_t fTable = -1;
	bool fByName = false;
	VNamedSelection* fNamedSelection = nullptr; // retained
	bool fIsCollection = false;
	ulmo::VJSONArray* fCollection = nullptr; // retained
	uint32_t fCollectionStamp = 0;
};
