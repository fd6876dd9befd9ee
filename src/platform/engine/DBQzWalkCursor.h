#pragma once

// The cursor of one walk over a table's rows in number order, inside a read snapshot of its
// connection. It selects the row id and the columns the walk reads (learnt as they are asked
// for), and the record loaded from its row (the bound record) reads its values from the row
// on demand. Before the cursor leaves the row (a step, a seek, the snapshot's end, its own
// end) the bound record takes whatever values it has not read, unless it is the object the
// next row is read into: a record never mixes rows or snapshots.

#include "platform/base/VRefCountable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzTypes.h"

#include <string>
#include <vector>

class CDBQzRecord;
class CDBQzTable;

class DBQzWalkCursor final : public DBQzSnapshotReader {
public:
	// inWanted: the fields read from the start (element i for field i + 1).
	DBQzWalkCursor(const void* inWalker, CDBQzTable* inTable, ulmo::uLONG inStructureStamp, DBQzConnection* inConnection, std::vector<bool> inWanted);
	~DBQzWalkCursor();
	DBQzWalkCursor(const DBQzWalkCursor&) = delete;
	DBQzWalkCursor& operator=(const DBQzWalkCursor&) = delete;

	const void* GetWalker() const { return fWalker; }
	CDBQzTable* GetTable() const { return fTable.Get(); }
	DBQzConnection* GetConnection() const { return fConnection.Get(); }
	ulmo::uLONG GetStructureStamp() const { return fStructureStamp; }
	// The record shape (field kinds) it reads for.
	const std::vector<ulmo::sLONG>& GetShape() const { return fShape; }
	// The fields it reads now, to start the table's next walk with.
	const std::vector<bool>& GetWantedFields() const { return fWanted; }
	// Whether the position was read under the connection's current snapshot.
	bool IsPositioned() const { return fPositioned && fSnapshot == fConnection->GetSnapshotNumber(); }

	// Positions the cursor on the first row numbered inNumber or more (stepping forward a
	// few rows when it can, else seeking). The bound record keeps its values first, unless it
	// is inNext, the object the row will be read into.
	[[nodiscard]] ulmo::VError MoveTo(ulmo::sLONG inNumber, const CDBQzRecord* inNext);
	// The same move for a step of the walk whose bound record is to stand for the next row
	// (CDBQzRecord::FollowCursor): it stays bound and reads nothing from the row it leaves.
	[[nodiscard]] ulmo::VError MoveBoundOn(ulmo::sLONG inNumber)
	{
		// Inline for the next row of a rising walk.
		if (!fStale && IsPositioned() && inNumber >= fSought && fHasRow && fRowNumber < inNumber) {
			if (ulmo::VError err = Step(); err != ulmo::VE_OK)
				return err;
			if (!fHasRow || fRowNumber >= inNumber) {
				fSought = inNumber;
				return ulmo::VE_OK;
			}
		}
		return MoveFurtherOn(inNumber);
	}
	bool IsOnRow(ulmo::sLONG inNumber) const { return fPositioned && fHasRow && fRowNumber == inNumber; }
	// The record (all its values unread: new, or after BecomeRecord) now stands for the
	// current row: its values are read when first asked for.
	void Bind(CDBQzRecord* inRecord);

	// --- Called by the bound record
	// Reads the field from the row (the cursor selects it from now on if it did not).
	[[nodiscard]] ulmo::VError ReadField(CDBQzRecord& ioRecord, ulmo::sLONG inField);
	// The column of GetRow that holds field slot inSlot of the bound record inRecord, numbered
	// inNumber, on its row; -1 when ReadField must read it. (The record's shape is the
	// cursor's: the caller knows the slot is one of its row kinds.)
	int GetColumnOnRow(const CDBQzRecord* inRecord, ulmo::sLONG inNumber, size_t inSlot) const
	{
		return inRecord == fBound && IsOnRow(inNumber) && inSlot < fColumnOfField.size() ? fColumnOfField[inSlot] : -1;
	}
	const DBQzStatement& GetRow() const { return fStatement; }
	// The record goes or its values are replaced: it no longer reads from the row.
	void Unbind(const CDBQzRecord* inRecord);
	// The record reads every value it has not read yet, and no longer reads from the row.
	void LetGo(const CDBQzRecord* inRecord);

	void SnapshotEnds() override;

private:
	[[nodiscard]] ulmo::VError Prepare();
	// MoveBoundOn past its inline step.
	[[nodiscard]] ulmo::VError MoveFurtherOn(ulmo::sLONG inNumber);
	[[nodiscard]] ulmo::VError Seek(ulmo::sLONG inNumber);
	[[nodiscard]] ulmo::VError Step()
	{
		ulmo::VError err = fStatement.Step(&fHasRow);
		if (err != ulmo::VE_OK) {
			fPositioned = false;
			fHasRow = false;
		} else if (fHasRow) {
			fRowNumber = ulmo::sLONG(fStatement.GetLong8(0));
		}
		return err;
	}
	// The bound record reads what it still needs (from the row, else by its number), with
	// inWiden: the cursor selects every field from its next seek on (records are being kept).
	void Release(bool inWiden);

	const void* fWalker = nullptr;
	ulmo::VRefPtr<CDBQzTable> fTable;
	ulmo::uLONG fStructureStamp = 0;
	ulmo::VRefPtr<DBQzConnection> fConnection;
	DBQzStatement fStatement; // given back to its connection when the cursor goes
	std::string fSQL; // fStatement's
	std::vector<ulmo::sLONG> fShape;
	std::vector<bool> fWanted; // by field slot
	std::vector<int> fColumnOfField; // by field slot: the statement's column, -1 for none
	bool fStale = false; // fWanted holds fields the statement does not select
	// fStatement's row is the first numbered fSought or more (none when !fHasRow), read
	// under snapshot fSnapshot.
	bool fPositioned = false;
	ulmo::uLONG8 fSnapshot = 0;
	ulmo::sLONG fSought = 0;
	bool fHasRow = false;
	ulmo::sLONG fRowNumber = 0;
	CDBQzRecord* fBound = nullptr; // not retained: it unbinds itself when it goes
};
