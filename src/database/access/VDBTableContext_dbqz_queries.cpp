/*
 * Runs the table's queries, sorts and statistics and delivers what they find. Lines, values and
 * arrays become an engine query that RunQueryToDestination executes; a formula the engine does not
 * take goes through QueryByWalk, which makes each candidate the current record and evaluates the
 * formula on it. Both paths fill a VQueryResult and end in ApplyQueryDestination, which first
 * combines it with the current selection if the scope says so, then cuts it to the limit, then
 * writes the destination. A search within a selection that does not exist is delivered as an empty
 * result, so the destination is still written.
 */
#include "database/access/VDBTableContext_dbqz.h"

#include "database/access/CDBQzContextOwner.h"
#include "database/access/EngineQueryBuilding.h"
#include "database/access/FormulaExpressions.h"
#include "database/access/NamedSets.h"
#include "database/access/TransferArray.h"
#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBRecord.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VQueryLines.h"
#include "database/access/VSortLines.h"
#include "database/application/DatabaseLanguage.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzSortingCriteria.h"
#include "platform/engine/CDBQzStatistics.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <atomic>
#include <memory>

using namespace ulmo;

namespace {

// Shared by the contexts of all tables, hence atomic. It is raised just before the engine is
// asked, so failed attempts count too.
std::atomic<sLONG8> sEngineQueries{ 0 };

// The message of the database-error list for a record that is not there.
constexpr sLONG kMissingRecordMessage = 22;

// The set of a result: its own, or one made from its selection; null when it has neither.
VRefPtr<CDBQzSet> SetOf(const VQueryResult& inResult, VError* outError)
{
	// The set is shared, not copied: changing what this returns would change the result itself.
	if (inResult.fSet)
		return inResult.fSet;
	if (inResult.fSelection)
		return VRefPtr<CDBQzSet>(inResult.fSelection->MakeSet(outError), false);
	return nullptr;
}

sLONG CountOf(const VQueryResult& inResult)
{
	// The selection is asked first. A result with neither part counts 0, which is what a variable
	// destination receives for an empty result.
	if (inResult.fSelection)
		return inResult.fSelection->GetCount();
	return inResult.fSet ? inResult.fSet->GetCount() : 0;
}

void SetLongCell(LanguageValue& ioCell, sLONG inValue)
{
	ClearLanguageValue(ioCell);
	ioCell.fKind = lkLongInteger;
	CellSet<int32_t>(&ioCell, kValueOffset, inValue);
}

void SetUndefinedCell(LanguageValue& ioCell)
{
	ClearLanguageValue(ioCell);
	ioCell.fKind = lkUndefined;
}

// The engine's statistic for the language's kind, 0 for kinds this path refuses. The sum of
// squares (kind 5) has its own engine code; the deviation and variance (6, 7) are refused.
sLONG StatisticCodeOf(sLONG inKind)
{
	switch (inKind) {
		case 1: return DBS_SUM;
		case 2: return DBS_AVERAGE;
		case 3: return DBS_MAXIMUM;
		case 4: return DBS_MINIMUM;
		case 5: return DBS_SUM_OF_SQUARES;
		case 8: return DBS_COUNT;
		default: return 0;
	}
}

// The records of the selection another context holds (retained set).
CDBQzSet* HeldElsewhere(CDBQzTable& inTable, CDBQzBaseContext* inContext, const CDBQzSelection& inSelection)
{
	// This only asks who holds the records and locks nothing. If another context holds 8 of the
	// records 3, 8 and 12, the set contains just 8. The caller takes over the reference.
	CDBQzSet* held = inTable.NewSet();
	CDBQzDatabase* database = inTable.GetDatabase();
	for (sLONG number : inSelection.GetRecordNumbers()) {
		if (database && database->GetRecordLocks().IsHeldByAnother(inTable.GetNumber(), number, inContext))
			held->Add(number);
	}
	return held;
}

} // namespace

sLONG8 VDBTableContext_dbqz_Table::CountEngineQueries()
{
	return sEngineQueries.load();
}

// --- Running queries

