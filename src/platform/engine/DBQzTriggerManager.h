#pragma once

// What the engine asks of the program when records are saved and deleted: whether a table
// has a trigger for the event, and to run it for one record. The program installs one on
// the database (CDBQzDatabase::SetTriggerManager) and owns it.
//
// A save or delete in a table with a trigger opens a level of its own (a savepoint, or the
// transaction when none is open), writes, then calls the trigger with no statement open;
// an answer other than VE_OK undoes the level, records saved inside it included.

#include "platform/base/VTypes.h"

class CDBQzBaseContext;
class CDBQzRecord;

enum DBQzTriggerEvent : ulmo::sLONG {
	kDBQzNoTriggerEvent = 0,
	kDBQzTriggerInsert = 1, // a new record is saved
	kDBQzTriggerUpdate = 2, // a saved record is saved again
	kDBQzTriggerDelete = 3
};

class DBQzTriggerManager {
public:
	// The record as it was written (a new one has its number), made by inContext.
	[[nodiscard]] virtual ulmo::VError CallTrigger(DBQzTriggerEvent inEvent, CDBQzRecord* inRecord, CDBQzBaseContext* inContext) = 0;
	virtual bool HasTrigger(DBQzTriggerEvent inEvent, ulmo::sLONG inTableNumber) = 0;

protected:
	virtual ~DBQzTriggerManager() = default;
};
