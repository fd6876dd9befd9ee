// Array commands: declaring, sizing, inserting and deleting elements, finding and counting
// values, and sorting arrays together on one or several levels.

#include "language/commands/ArrayCommandBodies.h"

#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "values/VQzPointer.h"
#include "language/objects/VQzVariables.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/ArrayFindHandlers.h"
#include "values/LanguageArray.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/ErrorRaisers.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ulmo;

namespace {

// Message of an exhausted memory in the declarations, insertions and deletions.
constexpr int32_t kNoMemoryForArrayText = 62;
// Message of the language error that carries a failed operation's code.
constexpr int32_t kFailedOperationText = 110;
// The sort table of array_sort holds the first array and 127 companions.
constexpr size_t kMaxSortArrays = 128;

constexpr uint8_t kMarkerAscending = 5;
constexpr uint8_t kMarkerDescending = 4;

bool ReportArrayResult(CommandCallBlock& ioBlock, int32_t inResult)
{
	return ReportDataSourceError(ioBlock.frame, inResult, lkUndefined, kNoMemoryForArrayText);
}

// --- Declarations

uBYTE DeclaredArrayKind(const CommandCallBlock& inBlock)
{
	const bool unicode = IsCommandUnicodeMode(inBlock);
	switch (inBlock.commandNumber) {
		case 218: return unicode ? lkUnicodeTextArray : lkFixedTextArray;
		case 219: return lkRealArray;
		case 220: return lkIntegerArray;
		case 221: return lkLongArray;
		case 222: return unicode ? lkUnicodeTextArray : lkTextArray;
		case 223: return lkBooleanArray;
		case 224: return lkDateArray;
		case 279: return lkPictureArray;
		case 280: return lkPointerArray;
		case 1221: return lkObjectArray;
		case 1222: return lkBlobArray;
		case 1223: return lkTimeArray;
		default: return lkUndefined;
	}
}

// A row of a two-dimensional array is the head of an array cell.
void LoadRow(const LanguageValue& inArray, int32_t inIndex, LanguageValue& outRow)
{
	std::memcpy(&outRow, GetArrayElementAddress(inArray, inIndex), kArrayRowSize);
}

void StoreRow(const LanguageValue& inRow, LanguageValue& ioArray, int32_t inIndex)
{
	std::memcpy(GetArrayElementAddress(ioArray, inIndex), &inRow, kArrayRowSize);
}

// SIZE rows of COLUMNS elements; an array already two-dimensional of that row kind keeps
// what fits.
int32_t DeclareTwoDimensional(LanguageValue& ioCell, uBYTE inKind, int32_t inWidth, int32_t inRows, int32_t inColumns)
{
	if (inRows < 0 || inColumns < 0)
		return kLvBadSize;
	bool keep = false;
	if (ioCell.fKind == lkTwoDimArray && GetArrayHandle(ioCell)) {
		LanguageValue row0;
		LoadRow(ioCell, 0, row0);
		keep = row0.fKind == inKind && (inKind != lkFixedTextArray || GetFixedTextStride(row0) == FixedTextStrideForWidth(inWidth));
	}
	if (!keep) {
		LanguageValue made;
		if (int32_t err = NewTwoDimArrayValue(made, inKind, inWidth))
			return err;
		ClearLanguageValue(ioCell);
		CopyLanguageValue(made, ioCell);
	}
	// Row 0 first: the rows inserted next are made like it.
	for (int32_t i = 0; i <= GetArrayCount(ioCell) && i <= inRows; ++i) {
		LanguageValue row;
		LoadRow(ioCell, i, row);
		int32_t err = ResizeLanguageArrayValue(row, lkUndefined, 0, inColumns, false);
		StoreRow(row, ioCell, i);
		if (err != kLvOK)
			return err;
	}
	return ResizeLanguageArrayValue(ioCell, lkUndefined, 0, inRows, false);
}

// The array of the whole variable the parameter names, where its context keeps it; null for
// any other parameter (an element, a field, a method parameter, a value ...). A change made
// in it is counted with CountParamVariableChange.
LanguageValue* KeptArrayOfParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	LanguageValue* stored = GetParamVariableCell(ioBlock, inNumber);
	return stored && IsArrayKind(stored->fKind) ? stored : nullptr;
}

