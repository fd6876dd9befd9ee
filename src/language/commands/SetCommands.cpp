// Sets of records and named selections by name: made from selections and arrays of record
// numbers, changed a record at a time, combined, counted, used as selections, given back as
// arrays, and saved to and loaded from set files. The sets and their name scopes are the
// database access layer's; these bodies pick the table, call it and raise its codes.

#include "database/access/NamedSets.h"
#include "database/access/SetFiles.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TableCommandParams.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/errors/LanguageErrors.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

const VString kUserSet("UserSet");
constexpr int32_t kLoadOperation = 31;
constexpr int32_t kSaveOperation = 32;

void RaiseSetCode(CommandCallBlock& ioBlock, sWORD inCode)
{
	if (inCode != 0)
		RaiseCommandError(inCode, ioBlock);
}

// The name parameter N, or the default when it is absent.
VString GetNameParam(CommandCallBlock& ioBlock, int32_t inNumber, const VString& inDefault = VString())
{
	// Only the count of parameters decides whether the default is used, so callers can ask for a
	// trailing name without checking first.
	VString name(inDefault);
	if (inNumber <= ioBlock.count)
		GetParamString(ioBlock, inNumber, name);
	return name;
}

// The leading table and the number of the parameter after it.
VDBTableContext* GetTableAndNext(CommandCallBlock& ioBlock, int32_t* outNext)
{
	// When the call names a table, the next parameter is number 2; when it does not, the command's
	// default table is used and number 1 is next. The table may come back null, and callers test
	// it after reading their other parameters.
	bool taken = false;
	VDBTableContext* table = GetCommandTableContext(ioBlock, &taken);
	*outNext = taken ? 2 : 1;
	return table;
}

void CreateSetFromSelection(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	// The name is read before anything is tested because the getters leave their errors pending.
	// The single check below then covers the table and the name together, a pattern the other
	// bodies here follow.
	VString name = GetNameParam(ioBlock, next);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	RaiseSetCode(ioBlock, CreateNamedSetFromSelection(GetCommandContext(ioBlock), name, table->GetTableNumber(), table->GetCurrentSelection(), CurrentRecordNumberOf(table), 0));
}

void CreateEmptySet(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	VString name = GetNameParam(ioBlock, next);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	RaiseSetCode(ioBlock, CreateEmptyNamedSet(GetCommandContext(ioBlock), name, table->GetTableNumber()));
}

void AddOrRemoveSetRecord(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	VString name = GetNameParam(ioBlock, next);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	// A current record number of -1 or -3 is replaced by the number found at the current position
	// in the selection. If the number is still negative, the command ends with no error and the
	// set unchanged; 0 goes on. The last argument below is true for 119 and false for 561.
	sLONG record = table->GetCurrentRecordNumber();
	if (record == -1 || record == -3)
		record = table->GetRecordNumberAt(table->GetPositionInSelection());
	if (record < 0)
		return;
	RaiseSetCode(ioBlock, AddOrRemoveRecordInNamedSet(GetCommandContext(ioBlock), name, table->GetTableNumber(), record, ioBlock.commandNumber == 119));
}

void IsRecordInSet(CommandCallBlock& ioBlock)
{
	VString name = GetNameParam(ioBlock, 1);
	// The result is set on each path, so a pending error or a refused name answers false.
	bool in = false;
	if (!HasPendingLanguageError(ioBlock))
		RaiseSetCode(ioBlock, IsCurrentRecordInNamedSet(GetCommandContext(ioBlock), name, &in));
	SetResultBoolean(ioBlock, in);
}

void CountRecordsInSet(CommandCallBlock& ioBlock)
{
	VString name = GetNameParam(ioBlock, 1);
	// As with the membership test, an error still gives a result, here 0.
	sLONG count = 0;
	if (!HasPendingLanguageError(ioBlock))
		RaiseSetCode(ioBlock, CountRecordsInNamedSet(GetCommandContext(ioBlock), name, &count));
	SetResultLong(ioBlock, count);
}

