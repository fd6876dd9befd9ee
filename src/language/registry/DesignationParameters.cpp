/*
 * Reads parameter cells as tables, fields, sort lines, form objects, windows and methods for
 * command bodies. A field reference cell is found by FieldReferenceCell and followed by
 * ResolveFieldReference; the getters built on GetParamFieldReference then differ in what they
 * accept and which error they raise. GetParamTableNumber and GetTableParam read the table number
 * from the cell themselves. Parameter numbers count from 1, while the running index of
 * GetParamObjectOrName counts from 0. Nothing is kept between calls: default tables come from the
 * call's language context and frame.
 */
#include "language/registry/DesignationParameters.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "database/access/VSortLines.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/registry/ParameterGetters.h"
#include "values/LanguageValue.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

const LanguageValue* FieldReferenceCell(const CommandCallBlock& inBlock, int32_t inNumber)
{
	// A number past the last parameter, or a missing cell, answers null, so callers can probe for
	// optional parameters without checking the count first.
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params || !inBlock.params[inNumber - 1])
		return nullptr;
	const LanguageValue& cell = *inBlock.params[inNumber - 1];
	return IsReferenceCell(cell) && cell.fKind == kFieldReference ? &cell : nullptr;
}

VDBQzTableProxy* TableOfNumber(const CommandCallBlock& inBlock, int16_t inNumber)
{
	// Only number 0 tolerates a call without a frame; any other number dereferences it, so
	// ResolveFieldReference tests the frame before coming here.
	if (inNumber == 0)
		return GetDefaultTableOfCall(inBlock);
	return GetTableProxyOfDatabase(inBlock.frame->GetDatabase(), inNumber);
}

} // namespace

bool IsParamTableRef(const CommandCallBlock& inBlock, int32_t inNumber)
{
	const LanguageValue* cell = FieldReferenceCell(inBlock, inNumber);
	// Only the field number is looked at: a reference to table 0 passes too, and a true answer
	// does not prove that the table exists.
	return cell && CellGet<int16_t>(cell, kFieldReferenceFieldOffset) == 0;
}

bool IsParamFieldRef(const CommandCallBlock& inBlock, int32_t inNumber)
{
	const LanguageValue* cell = FieldReferenceCell(inBlock, inNumber);
	return cell && CellGet<int16_t>(cell, kFieldReferenceFieldOffset) != 0;
}

bool GetParamMarker(const CommandCallBlock& inBlock, int32_t inNumber, uint8_t* outCode)
{
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params || !inBlock.params[inNumber - 1])
		return false;
	const LanguageValue& cell = *inBlock.params[inNumber - 1];
	// The kind must be tested before the code byte is read, as only an operator reference holds
	// one there. On false, *outCode keeps the caller's value.
	if (!IsReferenceCell(cell) || cell.fKind != kOperatorReference)
		return false;
	*outCode = CellBytes(cell)[kOperatorCodeOffset];
	return true;
}

bool IsParamStar(const CommandCallBlock& inBlock, int32_t inNumber)
{
	uint8_t code = 0;
	return GetParamMarker(inBlock, inNumber, &code) && code == kMarkerStar;
}

VDBQzTableProxy* GetDefaultTableOfCall(const CommandCallBlock& inBlock)
{
	if (!inBlock.frame)
		return nullptr;
	if (VDBLanguageContext* context = inBlock.frame->GetLanguageContext()) {
		// A number of 0 or less falls through to the frame's default table. A positive number
		// settles it: if it has no proxy the answer is null, and the frame is not asked.
		if (int16_t number = context->GetDefaultTableNumber(); number > 0)
			return GetTableProxyOfDatabase(inBlock.frame->GetDatabase(), number);
	}
	return inBlock.frame->GetDefaultTable();
}

