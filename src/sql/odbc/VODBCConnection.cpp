/*
 * Opens and closes the connection to one ODBC data source, and turns driver diagnostics into
 * errors pushed on the current task. The environment and connection handles are made on demand:
 * the attribute calls go through EnsureHandles first, so they can run before Connect. Connect,
 * once the driver has answered, leads to the one record set whose statement runs the SQL, and a
 * failed connection ends in Disconnect. Failures are gathered from the handles before those are
 * freed, since the diagnostic records go with them. Several driver answers are cached after the
 * first request.
 */
#include "sql/odbc/VODBCConnection.h"

#include "platform/base/VTask.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"
#include "runtime/errors/VErrorQz.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

// The pointer holds only as long as the vector is neither resized nor destroyed.
const SQLWCHAR* WideText(const std::vector<SQLWCHAR>& inBuffer, size_t inOffset)
{
	return inBuffer.data() + inOffset;
}

} // namespace

const std::chrono::microseconds kODBCCallKeepsTurn = std::chrono::milliseconds(2);

void ODBCWaitStillExecuting()
{
	VTask::Sleep(33);
}

SQLRETURN RunODBCCallBesideTask(const std::function<SQLRETURN()>& inCall)
{
	// The worker writes into this local by reference, which works because RunBesideTask is left
	// only after the call has ended. SQL_ERROR stands until the call has given its own answer.
	SQLRETURN result = SQL_ERROR;
	const std::function<void()> work = [&] { result = inCall(); };
	for (;;) {
		RunBesideTask(work, kODBCCallKeepsTurn);
		if (result != SQL_STILL_EXECUTING)
			return result;
		// The same call is then made again with the same arguments, which is how ODBC asks whether
		// an asynchronous call has finished.
		ODBCWaitStillExecuting();
	}
}

VString StripDiagnosticPrefixes(const VString& inMessage)
{
	const std::u16string_view text = inMessage.View();
	// Searching from the end skips all the prefixes at once: in "[A][B]no table" the last bracket
	// is at 5, so the text from 6 on, "no table", is kept. Without a bracket the message is
	// returned whole.
	const size_t bracket = text.rfind(u']');
	if (bracket == std::u16string_view::npos)
		return inMessage;
	return VString(text.data() + bracket + 1, VIndex(text.size() - bracket - 1));
}

std::vector<ODBCDiagnostic> ReadDiagnostics(SQLHANDLE inHandle, SQLSMALLINT inType)
{
	std::vector<ODBCDiagnostic> diagnostics;
	if (!inHandle)
		return diagnostics;
	// Diagnostic records are numbered from 1, and the first number without a record ends the loop.
	for (SQLSMALLINT record = 1;; ++record) {
		SQLCHAR state[6] = {};
		SQLINTEGER native = 0;
		SQLCHAR message[512] = {};
		SQLSMALLINT length = 0;
		// A message longer than 511 characters is cut and answered with SQL_SUCCESS_WITH_INFO,
		// which still counts as a success here, so the cut text is kept.
		const SQLRETURN answer = SQLGetDiagRec(inType, inHandle, record, state, &native, message, 511, &length);
		if (!SQL_SUCCEEDED(answer))
			break;
		const std::string stateText(reinterpret_cast<const char*>(state));
		// State 00000 means success and is no diagnostic; the loop goes on, as later records may
		// still be errors.
		if (stateText.find("00000") != std::string::npos)
			continue;
		ODBCDiagnostic& diagnostic = diagnostics.emplace_back();
		diagnostic.fNative = native;
		diagnostic.fState = VString(stateText.c_str());
		diagnostic.fMessage.FromUTF8(std::string_view(reinterpret_cast<const char*>(message)));
		// Only statement records carry a row number. When the driver cannot tell it, 0 marks the
		// record as being about no particular row.
		if (inType == SQL_HANDLE_STMT && !SQL_SUCCEEDED(SQLGetDiagField(inType, inHandle, record, SQL_DIAG_ROW_NUMBER, &diagnostic.fRow, SQL_IS_INTEGER, nullptr)))
			diagnostic.fRow = 0;
	}
	return diagnostics;
}