void CopySet(CommandCallBlock& ioBlock)
{
	VString source = GetNameParam(ioBlock, 1);
	VString target = GetNameParam(ioBlock, 2);
	if (!HasPendingLanguageError(ioBlock))
		RaiseSetCode(ioBlock, CopyNamedSet(GetCommandContext(ioBlock), source, target));
}

void CombineSets(CommandCallBlock& ioBlock)
{
	VString first = GetNameParam(ioBlock, 1);
	VString second = GetNameParam(ioBlock, 2);
	VString result = GetNameParam(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	// 120 becomes operation 2, 121 becomes 1 and the remaining row, 122, becomes 3. The order of
	// the command numbers is not that of the operations, so don't derive one from the other by
	// subtraction.
	sLONG operation = ioBlock.commandNumber == 120 ? 2 : ioBlock.commandNumber == 121 ? 1 : 3;
	RaiseSetCode(ioBlock, CombineNamedSets(GetCommandContext(ioBlock), operation, first, second, result));
}

void ClearSet(CommandCallBlock& ioBlock)
{
	VString name = GetNameParam(ioBlock, 1, kUserSet);
	if (HasPendingLanguageError(ioBlock))
		return;
	sWORD code = ClearNamedSet(GetCommandContext(ioBlock), name);
	// Clearing a set that does not exist counts as done, so that one code is swallowed and other
	// codes are raised.
	if (code != kErrorNoSuchSet)
		RaiseSetCode(ioBlock, code);
}

void UseSet(CommandCallBlock& ioBlock)
{
	VString name = GetNameParam(ioBlock, 1, kUserSet);
	if (HasPendingLanguageError(ioBlock))
		return;
	// UseNamedSet needs somewhere to put the table and position, but this command has no use for
	// them; only the code matters.
	sWORD table = 0;
	sLONG position = 0;
	RaiseSetCode(ioBlock, UseNamedSet(GetCommandContext(ioBlock), name, true, &table, &position));
}

// The table's own sets of 902 and 656 are one and the same: its user set, the records
// highlighted in its list, which the table context owns (none for a subtable). 902 copies it
// to a named set; 656 copies a named set into it.
void SaveTableSetAs(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	VString name = GetNameParam(ioBlock, next, kUserSet);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	VDBTableContext_dbqz_Table* engineTable = GetEngineTableContext(table);
	// A table without an engine context or without a user set ends here with no error raised;
	// success is simply not set. A failed copy below is likewise told only through success.
	VUserSet* userSet = engineTable ? engineTable->GetUserSet() : nullptr;
	if (userSet)
		success.Set(CopyNamedSetToName(GetCommandContext(ioBlock), userSet, name) == 0);
}

void LoadTableSet(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	// The parameters are taken apart by hand, not by GetTableAndNext, because without a table
	// parameter the table is that of the set and not the command's default.
	bool tableGiven = IsParamTableRef(ioBlock, 1);
	int32_t next = tableGiven ? 2 : 1;
	bool keepMark = IsParamStar(ioBlock, ioBlock.count);
	VString name = kUserSet;
	// The star may stand where the name would be. A call of just a table and the star has next 2,
	// finds the star there and keeps the default name, while keepMark is true.
	if (next <= ioBlock.count && !IsParamStar(ioBlock, next))
		GetParamString(ioBlock, next, name);
	if (HasPendingLanguageError(ioBlock))
		return;
	// The false tells the pointer to take over the reference GetNamedSet returned and not add
	// another.
	VRefPtr<VNamedSet> set(GetNamedSet(GetCommandContext(ioBlock), name), false);
	if (!set) {
		RaiseCommandError(kErrorNoSuchSet, ioBlock);
		return;
	}
	VDBTableContext* table = nullptr;
	if (tableGiven) {
		table = GetCommandTableContext(ioBlock);
		// Record numbers mean something only within their own table, so a set of another table is
		// refused before the user set is touched.
		if (table && table->GetTableNumber() != set->GetTableNumber()) {
			RaiseCommandError(kErrorSetOfAnotherTable, ioBlock);
			return;
		}
	} else if (VDBBaseContext* database = GetCommandDatabaseContext(ioBlock)) {
		table = database->GetTableContextByNumber(set->GetTableNumber(), true);
	}
	VDBTableContext_dbqz_Table* engineTable = GetEngineTableContext(table);
	VUserSet* userSet = engineTable ? engineTable->GetUserSet() : nullptr;
	if (!userSet || !userSet->CopyContentFrom(set.Get()))
		return;
	// The flag is changed only after the copy has succeeded: 0 with the star, 1 without it. A
	// failed copy leaves the old flag.
	userSet->SetFlag(keepMark ? 0 : 1);
	success.Set(true);
}

// Adds the record numbers of a long or real array (element 0 left out) to the set: 0, or
// -10503 for a number that is no record number (a real that is not a whole 32-bit number
// among them); 52 for an array of another kind. For a real array that is the code 55033 of
// its conversion, as the language's 16-bit codes read it.
sWORD AddArrayRecordNumbers(const LanguageValue& inArray, CDBQzSet& ioSet)
{
	if (inArray.fKind != lkLongArray && inArray.fKind != lkRealArray)
		return kErrorArrayKindMismatch;
	int32_t count = GetLanguageArraySize(inArray);
	// The numbers are gathered and checked first and added in a second loop, so an array refused
	// at its last element leaves ioSet as it was.
	std::vector<sLONG> numbers;
	// A negative count turned into size_t would ask for an enormous reserve, hence the lower limit
	// of 0.
	numbers.reserve(size_t(count > 0 ? count : 0));
	for (int32_t i = 1; i <= count; ++i) {
		sLONG number = 0;
		if (inArray.fKind == lkRealArray) {
			double real = GetNumericArrayElementAsReal(inArray, i);
			// These tests must come before the cast, since converting a NaN or a real outside the
			// range of sLONG is undefined in C++. 3.0 passes and becomes 3; 3.5 and -1.0 are
			// refused.
			if (!std::isfinite(real) || real != std::trunc(real) || real < 0.0 || real > double(kDBQzMaxRecordNumber))
				return kErrorRecordNotFound;
			number = sLONG(real);
		} else {
			number = GetNumericArrayElementAsLong(inArray, i);
		}
		// This is the range check for long arrays; reals have already passed theirs. Both ends are
		// accepted, 0 and kDBQzMaxRecordNumber.
		if (number < 0 || number > kDBQzMaxRecordNumber)
			return kErrorRecordNotFound;
		numbers.push_back(number);
	}
	for (sLONG number : numbers)
		ioSet.Add(number);
	return 0;
}

// 640 (a selection) and 641 (a set) of the record numbers of an array.
void RecordsFromArray(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	auto* table = GetEngineTableContext(GetTableAndNext(ioBlock, &next));
	// The array is parameter next, so anything beyond it is the name. With a table, an array and a
	// name, next is 2 and the count 3, so named is true; with the array alone they are 1 and 1.
	bool named = ioBlock.count > next;
	VString name = GetNameParam(ioBlock, next + 1, ioBlock.commandNumber == 641 ? kUserSet : VString());
	if (!table || !table->GetEngineTable() || HasPendingLanguageError(ioBlock))
		return;
	StParamValue array(ioBlock, next);
	VRefPtr<CDBQzSet> set(table->GetEngineTable()->NewSet(), false);
	if (!set) {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
		return;
	}
	if (sWORD code = AddArrayRecordNumbers(array.Get(), *set); code != 0) {
		RaiseCommandError(code, ioBlock);
		return;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	// Up to here both commands do the same work. 641 stores the set itself, under the default name
	// if none was given, while 640 goes on to turn it into a selection.
	if (ioBlock.commandNumber == 641) {
		RaiseSetCode(ioBlock, StoreNamedSet(context, name, table->GetTableNumber(), set.Get(), -1, 0));
		return;
	}
	VRefPtr<CDBQzSelection> selection(set->MakeSelection(), false);
	if (!selection) {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
		return;
	}
	// An empty name counts as none: the records then become the table's current selection and are
	// not stored under a name.
	if (named && !name.IsEmpty()) {
		RaiseSetCode(ioBlock, StoreNamedSelection(context, name, table->GetTableNumber(), selection.Get(), 0, false));
		return;
	}
	// The order matters: the loaded record belongs to the old selection, so it is let go before
	// the selection is replaced, and only then is the first record of the new one made current.
	table->UnloadCurrentRecord(false);
	table->SetCurrentSelection(selection.Get());
	(void)table->FirstRecord(0x03);
}

// Writes a long or boolean array of inCount elements filled by inFill into parameter N.
template <class Fill>
void WriteArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE inKind, int32_t inCount, Fill inFill)
{
	// The array is built in a local value and reaches the parameter in one SetValue, so inFill
	// does not touch the caller's array. If the array can't be made, inFill is not called and the
	// error goes to the report at the end.
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, kDsNotWritable, inKind);
		return;
	}
	StLanguageValue array;
	int32_t err = MakeLanguageArrayValue(array.Get(), inKind, 0, inCount);
	if (err == kLvOK) {
		inFill(array.Get());
		err = source->SetValue(array.Get(), int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	}
	// The source is released whether or not the array was made and set. The report after it is
	// also reached with kLvOK, on success.
	source->Release();
	ReportDataSourceError(ioBlock.frame, err, inKind);
}

