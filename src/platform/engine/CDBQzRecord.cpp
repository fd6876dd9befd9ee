// Index of this file (sections marked "// ---"):
//  - Field values and their SQL form
//  - Columns and loading
//  - The context's lists of records
//  - Renewal, locks and copies
//  - Saving
//  - Writing the changes

#include "platform/engine/CDBQzRecord.h"

#include "platform/base/VBlob.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzTriggerManager.h"
#include "platform/engine/DBQzWalkCursor.h"

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <utility>

// The calls of a save loop's write reach SQLite through the global offset table, without a
// stub of their own (each stub is another line of code beside SQLite's). GCC's attribute:
// clang has none of the kind.
#if defined(__GNUC__) && !defined(__clang__)
extern "C" {
[[gnu::noplt]] int sqlite3_bind_double(sqlite3_stmt*, int, double);
[[gnu::noplt]] int sqlite3_bind_int64(sqlite3_stmt*, int, sqlite3_int64);
[[gnu::noplt]] int sqlite3_bind_text(sqlite3_stmt*, int, const char*, int, void (*)(void*));
[[gnu::noplt]] int sqlite3_step(sqlite3_stmt*);
[[gnu::noplt]] int sqlite3_reset(sqlite3_stmt*);
[[gnu::noplt]] int sqlite3_get_autocommit(sqlite3*);
[[gnu::noplt]] sqlite3_int64 sqlite3_last_insert_rowid(sqlite3*);
}
#endif

using namespace ulmo;

// --- Field values and their SQL form

namespace {

bool IsLazyKind(sLONG inKind)
{
	return inKind == DBK_BLOB || inKind == DBK_PICTURE;
}

// Resets the statement when the work with it is done, so that no read stays open.
using StatementUse = DBQzStatementUse;

// A field whose value must not be null stores the kind's empty value instead.
void MakeEmpty(VValueSingle& ioValue)
{
	if (ioValue.GetValueKind() == VK_BLOB)
		static_cast<VBlob&>(ioValue).Clear();
	else if (ioValue.GetValueKind() == VK_STRING)
		static_cast<VString&>(ioValue).Clear();
	else
		ioValue.FromLong(0);
	ioValue.SetNull(false);
}

// The UTF-8 of the text's units from inUnits on, written at outBytes: answers its end.
char* UTF8OfUnits(const UniChar* inUnits, const UniChar* inEnd, char* outBytes)
{
	const UniChar* p = inUnits;
	char* o = outBytes;
	while (p < inEnd) {
		uLONG c = *p++;
		if (c >= 0xD800 && c < 0xE000 && p < inEnd) {
			uLONG low = *p++;
			c = (low & 0x03FF) + ((c & 0x003F) << 10) + (((c & 0x03C0) + 0x0040) << 10);
		}
		if (c < 0x80) {
			*o++ = char(c);
		} else if (c < 0x800) {
			*o++ = char(0xC0 + ((c >> 6) & 0x1F));
			*o++ = char(0x80 + (c & 0x3F));
		} else if (c < 0x10000) {
			*o++ = char(0xE0 + ((c >> 12) & 0x0F));
			*o++ = char(0x80 + ((c >> 6) & 0x3F));
			*o++ = char(0x80 + (c & 0x3F));
		} else {
			*o++ = char(0xF0 + ((c >> 18) & 0x07));
			*o++ = char(0x80 + ((c >> 12) & 0x3F));
			*o++ = char(0x80 + ((c >> 6) & 0x3F));
			*o++ = char(0x80 + (c & 0x3F));
		}
	}
	return o;
}

// The UTF-8 SQLite would store for the text, as its own conversion makes it (a surrogate
// takes the unit after it whatever it is), without its copies, written into the buffer's
// start. The buffer only grows (a save loop converts into the same buffers record after
// record): answers the length of the UTF-8.
[[gnu::always_inline]] inline size_t TextToUTF8Bytes(const VString& inText, std::string& ioBuffer)
{
	const UniChar* p = inText.GetCPointer();
	const UniChar* end = p + inText.GetLength();
	// At most three bytes a unit (a surrogate pair makes four of two).
	if (ioBuffer.size() < size_t(end - p) * 3)
		ioBuffer.resize(size_t(end - p) * 3);
	char* out = ioBuffer.data();
	// The ASCII start of the text, a byte a unit (four units at a time while they are all
	// ASCII); the rest out of line.
	size_t count = 0;
	while (std::endian::native == std::endian::little && end - p >= 4) {
		uLONG8 units;
		std::memcpy(&units, p, sizeof(units));
		if ((units & 0xFF80FF80FF80FF80ULL) != 0)
			break;
		// The low byte of each unit, packed into four bytes.
		units = (units | (units >> 8)) & 0x0000FFFF0000FFFFULL;
		uLONG bytes = uLONG(units | (units >> 16));
		std::memcpy(out + count, &bytes, sizeof(bytes));
		count += 4;
		p += 4;
	}
	while (p < end && *p < 0x80)
		out[count++] = char(*p++);
	if (p == end)
		return count;
	return size_t(UTF8OfUnits(p, end, out + count) - out);
}

void TextToUTF8(const VString& inText, std::string& outBytes)
{
	outBytes.resize(TextToUTF8Bytes(inText, outBytes));
}

bool IsTextKind(sLONG inKind)
{
	return inKind == DBK_STRING || inKind == DBK_TEXT || inKind == DBK_OBJECT;
}

} // namespace

VValueSingle* DBQzMakeFieldValue(sLONG inKind)
{
	VValueSingle* value = nullptr;
	switch (inKind) {
		case DBK_BOOLEAN: value = new VBoolean; break;
		case DBK_BYTE: value = new VByte; break;
		case DBK_WORD: value = new VWord; break;
		case DBK_LONG:
		case DBK_SUBTABLE_KEY: value = new VLong; break;
		case DBK_LONG8:
		case DBK_SUBTABLE: value = new VLong8; break;
		case DBK_REAL: value = new VReal; break;
		case DBK_FLOAT: value = new VFloat; break;
		case DBK_DATE: value = new VTime; break;
		case DBK_DURATION: value = new VDuration; break;
		case DBK_STRING:
		case DBK_TEXT:
		case DBK_OBJECT: value = new VString; break;
		case DBK_PICTURE:
		case DBK_BLOB: value = new VBlobWithPtr; break;
		default: return nullptr;
	}
	value->SetNull(true);
	return value;
}

bool DBQzFormatStoredDate(const VTime& inDate, char (&outText)[24])
{
	// The stamps of 0000-01-01T00:00:00.000 and 9999-12-31T23:59:59.999.
	static const std::pair<sLONG8, sLONG8> kRange = [] {
		VTime first, last;
		(void)first.FromUTCTime(0, 1, 1);
		(void)last.FromUTCTime(9999, 12, 31, 23, 59, 59, 999);
		return std::make_pair(first.GetStamp(), last.GetStamp());
	}();
	if (inDate.IsNull() || inDate.GetStamp() < kRange.first || inDate.GetStamp() > kRange.second)
		return false;
	sWORD year, month, day, hour, minute, second, ms;
	inDate.GetUTCTime(year, month, day, hour, minute, second, ms);
	auto put = [](char* outDigits, int inValue, int inWidth) {
		for (int i = inWidth - 1; i >= 0; --i, inValue /= 10)
			outDigits[i] = char('0' + inValue % 10);
	};
	put(outText, year, 4);
	outText[4] = '-';
	put(outText + 5, month, 2);
	outText[7] = '-';
	put(outText + 8, day, 2);
	outText[10] = 'T';
	put(outText + 11, hour, 2);
	outText[13] = ':';
	put(outText + 14, minute, 2);
	outText[16] = ':';
	put(outText + 17, second, 2);
	outText[19] = '.';
	put(outText + 20, ms, 3);
	outText[23] = 'Z';
	return true;
}

