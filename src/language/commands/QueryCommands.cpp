// Queries from the language: criteria given one line per call (ending a call with "*" keeps
// the lines for the next), lines on attribute paths of object fields, formulas, the values
// of an array, a search for one value, and a formula applied to every selected record. The
// lines and the formula run as the table context's engine queries, values bound; the
// process's query settings say where the result goes. Without criteria a query by lines opens
// the query editor (QueryEditorsSlot), and fails when there is none or it is cancelled.

#include "database/access/StructureAccess.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VQueryLines.h"
#include "database/access/VQuerySettings.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/QueryEditors.h"
#include "language/commands/TableCommandParams.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/FormulaParameters.h"
#include "language/registry/QueryParameters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VValue.h"
#include "runtime/errors/LanguageErrors.h"

#include <memory>

using namespace ulmo;

namespace {

constexpr uint8_t kMarkerAnd = 8;
constexpr uint8_t kMarkerOr = 9;
constexpr uint8_t kMarkerExcept = 7;

// The conjunction of an optional marker right before the field: and without one.
bool GetOptionalFieldTypeMarker(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE* outConjunction)
{
	uint8_t code = 0;
	*outConjunction = kQueryAnd;
	if (!GetParamMarker(ioBlock, inNumber, &code) || code == 3)
		return false;
	switch (code) {
		case kMarkerOr: *outConjunction = kQueryOr; break;
		case kMarkerExcept: *outConjunction = kQueryExcept; break;
		case kMarkerAnd:
		default: *outConjunction = kQueryAnd; break;
	}
	return true;
}

bool IsQueryTextKind(uBYTE inKind)
{
	return inKind == lkPascalText || inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkUnicodeText;
}

// A text value parsed as the field's kind wants it; false when it is no such value.
bool ParseTextForKind(const VString& inText, uBYTE inKind, LanguageValue& outCell)
{
	std::string utf8 = inText.ToUTF8();
	char* end = nullptr;
	switch (inKind) {
		case lkReal: {
			double value = std::strtod(utf8.c_str(), &end);
			if (end == utf8.c_str())
				return false;
			InitLanguageValue(lkReal, 0, outCell);
			CellSet<double>(&outCell, kValueOffset, value);
			return true;
		}
		case lkInteger:
		case lkLongInteger:
		case lkInt64: {
			long long value = std::strtoll(utf8.c_str(), &end, 10);
			if (end == utf8.c_str())
				return false;
			StLanguageValue parsed;
			InitLanguageValue(lkReal, 0, parsed.Get());
			CellSet<double>(&parsed.Get(), kValueOffset, double(value));
			return ConvertLanguageValueToKind(parsed.Get(), outCell, inKind, 0, 0);
		}
		case lkBoolean: {
			bool truth = inText.EqualToString(VString("true"), false);
			if (!truth && !inText.EqualToString(VString("false"), false))
				return false;
			InitLanguageValue(lkBoolean, 0, outCell);
			CellSet<uint8_t>(&outCell, kValueOffset, truth ? 1 : 0);
			return true;
		}
		default: return false;
	}
}

} // namespace

bool ConvertQueryValueToFieldKind(const LanguageValue& inValue, VDBQzTableProxy* inTable, sWORD inField, LanguageValue& outCell)
{
	sWORD length = 0;
	uBYTE kind = GetFieldTypeAndLength(inTable, inField, &length, true);
	if (inValue.fKind == lkNull || kind == lkLegacyPicture || kind == lkPicture || kind == lkObject)
		return inValue.fKind != lkUndefined && DeepCopyLanguageValue(inValue, outCell, 0);
	if (inValue.fKind == lkUndefined)
		return false;
	if (ConvertLanguageValueToKind(inValue, outCell, kind, 0, 0))
		return true;
	VString text;
	return IsQueryTextKind(inValue.fKind) && LanguageValueToString(inValue, text) && ParseTextForKind(text, kind, outCell);
}

