// What application code learns of the structure (tables, fields, their properties and
// relations), and the titles under which tables and fields are shown. A table or field is
// given by numbers or by a pointer; a bad number raises its error before anything is written.

#include "database/access/FieldProperties.h"
#include "database/access/StructureAccess.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VEnumManager.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/TextCommandBodies.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/engine/CDBQzRelation.h"
#include "values/LanguageValue.h"

#include <vector>

using namespace ulmo;

namespace {

// Answers the language's questions about tables and fields, and reads and sets the titles they are
// shown under. A body first turns its leading parameters into a FieldTarget, through
// GetTableTarget or GetFieldTarget, or into a table proxy through GetTableOfTitles, and then
// writes its result or output parameters from that proxy and field number. The title commands work
// on two virtual structures of the host database, one for dialogs and one for code, and the star
// parameter decides whether the second is involved. Setting titles reads and checks the whole list
// before either structure changes. The row table at the end ties command numbers to the bodies.
constexpr sWORD kMaxStructureNumber = 32767;

// A table or a field as a command's parameters designate it.
struct FieldTarget {
	VDBQzTableProxy* fProxy = nullptr;
	// 0 stands for no field; GetFieldTarget refuses a pointer that leaves it at 0.
	sWORD fField = 0;
	// Output parameters are counted from here: 2 after a pointer or a table number, 3 after table
	// and field numbers, 4 after a subfield number as well.
	int32_t fNextParam = 0; // the first parameter after the designation
};

// Whatever is not numeric counts as a pointer, so a parameter of a wrong kind takes the pointer
// path and fails there, not with the error for a bad number.
bool IsPointerParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	return !IsNumericKind(GetParamKind(ioBlock, inNumber));
}

// The proxy of a table number that designates one, else null.
VDBQzTableProxy* FindTable(sLONG inNumber)
{
	// The range is tested on the long value, before the cast to 16 bits: 65537 would be narrowed
	// to 1 and quietly name the first table.
	if (inNumber < 1 || inNumber > kMaxStructureNumber || inNumber > CountTables())
		return nullptr;
	return GetTableProxy(sWORD(inNumber));
}

// A null proxy answers false, so the result of a failed table or subtable lookup can be passed in
// untested. The upper limit guards the cast, as in FindTable.
bool IsValidField(const VDBQzTableProxy* inProxy, sLONG inField)
{
	return inProxy && inField >= 1 && inField <= kMaxStructureNumber && FieldExists(inProxy, sWORD(inField));
}

// The pointer parameter resolved; false (17 raised when inRequired) when it designates nothing.
bool ResolvePointerParam(CommandCallBlock& ioBlock, int32_t inNumber, FieldTarget& outTarget, bool inRequired)
{
	VQzPointer* pointer = nullptr;
	GetParamPointer(ioBlock, inNumber, pointer);
	int16_t field = 0;
	// True also promises a non-null proxy, so callers may use fProxy without testing it. The
	// pointer is needed only for this step and is released right after, whether or not it
	// resolved.
	bool resolved = pointer && ResolveFieldDesignator(pointer, &outTarget.fProxy, &field) && outTarget.fProxy;
	if (pointer)
		pointer->Release();
	outTarget.fField = field;
	outTarget.fNextParam = inNumber + 1;
	if (!resolved && inRequired)
		RaiseCommandError(kErrorTableExpected, ioBlock);
	return resolved;
}

// A table by number (53 when bad) or by pointer (17 when it designates nothing).
bool GetTableTarget(CommandCallBlock& ioBlock, FieldTarget& outTarget)
{
	// The field number a pointer may bring is not looked at here: a pointer that resolves to a
	// field is accepted and stands for the table of that field.
	if (IsPointerParam(ioBlock, 1))
		return ResolvePointerParam(ioBlock, 1, outTarget, true);
	outTarget.fProxy = FindTable(GetParamLong(ioBlock, 1));
	outTarget.fNextParam = 2;
	if (!outTarget.fProxy)
		RaiseCommandError(kErrorOutOfRange, ioBlock);
	return outTarget.fProxy != nullptr;
}

