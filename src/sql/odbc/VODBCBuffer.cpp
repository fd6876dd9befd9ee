/*
 * Holds the memory that ODBC drivers read parameters from and write columns into, and binds it to
 * statements. A buffer is one block of equal elements, one per row counted from 1, with an
 * indicator per row for the byte length or the null mark. VODBCVariant adds the C type and typed
 * access, and the datablocks add the parameter or column number and the bind calls. Small
 * parameters are bound by address; long ones are bound by number, then PrepareExecution announces
 * their length before the run and PutData sends them in pieces during it.
 */
#include "sql/odbc/VODBCBuffer.h"

#include "sql/odbc/VODBCConnection.h"

#include <cstdlib>
#include <cstring>
#include <new>

using namespace ulmo;

namespace {

// Copies bytes instead of storing through a cast pointer, because an element may start at an
// address that is not aligned for its type.
template<typename T>
void WriteElement(uint8_t* outElement, T inValue)
{
	std::memcpy(outElement, &inValue, sizeof(T));
}

bool IsCType(int16_t inCType, std::initializer_list<int16_t> inTypes)
{
	for (int16_t type : inTypes)
		if (type == inCType)
			return true;
	return false;
}

} // namespace

// --- VODBCBuffer

VODBCBuffer::VODBCBuffer(uint32_t inElementSize, uint16_t inRows)
	: fElementSize(inElementSize)
	, fRows(inRows)
{}

// Gives every row a zeroed element and a zero indicator, and drops what the buffer held before.
// Returns 1 when memory runs out.
int16_t VODBCBuffer::Allocate()
{
	try {
		// The product is formed in size_t because 32 bits could overflow: 100000 bytes for 60000
		// rows are 6000000000.
		fData.assign(size_t(fElementSize) * fRows, 0);
		fIndicators.assign(fRows, 0);
	} catch (const std::bad_alloc&) {
		return 1;
	}
	return 0;
}

