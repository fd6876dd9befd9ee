/*
 * Carries one ODBC statement from its text to its last row. Prepare turns the text into the
 * connection's character set and gives it to the driver, Execute or ExecuteParameterSets runs it,
 * and both end in FinishExecution, which sets the state Fetch reads. Fetch then serves rows out of
 * the array FetchRowArray fills, or a single pseudo-row carrying the row count when there is no
 * result set. The statement handle is made on demand and freed by Close, which Fetch also calls at
 * the end of the rows, so another run begins with Prepare. Long driver calls go through
 * CallBesideTask, with their outcome used once it returns.
 */
#include "sql/odbc/VODBCConnection.h"

#include "runtime/progress/VQzProgressIndicator.h"
#include "sql/odbc/ODBCErrors.h"

#include <chrono>
#include <thread>
#include <utility>

using namespace ulmo;

VODBCRecordSet::VODBCRecordSet(VODBCConnection* inConnection)
	: fConnection(inConnection)
{}

VODBCRecordSet::~VODBCRecordSet()
{
	Close();
}

// Makes the handle at its first use, and again after Close has freed it. Without a live connection
// the answer is SQL_NULL_HSTMT, which callers must test before they go on.
SQLHSTMT VODBCRecordSet::EnsureStatement()
{
	if (fStatement == SQL_NULL_HSTMT && fConnection && fConnection->IsConnected()) {
		if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, fConnection->GetConnectionHandle(), &fStatement))) {
			fStatement = SQL_NULL_HSTMT;
			fConnection->CollectErrors();
		} else {
			// A new handle starts with the driver's defaults, so the attributes set earlier are
			// applied again. A row limit of 100 set before Close still holds for the statement
			// made after it. A refusal here is passed over.
			for (const auto& [attribute, value] : fKeptAttributes)
				SQLSetStmtAttr(fStatement, attribute, reinterpret_cast<SQLPOINTER>(intptr_t(value)), 0);
		}
	}
	return fStatement;
}

// Returns 1 when there is no statement or the driver refuses the text, 2 when memory runs out, and
// otherwise what OnPrepared answers.
int16_t VODBCRecordSet::Prepare(const VString& inText)
{
	if (!EnsureStatement())
		return 1;
	const bool wide = fConnection->IsUTF16();
	try {
		// Four bytes for each unit of the text and four more for the terminator: a length of 10
		// asks for 44 bytes, cut down once the converted size is known.
		fText.assign(size_t(inText.GetLength()) * 4 + 4, 0);
	} catch (const std::bad_alloc&) {
		return 2;
	}
	const VSize converted = inText.ToBlock(fText.data(), fText.size(), fConnection->GetCharSet(), false);
	fText.resize(converted + (wide ? 2 : 1));
	// SQL_NTS makes the driver search for the terminator, so the bytes after the converted text
	// must be zero: two for UTF-16, one otherwise. Three UTF-16 units give 6 bytes of text in a
	// buffer of 8.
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
	// SQL_NO_DATA is no failure: a direct update or delete that touches no row answers it.
	if (SQL_SUCCEEDED(result) || result == SQL_NO_DATA) {
		// Set for a direct execution too, though the statement has already run by now; Execute
		// then leaves out SQLExecute and only looks at the results.
		fPrepared = true;
		fEndOfData = false;
		return OnPrepared();
	}
	fConnection->CollectErrors();
	fPrepared = false;
	return 1;
}

