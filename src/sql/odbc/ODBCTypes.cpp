/*
 * Decides how language values and ODBC data types stand for each other, and writes a value cell
 * into a row of an ODBC buffer. The type functions are plain lookups whose default case is text or
 * a small fallback size, so an unlisted type or kind still gets an answer.
 * SetBlockFromLanguageValue goes by the C type the buffer was made with, not by the kind of the
 * cell, and converts the cell to fit before it calls the matching setter.
 */
#include "sql/odbc/ODBCTypes.h"

#include "platform/base/VBlob.h"
#include "platform/base/VString.h"
#include "sql/odbc/ODBCErrors.h"
#include "sql/odbc/VODBCBuffer.h"
#include "sql/odbc/VODBCConnection.h"
#include "values/LanguageConversions.h"

#include <limits>
#include <memory>

using namespace ulmo;


namespace {

int16_t CharacterType(bool inUTF16)
{
	return inUTF16 ? SQL_WCHAR : SQL_CHAR;
}

// The payload of a cell as a 64-bit integer: reals clamped, other numbers as they are.
int64_t CellAsInt64(const LanguageValue& inCell)
{
	if (inCell.fKind == lkReal)
		return ClampRealToInteger<int64_t>(CellGet<double>(&inCell, kValueOffset));
	int64_t value = 0;
	LanguageValueToInt64(inCell, &value, true);
	return value;
}

// Narrows to the integer type by clamping instead of wrapping. For int16_t a long integer of 70000
// gives 32767 and -70000 gives -32768; a real of 2.9 gives 2. Reals are clamped straight to the
// target type, the rest goes through 64 bits first.
template<typename Integer>
Integer CellAsInteger(const LanguageValue& inCell)
{
	if (inCell.fKind == lkReal)
		return ClampRealToInteger<Integer>(CellGet<double>(&inCell, kValueOffset));
	const int64_t value = CellAsInt64(inCell);
	if (value < std::numeric_limits<Integer>::min())
		return std::numeric_limits<Integer>::min();
	if (value > std::numeric_limits<Integer>::max())
		return std::numeric_limits<Integer>::max();
	return Integer(value);
}

} // namespace

// An array kind gets the type of its elements, since a bound array sends one element per run.
// Kinds not listed are bound as text.
int16_t KindToCType(bool inUTF16, uBYTE inKind)
{
	switch (inKind) {
		case lkReal: case lkRealArray: return SQL_C_DOUBLE;
		case lkDate: case lkDateArray: return SQL_C_DATE;
		case lkBoolean: case lkBooleanArray: return SQL_C_BIT;
		case lkInteger: case lkIntegerArray: return SQL_C_SSHORT;
		case lkLongInteger: case lkLongArray: return SQL_C_SLONG;
		case lkInt64: case lkInt64Array: return SQL_C_SBIGINT;
		case lkPicture: case lkPictureArray: case lkBlob: case lkBlobArray: case lkLegacyPicture: return SQL_C_BINARY;
		case lkTime: case lkTimeArray: return SQL_C_TYPE_TIME;
		default: return inUTF16 ? SQL_C_WCHAR : SQL_C_CHAR;
	}
}

int16_t KindToSQLType(bool inUTF16, uBYTE inKind)
{
	switch (inKind) {
		case lkReal: case lkRealArray: return SQL_DOUBLE;
		case lkDate: case lkDateArray: return SQL_DATE;
		case lkBoolean: case lkBooleanArray: return SQL_BIT;
		case lkInteger: case lkIntegerArray: return SQL_SMALLINT;
		case lkLongInteger: case lkLongArray: return SQL_INTEGER;
		case lkInt64: case lkInt64Array: return SQL_BIGINT;
		case lkPicture: case lkPictureArray: case lkBlob: case lkBlobArray: return SQL_BINARY;
		case lkTime: return SQL_TIME;
		default: return CharacterType(inUTF16);
	}
}