namespace {

// The table and field a reference cell reaches, subtable steps followed; false when the cell
// is no reference or a step or the field does not exist. A table reference gives field 0.
bool ResolveFieldReference(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField)
{
	const LanguageValue* cell = ioBlock.frame ? FieldReferenceCell(ioBlock, inNumber) : nullptr;
	VDBQzTableProxy* table = cell ? TableOfNumber(ioBlock, CellGet<int16_t>(cell, kFieldReferenceTableOffset)) : nullptr;
	if (!table)
		return false;
	sWORD field = CellGet<int16_t>(cell, kFieldReferenceFieldOffset);
	if (field == 0) {
		*outTable = table;
		*outField = 0;
		return true;
	}
	sWORD steps = CellGet<int16_t>(cell, kFieldReferenceStepsOffset);
	// The step count is checked before the loop because each step reads two bytes further into the
	// cell.
	bool ok = steps >= 0 && steps <= kMaxFieldReferenceSteps;
	// With field 5, two steps and the path 3, 7: field 5 must be a subtable field, its subtable
	// becomes the table and 3 the field; field 3 is then entered the same way, leaving field 7 of
	// the innermost subtable. A failed step may leave the table null, so ok is tested before
	// FieldExists below.
	for (sWORD i = 0; ok && i < steps; ++i) {
		ok = IsSubtableField(table, field) && (table = GetSubtableProxy(table, field)) != nullptr;
		field = CellGet<int16_t>(cell, kFieldReferencePathOffset + 2 * i);
	}
	if (!ok || !FieldExists(table, field))
		return false;
	*outTable = table;
	*outField = field;
	return true;
}

} // namespace

bool GetParamFieldReference(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField)
{
	*outTable = nullptr;
	*outField = 0;
	if (ResolveFieldReference(ioBlock, inNumber, outTable, outField))
		return true;
	*outTable = nullptr;
	*outField = 0;
	return false;
}

bool GetParamTableRef(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField, bool inRequired)
{
	if (GetParamFieldReference(ioBlock, inNumber, outTable, outField))
		return true;
	if (inRequired)
		RaiseCommandError(kErrorNoTable, ioBlock);
	return false;
}

bool GetParamFieldRef(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField, bool inRequired)
{
	// *outField means something only after success, hence the order of the test. A table reference
	// succeeds in the first call and fills *outTable, which is why both outputs are cleared again
	// below.
	if (GetParamFieldReference(ioBlock, inNumber, outTable, outField) && *outField != 0)
		return true;
	*outTable = nullptr;
	*outField = 0;
	if (inRequired)
		RaiseCommandError(kErrorTooFewParameters, ioBlock); // 2, also "a field expected"
	return false;
}

bool GetParamTableOrSubtable(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, bool inRequired)
{
	sWORD field = 0;
	if (!GetParamFieldReference(ioBlock, inNumber, outTable, &field)) {
		// A reference to a field that does not exist also ends here, with the "no table" error,
		// because it fails to resolve at all.
		if (inRequired)
			RaiseCommandError(kErrorNoTable, ioBlock);
		return false;
	}
	if (field == 0)
		return true;
	*outTable = IsSubtableField(*outTable, field) ? GetSubtableProxy(*outTable, field) : nullptr;
	if (!*outTable && inRequired)
		RaiseCommandError(kErrorTableOrFieldExpected, ioBlock);
	return *outTable != nullptr;
}

VDBQzTableProxy* GetParamSubtableProxy(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	// The chain relies on left-to-right evaluation: the first call fills table and field before
	// IsSubtableField reads them.
	VDBQzTableProxy* subtable = GetParamFieldReference(ioBlock, inNumber, &table, &field) && field != 0 && IsSubtableField(table, field) ? GetSubtableProxy(table, field) : nullptr;
	if (!subtable)
		RaiseCommandError(kErrorTableOrFieldExpected, ioBlock);
	return subtable;
}