// A field by table and field numbers (and, with inSubfield, a field of a subtable field), or
// by pointer. Bad numbers raise 53; a pointer designating nothing answers false quietly.
bool GetFieldTarget(CommandCallBlock& ioBlock, FieldTarget& outTarget, bool inSubfield)
{
	const bool byPointer = IsPointerParam(ioBlock, 1);
	// The last error is remembered so that the test below can tell whether the getter has already
	// raised one; a second 53 for the same bad parameters is thus avoided.
	const VError before = GetLastTaskError();
	outTarget.fNextParam = GetParamFieldByNumbersOrPointer(ioBlock, 1, &outTarget.fProxy, &outTarget.fField);
	if (byPointer)
		return outTarget.fProxy && outTarget.fField > 0;
	if (!IsValidField(outTarget.fProxy, outTarget.fField)) {
		// Numbers beyond 16 bits were refused with 53 already.
		if (GetLastTaskError() == before)
			RaiseCommandError(kErrorOutOfRange, ioBlock);
		return false;
	}
	// Only callers whose third parameter is an input may ask for this. For 258, 685 and 686 the
	// third parameter is already an output when numbers are given, so they pass false.
	if (inSubfield && ioBlock.count >= 3) {
		sLONG subfield = GetParamLong(ioBlock, 3);
		// A field that is no subtable field leaves the subtable null, which IsValidField refuses,
		// so it ends in the same 53 as a bad subfield number.
		VDBQzTableProxy* subtable = IsSubtableField(outTarget.fProxy, outTarget.fField) ? GetSubtableProxy(outTarget.fProxy, outTarget.fField) : nullptr;
		if (!IsValidField(subtable, subfield)) {
			RaiseCommandError(kErrorOutOfRange, ioBlock);
			return false;
		}
		// From here on the target is the subtable's own field. Parameters 3, 5, 2 start as table
		// 3, field 5 and end as field 2 of the subtable held in that field, with parameter 4 next.
		outTarget.fProxy = subtable;
		outTarget.fField = sWORD(subfield);
		outTarget.fNextParam = 4;
	}
	return true;
}

// 252
void TableReference(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	bool byPointer = IsPointerParam(ioBlock, 1);
	if (!GetTableTarget(ioBlock, target))
		return;
	// The command works both ways: a pointer gives a number, a number gives a pointer. For a
	// pointer into a subtable the number is that of the main table.
	if (byPointer)
		SetResultLong(ioBlock, GetMainTableNumber(target.fProxy));
	else
		SetResultTablePointer(ioBlock, target.fProxy);
}

// 253
void FieldReference(CommandCallBlock& ioBlock)
{
	bool byPointer = IsPointerParam(ioBlock, 1);
	FieldTarget target;
	if (byPointer) {
		// The pointer is resolved directly and not through GetFieldTarget, which would stay quiet:
		// here a pointer that designates nothing must raise 17.
		if (ResolvePointerParam(ioBlock, 1, target, true))
			SetResultLong(ioBlock, target.fField);
		return;
	}
	if (!GetFieldTarget(ioBlock, target, true))
		return;
	// A subtable's field is kept as its main table's field and the path down to it.
	VQzPointer* pointer = MakePointerToField(target.fProxy, target.fField);
	SetResultPointer(ioBlock, pointer);
	if (pointer)
		pointer->Release();
}

// 254
void TableSlotCount(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, CountTables());
}

// 255
void TableFieldCount(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	if (GetTableTarget(ioBlock, target))
		SetResultLong(ioBlock, CountFields(target.fProxy));
}

// 256
void TableNameGet(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	if (!GetTableTarget(ioBlock, target))
		return;
	VString name;
	GetTableName(target.fProxy, name);
	SetResultString(ioBlock, name);
}

// 257
void FieldNameGet(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	VString name;
	// The name stays empty when no field is found and is still set as the result. A pointer that
	// designates nothing therefore answers an empty text without an error, while bad numbers have
	// raised 53.
	if (GetFieldTarget(ioBlock, target, true))
		GetFieldName(target.fProxy, target.fField, name);
	SetResultString(ioBlock, name);
}

// Writes the booleans from parameter inFirst on, as many as were passed.
void SetBooleanOuts(CommandCallBlock& ioBlock, int32_t inFirst, std::initializer_list<bool> inValues)
{
	int32_t number = inFirst;
	for (bool value : inValues) {
		// The first missing parameter ends the writing, which makes the trailing outputs optional.
		// For 258 called with numbers and six parameters, indexed goes to 5 and unique to 6, and
		// invisible is dropped.
		if (number > ioBlock.count)
			return;
		SetParamBoolean(ioBlock, number++, value);
	}
}