int16_t PushDiagnostics(const std::vector<ODBCDiagnostic>& inDiagnostics)
{
	int16_t result = 0;
	for (const ODBCDiagnostic& diagnostic : inDiagnostics) {
		// The first diagnostic alone decides the answer, since the result is never 0 afterwards.
		// SQLSTATE class 01 is a warning: "01004" first gives 1, "42000" first gives -1, whatever
		// follows.
		if (result == 0)
			result = diagnostic.fState.View().substr(0, 2) == u"01" ? 1 : -1;
		VTask::GetCurrent()->PushRetainedError(VErrorQz_generic::MakeNumbered(sLONG(int16_t(diagnostic.fNative)), diagnostic.fState, StripDiagnosticPrefixes(diagnostic.fMessage)));
	}
	return result;
}

// Reading and pushing are separate steps so that records can also be read at once and told later:
// the next ODBC call on a handle discards its records.
int16_t CollectDiagnostics(SQLHANDLE inHandle, SQLSMALLINT inType)
{
	return PushDiagnostics(ReadDiagnostics(inHandle, inType));
}

bool GetFirstDiagnostic(SQLHANDLE inHandle, SQLSMALLINT inType, int32_t& outNative, VString& outState, VString& outMessage)
{
	// The outputs are cleared before anything can fail, so an answer of false leaves 0 and two
	// empty texts.
	outNative = 0;
	outState.Clear();
	outMessage.Clear();
	if (!inHandle)
		return false;
	SQLCHAR state[6] = {};
	SQLINTEGER native = 0;
	SQLCHAR message[1024] = {};
	SQLSMALLINT length = 0;
	if (!SQL_SUCCEEDED(SQLGetDiagRec(inType, inHandle, 1, state, &native, message, 1023, &length)))
		return false;
	outNative = native;
	outState = VString(reinterpret_cast<const char*>(state));
	outMessage.FromUTF8(std::string_view(reinterpret_cast<const char*>(message)));
	return true;
}

// --- VODBCConnection

VODBCConnection::VODBCConnection() = default;

VODBCConnection::VODBCConnection(const std::map<int32_t, VString>& inOptions)
{
	// A text that is not a number is read as 0, and EnsureHandles then leaves the driver's own
	// timeout in place.
	const auto timeout = inOptions.find(5);
	if (timeout != inOptions.end())
		fConnectionTimeout = int32_t(std::atol(timeout->second.ToUTF8().c_str()));
}

VODBCConnection::~VODBCConnection()
{
	Disconnect();
}

// Allocates whichever handle is missing and does nothing when both exist: 0, or 1 on a failure. It
// opens no connection to the data source; only Connect does.
int16_t VODBCConnection::EnsureHandles()
{
	bool failed = false;
	if (fEnvironment == SQL_NULL_HENV) {
		if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &fEnvironment))) {
			// ODBC wants the version declared before a connection handle is allocated. Version 2
			// behaviour also decides which SQLSTATEs and date type codes the driver answers with.
			if (!SQL_SUCCEEDED(SQLSetEnvAttr(fEnvironment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), SQL_IS_INTEGER)))
				failed = true;
		} else {
			fEnvironment = SQL_NULL_HENV;
			CollectErrors();
			failed = true;
		}
	}
	if (!failed && fEnvironment != SQL_NULL_HENV && fConnection == SQL_NULL_HDBC) {
		if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, fEnvironment, &fConnection))) {
			if (fConnectionTimeout)
				SQLSetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(intptr_t(fConnectionTimeout)), 0);
		} else {
			fConnection = SQL_NULL_HDBC;
			// The failed allocation left its records on the environment, so they are read before
			// it is freed. Freeing it lets the next call start again from nothing.
			CollectDiagnostics(fEnvironment, SQL_HANDLE_ENV);
			fLastError = -1;
			SQLFreeHandle(SQL_HANDLE_ENV, fEnvironment);
			fEnvironment = SQL_NULL_HENV;
			failed = true;
		}
	}
	return failed ? 1 : 0;
}