void DBQzBindFieldValue(DBQzStatement& ioStatement, int inIndex, sLONG inKind, const VValueSingle& inValue)
{
	if (inValue.IsNull()) {
		ioStatement.BindNull(inIndex);
		return;
	}
	// The kinds DBQzMakeFieldValue makes are read by their own class (no virtual call).
	switch (inKind) {
		case DBK_REAL:
			ioStatement.BindReal(inIndex, static_cast<const VReal&>(inValue).Get());
			break;
		case DBK_FLOAT:
			ioStatement.BindReal(inIndex, static_cast<const VFloat&>(inValue).Get());
			break;
		case DBK_LONG:
		case DBK_SUBTABLE_KEY:
			ioStatement.BindLong8(inIndex, static_cast<const VLong&>(inValue).Get());
			break;
		case DBK_LONG8:
		case DBK_SUBTABLE:
			ioStatement.BindLong8(inIndex, static_cast<const VLong8&>(inValue).Get());
			break;
		case DBK_DATE: {
			char stored[24];
			if (DBQzFormatStoredDate(static_cast<const VTime&>(inValue), stored)) {
				ioStatement.BindUTF8(inIndex, stored, int(sizeof(stored)));
			} else {
				VString text;
				static_cast<const VTime&>(inValue).GetXMLString(text);
				ioStatement.BindString(inIndex, text);
			}
			break;
		}
		case DBK_STRING:
		case DBK_TEXT:
		case DBK_OBJECT:
			ioStatement.BindString(inIndex, static_cast<const VString&>(inValue));
			break;
		case DBK_PICTURE:
		case DBK_BLOB: {
			auto& blob = static_cast<const VBlobWithPtr&>(inValue);
			ioStatement.BindBlob(inIndex, blob.GetDataPtr(), blob.GetSize());
			break;
		}
		case DBK_BOOLEAN:
			ioStatement.BindLong8(inIndex, inValue.GetBoolean() ? 1 : 0);
			break;
		default:
			ioStatement.BindLong8(inIndex, inValue.GetLong8());
			break;
	}
}

namespace {

// A row's value of a number field read straight into the field's value, of the class
// DBQzMakeFieldValue makes (no virtual call; Set clears the null flag too). False for a null
// value or a field of another kind.
inline bool ReadNumberValue(sqlite3_value* inRaw, sLONG inKind, VValueSingle& outValue)
{
	if (sqlite3_value_type(inRaw) == SQLITE_NULL)
		return false;
	switch (inKind) {
		case DBK_REAL: static_cast<VReal&>(outValue).Set(sqlite3_value_double(inRaw)); return true;
		case DBK_LONG:
		case DBK_SUBTABLE_KEY: static_cast<VLong&>(outValue).Set(sLONG(sqlite3_value_int64(inRaw))); return true;
		case DBK_LONG8:
		case DBK_SUBTABLE: static_cast<VLong8&>(outValue).Set(sqlite3_value_int64(inRaw)); return true;
		default: return false;
	}
}

} // namespace

void DBQzClearToNull(VValueSingle& ioValue)
{
	if (ioValue.GetValueKind() == VK_BLOB)
		static_cast<VBlob&>(ioValue).Clear();
	else if (ioValue.GetValueKind() == VK_STRING)
		static_cast<VString&>(ioValue).Clear();
	ioValue.SetNull(true);
}

void DBQzReadFieldValue(const DBQzStatement& inRow, int inColumn, sLONG inKind, VValueSingle& outValue)
{
	sqlite3_value* raw = sqlite3_column_value(inRow.GetHandle(), inColumn);
	if (ReadNumberValue(raw, inKind, outValue))
		return;
	DBQzColumn column(raw);
	if (column.IsNull()) {
		DBQzClearToNull(outValue);
		return;
	}
	// Before the value: a date's SetNull clears it.
	outValue.SetNull(false);
	switch (inKind) {
		case DBK_REAL:
		case DBK_FLOAT:
			outValue.FromReal(column.GetReal());
			break;
		case DBK_DATE: {
			VString text;
			column.GetString(text);
			static_cast<VTime&>(outValue).FromXMLString(text);
			break;
		}
		case DBK_STRING:
		case DBK_TEXT:
		case DBK_OBJECT:
			column.GetString(static_cast<VString&>(outValue));
			break;
		case DBK_PICTURE:
		case DBK_BLOB: {
			// Straight from the row into the blob's block: one copy, the block reused.
			const void* bytes = sqlite3_value_blob(raw);
			const int count = sqlite3_value_bytes(raw);
			(void)static_cast<VBlobWithPtr&>(outValue).AssignData(bytes, bytes && count > 0 ? VSize(count) : 0);
			break;
		}
		default:
			outValue.FromLong8(column.GetLong8());
			break;
	}
}

// --- Columns and loading

CDBQzRecord::CDBQzRecord(CDBQzTable* inTable, CDBQzBaseContext* inContext)
	: fTable(inTable)
	, fContext(inContext)
{
	thread_local std::vector<CDBQzTable::FieldShape> shapes; // kept: a record is made per load
	inTable->GetFieldShapes(shapes);
	fColumns.resize(shapes.size());
	for (size_t i = 0; i < shapes.size(); ++i) {
		Column& column = fColumns[i];
		column.fValue.reset(DBQzMakeFieldValue(shapes[i].fKind));
		if (!column.fValue)
			continue;
		column.fKind = shapes[i].fKind;
		column.fOptions = shapes[i].fOptions;
	}
	CDBQzDatabase* database = inTable->GetDatabase();
	fRemote = database && database->IsRemote();
	NoteShape();
}

void CDBQzRecord::NoteShape()
{
	fChecksUnique = false;
	fAlwaysWritten = 0;
	fSequenceFields = 0;
	fValueFields = fColumns.size() <= 64 ? 0 : ~uLONG8(0);
	for (size_t i = 0; i < fColumns.size(); ++i) {
		const Column& column = fColumns[i];
		if (column.fKind == 0)
			continue;
		if (fColumns.size() <= 64)
			fValueFields |= FieldBit(sLONG(i + 1));
		fChecksUnique = fChecksUnique || (column.fOptions & DBF_UNIQUE) != 0;
		if ((column.fOptions & (DBF_AUTO_SEQUENCE | DBF_NEVER_NULL)) != 0)
			fAlwaysWritten |= FieldBit(sLONG(i + 1));
		if ((column.fOptions & DBF_AUTO_SEQUENCE) != 0 && fColumns.size() <= 64)
			fSequenceFields |= FieldBit(sLONG(i + 1));
	}
}

CDBQzRecord::~CDBQzRecord()
{
	if (fCursor)
		fCursor->Unbind(this);
	Unlock();
	fContext->ForgetRecord(this);
}

bool CDBQzRecord::IsModified() const
{
	for (auto& column : fColumns)
		if (column.fTouched)
			return true;
	return false;
}

