#pragma once

// The SQL connector: a process's connection to a remote SQL server, which speaks PostgreSQL's
// protocol (libpq). TLS, when asked for, checks the server's certificate and its host name
// against the authorities the client trusts (libpq's root certificate file); without TLS a
// password goes only to a loopback address. Every call blocks its thread: a cooperative task
// makes them beside itself. Statements take their values only as parameters ("$1", "$2"...).

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/sql/SQLErrors.h"
#include "platform/sql/SQLRowReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace ulmo {
class VValueSingle;
}

// The rows of one statement run on a server, kept whole by the client.
class VSQLQzResultSet : public ulmo::IRefCountable {
public:
	explicit VSQLQzResultSet(pg_result* inResult);
	~VSQLQzResultSet() override;

	int64_t CountRows() const;
	int32_t CountColumns() const;
	// The rows a statement without columns changed.
	int64_t CountChangedRows() const;
	ulmo::VString GetColumnName(int32_t inColumn) const;
	// The cell (0-based) as a value of its column's type (integers, reals, booleans, BLOBs,
	// else texts), which the caller owns; null for NULL.
	std::unique_ptr<ulmo::VValueSingle> GetValue(int64_t inRow, int32_t inColumn) const;

private:
	pg_result* fResult;
};

// Reads a result set's rows from one of them on.
class VSQLQzRowReader : public ISQLRowReader {
public:
	VSQLQzRowReader(VSQLQzResultSet* inResult, int64_t inFirstRow);
	bool Next() override;
	int32_t CountColumns() const override;
	const ulmo::VValueSingle* GetValue(int32_t inColumn) override;
	ulmo::VString GetColumnName(int32_t inColumn) const override;

private:
	ulmo::VRefPtr<VSQLQzResultSet> fResult;
	int64_t fNext;
	std::vector<std::unique_ptr<ulmo::VValueSingle>> fValues;
};

class CSQLQzConnection : public ulmo::IRefCountable {
public:
	explicit CSQLQzConnection(pg_conn* inConnection);
	~CSQLQzConnection() override;

	// Runs one statement with its parameters' values (null: NULL): its result, or null with
	// 1017 (1018 once disconnected) and the server's message.
	[[nodiscard]] ulmo::VError Execute(const std::string& inStatement, const std::vector<const ulmo::VValueSingle*>& inValues, ulmo::VRefPtr<VSQLQzResultSet>& outResult,
		ulmo::VString& outMessage);
	void Disconnect();
	bool IsConnected() const { return fConnection != nullptr; }

private:
	pg_conn* fConnection;
};

class SQLQzConnector {
public:
	SQLQzConnector() = default;
	// A retained connection, or null with the code (1006) and what refused it in outMessage.
	CSQLQzConnection* Connect(const std::string& inAddress, uint16_t inPort, bool inUseTLS, const ulmo::VString& inUser, const ulmo::VString& inPassword, int32_t inTimeoutMs,
		ulmo::VError& outError, ulmo::VString& outMessage);
};

// The statement with the parser's "?N" markers as "$N", quoted texts and names left alone.
std::string NumberedParametersForServer(const std::string& inStatement);
