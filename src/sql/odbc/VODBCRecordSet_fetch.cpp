// The fetch of a result's rows and the reading of their columns: fixed-size and short character
// columns bound into arrays of rows that one fetch fills, long texts and binary data read by
// SQLGetData into one scratch buffer, and one value per column reused from row to row.

#include "sql/odbc/VODBCConnection.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPictureValue.h"

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace ulmo;

namespace {

constexpr size_t kScratchStart = 520;
constexpr size_t kScratchKeep = 1039;
// The largest fixed-size value a column reads into the scratch buffer (an interval).
constexpr size_t kFixedValueRoom = 64;
static_assert(sizeof(SQL_INTERVAL_STRUCT) <= kFixedValueRoom && sizeof(SQL_TIMESTAMP_STRUCT) <= kFixedValueRoom && kFixedValueRoom <= kScratchStart);
// A fetch that takes this long on the task's thread sends the next ones beside the task.
constexpr auto kSlowFetch = std::chrono::milliseconds(2);
// Character columns up to this many characters are bound; longer ones are read by SQLGetData.
constexpr SQLULEN kBoundTextChars = 255;
// The rows one fetch brings: as many as fit in this many bytes of elements and indicators,
// at most kMaxArrayRows.
constexpr size_t kRowArrayBytes = 256 * 1024;
constexpr SQLULEN kMaxArrayRows = 512;
// What a NULL of a fixed-size column reads as.
constexpr uint8_t kZeros[kFixedValueRoom] = {};

bool IsCharacterCType(int16_t inCType)
{
	return inCType == SQL_C_CHAR || inCType == SQL_C_WCHAR;
}

// The bytes of a fixed-size C type, 0 for the others.
uint32_t FixedCTypeSize(int16_t inCType)
{
	switch (inCType) {
		case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: return 4;
		case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: return 2;
		case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT: case SQL_C_BIT: return 1;
		case SQL_C_SBIGINT: case SQL_C_UBIGINT: case SQL_C_DOUBLE: return 8;
		case SQL_C_DATE: case SQL_C_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
		case SQL_C_TIME: case SQL_C_TYPE_TIME: return sizeof(SQL_TIME_STRUCT);
		case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
		default:
			return inCType >= SQL_C_INTERVAL_YEAR && inCType <= SQL_C_INTERVAL_MINUTE_TO_SECOND ? uint32_t(sizeof(SQL_INTERVAL_STRUCT)) : 0;
	}
}

// The kept value of the class T, made at its first use.
template <typename T>
T& KeptAs(std::unique_ptr<VValueSingle>& ioValue)
{
	if (!ioValue)
		ioValue = std::make_unique<T>();
	return static_cast<T&>(*ioValue);
}

} // namespace

int16_t VODBCRecordSet::UnboundCType(SQLSMALLINT inSQLType) const
{
	switch (inSQLType) {
		case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: case SQL_GUID:
			return fConnection->IsUTF16() ? SQL_C_WCHAR : SQL_C_CHAR;
		case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL:
			return SQL_C_DOUBLE;
		case SQL_BIGINT:
			// Read whole: a 32-bit read of a value past 2^31 fails in the driver.
			return SQL_C_SBIGINT;
		case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
			return SQL_C_BINARY;
		default:
			return inSQLType;
	}
}