namespace {

// What an execution left: whether a result set is open, and the row count of the last result
// without columns before it (when there was one).
struct ExecutionEnd {
	bool fHasResult = false;
	bool fCounted = false;
	SQLLEN fRowCount = 0;
};

// On a worker thread the task cannot sleep: the thread does.
template <typename Call>
SQLRETURN RetryOnWorker(Call&& inCall)
{
	SQLRETURN result;
	// An asynchronous ODBC call is polled by making the same call again, so inCall must pass the
	// same arguments each time.
	while ((result = inCall()) == SQL_STILL_EXECUTING)
		std::this_thread::sleep_for(std::chrono::milliseconds(33));
	return result;
}

// After a successful execution, on the thread running it: the results without columns are
// passed, their row counts read before the next results are asked for (some drivers forget
// them then), up to the first result that has columns, or the end.
ExecutionEnd PassResultsWithoutColumns(SQLHSTMT inStatement)
{
	ExecutionEnd end;
	// The loop starts from SQL_SUCCESS so that the current result is looked at before
	// SQLMoreResults moves on. For an update of 3 rows, an update of 5 rows and a select, it stops
	// at the select with fHasResult true and fRowCount 5.
	for (SQLRETURN result = SQL_SUCCESS; SQL_SUCCEEDED(result); result = RetryOnWorker([&] { return SQLMoreResults(inStatement); })) {
		SQLSMALLINT columns = 0;
		if (!SQL_SUCCEEDED(RetryOnWorker([&] { return SQLNumResultCols(inStatement, &columns); })))
			columns = 0;
		if (columns != 0) {
			end.fHasResult = true;
			break;
		}
		SQLLEN count = 0;
		end.fRowCount = SQL_SUCCEEDED(RetryOnWorker([&] { return SQLRowCount(inStatement, &count); })) ? count : 0;
		end.fCounted = true;
	}
	return end;
}

// SQL_NEED_DATA counts as a failure here, so Execute has to deal with it before it asks.
bool IsExecutionFailure(SQLRETURN inResult)
{
	return inResult != SQL_SUCCESS && inResult != SQL_SUCCESS_WITH_INFO && inResult != SQL_NO_DATA;
}

} // namespace

int16_t VODBCRecordSet::Execute()
{
	if (!fPrepared)
		return 1;
	SQLHSTMT statement = fStatement;
	// Done before the hand-off, while the parameters are still used by this thread alone.
	for (const auto& [number, parameter] : fParameters)
		parameter->PrepareExecution();
	ExecutionEnd end;
	const bool direct = fExecuteDirectly;
	// One hand-off for the execution and the results without columns that follow it.
	SQLRETURN result = CallBesideTask([&] {
		const SQLRETURN executed = direct ? SQL_SUCCESS : SQLExecute(statement);
		if (executed != SQL_NEED_DATA && !IsExecutionFailure(executed))
			end = PassResultsWithoutColumns(statement);
		return executed;
	});
	if (result == SQL_NEED_DATA) {
		// Each SQLParamData names the next parameter that waits for its data; the token is read as
		// the parameter's number. The first answer other than SQL_NEED_DATA is the outcome of the
		// execution itself.
		for (;;) {
			SQLPOINTER token = nullptr;
			result = CallBesideTask([&] { return SQLParamData(statement, &token); });
			if (result != SQL_NEED_DATA)
				break;
			if (VODBCParameter* parameter = GetParameter(int32_t(reinterpret_cast<uintptr_t>(token))))
				parameter->PutData(statement);
		}
		if (!IsExecutionFailure(result))
			(void)CallBesideTask([&] {
				end = PassResultsWithoutColumns(statement);
				return SQL_SUCCESS;
			});
	}
	if (IsExecutionFailure(result)) {
		fConnection->CollectErrors();
		return 1;
	}
	FinishExecution(end.fHasResult, end.fCounted, end.fRowCount);
	return 0;
}

void VODBCRecordSet::FinishExecution(bool inHasResult, bool inCounted, SQLLEN inRowCount)
{
	fExecuted = 1;
	fFetchBeside = true;
	fPieceSizeRead = false;
	// Arrays bound for an earlier result go now, so that the next Fetch describes and binds the
	// columns of this one.
	ReleaseResultColumns();
	fHasResult = inHasResult;
	if (inCounted)
		fRowCount = int32_t(inRowCount);
	// Without a result set the first Fetch succeeds once, for the row count, and the second
	// reports the end of the data.
	if (!fHasResult)
		fRowCountDelivered = false;
	else
		StartFetchProgress(VString("Please wait during fetch..."), 0);
}

bool VODBCRecordSet::AreParametersBound() const
{
	for (const auto& [number, parameter] : fParameters)
		if (!parameter->IsBoundToBuffer())
			return false;
	return true;
}

// Gives the caller ownership and leaves the statement with no parameters. The driver is not told,
// so a set it is bound to must outlive any execution that still uses those addresses.
VODBCRecordSet::ParameterSet VODBCRecordSet::TakeParameters()
{
	fBoundParameters = 0;
	return std::exchange(fParameters, {});
}

