#include "platform/engine/DBQzWalkCursor.h"

#include "platform/base/VValue.h"

#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzSQL.h"

#include <utility>

using namespace ulmo;

namespace {

// Rows the cursor steps over to reach the next number before it seeks instead.
constexpr int kWalkSteps = 16;

bool IsLazyKind(sLONG inKind)
{
	return inKind == DBK_BLOB || inKind == DBK_PICTURE;
}

// Fields read from a row: BLOBs and pictures are read by number when first asked for.
bool IsRowKind(sLONG inKind)
{
	return inKind != 0 && !IsLazyKind(inKind);
}

} // namespace

DBQzWalkCursor::DBQzWalkCursor(const void* inWalker, CDBQzTable* inTable, uLONG inStructureStamp, DBQzConnection* inConnection, std::vector<bool> inWanted)
	: fWalker(inWalker)
	, fTable(inTable)
	, fStructureStamp(inStructureStamp)
	, fConnection(inConnection)
	, fWanted(std::move(inWanted))
{
	std::vector<CDBQzTable::FieldShape> shapes;
	inTable->GetFieldShapes(shapes);
	fShape.resize(shapes.size());
	fWanted.resize(shapes.size(), false);
	fColumnOfField.assign(shapes.size(), -1);
	for (size_t i = 0; i < shapes.size(); ++i) {
		fShape[i] = shapes[i].fKind;
		fWanted[i] = fWanted[i] && IsRowKind(fShape[i]);
	}
	fStale = true; // prepared by the first seek
	fConnection->AddSnapshotReader(this);
}

DBQzWalkCursor::~DBQzWalkCursor()
{
	Release(false);
	fConnection->RemoveSnapshotReader(this);
	fConnection->GiveBackStatement(fSQL, fStatement);
}

VError DBQzWalkCursor::Prepare()
{
	fPositioned = false;
	std::string sql = "SELECT rowid";
	int column = 1;
	for (size_t i = 0; i < fWanted.size(); ++i) {
		fColumnOfField[i] = -1;
		if (!fWanted[i])
			continue;
		sql += ", " + DBQzSQL::ColumnName(sLONG(i + 1));
		fColumnOfField[i] = column++;
	}
	sql += " FROM main." + DBQzSQL::TableName(fTable->GetNumber()) + " WHERE rowid >= ?1 ORDER BY rowid";
	// Walks that read the same fields take the statement the last one gave back.
	fConnection->GiveBackStatement(fSQL, fStatement);
	fSQL = std::move(sql);
	VError err = fConnection->PrepareReused(fSQL, fStatement);
	fStale = err != VE_OK;
	if (fStale)
		fColumnOfField.assign(fColumnOfField.size(), -1);
	return err;
}

VError DBQzWalkCursor::Seek(sLONG inNumber)
{
	fPositioned = false;
	VError err = VE_OK;
	if (fStale)
		err = Prepare();
	else
		fStatement.Reset();
	if (err != VE_OK)
		return err;
	fStatement.BindLong8(1, inNumber);
	err = Step();
	if (err == VE_OK) {
		fPositioned = true;
		fSnapshot = fConnection->GetSnapshotNumber();
		fSought = inNumber;
	}
	return err;
}

VError DBQzWalkCursor::MoveTo(sLONG inNumber, const CDBQzRecord* inNext)
{
	if (fBound && fBound == inNext)
		Unbind(fBound);
	else
		Release(true);
	return MoveBoundOn(inNumber);
}

VError DBQzWalkCursor::MoveFurtherOn(sLONG inNumber)
{
	if (fStale || !IsPositioned() || inNumber < fSought)
		return Seek(inNumber);
	for (int steps = 0; fHasRow && fRowNumber < inNumber; ++steps) {
		if (steps == kWalkSteps)
			return Seek(inNumber);
		if (VError err = Step(); err != VE_OK)
			return err;
	}
	fSought = inNumber;
	return VE_OK;
}