bool VODBCRecordSet::EnsureScratch(size_t inSize)
{
	try {
		if (fScratch.size() < inSize)
			fScratch.resize(inSize, 0);
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

void VODBCRecordSet::ReleaseScratch()
{
	std::vector<uint8_t>().swap(fScratch);
}

void VODBCRecordSet::SetUpResultColumns()
{
	ReleaseResultColumns();
	fResultSetUp = true;
	const SQLSMALLINT count = SQLSMALLINT(CountResultColumns());
	if (count <= 0)
		return;
	fResultColumns.resize(size_t(count));
	const uint32_t extensions = fConnection->GetDataExtensions();
	// A cut text is read again by SQLGetData on its bound column; in a row array only after
	// positioning on its row.
	const bool bindTexts = (extensions & SQL_GD_BOUND) != 0;
	const bool textsInArrays = bindTexts && (extensions & SQL_GD_BLOCK) != 0;
	// Columns the caller bound are its own: then every column is read unbound.
	const bool mayBind = fColumns.empty();
	SQLHSTMT statement = fStatement;
	bool unbound = false;
	bool boundText = false;
	size_t rowBytes = 0;
	for (SQLSMALLINT number = 1; number <= count; ++number) {
		ResultColumn& column = fResultColumns[size_t(number - 1)];
		SQLSMALLINT type = 0;
		SQLULEN size = 0;
		// Some drivers refuse to describe without a name buffer.
		SQLWCHAR name[64] = {};
		SQLSMALLINT nameLength = 0;
		if (!SQL_SUCCEEDED(CallWithRetry([&] { return SQLDescribeColW(statement, SQLUSMALLINT(number), name, 64, &nameLength, &type, &size, nullptr, nullptr); }))) {
			unbound = true;
			continue;
		}
		column.fCType = UnboundCType(type);
		const bool character = IsCharacterCType(column.fCType);
		uint32_t element = FixedCTypeSize(column.fCType);
		if (character && bindTexts && size > 0 && size <= kBoundTextChars)
			element = column.fCType == SQL_C_WCHAR ? uint32_t(size + 1) * 2 : uint32_t(size) * 4 + 1;
		// Without SQLGetData on any column, only the columns before the first unbound one bind.
		if (!mayBind || element == 0 || (unbound && (extensions & SQL_GD_ANY_COLUMN) == 0)) {
			unbound = true;
			continue;
		}
		column.fBound = true;
		column.fElementSize = element;
		rowBytes += element + sizeof(SQLLEN);
		boundText = boundText || character;
	}
	if (rowBytes == 0)
		return;
	SQLULEN rows = 1;
	if (!unbound && (!boundText || textsInArrays))
		rows = std::clamp<SQLULEN>(SQLULEN(kRowArrayBytes / rowBytes), 1, kMaxArrayRows);
	try {
		fRowStatus.assign(size_t(rows), SQL_ROW_NOROW);
		for (ResultColumn& column : fResultColumns)
			if (column.fBound) {
				column.fData.assign(size_t(column.fElementSize) * rows, 0);
				column.fIndicators.assign(size_t(rows), 0);
			}
	} catch (const std::bad_alloc&) {
		// Read unbound, as without arrays.
		UnbindResultColumns();
		return;
	}
	fResultBound = true;
	if (rows > 1 && !SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0)))
		rows = 1;
	// A driver may take fewer rows than asked.
	SQLULEN taken = 1;
	if (rows > 1 && SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &taken, SQL_IS_UINTEGER, nullptr)) && taken >= 1 && taken <= rows)
		rows = taken;
	fRowArraySize = rows;
	bool bound = SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fRowsFetched, 0))
		&& SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, fRowStatus.data(), 0));
	for (SQLSMALLINT number = 1; bound && number <= count; ++number) {
		ResultColumn& column = fResultColumns[size_t(number - 1)];
		if (column.fBound)
			bound = SQL_SUCCEEDED(SQLBindCol(statement, SQLUSMALLINT(number), column.fCType, column.fData.data(), SQLLEN(column.fElementSize), column.fIndicators.data()));
	}
	// A driver that refuses a binding has every column read unbound.
	if (!bound)
		UnbindResultColumns();
}