bool VDBTableContext_dbqz_Table::RunQueryToDestination(VDBLanguageContext* inContext, CDBQzQuery* inQuery, const VQuerySettings& inSettings)
{
	VQueryResult result;
	if (!inQuery || !fEngineTable)
		return false;
	// With no current selection there is nothing to search, and the MakeSet call below would go
	// through a null pointer. The empty result is delivered instead.
	if (inSettings.SearchesSelection() && !fSelection)
		return ApplyQueryDestination(inContext, inSettings, result);
	VError err = VE_OK;
	// Stays null for a search of the whole table; otherwise it restricts Execute to the records of
	// the current selection.
	VRefPtr<CDBQzSet> filter;
	if (inSettings.SearchesSelection()) {
		filter = VRefPtr<CDBQzSet>(fSelection->MakeSet(&err), false);
		if (err != VE_OK) {
			vThrowError(err);
			return false;
		}
	}
	++sEngineQueries;
	result.fSelection = VRefPtr<CDBQzSelection>(inQuery->Execute(GetEngineContext(), &err, filter.Get()), false);
	// The selection is dereferenced here, so the error has to be tested first. The records held by
	// others are reported in fLocked and stay in the result.
	if (err == VE_OK && inSettings.GetLock())
		result.fLocked = VRefPtr<CDBQzSet>(HeldElsewhere(*fEngineTable, GetEngineContext(), *result.fSelection), false);
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return ApplyQueryDestination(inContext, inSettings, result);
}

bool VDBTableContext_dbqz_Table::QueryWithLines(VDBLanguageContext* inContext, const VQueryLines& inLines, const VQuerySettings& inSettings)
{
	if (!fEngineTable)
		return false;
	// Lines holding a formula are a query by formula (the engine's or the walk).
	if (inLines.GetFormula())
		return QueryByFormula(inContext, inLines.GetFormula(), 0, nullptr, inSettings);
	// When no query can be built from the lines the answer is false and the destination is not
	// written.
	VRefPtr<CDBQzQuery> query(BuildEngineQueryFromQueryLines(inContext, inLines, fEngineTable.Get()), false);
	return query && RunQueryToDestination(inContext, query.Get(), inSettings);
}

bool VDBTableContext_dbqz_Table::QueryWithValues(VDBLanguageContext* inContext, sWORD inField, const std::vector<const VValueSingle*>& inValues, const VQuerySettings& inSettings)
{
	VRefPtr<CDBQzField> field(fEngineTable ? fEngineTable->RetainField(inField) : nullptr, false);
	if (!field)
		return false;
	// No value finds nothing, without asking the engine.
	if (inValues.empty()) {
		// The empty result still goes through the destination: a variable gets 0 and a replaced
		// selection becomes empty, while a scope that adds or removes works with nothing found.
		VQueryResult empty;
		return ApplyQueryDestination(inContext, inSettings, empty);
	}
	VRefPtr<CDBQzQuery> query(new CDBQzQuery(fEngineTable.Get()), false);
	VError err = VE_OK;
	// The values 10, 20 and 30 give: criterion 10, OR, criterion 20, OR, criterion 30. The OR
	// precedes each value but the first, and the first error ends the loop so that a half-built
	// query is not run.
	for (size_t i = 0; i < inValues.size() && err == VE_OK; ++i) {
		if (i > 0)
			err = query->AddConjunction(DBQ_OR);
		if (err == VE_OK)
			err = query->AddCriterion(field.Get(), DBQ_LIKE_EQUAL, *inValues[i]);
	}
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return RunQueryToDestination(inContext, query.Get(), inSettings);
}

bool VDBTableContext_dbqz_Table::QueryWithTableCriterion(VDBLanguageContext* inContext, const VValueSingle& inValue, const VQuerySettings& inSettings)
{
	if (!fEngineTable)
		return false;
	VRefPtr<CDBQzQuery> query(fEngineTable->NewQuery(), false);
	// A criterion the engine refuses answers false without throwing an error, unlike in
	// QueryWithValues.
	if (query->SetValueCriterion(inValue, VString(), 0, fEngineTable->GetQueryOperand(), 0) != VE_OK)
		return false;
	return RunQueryToDestination(inContext, query.Get(), inSettings);
}

