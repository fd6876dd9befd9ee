#include "sql/odbc/VODBCConnection.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "sql/odbc/ODBCErrors.h"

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

} // namespace

VODBCRecordSet::VODBCRecordSet(VODBCConnection* inConnection)
	: fConnection(inConnection)
{}

VODBCRecordSet::~VODBCRecordSet()
{
	Close();
}

SQLHSTMT VODBCRecordSet::EnsureStatement()
{
	if (fStatement == SQL_NULL_HSTMT && fConnection && fConnection->IsConnected()) {
		if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, fConnection->GetConnectionHandle(), &fStatement))) {
			fStatement = SQL_NULL_HSTMT;
			fConnection->CollectErrors();
		} else {
			for (const auto& [attribute, value] : fKeptAttributes)
				SQLSetStmtAttr(fStatement, attribute, reinterpret_cast<SQLPOINTER>(intptr_t(value)), 0);
		}
	}
	return fStatement;
}

int16_t VODBCRecordSet::Prepare(const VString& inText)
{
	if (!EnsureStatement())
		return 1;
	const bool wide = fConnection->IsUTF16();
	try {
		fText.assign(size_t(inText.GetLength()) * 4 + 4, 0);
	} catch (const std::bad_alloc&) {
		return 2;
	}
	const VSize converted = inText.ToBlock(fText.data(), fText.size(), fConnection->GetCharSet(), false);
	fText.resize(converted + (wide ? 2 : 1));
	std::fill(fText.begin() + ptrdiff_t(converted), fText.end(), 0);
	SQLHSTMT statement = fStatement;
	const bool direct = fExecuteDirectly;
	SQLRETURN result;
	if (wide) {
		auto* text = reinterpret_cast<SQLWCHAR*>(fText.data());
		result = CallBesideTask([&] { return direct ? SQLExecDirectW(statement, text, SQL_NTS) : SQLPrepareW(statement, text, SQL_NTS); });
	} else {
		auto* text = reinterpret_cast<SQLCHAR*>(fText.data());
		result = CallBesideTask([&] { return direct ? SQLExecDirect(statement, text, SQL_NTS) : SQLPrepare(statement, text, SQL_NTS); });
	}
	if (SQL_SUCCEEDED(result) || result == SQL_NO_DATA) {
		fPrepared = true;
		fEndOfData = false;
		return OnPrepared();
	}
	fConnection->CollectErrors();
	fPrepared = false;
	return 1;
}

int16_t VODBCRecordSet::Execute()
{
	if (!fPrepared)
		return 1;
	SQLHSTMT statement = fStatement;
	for (const auto& [number, parameter] : fParameters)
		parameter->PrepareExecution();
	SQLRETURN result = fExecuteDirectly ? SQL_SUCCESS : CallBesideTask([&] { return SQLExecute(statement); });
	if (result == SQL_NEED_DATA) {
		for (;;) {
			SQLPOINTER token = nullptr;
			result = CallBesideTask([&] { return SQLParamData(statement, &token); });
			if (result != SQL_NEED_DATA)
				break;
			if (VODBCParameter* parameter = GetParameter(int32_t(reinterpret_cast<uintptr_t>(token))))
				parameter->PutData(statement);
		}
		if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO && result != SQL_NO_DATA) {
			fConnection->CollectErrors();
			return 1;
		}
	} else if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO && result != SQL_NO_DATA) {
		fConnection->CollectErrors();
		return 1;
	}
	fExecuted = 1;
	fFetchBeside = true;
	fPieceSizeRead = false;
	fHasResult = CountResultColumns() > 0;
	// The row count is read before the next results are asked for: some drivers forget it then.
	if (!fHasResult)
		fRowCount = GetRowCount();
	while (!fHasResult && SQL_SUCCEEDED(result)) {
		result = CallBesideTask([&] { return SQLMoreResults(statement); });
		if (!SQL_SUCCEEDED(result))
			break;
		fHasResult = CountResultColumns() > 0;
		if (!fHasResult)
			fRowCount = GetRowCount();
	}
	if (!fHasResult || result == SQL_NO_DATA)
		fRowCountDelivered = false;
	return 0;
}