uint32_t ParameterColumnSize(int16_t inSQLType, uBYTE inKind)
{
	switch (inSQLType) {
		case SQL_NUMERIC: case SQL_DECIMAL: case SQL_INTEGER: case SQL_SMALLINT: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE:
		case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT: case SQL_C_SSHORT: case SQL_C_SLONG: case SQL_C_USHORT: case SQL_C_ULONG: case SQL_C_SBIGINT: case SQL_C_UBIGINT:
			// The sizes follow the language kind, not the SQL type. For the integer kinds they are
			// the characters of the longest value with its sign: 6 for -32768, 11 for -2147483648,
			// 20 for the lowest 64-bit integer.
			switch (inKind) {
				case lkReal: case lkRealArray: return 7;
				case lkBoolean: case lkBooleanArray: return 1;
				case lkInteger: case lkIntegerArray: return 6;
				case lkLongInteger: case lkLongArray: return 11;
				case lkInt64: case lkInt64Array: return 20;
				default: return 12;
			}
		case SQL_TIME: case SQL_TYPE_TIME: return 11;
		case SQL_DATE: case SQL_TYPE_DATE: return 10;
		case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP: return 22;
		case SQL_LONGVARBINARY: return 0;
		case SQL_BINARY: case SQL_VARBINARY: return inKind == lkPictureArray || inKind == lkBlob || inKind == lkBlobArray ? 32700 : 255;
		case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: return 255;
		case SQL_LONGVARCHAR: return inKind == lkTextHandle ? 32760 : 255;
		default: return 1;
	}
}

uBYTE SQLTypeToKind(int16_t inSQLType, bool inPicture)
{
	switch (inSQLType) {
		case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE: return lkReal;
		case SQL_INTEGER: case SQL_TINYINT: return lkLongInteger;
		case SQL_SMALLINT: case SQL_C_SSHORT: case SQL_C_USHORT: return lkInteger;
		// Timestamp columns are imported as dates, so the kind chosen here has no place for their
		// time of day.
		case SQL_DATE: case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: return lkDate;
		case SQL_TYPE_TIME: return lkTime;
		case SQL_BIGINT: case SQL_C_SBIGINT: case SQL_C_UBIGINT: return lkInt64;
		case SQL_BIT: return lkBoolean;
		case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return inPicture ? lkLegacyPicture : lkBlob;
		// A type that is not listed, character types included, is imported as text.
		default: return lkTextHandle;
	}
}

bool IsCharacterSQLType(int16_t inSQLType)
{
	switch (inSQLType) {
		case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: return true;
		default: return false;
	}
}

