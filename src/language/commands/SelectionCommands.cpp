// Whole columns of a selection moved to and from arrays, and selections exchanged as JSON
// text. The array pairs of a call ending with "*" wait in the database context for the next
// call; the others run at once, then the pending pairs are cleared.

#include "database/access/ArrayTransfers.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SelectionJSON.h"
#include "language/commands/TableCommandParams.h"
#include "values/VQzPointer.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VJSONObject.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>

using namespace ulmo;

namespace {

// Adds the pairs from parameter inFirst on: (field, array) or, with inArrayFirst, (array,
// field). False when a pair was refused (its error raised). *outDeferred tells that the last
// parameter is the star.
template <class Settings>
bool AddTransferPairs(CommandCallBlock& ioBlock, Settings& ioSettings, int32_t inFirst, bool inArrayFirst, bool* outDeferred)
{
	*outDeferred = IsParamStar(ioBlock, ioBlock.count);
	// With the star the last parameter is left out of the pairs. From inFirst 1, a count of 5
	// ending in a star gives last 4 and the pairs (1, 2) and (3, 4). A call holding only the star
	// adds nothing and still returns true.
	int32_t last = *outDeferred ? ioBlock.count - 1 : ioBlock.count;
	for (int32_t n = inFirst; n + 1 <= last; n += 2) {
		int32_t fieldParam = inArrayFirst ? n + 1 : n;
		int32_t arrayParam = inArrayFirst ? n : n + 1;
		VDBQzTableProxy* table = nullptr;
		sWORD field = 0;
		if (!GetParamTableRef(ioBlock, fieldParam, &table, &field))
			return false;
		// The last argument comes out equal to inArrayFirst: false when the array will be filled
		// from records, true when its elements are read.
		VDataSource* array = GetParamDataSource(ioBlock, arrayParam, !inArrayFirst ? false : true);
		sWORD code = ioSettings.AddPair(array, table, field);
		// The reference from GetParamDataSource is given up before the code is looked at, so
		// neither way out of the loop leaks it. The settings live on after a starred call and
		// can't count on this reference.
		if (array)
			array->Release();
		if (code != 0) {
			RaiseCommandError(code, ioBlock);
			return false;
		}
	}
	return true;
}

// 260 (the whole selection) and 368 (a range of positions).
void SelectionToArrays(CommandCallBlock& ioBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	if (!database)
		return;
	VSelectionToArraySettings& settings = database->GetSelectionToArraySettings();
	// These defaults serve 260: first 0 with last -1 stands for the whole selection, and the pairs
	// start at parameter 1.
	int32_t first = 0, last = -1, pairs = 1;
	if (ioBlock.commandNumber == 368) {
		int32_t from = GetParamLong(ioBlock, 1);
		int32_t to = GetParamLong(ioBlock, 2);
		if (HasPendingLanguageError(ioBlock))
			return;
		// Positions count from 1 in the call and from 0 here: 3 to 5 becomes 2 to 4. A start below
		// 1 becomes 0, and an end before the start is raised to it, so 5 to 2 gives 4 to 4, one
		// record. As last can't fall below 0 here, a range is not taken for the whole selection.
		first = std::max(from - 1, 0);
		last = std::max(to - 1, first);
		pairs = 3;
	}
	bool deferred = false;
	if (!AddTransferPairs(ioBlock, settings, pairs, false, &deferred)) {
		// One refused pair drops the whole batch, the pairs of earlier starred calls included.
		settings.Clear();
		return;
	}
	// The pairs stay in the database context. The range of this call is not kept with them; the
	// call that runs them supplies its own first and last.
	if (deferred)
		return;
	// The pairs' table decides how far a range reaches: a last position past the end is the
	// last record, and an empty selection gives empty arrays.
	(void)settings.Execute(GetCommandContext(ioBlock), first, last);
	settings.Clear();
}

// The reverse of SelectionToArrays, with the array ahead of its field in each pair. It uses a
// settings object of its own, so pairs waiting for one direction don't mix with those of the
// other.
void ArraysToSelection(CommandCallBlock& ioBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	if (!database)
		return;
	VArrayToSelectionSettings& settings = database->GetArrayToSelectionSettings();
	bool deferred = false;
	if (!AddTransferPairs(ioBlock, settings, 1, true, &deferred)) {
		settings.Clear();
		return;
	}
	if (deferred)
		return;
	(void)settings.Execute(GetCommandContext(ioBlock), 1, 0);
	settings.Clear();
}

void SelectionAsJSONText(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	// An empty result is set first, so each early return below leaves an empty text and not an
	// unset one.
	SetResultString(ioBlock, VString());
	if (!IsParamTableRef(ioBlock, 1)) {
		RaiseCommandError(kErrorTableExpected, ioBlock);
		return;
	}
	VDBQzTableProxy* proxy = nullptr;
	sWORD noField = 0;
	(void)GetParamTableRef(ioBlock, 1, &proxy, &noField);
	auto* table = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	if (!table)
		return;
	VRefPtr<VJSONObject> templateObject;
	// Only a call of exactly two parameters can bring its own template. The field test comes
	// first, so a reference to a field that holds objects goes to the loop below as a field.
	if (ioBlock.count == 2 && !IsParamFieldRef(ioBlock, 2) && GetParamKind(ioBlock, 2) == lkObject) {
		templateObject = VRefPtr<VJSONObject>(GetParamObject(ioBlock, 2, false), false);
		if (!templateObject)
			return;
	} else {
		// With the table alone the template covers the table's fields and the loop does not run;
		// otherwise it starts empty and gets one property per named field.
		templateObject = VRefPtr<VJSONObject>(ioBlock.count == 1 ? MakeSelectionTemplate(proxy) : new VJSONObject(), false);
		for (int32_t n = 2; n <= ioBlock.count; ++n) {
			VDBQzTableProxy* fieldTable = nullptr;
			sWORD field = 0;
			if (!IsParamFieldRef(ioBlock, n) || !GetParamFieldRef(ioBlock, n, &fieldTable, &field, false)) {
				RaiseCommandError(kErrorTooFewParameters, ioBlock);
				return;
			}
			// Subtable fields are passed over without an error. The kind is not checked here as it
			// is in MakeSelectionTemplate, so a field named in the call may be of a kind the full
			// template leaves out.
			if (!IsSubtableField(fieldTable, field))
				(void)AddFieldProperty(*templateObject, fieldTable, field);
		}
	}
	VString text;
	bool ok = table->SelectionToJSON(GetCommandContext(ioBlock), templateObject.Get(), text);
	SetResultString(ioBlock, text);
	success.Set(ok);
}

void RecordsFromJSONText(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	if (!IsParamTableRef(ioBlock, 1)) {
		RaiseCommandError(kErrorTableExpected, ioBlock);
		return;
	}
	VDBQzTableProxy* proxy = nullptr;
	sWORD noField = 0;
	(void)GetParamTableRef(ioBlock, 1, &proxy, &noField);
	auto* table = GetEngineTableContext(GetCommandTableContextOfProxy(ioBlock, proxy));
	VString text;
	GetParamString(ioBlock, 2, text);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	success.Set(table->JSONToSelection(GetCommandContext(ioBlock), text));
}

} // namespace