int16_t VODBCRecordSet::Fetch()
{
	SQLRETURN result;
	if (fHasResult) {
		// The piece size follows the packet size, read once a result: it does not change
		// between rows, and the call costs as much as a column's read.
		if (!fPieceSizeRead) {
			SQLUINTEGER packet = 0;
			int32_t piece = 131072;
			if (SQL_SUCCEEDED(SQLGetConnectAttr(fConnection->GetConnectionHandle(), SQL_ATTR_PACKET_SIZE, &packet, SQL_IS_UINTEGER, nullptr)))
				piece = packet < 4096 ? 520 : (packet > 1048576 ? 1048576 : int32_t(packet));
			fPieceSize = piece;
			fPieceSizeRead = true;
		}
		SQLHSTMT statement = fStatement;
		// The first fetch of a result, and any after a slow one, run beside the task: most
		// drivers do a result's work by then, and the rows after come from memory, where a
		// worker thread's hand-over would cost more than the fetch.
		const auto start = std::chrono::steady_clock::now();
		if (fFetchBeside) {
			result = CallBesideTask([&] { return SQLFetch(statement); });
			fFetchBeside = std::chrono::steady_clock::now() - start >= kSlowFetch;
		} else {
			result = CallWithRetry([&] { return SQLFetch(statement); });
			fFetchBeside = std::chrono::steady_clock::now() - start >= kSlowFetch;
		}
	} else if (!fRowCountDelivered && fExecuted) {
		fRowCountDelivered = true;
		result = SQL_SUCCESS;
	} else {
		result = SQL_NO_DATA;
	}
	if (SQL_SUCCEEDED(result)) {
		fEndOfData = false;
		return 0;
	}
	int16_t answer = 0;
	if (result != SQL_NO_DATA) {
		fConnection->CollectErrors();
		answer = 1;
	}
	Close();
	fEndOfData = true;
	return answer;
}

int16_t VODBCRecordSet::MoreResults()
{
	if (!fStatement)
		return 0;
	SQLHSTMT statement = fStatement;
	const SQLRETURN result = CallBesideTask([&] { return SQLMoreResults(statement); });
	if (SQL_SUCCEEDED(result)) {
		fEndOfData = false;
		fFetchBeside = true;
		fPieceSizeRead = false;
		return 0;
	}
	fEndOfData = true;
	if (result != SQL_NO_DATA) {
		fConnection->CollectErrors();
		return 1;
	}
	return 0;
}

int16_t VODBCRecordSet::Close()
{
	int16_t result = 0;
	// The driver lets go of the buffers before they go.
	if (fStatement) {
		SQLFreeStmt(fStatement, SQL_UNBIND);
		SQLFreeStmt(fStatement, SQL_RESET_PARAMS);
	}
	fParameters.clear();
	fColumns.clear();
	fBoundParameters = fBoundColumns = 0;
	fCTypes.clear();
	fText.clear();
	fPrepared = false;
	fExecuted = 0;
	fHasResult = false;
	fExecuteDirectly = false;
	fRowCount = 0;
	fEndOfData = true;
	fRowCountDelivered = true;
	fQueryTimeout = -1;
	if (fStatement) {
		if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_STMT, fStatement)))
			result = 1;
		fStatement = SQL_NULL_HSTMT;
	}
	ReleaseScratch();
	return result;
}

int16_t VODBCRecordSet::AddColumn(uint16_t inNumber, int16_t inCType, uint32_t inColumnSize, bool inNoBind)
{
	auto column = std::make_unique<VODBCColumn>(this, inNumber, inCType, inColumnSize);
	if (column->Allocate()) {
		RaiseODBCError(kODBCErrorNoMemory, nullptr);
		return 1;
	}
	VODBCColumn* kept = column.get();
	fColumns[inNumber] = std::move(column);
	const SQLRETURN result = kept->Bind(EnsureStatement(), inNoBind);
	fBoundColumns = 0;
	for (const auto& [number, entry] : fColumns)
		fBoundColumns = uint16_t(fBoundColumns + (entry->IsBound() ? 1 : 0));
	return int16_t(result);
}