int16_t SetBlockFromLanguageValue(VODBCDatablock& ioBlock, const LanguageValue& inCell, uint16_t inRow)
{
	// A null cell succeeds without touching the row: neither its bytes nor its indicator change,
	// so marking the row as null is left to the caller.
	if (inCell.fKind == lkNull)
		return 0;
	VODBCVariant& buffer = ioBlock.GetBuffer();
	// Once bound, the driver holds the address of the buffer, and resizing could move the bytes
	// away from it. Only an unbound block may grow to fit the value; a bound one cuts it.
	const bool resizable = !ioBlock.IsBound();
	switch (buffer.GetCType()) {
		case SQL_BIGINT: case SQL_C_SBIGINT: case SQL_C_UBIGINT:
			return buffer.SetLong8(CellAsInt64(inCell), inRow);
		case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG:
			// Values beyond 32 bits are stored as the nearest limit: 3000000000 becomes
			// 2147483647.
			return buffer.SetLong(CellAsInteger<int32_t>(inCell), inRow);
		case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT:
			return buffer.SetWord(CellAsInteger<int16_t>(inCell), inRow);
		case SQL_C_BIT:
			return buffer.SetBit(inCell.fPayload[0], inRow);
		case SQL_C_BINARY: {
			// Pictures travel once the picture values can give their encoded bytes.
			if (inCell.fKind == lkPicture || inCell.fKind == lkLegacyPicture)
				return GetCellPointer(inCell) ? int16_t(1) : int16_t(kODBCErrorNoPicture);
			// Any other kind offered to a binary buffer is passed over with success and stores
			// nothing.
			if (inCell.fKind != lkBlob)
				return 0;
			ulmo::VValueSingle* made = nullptr;
			MakeVValueFromLanguageValue(inCell, &made);
			// The unique_ptr takes over the value just made, so each return below frees it. If no
			// blob came out of the conversion, the cast gives null and an empty binary is stored.
			std::unique_ptr<ulmo::VValueSingle> value(made);
			auto* blob = dynamic_cast<VBlob*>(value.get());
			std::vector<uint8_t> bytes(blob ? blob->GetSize() : 0);
			if (blob && !bytes.empty() && blob->GetData(bytes.data(), bytes.size()) != VE_OK)
				return 1;
			return buffer.SetBinary(VLongBinary { bytes.data(), uint32_t(bytes.size()) }, inRow, resizable);
		}
		case SQL_C_FLOAT: {
			double value = 0;
			LanguageValueToReal(inCell, &value, true);
			return buffer.SetFloat(float(value), inRow);
		}
		case SQL_C_DOUBLE: {
			double value = 0;
			LanguageValueToReal(inCell, &value, true);
			return buffer.SetDouble(value, inRow);
		}
		case SQL_C_DATE: case SQL_C_TYPE_DATE:
			return buffer.SetDate(CellGet<int16_t>(&inCell, kDateDayOffset), CellGet<int16_t>(&inCell, kDateMonthOffset), CellGet<int16_t>(&inCell, kDateYearOffset), inRow);
		case SQL_C_TIME: case SQL_C_TYPE_TIME: {
			const int32_t seconds = CellGet<int32_t>(&inCell, kValueOffset);
			// The cell holds the time as seconds since midnight: 45296 gives 45296 / 3600 = 12
			// hours, 2096 / 60 = 34 minutes and 56 seconds.
			return buffer.SetTime(int16_t(seconds / 3600), int16_t(seconds % 3600 / 60), int16_t(seconds % 60), inRow);
		}
		case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: {
			// A date fills the day part and leaves the time at midnight.
			if (inCell.fKind == lkDate)
				return buffer.SetTimestamp(CellGet<int16_t>(&inCell, kDateYearOffset), CellGet<int16_t>(&inCell, kDateMonthOffset), CellGet<int16_t>(&inCell, kDateDayOffset), 0, 0, 0, 0, inRow);
			// A time has no day of its own, so it is stored on day 1 of month 1 of year 1, which
			// keeps the date fields of the stamp nonzero.
			if (inCell.fKind == lkTime) {
				const int32_t seconds = CellGet<int32_t>(&inCell, kValueOffset);
				return buffer.SetTimestamp(1, 1, 1, int16_t(seconds / 3600), int16_t(seconds % 3600 / 60), int16_t(seconds % 60), 0, inRow);
			}
			return buffer.SetTimestamp(0, 0, 0, 0, 0, 0, 0, inRow);
		}
		default: {
			VString text;
			// Cells that are not text leave the string empty, and the empty string is what gets
			// stored.
			if (IsTextKind(inCell.fKind))
				LanguageValueToString(inCell, text);
			// A wide buffer takes UTF-16 whatever the connection says. A narrow one takes the
			// connection's character set, or UTF-8 if there is no connection or the connection is
			// a UTF-16 one.
			CharSet charSet = VTC_UTF_8;
			if (buffer.GetCType() == SQL_C_WCHAR)
				charSet = VTC_UTF_16;
			else if (ioBlock.GetRecordSet() && ioBlock.GetRecordSet()->GetConnection() && !ioBlock.GetRecordSet()->GetConnection()->IsUTF16())
				charSet = ioBlock.GetRecordSet()->GetConnection()->GetCharSet();
			// Four bytes per character leave room for UTF-8, where a UTF-16 unit needs at most
			// three. The four extra bytes keep the vector from being empty, so that even an empty
			// text reaches SetBytes with a pointer that is not null.
			std::vector<uint8_t> bytes(size_t(text.GetLength()) * 4 + 4, 0);
			const VSize converted = text.ToBlock(bytes.data(), bytes.size(), charSet, false);
			return buffer.SetBytes(bytes.data(), uint32_t(converted), inRow, resizable);
		}
	}
}