// 258: type and length, then indexed, unique and invisible as far as given.
void FieldPropertiesGet(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	bool byPointer = IsPointerParam(ioBlock, 1);
	if (!GetFieldTarget(ioBlock, target, false)) {
		// Bad numbers have raised their error and end the command. A bad pointer goes on as "no
		// field", so that the outputs are still written, with zeros and false.
		if (!byPointer)
			return;
		// GetFieldTarget can fail with the proxy set, when the pointer gave a table but no field.
		// Both members are cleared so that the code below has one form of "no field" to deal with.
		target.fProxy = nullptr;
		target.fField = 0;
	} else if (byPointer && target.fProxy->GetParent()) {
		// A subtable's field answers as no field.
		target.fProxy = nullptr;
		target.fField = 0;
	}
	int32_t first = byPointer ? 2 : 3;
	sWORD length = 0;
	uBYTE type = target.fProxy ? GetFieldTypeAndLength(target.fProxy, target.fField, &length, false) : 0;
	SetParamLong(ioBlock, first, type);
	SetParamLong(ioBlock, first + 1, length);
	// Invisible is the negation of visible, so it needs the proxy test: without it, a field that
	// does not exist could be reported as invisible.
	SetBooleanOuts(ioBlock, first + 2, { IsFieldIndexed(target.fProxy, target.fField), IsFieldUnique(target.fProxy, target.fField), target.fProxy && !IsFieldVisible(target.fProxy, target.fField) });
}

// 685: the choice list's name, then mandatory, non-enterable and non-modifiable.
void FieldAttributesGet(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	// A pointer that designates nothing leaves the output parameters as they were, unlike in 258,
	// which overwrites them.
	if (!GetFieldTarget(ioBlock, target, false))
		return;
	VString listName;
	sLONG listID = 0;
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	if (!host)
		host = GetCommandApplicationDatabase(ioBlock);
	VEnumManager* lists = host ? host->GetChoiceListManager() : nullptr;
	// The name stays empty when there is no list manager, when the field has no list, or when the
	// list's number is no longer known to the manager.
	if (lists && GetFieldEnumerationId(target.fProxy, target.fField, &listID)) {
		if (VRefPtr<VEnumInfo> info = lists->RetainListInfo(listID))
			info->GetName(listName);
	}
	if (listName.GetLength() > 255)
		listName.Truncate(255);
	SetParamString(ioBlock, target.fNextParam, listName);
	SetBooleanOuts(ioBlock, target.fNextParam + 1, { IsFieldMandatory(target.fProxy, target.fField), !IsFieldEnterable(target.fProxy, target.fField), !IsFieldModifiable(target.fProxy, target.fField) });
}

// 686: the related table and field, the choice field, automatic one and automatic many.
void FieldRelationGet(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	if (!GetFieldTarget(ioBlock, target, false))
		return;
	VDBQzTableProxy* related = nullptr;
	sWORD relatedField = 0;
	bool hasRelation = GetRelatedField(target.fProxy, target.fField, &related, &relatedField) && related;
	VDBQzTableProxy* choiceTable = nullptr;
	sWORD choiceField = 0;
	if (hasRelation) {
		VRefPtr<CDBQzRelation> relation(RetainFieldRelation(target.fProxy, target.fField), false);
		// The choice field is put back to 0 on failure, so that a number left by an incomplete
		// lookup is not written out.
		if (!relation || !GetChoiceField(relation.Get(), &choiceTable, &choiceField))
			choiceField = 0;
	}
	int32_t next = target.fNextParam;
	SetParamLong(ioBlock, next, hasRelation ? GetTableNumber(related) : 0);
	SetParamLong(ioBlock, next + 1, hasRelation ? relatedField : 0);
	// The choice field is optional like the flags after it, but it is a number, so SetBooleanOuts
	// can't write it and the count is tested here.
	if (next + 2 <= ioBlock.count)
		SetParamLong(ioBlock, next + 2, choiceField);
	// The flags are asked for only when a relation was found; without one both are false, to match
	// the zeros above.
	SetBooleanOuts(ioBlock, next + 3, { hasRelation && GetRelationFlagA(target.fProxy, target.fField), hasRelation && GetRelationFlagB(target.fProxy, target.fField) });
}