int16_t VODBCRecordSet::AddParameter(uint16_t inNumber, int16_t inIOType, int16_t inCType, int16_t inSQLType, uint32_t inColumnSize, int16_t, int16_t inMode, uint16_t inRows)
{
	auto parameter = std::make_unique<VODBCParameter>(this, inNumber, inIOType, inCType, inSQLType, inColumnSize, inRows);
	if (parameter->Allocate()) {
		RaiseODBCError(kODBCErrorNoMemory, nullptr);
		return 1;
	}
	VODBCParameter* kept = parameter.get();
	fParameters[inNumber] = std::move(parameter);
	const int16_t result = kept->Bind(EnsureStatement(), inMode);
	fBoundParameters = 0;
	for (const auto& [number, entry] : fParameters)
		fBoundParameters = uint16_t(fBoundParameters + (entry->IsBound() ? 1 : 0));
	return result;
}

VODBCColumn* VODBCRecordSet::GetColumn(int32_t inNumber) const
{
	const auto found = inNumber >= 1 ? fColumns.find(inNumber) : fColumns.end();
	return found == fColumns.end() ? nullptr : found->second.get();
}

VODBCParameter* VODBCRecordSet::GetParameter(int32_t inNumber) const
{
	const auto found = inNumber >= 1 ? fParameters.find(inNumber) : fParameters.end();
	return found == fParameters.end() ? nullptr : found->second.get();
}

int16_t VODBCRecordSet::BindParameterAsNull(int32_t inNumber)
{
	VODBCParameter* parameter = GetParameter(inNumber);
	return parameter ? parameter->Bind(fStatement, kODBCBindNull) : 1;
}

int16_t VODBCRecordSet::CountResultColumns()
{
	SQLSMALLINT count = 0;
	SQLHSTMT statement = fStatement;
	if (!SQL_SUCCEEDED(CallWithRetry([&] { return SQLNumResultCols(statement, &count); })))
		count = 0;
	fHasResult = count != 0;
	return count;
}

void VODBCRecordSet::GetColumnName(uint16_t inNumber, VString& outName)
{
	SQLWCHAR name[512] = {};
	SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
	SQLULEN size = 0;
	SQLHSTMT statement = fStatement;
	if (SQL_SUCCEEDED(CallWithRetry([&] { return SQLDescribeColW(statement, inNumber, name, 512, &length, &type, &size, &digits, &nullable); }))) {
		size_t units = 0;
		while (units < 511 && name[units])
			++units;
		outName = VString(reinterpret_cast<const UniChar*>(name), VIndex(units));
	} else {
		outName.Clear();
	}
}

int32_t VODBCRecordSet::GetRowCount()
{
	SQLLEN count = 0;
	SQLHSTMT statement = fStatement;
	if (!SQL_SUCCEEDED(CallWithRetry([&] { return SQLRowCount(statement, &count); })))
		return 0;
	return int32_t(count);
}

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