void CDBQzRecord::UpdateField(const CDBQzField* inField, sLONG /*inFlags*/)
{
	if (!inField || inField->GetTable() != fTable.Get())
		return;
	sLONG number = inField->GetNumber();
	if (GetFieldValue(number))
		TouchField(number);
}

bool CDBQzRecord::IsFieldModified(sLONG inField) const
{
	return inField >= 1 && inField <= sLONG(fColumns.size()) && fColumns[size_t(inField - 1)].fTouched;
}

ErrorOr<VValueSingle*> CDBQzRecord::ReadFieldValue(sLONG inField)
{
	if (inField < 1 || inField > sLONG(fColumns.size()) || fColumns[size_t(inField - 1)].fKind == 0)
		return VFailure(VE_DBQZ_INVALID_NUMBER);
	Column& column = fColumns[size_t(inField - 1)];
	fSetFields |= FieldBit(inField);
	if (!column.fLoaded && fNumber >= 0) {
		VError err = VE_OK;
		if (fCursor && !IsLazyKind(column.fKind)) {
			// From the walk's row: a number straight, the rest through the cursor.
			int rowColumn = fCursor->GetColumnOnRow(this, fNumber, size_t(inField - 1));
			if (rowColumn >= 0 && ReadNumberValue(sqlite3_column_value(fCursor->GetRow().GetHandle(), rowColumn), column.fKind, *column.fValue))
				column.fLoaded = true;
			else
				err = fCursor->ReadField(*this, inField);
		}
		QZ_TRY(err);
		if (!column.fLoaded)
			QZ_TRY(LoadLazy(inField));
	}
	return column.fValue.get();
}

VError CDBQzRecord::LoadLazy(sLONG inField)
{
	Column& column = fColumns[size_t(inField - 1)];
	VError err = VE_OK;
	DBQzStatement* select = fContext->GetStatement("SELECT " + DBQzSQL::ColumnName(inField) + " FROM main." + DBQzSQL::TableName(fTable->GetNumber()) + " WHERE rowid = ?1", &err);
	if (err != VE_OK)
		return err;
	fContext->PrepareRead();
	StatementUse use{ select };
	select->BindLong8(1, fNumber);
	bool hasRow = false;
	err = select->Step(&hasRow);
	if (err == VE_OK && !hasRow)
		err = VE_DBQZ_RECORD_NOT_FOUND;
	if (err != VE_OK)
		return err;
	DBQzReadFieldValue(*select, 0, column.fKind, *column.fValue);
	column.fLoaded = true;
	return VE_OK;
}

void CDBQzRecord::ReadRow(DBQzStatement& inRow, const std::vector<sLONG>& inColumns, int inFirstColumn)
{
	fSetFields = ~uLONG8(0);
	for (size_t i = 0; i < inColumns.size(); ++i) {
		Column& column = fColumns[size_t(inColumns[i] - 1)];
		DBQzReadFieldValue(inRow, inFirstColumn + int(i), column.fKind, *column.fValue);
		column.fLoaded = true;
	}
}

bool CDBQzRecord::IsUnchangedAndUnsaved() const
{
	if (fNumber < 0 || fLastSaved >= 0)
		return false;
	if (!fMayBeTouched)
		return true;
	for (const Column& column : fColumns) {
		if (column.fTouched)
			return false;
	}
	return true;
}

bool CDBQzRecord::HasShape(const std::vector<sLONG>& inShape) const
{
	if (fColumns.size() != inShape.size())
		return false;
	for (size_t i = 0; i < fColumns.size(); ++i) {
		if (fColumns[i].fKind != inShape[i])
			return false;
	}
	return true;
}

void CDBQzRecord::BecomeRecord(sLONG inNumber)
{
	if (fCursor)
		fCursor->Unbind(this);
	Unlock();
	fNumber = inNumber;
	fSequence = 0;
	fDrawnSequence = 0;
	fMayBeTouched = false;
	++fStampBase;
	for (auto& column : fColumns) {
		column.fTouched = false;
		column.fLoaded = false;
	}
}

// --- The context's lists of records: defined here, beside a record's renewal and save,
// which a save loop runs record after record with these in line.

void CDBQzBaseContext::AddLockingRecord(CDBQzRecord* inRecord)
{
	inRecord->fPreviousLocking = nullptr;
	inRecord->fNextLocking = fFirstLocking;
	if (fFirstLocking)
		fFirstLocking->fPreviousLocking = inRecord;
	fFirstLocking = inRecord;
}

void CDBQzBaseContext::RemoveLockingRecord(CDBQzRecord* inRecord)
{
	if (inRecord->fPreviousLocking)
		inRecord->fPreviousLocking->fNextLocking = inRecord->fNextLocking;
	else if (fFirstLocking == inRecord)
		fFirstLocking = inRecord->fNextLocking;
	if (inRecord->fNextLocking)
		inRecord->fNextLocking->fPreviousLocking = inRecord->fPreviousLocking;
	inRecord->fPreviousLocking = inRecord->fNextLocking = nullptr;
}

void CDBQzBaseContext::NoteSavedRecord(CDBQzRecord* inRecord, bool inWasNew, bool inLockTaken)
{
	if (fTransactionLevel == 0)
		return;
	sLONG table = inRecord->GetTableDefinition()->GetNumber();
	// A server's record: its number, floors and locks are the twin's.
	const bool remote = inRecord->fRemote;
	if (inWasNew && !remote)
		NoteInsertedRecord(table, inRecord->GetRecordNumber());
	fSavedRecords.push_back({ inRecord, fTransactionLevel, inWasNew, inRecord->fLastSaved });
	inRecord->fLastSaved = sLONG8(fSavedRecords.size() - 1);
	if (inRecord->fLockDeferred || remote)
		return; // entered when the transaction ends
	CDBQzDatabase* database = GetDatabase();
	if (inLockTaken || (database && database->GetRecordLocks().Lock(table, inRecord->GetRecordNumber(), this)))
		fTransactionLocks.emplace_back(table, inRecord->GetRecordNumber());
}

void CDBQzBaseContext::ForgetRecord(CDBQzRecord* inRecord)
{
	for (sLONG8 index = inRecord->fLastSaved; index >= 0; index = fSavedRecords[size_t(index)].fPrevious)
		fSavedRecords[size_t(index)].fRecord = nullptr;
	inRecord->fLastSaved = -1;
	// Nothing reads the save of an object that went: a cancel passes over it.
	while (!fSavedRecords.empty() && !fSavedRecords.back().fRecord)
		fSavedRecords.pop_back();
}