bool GetParamTableNumber(CommandCallBlock& ioBlock, int32_t inNumber, int16_t& outNumber, bool inRequired)
{
	outNumber = 0;
	if (IsParamTableRef(ioBlock, inNumber)) {
		int16_t table = CellGet<int16_t>(ioBlock.params[inNumber - 1], kFieldReferenceTableOffset);
		// Table 0 takes the frame's default here, without asking the language context first as
		// GetTableParam does. The number is not looked up in the database.
		if (table == 0 && ioBlock.frame)
			table = ioBlock.frame->GetDefaultTableNumber();
		if (table > 0) {
			outNumber = table;
			return true;
		}
	}
	if (inRequired)
		RaiseCommandError(kErrorTableExpected, ioBlock);
	return false;
}

int32_t GetParamFieldByNumbersOrPointer(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField)
{
	*outTable = nullptr;
	*outField = 0;
	// Two numbers use up two parameters and a pointer one: a designation starting at parameter 2
	// answers 4 for numbers and 3 for a pointer.
	if (IsNumericKind(GetParamKind(ioBlock, inNumber))) {
		const int16_t table = GetParamInteger(ioBlock, inNumber);
		*outField = GetParamInteger(ioBlock, inNumber + 1);
		*outTable = GetTableProxy(table);
		return inNumber + 2;
	}
	VQzPointer* pointer = nullptr;
	GetParamPointer(ioBlock, inNumber, pointer);
	int16_t field = 0;
	// A pointer that resolves without a table counts as designating nothing, and the else branch
	// clears whatever the attempt left in *outTable.
	if (pointer && ResolveFieldDesignator(pointer, outTable, &field) && *outTable)
		*outField = field;
	else
		*outTable = nullptr;
	// The pointer obtained above is released on both outcomes, once nothing reads it any more.
	if (pointer)
		pointer->Release();
	return inNumber + 1;
}

int32_t GetTableParam(CommandCallBlock& ioBlock, int32_t inNumber, int16_t& outNumber, bool inRequired)
{
	int32_t next = inNumber;
	int16_t number = 0;
	if (IsParamTableRef(ioBlock, inNumber)) {
		number = CellGet<int16_t>(ioBlock.params[inNumber - 1], kFieldReferenceTableOffset);
		// The reference is passed even when its table is 0 and the default table is used instead.
		++next;
	}
	if (number == 0 && ioBlock.frame) {
		VDBLanguageContext* context = ioBlock.frame->GetLanguageContext();
		number = context ? context->GetDefaultTableNumber() : 0;
		if (number <= 0)
			number = ioBlock.frame->GetDefaultTableNumber();
	}
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	// A reference to table 4 in a database of 3 tables gives outNumber 0 while the answer still
	// moves past the parameter. Failure therefore shows in outNumber, not in the returned
	// position.
	if (number < 1 || number > CountTablesOfDatabase(database) || !GetTableProxyOfDatabase(database, number))
		number = 0;
	outNumber = number;
	if (number == 0 && inRequired)
		RaiseCommandError(kErrorNoTable, ioBlock);
	return next;
}

int32_t GetLeadingTableParam(CommandCallBlock& ioBlock, int16_t& outNumber, bool inRequired)
{
	return GetTableParam(ioBlock, 1, outNumber, inRequired);
}

namespace {

constexpr int32_t kSortWithEditor = 49; // its texts are no titles

} // namespace