VValueSingle* VODBCRecordSet::GetColumnValue(uint16_t inNumber, bool inPicture)
{
	if (!fHasResult)
		return new VLong(fRowCount);
	if (!EnsureScratch(kScratchStart))
		return nullptr;
	// A fixed-size value the driver writes shorter (a bit, a small integer) reads as zeros
	// past it; texts and bytes are read only as far as their length.
	std::fill_n(fScratch.begin(), kFixedValueRoom, 0);
	SQLHSTMT statement = fStatement;
	auto known = fCTypes.find(inNumber);
	if (known == fCTypes.end()) {
		SQLSMALLINT type = 0;
		// Only the type is needed, but some drivers refuse to describe without a name buffer.
		SQLWCHAR name[64] = {};
		SQLSMALLINT nameLength = 0;
		const SQLRETURN described = CallWithRetry([&] { return SQLDescribeColW(statement, inNumber, name, 64, &nameLength, &type, nullptr, nullptr, nullptr); });
		known = fCTypes.emplace(inNumber, SQL_SUCCEEDED(described) ? UnboundCType(type) : SQL_C_CHAR).first;
		if (!SQL_SUCCEEDED(described)) {
			fConnection->CollectErrors();
			return nullptr;
		}
	}
	const int16_t cType = known->second;
	const bool character = cType == SQL_C_CHAR || cType == SQL_C_WCHAR;
	SQLLEN indicator = 0;
	SQLRETURN result;
	// Characters too are read at once into the scratch buffer: a value that fits needs no
	// call that only asks its length.
	result = CallWithRetry([&] { return SQLGetData(statement, inNumber, cType, fScratch.data(), SQLLEN(fScratch.size()), &indicator); });
	auto failed = [&]() -> VValueSingle* {
		fConnection->CollectErrors();
		if (fScratch.size() > kScratchKeep)
			ReleaseScratch();
		return nullptr;
	};
	if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA)
		return failed();
	if (indicator == SQL_NULL_DATA) {
		if (character || cType == SQL_C_BINARY)
			return nullptr;
		std::fill(fScratch.begin(), fScratch.end(), 0);
		indicator = 0;
	}
	VValueSingle* value = nullptr;
	if (character) {
		const size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
		std::vector<uint8_t> text;
		for (;;) {
			if (result == SQL_NO_DATA)
				break;
			const size_t room = fScratch.size() - unit;
			const size_t got = indicator == SQL_NO_TOTAL || size_t(indicator) > room ? room : size_t(indicator);
			text.insert(text.end(), fScratch.begin(), fScratch.begin() + ptrdiff_t(got));
			if (result == SQL_SUCCESS || got < room)
				break;
			// Cut: the rest follows, into a buffer grown to hold it.
			const size_t rest = indicator == SQL_NO_TOTAL ? fScratch.size() * 2 : size_t(indicator) - got + unit;
			if (!EnsureScratch(rest))
				return failed();
			result = CallWithRetry([&] { return SQLGetData(statement, inNumber, cType, fScratch.data(), SQLLEN(fScratch.size()), &indicator); });
			if (!SQL_SUCCEEDED(result) && result != SQL_NO_DATA)
				return failed();
		}
		if (text.size() >= unit && (unit == 1 ? text.back() == 0 : (text[text.size() - 1] == 0 && text[text.size() - 2] == 0)))
			text.resize(text.size() - unit);
		auto* string = new VString;
		string->FromBlock(text.data(), text.size(), cType == SQL_C_WCHAR ? VTC_UTF_16 : fConnection->GetCharSet());
		value = string;
	} else if (cType == SQL_C_BINARY) {
		std::vector<uint8_t> bytes;
		const size_t first = fScratch.size();
		if (indicator != SQL_NO_TOTAL && size_t(indicator) <= first) {
			bytes.assign(fScratch.begin(), fScratch.begin() + indicator);
		} else {
			bytes.assign(fScratch.begin(), fScratch.end());
			while (result == SQL_SUCCESS_WITH_INFO) {
				const size_t piece = indicator == SQL_NO_TOTAL ? size_t(fPieceSize) : std::min(size_t(indicator) - bytes.size(), size_t(fPieceSize));
				std::vector<uint8_t> part(piece ? piece : size_t(fPieceSize), 0);
				SQLLEN partIndicator = 0;
				result = CallWithRetry([&] { return SQLGetData(statement, inNumber, cType, part.data(), SQLLEN(part.size()), &partIndicator); });
				if (result == SQL_NO_DATA)
					break;
				if (!SQL_SUCCEEDED(result))
					return failed();
				const size_t got = partIndicator == SQL_NO_TOTAL || size_t(partIndicator) > part.size() ? part.size() : size_t(partIndicator);
				bytes.insert(bytes.end(), part.begin(), part.begin() + ptrdiff_t(got));
				indicator = partIndicator == SQL_NO_TOTAL ? SQL_NO_TOTAL : SQLLEN(bytes.size()) + partIndicator - SQLLEN(got);
			}
		}
		// Pictures are decoded by the language's picture values; here the bytes travel as a BLOB.
		(void)inPicture;
		value = new VBlobWithPtr(bytes.data(), bytes.size());
	} else {
		const uint8_t* data = fScratch.data();
		auto read = [data](auto inZero) {
			decltype(inZero) v;
			std::memcpy(&v, data, sizeof(v));
			return v;
		};
		switch (cType) {
			case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: value = new VLong(read(int32_t(0))); break;
			case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: value = new VLong(read(int16_t(0))); break;
			case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT: value = new VByte(read(int8_t(0))); break;
			case SQL_C_SBIGINT: case SQL_C_UBIGINT: value = new VLong8(read(int64_t(0))); break;
			case SQL_C_BIT: value = new VBoolean(data[0] != 0); break;
			case SQL_C_DOUBLE: value = new VReal(read(double(0))); break;
			case SQL_C_FLOAT: value = new VReal(read(float(0))); break;
			case SQL_C_DATE: case SQL_C_TYPE_DATE: {
				const auto date = read(SQL_DATE_STRUCT {});
				auto* time = new VTime;
				time->FromUTCTime(date.year, date.month, date.day);
				value = time;
				break;
			}
			case SQL_C_TIME: case SQL_C_TYPE_TIME: {
				const auto t = read(SQL_TIME_STRUCT {});
				auto* duration = new VDuration;
				duration->SetDuration(0, t.hour, t.minute, t.second, 0);
				value = duration;
				break;
			}
			case SQL_C_TIMESTAMP: case SQL_C_TYPE_TIMESTAMP: {
				const auto s = read(SQL_TIMESTAMP_STRUCT {});
				auto* time = new VTime;
				time->FromUTCTime(s.year, s.month, s.day, s.hour, s.minute, s.second, sLONG(s.fraction / 1000000));
				value = time;
				break;
			}
			default:
				if (cType >= SQL_C_INTERVAL_YEAR && cType <= SQL_C_INTERVAL_MINUTE_TO_SECOND) {
					const auto interval = read(SQL_INTERVAL_STRUCT {});
					auto* duration = new VDuration;
					const auto& ds = interval.intval.day_second;
					duration->SetDuration(ds.day, ds.hour, ds.minute, ds.second, ds.fraction / 1000000);
					value = duration;
				}
				break;
		}
	}
	if (fScratch.size() > kScratchKeep)
		ReleaseScratch();
	return value;
}