namespace {

// The largest shared buffer (in units) a reset text keeps.
constexpr VIndex kKeptSharedTextSize = 256;

// ResetColumn of the kinds a save loop rarely sets (out of its line).
[[gnu::cold, gnu::noinline]] void ResetOtherColumn(CDBQzRecord::Column& ioColumn)
{
	VValueSingle& value = *ioColumn.fValue;
	switch (ioColumn.fKind) {
		case DBK_BOOLEAN:
			static_cast<VBoolean&>(value).Set(false);
			value.VValue::SetNull(true);
			break;
		case DBK_BYTE:
			static_cast<VByte&>(value).Clear();
			value.VValue::SetNull(true);
			break;
		case DBK_WORD:
			static_cast<VWord&>(value).Clear();
			value.VValue::SetNull(true);
			break;
		case DBK_FLOAT:
			static_cast<VFloat&>(value).Clear();
			value.VValue::SetNull(true);
			break;
		default: ioColumn.fValue.reset(DBQzMakeFieldValue(ioColumn.fKind)); break;
	}
}

// Resets the value of a column (not an empty slot) as a new record holds it.
[[gnu::always_inline]] inline void ResetColumn(CDBQzRecord::Column& ioColumn)
{
	// The values of the kinds DBQzMakeFieldValue makes, emptied in place by their own class
	// (no virtual call a field); the other kinds are made again.
	auto empty = [](auto& ioValue) {
		ioValue.Clear();
		ioValue.VValue::SetNull(true);
	};
	VValueSingle& value = *ioColumn.fValue;
	switch (ioColumn.fKind) {
		case DBK_LONG:
		case DBK_SUBTABLE_KEY: empty(static_cast<VLong&>(value)); break;
		case DBK_LONG8:
		case DBK_SUBTABLE: empty(static_cast<VLong8&>(value)); break;
		case DBK_REAL: empty(static_cast<VReal&>(value)); break;
		case DBK_STRING:
		case DBK_TEXT:
		case DBK_OBJECT: {
			// A small text buffer shared with others stays referenced: a save loop setting the
			// same text record after record moves no count. A large one is let go.
			auto& text = static_cast<VString&>(value);
			if (text.GetEnsuredSize() <= kKeptSharedTextSize)
				text.ClearKeepingSharedBuffer();
			else
				text.Clear();
			value.VValue::SetNull(true);
			break;
		}
		default: ResetOtherColumn(ioColumn); break;
	}
	ioColumn.fTouched = false;
}

// --- Renewal, locks and copies

// BecomeNew's rare steps, out of its line.
[[gnu::cold, gnu::noinline]] void UnbindFromCursor(DBQzWalkCursor& ioCursor, const CDBQzRecord* inRecord)
{
	ioCursor.Unbind(inRecord);
}

[[gnu::cold, gnu::noinline]] void UnlockRecord(CDBQzRecord& ioRecord)
{
	ioRecord.Unlock();
}

// An auto-sequence column of a new record holds the drawn number.
void SetSequenceOf(CDBQzRecord::Column& ioColumn, sLONG8 inSequence)
{
	ioColumn.fValue->FromLong8(inSequence);
	ioColumn.fValue->SetNull(false);
}

} // namespace

void CDBQzRecord::ResetFieldsOf(uLONG8 inBits, sLONG8 inSequence)
{
	const size_t count = fColumns.size();
	Column* columns = fColumns.data();
	if (count <= 64) {
		for (uLONG8 bits = inBits & fValueFields; bits != 0; bits &= bits - 1)
			ResetColumn(columns[std::countr_zero(bits)]);
		for (uLONG8 bits = inBits & fSequenceFields; bits != 0; bits &= bits - 1)
			SetSequenceOf(columns[std::countr_zero(bits)], inSequence);
		return;
	}
	// Past 64 fields, a bit stands for every 64th field from its own.
	for (uLONG8 bits = inBits; bits != 0; bits &= bits - 1) {
		for (size_t i = size_t(std::countr_zero(bits)); i < count; i += 64) {
			if (columns[i].fKind == 0)
				continue;
			ResetColumn(columns[i]);
			if ((columns[i].fOptions & DBF_AUTO_SEQUENCE) != 0)
				SetSequenceOf(columns[i], inSequence);
		}
	}
}

[[gnu::always_inline]] inline void CDBQzRecord::BecomeNew(sLONG8 inSequence)
{
	if (fCursor)
		UnbindFromCursor(*fCursor, this);
	if (fLastSaved >= 0)
		fContext->ForgetRecord(this);
	if (fHoldsLock && fLockDeferred) {
		// No entry in the lock table yet (a record the open transaction inserted).
		fHoldsLock = false;
		fLockDeferred = false;
		fContext->RemoveLockingRecord(this);
	} else if (fHoldsLock) {
		UnlockRecord(*this);
	}
	fNumber = kDBQzNewRecord;
	fSequence = inSequence;
	fDrawnSequence = 0;
	++fStampBase; // every stamp moves
	fMayBeTouched = false;
	// The other fields hold a new record's values already. Whether a value was read means
	// nothing while the record is new (its save marks them all). Every touched field is
	// among those reset.
	uLONG8 reset = std::exchange(fSetFields, 0) | fAlwaysWritten;
	if (fColumns.size() > 64 || (reset & fSequenceFields) != 0) {
		ResetFieldsOf(reset, inSequence);
		return;
	}
	Column* columns = fColumns.data();
	for (uLONG8 bits = reset & fValueFields; bits != 0; bits &= bits - 1)
		ResetColumn(columns[std::countr_zero(bits)]);
}

// Hot (a save loop's path): kept with the rest of it in the library's .text.hot, from a
// cache line's start (the loop's speed then moves less with the layout). The renewal of a
// record a save loop makes again, record after record, in one straight path: the rare
// cases out of it.
[[gnu::hot, gnu::aligned(64)]] bool CDBQzTable::RenewRecord(CDBQzRecord& ioRecord, VError* outError)
{
	// The record's context passed CheckRecordAccess when the record was made: of its checks
	// only the database's state can have changed since.
	CDBQzDatabase* database = GetDatabase();
	VError err = VE_OK;
	if (ioRecord.GetTableDefinition() != this) [[unlikely]]
		err = VE_DBQZ_INVALID_ARGUMENT;
	else if (!database || !database->IsOpen()) [[unlikely]]
		err = VE_DBQZ_TABLE_DELETED;
	else if (database->IsReadOnly()) [[unlikely]]
		err = VE_DBQZ_READ_ONLY;
	sLONG8 sequence = 0;
	if (err == VE_OK)
		err = DrawSequenceNumber(ioRecord.GetContext(), &sequence);
	*outError = err;
	if (err != VE_OK) [[unlikely]]
		return false;
	ioRecord.BecomeNew(sequence);
	return true;
}

void CDBQzRecord::GetShape(std::vector<sLONG>& outShape) const
{
	outShape.resize(fColumns.size());
	for (size_t i = 0; i < fColumns.size(); ++i)
		outShape[i] = fColumns[i].fKind;
}

uLONG CDBQzRecord::GetFieldStamp(sLONG inField) const
{
	if (inField < 1 || inField > sLONG(fColumns.size()))
		return 0;
	return fColumns[size_t(inField - 1)].fStamp + fStampBase;
}

bool CDBQzRecord::TakeLock(sLONG inTakes)
{
	if (fHoldsLock || fRemote) // a remote record's lock comes with its load
		return fHoldsLock;
	CDBQzDatabase* database = fTable->GetDatabase();
	if (!database || !database->GetRecordLocks().Lock(fTable->GetNumber(), fNumber, fContext.Get(), inTakes))
		return false;
	fHoldsLock = true;
	fContext->AddLockingRecord(this);
	return true;
}

void CDBQzRecord::Unlock()
{
	if (!fHoldsLock)
		return;
	fHoldsLock = false;
	fContext->RemoveLockingRecord(this);
	if (fRemote) [[unlikely]] {
		ReleaseRemoteHold();
		return;
	}
	if (std::exchange(fLockDeferred, false))
		return; // no entry to remove
	if (CDBQzDatabase* database = fTable->GetDatabase())
		database->GetRecordLocks().Unlock(fTable->GetNumber(), fNumber, fContext.Get());
}

void CDBQzRecord::Forget()
{
	if (fCursor)
		fCursor->LetGo(this);
	Unlock();
	fNumber = kDBQzNoRecord;
	for (auto& column : fColumns)
		column.fTouched = false;
	fMayBeTouched = false;
}

