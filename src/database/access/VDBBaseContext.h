#pragma once

// A process's database context: the database as one language process sees it, shared by
// the host context and every component context of the process. It owns the process's table
// contexts (one per table or subtable, made on first use and kept until the context goes),
// the stack of trigger calls in progress, the automatic-relation switches, the read-only
// state of the process and the set of read-only tables a client sends with its requests.
//
// This base class is the context of a process without an engine: every table gets the void
// table context. The engine-backed kind makes engine table contexts (CreateTableContext)
// and answers the engine context.

#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CDBQzBaseContext;
struct DBQzCurrentEntry;
class VArrayToSelectionSettings;
class VSelectionToArraySettings;
class VQuerySettings;
class VDBLanguageContext;
class VDBQzTableProxy;
class VDBRecord;
class VDBTableContext;
class VQzDatabase;
namespace ulmo {
class VStream;
}

// Trigger events.
enum DBQz_TriggerType : ulmo::uBYTE {
	kTriggerInsert = 1,
	kTriggerUpdate = 2,
	kTriggerDelete = 3,
	kTriggerLoad = 4
};

class VDBBaseContext : public ulmo::IRefCountable {
public:
	// The database is not retained; null for a process without one.
	explicit VDBBaseContext(VQzDatabase* inDatabase = nullptr);

	VQzDatabase* GetDatabase() const { return fDatabase; }

	// --- What the engine-backed kind answers
	virtual void ReleaseAllSavedEngineRecords();
	virtual void SetAutomaticRelations(bool inOne, bool inMany);
	virtual CDBQzBaseContext* GetEngineContext() const { return nullptr; }
	virtual void Idle() {}
	// A record moved; answers the tick count stored as the last activity (0 without an engine).
	virtual ulmo::uLONG MarkActivity() { return 0; }
	// The process's transactions: false, the engine's error on the task, when refused.
	virtual bool StartTransaction() { return false; }
	virtual bool ValidateTransaction() { return false; }
	virtual bool CancelTransaction() { return false; }
	virtual ulmo::sLONG GetTransactionLevel() const { return 0; }
	virtual bool SuspendTransaction() { return false; }
	virtual bool ResumeTransaction() { return false; }
	// The error that spoils the transaction, 0 for none.
	virtual ulmo::VError GetTransactionStatus() const { return ulmo::VE_OK; }
	// The per-table count of relation walks in progress.
	virtual void EnterRelationWalk(VDBTableContext* /*inTable*/) {}
	virtual void LeaveRelationWalk(VDBTableContext* /*inTable*/) {}
	virtual bool IsInRelationWalk(const VDBTableContext* /*inTable*/) const { return false; }
	// A new table context (one reference), null when the table has no engine table.
	virtual VDBTableContext* CreateTableContext(VDBQzTableProxy* /*inTable*/) { return nullptr; }

	// --- Table contexts
	// The context of a table or subtable (borrowed, valid until ReleaseDependencies); made
	// when missing and inCreate is set: a subtable's after its parent table's, and a void one
	// for a table without an engine table. Null for a null proxy, or when not made.
	VDBTableContext* GetTableContext(VDBQzTableProxy* inTable, bool inCreate);
	VDBTableContext* GetTableContextByNumber(ulmo::sWORD inTableNumber, bool inCreate);
	// The same, made when missing, with a reference for the caller.
	VDBTableContext* RetainTableContext(VDBQzTableProxy* inTable);
	ulmo::sLONG GetHighestTableNumber() const { return fHighestTableNumber; }

	// --- Triggers
	// Runs the trigger of the record's table for the event (insert, update, delete) with the
	// record made current in its table context, and answers the trigger's verdict (0 accepts).
	ulmo::sWORD CallTrigger(VDBLanguageContext* inContext, VDBRecord* inRecord, ulmo::uBYTE inEvent);
	// The event of the innermost trigger call, 0 outside triggers.
	ulmo::uBYTE GetCurrentTriggerEvent() const;
	// The number of trigger calls in progress.
	ulmo::sLONG GetTriggerDepth() const { return ulmo::sLONG(fTriggerCalls.size()); }
	// Level 1 is the outermost call; false outside 1..depth.
	bool GetTriggerCallInfo(ulmo::sLONG inLevel, ulmo::sWORD* outTableNumber, ulmo::uBYTE* outEvent, ulmo::sLONG* outRecordNumber) const;

	// --- Read-only tables
	// One byte per table for the engine: 1 read-write, 0 read-only, 255 in a relation walk;
	// empty when the whole context is read-only.
	[[nodiscard]] ulmo::VError GetTableAccessModes(std::vector<ulmo::uBYTE>& outModes) const;
	void SetAllTablesReadOnly(bool inOn);
	// Called by the table contexts when they change their read-only state.
	void NoteReadOnlyChange() { ++fReadOnlyStamp; }
	bool IsReadOnlyContext() const { return fReadOnlyContext != 0; }
	// Set by the process that runs a client's request on the server.
	void SetReadOnlyContext(ulmo::sLONG inReadOnly) { fReadOnlyContext = inReadOnly; }

