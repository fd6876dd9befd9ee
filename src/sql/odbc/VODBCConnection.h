#pragma once

// The connection to one ODBC data source through unixODBC, and the one statement through which
// all of its SQL runs. Calls the driver may answer "still executing" are repeated every 33 ms,
// the task sleeping meanwhile so that the other processes run. The calls that wait on the data
// source (connecting, preparing, executing, a result's first fetch and those after a slow
// one, ending a transaction) run on a worker thread while the calling task waits, its fiber
// yielding once the call lasts.

#include "sql/odbc/VODBCBuffer.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ulmo {
class VValueSingle;
class VValue;
} // namespace ulmo

class VODBCConnection;
class VQzProgressIndicator;

// One diagnostic record of a handle; fRow is the row of a fetch it is about, or below 1.
struct ODBCDiagnostic {
	int32_t fNative = 0;
	ulmo::VString fState;
	ulmo::VString fMessage;
	SQLLEN fRow = 0;
};

// Sleeps 33 ms through the task, so that the other processes run while the driver works.
void ODBCWaitStillExecuting();
// Repeats the call while the driver answers that it is still executing.
template<typename Call>
SQLRETURN CallWithRetry(Call&& inCall)
{
	SQLRETURN result;
	while ((result = inCall()) == SQL_STILL_EXECUTING)
		ODBCWaitStillExecuting();
	return result;
}

// How long the calling task's thread waits for a call beside it before the other processes
// run: the calls of most data sources end within it (a block of rows inserted, a fetch), at the
// cost of two thread switches rather than a turn of the scheduler.
extern const std::chrono::microseconds kODBCCallKeepsTurn;
// Runs the call on a worker thread and waits for its end: the calling task keeps its turn for
// kODBCCallKeepsTurn, then its fiber yields until the end, so that a slow data source holds
// up no other process; repeated as CallWithRetry does. The handles are used by one thread at a
// time: the caller waits for each call.
SQLRETURN RunODBCCallBesideTask(const std::function<SQLRETURN()>& inCall);
template <typename Call>
SQLRETURN CallBesideTask(Call&& inCall)
{
	return RunODBCCallBesideTask(std::function<SQLRETURN()>(std::forward<Call>(inCall)));
}

// The statement of a connection.
class VODBCRecordSet {
public:
	explicit VODBCRecordSet(VODBCConnection* inConnection);
	virtual ~VODBCRecordSet();
	VODBCRecordSet(const VODBCRecordSet&) = delete;
	VODBCRecordSet& operator=(const VODBCRecordSet&) = delete;

	// Prepares the text, or runs it at once with the execute-directly flag: 0, 1, or 2 without
	// memory.
	int16_t Prepare(const ulmo::VString& inText);
	virtual int16_t Execute();
	// The parameters of one execution, by number.
	using ParameterSet = std::map<int32_t, std::unique_ptr<VODBCParameter>>;
	// True when every parameter is bound to its buffer (none sends its data at execution).
	bool AreParametersBound() const;
	// The parameters bound so far, which the statement forgets (for ExecuteParameterSets).
	ParameterSet TakeParameters();
	// Executes the prepared statement once for each set in turn, each set bound again before
	// its execution, in one call beside the task: 0, or 1 at the first failure (its
	// diagnostics gathered). A result set ends the executions and stays open. outDone counts
	// the executions that succeeded; the set bound last stays the statement's parameters.
	int16_t ExecuteParameterSets(std::vector<ParameterSet>& ioSets, size_t& outDone);
	virtual int16_t OnPrepared() { return 0; }
	// The next row; at the end of the rows the statement is closed. A statement without result
	// set gives one row, its row count.
	int16_t Fetch();
	int16_t MoreResults();
	int16_t Close();

	// Registers and binds a result column or a parameter: the driver's code, 1, or 9914 when
	// its buffer cannot be had.
	int16_t AddColumn(uint16_t inNumber, int16_t inCType, uint32_t inColumnSize, bool inNoBind);
	// A parameter of inRows rows is bound column-wise: one execution sends the rows of a
	// parameter set (SetParamsetSize).
	int16_t AddParameter(uint16_t inNumber, int16_t inIOType, int16_t inCType, int16_t inSQLType, uint32_t inColumnSize, int16_t inDigits, int16_t inMode, uint16_t inRows = 1);
	VODBCColumn* GetColumn(int32_t inNumber) const;
	VODBCParameter* GetParameter(int32_t inNumber) const;
	int16_t BindParameterAsNull(int32_t inNumber);