void CDBQzRecord::TakeContentsFrom(const CDBQzRecord& inOther)
{
	if (inOther.fTable.Get() != fTable.Get() || &inOther == this)
		return;
	if (inOther.fCursor)
		inOther.fCursor->LetGo(&inOther);
	if (fCursor)
		fCursor->Unbind(this);
	fSetFields = ~uLONG8(0);
	fColumns.resize(inOther.fColumns.size());
	for (size_t i = 0; i < fColumns.size(); ++i) {
		const Column& from = inOther.fColumns[i];
		Column& to = fColumns[i];
		to.fKind = from.fKind;
		to.fOptions = from.fOptions;
		to.fValue.reset(from.fValue ? from.fValue->CloneSingle() : nullptr);
		to.fLoaded = from.fLoaded;
		to.fTouched = from.fTouched;
		to.fStamp++;
	}
	fMayBeTouched = inOther.fMayBeTouched;
	NoteShape();
}

VError CDBQzRecord::ReadAgain()
{
	VRefPtr<CDBQzRecord> stored = QZ_TRY(fTable->LoadRecord(fContext.Get(), fNumber, false));
	if (fCursor)
		fCursor->Unbind(this);
	fSetFields = ~uLONG8(0);
	for (size_t i = 0; i < fColumns.size() && i < stored->fColumns.size(); ++i) {
		Column& column = fColumns[i];
		column.fValue = std::move(stored->fColumns[i].fValue);
		column.fLoaded = stored->fColumns[i].fLoaded;
		column.fTouched = false;
		column.fStamp++;
	}
	return VE_OK;
}

void CDBQzRecord::MakeNewAgain()
{
	if (fCursor)
		fCursor->LetGo(this);
	Unlock();
	fNumber = kDBQzNewRecord;
	fSequence = fDrawnSequence;
	fSetFields = ~uLONG8(0);
	for (auto& column : fColumns) {
		if (column.fKind != 0)
			column.fTouched = true;
	}
	fMayBeTouched = true;
}

CDBQzRecord* CDBQzRecord::Clone() const
{
	if (fCursor)
		fCursor->LetGo(this);
	VRefPtr<CDBQzRecord> copy(new CDBQzRecord(fTable.Get(), fContext.Get()), false);
	copy->fNumber = fNumber;
	copy->fSequence = fSequence;
	copy->fSetFields = ~uLONG8(0);
	copy->fColumns.resize(fColumns.size());
	for (size_t i = 0; i < fColumns.size(); ++i) {
		const Column& from = fColumns[i];
		Column& to = copy->fColumns[i];
		to.fKind = from.fKind;
		to.fOptions = from.fOptions;
		to.fValue.reset(from.fValue ? from.fValue->CloneSingle() : nullptr);
		to.fLoaded = from.fLoaded;
		to.fTouched = from.fTouched;
		to.fStamp = from.fStamp;
	}
	copy->fMayBeTouched = fMayBeTouched;
	copy->fStampBase = fStampBase;
	return copy.Forget();
}

// --- Saving

namespace {

// Save's rare ends, out of its line: a save loop runs through the rest without them.
[[gnu::cold, gnu::noinline]] void UndoInsert(CDBQzBaseContext& ioContext, sLONG inTable, sLONG8 inNumber)
{
	VError undone = VE_OK;
	DBQzStatement* remove = ioContext.GetStatement("DELETE FROM main." + DBQzSQL::TableName(inTable) + " WHERE rowid = ?1", &undone);
	if (undone == VE_OK) {
		StatementUse use{ remove };
		remove->BindLong8(1, inNumber);
		undone = remove->Run();
	}
	if (undone != VE_OK)
		ioContext.NoteWriteError(undone);
}

// A save outside the context's transaction (a transaction of its own), or one that needs a
// savepoint inside it.
[[gnu::cold, gnu::noinline]] VError CheckSaveOutsideTransaction(CDBQzBaseContext& ioContext, DBQzConnection& ioConnection)
{
	return ioContext.CheckTransactionKept(ioConnection);
}

[[gnu::cold, gnu::noinline]] VError BeginSaveLevel(CDBQzBaseContext& ioContext, bool inNested)
{
	return ioContext.RunStatement(inNested ? "SAVEPOINT qz_save" : "BEGIN IMMEDIATE");
}

[[gnu::cold, gnu::noinline]] VError EndSaveLevel(CDBQzBaseContext& ioContext, bool inNested)
{
	return ioContext.RunStatement(inNested ? "RELEASE qz_save" : "COMMIT");
}

// The lock of a record inserted by a save outside the context's transaction (inKeep: the
// transaction holds it too): true when the transaction took its hold with it.
[[gnu::cold, gnu::noinline]] bool TakeSavedLock(CDBQzRecord& ioRecord, bool inKeep)
{
	return ioRecord.TakeLock(inKeep ? 2 : 1) && inKeep;
}

[[gnu::cold, gnu::noinline]] VError FailSave(CDBQzBaseContext& ioContext, DBQzConnection& ioConnection, bool inNested, bool inAlone, VError inErr)
{
	if (inAlone) {
		// Nothing of the statement stays.
	} else if (inNested) {
		(void)ioConnection.Execute("ROLLBACK TO qz_save");
		(void)ioConnection.Execute("RELEASE qz_save");
	} else {
		ioConnection.Rollback();
	}
	ioContext.NoteWriteError(inErr);
	return inErr;
}

} // namespace