void DBQzWalkCursor::Bind(CDBQzRecord* inRecord)
{
	if (fBound && fBound != inRecord)
		Release(false);
	if (DBQzWalkCursor* other = inRecord->GetCursor(); other && other != this)
		other->Unbind(inRecord);
	fBound = inRecord;
	inRecord->SetCursor(this);
}

VError DBQzWalkCursor::ReadField(CDBQzRecord& ioRecord, sLONG inField)
{
	size_t slot = size_t(inField - 1);
	auto& columns = ioRecord.GetColumns();
	if (&ioRecord != fBound || !IsOnRow(ioRecord.GetRecordNumber()) || slot >= fShape.size() || slot >= columns.size() || !IsRowKind(fShape[slot])) {
		// Not on the row (never expected): the record reads by number.
		Unbind(&ioRecord);
		return VE_OK;
	}
	if (fColumnOfField[slot] < 0) {
		// From now on the cursor selects the field too: the same row again, in the same snapshot.
		fWanted[slot] = true;
		fStale = true;
		sLONG number = fRowNumber;
		VError err = Seek(number);
		if (err != VE_OK || !IsOnRow(number)) {
			Unbind(&ioRecord);
			return err;
		}
	}
	CDBQzRecord::Column& column = columns[slot];
	DBQzReadFieldValue(fStatement, fColumnOfField[slot], column.fKind, *column.fValue);
	column.fLoaded = true;
	return VE_OK;
}

void DBQzWalkCursor::Unbind(const CDBQzRecord* inRecord)
{
	if (!fBound || fBound != inRecord)
		return;
	fBound->SetCursor(nullptr);
	fBound = nullptr;
}

void DBQzWalkCursor::LetGo(const CDBQzRecord* inRecord)
{
	if (fBound && fBound == inRecord)
		Release(false);
}

void DBQzWalkCursor::Release(bool inWiden)
{
	CDBQzRecord* record = std::exchange(fBound, nullptr);
	if (!record)
		return;
	record->SetCursor(nullptr);
	auto& columns = record->GetColumns();
	bool onRow = IsOnRow(record->GetRecordNumber());
	std::vector<sLONG> missing;
	for (size_t i = 0; i < columns.size(); ++i) {
		CDBQzRecord::Column& column = columns[i];
		if (column.fLoaded || !IsRowKind(column.fKind))
			continue;
		if (onRow && i < fColumnOfField.size() && fColumnOfField[i] >= 0) {
			DBQzReadFieldValue(fStatement, fColumnOfField[i], column.fKind, *column.fValue);
			column.fLoaded = true;
		} else {
			missing.push_back(sLONG(i + 1));
		}
	}
	if (missing.empty())
		return;
	if (inWiden) {
		// Records of this walk are kept: its next seek selects every field.
		for (size_t i = 0; i < fWanted.size(); ++i)
			fWanted[i] = IsRowKind(fShape[i]);
		fStale = true;
	}
	// The rest by number, still in the snapshot. Should this fail, each value is read by
	// number when first asked for.
	std::string sql = "SELECT ";
	for (size_t i = 0; i < missing.size(); ++i)
		sql += (i ? ", " : "") + DBQzSQL::ColumnName(missing[i]);
	sql += " FROM main." + DBQzSQL::TableName(fTable->GetNumber()) + " WHERE rowid = ?1";
	DBQzStatement lookup;
	bool hasRow = false;
	if (fConnection->PrepareReused(sql, lookup) != VE_OK)
		return;
	lookup.BindLong8(1, record->GetRecordNumber());
	if (lookup.Step(&hasRow) == VE_OK && hasRow) {
		for (size_t i = 0; i < missing.size(); ++i) {
			CDBQzRecord::Column& column = columns[size_t(missing[i] - 1)];
			DBQzReadFieldValue(lookup, int(i), column.fKind, *column.fValue);
			column.fLoaded = true;
		}
	}
	fConnection->GiveBackStatement(sql, lookup);
}

void DBQzWalkCursor::SnapshotEnds()
{
	Release(false);
	fStatement.Reset();
	fPositioned = false;
}