	int16_t CountResultColumns();
	void GetColumnName(uint16_t inNumber, ulmo::VString& outName);
	int32_t GetRowCount();
	// The column of the current row as a value the record set keeps: it is reused by the next
	// read of that column and goes with the result. Null on a NULL of a character or binary
	// column, a failure (its diagnostics pushed) or an unsupported type. Big integers are read
	// as 64-bit integers. Columns bound at the first fetch come from the row arrays; the others
	// are read by SQLGetData. With inPicture a binary column gives a picture: of its bytes when
	// a codec reads them, else the empty picture.
	ulmo::VValueSingle* ReadColumnValue(uint16_t inNumber, bool inPicture);
	// The same as a new value, which the caller owns.
	ulmo::VValueSingle* GetColumnValue(uint16_t inNumber, bool inPicture);

	// The progress of the rows fetched, or of the executions of a parameter array: a session
	// the user may stop, whose dialog shows when it lasts; a maximum below 1 is unknown. A new
	// one replaces the last.
	void StartFetchProgress(const ulmo::VString& inMessage, int32_t inMaximum);
	// One step more: false, 9919 raised and the progress ended, when the user stopped it.
	bool StepFetchProgress();
	void EndFetchProgress();

	int16_t GetQueryTimeout(int32_t& outValue);
	int16_t SetQueryTimeout(int32_t inValue);
	int16_t GetMaxRows(int32_t& outValue);
	int16_t SetMaxRows(int32_t inValue);
	int16_t GetMaxLength(int32_t& outValue);
	int16_t SetMaxLength(int32_t inValue);
	int16_t GetAsyncEnable(bool& outValue);
	int16_t SetAsyncEnable(bool inValue);
	int16_t GetParamsetSize(int32_t& outValue);
	// The rows of the bound parameters the next executions send; 1 when the driver refuses.
	int16_t SetParamsetSize(int32_t inRows);

	void SetExecuteDirectly(bool inValue) { fExecuteDirectly = inValue; }
	bool IsExecuted() const { return fExecuted != 0; }
	bool HasResult() const { return fHasResult; }
	bool IsPrepared() const { return fPrepared; }
	bool IsEndOfData() const { return fEndOfData; }
	bool DatesAsWideText() const { return fDatesAsWideText; }
	void SetDatesAsWideText() { fDatesAsWideText = true; }

	SQLHSTMT GetStatement() const { return fStatement; }
	VODBCConnection* GetConnection() const { return fConnection; }
	// The statement handle, allocated when missing; null when it cannot be (the connection's
	// errors gathered).
	SQLHSTMT EnsureStatement();

protected:
	// A catalogue call ran: the result rows are read with Fetch.
	void SetCatalogueExecuted()
	{
		fPrepared = true;
		fExecuted = 1;
		fHasResult = CountResultColumns() > 0;
		fEndOfData = !fHasResult;
	}

private:
	// The state an execution leaves: a result set open, or the row count to deliver.
	void FinishExecution(bool inHasResult, bool inCounted, SQLLEN inRowCount);
	int16_t GetAttribute(SQLINTEGER inAttribute, int32_t& outValue);
	int16_t SetAttribute(SQLINTEGER inAttribute, int32_t inValue, bool inGather);
	// The C type a result column of that SQL type is read with.
	int16_t UnboundCType(SQLSMALLINT inSQLType) const;
	bool EnsureScratch(size_t inSize);
	void ReleaseScratch();
	ulmo::VValueSingle* ReadStoredColumnValue(uint16_t inNumber);