namespace {

// The formula's records into the settings' destination, its variables' values frozen first.
bool RunFormulaQuery(CommandCallBlock& ioBlock, VDBTableContext& ioTable, MemHandle inFormula, const VQuerySettings& inSettings)
{
	auto* engine = GetEngineTableContext(&ioTable);
	MemHandle frozen = nullptr;
	VLanguageParameterList cells(0, lkUndefined);
	int32_t count = 0;
	if (!engine || !FreezeFormulaValues(ioBlock, inFormula, &frozen, cells, &count))
		return false;
	LanguageValue** cellHandle = count > 0 ? reinterpret_cast<LanguageValue**>(cells.GetCells()) : nullptr;
	const bool ok = engine->QueryByFormula(GetCommandContext(ioBlock), frozen, count > 0 ? count : -1, cellHandle, inSettings);
	DisposeMemHandle(frozen);
	return ok;
}

// No criteria: the query editor asks for them (the destination chosen there kept in the
// process's settings); cancelled, or with nothing to ask, the query fails. The editor's
// restrict box starts as inRestrictShown.
bool RunQueryFromEditor(CommandCallBlock& ioBlock, VDBTableContext& ioTable, bool inInSelection, bool inRestrictShown)
{
	VQuerySettings* process = GetCommandQuerySettings(ioBlock);
	if (!process || !GetEngineTableContext(&ioTable))
		return false;
	MemHandle formula = nullptr;
	const bool accepted = QueryEditorsSlot().Get().RunQueryEditor(ioTable.GetTableProxy(), &formula, process, inRestrictShown);
	std::unique_ptr<void, void (*)(void*)> held(formula, [](void* inHandle) { DisposeMemHandle(static_cast<MemHandle>(inHandle)); });
	if (!accepted || !formula)
		return false;
	VQuerySettings settings(*process);
	if (inInSelection)
		settings.SetScope(kQueryWithinSelection);
	return RunFormulaQuery(ioBlock, ioTable, formula, settings);
}

// Runs the collected lines of the table into the process's destination and clears them,
// whatever the outcome; without lines the editor asks for the query.
bool RunQueryLines(CommandCallBlock& ioBlock, VDBTableContext& ioTable, bool inInSelection)
{
	VQueryLines& lines = ioTable.GetPendingQueryLines();
	if (lines.IsEmpty())
		return RunQueryFromEditor(ioBlock, ioTable, inInSelection, inInSelection);
	VQuerySettings* process = GetCommandQuerySettings(ioBlock);
	auto* engine = GetEngineTableContext(&ioTable);
	bool ok = false;
	if (!lines.IsEmpty() && process && engine) {
		VQuerySettings settings(*process);
		if (inInSelection)
			settings.SetScope(kQueryWithinSelection);
		ok = engine->QueryWithLines(GetCommandContext(ioBlock), lines, settings);
	}
	lines.Clear();
	return ok;
}

// 292: the query editor for the table (the default one without it), its query run into the
// process's destination over the whole table; its restrict box starts checked unless "*" is
// passed.
void QueryByEditor(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	bool taken = false;
	VDBTableContext* table = GetCommandTableContext(ioBlock, &taken);
	if (!table) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	const bool star = IsParamStar(ioBlock, taken ? 2 : 1);
	success.Set(RunQueryFromEditor(ioBlock, *table, false, !star));
}

// 277, 341 (lines) and 1331, 1424 (attribute paths).
void QueryByLine(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	const bool withPath = ioBlock.commandNumber == 1331 || ioBlock.commandNumber == 1424;
	const bool inSelection = ioBlock.commandNumber == 341 || ioBlock.commandNumber == 1424;
	bool taken = false;
	VDBTableContext* table = GetCommandTableContext(ioBlock, &taken);
	int32_t next = taken ? 2 : 1;
	uBYTE conjunction = kQueryAnd;
	if (GetOptionalFieldTypeMarker(ioBlock, next, &conjunction))
		++next;
	// Without a leading table and a default one, the field names the table.
	VDBQzTableProxy* fieldTable = nullptr;
	sWORD fieldNumber = 0;
	if (!table && GetParamFieldRef(ioBlock, next, &fieldTable, &fieldNumber, false))
		table = GetCommandTableContextOfProxy(ioBlock, fieldTable);
	if (!table)
		return;
	if (next > ioBlock.count) {
		success.Set(RunQueryLines(ioBlock, *table, inSelection));
		return;
	}
	if (ioBlock.count - next + 1 < (withPath ? 4 : 3)) {
		RaiseCommandError(kErrorInvalidExpression, ioBlock);
		return;
	}
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, next++, &proxy, &field))
		return;
	std::vector<VString> path;
	if (withPath) {
		VString text;
		GetParamString(ioBlock, next++, text);
		if (HasPendingLanguageError(ioBlock))
			return;
		SplitAttributePath(text, path);
		if (GetFieldTypeAndLength(proxy, field, nullptr, true) != lkObject || path.empty()) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return;
		}
	}
	uint8_t comparison = kQueryEqual;
	next = ReadQueryOperatorParam(ioBlock, next, &comparison);
	StLanguageValue value;
	GetParamValue(ioBlock, next++, value.Get());
	if (HasPendingLanguageError(ioBlock))
		return;
	// Attribute values keep their own kind.
	StLanguageValue converted;
	if (!withPath && !ConvertQueryValueToFieldKind(value.Get(), proxy, field, converted.Get())) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	table->GetPendingQueryLines().AddLine(proxy, field, comparison, conjunction, withPath ? value.Get() : converted.Get(), withPath ? &path : nullptr);
	if (IsParamStar(ioBlock, next)) {
		success.Set(true);
		return;
	}
	success.Set(RunQueryLines(ioBlock, *table, inSelection));
}