	// The read-only set a client sends with its requests: a 32-bit length (0 when unchanged
	// since the last request), then one bit per table number.
	void WriteReadOnlyTables(ulmo::VStream& ioStream) const;
	bool WriteReadOnlyTablesIfChanged(ulmo::VStream& ioStream);
	// A length above what the database's tables need or what the stream holds is refused and
	// leaves the set as it was; nothing of the request is left unread.
	[[nodiscard]] ulmo::VError ReadReadOnlyTables(ulmo::VStream& ioStream);
	bool IsTableInReadOnlySet(ulmo::sWORD inTableNumber) const;

	// --- Settings of the process
	bool GetAutomaticOneRelations() const { return fAutomaticOne; }
	bool GetAutomaticManyRelations() const { return fAutomaticMany; }
	void SetAutomaticManyRelations(bool inMany) { fAutomaticMany = inMany; }
	// 0 follows the database setting, 1 no, 2 yes.
	void SetJoinsForQueryByFormulaMode(ulmo::uBYTE inMode) { fJoinsMode = inMode; }
	bool UsesJoinsForQueryByFormula() const;
	// A boolean setting of the database under "com.qz/server/misc" (false when missing).
	bool ReadServerSetting(const char* inName) const;

	// --- Resets
	// The process's database state back to its start: settings, switches and every table
	// context (its current record, selection and sort lines); the contexts stay.
	void Reset();
	// End of code run at the top of a process: the table contexts are reset.
	void ResetTableContexts();
	// The process is reset for another job: its selections go.
	void ResetProcessSelections();
	int32_t CountTableContextResets() const { return fTableContextResets; }
	int32_t CountSelectionResets() const { return fSelectionResets; }

	// --- Language code the engine runs (expression criteria and sort keys)
	// The count of such evaluations in progress.
	void ChangeEngineCallbackDepth(bool inIncrease) { fEngineCallbackDepth += inIncrease ? 1 : -1; }
	ulmo::sLONG GetEngineCallbackDepth() const { return fEngineCallbackDepth; }
	// The engine's current records and selections become those of the tables' contexts.
	void ApplyEngineCurrents(const std::vector<DBQzCurrentEntry>& inCurrents);

	// Lets go of every table context.
	virtual void ReleaseDependencies();

	// The array/field pairs the transfer commands leave pending until they run (ArrayTransfers.h);
	// emptied by Reset.
	VArrayToSelectionSettings& GetArrayToSelectionSettings() { return *fArrayToSelection; }
	VSelectionToArraySettings& GetSelectionToArraySettings() { return *fSelectionToArray; }
	// Where the process's next queries deliver, their limit and lock flag (the query-setting
	// commands change it); back to its start on Reset.
	VQuerySettings& GetQuerySettings() { return *fQuerySettings; }

protected:
	~VDBBaseContext() override;

private:
	struct TriggerCall {
		ulmo::sLONG fRecordNumber = -1;
		ulmo::uBYTE fEvent = 0;
		ulmo::sWORD fTableNumber = 0;
	};

	std::unordered_map<VDBQzTableProxy*, VDBTableContext*> fTableContexts; // one reference each
	VQzDatabase* fDatabase;
	std::vector<TriggerCall> fTriggerCalls; // outermost first
	ulmo::uLONG fReadOnlyStamp = 0;
	ulmo::uLONG fReadOnlyStampSent = 0;
	ulmo::VMemoryBuffer<> fReceivedReadOnly;
	bool fAutomaticOne = false;
	bool fAutomaticMany = false;
	ulmo::sLONG fHighestTableNumber = 0;
	ulmo::uBYTE fJoinsMode = 0;
	ulmo::sLONG fReadOnlyContext = 0;
	int32_t fTableContextResets = 0;
	int32_t fSelectionResets = 0;
	ulmo::sLONG fEngineCallbackDepth = 0;
	std::unique_ptr<VArrayToSelectionSettings> fArrayToSelection;
	std::unique_ptr<VSelectionToArraySettings> fSelectionToArray;
	std::unique_ptr<VQuerySettings> fQuerySettings;
};

// Pushes a database error on the context's error stack and makes its number the context's
// last error: the message of the database-error list, then the table's name and, for a
// record number of 0 or more, the record number.
void RaiseDatabaseError(VDBLanguageContext* inContext, ulmo::sLONG inMessage, ulmo::sLONG inNumber, ulmo::sWORD inTableNumber, ulmo::sLONG inRecordNumber);