// Answers 1 when the handles cannot be had, otherwise the 0 or -1 of CheckConnectResult.
int16_t VODBCConnection::Connect(const VString& inSource, const VString& inUser, const VString& inPassword)
{
	if (const int16_t result = EnsureHandles())
		return result;
	VString name = inSource;
	if (name.View().substr(0, 5) == u"ODBC:")
		name = VString(name.GetCPointer() + 5, name.GetLength() - 5);
	fDataSource = name;
	fUser = inUser;
	// The three texts, each zero-terminated, in one buffer that is wiped before it goes: it
	// holds the password.
	const size_t nameAt = 0;
	// Each text starts one past the zero of the text before. With "Sales", "bob" and a password of
	// 3 characters, the user is at 6, the password at 10, and the buffer has 15 elements.
	const size_t userAt = size_t(name.GetLength()) + 1;
	const size_t passwordAt = userAt + size_t(inUser.GetLength()) + 1;
	std::vector<SQLWCHAR> buffer(passwordAt + size_t(inPassword.GetLength()) + 1 + 1, 0);
	std::copy_n(name.GetCPointer(), name.GetLength(), buffer.begin() + ptrdiff_t(nameAt));
	std::copy_n(inUser.GetCPointer(), inUser.GetLength(), buffer.begin() + ptrdiff_t(userAt));
	std::copy_n(inPassword.GetCPointer(), inPassword.GetLength(), buffer.begin() + ptrdiff_t(passwordAt));
	SQLHDBC connection = fConnection;
	// The lengths are given: converting a zero-terminated wide text for a driver, the driver
	// manager reads past its end.
	auto length = [](const VString& inText) { return SQLSMALLINT(std::min<VIndex>(inText.GetLength(), 32767)); };
	// The buffer is captured by reference and the call may be repeated while the driver is still
	// executing, so the wipe must wait until this returns.
	const SQLRETURN result = CallBesideTask([&] {
		return SQLConnectW(connection, const_cast<SQLWCHAR*>(WideText(buffer, nameAt)), length(name), const_cast<SQLWCHAR*>(WideText(buffer, userAt)), length(inUser),
			const_cast<SQLWCHAR*>(WideText(buffer, passwordAt)), length(inPassword));
	});
	// Writing through a volatile pointer keeps the compiler from dropping the writes as useless
	// just before the buffer is freed.
	volatile SQLWCHAR* wipe = buffer.data();
	for (size_t i = 0; i < buffer.size(); ++i)
		wipe[i] = 0;
	return CheckConnectResult(result);
}

int16_t VODBCConnection::CheckConnectResult(SQLRETURN inResult)
{
	if (inResult != SQL_SUCCESS && inResult != SQL_SUCCESS_WITH_INFO) {
		// The errors are gathered first, because Disconnect frees the handle that holds them.
		CollectErrors();
		Disconnect();
		return -1;
	}
	if (inResult == SQL_SUCCESS_WITH_INFO) {
		// A success with information may come with a link that is already lost, so the driver is
		// asked. If it cannot tell, the connection counts as open.
		SQLUINTEGER dead = SQL_CD_FALSE;
		if (SQL_SUCCEEDED(SQLGetConnectAttr(fConnection, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr)) && dead == SQL_CD_TRUE) {
			CollectErrors();
			Disconnect();
			return -1;
		}
	}
	return GetRecordSet() ? 0 : -1;
}

int16_t VODBCConnection::Disconnect()
{
	// The order matters: the record set's statement belongs to the connection, a connection must
	// be disconnected before its handle is freed, and the environment can only go after its
	// connection.
	fRecordSet.reset();
	if (fConnection != SQL_NULL_HDBC) {
		SQLDisconnect(fConnection);
		SQLFreeHandle(SQL_HANDLE_DBC, fConnection);
		fConnection = SQL_NULL_HDBC;
	}
	if (fEnvironment != SQL_NULL_HENV) {
		SQLFreeHandle(SQL_HANDLE_ENV, fEnvironment);
		fEnvironment = SQL_NULL_HENV;
	}
	fAutoCommit = false;
	// The quote character and the SQLGetData extensions belong to the driver just left; the next
	// data source may have another one.
	fQuote = 0;
	fDataExtensions = 0;
	fDataExtensionsRead = false;
	fDataSource.Clear();
	fUser.Clear();
	return 0;
}