// 687: invisible, then the four trigger flags.
void TablePropertiesGet(CommandCallBlock& ioBlock)
{
	FieldTarget target;
	if (!GetTableTarget(ioBlock, target))
		return;
	const VDBQzTableProxy* proxy = target.fProxy;
	SetBooleanOuts(ioBlock, target.fNextParam, { !proxy->IsVisible(), proxy->HasTriggerFlag(1), proxy->HasTriggerFlag(2), proxy->HasTriggerFlag(3), proxy->HasTriggerFlag(4) });
}

// 999
void TableIsValid(CommandCallBlock& ioBlock)
{
	// A bad number is a valid question here: FindTable gives null, the answer is false and no
	// error is raised.
	VDBQzTableProxy* proxy = FindTable(GetParamLong(ioBlock, 1));
	SetResultBoolean(ioBlock, proxy && !proxy->IsTrashed());
}

// 1000: a pointer to a subtable's field stands for its main table.
void FieldIsValid(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* proxy = nullptr;
	if (IsPointerParam(ioBlock, 1)) {
		FieldTarget target;
		// Passing false keeps the resolver from raising 17, since a pointer to nothing must simply
		// answer false.
		if (ResolvePointerParam(ioBlock, 1, target, false))
			proxy = FindTable(GetMainTableNumber(target.fProxy));
	} else {
		proxy = FindTable(GetParamLong(ioBlock, 1));
	}
	// The order matters: the proxy is tested before it is used, and the field number in parameter
	// 2 is not even read when the table is missing or trashed.
	SetResultBoolean(ioBlock, proxy && !proxy->IsTrashed() && IsValidField(proxy, GetParamLong(ioBlock, 2)));
}

// --- Titles

VVirtualStructure* GetTitleStructure(CommandCallBlock& ioBlock, bool inForCode)
{
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	if (!host)
		host = GetCommandApplicationDatabase(ioBlock);
	// Null when no database is found. The callers cope with that: the reading commands fall back
	// on the structure's real names, the setting commands skip the step.
	return host ? host->GetVirtualStructure(inForCode) : nullptr;
}

// A title for code and formulas: a letter or '_' first, then letters, digits and '_'.
bool IsValidLanguageName(const VString& inName)
{
	if (inName.IsEmpty() || inName.GetLength() > 255)
		return false;
	for (VIndex i = 1; i <= inName.GetLength(); ++i) {
		UniChar c = inName.GetUniChar(i);
		// Any code unit from 0xC0 up counts as a letter, which lets accented and non-Latin names
		// through. "Total_2" passes, "2Total" fails on its first character and "Net price" on the
		// space.
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0xC0;
		if (!letter && !(i > 1 && c >= '0' && c <= '9'))
			return false;
	}
	return true;
}

// The names and numbers arrays emptied; false when either could not be.
bool ResetTitleArrays(VDataSource_array_link& ioNames, VDataSource_array_link& ioNumbers)
{
	return ioNames.ResizeChecked(0, lkUnicodeText) && ioNumbers.ResizeChecked(0, lkLongInteger);
}

// The table or subtable of parameter 1 (17 when it is none, 53 for a bad number).
VDBQzTableProxy* GetTableOfTitles(CommandCallBlock& ioBlock)
{
	int16_t tableNumber = 0;
	if (!GetParamTableNumber(ioBlock, 1, tableNumber, true))
		return nullptr;
	VDBQzTableProxy* proxy = FindTable(tableNumber);
	if (!proxy)
		RaiseCommandError(kErrorOutOfRange, ioBlock);
	return proxy;
}