// Lengthens the element at its end and returns the address of the added zeroed bytes, so that a
// long value can be collected part by part. Growing may move the data, which makes addresses taken
// earlier invalid, those given to a driver included. On failure it returns null and the size stays
// as it was.
uint8_t* VODBCBuffer::Grow(uint32_t inExtra)
{
	const size_t old = fData.size();
	try {
		fData.resize(old + inExtra, 0);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
	fElementSize += inExtra;
	return fData.data() + old;
}

// Sets a new element size. Existing bytes are kept up to that size and added ones are zero. The
// data may move, so a bound buffer has to be bound again afterwards.
int16_t VODBCBuffer::Resize(uint32_t inSize)
{
	try {
		fData.resize(size_t(inSize) * (fData.empty() ? fRows : 1), 0);
		if (fIndicators.empty())
			fIndicators.assign(fRows, 0);
	} catch (const std::bad_alloc&) {
		return 1;
	}
	// Set last, so a failed allocation leaves the old element size in force.
	fElementSize = inSize;
	return 0;
}

// --- VODBCVariant

VODBCVariant::VODBCVariant(int16_t inCType, uint32_t inColumnSize, uint16_t inRows)
	: VODBCBuffer(ElementSize(inColumnSize, inCType), inRows)
	, fCType(inCType)
{}

// The bytes one element needs. Text gets room for its terminator: 10 characters take 11 bytes as
// SQL_C_CHAR and 22 as SQL_C_WCHAR. Fixed types ignore the column size, and an unknown type gets
// 0, so its buffer has no room for data.
uint32_t VODBCVariant::ElementSize(uint32_t inColumnSize, int16_t inCType)
{
	switch (inCType) {
		case SQL_C_CHAR: return inColumnSize + 1;
		case SQL_C_WCHAR: return inColumnSize * 2 + 2;
		case SQL_C_BINARY: return inColumnSize;
		case SQL_C_LONG: case SQL_C_FLOAT: case SQL_C_SLONG: case SQL_C_ULONG: return 4;
		case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: return 2;
		case SQL_C_DOUBLE: case SQL_BIGINT: case SQL_C_SBIGINT: case SQL_C_UBIGINT: return 8;
		case SQL_C_DATE: case SQL_C_TIME: case SQL_C_TYPE_DATE: case SQL_C_TYPE_TIME: return 6;
		case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: return 16;
		case SQL_C_BIT: return 1;
		default: return 0;
	}
}

// Gives the number parsers a plain C string. It stops at a zero unit, at the end of the element or
// after 255 characters, and it does not use the indicator. Of a wide unit only the low byte is
// kept, which is enough for digits, signs and points: the unit 0x0034 becomes "4".
std::string VODBCVariant::NarrowText(uint16_t inRow) const
{
	std::string text;
	const uint8_t* element = GetElement(inRow);
	if (!element || IsNull(inRow))
		return text;
	if (fCType == SQL_C_CHAR) {
		for (uint32_t i = 0; i < fElementSize && element[i] && text.size() < 255; ++i)
			text += char(element[i]);
	} else {
		for (uint32_t i = 0; i + 1 < fElementSize && text.size() < 255; i += 2) {
			const uint16_t unit = ReadODBCElement<uint16_t>(element + i);
			if (!unit)
				break;
			text += char(unit & 0xFF);
		}
	}
	return text;
}

// Reads a buffer of its own type directly, parses text and turns a bit into 0 or 1. The other
// numeric types are not converted but give 0, as null does, so a caller that has to tell them
// apart must check for null first. Parsing stops at the first character that does not fit: "12abc"
// gives 12 and "abc" gives 0.
int32_t VODBCVariant::GetLong(uint16_t inRow) const
{
	if (!Accepts(inRow) || IsNull(inRow))
		return 0;
	const uint8_t* element = GetElement(inRow);
	if (IsCType(fCType, { SQL_C_LONG, SQL_C_SLONG, SQL_C_ULONG }))
		return ReadODBCElement<int32_t>(element);
	if (IsCharacter())
		return int32_t(std::atol(NarrowText(inRow).c_str()));
	if (fCType == SQL_C_BIT)
		return element[0] ? 1 : 0;
	return 0;
}

int16_t VODBCVariant::GetWord(uint16_t inRow) const
{
	if (!Accepts(inRow) || IsNull(inRow))
		return 0;
	const uint8_t* element = GetElement(inRow);
	if (IsCType(fCType, { SQL_C_SHORT, SQL_C_SSHORT, SQL_C_USHORT }))
		return ReadODBCElement<int16_t>(element);
	if (IsCharacter())
		return int16_t(std::atoi(NarrowText(inRow).c_str()));
	if (fCType == SQL_C_BIT)
		return element[0] ? 1 : 0;
	return 0;
}

int64_t VODBCVariant::GetLong8(uint16_t inRow) const
{
	if (!Accepts(inRow) || IsNull(inRow))
		return 0;
	const uint8_t* element = GetElement(inRow);
	if (IsCType(fCType, { SQL_BIGINT, SQL_C_SBIGINT, SQL_C_UBIGINT }))
		return ReadODBCElement<int64_t>(element);
	if (IsCharacter())
		return std::atoll(NarrowText(inRow).c_str());
	if (fCType == SQL_C_BIT)
		return element[0] ? 1 : 0;
	return 0;
}

// Works as GetLong does, for doubles. A SQL_C_FLOAT buffer gives 0 here and has to be read with
// GetFloat.
double VODBCVariant::GetReal(uint16_t inRow) const
{
	if (!Accepts(inRow) || IsNull(inRow))
		return 0;
	const uint8_t* element = GetElement(inRow);
	if (fCType == SQL_C_DOUBLE)
		return ReadODBCElement<double>(element);
	if (IsCharacter())
		return std::atof(NarrowText(inRow).c_str());
	if (fCType == SQL_C_BIT)
		return element[0] ? 1 : 0;
	return 0;
}

float VODBCVariant::GetFloat(uint16_t inRow) const
{
	if (!Accepts(inRow) || IsNull(inRow))
		return 0;
	const uint8_t* element = GetElement(inRow);
	if (fCType == SQL_C_FLOAT)
		return ReadODBCElement<float>(element);
	if (IsCharacter())
		return float(std::atof(NarrowText(inRow).c_str()));
	if (fCType == SQL_C_BIT)
		return element[0] ? 1.0f : 0.0f;
	return 0;
}

// A bit is true when nonzero. Text is judged by its first character alone, and case matters: "T",
// "True" and "1" are true, while "t", "true" and "2" are false.
bool VODBCVariant::GetBoolean(uint16_t inRow) const
{
	if (!Accepts(inRow) || IsNull(inRow))
		return false;
	const uint8_t* element = GetElement(inRow);
	if (fCType == SQL_C_BIT)
		return element[0] != 0;
	uint16_t first = 0;
	if (fCType == SQL_C_CHAR && fElementSize >= 1)
		first = element[0];
	else if (fCType == SQL_C_WCHAR && fElementSize >= 2)
		first = ReadODBCElement<uint16_t>(element);
	return first == 'T' || first == '1';
}

// A null row, a refused row or a type without a date gives a default-constructed ODBCDate. From a
// timestamp the day is taken and the time dropped.
ODBCDate VODBCVariant::GetDate(uint16_t inRow) const
{
	ODBCDate date;
	if (!Accepts(inRow) || IsNull(inRow))
		return date;
	if (IsCType(fCType, { SQL_C_DATE, SQL_C_TYPE_DATE })) {
		const auto value = ReadODBCElement<SQL_DATE_STRUCT>(GetElement(inRow));
		date = { value.year, int16_t(value.month), int16_t(value.day) };
	} else if (IsCType(fCType, { SQL_C_TIMESTAMP, SQL_C_TYPE_TIMESTAMP })) {
		const auto value = ReadODBCElement<SQL_TIMESTAMP_STRUCT>(GetElement(inRow));
		date = { value.year, int16_t(value.month), int16_t(value.day) };
	}
	return date;
}

ODBCTime VODBCVariant::GetTime(uint16_t inRow) const
{
	ODBCTime time;
	if (!Accepts(inRow) || IsNull(inRow))
		return time;
	if (fCType == SQL_C_TYPE_TIME) {
		const auto value = ReadODBCElement<SQL_TIME_STRUCT>(GetElement(inRow));
		time = { int16_t(value.hour), int16_t(value.minute), int16_t(value.second) };
	} else if (fCType == SQL_C_TIMESTAMP) {
		const auto value = ReadODBCElement<SQL_TIMESTAMP_STRUCT>(GetElement(inRow));
		time = { int16_t(value.hour), int16_t(value.minute), int16_t(value.second) };
	}
	return time;
}

void VODBCVariant::GetString(uint16_t inRow, CharSet inCharSet, VString& outText) const
{
	outText.Clear();
	if (!Accepts(inRow) || IsNull(inRow))
		return;
	const uint8_t* element = GetElement(inRow);
	if (fCType == SQL_C_BIT) {
		outText = VString(element[0] ? "1" : "0");
		return;
	}
	if (!IsCharacter())
		return;
	const uint32_t unit = fCType == SQL_C_WCHAR ? 2 : 1;
	// The indicator is a length in bytes. It may be negative when the driver does not know the
	// total, or larger than the element when the text was cut. Both cases fall back to the whole
	// element less its terminator: with an 11-byte SQL_C_CHAR element, a reported 25 is read as
	// 10.
	SQLLEN length = GetIndicator(inRow);
	if (length < 0 || length > SQLLEN(fElementSize) - SQLLEN(unit))
		length = SQLLEN(fElementSize) - SQLLEN(unit);
	if (length <= 0)
		return;
	outText.FromBlock(element, VSize(length), fCType == SQL_C_WCHAR ? VTC_UTF_16 : inCharSet);
}

// Lends the bytes without copying them, so the result is valid only until the buffer is resized,
// refilled or destroyed. It serves buffers of one row; null, several rows or a fixed type give an
// empty result.
VLongBinary VODBCVariant::GetBinary() const
{
	VLongBinary bytes;
	if (fRows != 1 || !GetData() || IsNull(1) || !(IsCharacter() || fCType == SQL_C_BINARY))
		return bytes;
	SQLLEN length = GetIndicator(1);
	// A length that is unknown or larger than the element is limited to the bytes really held.
	if (length < 0 || length > SQLLEN(fElementSize))
		length = fElementSize;
	bytes.fData = GetData();
	bytes.fLength = uint32_t(length);
	return bytes;
}

// As in the other typed setters, the C type has to match, because nothing is converted here. A
// wrong type or a refused row returns 1 before the element or its indicator changes.
int16_t VODBCVariant::SetBit(uint8_t inValue, uint16_t inRow)
{
	if (fCType != SQL_C_BIT || !Accepts(inRow))
		return 1;
	GetElement(inRow)[0] = inValue;
	SetIndicator(inRow, 1);
	return 0;
}

int16_t VODBCVariant::SetWord(int16_t inValue, uint16_t inRow)
{
	if (!IsCType(fCType, { SQL_C_SHORT, SQL_C_SSHORT, SQL_C_USHORT }) || !Accepts(inRow))
		return 1;
	// An unsigned buffer gets the same bits: -1 is stored as 0xFFFF.
	WriteElement(GetElement(inRow), inValue);
	SetIndicator(inRow, sizeof(inValue));
	return 0;
}

int16_t VODBCVariant::SetLong(int32_t inValue, uint16_t inRow)
{
	if (!IsCType(fCType, { SQL_C_LONG, SQL_C_SLONG, SQL_C_ULONG }) || !Accepts(inRow))
		return 1;
	WriteElement(GetElement(inRow), inValue);
	SetIndicator(inRow, sizeof(inValue));
	return 0;
}

int16_t VODBCVariant::SetFloat(float inValue, uint16_t inRow)
{
	if (fCType != SQL_C_FLOAT || !Accepts(inRow))
		return 1;
	WriteElement(GetElement(inRow), inValue);
	SetIndicator(inRow, sizeof(inValue));
	return 0;
}

int16_t VODBCVariant::SetDouble(double inValue, uint16_t inRow)
{
	if (fCType != SQL_C_DOUBLE || !Accepts(inRow))
		return 1;
	WriteElement(GetElement(inRow), inValue);
	SetIndicator(inRow, sizeof(inValue));
	return 0;
}

int16_t VODBCVariant::SetLong8(int64_t inValue, uint16_t inRow)
{
	if (!IsCType(fCType, { SQL_BIGINT, SQL_C_SBIGINT, SQL_C_UBIGINT }) || !Accepts(inRow))
		return 1;
	WriteElement(GetElement(inRow), inValue);
	SetIndicator(inRow, sizeof(inValue));
	return 0;
}

int16_t VODBCVariant::SetDate(int16_t inDay, int16_t inMonth, int16_t inYear, uint16_t inRow)
{
	if (!IsCType(fCType, { SQL_C_DATE, SQL_C_TYPE_DATE }) || !Accepts(inRow))
		return 1;
	SQL_DATE_STRUCT date {};
	// Three zeros mean no date and stay an all-zero structure, which the null mode of
	// VODBCParameter::Bind recognises. A date that lacks only its day or month is no calendar date
	// and is replaced: day 0, month 5, year 2020 is stored as 1753-01-01.
	if (inDay || inMonth || inYear) {
		if (!inDay || !inMonth)
			date = { 1753, 1, 1 };
		else
			date = { inYear, SQLUSMALLINT(inMonth), SQLUSMALLINT(inDay) };
	}
	WriteElement(GetElement(inRow), date);
	SetIndicator(inRow, sizeof(date));
	return 0;
}

int16_t VODBCVariant::SetTime(int16_t inHour, int16_t inMinute, int16_t inSecond, uint16_t inRow)
{
	if (fCType != SQL_C_TYPE_TIME || !Accepts(inRow))
		return 1;
	const SQL_TIME_STRUCT time { SQLUSMALLINT(inHour), SQLUSMALLINT(inMinute), SQLUSMALLINT(inSecond) };
	WriteElement(GetElement(inRow), time);
	SetIndicator(inRow, sizeof(time));
	return 0;
}

// Stores the parts as given. Unlike SetDate it replaces nothing, so seven zeros stay an all-zero
// stamp.
int16_t VODBCVariant::SetTimestamp(int16_t inYear, int16_t inMonth, int16_t inDay, int16_t inHour, int16_t inMinute, int16_t inSecond, uint32_t inFraction, uint16_t inRow)
{
	if (!IsCType(fCType, { SQL_C_TIMESTAMP, SQL_C_TYPE_TIMESTAMP }) || !Accepts(inRow))
		return 1;
	SQL_TIMESTAMP_STRUCT stamp {};
	stamp.year = inYear;
	stamp.month = SQLUSMALLINT(inMonth);
	stamp.day = SQLUSMALLINT(inDay);
	stamp.hour = SQLUSMALLINT(inHour);
	stamp.minute = SQLUSMALLINT(inMinute);
	stamp.second = SQLUSMALLINT(inSecond);
	stamp.fraction = inFraction;
	WriteElement(GetElement(inRow), stamp);
	SetIndicator(inRow, sizeof(stamp));
	return 0;
}

// The common end of the text and binary setters. A resizable buffer takes exactly the size of the
// value; a fixed one keeps what fits and cuts the rest.
int16_t VODBCVariant::StoreBytes(const void* inBytes, uint32_t inLength, uint16_t inRow, bool inResizable)
{
	if (!inBytes || inRow < 1 || inRow > fRows)
		return 1;
	if (inResizable && inLength != fElementSize && Resize(inLength))
		return 1;
	// Without memory only an empty value can be stored.
	if (!GetData() && inLength)
		return 1;
	const uint32_t stored = inLength < fElementSize ? inLength : fElementSize;
	if (stored)
		std::memcpy(GetElement(inRow), inBytes, stored);
	// The indicator gives the bytes stored, not those offered: 300 bytes put into a fixed element
	// of 255 are recorded as 255.
	SetIndicator(inRow, stored);
	return 0;
}

int16_t VODBCVariant::SetBytes(const void* inBytes, uint32_t inLength, uint16_t inRow, bool inResizable)
{
	if (!IsCharacter())
		return 1;
	// Room for the terminator the driver reads after the text.
	const uint32_t unit = fCType == SQL_C_WCHAR ? 2 : 1;
	// The size covers text and terminator: "abc" takes 3 + 1 bytes narrow and 6 + 2 wide.
	if (inResizable && Resize(inLength + unit))
		return 1;
	// Resizing is switched off here because StoreBytes would shrink the element to the bare text
	// and take away the room just made for the terminator.
	if (StoreBytes(inBytes, inLength, inRow, false))
		return 1;
	const SQLLEN stored = GetIndicator(inRow);
	// A text that fills a fixed element leaves no room for a terminator, and then the indicator
	// alone marks its end.
	if (uint32_t(stored) + unit <= fElementSize)
		std::memset(GetElement(inRow) + stored, 0, unit);
	return 0;
}

int16_t VODBCVariant::SetBinary(const VLongBinary& inBytes, uint16_t inRow, bool inResizable)
{
	if (fCType != SQL_C_BINARY)
		return 1;
	static const uint8_t kNothing = 0;
	return StoreBytes(inBytes.fData ? inBytes.fData : &kNothing, inBytes.fLength, inRow, inResizable);
}

int16_t VODBCVariant::SetStringUnicode(const VString& inText, uint16_t inRow, bool inResizable)
{
	if (inRow < 1 || inRow > fRows)
		return 1;
	const uint32_t needed = uint32_t(inText.GetLength() + 1) * 2;
	if (inResizable && Resize(needed))
		return 1;
	if (!GetData() || fElementSize < 2)
		return 1;
	uint32_t units = uint32_t(inText.GetLength());
	// Cuts the text so that the terminator still fits: an element of 10 bytes takes 10 / 2 - 1 = 4
	// units and the zero unit.
	if ((units + 1) * 2 > fElementSize)
		units = fElementSize / 2 - 1;
	uint8_t* element = GetElement(1);
	std::memcpy(element, inText.GetCPointer(), units * 2);
	std::memset(element + units * 2, 0, 2);
	return 0;
}

// --- VODBCDatablock

VODBCDatablock::VODBCDatablock(VODBCRecordSet* inRecordSet, uint16_t inNumber, int16_t inCType, int16_t inSQLType, uint32_t inColumnSize, uint16_t inRows)
	: fRecordSet(inRecordSet)
	, fNumber(inNumber)
	, fSQLType(inSQLType)
	, fCType(inCType)
	, fColumnSize(inColumnSize)
	, fBuffer(inCType, inColumnSize, inRows)
{}

// With a connection the errors are gathered there; a block without one reads them straight from
// the statement.
void VODBCDatablock::GatherErrors(SQLHSTMT inStatement)
{
	if (fRecordSet && fRecordSet->GetConnection())
		fRecordSet->GetConnection()->CollectErrors();
	else
		CollectDiagnostics(inStatement, SQL_HANDLE_STMT);
}

// A plain datablock has no pieces to send, so being asked for them is an error. VODBCParameter has
// the version that sends.
int16_t VODBCDatablock::PutData(SQLHSTMT)
{
	return 1;
}

void VODBCDatablock::GetStringConverted(uint16_t inRow, VString& outText) const
{
	CharSet charSet = fRecordSet && fRecordSet->GetConnection() ? fRecordSet->GetConnection()->GetCharSet() : VTC_UTF_8;
	// The bytes of a SQL_C_CHAR buffer are never UTF-16, even if the connection works in it, so
	// they must not be decoded that way.
	if (fBuffer.GetCType() == SQL_C_CHAR && charSet == VTC_UTF_16)
		charSet = VTC_UTF_8; // the system's own character set
	fBuffer.GetString(inRow, charSet, outText);
}

// After a successful bind each fetch writes to the addresses given here, so the buffer has to be
// allocated before and must not be resized while bound. SQLBindCol takes a null data address as a
// request to unbind. With inNoBind no driver call is made and the block just counts as unbound.
SQLRETURN VODBCColumn::Bind(SQLHSTMT inStatement, bool inNoBind)
{
	if (inNoBind) {
		fBound = false;
		return 0;
	}
	const SQLRETURN result = SQLBindCol(inStatement, fNumber, fCType, fBuffer.GetData(), SQLLEN(fBuffer.GetElementSize()), fBuffer.GetIndicators());
	fBound = SQL_SUCCEEDED(result);
	if (!fBound)
		GatherErrors(inStatement);
	return result;
}

// Binds the buffer by its address. The arguments are remembered only on success, so that Rebind
// repeats the form the driver really accepted, which may be a fallback and not the type the
// parameter was made with.
SQLRETURN VODBCParameter::BindDirect(SQLHSTMT inStatement, SQLSMALLINT inCType, SQLSMALLINT inSQLType, SQLULEN inColumnSize, SQLLEN inBufferLength)
{
	const SQLRETURN result = SQLBindParameter(inStatement, fNumber, SQLSMALLINT(fIOType), inCType, inSQLType, inColumnSize, 0, fBuffer.GetData(), inBufferLength, fBuffer.GetIndicators());
	if (SQL_SUCCEEDED(result)) {
		fBoundCType = inCType;
		fBoundSQLType = inSQLType;
		fBoundColumnSize = inColumnSize;
		fBoundLength = inBufferLength;
		fBoundToBuffer = true;
	}
	return result;
}

// Repeats the last successful direct bind with the buffer's current addresses. A parameter that
// was never bound to its buffer, or was last bound for sending in pieces, gives SQL_ERROR.
SQLRETURN VODBCParameter::Rebind(SQLHSTMT inStatement) const
{
	if (!fBoundToBuffer)
		return SQL_ERROR;
	// The buffer's bytes are not changed by the driver for an input parameter.
	return SQLBindParameter(inStatement, fNumber, SQLSMALLINT(fIOType), fBoundCType, fBoundSQLType, fBoundColumnSize, 0, const_cast<uint8_t*>(fBuffer.GetData()), fBoundLength,
		const_cast<SQLLEN*>(fBuffer.GetIndicators()));
}

// Binds in one of three modes: direct by address, long for data sent during execution, or null for
// an empty input. The result and fBound say different things: 0 with fBound false means that no
// buffer is bound, as after a long bind or when the null mode finds a value. PrepareExecution and
// PutData go by fBound.
int16_t VODBCParameter::Bind(SQLHSTMT inStatement, int16_t inMode)
{
	fBound = false;
	// A value that fits into one piece gains nothing from being sent in pieces.
	if (inMode == kODBCBindLong && fBuffer.GetElementSize() <= kPieceSize)
		inMode = kODBCBindDirect;
	const bool wide = fRecordSet && fRecordSet->GetConnection() && fRecordSet->GetConnection()->IsUTF16();
	switch (inMode) {
		case kODBCBindDirect: {
			// An input without a type is sent as text. One assignment serves both fields because
			// ODBC gives the character C types and the matching SQL types the same numbers.
			if (fSQLType == SQL_DEFAULT && (fIOType == SQL_PARAM_INPUT || fIOType == SQL_PARAM_INPUT_OUTPUT))
				fSQLType = fCType = wide ? SQL_C_WCHAR : SQL_C_CHAR;
			// A local copy, so the fallback to text changes this bind but not the type of the
			// parameter.
			SQLSMALLINT sqlType = fSQLType;
			// Once a driver has refused a date, the record set remembers it, and later dates go
			// straight to wide text without a bind that would fail again.
			if (sqlType == SQL_DATE && fRecordSet && fRecordSet->DatesAsWideText())
				sqlType = SQL_WVARCHAR;
			if (SQL_SUCCEEDED(BindDirect(inStatement, fCType, sqlType, fColumnSize, SQLLEN(fBuffer.GetElementSize())))) {
				fBound = true;
				return 0;
			}
			// The second try is made only for a date that was just refused as a date; one already
			// sent as text is not tried twice.
			if (sqlType == SQL_DATE && SQL_SUCCEEDED(BindDirect(inStatement, fCType, SQL_WVARCHAR, fColumnSize, SQLLEN(fBuffer.GetElementSize())))) {
				if (fRecordSet)
					fRecordSet->SetDatesAsWideText();
				fBound = true;
				return 0;
			}
			GatherErrors(inStatement);
			return 1;
		}
		case kODBCBindLong: {
			// Tells the driver that the value arrives during execution. PrepareExecution later
			// replaces it with a form that carries the length.
			fExecIndicator = SQL_DATA_AT_EXEC;
			// The long SQL types are used because the value exceeds one piece; fSQLType keeps the
			// declared type.
			SQLSMALLINT sqlType = fSQLType;
			if (sqlType == SQL_CHAR || sqlType == SQL_VARCHAR)
				sqlType = SQL_LONGVARCHAR;
			else if (sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR)
				sqlType = SQL_WLONGVARCHAR;
			// The parameter's number comes back from SQLParamData as its token.
			const SQLRETURN result = SQLBindParameter(inStatement, fNumber, SQLSMALLINT(fIOType), fCType, sqlType, fBuffer.GetElementSize(), 0,
				reinterpret_cast<SQLPOINTER>(uintptr_t(fNumber)), 0, &fExecIndicator);
			if (SQL_SUCCEEDED(result)) {
				// The driver now holds the parameter's number and not an address, so Rebind must
				// not repeat an earlier direct bind. fBound stays false, which marks the parameter
				// for PutData.
				fBoundToBuffer = false;
				return 0;
			}
			if (fSQLType == SQL_CHAR) {
				// The fallback gives up sending in pieces and binds the whole buffer by address.
				if (SQL_SUCCEEDED(BindDirect(inStatement, fCType, SQL_WLONGVARCHAR, fBuffer.GetElementSize(), SQLLEN(fBuffer.GetElementSize())))) {
					fBound = true;
					return 0;
				}
				GatherErrors(inStatement);
				return 1;
			}
			return 0;
		}
		case kODBCBindNull: {
			if (fIOType != SQL_PARAM_INPUT)
				return 0;
			bool empty = !fBuffer.GetData() || fBuffer.GetElementSize() == 0;
			// A date element always has its bytes, so its emptiness shows in the content: all
			// bytes zero, as SetDate stores for 0, 0, 0, means no date.
			if (!empty && (fCType == SQL_C_DATE || fCType == SQL_C_TYPE_DATE)) {
				const uint8_t* element = fBuffer.GetElement(1);
				empty = true;
				for (uint32_t i = 0; i < fBuffer.GetElementSize(); ++i)
					empty = empty && element[i] == 0;
			}
			if (!empty)
				return 0;
			// The driver reads the null mark through the indicator's address, so the memory has to
			// exist even though there is no value.
			if (!fBuffer.IsAllocated() && fBuffer.Allocate())
				return 1;
			fBuffer.SetIndicator(1, SQL_NULL_DATA);
			// If the driver refuses a buffer length of -1, the same bind is tried with 0 before
			// the errors are gathered.
			if (SQL_SUCCEEDED(BindDirect(inStatement, fCType, fSQLType, fColumnSize, -1)) || SQL_SUCCEEDED(BindDirect(inStatement, fCType, fSQLType, fColumnSize, 0))) {
				fBound = true;
				return 0;
			}
			GatherErrors(inStatement);
			return 1;
		}
		default: return 1;
	}
}

// Splits a length into pieces with the odd remainder first and full pieces after it: two and a
// half times kPieceSize gives a half piece and two full ones. An exact multiple starts with a full
// piece. A total of 0 gives one piece of 0, so that an empty value is still sent once.
std::vector<uint32_t> VODBCParameter::PieceSizes(uint32_t inTotal)
{
	std::vector<uint32_t> pieces;
	uint32_t first = inTotal % kPieceSize;
	if (first == 0 && inTotal > 0)
		first = kPieceSize;
	pieces.push_back(first);
	for (uint32_t sent = first; sent < inTotal; sent += kPieceSize)
		pieces.push_back(kPieceSize);
	return pieces;
}

// Has to run after the value is stored and before the statement executes, since it passes the
// current length on to the driver. It can be repeated for each run: the encoded length is below
// SQL_DATA_AT_EXEC and so passes the check again.
void VODBCParameter::PrepareExecution()
{
	if (fBound || fExecIndicator > SQL_DATA_AT_EXEC)
		return;
	SQLLEN total = fBuffer.GetIndicator(1);
	if (total < 0)
		total = 0;
	// ODBC encodes the length as -100 minus the bytes: 500 bytes become -600. Null and unknown
	// lengths count as 0.
	fExecIndicator = SQL_LEN_DATA_AT_EXEC(total);
}

// Sends the value when the driver asks for it during execution. A parameter bound by address has
// already delivered its value, so a request for it returns 1.
int16_t VODBCParameter::PutData(SQLHSTMT inStatement)
{
	if (fBound)
		return 1;
	SQLLEN total = fBuffer.GetIndicator(1);
	if (total < 0)
		total = 0;
	// Never sends more than the buffer holds, whatever the indicator says.
	if (total > SQLLEN(fBuffer.GetElementSize()))
		total = fBuffer.GetElementSize();
	const uint8_t* data = fBuffer.GetData();
	static uint8_t nothing = 0;
	size_t offset = 0;
	for (uint32_t piece : PieceSizes(uint32_t(total))) {
		// An empty buffer has no address, so the single piece of length 0 points to a static byte
		// instead.
		SQLPOINTER bytes = data ? const_cast<uint8_t*>(data) + offset : &nothing;
		const SQLRETURN result = CallWithRetry([&] { return SQLPutData(inStatement, bytes, SQLLEN(piece)); });
		if (!SQL_SUCCEEDED(result)) {
			GatherErrors(inStatement);
			return 1;
		}
		// The driver appends the pieces in the order they arrive, so the offset moves on by
		// exactly the size just sent.
		offset += piece;
	}
	return 0;
}