	// One column of the result being fetched: the C type it is read with and, when bound, its
	// elements and indicators for the rows of one fetch; the value its reads give, reused.
	struct ResultColumn {
		int16_t fCType = SQL_C_CHAR;
		bool fBound = false;
		uint32_t fElementSize = 0;
		std::vector<uint8_t> fData;
		std::vector<SQLLEN> fIndicators;
		std::unique_ptr<ulmo::VValueSingle> fValue;
	};
	// At a result's first fetch: describes its columns and, unless the caller bound columns of
	// its own, binds the fixed-size and short character ones. A fetch then brings an array of
	// rows when no column is left to SQLGetData and the driver can read a cut text again.
	void SetUpResultColumns();
	// Unbinds the columns and gives the row array attributes back, keeping the C types the
	// columns are read with.
	void UnbindResultColumns();
	// Unbinds and forgets the columns: the next fetch describes them again.
	void ReleaseResultColumns();
	// The driver's next rows into the bound columns: false at the end or on a failure.
	SQLRETURN FetchRowArray();
	// The column of the current row by SQLGetData into the scratch buffer: false on a failure
	// (the diagnostics gathered); outLength is the bytes read or SQL_NULL_DATA.
	bool ReadUnbound(uint16_t inNumber, int16_t inCType, SQLLEN& outLength);
	// The column's kept value set from a C value of its type; null for a NULL text or binary.
	ulmo::VValueSingle* KeepValue(ResultColumn& ioColumn, const uint8_t* inData, SQLLEN inLength);
	// Pushes the diagnostics of the current row, which the driver could not give.
	void ReportRowDiagnostics();
	bool IsErrorRow() const { return fRowInArray >= 1 && fRowInArray <= fRowStatus.size() && fRowStatus[fRowInArray - 1] == SQL_ROW_ERROR; }

	VODBCConnection* fConnection;
	SQLHSTMT fStatement = SQL_NULL_HSTMT;
	bool fExecuteDirectly = false;
	uint16_t fBoundParameters = 0;
	uint16_t fBoundColumns = 0;
	std::map<int32_t, std::unique_ptr<VODBCColumn>> fColumns;
	ParameterSet fParameters;
	std::vector<uint8_t> fText;
	int16_t fExecuted = 0;
	// The next fetch runs beside the task (the first of a result, or one after a slow one).
	bool fFetchBeside = true;
	bool fPieceSizeRead = false; // for the result being fetched
	bool fHasResult = false;
	bool fRowCountDelivered = true;
	int32_t fRowCount = 0;
	bool fPrepared = false;
	bool fEndOfData = true;
	int32_t fQueryTimeout = -1;
	int32_t fPieceSize = 131072;
	bool fDatesAsWideText = false;
	std::vector<uint8_t> fScratch;
	// The columns of the result being fetched, from its first fetch on.
	std::vector<ResultColumn> fResultColumns;
	bool fResultSetUp = false;
	bool fResultBound = false; // columns and row array attributes of ours are set
	SQLULEN fRowArraySize = 1;
	SQLULEN fRowsFetched = 0;
	SQLULEN fRowInArray = 0; // the current row among those fetched, from 1
	std::vector<SQLUSMALLINT> fRowStatus;
	// The diagnostics of a fetch that brought rows in error, told when each of those is read.
	std::vector<ODBCDiagnostic> fRowDiagnostics;
	std::unique_ptr<ulmo::VValueSingle> fRowCountValue;
	std::unique_ptr<ulmo::VValueSingle> fPictureValue; // the last binary column read as a picture
	ulmo::VRefPtr<VQzProgressIndicator> fProgress;
	// The statement attributes set, given again to every new statement handle.
	std::map<SQLINTEGER, int32_t> fKeptAttributes;
};

// One data source's connection; option 5 of the map given at construction is the connection
// timeout.
class VODBCConnection {
public:
	VODBCConnection();
	explicit VODBCConnection(const std::map<int32_t, ulmo::VString>& inOptions);
	virtual ~VODBCConnection();
	VODBCConnection(const VODBCConnection&) = delete;
	VODBCConnection& operator=(const VODBCConnection&) = delete;

	int16_t EnsureHandles();
	// "ODBC:" before the name is dropped. 0, or -1 with the driver's diagnostics pushed and
	// the connection closed.
	int16_t Connect(const ulmo::VString& inSource, const ulmo::VString& inUser, const ulmo::VString& inPassword);
	int16_t Disconnect();
	bool IsConnected() const { return fEnvironment != SQL_NULL_HENV && fConnection != SQL_NULL_HDBC; }
	VODBCRecordSet* GetRecordSet();

