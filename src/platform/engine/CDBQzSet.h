#pragma once

// A set of records of one table: a bitmap over record numbers, in memory. Sets collect the
// records an operation could not change (another context held them) and stand for the
// named sets of the language.

#include "platform/base/VRefCountable.h"
#include "platform/engine/DBQzTypes.h"

#include <cstdint>
#include <vector>

class CDBQzSelection;
class CDBQzTable;

class CDBQzSet : public ulmo::IRefCountable {
public:
	// An empty set of the table.
	explicit CDBQzSet(CDBQzTable* inTable);

	CDBQzTable* GetTable() const { return fTable.Get(); }
	// Numbers below 0 are never members.
	void Add(ulmo::sLONG inNumber);
	void Remove(ulmo::sLONG inNumber);
	bool Contains(ulmo::sLONG inNumber) const;
	ulmo::sLONG GetCount() const { return fCount; }
	// Members in ascending order.
	void GetRecordNumbers(std::vector<ulmo::sLONG>& outNumbers) const;
	// Takes out every member of the other set.
	void Subtract(const CDBQzSet& inOther);
	// A new selection of the members in ascending order, retained.
	CDBQzSelection* MakeSelection() const;

private:
	~CDBQzSet() override;

	ulmo::VRefPtr<CDBQzTable> fTable;
	std::vector<uint64_t> fWords;
	ulmo::sLONG fCount = 0;
};