bool VDBTableContext_dbqz_Table::QueryWithArray(VDBLanguageContext* inContext, sWORD inField, VDataSource* inArray, const VQuerySettings& inSettings)
{
	if (!inArray)
		return false;
	std::unique_ptr<ITransferArray> array = GetDatabaseLanguage().OpenArray(inArray);
	if (!array)
		return false;
	int32_t count = array->GetArraySize();
	// owned keeps the converted values alive until QueryWithValues has returned; values lists the
	// same objects as the plain pointers that call takes.
	std::vector<std::unique_ptr<VValueSingle>> owned;
	std::vector<const VValueSingle*> values;
	// Elements are numbered from 1. A single element that cannot be read or converted fails the
	// whole query before any search.
	for (int32_t i = 1; i <= count; ++i) {
		StLanguageValue element;
		VValueSingle* value = nullptr;
		// The value has not reached owned yet, so whatever a failed conversion left behind must be
		// deleted here; deleting null does nothing.
		if (array->GetElementValue(i, *element) != 0 || MakeVValueFromLanguageValue(*element, &value) != 0 || !value) {
			delete value;
			return false;
		}
		owned.emplace_back(value);
		values.push_back(value);
	}
	return QueryWithValues(inContext, inField, values, inSettings);
}

bool VDBTableContext_dbqz_Table::QueryByFieldIndex(VDBLanguageContext* inContext, sWORD inField, bool inDescending, const VQuerySettings& inSettings)
{
	VRefPtr<CDBQzField> field(fEngineTable ? fEngineTable->RetainField(inField) : nullptr, false);
	// The index is only a condition here, since the order itself comes from a sort on the field.
	// Without the field or an index the answer is true and the destination is not written.
	VRefPtr<CDBQzIndex> index(field ? field->RetainIndex(true) : nullptr, false);
	if (!index)
		return true;
	VQueryResult result;
	if (inSettings.SearchesSelection() && !fSelection)
		return ApplyQueryDestination(inContext, inSettings, result);
	// A clone is sorted, because the result may go to a set, a named selection or a variable, and
	// the current selection must then keep its order.
	ErrorOr<VRefPtr<CDBQzSelection>> searched = inSettings.SearchesSelection() ? fSelection->Clone() : fEngineTable->SelectAllRecords(GetEngineContext());
	VError err = searched.GetError();
	result.fSelection = searched.ValueOr(nullptr);
	if (err == VE_OK) {
		// The index's order: texts by the database's collation.
		VRefPtr<CDBQzSortingCriteria> order(new CDBQzSortingCriteria(fEngineTable.Get()), false);
		// The order decides what a limit keeps. For the values 5, 9, 1 and 7, descending with a
		// limit of 3 leaves 9, 7 and 5, as long as the scope does not combine the result with the
		// current selection.
		err = order->AddField(field.Get(), nullptr, !inDescending);
		++sEngineQueries;
		if (err == VE_OK)
			err = order->Sort(GetEngineContext(), result.fSelection.Get());
	}
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	return ApplyQueryDestination(inContext, inSettings, result);
}