// 48, 207: the records for which the formula is true; 108: the same on a required table,
// over the whole table with default settings.
void QueryByFormulaCommand(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	bool taken = false;
	VDBTableContext* table = nullptr;
	if (ioBlock.commandNumber == 108) {
		VDBQzTableProxy* proxy = nullptr;
		sWORD noField = 0;
		(void)GetParamTableRef(ioBlock, 1, &proxy, &noField);
		table = GetCommandTableContextOfProxy(ioBlock, proxy);
		taken = true;
	} else {
		table = GetCommandTableContext(ioBlock, &taken);
	}
	auto* engine = GetEngineTableContext(table);
	VQuerySettings* process = GetCommandQuerySettings(ioBlock);
	if (!engine || !process)
		return;
	std::unique_ptr<void, void (*)(void*)> formula(GetParamFormula(ioBlock, taken ? 2 : 1), [](void* inHandle) { DisposeMemHandle(static_cast<MemHandle>(inHandle)); });
	// No criteria (the table alone gives an empty formula): the formula editor asks for them.
	if (!formula && ioBlock.commandNumber != 108 && !HasPendingLanguageError(ioBlock)) {
		MemHandle edited = nullptr;
		const bool accepted = QueryEditorsSlot().Get().EditFormula(table->GetTableProxy(), &edited, kFormulaPurposeQuery);
		formula.reset(edited);
		if (!accepted)
			return;
	}
	if (!formula)
		return;
	VQuerySettings settings(ioBlock.commandNumber == 108 ? VQuerySettings() : *process);
	if (ioBlock.commandNumber == 207)
		settings.SetScope(kQueryWithinSelection);
	success.Set(RunFormulaQuery(ioBlock, *table, static_cast<MemHandle>(formula.get()), settings));
}

// Whether an array of the kind holds values of a field of the kind.
bool ArrayMatchesField(uBYTE inArrayKind, uBYTE inFieldKind)
{
	switch (inArrayKind) {
		case lkRealArray: return inFieldKind == lkReal;
		case lkIntegerArray: return inFieldKind == lkInteger;
		case lkLongArray: return inFieldKind == lkLongInteger || inFieldKind == lkTime;
		case lkDateArray: return inFieldKind == lkDate;
		case lkTextArray:
		case lkFixedTextArray:
		case lkUnicodeTextArray: return IsQueryTextKind(inFieldKind);
		case lkBooleanArray: return inFieldKind == lkBoolean;
		case lkInt64Array: return inFieldKind == lkInt64;
		case lkTimeArray: return inFieldKind == lkTime;
		default: return false;
	}
}

