// Sorts of a table's current selection by fields or expressions, each ascending unless the
// marker "<" follows it, and selections in the order of a field's index. The lines a sort
// command leaves are cleared by the next one. Without criteria 49 asks the sort editor
// (QueryEditorsSlot) and sorts by the lines accepted there.

#include "database/access/StructureAccess.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VQuerySettings.h"
#include "database/access/VSortLines.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/QueryEditors.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/TableCommandParams.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/FormulaParameters.h"
#include "language/registry/QueryParameters.h"
#include "language/registry/ResultSetters.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

#include <utility>

using namespace ulmo;

namespace {

// The sort lines were left by a sort command.
constexpr uBYTE kLinesOfSortCommand = 1;

// Sorts by the lines and moves to the first record; the lines stay marked as a sort command's.
bool RunSort(VDBTableContext& ioTable, VSortLines& ioLines)
{
	ioLines.SetFlag(kLinesOfSortCommand);
	if (ioLines.CountLines() == 0)
		return true;
	bool sorted = ioTable.SortSelection(ioLines);
	if (sorted)
		(void)ioTable.FirstRecord(0x03);
	return sorted;
}

// 49 and 1407.
void SortByCriteria(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	bool taken = false;
	VDBQzTableProxy* proxy = GetLeadingTableProxy(ioBlock, &taken);
	if (!taken && IsParamFieldRef(ioBlock, 1)) {
		sWORD field = 0;
		(void)GetParamFieldRef(ioBlock, 1, &proxy, &field);
	}
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	if (!table) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	VSortLines& lines = table->GetPendingSortLines();
	if (lines.GetFlag() == kLinesOfSortCommand)
		lines.Clear();
	bool trailingStar = false;
	if (!ReadSortCriteria(ioBlock, taken ? 2 : 1, lines, &trailingStar)) {
		lines.SetFlag(kLinesOfSortCommand);
		return;
	}
	// Without criteria 49 asks the sort editor; cancelled (or with no one to ask), nothing is
	// sorted and the command fails.
	if (lines.CountLines() == 0 && ioBlock.commandNumber == 49 && !QueryEditorsSlot().Get().EditSortOrder(table->GetTableProxy(), lines, kEditorVirtualStructure)) {
		lines.SetFlag(kLinesOfSortCommand);
		return;
	}
	success.Set(RunSort(*table, lines));
}

// 300: expressions (fields or formulas), each optionally followed by an order marker.
void SortByFormulas(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	if (ioBlock.count < 2) {
		RaiseCommandError(kErrorTooFewParameters, ioBlock);
		return;
	}
	bool taken = false;
	VDBTableContext* table = GetCommandTableContext(ioBlock, &taken);
	if (!table) {
		RaiseCommandError(kErrorNoTable, ioBlock);
		return;
	}
	VSortLines& lines = table->GetPendingSortLines();
	lines.Clear();
	lines.SetFlag(kLinesOfSortCommand);
	std::vector<VFormulaPart> parts;
	if (!ReadFormulasUntilSeparators(ioBlock, taken ? 2 : 1, parts)) {
		RaiseCommandError(kErrorInvalidExpression, ioBlock);
		return;
	}
	bool ok = true;
	for (VFormulaPart& part : parts) {
		MemHandle formula = std::exchange(part.fFormula, nullptr);
		if (!ok) {
			DisposeMemHandle(formula);
			continue;
		}
		if (part.fOperatorCode == kMarkerDescending || part.fOperatorCode == kMarkerAscending) {
			lines.SetLastDirection(part.fOperatorCode == kMarkerAscending ? 1 : 0);
			DisposeMemHandle(formula);
		} else if (part.fTokenCount == 1 && part.fFirstKind != TokenFieldRef) {
			DisposeMemHandle(formula);
			RaiseCommandError(kErrorInvalidExpression, ioBlock);
			ok = false;
		} else if (lines.CountLines() >= kMaxSortLines) {
			DisposeMemHandle(formula);
			RaiseCommandError(kErrorTooManySortLines, ioBlock);
			ok = false;
		} else if (!lines.AddFormula(ioBlock.frame->GetDatabase(), formula, 1, -1)) {
			RaiseCommandError(kErrorFieldRefused, ioBlock);
			ok = false;
		}
	}
	if (ok)
		success.Set(RunSort(*table, lines));
}

// 107: the older form, table first, field lines with optional titles and order signs.
void OrderByFields(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* proxy = nullptr;
	sWORD noField = 0;
	(void)GetParamTableRef(ioBlock, 1, &proxy, &noField);
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	if (!table)
		return;
	VSortLines lines;
	bool trailingStar = false;
	if (!ReadSortCriteria(ioBlock, 2, lines, &trailingStar))
		return;
	if (!lines.IsAllFieldsOf(table->GetTableProxy())) {
		RaiseCommandError(kErrorSortFieldOfAnotherTable, ioBlock);
		return;
	}
	if (lines.CountLines() > 0 && table->SortSelection(lines))
		(void)table->FirstRecord(0x03);
}

// 350: up to N records in the order of the field's index.
void SelectByIndexOrder(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	int32_t count = GetParamLong(ioBlock, 2);
	auto* table = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	uint8_t code = 0;
	bool descending = GetParamMarker(ioBlock, 3, &code) && code == kMarkerDescending;
	VQuerySettings settings;
	settings.SetLimit(count);
	success.Set(table->QueryByFieldIndex(GetCommandContext(ioBlock), field, descending, settings));
}

// 339: the distinct values of a field over the selection, with their counts on request.
void DistinctValues(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	uBYTE kind = GetFieldTypeAndLength(proxy, field, nullptr, true);
	if (kind == lkBlob) {
		RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return;
	}
	auto* table = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	VDataSource* array = GetParamDataSource(ioBlock, 2, false);
	VDataSource* counts = ioBlock.count >= 3 ? GetParamDataSource(ioBlock, 3, false) : nullptr;
	if (table && array && (ioBlock.count < 3 || counts))
		success.Set(table->GetDistinctValues(GetCommandContext(ioBlock), field, array, counts));
	else if (!HasPendingLanguageError(ioBlock))
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkUnicodeTextArray);
	if (array)
		array->Release();
	if (counts)
		counts->Release();
}