void GetSetAsBooleanArray(CommandCallBlock& ioBlock)
{
	VString name = GetNameParam(ioBlock, 1, kUserSet);
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VNamedSet> set(GetNamedSet(GetCommandContext(ioBlock), name), false);
	// A missing set gives a vector of size 0 here, and the test below looks at the set before
	// using it, so both lines cope with null.
	std::vector<sLONG> numbers(size_t(set ? set->CountRecords() : 0));
	if (!set || set->GetRecordNumbers(numbers.data(), sLONG(numbers.size())) != VE_OK) {
		// The array is emptied before the error is raised, so the caller is not left with old
		// elements that look like an answer.
		WriteArrayParam(ioBlock, 2, lkBooleanArray, 0, [](LanguageValue&) {});
		RaiseCommandError(kErrorNoSuchSet, ioBlock);
		return;
	}
	VDBQzTableProxy* proxy = GetTableProxy(set->GetTableNumber());
	VDBTableContext* table = GetCommandTableContextOfProxy(ioBlock, proxy);
	// The count is only a starting size. With 3 records left in the table and a set of records 2
	// and 5, the size grows from 3 to 5, and elements 2 and 5 are set. Without a table context it
	// starts at 0 and the set alone decides.
	sLONG size = table ? table->CountRecordsInTable() : 0;
	// Element n tells about record n; numbers run past the count when records were deleted.
	for (sLONG number : numbers)
		size = std::max<sLONG>(size, number);
	// Only the elements of records in the set are written; the others keep the value the array was
	// made with.
	WriteArrayParam(ioBlock, 2, lkBooleanArray, size, [&](LanguageValue& ioArray) {
		StLanguageValue on;
		InitLanguageValue(lkBoolean, 0, on.Get());
		CellSet<uint8_t>(&on.Get(), kValueOffset, 1);
		for (sLONG number : numbers) {
			// Elements for records start at 1, so a record number 0 in the set gets no element.
			if (number >= 1)
				(void)SetLanguageArrayElement(ioArray, number, -1, on.Get(), 0);
		}
	});
}