void QueryByArray(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	auto* engine = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	VQuerySettings* process = GetCommandQuerySettings(ioBlock);
	if (!engine || !process)
		return;
	if (!ArrayMatchesField(GetParamKind(ioBlock, 2), GetFieldTypeAndLength(proxy, field, nullptr, true))) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	VDataSource* array = GetParamDataSource(ioBlock, 2, true);
	if (!array)
		return;
	VQuerySettings settings(*process);
	if (ioBlock.commandNumber == 1050)
		settings.SetScope(kQueryWithinSelection);
	success.Set(engine->QueryWithArray(GetCommandContext(ioBlock), field, array, settings));
	array->Release();
}

void FindInField(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, -1);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	StLanguageValue value;
	GetParamValue(ioBlock, 2, value.Get());
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	StLanguageValue converted;
	VValueSingle* searched = nullptr;
	if (!ConvertQueryValueToFieldKind(value.Get(), proxy, field, converted.Get()) || MakeVValueFromLanguageValue(converted.Get(), &searched) != 0 || !searched) {
		RaiseCommandError(kErrorFieldRefused, ioBlock);
		return;
	}
	std::unique_ptr<VValueSingle> ownedSearch(searched);
	VValueSingle* found = nullptr;
	sLONG number = -1;
	(void)table->FindInField(field, *searched, false, &found, &number);
	std::unique_ptr<VValueSingle> ownedFound(found);
	if (number >= 0 && found && IsQueryTextKind(GetFieldTypeAndLength(proxy, field, nullptr, true))) {
		// The value as the record stores it, with its own letter case.
		StLanguageValue stored;
		if (SetLanguageValueFromVValue(*found, stored.Get()) == 0) {
			if (VDataSource* source = GetParamDataSource(ioBlock, 2, false)) {
				int32_t result = source->SetValue(stored.Get(), 6);
				source->Release();
				ReportDataSourceError(ioBlock.frame, result, stored->fKind);
			}
		}
	}
	SetResultLong(ioBlock, number);
}

// 70 on the leading table, 73 on a required one: the formula on every selected record.
void ApplyFormula(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	bool taken = false;
	VDBTableContext* table = nullptr;
	if (ioBlock.commandNumber == 73) {
		VDBQzTableProxy* proxy = nullptr;
		sWORD noField = 0;
		(void)GetParamTableRef(ioBlock, 1, &proxy, &noField);
		table = GetCommandTableContextOfProxy(ioBlock, proxy);
		taken = true;
	} else {
		table = GetCommandTableContext(ioBlock, &taken);
	}
	auto* engine = GetEngineTableContext(table);
	if (!engine)
		return;
	MemHandle formula = GetParamFormula(ioBlock, taken ? 2 : 1);
	if (!formula)
		return;
	// The formula runs once a record: it may show no dialog (CheckCommandAllowedInProcessState).
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (context)
		context->BeginPerRecordExecution();
	success.Set(engine->ApplyFormulaToSelection(context, formula));
	if (context)
		context->EndPerRecordExecution();
	DisposeMemHandle(formula);
}

} // namespace

const CommandRow kQueryRows[] = {
	{ 277, &QueryByLine, kCommandPreemptive },
	{ 341, &QueryByLine, kCommandPreemptive },
	{ 292, &QueryByEditor, kCommandPreemptive },
	{ 1331, &QueryByLine, kCommandPreemptive },
	{ 1424, &QueryByLine, kCommandPreemptive },
	{ 48, &QueryByFormulaCommand, kCommandPreemptive },
	{ 207, &QueryByFormulaCommand, kCommandPreemptive },
	{ 108, &QueryByFormulaCommand, 0 },
	{ 644, &QueryByArray, kCommandPreemptive },
	{ 1050, &QueryByArray, kCommandPreemptive },
	{ 653, &FindInField, kCommandPreemptive },
	{ 70, &ApplyFormula, kCommandPreemptive },
	{ 73, &ApplyFormula, 0 },
};

QZ_REGISTER_COMMAND_ROWS(QueryCommands, kQueryRows);
