#pragma once

// How a query is to be run and what it delivers: the records it may consider (a filter set),
// how many it may return, how it locks what it finds and where the result goes. Set by the
// caller before the query runs, read by the engine.

#include "platform/base/VRefCountable.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/DBQzTypes.h"

class CDBQzQueryOptions : public ulmo::IRefCountable {
public:
	explicit CDBQzQueryOptions(CDBQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{}

	CDBQzDatabase* GetDatabase() const { return fDatabase.Get(); }

	// Only these records are candidates (retained); null for every record.
	void SetFilter(CDBQzSet* inSet) { fFilter = ulmo::VRefPtr<CDBQzSet>(inSet); }
	CDBQzSet* GetFilter() const { return fFilter.Get(); }
	// 0 for no limit.
	void SetLimit(ulmo::sLONG8 inLimit) { fLimit = inLimit; }
	ulmo::sLONG8 GetLimit() const { return fLimit; }
	// 0 takes no lock; 3 locks the records found.
	void SetLockMode(ulmo::sLONG inMode) { fLockMode = inMode; }
	ulmo::sLONG GetLockMode() const { return fLockMode; }
	// The records found may be loaded for writing.
	void SetWantsWritable(bool inOn) { fWantsWritable = inOn; }
	bool GetWantsWritable() const { return fWantsWritable; }
	// The records that could not be locked are kept for the caller.
	void SetKeepsLockedRecords(bool inOn) { fKeepsLocked = inOn; }
	bool GetKeepsLockedRecords() const { return fKeepsLocked; }
	// The result replaces the caller's current selection.
	void SetToCurrentSelection(bool inOn) { fToCurrentSelection = inOn; }
	bool GetToCurrentSelection() const { return fToCurrentSelection; }
	// The form of the result: 1 a selection, 2 a set, 3 a selection combined with the
	// current one, 4 a count, 6 a count of a combination.
	void SetResultMode(ulmo::sLONG inMode) { fResultMode = inMode; }
	ulmo::sLONG GetResultMode() const { return fResultMode; }

private:
	~CDBQzQueryOptions() override = default;

	ulmo::VRefPtr<CDBQzDatabase> fDatabase;
	ulmo::VRefPtr<CDBQzSet> fFilter;
	ulmo::sLONG8 fLimit = 0;
	ulmo::sLONG fLockMode = 0;
	bool fWantsWritable = true;
	bool fKeepsLocked = false;
	bool fToCurrentSelection = true;
	ulmo::sLONG fResultMode = 1;
};