bool VDBTableContext_dbqz_Table::QueryByWalk(VDBLanguageContext* inContext, const std::function<bool(CDBQzRecord&, bool& outFailed)>& inMatches, const VQuerySettings& inSettings)
{
	VQueryResult result;
	if (!fEngineTable)
		return false;
	if (inSettings.SearchesSelection() && !fSelection)
		return ApplyQueryDestination(inContext, inSettings, result);
	VError err = VE_OK;
	// A search in the selection walks fSelection itself, not a copy, so the formula can change
	// what is being walked; the change number below detects that.
	VRefPtr<CDBQzSelection> candidates;
	if (inSettings.SearchesSelection())
		candidates = fSelection;
	else if (ErrorOr<VRefPtr<CDBQzSelection>> all = fEngineTable->SelectAllRecords(GetEngineContext()))
		candidates = all.ReleaseValue();
	else
		err = all.GetError();
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	// The caller's current record is put aside, because each candidate takes its place, and
	// PopRecord brings it back. Leave the loop by break, not by return, or PopRecord and
	// EndReadPass would be missed.
	PushRecord();
	VRefPtr<CDBQzSet> found(fEngineTable->NewSet(), false);
	if (inSettings.GetLock())
		result.fLocked = VRefPtr<CDBQzSet>(fEngineTable->NewSet(), false);
	uLONG change = candidates->GetChangeNumber();
	// The walk may stop at the limit only when the records it found first are those the
	// limit keeps: all records or a selection in record order searched for a new
	// selection. Removed or added records must all be found.
	const std::vector<sLONG>& order = candidates->GetRecordNumbers();
	// With a limit of 2, a selection in the order 9, 2, 5 is walked to its end and cut later,
	// while one in the order 2, 5, 9 may stop at the second match. A limit of 0 or less means
	// none.
	bool stopAtLimit = inSettings.GetLimit() > 0 && (inSettings.GetScope() == kQueryWholeTable || (inSettings.GetScope() == kQueryWithinSelection && std::is_sorted(order.begin(), order.end())));
	sLONG foundCount = 0;
	bool ok = true;
	CDBQzBaseContext* engine = GetEngineContext();
	engine->BeginReadPass();
	for (sLONG i = 0; ok && i < candidates->GetCount() && (!stopAtLimit || foundCount < inSettings.GetLimit()); ++i) {
		sLONG number = candidates->GetRecordNumber(i);
		// The record is asked for with a lock only when the settings want one. A record that
		// cannot be loaded fails the whole query, and nothing is delivered.
		VRefPtr<CDBQzRecord> record = fEngineTable->LoadRecord(engine, number, inSettings.GetLock()).ValueOr(nullptr);
		if (!record) {
			RaiseDatabaseError(inContext, kMissingRecordMessage, kErrorRecordNotFound, GetTableNumber(), number);
			ok = false;
			break;
		}
		// The formula reads the candidate as the table's current record.
		SetCurrentRecordAt(fPosition, record.Get());
		bool failed = false;
		bool matches = inMatches(*record, failed);
		// A failed formula gives up the query; a formula that is merely false passes on to the
		// next record.
		if (failed) {
			ok = false;
			break;
		}
		if (matches) {
			found->Add(number);
			++foundCount;
			// Found records another process holds are collected; the walk goes on.
			if (inSettings.GetLock() && record->IsReadOnly())
				result.fLocked->Add(number);
		}
		// The index i fits only the selection as it was at the start. After a change the next step
		// could skip or repeat a record, so the walk ends with false.
		if (candidates->GetChangeNumber() != change)
			ok = false;
	}
	engine->EndReadPass();
	PopRecord();
	if (!ok)
		return false;
	// The result carries both forms: a set destination stores the set directly, the others use the
	// selection.
	result.fSet = found;
	result.fSelection = VRefPtr<CDBQzSelection>(found->MakeSelection(), false);
	return ApplyQueryDestination(inContext, inSettings, result);
}

bool VDBTableContext_dbqz_Table::QueryByFormula(VDBLanguageContext* inContext, MemHandle inFormula, int32_t inCount, LanguageValue** inCells, const VQuerySettings& inSettings)
{
	if (!inContext || !inFormula || !fEngineTable)
		return false;
	if (inSettings.SearchesSelection() && !fSelection) {
		VQueryResult empty;
		return ApplyQueryDestination(inContext, inSettings, empty);
	}
	if (EngineRunsFormulasOf(inContext, inCount, inCells)) {
		IDatabaseLanguage& language = GetDatabaseLanguage();
		// Building the query can evaluate operands in the language. Only an error that appears
		// meanwhile (0 before, not 0 after) stops the query; one that was already there says
		// nothing about the building, and the walk is tried.
		int16_t errorBefore = language.GetLanguageErrorCode(inContext);
		VRefPtr<CDBQzQuery> query(BuildEngineQueryFromFormula(inContext, inFormula, inCount, inCells, fEngineTable.Get()), false);
		if (query) {
			// The formula's criteria find what the language finds.
			query->SetLanguageComparisons(true);
			return RunQueryToDestination(inContext, query.Get(), inSettings);
		}
		// An operand evaluated once failed in the language: the walk would only fail again.
		if (errorBefore == 0 && language.GetLanguageErrorCode(inContext) != 0)
			return false;
	}
	// A count of -1 tells ExecuteFormula that there are no parameter cells at all, as distinct
	// from a list with 0 of them.
	int32_t count = inCells ? inCount : -1;
	IFormulaExpressions& formulas = FormulaExpressionsSlot().Get();
	return QueryByWalk(
		inContext, [&](CDBQzRecord&, bool& outFailed) {
			StLanguageValue result;
			if (formulas.ExecuteFormula(inContext, inFormula, GetTableProxy(), 0, &*result, count, inCells) != 0) {
				outFailed = true;
				return false;
			}
			// Only a Boolean true matches. A formula that yields a number or a text is not treated
			// as a failure; its record is just not found.
			return result->fKind == lkBoolean && result->fPayload[0] != 0;
		},
		inSettings);
}