// The branches a save loop does not take are marked unlikely: laid out apart from the
// loop's path, which then takes fewer cache lines beside SQLite's own code.
[[gnu::hot, gnu::aligned(64)]] VError CDBQzRecord::Save()
{
	if (fNumber == kDBQzNoRecord) [[unlikely]]
		return VE_DBQZ_RECORD_NOT_FOUND;
	// Nothing a save calls before its end changes whether the record is new.
	const bool isNew = IsNew();
	if (!isNew && !IsModified())
		return VE_OK;
	if (fRemote) [[unlikely]]
		return SaveRemote();
	CDBQzDatabase* database = fTable->GetDatabase();
	if (!database || !database->IsOpen()) [[unlikely]]
		return VE_DBQZ_TABLE_DELETED;
	if (database->IsReadOnly()) [[unlikely]]
		return VE_DBQZ_READ_ONLY;
	if (IsReadOnly()) [[unlikely]]
		return VE_DBQZ_RECORD_READ_ONLY;
	DBQzConnection* connection = nullptr;
	VError err = fContext->GetConnection(&connection);
	if (err != VE_OK) [[unlikely]]
		return err;
	// DBQzConnection::InTransaction, without its call.
	bool nested = !connection->HoldsReadSnapshot() && sqlite3_get_autocommit(connection->GetHandle()) == 0;
	if (!nested) {
		if ((err = CheckSaveOutsideTransaction(*fContext, *connection)) != VE_OK)
			return err;
	}
	DBQzTriggerEvent event = isNew ? kDBQzTriggerInsert : kDBQzTriggerUpdate;
	if (DBQzTriggerManager* triggers = database->GetTriggerManager(); triggers && triggers->HasTrigger(event, fTable->GetNumber())) [[unlikely]]
		return SaveWithTrigger(*triggers, event, *connection);
	// Inside the process's own transaction a save that is one statement (an update, or an
	// insert whose sequence number the commit writes) needs no savepoint: SQLite undoes a
	// failed statement whole. Otherwise the save is a savepoint of the transaction, or a
	// transaction of its own.
	bool keepSequence = nested && isNew && fSequence > 0 && fContext->KeepSequenceInTransaction(fTable->GetNumber(), fSequence + 1);
	bool alone = nested && (!isNew || fSequence <= 0 || keepSequence);
	if (!alone) {
		if ((err = BeginSaveLevel(*fContext, nested)) != VE_OK)
			return err;
	}
	sLONG8 newNumber = kDBQzNewRecord;
	fContext->SetInsertNumber(isNew && nested ? fContext->GetKnownNextNumber(fTable->GetNumber(), *connection) : -1);
	err = WriteChanges(!keepSequence);
	fContext->SetInsertNumber(-1);
	if (err == VE_OK && isNew) {
		newNumber = sqlite3_last_insert_rowid(connection->GetHandle());
		if (newNumber > kDBQzMaxRecordNumber) [[unlikely]]
			err = VE_DBQZ_TABLE_FULL;
		if (err != VE_OK && alone) [[unlikely]]
			UndoInsert(*fContext, fTable->GetNumber(), newNumber); // the row went in: it goes out again
	}
	if (err == VE_OK && !alone)
		err = EndSaveLevel(*fContext, nested);
	if (err != VE_OK) [[unlikely]] {
		fContext->ForgetKnownNextNumber();
		return FailSave(*fContext, *connection, nested, alone, err);
	}
	if (isNew)
		fContext->NoteInsertedNumber(fTable->GetNumber(), newNumber, *connection);
	if (isNew) {
		for (auto& column : fColumns) {
			column.fLoaded = true;
			column.fTouched = false;
		}
	} else {
		for (auto& column : fColumns)
			column.fTouched = false;
	}
	bool lockTaken = false;
	if (isNew) {
		fNumber = sLONG(newNumber);
		fDrawnSequence = fSequence;
		fSequence = 0;
		// A fresh number: only a stale holder of a deleted record could hold it. Inside a
		// transaction the lock is taken once more for the transaction; a row the open
		// transaction inserted is seen by no other connection, so its lock waits for the end.
		bool keep = fContext->KeepsSavedLocks();
		if (keep && nested) {
			fHoldsLock = true;
			fLockDeferred = true;
			fContext->AddLockingRecord(this);
			lockTaken = true;
		} else {
			lockTaken = TakeSavedLock(*this, keep);
		}
	}
	fContext->NoteSavedRecord(this, isNew, lockTaken);
	// The journal follows the data file: the structure's own records are not in it.
	if (database->IsJournalOn() && fTable->GetSpecialKind() == DBT_REGULAR) [[unlikely]]
		fContext->NoteJournalOperation(isNew ? kDBQzJournalCreate : kDBQzJournalModify, fTable->GetNumber(), fNumber);
	return VE_OK;
}

VError CDBQzRecord::SaveWithTrigger(DBQzTriggerManager& ioTriggers, DBQzTriggerEvent inEvent, DBQzConnection& ioConnection)
{
	// The trigger's code may let go of the record (its table's current record changes).
	VRefPtr<CDBQzRecord> keep(this);
	VError err = fContext->BeginTriggerStep();
	if (err != VE_OK)
		return err;
	bool wasNew = IsNew();
	std::vector<bool> touched;
	for (const auto& column : fColumns)
		touched.push_back(column.fTouched);
	err = WriteChanges(true);
	if (err == VE_OK && wasNew) {
		const sLONG8 number = sqlite3_last_insert_rowid(ioConnection.GetHandle());
		if (number > kDBQzMaxRecordNumber) {
			err = VE_DBQZ_TABLE_FULL;
		} else if (err == VE_OK) {
			// The trigger sees the record as written: numbered, and held by its context.
			fNumber = sLONG(number);
			(void)TakeLock();
		}
	}
	if (err == VE_OK) {
		for (auto& column : fColumns) {
			column.fTouched = false;
			if (wasNew)
				column.fLoaded = true;
		}
		err = ioTriggers.CallTrigger(inEvent, this, fContext.Get());
		// What the trigger changed in the record is part of the same save.
		if (err == VE_OK && IsModified())
			err = WriteChanges(true);
	}
	err = fContext->EndTriggerStep(err);
	fContext->NoteWriteError(err);
	if (err != VE_OK) {
		// The file is as it was: so is the record, with what the trigger changed still to write.
		if (wasNew && !IsNew()) {
			Unlock();
			fNumber = kDBQzNewRecord;
		}
		for (size_t i = 0; i < fColumns.size() && i < touched.size(); ++i)
			fColumns[i].fTouched = fColumns[i].fTouched || touched[i];
		fMayBeTouched = true;
		return err;
	}
	for (auto& column : fColumns)
		column.fTouched = false;
	if (wasNew) {
		fDrawnSequence = fSequence;
		fSequence = 0;
	}
	fContext->NoteSavedRecord(this, wasNew);
	return VE_OK;
}

VError CDBQzRecord::CheckUniqueValues(const std::vector<sLONG>& inColumns)
{
	CDBQzDatabase* database = nullptr;
	for (sLONG number : inColumns) {
		const Column& column = fColumns[size_t(number - 1)];
		if ((column.fOptions & DBF_UNIQUE) == 0 || column.fKind == DBK_BLOB || column.fKind == DBK_PICTURE || column.fKind == DBK_SUBTABLE)
			continue;
		std::unique_ptr<VValueSingle> empty;
		const VValueSingle* value = column.fValue.get();
		if (value->IsNull()) {
			if ((column.fOptions & DBF_NEVER_NULL) == 0)
				continue; // nulls are never equal
			empty.reset(value->CloneSingle());
			MakeEmpty(*empty);
			value = empty.get();
		}
		if (!database && !(database = fTable->GetDatabase()))
			return VE_DBQZ_TABLE_DELETED;
		bool indexed = false;
		{
			DBQzCatalogLock lock;
			for (auto& index : database->GetIndexList()) {
				const auto& fields = index->GetFieldNumbers();
				if (index->GetTableNumber() == fTable->GetNumber() && index->IsUnique() && !index->IsKeyword() && fields.size() == 1 && fields.front() == number) {
					indexed = true;
					break;
				}
			}
		}
		if (indexed)
			continue;
		std::string sql = "SELECT 1 FROM main." + DBQzSQL::TableName(fTable->GetNumber()) + " WHERE " + DBQzSQL::ColumnName(number) + " = ?1";
		if (IsTextKind(column.fKind))
			sql += " COLLATE " + database->GetCollationName();
		sql += " AND rowid <> ?2 LIMIT 1";
		VError err = VE_OK;
		DBQzStatement* find = fContext->GetStatement(sql, &err);
		if (err != VE_OK)
			return err;
		StatementUse use{ find };
		if (IsTextKind(column.fKind)) {
			std::string text;
			TextToUTF8(static_cast<const VString&>(*value), text);
			find->BindUTF8(1, text);
		} else {
			DBQzBindFieldValue(*find, 1, column.fKind, *value);
		}
		find->BindLong8(2, IsNew() ? sLONG8(-1) : sLONG8(fNumber));
		bool found = false;
		if ((err = find->Step(&found)) != VE_OK)
			return err;
		if (found)
			return VE_DBQZ_DUPLICATE_KEY;
	}
	return VE_OK;
}

// --- Writing the changes