// The connection owns the record set, and the pointer holds until Disconnect. Null is answered
// without handles or without memory.
VODBCRecordSet* VODBCConnection::GetRecordSet()
{
	if (!IsConnected()) {
		fRecordSet.reset();
		return nullptr;
	}
	if (!fRecordSet)
		fRecordSet.reset(new (std::nothrow) VODBCRecordSet(this));
	return fRecordSet.get();
}

int16_t VODBCConnection::SetAutoCommit(bool inOn)
{
	if (EnsureHandles())
		return 1;
	const SQLULEN mode = inOn ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
	if (!SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), SQL_IS_INTEGER))) {
		CollectErrors();
		return 1;
	}
	// Changed only once the driver has accepted the mode, because EndTransaction relies on it to
	// know whether there is a transaction to end.
	fAutoCommit = inOn;
	return 0;
}

int16_t VODBCConnection::EndTransaction(SQLSMALLINT inCompletion)
{
	// With auto-commit on, each statement is already committed by itself, so Commit and Rollback
	// succeed without asking the driver.
	if (fAutoCommit || fConnection == SQL_NULL_HDBC)
		return 0;
	SQLHDBC connection = fConnection;
	if (!SQL_SUCCEEDED(CallBesideTask([&] { return SQLEndTran(SQL_HANDLE_DBC, connection, inCompletion); }))) {
		CollectErrors();
		return 1;
	}
	return 0;
}

int16_t VODBCConnection::GetAsyncMode(int16_t& outMode)
{
	outMode = 0;
	if (EnsureHandles())
		return 1;
	SQLUINTEGER mode = 0;
	const SQLRETURN result = SQLGetInfo(fConnection, SQL_ASYNC_MODE, &mode, sizeof(mode), nullptr);
	if (SQL_SUCCEEDED(result))
		outMode = int16_t(mode);
	// The driver's own return code is passed on, so a failure here is -1 rather than the 1 given
	// when the handles are missing.
	return int16_t(result);
}

int16_t VODBCConnection::GetAsyncEnable(bool& outValue)
{
	outValue = false;
	if (EnsureHandles())
		return 1;
	SQLUINTEGER value = 0;
	if (!SQL_SUCCEEDED(SQLGetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE, &value, SQL_IS_UINTEGER, nullptr))) {
		CollectErrors();
		return 1;
	}
	outValue = value != 0;
	return 0;
}

int16_t VODBCConnection::SetAsyncEnable(bool inValue)
{
	if (EnsureHandles())
		return 1;
	return SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_ASYNC_ENABLE, reinterpret_cast<SQLPOINTER>(uintptr_t(inValue ? 1 : 0)), 0)) ? 0 : 1;
}

int16_t VODBCConnection::GetConnectionTimeout(int32_t& outValue)
{
	outValue = 0;
	if (EnsureHandles())
		return 1;
	SQLUINTEGER value = 0;
	if (!SQL_SUCCEEDED(SQLGetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, &value, SQL_IS_UINTEGER, nullptr)))
		return 1;
	outValue = int32_t(value);
	return 0;
}

int16_t VODBCConnection::SetConnectionTimeout(int32_t inValue)
{
	if (EnsureHandles()) {
		CollectErrors();
		return 1;
	}
	if (fConnection != SQL_NULL_HDBC && !SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(intptr_t(inValue)), 0))) {
		CollectErrors();
		return 1;
	}
	// Kept beyond Disconnect, so that EnsureHandles gives the same timeout to the next connection
	// handle it allocates.
	fConnectionTimeout = inValue;
	return 0;
}

int16_t VODBCConnection::GetMaxLength(int32_t& outValue)
{
	outValue = 0;
	if (EnsureHandles())
		return 1;
	SQLUINTEGER value = 0;
	const SQLRETURN result = SQLGetConnectAttr(fConnection, SQL_ATTR_MAX_LENGTH, &value, SQL_IS_UINTEGER, nullptr);
	if (SQL_SUCCEEDED(result))
		outValue = int32_t(value);
	return int16_t(result);
}

int16_t VODBCConnection::SetMaxLength(int32_t inValue)
{
	if (EnsureHandles())
		return 1;
	return SQL_SUCCEEDED(SQLSetConnectAttr(fConnection, SQL_ATTR_MAX_LENGTH, reinterpret_cast<SQLPOINTER>(intptr_t(inValue)), SQL_IS_INTEGER)) ? 0 : 1;
}