bool VDBTableContext_dbqz_Table::EngineRunsFormulasOf(VDBLanguageContext* inContext, int32_t inCount, LanguageValue** inCells) const
{
	// Expression criteria run their code in the language context the engine context leads
	// back to: it must be the caller's.
	VDBLanguageContext* owner = GetEngineContextLanguage(GetEngineContext());
	IDatabaseLanguage& language = GetDatabaseLanguage();
	if (!owner || language.GetEffectiveContext(owner) != language.GetEffectiveContext(inContext))
		return false;
	// Pointers and objects among the parameters keep the formula in the walk.
	for (int32_t i = 1; inCells && *inCells && i <= inCount; ++i) {
		// Parameters are read from index 1 up to inCount. A pointer or object cell that is empty
		// does not keep the formula out of the engine.
		const LanguageValue& cell = (*inCells)[i];
		if ((cell.fKind == lkPointer && GetCellPointer(cell)) || (cell.fKind == lkObject && GetCellReference(cell)))
			return false;
	}
	return true;
}

// --- Delivering results

bool VDBTableContext_dbqz_Table::ApplyQueryDestination(VDBLanguageContext* inContext, const VQuerySettings& inSettings, VQueryResult& ioResult)
{
	VDataSource* variable = nullptr;
	VString name;
	uBYTE destination = inSettings.GetDestination(&variable, &name);
	if (!fEngineTable)
		return false;
	VError err = VE_OK;
	// Combining comes before the limit and the destination, so both work on the combined records.
	// With 4, 9, 2 selected and 9, 12 found, removing leaves 4 and 2, while adding gives 2, 4, 9
	// and 12, the 9 once.
	if (inSettings.GetScope() == kQueryRemoveFromSelection || inSettings.GetScope() == kQueryAddToSelection) {
		VRefPtr<CDBQzSet> found = SetOf(ioResult, &err);
		VQueryResult combined;
		combined.fLocked = ioResult.fLocked;
		if (err == VE_OK && inSettings.GetScope() == kQueryRemoveFromSelection) {
			// The clone spares the current selection when the destination is something else.
			// Having no current selection counts as having an empty one.
			ErrorOr<VRefPtr<CDBQzSelection>> copy = fSelection ? fSelection->Clone() : VRefPtr<CDBQzSelection>(fEngineTable->NewSelection(), false);
			err = copy.GetError();
			combined.fSelection = copy.ValueOr(nullptr);
			if (err == VE_OK && found)
				combined.fSelection->RemoveSet(*found);
		} else if (err == VE_OK) {
			combined.fSet = fSelection ? VRefPtr<CDBQzSet>(fSelection->MakeSet(&err), false) : VRefPtr<CDBQzSet>(fEngineTable->NewSet(), false);
			if (err == VE_OK && found)
				err = combined.fSet->Union(*found);
			// Only these two destinations need a selection; a set can be stored as it is, and a
			// variable needs just the count.
			if (err == VE_OK && (destination == kQueryToSelection || destination == kQueryToNamedSelection)) {
				combined.fSelection = VRefPtr<CDBQzSelection>(combined.fSet->MakeSelection(), false);
				if (!combined.fSelection)
					err = VE_DBQZ_MEMORY_FULL;
			}
		}
		if (err != VE_OK) {
			vThrowError(err);
			return false;
		}
		// The record that came with the result stays when it is still in it.
		if (ioResult.fRecord && combined.fSelection && combined.fSelection->FindRecord(ioResult.fRecord->GetRecordNumber()) >= 0)
			combined.fRecord = ioResult.fRecord;
		ioResult = combined;
	}
	// With 120 records and a limit of 50 the selection is cut to 50. The set must go, since it
	// still holds all 120 and the set destination would prefer it; the result's record goes too if
	// it was cut off.
	if (inSettings.GetLimit() > 0 && CountOf(ioResult) > inSettings.GetLimit()) {
		if (!ioResult.fSelection)
			ioResult.fSelection = VRefPtr<CDBQzSelection>(ioResult.fSet->MakeSelection(), false);
		if (!ioResult.fSelection) {
			vThrowError(VE_DBQZ_MEMORY_FULL);
			return false;
		}
		ioResult.fSelection->Truncate(inSettings.GetLimit());
		ioResult.fSet = nullptr;
		if (ioResult.fRecord && ioResult.fSelection->FindRecord(ioResult.fRecord->GetRecordNumber()) < 0)
			ioResult.fRecord = nullptr;
	}
	sWORD table = GetTableProxy() ? GetTableProxy()->GetNumber() : fEngineTable->GetNumber();
	sWORD status = 0;
	switch (destination) {
		case kQueryToSelection: {
			// A result with neither set nor selection still installs a new, empty selection, so
			// finding nothing empties the current one.
			if (!ioResult.fSelection && ioResult.fSet)
				ioResult.fSelection = VRefPtr<CDBQzSelection>(ioResult.fSet->MakeSelection(), false);
			if (!ioResult.fSelection)
				ioResult.fSelection = VRefPtr<CDBQzSelection>(fEngineTable->NewSelection(), false);
			InstallSelection(ioResult.fSelection.Get(), ioResult.fRecord.Get(), 0);
			break;
		}
		case kQueryToSet:
			if (ioResult.fSet)
				status = StoreNamedSet(inContext, name, table, ioResult.fSet.Get(), -1, -1);
			else if (ioResult.fSelection)
				status = CreateNamedSetFromSelection(inContext, name, table, ioResult.fSelection.Get(), -1, -1);
			else
				status = StoreNamedSet(inContext, name, table, nullptr, -1, -1);
			break;
		case kQueryToNamedSelection: {
			VRefPtr<CDBQzSelection> selection = ioResult.fSelection;
			if (!selection && ioResult.fSet)
				selection = VRefPtr<CDBQzSelection>(ioResult.fSet->MakeSelection(), false);
			if (!selection)
				selection = VRefPtr<CDBQzSelection>(fEngineTable->NewSelection(), false);
			status = StoreNamedSelection(inContext, name, table, selection.Get(), 0, false);
			break;
		}
		case kQueryToVariable:
			if (variable)
				(void)GetDatabaseLanguage().WriteDataSourceLong(variable, CountOf(ioResult));
			break;
		default:
			return false;
	}
	// The locked set is stored after the destination, whatever status that gave, and is left alone
	// when no lock was asked for.
	if (inSettings.GetLock())
		StoreLockedSet(inContext, ioResult.fLocked.Get());
	return status == 0;
}

