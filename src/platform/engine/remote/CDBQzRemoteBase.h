#pragma once

// A client process's base on a server's engine: each data operation is one engine request,
// run on the server in the process's twin context. Records come back as images of their field
// values; selections as record numbers. The network side is the database's network manager.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/remote/DBQzEngineRequests.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ulmo {
class VValueBag;
}

// Sends one engine request and waits for its reply: VE_OK and the reply's body, or the
// server's error (an engine error, a refusal, the connection's failure).
class DBQzNetworkManager {
public:
	virtual ulmo::VError SendEngineRequest(int16_t inCode, const std::vector<ulmo::uBYTE>& inBody, std::vector<ulmo::uBYTE>& outReply) = 0;

protected:
	~DBQzNetworkManager() = default;
};

// A record as the server read it for the twin.
struct DBQzRemoteRecord {
	ulmo::sLONG fNumber = -1;
	DBQzRemoteLockState fState = kDBQzNotLocked;
	// Who holds it, when another context does.
	ulmo::VString fLockerUser;
	ulmo::VString fLockerMachine;
	ulmo::VString fLockerTask;
	std::map<ulmo::sLONG, std::unique_ptr<ulmo::VValueSingle>> fValues;

	// The field's value, null when the image has none.
	const ulmo::VValueSingle* GetValue(ulmo::sLONG inField) const;
};

// One criterion of a remote query: the field compared with the value, joined to those before.
struct DBQzRemoteCriterion {
	ulmo::sLONG fConjunction = 1;
	ulmo::sLONG fField = 0;
	ulmo::sLONG fComparison = 1;
	const ulmo::VValueSingle* fValue = nullptr;
};

class CDBQzRemoteBase {
public:
	// The network manager must outlive the base.
	CDBQzRemoteBase(DBQzNetworkManager& inNetwork, const ulmo::VString& inTaskName);
	~CDBQzRemoteBase();
	CDBQzRemoteBase(const CDBQzRemoteBase&) = delete;
	CDBQzRemoteBase& operator=(const CDBQzRemoteBase&) = delete;

	// Opens the twin on the server; Close ends it (its transaction cancelled, its locks given
	// back), as the server does when the connection goes.
	[[nodiscard]] ulmo::VError Open();
	[[nodiscard]] ulmo::VError Close();
	const ulmo::VUUID& GetTwinUUID() const { return fUUID; }

	// The server's catalog as its definition (tables, fields, indexes, relations with their
	// numbers and UUIDs), new; null with the error.
	ulmo::VValueBag* RetainDefinition(ulmo::VError& outError);

	[[nodiscard]] ulmo::VError CountRecords(ulmo::sLONG inTable, ulmo::sLONG8& outCount);
	// With inForWrite the twin takes the record's lock, or the image names who holds it.
	[[nodiscard]] ulmo::VError LoadRecord(ulmo::sLONG inTable, ulmo::sLONG inNumber, bool inForWrite, DBQzRemoteRecord& outRecord);
	// At most kDBQzBatchMaximum records read-only in one request.
	[[nodiscard]] ulmo::VError LoadBatch(ulmo::sLONG inTable, const std::vector<ulmo::sLONG>& inNumbers, std::vector<DBQzRemoteRecord>& outRecords);
	// Saves the values into a new record (kDBQzNewRecord) or the numbered one, which the twin
	// holds or locks for the save; the saved record's number. With outHeld the twin keeps the
	// record's lock (a first hold of it when it had none) and outHeld receives the record as
	// saved.
	[[nodiscard]] ulmo::VError SaveRecord(ulmo::sLONG inTable, ulmo::sLONG inNumber, const std::vector<std::pair<ulmo::sLONG, const ulmo::VValueSingle*>>& inValues, ulmo::sLONG& outNumber, DBQzRemoteRecord* outHeld = nullptr);
	[[nodiscard]] ulmo::VError DeleteRecord(ulmo::sLONG inTable, ulmo::sLONG inNumber);
	// Gives back one hold of a record loaded for write (or saved with a hold): the server lets
	// go of its lock with the last one.
	[[nodiscard]] ulmo::VError ReleaseRecord(ulmo::sLONG inTable, ulmo::sLONG inNumber);
	// A number of the table's sequence for a new record.
	[[nodiscard]] ulmo::VError DrawSequenceNumber(ulmo::sLONG inTable, ulmo::sLONG8& outNumber);