void ArrayDeclare(CommandCallBlock& ioBlock)
{
	int32_t first = 1;
	int32_t width = 0;
	const uBYTE kind = DeclaredArrayKind(ioBlock);
	if (ioBlock.commandNumber == 218) {
		width = GetParamInteger(ioBlock, 1);
		first = 2;
		if (HasPendingLanguageError(ioBlock))
			return;
		if (kind == lkFixedTextArray && (width < 1 || width > 255)) {
			RaiseCommandError(kErrorOutOfRange, ioBlock);
			return;
		}
	}
	int32_t size = GetParamLong(ioBlock, first + 1);
	int32_t columns = 0;
	bool twoDimensional = GetOptionalParamLong(ioBlock, first + 2, columns);
	if (HasPendingLanguageError(ioBlock))
		return;
	// A whole variable's array of the kind declared is resized where it is kept, counted as a
	// write of it: no copy of the array in and out.
	LanguageValue* kept = twoDimensional ? nullptr : KeptArrayOfParam(ioBlock, first);
	if (kept && kept->fKind == kind && (kind != lkFixedTextArray || GetFixedTextStride(*kept) == FixedTextStrideForWidth(width))) {
		int32_t err = ResizeLanguageArrayValue(*kept, lkUndefined, 0, size, false);
		if (err == kLvOK)
			CountParamVariableChange(ioBlock, first);
		ReportArrayResult(ioBlock, err);
		return;
	}
	VDataSource* source = GetParamDataSource(ioBlock, first, false);
	if (!source) {
		ReportArrayResult(ioBlock, kDsNotWritable);
		return;
	}
	LanguageValue cell;
	int32_t err = source->GetValue(cell);
	if (err == kDsNoValue) {
		cell.fKind = lkUndefined;
		err = kDsOK;
	}
	if (err == kDsOK) {
		if (twoDimensional) {
			err = DeclareTwoDimensional(cell, kind, width, size, columns);
		} else {
			if (cell.fKind != kind || (kind == lkFixedTextArray && GetFixedTextStride(cell) != FixedTextStrideForWidth(width))) {
				LanguageValue made;
				err = MakeLanguageArrayValue(made, kind, width, 0);
				if (err == kLvOK) {
					ClearLanguageValue(cell);
					CopyLanguageValue(made, cell);
				}
			}
			if (err == kLvOK)
				err = ResizeLanguageArrayValue(cell, lkUndefined, 0, size, false);
		}
	}
	if (err == kDsOK)
		err = source->SetValue(cell, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	ClearLanguageValue(cell);
	source->Release();
	ReportArrayResult(ioBlock, err);
}

// --- Size, insert, delete

void ArraySize(CommandCallBlock& ioBlock)
{
	StParamValue array(ioBlock, 1);
	if (!IsArrayValue(array.Get())) {
		RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
		return;
	}
	SetResultLong(ioBlock, GetLanguageArraySize(array.Get()));
}

void ArrayInsertOrDelete(CommandCallBlock& ioBlock)
{
	int32_t position = GetParamLong(ioBlock, 2);
	int32_t count = 1;
	GetOptionalParamLong(ioBlock, 3, count);
	if (HasPendingLanguageError(ioBlock))
		return;
	// A whole variable's array changes where it is kept, counted as a write of it: no copy of
	// the array in and out (which made filling an array element by element quadratic).
	if (LanguageValue* kept = KeptArrayOfParam(ioBlock, 1)) {
		int32_t err = ioBlock.commandNumber == 227 ? InsertLanguageArrayElements(*kept, position, count) : DeleteLanguageArrayElements(*kept, position, count);
		if (err == kLvOK)
			CountParamVariableChange(ioBlock, 1);
		ReportArrayResult(ioBlock, err);
		return;
	}
	VDataSource* source = GetParamDataSource(ioBlock, 1, false);
	if (!source) {
		ReportArrayResult(ioBlock, kDsNotWritable);
		return;
	}
	LanguageValue cell;
	int32_t err = source->GetValue(cell);
	if (err == kDsOK) {
		err = ioBlock.commandNumber == 227 ? InsertLanguageArrayElements(cell, position, count) : DeleteLanguageArrayElements(cell, position, count);
		if (err == kDsOK)
			err = source->SetValue(cell, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	}
	ClearLanguageValue(cell);
	source->Release();
	ReportArrayResult(ioBlock, err);
}

// --- Find and count

void ArrayFind(CommandCallBlock& ioBlock)
{
	const bool counting = ioBlock.commandNumber == 907;
	int32_t start = 1;
	GetOptionalParamLong(ioBlock, 3, start);
	StLanguageValue probe;
	GetParamValue(ioBlock, 2, probe.Get());
	if (HasPendingLanguageError(ioBlock))
		return;
	StParamValue array(ioBlock, 1);
	if (!ReportDataSourceError(ioBlock.frame, array.GetReadResult(), lkUndefined))
		return;
	int32_t found = -1;
	int32_t matches = 0;
	// A negative start searches nothing, without an error.
	if (start >= 0) {
		int32_t err = FindInLanguageArray(array.Get(), probe.Get(), start, &found, counting ? &matches : nullptr, GetCommandContext(ioBlock), false, true, nullptr);
		if (err != kLvOK && !ReportDataSourceError(ioBlock.frame, err, lkUndefined))
			return;
	}
	SetResultLong(ioBlock, counting ? matches : found);
}

// --- Sorts

// The arrays of one sort. A local array variable is sorted where its frame keeps it: no other
// process reaches it while the sort yields. Any other array is read from its parameter or
// pointer into a copy of the command's own, sorted there, and written back once the order is
// known.
class SortGroup {
	struct Entry {
		VDataSource* fSource = nullptr;
		LanguageValue* fKept = nullptr; // the array sorted where it is kept
		LanguageValue fCell;
		uBYTE fKind = lkUndefined;
		int32_t fCount = 0;
		bool fNamed = false; // fParam names the whole variable read
		int32_t fParam = 0;
	};

public:
	explicit SortGroup(CommandCallBlock& ioBlock)
		: fBlock(ioBlock)
	{}
	~SortGroup()
	{
		for (Entry& entry : fEntries) {
			if (entry.fKept)
				continue;
			ClearLanguageValue(entry.fCell);
			entry.fSource->Release();
		}
	}
	SortGroup(const SortGroup&) = delete;
	SortGroup& operator=(const SortGroup&) = delete;

	// The array parameter inNumber names; false (nothing kept) when it names none.
	bool AddParam(int32_t inNumber, bool inOneDimensional)
	{
		Entry entry;
		LanguageValue* kept = KeptArrayOfParam(fBlock, inNumber);
		entry.fNamed = kept != nullptr;
		entry.fParam = inNumber;
		// An array given twice is sorted once in place; its other copies follow the old road.
		if (kept && CellBytes(*fBlock.params[inNumber - 1])[kVariableScopeOffset] == kLocalScope && !Holds(kept)) {
			if (inOneDimensional && kept->fKind == lkTwoDimArray)
				return false;
			entry.fKept = kept;
			entry.fCell = *kept; // shares the kept storage, never freed here
			entry.fKind = kept->fKind;
			entry.fCount = GetArrayCount(*kept);
			fEntries.push_back(entry);
			return true;
		}
		VDataSource* source = GetParamDataSource(fBlock, inNumber, false);
		return source && AddRead(source, inOneDimensional, entry);
	}

	// Takes the source over; false (nothing kept) when it holds no array.
	bool Add(VDataSource* inSource, bool inOneDimensional) { return AddRead(inSource, inOneDimensional, Entry()); }
	size_t Count() const { return fEntries.size(); }
	int32_t ElementCount(size_t inIndex) const { return fEntries[inIndex].fCount; }
	void AddLevel(size_t inArray, bool inAscending) { fLevels.push_back({ int32_t(inArray), inAscending }); }
	bool HasLevels() const { return !fLevels.empty(); }
	void SetSingleLevelDirection(bool inAscending) { fLevels.front().fAscending = inAscending; }

	// Sorts and writes every array back; false when the sort failed (its error raised).
	bool Sort()
	{
		if (fLevels.empty())
			return true;
		// The sort lets other processes run between merges. Nothing it holds can be freed
		// under it (its own copies, or local arrays); but another process may have changed a
		// variable meanwhile (an interprocess array): then the order no longer fits and the
		// sort is made again on fresh copies, this time without yielding.
		int16_t err = RunSort(true);
		if (err == 0 && !StillTheSame()) {
			if (!Reload())
				return true;
			err = RunSort(false);
		}
		if (err != 0) {
			ThrowLanguageErrorWithNumber(GetCommandContext(fBlock), kFailedOperationText, kErrorOperationFailed, err);
			return false;
		}
		for (Entry& entry : fEntries) {
			if (entry.fKept) {
				CountParamVariableChange(fBlock, entry.fParam);
				continue;
			}
			int32_t written = entry.fSource->SetValue(entry.fCell, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
			if (written != kDsOK) {
				ReportDataSourceError(fBlock.frame, written, lkUndefined);
				return false;
			}
		}
		return true;
	}

private:
	// Reads the source into a copy of the command's own and takes the source over; inEntry
	// names the whole variable the source reads, when it is one.
	bool AddRead(VDataSource* inSource, bool inOneDimensional, Entry inEntry)
	{
		Entry& entry = inEntry;
		entry.fSource = inSource;
		entry.fCell.fKind = lkUndefined;
		if (inSource->GetValue(entry.fCell) != kDsOK || !IsArrayValue(entry.fCell) || (inOneDimensional && entry.fCell.fKind == lkTwoDimArray)) {
			ClearLanguageValue(entry.fCell);
			inSource->Release();
			return false;
		}
		entry.fKind = entry.fCell.fKind;
		entry.fCount = GetArrayCount(entry.fCell);
		fEntries.push_back(entry);
		return true;
	}

	bool Holds(const LanguageValue* inKept) const
	{
		return std::any_of(fEntries.begin(), fEntries.end(), [inKept](const Entry& inEntry) { return inEntry.fKept == inKept; });
	}

	int16_t RunSort(bool inMayYield)
	{
		MultiArraySortRequest request;
		VDBLanguageContext* context = GetCommandContext(fBlock);
		VDBLanguageContext* effective = context ? GetEffectiveLanguageContext(context) : nullptr;
		request.fCollator = effective ? effective->GetCollator() : nullptr;
		request.fYield = inMayYield;
		request.fKeys = fLevels;
		request.fArrays.reserve(fEntries.size());
		for (const Entry& entry : fEntries)
			request.fArrays.push_back(entry.fCell); // shares the storage: sorted in place
		return SortLanguageArrays(request);
	}

	// Whether every copied array still has the kind and count it was read with: a whole
	// variable is looked at where it is kept, without a copy.
	bool StillTheSame()
	{
		for (Entry& entry : fEntries) {
			if (entry.fKept)
				continue;
			if (entry.fNamed) {
				// Found again by name: the sort may have yielded to a process that changed it.
				VDBLanguageContext* context = GetCommandContext(fBlock);
				const uBYTE* bytes = CellBytes(*fBlock.params[entry.fParam - 1]);
				const LanguageValue* current = context ? context->GetVariableCellFor(bytes[kVariableScopeOffset], bytes + kVariableNameOffset, CellGet<uint32_t>(bytes, kVariableOwnerOffset)) : nullptr;
				if (!current || current->fKind != entry.fKind || GetArrayCount(*current) != entry.fCount)
					return false;
				continue;
			}
			LanguageValue current;
			if (entry.fSource->GetValue(current) != kDsOK)
				return false;
			bool same = current.fKind == entry.fKind && GetArrayCount(current) == entry.fCount;
			ClearLanguageValue(current);
			if (!same)
				return false;
		}
		return true;
	}

	// False when an array is gone: nothing is sorted then.
	bool Reload()
	{
		for (Entry& entry : fEntries) {
			if (entry.fKept)
				continue;
			ClearLanguageValue(entry.fCell);
			entry.fCell.fKind = lkUndefined;
			if (entry.fSource->GetValue(entry.fCell) != kDsOK || entry.fCell.fKind != entry.fKind)
				return false;
			entry.fCount = GetArrayCount(entry.fCell);
		}
		return true;
	}

	CommandCallBlock& fBlock;
	std::vector<Entry> fEntries;
	std::vector<MultiArraySortRequest::Key> fLevels;
};

void ArraySort(CommandCallBlock& ioBlock)
{
	SortGroup group(ioBlock);
	if (!group.AddParam(1, false)) {
		RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
		return;
	}
	group.AddLevel(0, true);
	for (int32_t n = 2; n <= ioBlock.count; ++n) {
		if (HasPendingLanguageError(ioBlock))
			return;
		uint8_t marker = 0;
		if (GetParamMarker(ioBlock, n, &marker) && (marker == kMarkerAscending || marker == kMarkerDescending)) {
			group.SetSingleLevelDirection(marker == kMarkerAscending);
			continue;
		}
		// The sort table has room for 128 arrays; a companion past it is refused, not written.
		if (group.Count() >= kMaxSortArrays || !group.AddParam(n, false))
			RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
	}
	if (!HasPendingLanguageError(ioBlock))
		group.Sort();
}

bool IsPointerArrayKind(uBYTE inKind)
{
	return inKind == lkPointerArray || inKind == lkPointerRecordArray;
}

void ArraySortByPointers(CommandCallBlock& ioBlock, SortGroup& ioGroup)
{
	StParamValue pointers(ioBlock, 1);
	StParamValue criteria(ioBlock, 2);
	if (!IsArrayValue(criteria.Get())) {
		RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
		return;
	}
	const int32_t count = GetArrayCount(pointers.Get());
	if (GetArrayCount(criteria.Get()) != count) {
		RaiseCommandError(kErrorArraySizesDiffer, ioBlock);
		return;
	}
	for (int32_t i = 1; i <= count; ++i) {
		int32_t criterion = GetNumericArrayElementAsLong(criteria.Get(), i);
		if (criterion < -1 || criterion > 1) {
			RaiseCommandError(kErrorBadSortCriterion, ioBlock);
			return;
		}
		VQzPointer* pointer = nullptr;
		GetPointerArrayElement(pointers.Get(), i, &pointer);
		VDataSource* source = MakeDataSourceFromPointer(ioBlock, pointer);
		if (pointer)
			pointer->Release();
		if (!source || !ioGroup.Add(source, true)) {
			RaiseCommandError(kErrorNoUsableArray, ioBlock);
			return;
		}
		if (criterion != 0)
			ioGroup.AddLevel(ioGroup.Count() - 1, criterion == 1);
	}
	ioGroup.Sort();
}

void ArraySortDirect(CommandCallBlock& ioBlock, SortGroup& ioGroup)
{
	for (int32_t n = 1; n <= ioBlock.count; ++n) {
		if (!ioGroup.AddParam(n, true)) {
			RaiseCommandError(kErrorNoUsableArray, ioBlock);
			return;
		}
		size_t added = ioGroup.Count() - 1;
		if (ioGroup.ElementCount(added) != ioGroup.ElementCount(0)) {
			RaiseCommandError(kErrorArraySizesDiffer, ioBlock);
			return;
		}
		uint8_t marker = 0;
		if (n < ioBlock.count && GetParamMarker(ioBlock, n + 1, &marker)) {
			++n;
			if (marker != kMarkerAscending && marker != kMarkerDescending) {
				RaiseCommandError(kErrorBadSortCriterion, ioBlock);
				return;
			}
			ioGroup.AddLevel(added, marker == kMarkerAscending);
		}
	}
	if (!ioGroup.HasLevels()) {
		RaiseCommandError(kErrorBadSortCriterion, ioBlock);
		return;
	}
	ioGroup.Sort();
}

void ArraySortMultilevel(CommandCallBlock& ioBlock)
{
	if (ioBlock.count < 1) {
		RaiseCommandError(kErrorArrayKindMismatch, ioBlock);
		return;
	}
	SortGroup group(ioBlock);
	bool pointerForm = false;
	{
		StParamValue first(ioBlock, 1);
		pointerForm = IsPointerArrayKind(first.Get().fKind);
	}
	if (pointerForm)
		ArraySortByPointers(ioBlock, group);
	else
		ArraySortDirect(ioBlock, group);
}

} // namespace

const LanguageCommandProc kArraySizeBody = &ArraySize;
const LanguageCommandProc kArrayEditBody = &ArrayInsertOrDelete;
const LanguageCommandProc kArraySearchBody = &ArrayFind;

bool IsArrayCommandBody(int16_t inCommand, LanguageCommandProc inBody)
{
	switch (inCommand) {
		case 274: return inBody == kArraySizeBody;
		case 227:
		case 228: return inBody == kArrayEditBody;
		case 230:
		case 907: return inBody == kArraySearchBody;
		default: return false;
	}
}

const CommandRow kArrayRows[] = {
	{ 218, &ArrayDeclare, 0 },
	{ 219, &ArrayDeclare, kCommandPreemptive },
	{ 220, &ArrayDeclare, kCommandPreemptive },
	{ 221, &ArrayDeclare, kCommandPreemptive },
	{ 222, &ArrayDeclare, kCommandPreemptive },
	{ 223, &ArrayDeclare, kCommandPreemptive },
	{ 224, &ArrayDeclare, kCommandPreemptive },
	{ 279, &ArrayDeclare, kCommandPreemptive },
	{ 280, &ArrayDeclare, kCommandPreemptive },
	{ 1221, &ArrayDeclare, kCommandPreemptive },
	{ 1222, &ArrayDeclare, kCommandPreemptive },
	{ 1223, &ArrayDeclare, kCommandPreemptive },
	{ 274, &ArraySize, kCommandPreemptive | kCommandSideEffectFree },
	{ 227, &ArrayInsertOrDelete, kCommandPreemptive },
	{ 228, &ArrayInsertOrDelete, kCommandPreemptive },
	{ 230, &ArrayFind, kCommandPreemptive | kCommandSideEffectFree },
	{ 907, &ArrayFind, kCommandPreemptive },
	{ 229, &ArraySort, kCommandPreemptive },
	{ 718, &ArraySortMultilevel, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(ArrayCommands, kArrayRows);