bool IsJSONFieldKind(uBYTE inKind)
{
	switch (inKind) {
		case lkPascalText:
		case lkReal:
		case lkTextHandle:
		case lkDate:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkFixedPascalText:
		case lkInt64:
		case lkUnicodeText:
		case lkReservedReal:
		case lkObject: return true;
		default: return false;
	}
}

bool AddFieldProperty(VJSONObject& ioTemplate, VDBQzTableProxy* inTable, sWORD inField)
{
	VString name;
	GetFieldName(inTable, inField, name);
	VRefPtr<VQzPointer> pointer(VQzPointer::MakeField(GetTableNumber(inTable), inField), false);
	VRefPtr<VJSONObject> object(pointer ? MakeJSONObjectFromPointer(pointer.Get()) : nullptr, false);
	// The chain passes null along: no pointer gives no object, and the answer is then false with
	// the template unchanged.
	return object && ioTemplate.SetProperty(name, VJSONValue(object.Get()));
}

VJSONObject* MakeSelectionTemplate(VDBQzTableProxy* inTable)
{
	auto* object = new VJSONObject();
	// Field numbers start at 1, and a number within the count may have no field, hence the
	// FieldExists test before the field is asked about. A null table gives an empty template.
	for (sWORD field = 1; inTable && field <= CountFields(inTable); ++field) {
		if (FieldExists(inTable, field) && !IsSubtableField(inTable, field) && IsJSONFieldKind(GetFieldTypeAndLength(inTable, field, nullptr, true)))
			(void)AddFieldProperty(*object, inTable, field);
	}
	return object;
}


const CommandRow kSelectionRows[] = {
	{ 260, &SelectionToArrays, kCommandPreemptive },
	{ 368, &SelectionToArrays, kCommandPreemptive },
	{ 261, &ArraysToSelection, kCommandPreemptive },
	{ 1234, &SelectionAsJSONText, kCommandPreemptive },
	{ 1235, &RecordsFromJSONText, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(SelectionCommands, kSelectionRows);