// 1395: the field's values of the selection as texts.
void TextValuesOfField(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	auto* table = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	VDataSource* array = GetParamDataSource(ioBlock, 2, false);
	if (table && array)
		success.Set(table->FillTextArrayFromField(GetCommandContext(ioBlock), field, array));
	else if (!HasPendingLanguageError(ioBlock))
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkUnicodeTextArray);
	if (array)
		array->Release();
}

// 1397: the distinct values at an attribute path of an object field.
void DistinctAttributeValues(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VDBQzTableProxy* proxy = nullptr;
	sWORD field = 0;
	if (!GetParamFieldRef(ioBlock, 1, &proxy, &field))
		return;
	VString text;
	GetParamString(ioBlock, 2, text);
	if (HasPendingLanguageError(ioBlock))
		return;
	std::vector<VString> path;
	SplitAttributePath(text, path);
	if (GetFieldTypeAndLength(proxy, field, nullptr, true) != lkObject || path.empty()) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	auto* table = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	VDataSource* array = GetParamDataSource(ioBlock, 3, false);
	if (table && array)
		success.Set(table->GetDistinctValues(GetCommandContext(ioBlock), field, path, array));
	else if (!HasPendingLanguageError(ioBlock))
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkUnicodeTextArray);
	if (array)
		array->Release();
}

} // namespace

const CommandRow kSortRows[] = {
	{ 49, &SortByCriteria, kCommandPreemptive },
	{ 1407, &SortByCriteria, kCommandPreemptive },
	{ 300, &SortByFormulas, kCommandPreemptive },
	{ 107, &OrderByFields, 0 },
	{ 350, &SelectByIndexOrder, kCommandPreemptive },
	{ 339, &DistinctValues, kCommandPreemptive },
	{ 1395, &TextValuesOfField, kCommandPreemptive },
	{ 1397, &DistinctAttributeValues, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(SortCommands, kSortRows);
