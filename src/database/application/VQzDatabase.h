#pragma once

// The open database as the structure-access layer sees it: the table proxies indexed by
// table number, their structure lock, the engine database and the two virtual
// structures. This is the least the access layer needs; the application database
// (opening, settings, methods, components) grows here with its own code.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/engine/DBQzTypes.h"

#include <memory>
#include <vector>

class CDBQzDatabase;
class CDBQzField;
class VDBQzTableProxy;
class VVirtualStructure;

class VQzDatabase {
public:
	explicit VQzDatabase(CDBQzDatabase* inEngineDatabase);
	virtual ~VQzDatabase();
	VQzDatabase(const VQzDatabase&) = delete;
	VQzDatabase& operator=(const VQzDatabase&) = delete;

	// Builds a proxy for every existing table, then links the subtables; false (and no
	// proxies) when a link fails.
	bool BuildTableProxies();

	CDBQzDatabase* GetEngineDatabase() const { return fEngineDatabase.Get(); }

	// Proxy of a 1-based slot; null below 1, beyond the vector, or for an empty slot.
	VDBQzTableProxy* GetTableProxy(ulmo::sWORD inNumber) const;
	ulmo::sWORD CountTableSlots() const;
	// Next number after inNumber whose slot holds a proxy, 0 when none (0 gives the first).
	ulmo::sWORD GetNextTableNumber(ulmo::sWORD inNumber) const;

	// Brings every proxy in step with the engine's structure (also proxies of tables made
	// since the build); the engine fields the proxies drop are released after the lock.
	// Answers the number of field changes counted.
	ulmo::sLONG SyncStructure(bool inForce);
	// A table was deleted in the engine: its proxy is emptied, and stays in its slot.
	void TableDeleted(const ulmo::VUUID& inTableUUID);

	// Kind 1 (true) for code, kind 0 (false) for dialogs and lists.
	VVirtualStructure* GetVirtualStructure(bool inForCode) const;

	// The structure lock of all proxies of this database.
	ulmo::VCriticalSection& GetStructureLock() const { return fStructureLock; }

	// The process-wide host database (the open application's), null when none is open.
	static VQzDatabase* GetHostDatabase();
	static void SetHostDatabase(VQzDatabase* inDatabase);

private:
	ulmo::VRefPtr<CDBQzDatabase> fEngineDatabase;
	std::vector<std::unique_ptr<VDBQzTableProxy>> fProxies;	// slot i-1 holds table i
	std::unique_ptr<VVirtualStructure> fVirtualStructures[2];
	mutable ulmo::VCriticalSection fStructureLock;
};

// Scoped hold of a database's structure lock.
class VStructureLocker {
public:
	explicit VStructureLocker(const VQzDatabase* inDatabase);
	~VStructureLocker();
	VStructureLocker(const VStructureLocker&) = delete;
	VStructureLocker& operator=(const VStructureLocker&) = delete;

private:
	const VQzDatabase* fDatabase;
};