int16_t VODBCRecordSet::GetAttribute(SQLINTEGER inAttribute, int32_t& outValue)
{
	outValue = 0;
	if (!EnsureStatement())
		return 1;
	SQLULEN value = 0;
	if (!SQL_SUCCEEDED(SQLGetStmtAttr(fStatement, inAttribute, &value, SQL_IS_UINTEGER, nullptr))) {
		fConnection->CollectErrors();
		return 1;
	}
	outValue = int32_t(value);
	return 0;
}

int16_t VODBCRecordSet::SetAttribute(SQLINTEGER inAttribute, int32_t inValue, bool inGather)
{
	if (!EnsureStatement())
		return 1;
	if (!SQL_SUCCEEDED(SQLSetStmtAttr(fStatement, inAttribute, reinterpret_cast<SQLPOINTER>(intptr_t(inValue)), 0))) {
		if (inGather)
			fConnection->CollectErrors();
		return 1;
	}
	fKeptAttributes[inAttribute] = inValue;
	return 0;
}

int16_t VODBCRecordSet::GetQueryTimeout(int32_t& outValue)
{
	return GetAttribute(SQL_ATTR_QUERY_TIMEOUT, outValue);
}

int16_t VODBCRecordSet::SetQueryTimeout(int32_t inValue)
{
	const int16_t result = SetAttribute(SQL_ATTR_QUERY_TIMEOUT, inValue, true);
	fQueryTimeout = result ? -1 : inValue;
	return result;
}

int16_t VODBCRecordSet::GetMaxRows(int32_t& outValue)
{
	return GetAttribute(SQL_ATTR_MAX_ROWS, outValue);
}

int16_t VODBCRecordSet::SetMaxRows(int32_t inValue)
{
	return SetAttribute(SQL_ATTR_MAX_ROWS, inValue, true);
}

int16_t VODBCRecordSet::GetMaxLength(int32_t& outValue)
{
	return GetAttribute(SQL_ATTR_MAX_LENGTH, outValue);
}

int16_t VODBCRecordSet::SetMaxLength(int32_t inValue)
{
	return SetAttribute(SQL_ATTR_MAX_LENGTH, inValue, true);
}

int16_t VODBCRecordSet::GetAsyncEnable(bool& outValue)
{
	int32_t value = 0;
	const int16_t result = GetAttribute(SQL_ATTR_ASYNC_ENABLE, value);
	outValue = value != 0;
	return result;
}

int16_t VODBCRecordSet::SetAsyncEnable(bool inValue)
{
	return SetAttribute(SQL_ATTR_ASYNC_ENABLE, inValue ? 1 : 0, false);
}

int16_t VODBCRecordSet::GetParamsetSize(int32_t& outValue)
{
	return GetAttribute(SQL_ATTR_PARAMSET_SIZE, outValue);
}

int16_t VODBCRecordSet::SetParamsetSize(int32_t inRows)
{
	return SetAttribute(SQL_ATTR_PARAMSET_SIZE, inRows < 1 ? 1 : inRows, false);
}