// 803
void TableTitlesGet(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> nameSource(GetParamDataSource(ioBlock, 1, false), false);
	VRefPtr<VDataSource> numberSource(GetParamDataSource(ioBlock, 2, false), false);
	if (!nameSource || !numberSource)
		return;
	VDataSource_array_link names(nameSource.Get(), &ioBlock);
	VDataSource_array_link numbers(numberSource.Get(), &ioBlock);
	bool resized = ResetTitleArrays(names, numbers);
	const VVirtualStructure* structure = GetTitleStructure(ioBlock, IsStarParam(ioBlock, 3));
	// When the arrays could not be emptied the loop does not run at all, and the success flag set
	// after it tells the caller.
	for (VVirtualTableIterator tables(structure); resized && tables.GetTableProxy(); tables.Next()) {
		VDBQzTableProxy* proxy = tables.GetTableProxy();
		// Users see neither the storage of subtables nor the program's own tables.
		if (!IsTableVisibleAndNotTrashed(proxy) || !IsRegularTable(proxy) || IsSubtableStorage(proxy))
			continue;
		VString name;
		if (structure)
			structure->GetTableName(proxy, name);
		else
			GetTableName(proxy, name);
		names.AppendString(name);
		// Each table adds one element to both arrays, so equal indexes describe the same table. A
		// table must be skipped before the first append, never between the two.
		numbers.AppendNumber(GetTableNumber(proxy));
	}
	SetSuccessFlag(ioBlock, resized ? 1 : 0);
}

// 804
void FieldTitlesGet(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* proxy = GetTableOfTitles(ioBlock);
	if (!proxy)
		return;
	VRefPtr<VDataSource> nameSource(GetParamDataSource(ioBlock, 2, false), false);
	VRefPtr<VDataSource> numberSource(GetParamDataSource(ioBlock, 3, false), false);
	if (!nameSource || !numberSource)
		return;
	VDataSource_array_link names(nameSource.Get(), &ioBlock);
	VDataSource_array_link numbers(numberSource.Get(), &ioBlock);
	bool resized = ResetTitleArrays(names, numbers);
	const VVirtualStructure* structure = GetTitleStructure(ioBlock, IsStarParam(ioBlock, 4));
	// Field number 0 marks the end of the iteration.
	for (VVirtualFieldIterator fields(proxy, structure); resized && fields.GetFieldNumber() != 0; fields.Next()) {
		sWORD field = fields.GetFieldNumber();
		if (!IsFieldVisible(proxy, field))
			continue;
		VString name;
		if (structure)
			structure->GetFieldName(proxy, field, name);
		else
			GetFieldName(proxy, field, name);
		names.AppendString(name);
		numbers.AppendNumber(field);
	}
	SetSuccessFlag(ioBlock, resized ? 1 : 0);
}

// The (title, number) pairs of the arrays at inFirst and inFirst + 1, checked: texts and
// numbers (their own errors), the same size (74), numbers accepted by inIsValid (53) and, with
// inCheckNames, titles valid as names (36).
template <typename IsValidNumber>
bool ReadTitlePairs(CommandCallBlock& ioBlock, int32_t inFirst, bool inCheckNames, IsValidNumber inIsValid, std::vector<std::pair<VString, sLONG>>& outPairs)
{
	VRefPtr<VDataSource> nameSource(GetParamDataSource(ioBlock, inFirst, true), false);
	VRefPtr<VDataSource> numberSource(GetParamDataSource(ioBlock, inFirst + 1, true), false);
	if (!nameSource || !numberSource)
		return false;
	VDataSource_array_link names(nameSource.Get(), &ioBlock);
	VDataSource_array_link numbers(numberSource.Get(), &ioBlock);
	if (!names.CheckElementKind(lkUnicodeText) || !numbers.CheckElementKind(lkLongInteger))
		return false;
	int32_t count = names.GetArraySize();
	// Sizes are compared before any element is read, because the loop takes its limit from the
	// names alone and uses the same index in both arrays.
	if (count != numbers.GetArraySize()) {
		RaiseCommandError(kErrorArraySizesDiffer, ioBlock);
		return false;
	}
	for (int32_t i = 1; i <= count; ++i) {
		VString name;
		int32_t number = 0;
		names.GetElementString(i, name);
		numbers.GetElementLong(i, &number);
		// The number is tested before the name, so a pair that is wrong in both ways raises 53.
		if (!inIsValid(number)) {
			RaiseCommandError(kErrorOutOfRange, ioBlock);
			return false;
		}
		if (inCheckNames && !IsValidLanguageName(name)) {
			RaiseCommandError(kErrorFieldOfAnotherTable, ioBlock);
			return false;
		}
		// On a later failure outPairs keeps the pairs already read. Callers must ignore it when
		// the answer is false; both do, so a list is applied whole or not at all.
		outPairs.emplace_back(name, number);
	}
	return true;
}