void GetRecordArray(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	// The name follows the array, which is parameter next, so it is read from next + 1. If it is
	// empty, the table's current selection is used.
	VString name = GetNameParam(ioBlock, next + 1);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	std::vector<sLONG> numbers;
	if (!name.IsEmpty()) {
		VRefPtr<VNamedSelection> selection(GetNamedSelection(GetCommandContext(ioBlock), name), false);
		if (!selection) {
			RaiseCommandError(kErrorNoNamedSelection, ioBlock);
			return;
		}
		numbers.resize(size_t(selection->CountRecords()));
		if (selection->GetRecordNumbers(numbers.data(), sLONG(numbers.size())) != VE_OK) {
			RaiseCommandError(kErrorMemoryFull, ioBlock);
			return;
		}
	} else if (CDBQzSelection* selection = table->GetCurrentSelection()) {
		// With no current selection the vector stays empty and the caller still gets an array, one
		// with no records.
		numbers = selection->GetRecordNumbers();
	}
	WriteArrayParam(ioBlock, next, lkLongArray, int32_t(numbers.size()), [&](LanguageValue& ioArray) {
		// Element 0 is set to -1 and the records follow from element 1: a selection of records 7
		// and 4 gives -1 in element 0, 7 in element 1 and 4 in element 2.
		SetNumericArrayElementFromLong(ioArray, 0, -1);
		for (size_t i = 0; i < numbers.size(); ++i)
			SetNumericArrayElementFromLong(ioArray, int32_t(i + 1), numbers[i]);
	});
}

