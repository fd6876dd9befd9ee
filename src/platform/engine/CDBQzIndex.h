#pragma once

// An index of the catalog: an SQL index "i<number>" over columns of one table, or a keyword
// index: the FTS5 table "k<number>" over the words of one text field, kept by triggers.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzTypes.h"

#include <functional>
#include <vector>

namespace ulmo {
class VValueSingle;
}
class CDBQzBaseContext;
class CDBQzDatabase;
class DBQzStatement;

class CDBQzIndex : public ulmo::IRefCountable {
public:
	// The catalog's kinds of index ("kind" of qz_indexes).
	static constexpr ulmo::sLONG8 kKeyKind = 0;
	static constexpr ulmo::sLONG8 kKeywordKind = 1;

	ulmo::sLONG GetNumber() const { return fNumber; }
	ulmo::VUUID GetUUID() const { return fUUID; }
	void GetName(ulmo::VString& outName) const;
	ulmo::sWORD GetTableNumber() const { return fTableNumber; }
	// Field numbers in key order.
	const std::vector<ulmo::sWORD>& GetFieldNumbers() const { return fFieldNumbers; }
	bool IsUnique() const { return fUnique; }
	bool IsKeyword() const { return fKeyword; }
	bool IsValid() const;

	// The number of the first record (lowest number) whose key equals the values, one per
	// field in key order, through the index; kDBQzNoRecord (-1) when none, or on an error (a
	// keyword index has no keys).
	ulmo::sLONG FindKey(CDBQzBaseContext* inContext, const std::vector<const ulmo::VValueSingle*>& inKey, ulmo::VError* outError = nullptr) const;
	// FindKey with fields of that record read in the same step (blobs and pictures too):
	// inRead sees the row, its column 0 the record number, then the fields whose bits
	// (1 << (field - 1)) inFields holds in number order, before the statement is reset. The
	// statement is kept by the context, its SQL built once. kDBQzNoRecord when none (inRead
	// not called).
	ulmo::sLONG ReadKey(CDBQzBaseContext* inContext, const std::vector<const ulmo::VValueSingle*>& inKey, ulmo::uLONG8 inFields, const std::function<void(const DBQzStatement& inRow)>& inRead, ulmo::VError* outError = nullptr) const;

private:
	friend class CDBQzDatabase;
	CDBQzIndex() = default;

	CDBQzDatabase* fDatabase = nullptr;
	ulmo::sLONG fNumber = 0;
	ulmo::VUUID fUUID;
	ulmo::VString fName;
	ulmo::sWORD fTableNumber = 0;
	std::vector<ulmo::sWORD> fFieldNumbers;
	bool fUnique = false;
	bool fKeyword = false;
	// Its structure rows are marked building: a build that did not end (see
	// CDBQzDatabase::SettleBuildingIndexes).
	bool fBuilding = false;
};
