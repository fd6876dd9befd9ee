#pragma once

// The tables a user of the database worked with most recently in user mode, most recent
// first (at most 15), kept across openings as resource 'MUTt' of the structure with the id
// minus the user's number: a 32-bit little-endian table number an entry. A stored content
// whose size is not a multiple of 4 is ignored.

#include "platform/base/VTypes.h"

#include <cstdint>
#include <set>
#include <vector>

class CPseudoResContainer;
class VQzDatabase;

// The tables of the database as the list sees them.
class IRecentTablesStructure {
public:
	virtual ~IRecentTablesStructure() = default;
	virtual ulmo::sWORD CountTables() const = 0;
	// Exists and is not in the trash; with inVisible also shown to the user.
	virtual bool IsUsableTable(ulmo::sWORD inTable, bool inVisible) const = 0;
	// Changes whenever a table is added, removed or trashed.
	virtual ulmo::uLONG GetStructureStamp() const = 0;
};

// The open database's tables, through its table proxies.
class VDatabaseRecentTablesStructure final : public IRecentTablesStructure {
public:
	explicit VDatabaseRecentTablesStructure(VQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{
	}
	ulmo::sWORD CountTables() const override;
	bool IsUsableTable(ulmo::sWORD inTable, bool inVisible) const override;
	ulmo::uLONG GetStructureStamp() const override;

private:
	VQzDatabase* fDatabase;
};

class VQzRecentTables {
public:
	static constexpr size_t kMaxTables = 15;

	// Registers itself as the instance GetRecentTables answers while it lives.
	VQzRecentTables();
	~VQzRecentTables();
	VQzRecentTables(const VQzRecentTables&) = delete;
	VQzRecentTables& operator=(const VQzRecentTables&) = delete;

	// The stored list of the user, its tables that are gone or trashed left out; the known
	// tables are those of the structure now.
	void LoadRecentTables(CPseudoResContainer* inResources, ulmo::sLONG inUser, const IRecentTablesStructure& inStructure);
	// An empty list removes the resource.
	void SaveRecentTables(CPseudoResContainer* inResources, ulmo::sLONG inUser) const;
	// The table to the front (nothing below 1, or when it is first already).
	void TouchRecentTable(ulmo::sWORD inTable);
	// On a structure change the gone and trashed tables leave and the new visible ones come
	// to the front; then the current table is touched. True when the list changed.
	bool UpdateRecentTables(const IRecentTablesStructure& inStructure, ulmo::sWORD inCurrentTable);
	// 1-based; 0 outside the list.
	ulmo::sWORD GetNthRecentTable(size_t inIndex) const;
	const std::vector<ulmo::sWORD>& GetTables() const { return fTables; }
	ulmo::uLONG GetChangeCount() const { return fChanges; }

private:
	void PutFirst(ulmo::sWORD inTable);

	std::vector<ulmo::sWORD> fTables;
	std::set<ulmo::sWORD> fKnownTables;
	ulmo::uLONG fStructureStamp = 0;
	ulmo::uLONG fChanges = 0;
};

// The instance user mode keeps while it runs; null otherwise.
VQzRecentTables* GetRecentTables();
// A copy of its list; empty without one.
std::vector<ulmo::sWORD> CopyRecentTables();
