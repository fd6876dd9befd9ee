#pragma once

// Where a query of a table context delivers its result, and how: the settings every query
// operation receives, and the result the engine hands back.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

struct LanguageValue;
class CDBQzRecord;
class CDBQzSelection;
class CDBQzSet;

enum QueryDestination : ulmo::uBYTE {
	kQueryToCurrentSelection = 0,
	kQueryToNamedSet = 1,
	kQueryToNamedSelection = 2,
	kQueryToCount = 3
};

enum QueryMode : ulmo::uBYTE {
	kQueryReplace = 0,	// the result replaces the current selection
	kQueryInSelection = 1,	// only the current selection is searched
	kQueryRemoveFromSelection = 2,	// the records found leave the current selection
	kQueryAddToSelection = 3	// the records found join the current selection
};

struct VQuerySettings {
	ulmo::uBYTE fDestination = kQueryToCurrentSelection;
	ulmo::VString fDestinationName;	// the named set or selection
	LanguageValue* fCountVariable = nullptr;	// receives the count as a long (not owned)
	ulmo::uBYTE fMode = kQueryReplace;
	ulmo::sLONG fLimit = 0;	// 0: none
	bool fStoreLocked = false;	// the records found locked become "LockedSet"

	// Modes 1 and 2 search the current selection: without one nothing is searched.
	bool SearchesSelection() const { return fMode == kQueryInSelection || fMode == kQueryRemoveFromSelection; }
};

// What a query found: a selection or a set (or both), the records it found locked, and the
// record that came with it; any may be null. Users include the engine headers of the four.
struct VQueryResult {
	ulmo::VRefPtr<CDBQzSelection> fSelection;
	ulmo::VRefPtr<CDBQzSet> fSet;
	ulmo::VRefPtr<CDBQzSet> fLocked;
	ulmo::VRefPtr<CDBQzRecord> fRecord;
};
