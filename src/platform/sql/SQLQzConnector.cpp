/*
 * Talks to a PostgreSQL server through libpq, opened at run time, and turns the server's text
 * answers into the platform's own values. SQLQzConnector::Connect loads the library and logs in;
 * the connection it returns runs one statement at a time, with the values sent beside it as texts.
 * A successful run hands libpq's result to a result set, which decodes a cell only when asked for
 * it, and a row reader walks such a set forward. The libpq calls go through one table of function
 * pointers, so Postgres() must not be used before GetPostgresLibrary() has returned non-null.
 */
#include "platform/sql/SQLQzConnector.h"

#include "platform/base/RuntimeModules.h"
#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/wire/ldap/VDirectoryService.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace ulmo;

namespace {

// PostgreSQL's client library, opened at the first connection: it maps some twenty libraries
// of its own (Kerberos, LDAP, TLS), which every program would otherwise load at its start.
struct PostgresFunctions {
	// decltype takes only the signature from libpq-fe.h and makes no reference to the function
	// itself, so the program links without libpq and still gets type-checked calls.
	decltype(&::PQconnectdbParams) fConnectdbParams = nullptr;
	decltype(&::PQstatus) fStatus = nullptr;
	decltype(&::PQerrorMessage) fErrorMessage = nullptr;
	decltype(&::PQsetClientEncoding) fSetClientEncoding = nullptr;
	decltype(&::PQfinish) fFinish = nullptr;
	decltype(&::PQexecParams) fExecParams = nullptr;
	decltype(&::PQresultStatus) fResultStatus = nullptr;
	decltype(&::PQresultErrorField) fResultErrorField = nullptr;
	decltype(&::PQclear) fClear = nullptr;
	decltype(&::PQntuples) fNtuples = nullptr;
	decltype(&::PQnfields) fNfields = nullptr;
	decltype(&::PQcmdTuples) fCmdTuples = nullptr;
	decltype(&::PQfname) fFname = nullptr;
	decltype(&::PQftype) fFtype = nullptr;
	decltype(&::PQgetisnull) fGetisnull = nullptr;
	decltype(&::PQgetvalue) fGetvalue = nullptr;
	decltype(&::PQgetlength) fGetlength = nullptr;
	decltype(&::PQunescapeBytea) fUnescapeBytea = nullptr;
	decltype(&::PQfreemem) fFreemem = nullptr;
};

const PostgresFunctions* OpenPostgresLibrary()
{
	static PostgresFunctions library;
	// RTLD_NOW makes an unresolved symbol fail here rather than in a later call. The handle stays
	// open, since the pointers taken from it are used from then on.
	void* handle = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = ResolveLibraryFunction(handle, "PQconnectdbParams", library.fConnectdbParams) && ResolveLibraryFunction(handle, "PQstatus", library.fStatus)
		&& ResolveLibraryFunction(handle, "PQerrorMessage", library.fErrorMessage) && ResolveLibraryFunction(handle, "PQsetClientEncoding", library.fSetClientEncoding)
		&& ResolveLibraryFunction(handle, "PQfinish", library.fFinish) && ResolveLibraryFunction(handle, "PQexecParams", library.fExecParams)
		&& ResolveLibraryFunction(handle, "PQresultStatus", library.fResultStatus) && ResolveLibraryFunction(handle, "PQresultErrorField", library.fResultErrorField)
		&& ResolveLibraryFunction(handle, "PQclear", library.fClear) && ResolveLibraryFunction(handle, "PQntuples", library.fNtuples)
		&& ResolveLibraryFunction(handle, "PQnfields", library.fNfields) && ResolveLibraryFunction(handle, "PQcmdTuples", library.fCmdTuples)
		&& ResolveLibraryFunction(handle, "PQfname", library.fFname) && ResolveLibraryFunction(handle, "PQftype", library.fFtype)
		&& ResolveLibraryFunction(handle, "PQgetisnull", library.fGetisnull) && ResolveLibraryFunction(handle, "PQgetvalue", library.fGetvalue)
		&& ResolveLibraryFunction(handle, "PQgetlength", library.fGetlength) && ResolveLibraryFunction(handle, "PQunescapeBytea", library.fUnescapeBytea)
		&& ResolveLibraryFunction(handle, "PQfreemem", library.fFreemem);
	return bound ? &library : nullptr;
}

// Null when the library or one of its functions is missing.
const PostgresFunctions* GetPostgresLibrary()
{
	// The initialiser runs once, even when several threads arrive together, and a failure is kept
	// as well: a library installed later is not found until the process restarts.
	static const PostgresFunctions* sLibrary = OpenPostgresLibrary();
	return sLibrary;
}

// The library's functions: results and connections exist only once it has loaded.
const PostgresFunctions& Postgres()
{
	return *GetPostgresLibrary();
}

// PostgreSQL's type numbers of the columns read as other than texts.
constexpr Oid kBoolType = 16;
constexpr Oid kByteaType = 17;
constexpr Oid kInt8Type = 20;
constexpr Oid kInt2Type = 21;
constexpr Oid kInt4Type = 23;
constexpr Oid kFloat4Type = 700;
constexpr Oid kFloat8Type = 701;
constexpr Oid kNumericType = 1700;
constexpr Oid kDateType = 1082;
constexpr Oid kTimeType = 1083;
constexpr Oid kTimestampType = 1114;
constexpr Oid kTimestampZoneType = 1184;

// "HH:MM:SS[.ffffff]" from inText: false when it does not start so.
bool ParseTimeOfDay(const char*& ioText, int& outHour, int& outMinute, int& outSecond, int& outMillisecond)
{
	int used = 0;
	if (std::sscanf(ioText, "%2d:%2d:%2d%n", &outHour, &outMinute, &outSecond, &used) != 3)
		return false;
	ioText += used;
	outMillisecond = 0;
	if (*ioText == '.') {
		int digits = 0;
		// Keeps three digits and reads past the rest, so ".123456" gives 123 ms; the loop after it
		// pads a short fraction, so ".5" goes from 5 to 50 to 500.
		for (++ioText; std::isdigit(static_cast<unsigned char>(*ioText)); ++ioText, ++digits)
			if (digits < 3)
				outMillisecond = outMillisecond * 10 + (*ioText - '0');
		for (; digits < 3; ++digits)
			outMillisecond *= 10;
	}
	return true;
}

// The server's text of a date, time or timestamp as a date-time or a duration; null for a
// text of another form (an infinite date, a year before 1), which then stays a text.
std::unique_ptr<VValueSingle> ParseDateTimeText(Oid inType, const char* inText)
{
	int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0, used = 0;
	if (inType == kTimeType) {
		if (!ParseTimeOfDay(inText, hour, minute, second, millisecond))
			return nullptr;
		auto duration = std::make_unique<VDuration>();
		// "01:02:03.5" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500 ms.
		duration->FromLong8(((sLONG8(hour) * 60 + minute) * 60 + second) * 1000 + millisecond);
		return duration;
	}
	// Expects ISO order, year first. "infinity" or "12/31/2024" does not match the pattern and
	// ends here, so GetValue returns it as a text.
	if (std::sscanf(inText, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || year < 1)
		return nullptr;
	inText += used;
	int offsetMinutes = 0;
	if (inType != kDateType) {
		if (*inText++ != ' ' || !ParseTimeOfDay(inText, hour, minute, second, millisecond))
			return nullptr;
		// A zone's offset: "+HH", "+HH:MM" or "+HH:MM:SS".
		if (inType == kTimestampZoneType && (*inText == '+' || *inText == '-')) {
			const int sign = *inText == '-' ? -1 : 1;
			int offsetHours = 0, offsetMinute = 0;
			if (std::sscanf(inText + 1, "%2d:%2d", &offsetHours, &offsetMinute) < 1)
				return nullptr;
			// The sign covers hours and minutes alike: "-03:30" is -(3 * 60 + 30) = -210. With
			// "+02" only one number is read and the minutes stay 0.
			offsetMinutes = sign * (offsetHours * 60 + offsetMinute);
		}
	}
	auto time = std::make_unique<VTime>();
	if (!time->FromUTCTime(year, month, day, hour, minute, second, millisecond))
		return nullptr;
	// The fields were taken as UTC, so the offset is subtracted: 12:00 at "+05:30" is 330 minutes
	// ahead and becomes 06:30 UTC. Dates and timestamps without a zone have offset 0 and keep
	// their fields.
	time->AddMilliseconds(-sLONG8(offsetMinutes) * 60000);
	return time;
}

// A value as the server reads it in text form.
std::string ParameterText(const VValueSingle& inValue)
{
	switch (inValue.GetValueKind()) {
		case VK_BOOLEAN: return inValue.GetBoolean() ? "true" : "false";
		case VK_TIME: {
			const auto& time = static_cast<const VTime&>(inValue);
			char text[32];
			std::snprintf(text, sizeof(text), "%04d-%02d-%02d", int(time.GetYear()), int(time.GetMonth()), int(time.GetDay()));
			return text;
		}
		default: {
			VString text;
			inValue.GetString(text);
			return text.ToUTF8();
		}
	}
}

} // namespace

// Only a "?" with a digit right after it, outside quotes, is a marker: a = ?12 AND b = '?1'
// becomes a = $12 AND b = '?1'. A lone "?" is copied, as PostgreSQL also has operators with that
// character.
std::string NumberedParametersForServer(const std::string& inStatement)
{
	std::string out;
	out.reserve(inStatement.size());
	char quote = 0;
	for (size_t i = 0; i < inStatement.size(); ++i) {
		const char c = inStatement[i];
		if (quote) {
			// A doubled quote stays inside the text.
			if (c == quote)
				quote = 0;
		} else if (c == '\'' || c == '"') {
			quote = c;
		} else if (c == '?' && i + 1 < inStatement.size() && inStatement[i + 1] >= '0' && inStatement[i + 1] <= '9') {
			out += '$';
			continue;
		}
		out += c;
	}
	return out;
}

// --- Results

VSQLQzResultSet::VSQLQzResultSet(pg_result* inResult)
	: fResult(inResult)
{}

// The set owns the libpq result from its construction on and frees it here. A libpq result does
// not depend on its connection, so a set may outlive a disconnect.
VSQLQzResultSet::~VSQLQzResultSet()
{
	Postgres().fClear(fResult);
}

int64_t VSQLQzResultSet::CountRows() const
{
	return Postgres().fNtuples(fResult);
}

int32_t VSQLQzResultSet::CountColumns() const
{
	return Postgres().fNfields(fResult);
}

int64_t VSQLQzResultSet::CountChangedRows() const
{
	// libpq gives the count as a text, empty for a command that counts no rows such as CREATE
	// TABLE, which reads as 0.
	const char* count = Postgres().fCmdTuples(fResult);
	return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

VString VSQLQzResultSet::GetColumnName(int32_t inColumn) const
{
	VString name;
	if (const char* text = Postgres().fFname(fResult, inColumn))
		name.FromUTF8(text);
	return name;
}

std::unique_ptr<VValueSingle> VSQLQzResultSet::GetValue(int64_t inRow, int32_t inColumn) const
{
	const int row = int(inRow);
	if (row < 0 || row >= Postgres().fNtuples(fResult) || inColumn < 0 || inColumn >= Postgres().fNfields(fResult) || Postgres().fGetisnull(fResult, row, inColumn))
		return nullptr;
	const char* text = Postgres().fGetvalue(fResult, row, inColumn);
	switch (Postgres().fFtype(fResult, inColumn)) {
		case kBoolType: return std::make_unique<VBoolean>(text[0] == 't');
		case kInt2Type: case kInt4Type: case kInt8Type: return std::make_unique<VLong8>(std::strtoll(text, nullptr, 10));
		case kFloat4Type: case kFloat8Type: case kNumericType: return std::make_unique<VReal>(std::strtod(text, nullptr));
		case kByteaType: {
			size_t length = 0;
			// Decodes the server's escaped text into a buffer libpq allocates, which has to go
			// back through PQfreemem. Should the decoding fail, the buffer is null and the blob is
			// empty.
			unsigned char* bytes = Postgres().fUnescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
			auto blob = std::make_unique<VBlobWithPtr>(bytes, bytes ? VSize(length) : 0);
			Postgres().fFreemem(bytes);
			return blob;
		}
		case kDateType: case kTimeType: case kTimestampType: case kTimestampZoneType:
			// A date the parser refuses falls through to the text case, so one column can yield
			// date-times for some rows and strings for others.
			if (std::unique_ptr<VValueSingle> value = ParseDateTimeText(Postgres().fFtype(fResult, inColumn), text))
				return value;
			[[fallthrough]];
		default: {
			auto value = std::make_unique<VString>();
			value->FromUTF8(std::string(text, size_t(Postgres().fGetlength(fResult, row, inColumn))));
			return value;
		}
	}
}

VSQLQzRowReader::VSQLQzRowReader(VSQLQzResultSet* inResult, int64_t inFirstRow)
	: fResult(inResult)
	, fNext(inFirstRow < 0 ? 0 : inFirstRow)
{}

bool VSQLQzRowReader::Next()
{
	// fNext is the row to read, not the one last read, so the first call loads the starting row.
	// Refilling fValues destroys the previous row's values and the pointers GetValue gave out; at
	// the end, the last row stays in place.
	if (!fResult || fNext >= fResult->CountRows())
		return false;
	const int32_t columns = fResult->CountColumns();
	fValues.resize(size_t(columns));
	for (int32_t c = 0; c < columns; ++c)
		fValues[size_t(c)] = fResult->GetValue(fNext, c);
	++fNext;
	return true;
}

int32_t VSQLQzRowReader::CountColumns() const
{
	return fResult ? fResult->CountColumns() : 0;
}

const VValueSingle* VSQLQzRowReader::GetValue(int32_t inColumn)
{
	return inColumn >= 0 && size_t(inColumn) < fValues.size() ? fValues[size_t(inColumn)].get() : nullptr;
}

VString VSQLQzRowReader::GetColumnName(int32_t inColumn) const
{
	return fResult && inColumn >= 0 && inColumn < fResult->CountColumns() ? fResult->GetColumnName(inColumn) : VString();
}

// --- Connections

CSQLQzConnection::CSQLQzConnection(pg_conn* inConnection)
	: fConnection(inConnection)
{}

CSQLQzConnection::~CSQLQzConnection()
{
	Disconnect();
}

// May be called more than once: the pointer is cleared, which also makes Execute return
// kSQLConnectorNotConnected from then on. The destructor relies on this after an explicit
// disconnect.
void CSQLQzConnection::Disconnect()
{
	if (fConnection)
		Postgres().fFinish(fConnection);
	fConnection = nullptr;
}

VError CSQLQzConnection::Execute(const std::string& inStatement, const std::vector<const VValueSingle*>& inValues, VRefPtr<VSQLQzResultSet>& outResult, VString& outMessage)
{
	outResult = nullptr;
	if (!fConnection) {
		outMessage = VString("The connection to the server is closed.");
		return kSQLConnectorNotConnected;
	}
	// Both vectors get their full size first because values points into the strings of texts;
	// growing texts could move them and leave dangling pointers. An entry left null is sent as SQL
	// NULL.
	std::vector<std::string> texts(inValues.size());
	std::vector<const char*> values(inValues.size(), nullptr);
	for (size_t i = 0; i < inValues.size(); ++i)
		if (inValues[i] && !inValues[i]->IsNull()) {
			texts[i] = ParameterText(*inValues[i]);
			values[i] = texts[i].c_str();
		}
	const std::string statement = NumberedParametersForServer(inStatement);
	// The null type list lets the server infer each parameter's type from the statement, and the
	// final 0 asks for results in text form, which GetValue's parsing depends on.
	pg_result* result = Postgres().fExecParams(fConnection, statement.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
	const ExecStatusType status = result ? Postgres().fResultStatus(result) : PGRES_FATAL_ERROR;
	if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
		// The server's own words, without the severity and the position lines.
		const char* primary = result ? Postgres().fResultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
		outMessage.FromUTF8(primary ? primary : Postgres().fErrorMessage(fConnection));
		// primary points into the result, so the message is copied before the result is freed.
		// PQclear accepts null.
		Postgres().fClear(result);
		return Postgres().fStatus(fConnection) == CONNECTION_OK ? kSQLConnectorExecutionFailed : kSQLConnectorNotConnected;
	}
	outResult = VRefPtr<VSQLQzResultSet>(new VSQLQzResultSet(result), false);
	return VE_OK;
}

CSQLQzConnection* SQLQzConnector::Connect(const std::string& inAddress, uint16_t inPort, bool inUseTLS, const VString& inUser, const VString& inPassword, int32_t inTimeoutMs,
	VError& outError, VString& outMessage)
{
	outError = kSQLConnectorLoginRefused;
	if (!GetPostgresLibrary()) {
		outMessage = VString("The PostgreSQL client library (libpq.so.5) cannot be loaded.");
		return nullptr;
	}
	if (!inUseTLS && !inPassword.IsEmpty() && !IsLoopbackHost(inAddress)) {
		outMessage = VString("A password is sent only over TLS or to this machine.");
		return nullptr;
	}
	const std::string port = std::to_string(inPort);
	const std::string user = inUser.ToUTF8();
	std::string password = inPassword.ToUTF8();
	// libpq counts in whole seconds, so the limit is rounded up: 1500 ms gives 2499 / 1000 = 2 s,
	// and 1 ms gives 1 rather than 0, which libpq takes as no limit. Zero or less means 15 s.
	const std::string timeout = std::to_string(inTimeoutMs > 0 ? (inTimeoutMs + 999) / 1000 : 15);
	// The server's one database: the servers' common one unless the environment names another
	// (a data source text names none).
	const char* named = std::getenv("PGDATABASE");
	const char* database = named && *named ? named : "postgres";
	const char* keys[] = { "host", "port", "user", "password", "dbname", "connect_timeout", "sslmode", "application_name", nullptr };
	const char* values[] = { inAddress.c_str(), port.c_str(), user.c_str(), password.c_str(), database, timeout.c_str(),
		inUseTLS ? "verify-full" : "disable", "qz", nullptr };
	// The last 0 stops libpq from expanding a database name that looks like a connection string,
	// which could otherwise replace settings given before it.
	pg_conn* connection = Postgres().fConnectdbParams(keys, values, 0);
	// values points into password, so it is overwritten only after the connection attempt has
	// ended.
	std::fill(password.begin(), password.end(), '\0');
	if (!connection || Postgres().fStatus(connection) != CONNECTION_OK) {
		outMessage.FromUTF8(connection ? Postgres().fErrorMessage(connection) : "no memory for the connection");
		Postgres().fFinish(connection);
		return nullptr;
	}
	// Result texts and column names are decoded as UTF-8 and parameters are sent in it, whatever
	// the encoding of the database.
	Postgres().fSetClientEncoding(connection, "UTF8");
	outError = VE_OK;
	return new CSQLQzConnection(connection);
}