namespace {

// Binds the value of a column of a write as parameter inIndex: the UTF-8 of a text or a date
// goes into ioText and a field refusing null binds the empty value of its kind (kept in
// ioEmpties), neither copied by SQLite, so both are kept until the statement ran. The kinds
// DBQzMakeFieldValue makes are read by their own class (no virtual call).
void BindAnyColumn(DBQzStatement& ioStatement, int inIndex, const CDBQzRecord::Column& inColumn, std::string& ioText, std::vector<std::unique_ptr<VValueSingle>>& ioEmpties);

// Binds a value that is not null of a number or text kind; false for the other kinds.
[[gnu::always_inline]] inline bool BindNumberOrText(sqlite3_stmt* ioStatement, int inIndex, sLONG inKind, const VValueSingle& inValue, std::string& ioText)
{
	switch (inKind) {
		case DBK_REAL: sqlite3_bind_double(ioStatement, inIndex, static_cast<const VReal&>(inValue).Get()); return true;
		case DBK_LONG:
		case DBK_SUBTABLE_KEY: sqlite3_bind_int64(ioStatement, inIndex, static_cast<const VLong&>(inValue).Get()); return true;
		case DBK_LONG8:
		case DBK_SUBTABLE: sqlite3_bind_int64(ioStatement, inIndex, static_cast<const VLong8&>(inValue).Get()); return true;
		case DBK_STRING:
		case DBK_TEXT:
		case DBK_OBJECT: {
			size_t length = TextToUTF8Bytes(static_cast<const VString&>(inValue), ioText);
			sqlite3_bind_text(ioStatement, inIndex, ioText.data(), int(length), SQLITE_STATIC);
			return true;
		}
		default: return false;
	}
}

// BindAnyColumn, with the values a save loop binds (a number or a text not null) in line
// and the others out of it.
[[gnu::always_inline]] inline void BindColumn(DBQzStatement& ioStatement, int inIndex, const CDBQzRecord::Column& inColumn, std::string& ioText, std::vector<std::unique_ptr<VValueSingle>>& ioEmpties)
{
	const VValueSingle* value = inColumn.fValue.get();
	if (value->IsNull() || !BindNumberOrText(ioStatement.GetHandle(), inIndex, inColumn.fKind, *value, ioText)) [[unlikely]]
		BindAnyColumn(ioStatement, inIndex, inColumn, ioText, ioEmpties);
}

[[gnu::noinline]] void BindAnyColumn(DBQzStatement& ioStatement, int inIndex, const CDBQzRecord::Column& inColumn, std::string& ioText, std::vector<std::unique_ptr<VValueSingle>>& ioEmpties)
{
	const VValueSingle* value = inColumn.fValue.get();
	sqlite3_stmt* statement = ioStatement.GetHandle();
	if (value->IsNull()) {
		if ((inColumn.fOptions & DBF_NEVER_NULL) == 0) {
			sqlite3_bind_null(statement, inIndex);
			return;
		}
		ioEmpties.emplace_back(value->CloneSingle());
		MakeEmpty(*ioEmpties.back());
		value = ioEmpties.back().get();
	}
	if (BindNumberOrText(statement, inIndex, inColumn.fKind, *value, ioText))
		return;
	switch (inColumn.fKind) {
		case DBK_FLOAT:
			sqlite3_bind_double(statement, inIndex, static_cast<const VFloat&>(*value).Get());
			return;
		case DBK_DATE: {
			char date[24];
			if (DBQzFormatStoredDate(static_cast<const VTime&>(*value), date)) {
				ioText.assign(date, sizeof(date));
				sqlite3_bind_text(statement, inIndex, ioText.data(), int(sizeof(date)), SQLITE_STATIC);
				return;
			}
			break;
		}
		case DBK_PICTURE:
		case DBK_BLOB: {
			// The value's bytes stay as they are until the statement ran.
			auto& blob = static_cast<const VBlobWithPtr&>(*value);
			ioStatement.BindBlobKept(inIndex, blob.GetDataPtr(), blob.GetSize());
			return;
		}
		default:
			break;
	}
	DBQzBindFieldValue(ioStatement, inIndex, inColumn.fKind, *value);
}

// The UTF-8 of a text made for its parameter's kept text, which keeps the text's buffer
// when the buffer is shared already (a reference of the kept text makes no private buffer
// shared) and small (a large one is not held for long).
[[gnu::noinline]] void KeepText(const VString& inText, CDBQzBaseContext::KeptText& ioKept)
{
	ioKept.fSize = TextToUTF8Bytes(inText, ioKept.fBytes);
	const UniChar* buffer = inText.GetCPointer();
	if (inText.IsEmpty() || inText.GetEnsuredSize() > kKeptSharedTextSize || VString::GetBufferRefCount(buffer) < 2)
		buffer = nullptr;
	if (buffer != ioKept.fBuffer) {
		VString::RetainBuffer(buffer);
		VString::ReleaseBuffer(ioKept.fBuffer);
		ioKept.fBuffer = buffer;
	}
	ioKept.fLength = inText.GetLength();
}

// Binds a text not null through its parameter's kept text: the kept UTF-8 as it is while
// the text is the kept buffer's (which does not change while the kept text holds it).
[[gnu::always_inline]] inline void BindKeptText(sqlite3_stmt* ioStatement, int inIndex, const VString& inText, CDBQzBaseContext::KeptText& ioKept)
{
	if (inText.GetCPointer() != ioKept.fBuffer || inText.GetLength() != ioKept.fLength)
		KeepText(inText, ioKept);
	sqlite3_bind_text(ioStatement, inIndex, ioKept.fBytes.data(), int(ioKept.fSize), SQLITE_STATIC);
}

// The values of a write bound to the statement of other columns: none stays bound to it.
[[gnu::cold, gnu::noinline]] void RebindWrite(sqlite3_stmt* ioStatement, std::vector<std::unique_ptr<VValueSingle>>& ioEmpties)
{
	sqlite3_clear_bindings(ioStatement);
	ioEmpties.clear();
}

[[gnu::cold, gnu::noinline]] void GrowWriteTexts(std::vector<CDBQzBaseContext::KeptText>& ioKept, std::vector<std::string>& ioTexts, size_t inCount)
{
	ioKept.resize(inCount);
	if (ioTexts.size() < inCount)
		ioTexts.resize(inCount);
}

} // namespace

