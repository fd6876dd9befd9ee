#pragma once

// A caller's context on an engine database: who does the work, and the structure-edit
// locks it holds. Locks still held are given back when the context goes away.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzTypes.h"

class CDBQzBaseContext;
class CDBQzDatabase;
class CDBQzTable;
class CDBQzField;

// Options of a table's edit lock.
enum DBQzTableLockOption : ulmo::sLONG {
	DBL_TABLE_ONLY = 0,
	DBL_TABLE_AND_FIELDS = 1 // also conflicts with edit locks on the table's fields
};

class CDBQzContext : public ulmo::IRefCountable {
public:
	CDBQzDatabase* GetDatabase() const { return fDatabase.Get(); }
	ulmo::VUUID GetUUID() const { return fUUID; }

	// What a refused caller is told about the holder.
	void SetDescription(const ulmo::VString& inUserName, const ulmo::VString& inTaskName);
	void GetUserName(ulmo::VString& outName) const;
	void GetTaskName(ulmo::VString& outName) const;

	// Structure-edit locks. A shared lock lets other shared locks be taken; an exclusive
	// one conflicts with any lock of another context on the same object. The answer is a
	// token (0 when refused, then *outHolder receives the holding context, retained).
	// Waiting is not supported: a held lock refuses at once.
	ulmo::sLONG8 LockTableForEdit(CDBQzTable* inTable, ulmo::sLONG inOption, bool inShared, ulmo::sLONG inReserved, CDBQzContext** outHolder);
	ulmo::sLONG8 LockFieldForEdit(CDBQzField* inField, bool inShared, ulmo::sLONG inReserved, CDBQzContext** outHolder);
	[[nodiscard]] ulmo::VError UnlockForEdit(ulmo::sLONG8 inToken);

	// A new base context working for this one (a process on the database), retained: it
	// reads and writes records over a connection of its own.
	CDBQzBaseContext* OpenBaseContext();

	// What the caller keeps about itself on the context (the process it works for), retained;
	// the engine only hands it back. Set and read by the caller's own task.
	void SetContextOwner(ulmo::IRefCountable* inOwner) { fContextOwner = ulmo::VRefPtr<ulmo::IRefCountable>(inOwner); }
	ulmo::IRefCountable* GetContextOwner() const { return fContextOwner.Get(); }

private:
	friend class CDBQzDatabase;
	explicit CDBQzContext(CDBQzDatabase* inDatabase);
	~CDBQzContext() override;

	ulmo::VRefPtr<CDBQzDatabase> fDatabase;
	ulmo::VUUID fUUID;
	ulmo::VString fUserName;
	ulmo::VString fTaskName;
	ulmo::VRefPtr<ulmo::IRefCountable> fContextOwner;
};