bool VDBTableContext_dbqz_Table::ApplySetToSelection(VDBLanguageContext* inContext, const VQuerySettings& inSettings, CDBQzSet* inSet, CDBQzSet* inLocked)
{
	VQueryResult result;
	result.fSet = VRefPtr<CDBQzSet>(inSet);
	result.fLocked = VRefPtr<CDBQzSet>(inLocked);
	// The caller's settings stay as they are; a copy gets the new scope. An add or remove scope
	// left in place would combine the set with the current selection instead of delivering it.
	VQuerySettings settings = inSettings;
	settings.SetScope(kQueryWholeTable); // the set is the result as it stands
	return ApplyQueryDestination(inContext, settings, result);
}

// --- Finding a value

bool VDBTableContext_dbqz_Table::FindInField(sWORD inField, const VValueSingle& inValue, bool inInSelection, VValueSingle** outFound, sLONG* outRecordNumber)
{
	// Both outputs are reset before the first test, so after an answer of false the caller finds
	// null and -1.
	if (outFound)
		*outFound = nullptr;
	if (outRecordNumber)
		*outRecordNumber = -1;
	VRefPtr<CDBQzField> field(fEngineTable ? fEngineTable->RetainField(inField) : nullptr, false);
	if (!field || (inInSelection && !fSelection))
		return false;
	VRefPtr<CDBQzQuery> query(new CDBQzQuery(fEngineTable.Get()), false);
	VError err = query->AddCriterion(field.Get(), DBQ_LIKE_EQUAL, inValue);
	sLONG number = -1;
	if (err == VE_OK) {
		++sEngineQueries;
		if (inInSelection) {
			// The first in the selection's order.
			sLONG position = -1;
			// The position is an index into the selection, not a record number: position 2 in the
			// selection 40, 7, 15 stands for record 15.
			err = query->FindFirstInSelection(GetEngineContext(), *fSelection, &position);
			if (err == VE_OK && position >= 0)
				number = fSelection->GetRecordNumber(position);
		} else {
			VRefPtr<CDBQzSelection> found(query->Execute(GetEngineContext(), &err), false);
			if (found && found->GetCount() > 0)
				number = found->GetRecordNumber(0);
		}
	}
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	if (number < 0)
		return false;
	if (outFound) {
		// The record is released at the end of this block, so the caller gets a clone of its
		// value, which it must delete. If the record cannot be loaded the value stays null, though
		// the number is still returned.
		VRefPtr<CDBQzRecord> record = fEngineTable->LoadRecord(GetEngineContext(), number, false).ValueOr(nullptr);
		VValueSingle* value = record ? record->GetFieldValue(inField).ValueOr(nullptr) : nullptr;
		*outFound = value ? value->CloneSingle() : nullptr;
	}
	if (outRecordNumber)
		*outRecordNumber = number;
	return true;
}