// Runs the prepared statement once per set. It also returns 0 when a set opened a result and
// stopped the run early, so the caller has to compare outDone with the number of sets.
int16_t VODBCRecordSet::ExecuteParameterSets(std::vector<ParameterSet>& ioSets, size_t& outDone)
{
	outDone = 0;
	if (!fPrepared || fExecuteDirectly || ioSets.empty())
		return 1;
	SQLHSTMT statement = fStatement;
	ExecutionEnd end;
	size_t done = 0;
	bool failed = false;
	// Every execution of the sets in one hand-off: the cost of a hand-off is that of several
	// round trips to a nearby server.
	(void)CallBesideTask([&] {
		while (done < ioSets.size() && !failed) {
			// After one failed Rebind the short circuit skips the remaining parameters and the
			// execution below.
			for (const auto& [number, parameter] : ioSets[done])
				failed = failed || !SQL_SUCCEEDED(parameter->Rebind(statement));
			failed = failed || IsExecutionFailure(RetryOnWorker([&] { return SQLExecute(statement); }));
			if (failed)
				break;
			end = PassResultsWithoutColumns(statement);
			++done;
			if (end.fHasResult)
				break;
			// The statement must be closed before it is executed again; the last set's is left as
			// it is for what follows.
			if (done < ioSets.size())
				SQLFreeStmt(statement, SQL_CLOSE);
		}
		return SQL_SUCCESS;
	});
	// If the third of five sets fails, done is 2 and ioSets[2] becomes the statement's. If the
	// third opens a result, done is 3 and the set kept is again ioSets[2]. The kept set is moved
	// out of ioSets.
	outDone = done;
	// The set the driver holds the addresses of stays the statement's.
	fParameters = std::move(ioSets[failed ? done : done - 1]);
	fBoundParameters = uint16_t(fParameters.size());
	if (failed) {
		fConnection->CollectErrors();
		return 1;
	}
	FinishExecution(end.fHasResult, end.fCounted, end.fRowCount);
	return 0;
}

// Returns 0 both for a row and for the end of the rows; fEndOfData tells them apart.
int16_t VODBCRecordSet::Fetch()
{
	SQLRETURN result;
	if (fHasResult) {
		if (!fResultSetUp)
			SetUpResultColumns();
		// With 512 rows in the array, one driver fetch serves 512 calls: the first fills it and
		// the next 511 only move fRowInArray, which the column reads use to find their row.
		if (fRowInArray < fRowsFetched) {
			// The next of the rows the last fetch brought.
			++fRowInArray;
			result = SQL_SUCCESS;
		} else {
			result = FetchRowArray();
		}
		// A row in error still counts as fetched: its diagnostics are reported here and its
		// columns read as no value.
		if (SQL_SUCCEEDED(result) && IsErrorRow())
			ReportRowDiagnostics();
		// A stop by the user ends the rows.
		if (SQL_SUCCEEDED(result) && !StepFetchProgress())
			result = SQL_NO_DATA;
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
	// Errors are collected before this, since freeing the handle discards the diagnostics the
	// driver holds on it.
	Close();
	fEndOfData = true;
	return answer;
}

int16_t VODBCRecordSet::MoreResults()
{
	if (!fStatement)
		return 0;
	SQLHSTMT statement = fStatement;
	// The next result may have other columns, so the arrays are unbound before the driver moves to
	// it.
	ReleaseResultColumns();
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

// May be called repeatedly: without a statement it only resets the fields and returns 0. The kept
// attributes survive for the next handle.
int16_t VODBCRecordSet::Close()
{
	int16_t result = 0;
	// The driver lets go of the buffers before they go.
	if (fStatement) {
		SQLFreeStmt(fStatement, SQL_UNBIND);
		SQLFreeStmt(fStatement, SQL_RESET_PARAMS);
	}
	// Must come before the handle is freed, because unbinding still makes calls on it.
	ReleaseResultColumns();
	fParameters.clear();
	fColumns.clear();
	fBoundParameters = fBoundColumns = 0;
	fText.clear();
	fPrepared = false;
	fExecuted = 0;
	fHasResult = false;
	fExecuteDirectly = false;
	fRowCount = 0;
	fEndOfData = true;
	// With fHasResult false, this makes a Fetch after Close answer the end of the data and not a
	// row count.
	fRowCountDelivered = true;
	fQueryTimeout = -1;
	if (fStatement) {
		if (!SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_STMT, fStatement)))
			result = 1;
		// The handle is forgotten even when the driver fails to free it; only the returned 1
		// tells.
		fStatement = SQL_NULL_HSTMT;
	}
	ReleaseScratch();
	EndFetchProgress();
	return result;
}

