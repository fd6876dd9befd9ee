#pragma once

// The engine's requests from a client's remote base to the server's engine, one data operation
// each (codes 10000 to 19999 of the client/server connection). Every body starts with the UUID
// of the client process's twin context on the server; the rest is in DBQzRequestCoding's form.
// A reply's status is 0 or kDBQzReplyRefused; an engine error travels as the connection's error
// reply (its 8 bytes).

#include <cstdint>

enum DBQzEngineRequest : int16_t {
	// task name: the twin is made for the requester (the locker's description is its user's,
	// machine's and task's)
	kDBQzRequestOpenTwin = 10001,
	// nothing more: the twin's transaction is cancelled, its records unlocked
	kDBQzRequestCloseTwin = 10002,
	// nothing more -> the server's catalog: its definition's bag, in the catalog's stored form
	kDBQzRequestDefinition = 10003,
	// table -> long8 count
	kDBQzRequestCountRecords = 10010,
	// table, number, for write -> record image
	kDBQzRequestLoadRecord = 10011,
	// table, count (at most kDBQzBatchMaximum), numbers -> count, record images (read-only)
	kDBQzRequestLoadBatch = 10012,
	// table, number (kDBQzNewRecord for a new one), count, (field, value)..., then optionally a
	// hold byte -> number; with hold 1 the twin keeps the record's lock past the save and the
	// reply goes on with the saved record's image (the values the server gave it)
	kDBQzRequestSaveRecord = 10013,
	// table, number
	kDBQzRequestDeleteRecord = 10014,
	// table, number: the twin's hold on the record (its lock) is given back
	kDBQzRequestReleaseRecord = 10015,
	// table -> long8: a number drawn from the table's sequence for a record the client makes
	kDBQzRequestSequenceNumber = 10016,
	// table -> selection
	kDBQzRequestAllRecords = 10020,
	// table, count, (conjunction, field, comparison, value)..., then optionally a byte: 1 (the
	// default) compares as the language does, 0 as the engine does -> selection
	kDBQzRequestQuery = 10021,
	// table, selection, count, (field, ascending)... -> selection
	kDBQzRequestSort = 10022,
	// table, selection, field -> count, the field's distinct integer values ascending (long8s)
	kDBQzRequestDistinctValues = 10023,
	// table, selection, field -> 1 and the field's highest integer value (long8), or 0 alone
	// when every value is null
	kDBQzRequestMaximum = 10024,
	// -> the transaction level after it
	kDBQzRequestStartTransaction = 10030,
	kDBQzRequestValidateTransaction = 10031,
	kDBQzRequestCancelTransaction = 10032,
};

// A record image: number, lock state, then when locked by another the holder's user and task
// names, then count and (field, value) for each field of a kind the form carries.
enum DBQzRemoteLockState : uint8_t {
	kDBQzNotLocked = 0, // loaded read-only as asked
	kDBQzHeld = 1, // loaded for write: the twin holds its lock
	kDBQzLockedByOther = 2 // loaded for write but another context holds it: read-only
};

// A selection: count, then the record numbers.
// The records a batch load reads at most (a selection's read-ahead).
constexpr int32_t kDBQzBatchMaximum = 128;
// The reply status of a request refused to its requester (another's twin, a malformed body).
constexpr int16_t kDBQzReplyRefused = -9991;