// --- Sorting

bool VDBTableContext_dbqz_Table::SortSelection(const VSortLines& inLines)
{
	if (!fSelection || !fEngineTable)
		return true;
	// Field lines sort in SQL; formula lines, and lines of other tables, through the language.
	VRefPtr<CDBQzSortingCriteria> criteria(BuildEngineSortFromSortLines(inLines, GetTableProxy(), nullptr), false);
	if (!criteria)
		return false;
	// Sorting moves records but not their numbers, so the number leads back to the current one. If
	// it ends up at index 4, fPosition, which counts from 1, becomes 5; a number not found gives
	// 0.
	sLONG current = GetCurrentRecordNumber();
	VError err = criteria->Sort(GetEngineContext(), fSelection.Get());
	if (err != VE_OK) {
		vThrowError(err);
		return false;
	}
	if (current >= 0 && fPosition > 0)
		fPosition = fSelection->FindRecord(current) + 1;
	SetSelectionSortLines(inLines);
	return true;
}

// --- Statistics

bool VDBTableContext_dbqz_Table::ComputeStatistic(sWORD inField, sLONG inKind, CDBQzSelection* inSelection, LanguageValue& ioResult, sLONG inOption)
{
	if (!inSelection || !fEngineTable)
		return VDBTableContext::ComputeStatistic(inField, inKind, inSelection, ioResult, inOption);
	sLONG code = StatisticCodeOf(inKind);
	VRefPtr<CDBQzField> field(fEngineTable->RetainField(inField), false);
	VRefPtr<CDBQzStatistics> statistics(new CDBQzStatistics(fEngineTable.Get()), false);
	// Failures from here on leave the cell undefined, so that its earlier content cannot be taken
	// for a result.
	if (code == 0 || !field || statistics->Configure(field.Get(), code) != VE_OK) {
		SetUndefinedCell(ioResult);
		return false;
	}
	VError err = statistics->Compute(GetEngineContext(), inSelection);
	if (err != VE_OK) {
		vThrowError(err);
		SetUndefinedCell(ioResult);
		return false;
	}
	// The engine can finish without an error and still have no value, which also answers undefined
	// and false.
	const VValueSingle* value = statistics->GetValue();
	if (!value) {
		SetUndefinedCell(ioResult);
		return false;
	}
	if (code == DBS_COUNT) {
		SetLongCell(ioResult, value->GetLong());
		return true;
	}
	ClearLanguageValue(ioResult);
	return SetLanguageValueFromVValue(*value, ioResult) == 0;
}