[[gnu::hot, gnu::aligned(64)]] VError CDBQzRecord::WriteChanges(bool inWriteSequence)
{
	const size_t count = fColumns.size();
	if (!IsNew() || count > 64 || fChecksUnique)
		return WriteChangesOfFields(inWriteSequence);
	// A new record writes every value it has: only the fields set since it was made can hold
	// one, besides those always written. Texts and dates go as UTF-8 that the statement does
	// not copy: kept, as the empty values made for fields that refuse null, until the
	// statement ran. The texts not null go in the kept UTF-8 of their parameter; the numbers
	// and those texts are bound in line.
	std::vector<CDBQzBaseContext::KeptText>& kept = fContext->GetKeptWriteTexts();
	std::vector<std::string>& texts = fContext->GetWriteTexts();
	std::vector<std::unique_ptr<VValueSingle>>& empties = fContext->GetWriteEmpties();
	if (kept.size() < count) [[unlikely]]
		GrowWriteTexts(kept, texts, count);
	const Column* columns = fColumns.data();
	const uLONG8 fields = (fSetFields | fAlwaysWritten) & fValueFields;
	// A save loop writes the columns of the write before: the values are bound to its kept
	// statement as the columns written are found, and bound again to the right statement
	// when they differ.
	uLONG8 bound = 0;
	DBQzStatement* statement = fContext->GetLastWriteStatement(fTable->GetNumber(), true, &bound);
	for (;;) {
		sqlite3_stmt* handle = statement ? statement->GetHandle() : nullptr;
		uLONG8 written = 0;
		int index = 0;
		for (uLONG8 bits = fields; bits != 0; bits &= bits - 1) {
			const int i = std::countr_zero(bits);
			const Column& column = columns[i];
			const VValueSingle& value = *column.fValue;
			if (value.IsNull() && (column.fOptions & DBF_NEVER_NULL) == 0)
				continue;
			written |= uLONG8(1) << i;
			if (!handle)
				continue;
			++index;
			if (!value.IsNull()) {
				switch (column.fKind) {
					case DBK_REAL: sqlite3_bind_double(handle, index, static_cast<const VReal&>(value).Get()); continue;
					case DBK_LONG:
					case DBK_SUBTABLE_KEY: sqlite3_bind_int64(handle, index, static_cast<const VLong&>(value).Get()); continue;
					case DBK_LONG8:
					case DBK_SUBTABLE: sqlite3_bind_int64(handle, index, static_cast<const VLong8&>(value).Get()); continue;
					case DBK_STRING:
					case DBK_TEXT:
					case DBK_OBJECT: BindKeptText(handle, index, static_cast<const VString&>(value), kept[size_t(index - 1)]); continue;
					default: break;
				}
			}
			BindAnyColumn(*statement, index, column, texts[size_t(index - 1)], empties);
		}
		if (statement && written == bound)
			break;
		// Other columns (or no statement yet): their own statement, the values bound to the
		// other one let go.
		if (handle)
			RebindWrite(handle, empties);
		if (!(statement = fContext->FindWriteStatement(fTable->GetNumber(), true, written)))
			return WriteChangesOfFields(inWriteSequence);
		bound = written;
	}
	// An INSERT: one step, in line when nothing else is to do. Its number after the columns.
	sqlite3_stmt* handle = statement->GetHandle();
	if (const sLONG8 known = fContext->GetInsertNumber(); known >= 0)
		sqlite3_bind_int64(handle, std::popcount(bound) + 1, known);
	else
		sqlite3_bind_null(handle, std::popcount(bound) + 1);
	VError err = VE_OK;
	if (statement->StepsDirectly()) {
		if (int result = sqlite3_step(handle); result != SQLITE_DONE && result != SQLITE_ROW)
			err = statement->ErrorOfStep(result);
	} else {
		err = statement->Step(nullptr);
	}
	// Reset with its bindings kept: every parameter is bound at each use.
	sqlite3_reset(handle);
	if (!empties.empty())
		empties.clear();
	return err == VE_OK && fSequence > 0 && inWriteSequence ? WriteSequence() : err;
}

VError CDBQzRecord::WriteChangesOfFields(bool inWriteSequence)
{
	bool isNew = IsNew();
	sLONG tableNumber = fTable->GetNumber();
	std::vector<std::string>& texts = fContext->GetWriteTexts();
	std::vector<std::unique_ptr<VValueSingle>> empties;
	DBQzStatement* statement = nullptr;
	VError err = VE_OK;
	std::vector<sLONG>& columns = fContext->GetWriteColumns();
	columns.clear();
	uLONG8 mask = 0;
	bool masked = true; // every written field fits the key of the kept statements
	for (size_t i = 0; i < fColumns.size(); ++i) {
		const Column& column = fColumns[i];
		if (column.fKind == 0)
			continue;
		// A new record writes every value it has; a saved one what changed since it was read.
		bool write = isNew ? !column.fValue->IsNull() || (column.fOptions & DBF_NEVER_NULL) != 0 : column.fTouched && column.fLoaded;
		if (!write)
			continue;
		columns.push_back(sLONG(i + 1));
		if (i < 64)
			mask |= uLONG8(1) << i;
		else
			masked = false;
	}
	if (!isNew && columns.empty())
		return VE_OK;
	err = fChecksUnique ? CheckUniqueValues(columns) : VE_OK;
	if (err != VE_OK)
		return err;
	statement = masked ? fContext->FindWriteStatement(tableNumber, isNew, mask) : nullptr;
	if (!statement) {
		std::string table = "main." + DBQzSQL::TableName(tableNumber);
		std::string sql;
		if (isNew) {
			// The number after the table's last, from 0, and never one a cancelled save had
			// (the floor the cancel left in qz_info).
			// A number known in the transaction is bound after the columns (the look then
			// does not run).
			sql = "INSERT INTO " + table + "(rowid";
			for (size_t i = 0; i < columns.size(); ++i)
				sql += ", " + DBQzSQL::ColumnName(columns[i]);
			sql += ") VALUES(coalesce(?" + std::to_string(columns.size() + 1) + ", max(ifnull((SELECT max(rowid) FROM " + table + "), -1) + 1, ifnull((SELECT value FROM main.qz_info WHERE key = '" + CDBQzTable::RecordFloorKey(tableNumber) + "'), 0)))";
			for (size_t i = 0; i < columns.size(); ++i)
				sql += ", ?" + std::to_string(i + 1);
			sql += ")";
		} else {
			sql = "UPDATE " + table + " SET ";
			for (size_t i = 0; i < columns.size(); ++i)
				sql += (i ? ", " : "") + DBQzSQL::ColumnName(columns[i]) + " = ?" + std::to_string(i + 1);
			sql += " WHERE rowid = ?" + std::to_string(columns.size() + 1);
		}
		statement = masked ? fContext->KeepWriteStatement(tableNumber, isNew, mask, sql, &err) : fContext->GetStatement(sql, &err);
		if (err != VE_OK)
			return err;
	}
	StatementUse use{ statement, true }; // every parameter is bound below
	if (texts.size() < columns.size())
		texts.resize(columns.size());
	for (size_t i = 0; i < columns.size(); ++i)
		BindColumn(*statement, int(i + 1), fColumns[size_t(columns[i] - 1)], texts[i], empties);
	if (!isNew)
		statement->BindLong8(int(columns.size() + 1), fNumber);
	else if (const sLONG8 known = fContext->GetInsertNumber(); known >= 0)
		statement->BindLong8(int(columns.size() + 1), known);
	else
		statement->BindNull(int(columns.size() + 1));
	err = statement->Run();
	if (err == VE_OK && !isNew) {
		// Another process's delete of a record this one holds cannot happen; a change of
		// the file behind the engine's back can.
		DBQzConnection* connection = nullptr;
		err = fContext->GetConnection(&connection);
		if (err == VE_OK && connection->CountChanges() == 0)
			err = VE_DBQZ_RECORD_GONE;
	}
	return err == VE_OK && isNew && fSequence > 0 && inWriteSequence ? WriteSequence() : err;
}

VError CDBQzRecord::WriteSequence()
{
	// The drawn number is kept for good by this transaction; a draw never repeats.
	VError err = VE_OK;
	DBQzStatement* sequence = fContext->GetStatement("INSERT INTO main.qz_info(key, value) VALUES(?1, ?2)"
													 " ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)",
		&err);
	if (err == VE_OK) {
		StatementUse sequenceUse{ sequence };
		sequence->BindUTF8(1, CDBQzTable::SequenceKey(fTable->GetNumber()));
		sequence->BindLong8(2, fSequence + 1);
		err = sequence->Run();
	}
	return err;
}