int16_t VODBCConnection::GetIdentifierQuote(char& outQuote)
{
	// Zero means not known yet; any other character is the cached answer until Disconnect.
	if (fQuote) {
		outQuote = fQuote;
		return 0;
	}
	outQuote = 0;
	if (EnsureHandles())
		return 1;
	char quote[4] = {};
	if (!SQL_SUCCEEDED(SQLGetInfo(fConnection, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof(quote), nullptr))) {
		CollectErrors();
		return 1;
	}
	// Only the first character is used. By the ODBC standard a driver without quoted identifiers
	// answers a space.
	fQuote = quote[0];
	outQuote = fQuote;
	return 0;
}

int16_t VODBCConnection::GetCharSetName(VString& outName)
{
	int16_t failed = 0;
	if (fCharSetName.IsEmpty()) {
		char name[256] = {};
		if (EnsureHandles() || !SQL_SUCCEEDED(SQLGetInfo(fConnection, SQL_COLLATION_SEQ, name, sizeof(name), nullptr)))
			failed = 1;
		// outName gets a usable name even when 1 is returned: a failed request leaves the buffer
		// empty, which gives "UTF-8".
		fCharSetName = VString(name[0] ? name : "UTF-8");
	}
	outName = fCharSetName;
	return failed;
}

bool VODBCConnection::HasFunction(SQLUSMALLINT inFunction, uint8_t& ioCache)
{
	// Bits 1 to 6 tell that the driver has answered and bit 0 holds the answer: 0x7F is yes, 0x7E
	// is no, 0 is not asked. A failed request leaves the cache as it was, so the next call asks
	// again. The caller needs one cache for each function.
	if ((ioCache & 0x7E) == 0 && EnsureHandles() == 0) {
		SQLUSMALLINT supported = SQL_FALSE;
		if (SQL_SUCCEEDED(SQLGetFunctions(fConnection, inFunction, &supported)))
			ioCache = uint8_t(0x7E | (supported ? 1 : 0));
	}
	return (ioCache & 1) != 0;
}

uint32_t VODBCConnection::GetDataExtensions()
{
	if (!fDataExtensionsRead && fConnection != SQL_NULL_HDBC) {
		SQLUINTEGER extensions = 0;
		// No extensions is a valid answer, so a separate flag records that the driver was asked. A
		// failed request is kept as 0 too and is not repeated before Disconnect.
		fDataExtensions = SQL_SUCCEEDED(SQLGetInfo(fConnection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof(extensions), nullptr)) ? extensions : 0;
		fDataExtensionsRead = true;
	}
	return fDataExtensions;
}

void VODBCConnection::GetConnectionString(VString& outText) const
{
	outText = VString("DSN=");
	outText += fDataSource;
	outText += ";UID=";
	outText += fUser;
}

// Answers -1 even when no record is found, and the flag stays set until ResetErrorFlag.
int16_t VODBCConnection::CollectErrors()
{
	fLastError = -1;
	int16_t statement = 0;
	if (fRecordSet && fRecordSet->GetStatement())
		statement = CollectDiagnostics(fRecordSet->GetStatement(), SQL_HANDLE_STMT);
	// The connection's records are added when the statement had none (0) or began with a warning
	// (1). A statement error (-1) is told alone.
	if (fConnection != SQL_NULL_HDBC && statement >= 0)
		CollectDiagnostics(fConnection, SQL_HANDLE_DBC);
	return fLastError;
}

int16_t VODBCConnection::ReportDiagnostics(const std::vector<ODBCDiagnostic>& inDiagnostics)
{
	fLastError = -1;
	PushDiagnostics(inDiagnostics);
	return fLastError;
}

bool VODBCConnection::GetLastDiagnostic(int32_t& outNative, VString& outState, VString& outMessage)
{
	// The statement comes first, as the more precise source. The connection is asked only when the
	// statement has no record, and a null connection handle gives false with cleared outputs.
	if (fRecordSet && fRecordSet->GetStatement() && GetFirstDiagnostic(fRecordSet->GetStatement(), SQL_HANDLE_STMT, outNative, outState, outMessage))
		return true;
	return GetFirstDiagnostic(fConnection, SQL_HANDLE_DBC, outNative, outState, outMessage);
}
