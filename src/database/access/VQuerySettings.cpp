/*
 * Holds where a query's result goes, how many records it may find, whether they are locked and
 * which records it searches, and turns this into engine query options. The setters move a change
 * counter. The destination variable is reference counted through the database language, and
 * ReplaceVariable is where that count is kept right. MakeQueryOptions reads the finished settings,
 * while MakeDefaultQueryOptions needs none.
 */
#include "database/access/VQuerySettings.h"

#include "database/access/VNamedSet.h"
#include "database/application/DatabaseLanguage.h"
#include "platform/engine/CDBQzQueryOptions.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"

#include <utility>

using namespace ulmo;

VQuerySettings::VQuerySettings() = default;

VQuerySettings::~VQuerySettings()
{
	ReplaceVariable(nullptr);
}

VQuerySettings::VQuerySettings(const VQuerySettings& inOther)
	: fDestination(inOther.fDestination)
	, fName(inOther.fName)
	, fLimit(inOther.fLimit)
	, fLock(inOther.fLock)
	, fScope(inOther.fScope)
{
	// Not copied in the initializer list, because this object needs its own reference to the
	// variable.
	ReplaceVariable(inOther.fVariable);
}

void VQuerySettings::ReplaceVariable(VDataSource* inVariable)
{
	if (inVariable == fVariable)
		return;
	IDatabaseLanguage& language = GetDatabaseLanguage();
	// The new variable is retained before the old one is released, so nothing the new one depends
	// on can vanish in between. Null on either side is skipped.
	if (inVariable)
		language.RetainDataSource(inVariable);
	if (VDataSource* old = std::exchange(fVariable, inVariable))
		language.ReleaseDataSource(old);
}

uBYTE VQuerySettings::GetDestination(VDataSource** outVariable, VString* outName) const
{
	// Name and variable are handed out only for destinations that use them, so a leftover from an
	// earlier destination does not show.
	if (outVariable)
		*outVariable = fDestination == kQueryToVariable ? fVariable : nullptr;
	if (outName) {
		if (fDestination == kQueryToSet || fDestination == kQueryToNamedSelection)
			*outName = fName;
		else
			outName->Clear();
	}
	return fDestination;
}

void VQuerySettings::SetDestinationCode(uBYTE inDestination)
{
	// An unknown code falls back to the current selection. The name and variable stay as they are.
	fDestination = inDestination <= kQueryToVariable ? inDestination : uBYTE(kQueryToSelection);
	++fChangeCount;
}

void VQuerySettings::SetDestinationToSelection()
{
	ReplaceVariable(nullptr);
	fDestination = kQueryToSelection;
	fName.Clear();
	++fChangeCount;
}

void VQuerySettings::SetDestinationToSet(const VString& inName)
{
	ReplaceVariable(nullptr);
	fDestination = kQueryToSet;
	fName = inName;
	++fChangeCount;
}

void VQuerySettings::SetDestinationToNamedSelection(const VString& inName)
{
	ReplaceVariable(nullptr);
	fDestination = kQueryToNamedSelection;
	fName = inName;
	++fChangeCount;
}

void VQuerySettings::SetDestinationToVariable(VDataSource* inVariable)
{
	fDestination = kQueryToVariable;
	ReplaceVariable(inVariable);
	fName.Clear();
	++fChangeCount;
}

void VQuerySettings::SetLimit(sLONG inLimit)
{
	fLimit = inLimit;
	++fChangeCount;
}

void VQuerySettings::SetLock(bool inLock)
{
	fLock = inLock ? 1 : 0;
	++fChangeCount;
}

void VQuerySettings::SetScope(uBYTE inScope)
{
	fScope = inScope;
	++fChangeCount;
}

void VQuerySettings::Reset()
{
	// The stored name is kept, but GetDestination gives an empty one for this destination.
	fDestination = kQueryToSelection;
	fLimit = 0;
	fLock = 0;
	fScope = kQueryWholeTable;
	ReplaceVariable(nullptr);
}

bool VQuerySettings::SearchesMissingSelection(const CDBQzSelection* inCurrentSelection) const
{
	return (fScope == kQueryWithinSelection || fScope == kQueryRemoveFromSelection) && !inCurrentSelection;
}

CDBQzQueryOptions* MakeQueryOptions(const VQuerySettings& inSettings, CDBQzTable* inTable, const VNamedSet* inCurrentSelection, bool inReadOnly)
{
	if (!inTable)
		return nullptr;
	VRefPtr<CDBQzQueryOptions> options(new CDBQzQueryOptions(inTable->GetDatabase()), false);
	uBYTE scope = inSettings.GetScope();
	// The search is limited to a copy of the current selection, so later changes to that set do
	// not reach the filter. With no selection no filter is set; SearchesMissingSelection tests for
	// that case.
	if ((scope == kQueryWithinSelection || scope == kQueryRemoveFromSelection) && inCurrentSelection) {
		VError err = VE_OK;
		VRefPtr<CDBQzSet> filter(inCurrentSelection->CloneEngineSet(&err), false);
		// Without its filter the query would search the whole table, so no options are given at
		// all.
		if (!filter)
			return nullptr;
		options->SetFilter(filter.Get());
	}
	options->SetLimit(sLONG8(inSettings.GetLimit()));
	options->SetLockMode(inSettings.GetLock() ? 3 : 0);
	options->SetWantsWritable(!inReadOnly);
	options->SetKeepsLockedRecords(inSettings.GetLock());
	// Removing from or adding to the selection needs the old records as well as the found ones,
	// which changes the result mode below. For a variable, adding gives mode 6 and a whole-table
	// search 4; a set gets mode 2 whatever the scope.
	bool combines = scope == kQueryRemoveFromSelection || scope == kQueryAddToSelection;
	switch (inSettings.GetDestination(nullptr, nullptr)) {
		case kQueryToSelection:
			options->SetResultMode(combines ? 3 : 1);
			options->SetToCurrentSelection(true);
			break;
		case kQueryToSet:
			options->SetResultMode(2);
			options->SetToCurrentSelection(false);
			break;
		case kQueryToNamedSelection:
			options->SetResultMode(combines ? 3 : 1);
			options->SetToCurrentSelection(false);
			break;
		case kQueryToVariable:
			options->SetResultMode(combines ? 6 : 4);
			options->SetToCurrentSelection(false);
			break;
		default:
			break;
	}
	// The caller receives the reference; on the early return above, the pointer releases the
	// options itself.
	return options.Forget();
}

// Matches what MakeQueryOptions chooses for an unlocked whole-table search into the current
// selection, except that the limit is left as the constructor set it. The caller owns the result.
CDBQzQueryOptions* MakeDefaultQueryOptions(CDBQzTable* inTable, bool inReadOnly)
{
	if (!inTable)
		return nullptr;
	auto* options = new CDBQzQueryOptions(inTable->GetDatabase());
	options->SetLockMode(0);
	options->SetKeepsLockedRecords(false);
	options->SetResultMode(1);
	options->SetToCurrentSelection(true);
	options->SetWantsWritable(!inReadOnly);
	return options;
}