void VODBCRecordSet::StartFetchProgress(const VString& inMessage, int32_t inMaximum)
{
	EndFetchProgress();
	fProgress = VRefPtr<VQzProgressIndicator>(CreateProgressIndicator(0, kProgressDelayedDialog), false);
	if (inMaximum < 1)
		fProgress->BeginUndeterminedSession(inMessage, true);
	else
		fProgress->BeginSession(inMaximum, inMessage, true);
}

// False means the user stopped. The error is raised here, and Fetch then ends the rows as if there
// were no more.
bool VODBCRecordSet::StepFetchProgress()
{
	if (!fProgress || fProgress->Increment(1))
		return true;
	RaiseODBCError(kODBCErrorStopped, nullptr);
	EndFetchProgress();
	return false;
}

void VODBCRecordSet::EndFetchProgress()
{
	if (fProgress && fProgress->GetSessionCount() > 0)
		fProgress->EndSession();
	fProgress = nullptr;
}

// Any entry in fColumns makes SetUpResultColumns read all the result's columns unbound, as the
// buffers are then the caller's.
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
	// Counted afresh, since adding a number a second time replaces its entry and must not count
	// twice.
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
	// The map takes ownership on the next line, so this pointer is what remains for binding.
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

// Also sets fHasResult, which Fetch and the column reads depend on. A failed call counts as no
// columns.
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
		// The name is measured in the buffer because the reported length is that of the full name:
		// one of 600 characters reports 600 while only 511 fit.
		size_t units = 0;
		while (units < 511 && name[units])
			++units;
		outName = VString(reinterpret_cast<const UniChar*>(name), VIndex(units));
	} else {
		outName.Clear();
	}
}

// Asks the driver now and does not use fRowCount. A failure reads as 0, while a driver's -1 for an
// unknown count is passed on.
int32_t VODBCRecordSet::GetRowCount()
{
	SQLLEN count = 0;
	SQLHSTMT statement = fStatement;
	if (!SQL_SUCCEEDED(CallWithRetry([&] { return SQLRowCount(statement, &count); })))
		return 0;
	return int32_t(count);
}

int16_t VODBCRecordSet::GetAttribute(SQLINTEGER inAttribute, int32_t& outValue)
{
	outValue = 0;
	if (!EnsureStatement())
		return 1;
	// Zeroed first, so a driver that writes only 32 bits leaves nothing undefined in the rest.
	SQLULEN value = 0;
	if (!SQL_SUCCEEDED(SQLGetStmtAttr(fStatement, inAttribute, &value, SQL_IS_UINTEGER, nullptr))) {
		fConnection->CollectErrors();
		return 1;
	}
	outValue = int32_t(value);
	return 0;
}

// With inGather false a refusal is told only by the returned 1, with no error collected.
int16_t VODBCRecordSet::SetAttribute(SQLINTEGER inAttribute, int32_t inValue, bool inGather)
{
	if (!EnsureStatement())
		return 1;
	if (!SQL_SUCCEEDED(SQLSetStmtAttr(fStatement, inAttribute, reinterpret_cast<SQLPOINTER>(intptr_t(inValue)), 0))) {
		if (inGather)
			fConnection->CollectErrors();
		return 1;
	}
	// Only values the driver accepted are kept for EnsureStatement to apply to later handles.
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
	// A failed read gives false, as GetAttribute leaves the value at 0.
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
	// A set has at least one row, so 0 or a negative number is sent as 1.
	return SetAttribute(SQL_ATTR_PARAMSET_SIZE, inRows < 1 ? 1 : inRows, false);
}