void VODBCRecordSet::UnbindResultColumns()
{
	if (fResultBound && fStatement) {
		SQLFreeStmt(fStatement, SQL_UNBIND);
		if (fRowArraySize > 1)
			SQLSetStmtAttr(fStatement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
		SQLSetStmtAttr(fStatement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
		SQLSetStmtAttr(fStatement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
	}
	fResultBound = false;
	for (ResultColumn& column : fResultColumns) {
		column.fBound = false;
		std::vector<uint8_t>().swap(column.fData);
		std::vector<SQLLEN>().swap(column.fIndicators);
	}
	fRowArraySize = 1;
	fRowsFetched = 0;
	fRowInArray = 0;
	fRowStatus.clear();
	fRowDiagnostics.clear();
}

void VODBCRecordSet::ReleaseResultColumns()
{
	UnbindResultColumns();
	fResultSetUp = false;
	fResultColumns.clear();
}

SQLRETURN VODBCRecordSet::FetchRowArray()
{
	// The piece size follows the packet size, read once a result: it does not change between
	// rows, and the call costs as much as a column's read.
	if (!fPieceSizeRead) {
		SQLUINTEGER packet = 0;
		int32_t piece = 131072;
		if (SQL_SUCCEEDED(SQLGetConnectAttr(fConnection->GetConnectionHandle(), SQL_ATTR_PACKET_SIZE, &packet, SQL_IS_UINTEGER, nullptr)))
			piece = packet < 4096 ? 520 : (packet > 1048576 ? 1048576 : int32_t(packet));
		fPieceSize = piece;
		fPieceSizeRead = true;
	}
	fRowsFetched = 0;
	fRowInArray = 0;
	fRowDiagnostics.clear();
	std::fill(fRowStatus.begin(), fRowStatus.end(), SQLUSMALLINT(SQL_ROW_NOROW));
	SQLHSTMT statement = fStatement;
	// The first fetch of a result, and any after a slow one, run beside the task: most drivers
	// do a result's work by then, and the rows after come from memory, where a worker
	// thread's hand-over would cost more than the fetch.
	const auto start = std::chrono::steady_clock::now();
	SQLRETURN result = fFetchBeside ? CallBesideTask([&] { return SQLFetch(statement); }) : CallWithRetry([&] { return SQLFetch(statement); });
	fFetchBeside = std::chrono::steady_clock::now() - start >= kSlowFetch;
	if (!fResultBound) {
		if (SQL_SUCCEEDED(result))
			fRowsFetched = fRowInArray = 1;
		return result;
	}
	// Rows in error come with the others (a single row's error fails the whole fetch): their
	// diagnostics are told as each is read.
	const size_t fetched = std::min<size_t>(size_t(fRowsFetched ? fRowsFetched : (result == SQL_ERROR ? 1 : 0)), fRowStatus.size());
	const bool rowErrors = std::any_of(fRowStatus.begin(), fRowStatus.begin() + ptrdiff_t(fetched), [](SQLUSMALLINT inStatus) { return inStatus == SQL_ROW_ERROR; });
	if (rowErrors) {
		fRowDiagnostics = ReadDiagnostics(statement, SQL_HANDLE_STMT);
		fRowsFetched = fetched;
		result = SQL_SUCCESS_WITH_INFO;
	}
	if (SQL_SUCCEEDED(result)) {
		if (fRowsFetched == 0)
			fRowsFetched = 1;
		fRowInArray = 1;
	}
	return result;
}

void VODBCRecordSet::ReportRowDiagnostics()
{
	std::vector<ODBCDiagnostic> row;
	for (const ODBCDiagnostic& diagnostic : fRowDiagnostics)
		if (diagnostic.fRow == SQLLEN(fRowInArray))
			row.push_back(diagnostic);
	fConnection->ReportDiagnostics(row.empty() ? fRowDiagnostics : row);
}

bool VODBCRecordSet::ReadUnbound(uint16_t inNumber, int16_t inCType, SQLLEN& outLength)
{
	outLength = 0;
	if (!EnsureScratch(kScratchStart)) {
		fConnection->CollectErrors();
		return false;
	}
	const bool character = IsCharacterCType(inCType);
	const bool bytes = character || inCType == SQL_C_BINARY;
	// A fixed-size value the driver writes shorter (a bit, a small integer) reads as zeros
	// past it; texts and bytes are read only as far as their length.
	if (!bytes)
		std::fill_n(fScratch.begin(), kFixedValueRoom, 0);
	const size_t terminator = character ? (inCType == SQL_C_WCHAR ? 2 : 1) : 0;
	SQLHSTMT statement = fStatement;
	SQLLEN indicator = 0;
	size_t got = 0;
	// Characters too are read at once into the scratch buffer: a value that fits needs no
	// call that only asks its length.
	SQLRETURN result = CallWithRetry([&] { return SQLGetData(statement, inNumber, inCType, fScratch.data(), SQLLEN(fScratch.size()), &indicator); });
	for (;;) {
		if (result == SQL_NO_DATA)
			break;
		if (!SQL_SUCCEEDED(result)) {
			fConnection->CollectErrors();
			return false;
		}
		if (indicator == SQL_NULL_DATA) {
			outLength = SQL_NULL_DATA;
			return true;
		}
		if (!bytes) {
			outLength = indicator;
			return true;
		}
		const size_t room = fScratch.size() - got - terminator;
		const size_t piece = indicator == SQL_NO_TOTAL || size_t(indicator) > room ? room : size_t(indicator);
		got += piece;
		if (result == SQL_SUCCESS || piece < room)
			break;
		// Cut: the rest follows over the terminator, into the buffer grown to hold it. A text
		// of unknown length doubles the buffer; bytes come in pieces of at most the piece size.
		size_t rest = 0;
		if (character)
			rest = indicator == SQL_NO_TOTAL ? fScratch.size() : size_t(indicator) - piece;
		else
			rest = indicator == SQL_NO_TOTAL ? size_t(fPieceSize) : std::min(size_t(indicator) - piece, size_t(fPieceSize));
		if (!EnsureScratch(got + rest + terminator)) {
			fConnection->CollectErrors();
			return false;
		}
		result = CallWithRetry([&] { return SQLGetData(statement, inNumber, inCType, fScratch.data() + got, SQLLEN(fScratch.size() - got), &indicator); });
	}
	outLength = SQLLEN(got);
	return true;
}

VValueSingle* VODBCRecordSet::KeepValue(ResultColumn& ioColumn, const uint8_t* inData, SQLLEN inLength)
{
	const int16_t cType = ioColumn.fCType;
	if (IsCharacterCType(cType)) {
		if (inLength == SQL_NULL_DATA)
			return nullptr;
		const size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
		size_t length = size_t(std::max<SQLLEN>(inLength, 0));
		// One trailing zero counted in the length is no character.
		if (length >= unit && std::all_of(inData + length - unit, inData + length, [](uint8_t inByte) { return inByte == 0; }))
			length -= unit;
		VString& text = KeptAs<VString>(ioColumn.fValue);
		text.FromBlock(inData, VSize(length), cType == SQL_C_WCHAR ? VTC_UTF_16 : fConnection->GetCharSet());
		return &text;
	}
	if (cType == SQL_C_BINARY) {
		if (inLength == SQL_NULL_DATA)
			return nullptr;
		VBlobWithPtr& blob = KeptAs<VBlobWithPtr>(ioColumn.fValue);
		if (blob.AssignData(inData, VSize(std::max<SQLLEN>(inLength, 0))) != VE_OK)
			return nullptr;
		return &blob;
	}
	const uint8_t* data = inLength == SQL_NULL_DATA ? kZeros : inData;
	switch (cType) {
		case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG:
			KeptAs<VLong>(ioColumn.fValue).Set(ReadODBCElement<int32_t>(data));
			break;
		case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT:
			KeptAs<VLong>(ioColumn.fValue).Set(ReadODBCElement<int16_t>(data));
			break;
		case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT:
			KeptAs<VByte>(ioColumn.fValue).Set(ReadODBCElement<int8_t>(data));
			break;
		case SQL_C_SBIGINT: case SQL_C_UBIGINT:
			KeptAs<VLong8>(ioColumn.fValue).Set(ReadODBCElement<int64_t>(data));
			break;
		case SQL_C_BIT:
			KeptAs<VBoolean>(ioColumn.fValue).Set(data[0] != 0);
			break;
		case SQL_C_DOUBLE:
			KeptAs<VReal>(ioColumn.fValue).Set(ReadODBCElement<double>(data));
			break;
		case SQL_C_FLOAT:
			KeptAs<VReal>(ioColumn.fValue).Set(ReadODBCElement<float>(data));
			break;
		case SQL_C_DATE: case SQL_C_TYPE_DATE: {
			const auto date = ReadODBCElement<SQL_DATE_STRUCT>(data);
			KeptAs<VTime>(ioColumn.fValue).FromUTCTime(date.year, date.month, date.day);
			break;
		}
		case SQL_C_TIME: case SQL_C_TYPE_TIME: {
			const auto time = ReadODBCElement<SQL_TIME_STRUCT>(data);
			KeptAs<VDuration>(ioColumn.fValue).SetDuration(0, time.hour, time.minute, time.second, 0);
			break;
		}
		case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: {
			const auto stamp = ReadODBCElement<SQL_TIMESTAMP_STRUCT>(data);
			KeptAs<VTime>(ioColumn.fValue).FromUTCTime(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, sLONG(stamp.fraction / 1000000));
			break;
		}
		default: {
			if (cType < SQL_C_INTERVAL_YEAR || cType > SQL_C_INTERVAL_MINUTE_TO_SECOND)
				return nullptr;
			const auto interval = ReadODBCElement<SQL_INTERVAL_STRUCT>(data).intval.day_second;
			KeptAs<VDuration>(ioColumn.fValue).SetDuration(interval.day, interval.hour, interval.minute, interval.second, interval.fraction / 1000000);
			break;
		}
	}
	return ioColumn.fValue.get();
}

VValueSingle* VODBCRecordSet::ReadColumnValue(uint16_t inNumber, bool inPicture)
{
	VValueSingle* value = ReadStoredColumnValue(inNumber);
	if (!inPicture || !value || value->GetValueKind() != VK_BLOB)
		return value;
	// The bytes as a picture when a codec reads them, else the empty picture.
	const VBlob& blob = static_cast<const VBlob&>(*value);
	std::vector<uBYTE> bytes(blob.GetSize());
	VPicture picture;
	if (!bytes.empty() && blob.GetData(bytes.data(), VSize(bytes.size())) == VE_OK && VPictureCodecFactory::RetainDecoder(bytes.data(), VSize(bytes.size())))
		picture.EncapsulateBlob(bytes.data(), VSize(bytes.size()));
	VPictureValue& kept = KeptAs<VPictureValue>(fPictureValue);
	kept.SetPicture(picture);
	return &kept;
}

VValueSingle* VODBCRecordSet::ReadStoredColumnValue(uint16_t inNumber)
{
	if (!fHasResult) {
		KeptAs<VLong>(fRowCountValue).Set(fRowCount);
		return fRowCountValue.get();
	}
	if (IsErrorRow())
		return nullptr;
	SQLLEN length = 0;
	if (inNumber < 1 || inNumber > fResultColumns.size()) {
		// The driver tells what is wrong with the number.
		(void)ReadUnbound(inNumber, SQL_C_CHAR, length);
		return nullptr;
	}
	ResultColumn& column = fResultColumns[inNumber - 1];
	if (column.fBound && fRowInArray >= 1 && fRowInArray <= fRowsFetched) {
		const size_t row = size_t(fRowInArray - 1);
		const SQLLEN indicator = column.fIndicators[row];
		const uint8_t* element = column.fData.data() + row * column.fElementSize;
		const size_t terminator = column.fCType == SQL_C_WCHAR ? 2 : 1;
		const bool cut = IsCharacterCType(column.fCType) && indicator != SQL_NULL_DATA && (indicator == SQL_NO_TOTAL || size_t(indicator) > column.fElementSize - terminator);
		if (!cut)
			return KeepValue(column, element, indicator);
		// A text longer than its column's size said is read again whole, from its own row.
		if (fRowArraySize > 1 && !SQL_SUCCEEDED(SQLSetPos(fStatement, SQLSETPOSIROW(fRowInArray), SQL_POSITION, SQL_LOCK_NO_CHANGE))) {
			fConnection->CollectErrors();
			return nullptr;
		}
	}
	VValueSingle* value = ReadUnbound(inNumber, column.fCType, length) ? KeepValue(column, fScratch.data(), length) : nullptr;
	if (fScratch.size() > kScratchKeep)
		ReleaseScratch();
	return value;
}

VValueSingle* VODBCRecordSet::GetColumnValue(uint16_t inNumber, bool inPicture)
{
	const VValueSingle* value = ReadColumnValue(inNumber, inPicture);
	return value ? value->CloneSingle() : nullptr;
}