// 601
void TableTitlesSet(CommandCallBlock& ioBlock)
{
	VVirtualStructure* dialogs = GetTitleStructure(ioBlock, false);
	VVirtualStructure* code = GetTitleStructure(ioBlock, true);
	if (ioBlock.count == 0) {
		// Without parameters both sets of titles are dropped, the one for code too, although no
		// star was given.
		for (VVirtualStructure* structure : { dialogs, code })
			if (structure)
				structure->Reset();
		return;
	}
	bool star = IsStarParam(ioBlock, 3);
	std::vector<std::pair<VString, sLONG>> pairs;
	// Names are checked as identifiers only with the star, since only then do they also become
	// titles for code. A dialog title may hold spaces.
	if (!ReadTitlePairs(ioBlock, 1, star, [](sLONG inNumber) { return FindTable(inNumber) != nullptr; }, pairs))
		return;
	std::vector<StVirtualTableTitle> titles;
	// The numbers were accepted by the same lookup while the pairs were read, so its result is not
	// tested again.
	for (const auto& [name, number] : pairs)
		titles.push_back({ name, FindTable(number) });
	if (dialogs)
		dialogs->SetTableTitles(titles);
	if (star && code)
		code->SetTableTitles(titles);
}

// 602
void FieldTitlesSet(CommandCallBlock& ioBlock)
{
	VDBQzTableProxy* proxy = GetTableOfTitles(ioBlock);
	if (!proxy)
		return;
	bool star = IsStarParam(ioBlock, 4);
	std::vector<std::pair<VString, sLONG>> pairs;
	// IsValidField comes first because it makes the cast to 16 bits harmless. A field that exists
	// by number but counts as missing is refused as well.
	auto isField = [proxy](sLONG inNumber) { return IsValidField(proxy, inNumber) && !IsFieldMissing(proxy, sWORD(inNumber)); };
	if (!ReadTitlePairs(ioBlock, 2, star, isField, pairs))
		return;
	std::vector<StVirtualField> fields;
	for (const auto& [name, number] : pairs)
		fields.push_back({ name, sWORD(number) });
	VRefPtr<VectorOfStVirtualField> titles(new VectorOfStVirtualField(std::move(fields)), false);
	if (VVirtualStructure* dialogs = GetTitleStructure(ioBlock, false))
		dialogs->SetFieldTitles(proxy, titles.Get());
	// The dialog titles are replaced in any case, the code titles only with the star; both
	// structures are given the same list object.
	if (VVirtualStructure* code = star ? GetTitleStructure(ioBlock, true) : nullptr)
		code->SetFieldTitles(proxy, titles.Get());
}

// The rows with 0 are those whose bodies reach into the host database, for its titles or its
// choice lists. The rows marked side-effect free give their answer as a result and write no
// parameter, which a new row with that flag should respect.
const CommandRow kStructureInfoRows[] = {
	{ 252, &TableReference, kCommandPreemptive | kCommandSideEffectFree },
	{ 253, &FieldReference, kCommandPreemptive | kCommandSideEffectFree },
	{ 254, &TableSlotCount, kCommandPreemptive | kCommandSideEffectFree },
	{ 255, &TableFieldCount, kCommandPreemptive | kCommandSideEffectFree },
	{ 256, &TableNameGet, kCommandPreemptive | kCommandSideEffectFree },
	{ 257, &FieldNameGet, kCommandPreemptive | kCommandSideEffectFree },
	{ 258, &FieldPropertiesGet, kCommandPreemptive },
	{ 601, &TableTitlesSet, 0 },
	{ 602, &FieldTitlesSet, 0 },
	{ 685, &FieldAttributesGet, 0 },
	{ 686, &FieldRelationGet, kCommandPreemptive },
	{ 687, &TablePropertiesGet, kCommandPreemptive },
	{ 803, &TableTitlesGet, 0 },
	{ 804, &FieldTitlesGet, 0 },
	{ 999, &TableIsValid, kCommandPreemptive },
	{ 1000, &FieldIsValid, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(StructureInfoCommands, kStructureInfoRows);