void LoadSetFromFile(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	VString name = GetNameParam(ioBlock, next);
	// The path is read a second time as plain text, because the error below shows it as the caller
	// wrote it; the reading itself uses the path of the resolved file.
	VString pathText = GetNameParam(ioBlock, next + 1);
	VRefPtr<VFile> file;
	// A file that is not there ends the command without an error, and only success tells of it.
	if (!table || HasPendingLanguageError(ioBlock) || !GetParamFile(ioBlock, next + 1, false, file) || !file || !file->Exists())
		return;
	sWORD code = ReadSetFile(GetCommandContext(ioBlock), name, table->GetTableNumber(), file->GetPath());
	// Each code is translated once. kErrorUnavailable is both a code coming in and one going out,
	// so chained tests in place of the switch could turn a file that would not open into a format
	// error.
	switch (code) {
		case kErrorUnavailable: code = kErrorFileFormat; break;
		case kErrorSetFileVersion: code = kErrorSetFileOtherVersion; break;
		case kErrorFileNotFound: code = kErrorUnavailable; break; // it existed: it could not be opened
		default: break;
	}
	if (code != 0) {
		ThrowErrorWithPath(ioBlock, kLoadOperation, code, pathText);
		return;
	}
	success.Set(true);
}

void SaveSetToFile(CommandCallBlock& ioBlock)
{
	StCommandSuccess success(ioBlock);
	VString name = GetNameParam(ioBlock, 1);
	VString pathText = GetNameParam(ioBlock, 2);
	VRefPtr<VFile> file;
	if (HasPendingLanguageError(ioBlock) || !GetParamFile(ioBlock, 2, false, file) || !file)
		return;
	sWORD code = WriteSetFile(GetCommandContext(ioBlock), name, file->GetPath());
	// A missing set is raised without a path, since the file has nothing to do with it. The other
	// failures are thrown with the path text, three of them first changed to codes specific to set
	// files.
	switch (code) {
		case 0: success.Set(true); return;
		case kErrorNoSuchSet: RaiseCommandError(kErrorNoSuchSet, ioBlock); return;
		case kErrorFolderNotFound: code = kErrorSetFileFolder; break;
		case kErrorFileNotMade: code = kErrorSetFileNotCreated; break;
		case kErrorMemoryFull: code = kErrorSetFileMemory; break;
		default: break;
	}
	ThrowErrorWithPath(ioBlock, kSaveOperation, code, pathText);
}

