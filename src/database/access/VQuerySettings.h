#pragma once

// Where the result of a process's queries goes and how it combines with the current
// selection: the destination (current selection, a set, a named selection, or a count
// stored in a variable), the scope, a limit on the records and the query-and-lock flag.
// Every change made through the operations counts in the change count.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

class CDBQzQueryOptions;
class CDBQzRecord;
class CDBQzSelection;
class CDBQzSet;
class CDBQzTable;
class VDataSource;
class VNamedSet;

enum QueryDestination : ulmo::uBYTE {
	kQueryToSelection = 0,
	kQueryToSet = 1,
	kQueryToNamedSelection = 2,
	kQueryToVariable = 3 // the number of records found
};

enum QueryScope : ulmo::uBYTE {
	kQueryWholeTable = 0,
	kQueryWithinSelection = 1,
	kQueryRemoveFromSelection = 2,
	kQueryAddToSelection = 3
};

class VQuerySettings {
public:
	VQuerySettings();
	// One more reference to the variable; the copy's change count starts at 0.
	VQuerySettings(const VQuerySettings& inOther);
	VQuerySettings& operator=(const VQuerySettings&) = delete;
	~VQuerySettings();

	// outVariable (may be null) gets the variable of destination 3 (not retained), else
	// null; outName (may be null) the name of destinations 1 and 2, else empty.
	ulmo::uBYTE GetDestination(VDataSource** outVariable, ulmo::VString* outName) const;
	void SetDestinationToSelection();
	void SetDestinationToSet(const ulmo::VString& inName);
	void SetDestinationToNamedSelection(const ulmo::VString& inName);
	void SetDestinationToVariable(VDataSource* inVariable);
	// The destination code alone (the editors' choice): its set's name and variable stay.
	void SetDestinationCode(ulmo::uBYTE inDestination);

	ulmo::sLONG GetLimit() const { return fLimit; }
	void SetLimit(ulmo::sLONG inLimit);
	bool GetLock() const { return fLock != 0; }
	void SetLock(bool inLock);
	ulmo::uBYTE GetScope() const { return fScope; }
	void SetScope(ulmo::uBYTE inScope);
	ulmo::sLONG GetChangeCount() const { return fChangeCount; }

	// Destination, limit, lock and scope back to their start; name and change count stay.
	void Reset();
	// Scopes 1 and 2 search the current selection.
	bool SearchesSelection() const { return fScope == kQueryWithinSelection || fScope == kQueryRemoveFromSelection; }
	// A search within or removing from a selection the table does not have: nothing to search.
	bool SearchesMissingSelection(const CDBQzSelection* inCurrentSelection) const;

private:
	// The variable kept (one reference, through the language that made it), the old one let go.
	void ReplaceVariable(VDataSource* inVariable);

	ulmo::uBYTE fDestination = kQueryToSelection;
	ulmo::VString fName;
	VDataSource* fVariable = nullptr;
	ulmo::sLONG fLimit = 0;
	ulmo::sLONG fChangeCount = 0;
	ulmo::uBYTE fLock = 0;
	ulmo::uBYTE fScope = kQueryWholeTable;
};

// Engine query options (retained) for a query under the settings: the current selection
// filters the candidates when the scope searches within it or removes from it.
CDBQzQueryOptions* MakeQueryOptions(const VQuerySettings& inSettings, CDBQzTable* inTable, const VNamedSet* inCurrentSelection, bool inReadOnly);
CDBQzQueryOptions* MakeDefaultQueryOptions(CDBQzTable* inTable, bool inReadOnly);

// What a query found: a selection or a set (or both), the records it found locked, and the
// record that came with it; any may be null. Users include the engine headers of the four.
struct VQueryResult {
	ulmo::VRefPtr<CDBQzSelection> fSelection;
	ulmo::VRefPtr<CDBQzSet> fSet;
	ulmo::VRefPtr<CDBQzSet> fLocked;
	ulmo::VRefPtr<CDBQzRecord> fRecord;
};