	int16_t SetAutoCommitOn() { return SetAutoCommit(true); }
	// Statements then belong to a transaction that Commit or Rollback ends.
	int16_t SetAutoCommitOff() { return SetAutoCommit(false); }
	int16_t SetAutoCommit(bool inOn);
	int16_t Commit() { return EndTransaction(SQL_COMMIT); }
	int16_t Rollback() { return EndTransaction(SQL_ROLLBACK); }
	bool IsAutoCommit() const { return fAutoCommit; }

	int16_t GetAsyncMode(int16_t& outMode);
	int16_t GetAsyncEnable(bool& outValue);
	int16_t SetAsyncEnable(bool inValue);
	int16_t GetConnectionTimeout(int32_t& outValue);
	int16_t SetConnectionTimeout(int32_t inValue);
	int16_t GetMaxLength(int32_t& outValue);
	int16_t SetMaxLength(int32_t inValue);
	int16_t GetIdentifierQuote(char& outQuote);
	int16_t GetCharSetName(ulmo::VString& outName);
	// Whether the driver has the function; ioCache (0 at first) keeps the answer.
	bool HasFunction(SQLUSMALLINT inFunction, uint8_t& ioCache);
	// The driver's SQLGetData extensions (SQL_GD_ANY_COLUMN, SQL_GD_BLOCK, SQL_GD_BOUND...),
	// asked once a connection; none when it does not tell.
	uint32_t GetDataExtensions();
	ulmo::CharSet GetCharSet() const { return fCharSet; }
	void SetCharSet(ulmo::CharSet inCharSet) { fCharSet = inCharSet; }
	bool IsUTF16() const { return fCharSet == ulmo::VTC_UTF_16; }

	// "DSN=<name>;UID=<user>": never the password.
	void GetConnectionString(ulmo::VString& outText) const;
	void GetDataSourceName(ulmo::VString& outName) const { outName = fDataSource; }
	const ulmo::VString& GetUserName() const { return fUser; }

	// Pushes one error per diagnostic record of the statement, then of the connection; sets
	// the last-error flag.
	int16_t CollectErrors();
	// Pushes diagnostics read earlier and sets the last-error flag.
	int16_t ReportDiagnostics(const std::vector<ODBCDiagnostic>& inDiagnostics);
	int16_t ResetErrorFlag()
	{
		fLastError = 0;
		return 0;
	}
	int16_t GetLastErrorFlag() const { return fLastError; }
	bool GetLastDiagnostic(int32_t& outNative, ulmo::VString& outState, ulmo::VString& outMessage);

	SQLHENV GetEnvironmentHandle() const { return fEnvironment; }
	SQLHDBC GetConnectionHandle() const { return fConnection; }

private:
	int16_t EndTransaction(SQLSMALLINT inCompletion);
	int16_t CheckConnectResult(SQLRETURN inResult);

	SQLHENV fEnvironment = SQL_NULL_HENV;
	SQLHDBC fConnection = SQL_NULL_HDBC;
	std::unique_ptr<VODBCRecordSet> fRecordSet;
	ulmo::VString fUser;
	ulmo::VString fDataSource;
	bool fAutoCommit = true;
	char fQuote = 0;
	ulmo::CharSet fCharSet = ulmo::VTC_UTF_16;
	ulmo::VString fCharSetName;
	int32_t fConnectionTimeout = 0;
	int16_t fLastError = 0;
	uint32_t fDataExtensions = 0;
	bool fDataExtensionsRead = false;
};

// Pushes one generic error per diagnostic record of the handle (the native error, the
// SQLSTATE, the message after its last "]"): 1 when the first is a warning, -1 when an error,
// 0 when none.
int16_t CollectDiagnostics(SQLHANDLE inHandle, SQLSMALLINT inType);
// The diagnostic records of the handle, without those of state "00000".
std::vector<ODBCDiagnostic> ReadDiagnostics(SQLHANDLE inHandle, SQLSMALLINT inType);
// Pushes one generic error per diagnostic, answering as CollectDiagnostics does.
int16_t PushDiagnostics(const std::vector<ODBCDiagnostic>& inDiagnostics);
// Record 1 of the handle, pushing nothing.
bool GetFirstDiagnostic(SQLHANDLE inHandle, SQLSMALLINT inType, int32_t& outNative, ulmo::VString& outState, ulmo::VString& outMessage);
// The message text after the driver manager's and the driver's bracketed prefixes.
ulmo::VString StripDiagnosticPrefixes(const ulmo::VString& inMessage);