// --- Named selections

void CopyOrCutNamedSelection(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	VString name = GetNameParam(ioBlock, next);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	// 331 copies the selection to the name; the other row with this body, 334, cuts it.
	sWORD code = ioBlock.commandNumber == 331 ? CopyNamedSelection(context, name, table->GetTableNumber()) : CutNamedSelection(context, name, table->GetTableNumber());
	RaiseSetCode(ioBlock, code);
}

void UseNamedSelectionCommand(CommandCallBlock& ioBlock)
{
	VString name = GetNameParam(ioBlock, 1);
	if (!HasPendingLanguageError(ioBlock))
		RaiseSetCode(ioBlock, UseNamedSelection(GetCommandContext(ioBlock), name, true));
}

void ClearNamedSelectionCommand(CommandCallBlock& ioBlock)
{
	VString name = GetNameParam(ioBlock, 1);
	if (!HasPendingLanguageError(ioBlock))
		RaiseSetCode(ioBlock, ClearNamedSelection(GetCommandContext(ioBlock), name));
}

void SetTableSelectionCount(CommandCallBlock& ioBlock)
{
	int32_t next = 1;
	VDBTableContext* table = GetTableAndNext(ioBlock, &next);
	int32_t count = GetParamLong(ioBlock, next);
	if (!table || HasPendingLanguageError(ioBlock))
		return;
	// A negative count is treated as 0, so -4 asks for an empty selection. The first record is
	// then made current, since the earlier one may no longer be in the shortened selection.
	table->ReduceSelection(count < 0 ? 0 : count);
	(void)table->FirstRecord(0x03);
}

} // namespace

// Several numbers share a body that tells them apart by commandNumber, so a new row for such a
// body needs its own case there; in CombineSets an unknown number would run as operation 3. The
// rows of 902 and 656, which work on the user set of a table's list, carry no flags.
const CommandRow kSetRows[] = {
	{ 116, &CreateSetFromSelection, kCommandPreemptive },
	{ 140, &CreateEmptySet, kCommandPreemptive },
	{ 119, &AddOrRemoveSetRecord, kCommandPreemptive },
	{ 561, &AddOrRemoveSetRecord, kCommandPreemptive },
	{ 273, &IsRecordInSet, kCommandPreemptive | kCommandSideEffectFree },
	{ 195, &CountRecordsInSet, kCommandPreemptive | kCommandSideEffectFree },
	{ 600, &CopySet, kCommandPreemptive },
	{ 120, &CombineSets, kCommandPreemptive },
	{ 121, &CombineSets, kCommandPreemptive },
	{ 122, &CombineSets, kCommandPreemptive },
	{ 117, &ClearSet, kCommandPreemptive },
	{ 118, &UseSet, kCommandPreemptive },
	{ 640, &RecordsFromArray, kCommandPreemptive },
	{ 641, &RecordsFromArray, kCommandPreemptive },
	{ 646, &GetSetAsBooleanArray, kCommandPreemptive },
	{ 647, &GetRecordArray, kCommandPreemptive },
	{ 185, &LoadSetFromFile, kCommandPreemptive },
	{ 184, &SaveSetToFile, kCommandPreemptive },
	{ 331, &CopyOrCutNamedSelection, kCommandPreemptive },
	{ 334, &CopyOrCutNamedSelection, kCommandPreemptive },
	{ 332, &UseNamedSelectionCommand, kCommandPreemptive },
	{ 333, &ClearNamedSelectionCommand, kCommandPreemptive },
	{ 351, &SetTableSelectionCount, kCommandPreemptive },
	{ 902, &SaveTableSetAs, 0 },
	{ 656, &LoadTableSet, 0 },
};

QZ_REGISTER_COMMAND_ROWS(SetCommands, kSetRows);