	[[nodiscard]] ulmo::VError AllRecords(ulmo::sLONG inTable, std::vector<ulmo::sLONG>& outNumbers);
	// The criteria's values travel as values: the server binds them, never reads them as SQL.
	// inLanguageComparisons as CDBQzQuery::SetLanguageComparisons.
	[[nodiscard]] ulmo::VError Query(ulmo::sLONG inTable, const std::vector<DBQzRemoteCriterion>& inCriteria, std::vector<ulmo::sLONG>& outNumbers, bool inLanguageComparisons = true);
	[[nodiscard]] ulmo::VError Sort(ulmo::sLONG inTable, const std::vector<ulmo::sLONG>& inNumbers, const std::vector<DBQzSortField>& inKeys, std::vector<ulmo::sLONG>& outNumbers);
	// An integer field's distinct values over the selection, ascending (nulls left out), and
	// its highest value (outFound false when every value is null).
	[[nodiscard]] ulmo::VError DistinctValues(ulmo::sLONG inTable, const std::vector<ulmo::sLONG>& inNumbers, ulmo::sLONG inField, std::vector<ulmo::sLONG8>& outValues);
	[[nodiscard]] ulmo::VError Maximum(ulmo::sLONG inTable, const std::vector<ulmo::sLONG>& inNumbers, ulmo::sLONG inField, ulmo::sLONG8& outMaximum, bool& outFound);

	// The twin's transaction level after each.
	[[nodiscard]] ulmo::VError StartTransaction(ulmo::sLONG* outLevel = nullptr);
	[[nodiscard]] ulmo::VError ValidateTransaction(ulmo::sLONG* outLevel = nullptr);
	[[nodiscard]] ulmo::VError CancelTransaction(ulmo::sLONG* outLevel = nullptr);

private:
	class Request;
	ulmo::VError Transaction(int16_t inCode, ulmo::sLONG* outLevel);
	// Sends a request of a field over a selection of the table.
	static ulmo::VError SendOverSelection(Request& ioRequest, ulmo::sLONG inTable, const std::vector<ulmo::sLONG>& inNumbers, ulmo::sLONG inField);

	// A record's hold taken (a load for write, a save with a hold) or given back.
	void NoteHold(ulmo::sLONG inTable, ulmo::sLONG inNumber) { ++fHolds[{ inTable, inNumber }]; }

	DBQzNetworkManager& fNetwork;
	ulmo::VString fTaskName;
	ulmo::VUUID fUUID;
	bool fOpen = false;
	// The records the twin holds for this base, with how many holds each: the twin keeps one
	// lock per record, given back with the last hold.
	std::map<std::pair<ulmo::sLONG, ulmo::sLONG>, ulmo::sLONG> fHolds;
};

class CDBQzBaseContext;
class CDBQzTable;

// The context's twin when the table's database is a server's (outRemote true), null with the
// error when that twin cannot be had; null and outRemote false for a local database.
CDBQzRemoteBase* DBQzRemoteBaseOf(const CDBQzTable& inTable, CDBQzBaseContext* inContext, bool& outRemote, ulmo::VError& outError);

// A walk of a selection's records that reads them kDBQzBatchMaximum at a time.
class DBQzRemoteReadAhead {
public:
	DBQzRemoteReadAhead(CDBQzRemoteBase& inBase, ulmo::sLONG inTable, std::vector<ulmo::sLONG> inNumbers);

	ulmo::sLONG GetCount() const { return ulmo::sLONG(fNumbers.size()); }
	// The record at the 0-based position (valid until the next call), or null with the error.
	const DBQzRemoteRecord* GetRecord(ulmo::sLONG inPosition, ulmo::VError& outError);
	// The batch requests made so far.
	size_t GetRequestCount() const { return fRequests; }

private:
	CDBQzRemoteBase& fBase;
	ulmo::sLONG fTable;
	std::vector<ulmo::sLONG> fNumbers;
	std::vector<DBQzRemoteRecord> fBatch;
	ulmo::sLONG fFirst = -1;
	size_t fRequests = 0;
};
