#pragma once

// A set of records of one table: a bitmap over record numbers in 64-bit words, in memory,
// with a capacity (the record numbers it spans) and a cached member count. Sets collect the
// records an operation could not change (another context held them) and hold the content
// of the language's named sets. Operations that may grow the bitmap answer an error and
// leave the set as it was when memory fails.

#include "platform/base/VRefCountable.h"
#include "platform/engine/DBQzTypes.h"

#include <cstdint>
#include <vector>

namespace ulmo {
class VStream;
}
class CDBQzSelection;
class CDBQzTable;

class CDBQzSet : public ulmo::IRefCountable {
public:
	// An empty set of the table.
	explicit CDBQzSet(CDBQzTable* inTable);

	CDBQzTable* GetTable() const { return fTable.Get(); }

	// --- Members (numbers below 0 are never members)
	void Add(ulmo::sLONG inNumber);
	void Remove(ulmo::sLONG inNumber);
	bool Contains(ulmo::sLONG inNumber) const;
	bool IsOn(ulmo::sLONG inNumber) const { return Contains(inNumber); }
	// Turns the record's bit on or off; on past the capacity grows it.
	[[nodiscard]] ulmo::VError SetOn(ulmo::sLONG inNumber, bool inOn);
	void ClearAll();
	ulmo::sLONG GetCount() const { return fCount; }
	ulmo::sLONG CountRecords() const { return fCount; }
	// The first member at or after inFrom, kDBQzNoRecord when none.
	ulmo::sLONG FindNextOn(ulmo::sLONG inFrom) const;
	// Members in ascending order.
	void GetRecordNumbers(std::vector<ulmo::sLONG>& outNumbers) const;
	// The first inCount members in ascending order into the buffer; the rest of it is left.
	[[nodiscard]] ulmo::VError GetRecordNumbers(ulmo::sLONG* outBuffer, ulmo::sLONG inCount) const;

	// --- Capacity: the record numbers 0 to capacity - 1 the bitmap spans
	ulmo::sLONG GetCapacity() const { return fCapacity; }
	// Members at or past a smaller capacity are dropped.
	[[nodiscard]] ulmo::VError SetCapacity(ulmo::sLONG inCapacity);
	// Trims the trailing empty words (the capacity shrinks with them).
	void Compact();

	// --- Algebra over sets of the same table (another table's set: an invalid argument)
	[[nodiscard]] ulmo::VError Intersect(const CDBQzSet& inOther);
	// The capacity grows to the other's when it is larger.
	[[nodiscard]] ulmo::VError Union(const CDBQzSet& inOther);
	// Takes out every member of the other set.
	void Subtract(const CDBQzSet& inOther);
	// Every record number under the capacity changes membership.
	void Invert();
	// Becomes a copy of the other's members and capacity.
	[[nodiscard]] ulmo::VError CopyFrom(const CDBQzSet& inOther);
	// Replaces the content with the record numbers (negative ones left out).
	[[nodiscard]] ulmo::VError SetFromNumbers(const ulmo::sLONG* inNumbers, size_t inCount);
	// A new set with the same members and capacity (retained), null with the error.
	CDBQzSet* Clone(ulmo::VError* outError) const;

	// --- Selections
	// A new selection of the members in ascending order, retained; null when memory fails.
	CDBQzSelection* MakeSelection() const;

	// --- Stream form: the word count (32-bit), then the words (64-bit), in the stream's
	// byte order. Reading checks the count against the bytes the stream has left before it
	// allocates, and leaves the set as it was on any error.
	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream& ioStream);

	// --- Bit arrays: bit 7 of byte 0 is record 0, bit 6 record 1... (most significant first)
	// Replaces the content with inBitCount bits of the buffer.
	[[nodiscard]] ulmo::VError SetFromBits(const void* inBits, ulmo::sLONG inBitCount);
	// Fills (inBitCount + 7) / 8 bytes with the membership of records 0 to inBitCount - 1.
	void GetBits(void* outBits, ulmo::sLONG inBitCount) const;

	// Record numbers at and above this are refused: they do not fit a 32-bit number.
	static constexpr ulmo::sLONG kMaxCapacity = 0x7FFFFFFF;

private:
	~CDBQzSet() override;
	// Grows the words to span inCapacity record numbers; false when memory fails.
	bool Reserve(ulmo::sLONG inCapacity);
	void Recount();

	ulmo::VRefPtr<CDBQzTable> fTable;
	std::vector<uint64_t> fWords;
	ulmo::sLONG fCapacity = 0;
	ulmo::sLONG fCount = 0;
};