bool ReadSortCriteria(CommandCallBlock& ioBlock, int32_t inNumber, VSortLines& ioLines, bool* outTrailingStar)
{
	if (outTrailingStar)
		*outTrailingStar = false;
	// Each turn takes one field with its optional title and order sign. Field, "Name", "<", field,
	// star gives a titled line with direction 0, a plain line with direction 1, then the trailing
	// star. No parameters at all is a success that adds nothing.
	for (int32_t n = inNumber; n <= ioBlock.count;) {
		VDBQzTableProxy* table = nullptr;
		sWORD field = 0;
		if (!GetParamFieldReference(ioBlock, n, &table, &field) || field == 0) {
			// The star is no field reference, so it is recognised inside the failure branch; a
			// star before the last parameter, or one the caller did not ask about, is an error.
			if (outTrailingStar && n == ioBlock.count && IsParamStar(ioBlock, n)) {
				*outTrailingStar = true;
				return true;
			}
			RaiseCommandError(kErrorInvalidExpression, ioBlock);
			return false;
		}
		++n;
		VString title;
		uint8_t code = 0;
		// Markers and field references are ruled out before the kind is asked, so the next sort
		// field is not taken for a title, whatever kind it reports.
		bool hasTitle = ioBlock.commandNumber != kSortWithEditor && n <= ioBlock.count && !GetParamMarker(ioBlock, n, &code) && !FieldReferenceCell(ioBlock, n) && IsTextKind(GetParamKind(ioBlock, n)) && GetParamString(ioBlock, n, title);
		if (hasTitle)
			++n;
		uBYTE direction = 1;
		// A star is not consumed here; the next turn deals with it.
		if (GetParamMarker(ioBlock, n, &code) && (code == kMarkerDescending || code == kMarkerAscending)) {
			direction = code == kMarkerDescending ? 0 : 1;
			++n;
		}
		// Lines already in ioLines on entry count towards the limit, and those added before an
		// error stay there.
		if (ioLines.CountLines() >= kMaxSortLines) {
			RaiseCommandError(kErrorTooManySortLines, ioBlock);
			return false;
		}
		bool added = hasTitle ? ioLines.AddFieldWithTitle(table, field, direction, title, -1) : ioLines.AddField(table, field, direction, -1);
		if (!added) {
			RaiseCommandError(kErrorFieldRefused, ioBlock);
			return false;
		}
	}
	return true;
}

void GetParamObjectOrName(CommandCallBlock& ioBlock, int32_t& ioIndex, const LanguageValue*& outCell, VString& outName)
{
	outCell = nullptr;
	uint8_t code = 0;
	// The index is 0-based and the getters 1-based: at index 0, a star at parameter 1 makes
	// parameter 2 the name and the index 2.
	if (GetParamMarker(ioBlock, ioIndex + 1, &code)) {
		outName.Clear();
		(void)GetParamString(ioBlock, ioIndex + 2, outName);
		ioIndex += 2;
		return;
	}
	// An index past the end gives a null cell, yet the index still moves.
	if (ioIndex >= 0 && ioIndex < ioBlock.count && ioBlock.params)
		outCell = ioBlock.params[ioIndex];
	++ioIndex;
}

VWindow* GetCommandFrontWindow(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = ioBlock.frame ? ioBlock.frame->GetLanguageContext() : nullptr;
	VWindowStack* stack = context ? context->GetWindowStack() : nullptr;
	return stack ? stack->GetFrontWindow() : nullptr;
}

VWindow* GetParamWindowOrFront(CommandCallBlock& ioBlock, int32_t inNumber, int32_t& outNumber)
{
	outNumber = 0;
	if (!GetOptionalParamLong(ioBlock, inNumber, outNumber))
		return GetCommandFrontWindow(ioBlock);
	return outNumber == -1 ? nullptr : GetWindowFromReference(outNumber);
}

VMethodInfo_resource* GetParamProjectMethod(CommandCallBlock& ioBlock, int32_t inNumber, bool inQuiet)
{
	VDBLanguageContext* context = ioBlock.frame ? ioBlock.frame->GetLanguageContext() : nullptr;
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	VMethodInfo_resource* method = nullptr;
	VString name;
	// The kind is tested first so that a number is not read as a name.
	if (inNumber >= 1 && inNumber <= ioBlock.count && IsTextKind(GetParamKind(ioBlock, inNumber)) && GetParamString(ioBlock, inNumber, name) && database)
		method = database->FindMethodByName(name);
	if (!method && !inQuiet)
		RaiseCommandError(kErrorCallbackNotFound, ioBlock);
	return method;
}
