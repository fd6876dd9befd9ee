/*
 * Reads, writes and restructures the language arrays behind a list box column, and holds two
 * helpers that select ranges in boolean arrays. A column keeps a list of levels, each a reference
 * counted variable that may have a data source; operations look up a level, take its source and
 * wrap it in a VDataSource_array for the call. Writes through that wrapper end with Flush, and an
 * unbound level is skipped or gives an empty answer. Some methods walk the whole level list,
 * others go through GetLevelCount and GetDataSource and so see only the first level unless the
 * column is hierarchical. Resolve or ResolveAs binds the levels to the form, after which the cell
 * and row methods have arrays to work on.
 */
#include "forms/listbox/gridview/GridData.h"

#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "forms/listbox/VFormGridObject.h"
#include "values/LanguageArray.h"
#include "values/VQzPointer.h"

#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

using namespace ulmo;

namespace {

const StPackedDictionaryKey kArrayValueKind("value_kind");

// The value kind a column of an array of that kind shows.
uint8_t ValueKindOfArrayKind(uint8_t inArrayKind, uint8_t inDeclaredType)
{
	// Only a long integer array depends on the declared type: with declared type 5 it shows as
	// times, otherwise as long integers. A value that is no listed array kind gives lkUndefined,
	// which Resolve takes as the sign to fall back on the declared type.
	switch (inArrayKind) {
		case lkRealArray: return lkReal;
		case lkIntegerArray: return lkInteger;
		case lkLongArray: return inDeclaredType == kDeclaredTime ? lkTime : lkLongInteger;
		case lkDateArray: return lkDate;
		case lkTextArray: return lkTextHandle;
		case lkPictureArray: return lkPicture;
		case lkFixedTextArray: return lkFixedPascalText;
		case lkBooleanArray: return lkBoolean;
		case lkInt64Array: return lkInt64;
		case lkTimeArray: return lkTime;
		case lkUnicodeTextArray: return lkUnicodeText;
		case lkObjectArray: return lkObject;
		default: return lkUndefined;
	}
}

// The array kinds ResolveAs makes as asked, with their widths.
bool IsResolvableArrayKind(uint8_t inArrayKind)
{
	// A plain text array is not listed, yet ResolveAs still makes one, because text is its
	// fallback. An object array is not listed either and so becomes a text array there.
	switch (inArrayKind) {
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray:
		case lkDateArray:
		case lkPictureArray:
		case lkPointerRecordArray:
		case lkFixedTextArray:
		case lkBooleanArray:
		case lkInt64Array:
		case lkTimeArray:
		case lkUnicodeTextArray:
		case lkPointerArray: return true;
		default: return false;
	}
}

} // namespace

VGridDataArray::VGridDataArray(const VString& inName, uint8_t inScope)
{
	// The level list owns one reference per entry: the one a new variable starts with, or the one
	// AddLevel takes. Whatever removes an entry must release it.
	fLevels.push_back(new VGridVariable(inName, inScope));
}

VGridDataArray::VGridDataArray(VDataSource* inSource)
{
	fLevels.push_back(new VGridVariable(inSource));
}

VGridDataArray::~VGridDataArray()
{
	ClearLevels();
}

VGridVariable* VGridDataArray::GetLevelAt(int32_t inLevel) const
{
	// Looks at the list position alone, whatever the hierarchical flag says. Here -1 gives null,
	// while GetLevelVariable reads it as the last level.
	return inLevel >= 0 && size_t(inLevel) < fLevels.size() ? fLevels[size_t(inLevel)] : nullptr;
}

VGridVariable* VGridDataArray::GetLevelVariable(int32_t inLevel) const
{
	if (fLevels.empty())
		return nullptr;
	// More than one level can be in the list while the column is not hierarchical, so the
	// requested index is ignored here. With three levels in a hierarchical column, -1 gives level
	// 2 and 3 gives null.
	if (!IsHierarchical())
		return fLevels.front();
	return inLevel < 0 ? fLevels.back() : GetLevelAt(inLevel);
}

VDataSource* VGridDataArray::GetDataSource(int32_t inLevel) const
{
	VGridVariable* level = GetLevelVariable(inLevel);
	return level ? level->GetSource() : nullptr;
}

void VGridDataArray::SetDataSource(VDataSource* inSource, int32_t inLevel)
{
	if (VGridVariable* level = GetLevelVariable(inLevel))
		level->SetSource(inSource);
}

int32_t VGridDataArray::GetLevelCount() const
{
	// A column that is not hierarchical counts one level even when the list is empty. Loops over
	// this count therefore have to check GetDataSource for null.
	return IsHierarchical() ? int32_t(fLevels.size()) : 1;
}

void VGridDataArray::AddLevel(VGridVariable* inVariable)
{
	if (!inVariable)
		return;
	inVariable->Retain();
	fLevels.push_back(inVariable);
}

void VGridDataArray::ReplaceLevel(const VString& inName, uint8_t inScope, int32_t inIndex)
{
	if (inIndex < 0)
		return;
	if (size_t(inIndex) >= fLevels.size()) {
		fLevels.push_back(new VGridVariable(inName, inScope));
		return;
	}
	// The slot holds a released pointer from here until one of the two branches erases or
	// overwrites it. Erasing moves later levels down: an empty name for index 1 of three levels
	// leaves two, and the former level 2 becomes level 1. Past the end, an empty name still adds a
	// level.
	fLevels[size_t(inIndex)]->Release();
	if (inName.IsEmpty())
		fLevels.erase(fLevels.begin() + inIndex);
	else
		fLevels[size_t(inIndex)] = new VGridVariable(inName, inScope);
}

void VGridDataArray::AddFirstLevelOf(const VGridDataArray& inOther)
{
	if (!inOther.fLevels.empty())
		AddLevel(inOther.fLevels.front());
}

void VGridDataArray::ClearLevels()
{
	for (VGridVariable* level : fLevels)
		level->Release();
	fLevels.clear();
}

VGridCellValue* VGridDataArray::GetCellValue(int32_t inRow, int32_t inLevel)
{
	VDataSource* source = GetDataSource(inLevel);
	if (!source)
		return nullptr;
	// The array read where its source keeps it: a copy of the whole array for each cell made
	// a page of cells cost as many copies of every array.
	const LanguageValue* kept = source->PeekValue();
	// Just one of the two wrappers is built: around the kept value, or from the source when it has
	// no value to peek at. The const_cast is there because the wrapper takes a modifiable value;
	// this method must therefore only read through it.
	std::optional<VDataSource_array> inPlace;
	if (kept)
		inPlace.emplace(const_cast<LanguageValue&>(*kept));
	std::optional<VDataSource_array> copied;
	if (!kept)
		copied.emplace(source);
	VDataSource_array& array = kept ? *inPlace : *copied;
	if (!array.IsValidIndex(inRow))
		return nullptr;
	if (array.GetValueKind(nullptr) == lkObjectArray) {
		VJSONObject* object = nullptr;
		if (array.GetElementObject(inRow, object) != kDsOK)
			return nullptr;
		// Takes over the reference that came with the object without adding one, and drops it on
		// return, once the cell has been made.
		VRefPtr<VJSONObject> element(object, false);
		return new VGridCellValue(object);
	}
	auto* cell = new VGridCellValue();
	VValueSingle* element = nullptr;
	// The last argument asks for time values when the declared type is 5. A failed read or a
	// missing element becomes an empty value, so a valid row of such an array still gives a cell,
	// not null.
	if (array.GetElementVValue(inRow, &element, fDeclaredType == kDeclaredTime) != kDsOK || !element) {
		delete element;
		element = new VEmpty();
	}
	cell->SetVValue(element);
	return cell;
}

int32_t VGridDataArray::SetCellValue(int32_t inRow, const VGridCellValue& inValue, int32_t inLevel)
{
	VDataSource* source = GetDataSource(inLevel);
	if (!source)
		return kGridCellRefused;
	VDataSource_array array(source);
	if (!array.IsValidIndex(inRow))
		return kGridCellRefused;
	int32_t result = kDsOK;
	if (array.GetValueKind(nullptr) == lkObjectArray) {
		// An object array accepts only a cell that carries an object; any other value is refused.
		VJSONObject* cell = inValue.GetObject();
		if (!cell)
			return kGridCellRefused;
		if (inRow == 0) {
			// Element 0 holds a copy of its own, not shared with the cell.
			VJSONCloner cloner;
			VJSONValue copy;
			if (cloner.CloneObject(cell, copy) != VE_OK || array.SetElementObject(0, copy.GetObject()) != kDsOK || array.Flush() != kDsOK)
				return kGridCellRefused;
			return 0;
		}
		VJSONObject* read = nullptr;
		if (array.GetElementObject(inRow, read) != kDsOK)
			return kGridCellRefused;
		VRefPtr<VJSONObject> element(read, false);
		if (read == cell)
			return 0; // the cell is the element's own object
		// An object already in the element is changed in place, so properties the cell lacks
		// survive: element {a:1, b:2} with cell {a:5} becomes {a:5, b:2}. Only an object made here
		// has to be stored in the array afterwards.
		const bool made = !element;
		if (made)
			element = VRefPtr<VJSONObject>(new VJSONObject, false);
		for (VIndex i = 0; i < cell->GetCount(); ++i)
			element->SetProperty(cell->GetNameAt(i), cell->GetValueAt(i));
		if (made)
			result = array.SetElementObject(inRow, element.Get());
	} else {
		const VValueSingle* value = inValue.GetValueSingle();
		// A value made for this call is owned here and deleted on return, whereas one from
		// GetValueSingle stays the cell's. The value used below must not outlive this block.
		std::unique_ptr<VValueSingle> made;
		if (!value) {
			made.reset(inValue.MakeVValue());
			value = made.get();
		}
		if (!value)
			return kGridCellRefused;
		result = array.SetElementVValue(inRow, *value);
	}
	// The write counts only when Flush succeeds too; a failure of either is reported as refused.
	if (result != kDsOK || array.Flush() != kDsOK)
		return kGridCellRefused;
	return 0;
}

bool VGridDataArray::ChangeRows(int32_t inStart, int32_t inCount, bool inInsert, std::vector<VDataSource*>* ioHandled)
{
	for (VGridVariable* level : fLevels) {
		VDataSource* source = level->GetSource();
		if (!source)
			continue;
		// Levels or columns can share one source, and the list keeps it from being changed twice:
		// inserting 2 rows for two columns on the same array adds 2 elements, not 4. The source is
		// recorded before the attempt, so one that fails is not tried again with the same list.
		// Without a list, duplicates are not detected.
		if (ioHandled) {
			if (std::find(ioHandled->begin(), ioHandled->end(), source) != ioHandled->end())
				continue;
			ioHandled->push_back(source);
		}
		VDataSource_array array(source);
		const int32_t result = inInsert ? array.InsertElements(inStart, inCount) : array.DeleteElements(inStart, inCount);
		// Stops at the first failure; levels changed before it stay changed.
		if (result != kDsOK || array.Flush() != kDsOK)
			return false;
	}
	return true;
}

bool VGridDataArray::InsertRows(int32_t inStart, int32_t inCount, std::vector<VDataSource*>* ioHandled)
{
	return ChangeRows(inStart, inCount, true, ioHandled);
}

bool VGridDataArray::DeleteRows(int32_t inStart, int32_t inCount, std::vector<VDataSource*>* ioHandled)
{
	return ChangeRows(inStart, inCount, false, ioHandled);
}

uint8_t VGridDataArray::GetValueKind()
{
	// The first level alone decides the kind. Without levels the declared type answers, but a
	// first level without a source gives lkUndefined.
	if (fLevels.empty())
		return ValueKindOfDeclaredType(fDeclaredType);
	VDataSource* source = fLevels.front()->GetSource();
	return ValueKindOfArrayKind(source ? source->GetKind(nullptr) : uint8_t(lkUndefined), fDeclaredType);
}

bool VGridDataArray::HasVariableChanged()
{
	bool changed = false;
	// HasChanged has to come first in the expression: with changed on the left, the first true
	// would skip the remaining levels and leave their changes to be reported by a later call.
	for (VGridVariable* level : fLevels)
		changed = level->HasChanged() || changed;
	return changed;
}

void VGridDataArray::GetPointerAt(VQzPointer*& ioPointer, int32_t inLevel)
{
	if (ioPointer)
		ioPointer->Release();
	VDataSource* source = GetDataSource(inLevel);
	ioPointer = source ? source->MakePointer() : nullptr;
}

void VGridDataArray::GetDataName(VString& outName) const
{
	GetLevelName(outName, 0);
}

void VGridDataArray::GetLevelName(VString& outName, int32_t inLevel) const
{
	if (VGridVariable* level = GetLevelAt(inLevel))
		level->GetName(outName);
}

void VGridDataArray::GetLevelNameWithoutPrefix(VString& outName, int32_t inLevel) const
{
	if (VGridVariable* level = GetLevelAt(inLevel))
		level->GetStoredName(outName);
}

uint8_t VGridDataArray::GetLevelScope(int32_t inLevel) const
{
	VGridVariable* level = GetLevelAt(inLevel);
	return level ? level->GetScope() : uint8_t(kGridUnknownScope);
}

int32_t VGridDataArray::GetElementCount(bool inLargest) const
{
	// Each start value loses to the first level's size. An unbound level counts as 0 elements, so
	// a level of 5 elements beside an unbound one gives 5 as the largest and 0 as the smallest.
	int32_t count = inLargest ? -1 : INT32_MAX;
	for (VGridVariable* level : fLevels) {
		int32_t size = 0;
		if (VDataSource* source = level->GetSource()) {
			VDataSource_array array(source);
			size = array.GetArraySize();
		}
		count = inLargest ? std::max(count, size) : std::min(count, size);
	}
	return count;
}

int32_t VGridDataArray::GetCurrentElement() const
{
	VDataSource* source = fLevels.empty() ? nullptr : fLevels.front()->GetSource();
	if (!source)
		return 0;
	VDataSource_array array(source);
	return array.GetCurrentElement();
}

bool VGridDataArray::GetBooleanElement(int32_t inRow, bool& outValue) const
{
	VDataSource* source = fLevels.empty() ? nullptr : fLevels.front()->GetSource();
	if (!source)
		return false;
	VDataSource_array array(source);
	uBYTE value = 0;
	if (array.GetValueKind(nullptr) != lkBooleanArray || array.GetElementBoolean(inRow, &value) != kDsOK)
		return false;
	outValue = value != 0;
	return true;
}

bool VGridDataArray::GetBooleanElements(int32_t inCount, std::vector<bool>& outValues) const
{
	VDataSource* source = fLevels.empty() ? nullptr : fLevels.front()->GetSource();
	if (!source)
		return false;
	VDataSource_array array(source);
	if (array.GetValueKind(nullptr) != lkBooleanArray)
		return false;
	// Fewer values than asked may come back: 10 asked of a 4 element array gives 4, and a negative
	// count gives none. Callers should go by the size of outValues.
	const int32_t count = std::min(inCount, array.GetArraySize());
	outValues.assign(size_t(std::max(0, count)), false);
	// In one pass over the bits (bit i of byte i / 8 is element i).
	const auto copy = [](const void* inBits, int32_t inCount, void* ioValues) -> int16_t {
		auto& values = *static_cast<std::vector<bool>*>(ioValues);
		const auto* bits = static_cast<const uBYTE*>(inBits);
		// Starts at 1 because element 0 is not a row, and stops at the count the scan passes in,
		// so no bit beyond it is read. Element 10 is bit 2 of byte 1 and lands at index 9.
		for (size_t i = 1; i <= values.size() && int32_t(i) < inCount; ++i)
			values[i - 1] = ((bits[i / 8] >> (i % 8)) & 1) != 0;
		return 0;
	};
	int16_t result = 0;
	return array.ScanBooleans(copy, &outValues, &result) == kDsOK;
}

void VGridDataArray::FillBooleans(bool inFlag)
{
	VDataSource* source = GetDataSource(0);
	if (!source)
		return;
	VDataSource_array array(source);
	if (array.GetValueKind(nullptr) == lkBooleanArray && array.SetAllBooleans(inFlag) == kDsOK)
		(void)array.Flush();
}

void VGridDataArray::SetBooleanAt(int32_t inIndex, bool inFlag)
{
	VDataSource* source = GetDataSource(0);
	if (!source)
		return;
	VDataSource_array array(source);
	if (array.GetValueKind(nullptr) == lkBooleanArray && array.IsValidIndex(inIndex) && array.SetElementBoolean(inIndex, inFlag) == kDsOK)
		(void)array.Flush();
}

void VGridDataArray::SetNumberAt(int32_t inIndex, int32_t inValue)
{
	VDataSource* source = GetDataSource(0);
	if (!source)
		return;
	VDataSource_array array(source);
	const uBYTE kind = array.GetValueKind(nullptr);
	if (kind != lkRealArray && kind != lkIntegerArray && kind != lkLongArray)
		return;
	if (array.IsValidIndex(inIndex) && array.SetElementLong8(inIndex, inValue) == kDsOK)
		(void)array.Flush();
}

bool VGridDataArray::ResizeArrays(int32_t inCount)
{
	// Only the first level is resized when the column is not hierarchical, unlike ChangeRows,
	// which walks the whole level list.
	for (int32_t level = 0; level < GetLevelCount(); ++level) {
		VDataSource* source = GetDataSource(level);
		if (!source)
			continue;
		VDataSource_array array(source);
		if (array.Resize(inCount) != kDsOK || array.Flush() != kDsOK)
			return false;
	}
	return true;
}

void VGridDataArray::SetCurrentElementsSeen(int32_t inNumber)
{
	// The state is noted before the write, since the write can itself make a variable count as
	// changed. Afterwards HasChanged is called only for its effect of marking the change as looked
	// at, and only on levels that were current; an earlier pending change stays to be reported.
	std::vector<bool> current;
	current.reserve(fLevels.size());
	for (const VGridVariable* level : fLevels)
		current.push_back(level->IsCurrent());
	(void)SetCurrentElements(inNumber, false);
	for (size_t i = 0; i < fLevels.size(); ++i)
		if (current[i])
			(void)fLevels[i]->HasChanged();
}

int32_t VGridDataArray::SetCurrentElements(int32_t inNumber, bool inReturnRowCount)
{
	// A negative number changes nothing and makes the call a plain count query.
	if (inNumber >= 0) {
		for (int32_t level = 0; level < GetLevelCount(); ++level) {
			VDataSource* source = GetDataSource(level);
			if (!source)
				continue;
			VDataSource_array array(source);
			// An array too short keeps its current element: 4 is ignored by a 3 element array,
			// while 0 suits an array of any size.
			if (array.GetArraySize() >= inNumber) {
				array.SetCurrentElement(inNumber);
				(void)array.Flush();
			}
		}
	}
	return inReturnRowCount ? GetElementCount(false) : GetLevelCount();
}

bool VGridDataArray::AreVariablesCurrent() const
{
	// Uses IsCurrent, not HasChanged, so that asking does not use up a pending change. True when
	// there are no levels.
	return std::all_of(fLevels.begin(), fLevels.end(), [](const VGridVariable* inLevel) { return inLevel->IsCurrent(); });
}

void SelectRangeInBooleanArray(VDataSource* inArray, int32_t inStart, int32_t inCount, int32_t inMode, bool& outChanged)
{
	outChanged = false;
	if (!inArray || inMode < 0 || inMode > 2)
		return;
	VDataSource_array array(inArray);
	if (array.GetValueKind(nullptr) != lkBooleanArray)
		return;
	const int32_t size = array.GetArraySize();
	int32_t first = 1;
	int32_t last = size;
	// The end is computed in 64 bits so that a large count cannot overflow, then cut to the array.
	// Start 3 with count 4 in 5 elements covers 3 to 5; a count of 0 or a start past the end gives
	// an empty range, which in mode 0 clears every element.
	if (inStart > 0) {
		first = inStart;
		last = int32_t(std::min<int64_t>(int64_t(inStart) + inCount - 1, size));
	}
	// Writes only an element that differs, so outChanged reports real changes and the flush below
	// is skipped when the selection was already as asked. An element that cannot be read is left
	// alone.
	auto set = [&](int32_t inIndex, bool inValue) {
		uBYTE current = 0;
		if (array.GetElementBoolean(inIndex, &current) != kDsOK || (current != 0) == inValue)
			return;
		if (array.SetElementBoolean(inIndex, inValue) == kDsOK)
			outChanged = true;
	};
	if (inMode == 0) {
		for (int32_t i = size; i >= 1; --i)
			set(i, i >= first && i <= last);
	} else {
		for (int32_t i = first; i <= last; ++i)
			set(i, inMode == 1);
	}
	if (outChanged)
		(void)array.Flush();
}

void SelectRangeInArrayBoolean(std::vector<bool>& ioArray, int32_t inStart, int32_t inCount, int32_t inMode, bool& outChanged)
{
	outChanged = false;
	if (inMode < 0 || inMode > 2)
		return;
	const int64_t size = int64_t(ioArray.size());
	// A start of 0 with count 2 covers elements 1 and 2 here, where SelectRangeInBooleanArray
	// would cover the whole array. With first at least 1 and last at most the size, index - 1
	// stays inside the vector.
	const int64_t first = inStart > 0 ? inStart : 1;
	const int64_t last = std::min<int64_t>(first + int64_t(inCount) - 1, size);
	const auto set = [&](int64_t inIndex, bool inValue) {
		if (ioArray[size_t(inIndex - 1)] == inValue)
			return;
		ioArray[size_t(inIndex - 1)] = inValue;
		outChanged = true;
	};
	if (inMode == 0) {
		for (int64_t i = size; i >= 1; --i)
			set(i, i >= first && i <= last);
	} else {
		for (int64_t i = first; i <= last; ++i)
			set(i, inMode == 1);
	}
}

VGridData* VGridDataArray::Clone() const
{
	auto* copy = new VGridDataArray();
	copy->fDeclaredType = fDeclaredType;
	for (VGridVariable* level : fLevels) {
		// Each level is a new variable copied from the original, not a shared reference. A
		// hierarchical column has all its levels copied, but the copy's own flag stays false, so
		// it shows just the first until SetHierarchical(true) is called on it.
		copy->fLevels.push_back(new VGridVariable(*level));
		if (!IsHierarchical())
			break;
	}
	return copy;
}

void VGridDataArray::NotifyDataChanged()
{
	for (VGridVariable* level : fLevels)
		if (VDataSource* source = level->GetSource())
			source->NotifyChanged();
}

void VGridDataArray::DropExtraLevels()
{
	// A hierarchical column keeps its levels, so the flag has to be cleared before this call for
	// it to have an effect.
	if (IsHierarchical())
		return;
	while (fLevels.size() > 1) {
		fLevels.back()->Release();
		fLevels.pop_back();
	}
}

void VGridDataArray::SaveToBag(VValueBag& ioBag) const
{
	for (VGridVariable* level : fLevels)
		level->SaveToBag(*ioBag.AddNewElement(VGridVariable::kElementName));
	// The default type is left out of the bag; LoadFromBag starts from that same default, so a
	// missing key reads back as it was.
	if (fDeclaredType != kDefaultDeclaredType)
		ioBag.SetLong(kArrayValueKind, fDeclaredType);
}

void VGridDataArray::LoadFromBag(const VValueBag& inBag)
{
	ClearLevels();
	// Two forms are read: one element per level, or, without such elements, a single variable
	// described by the bag itself. Either way at least one level exists afterwards. Bag positions
	// count from 1.
	if (const VBagArray* variables = inBag.GetElements(VGridVariable::kElementName); variables && variables->GetCount() > 0) {
		for (VIndex i = 1; i <= variables->GetCount(); ++i) {
			auto* level = new VGridVariable();
			level->LoadFromBag(*variables->GetNth(i));
			fLevels.push_back(level);
		}
	} else {
		auto* level = new VGridVariable();
		level->LoadFromBag(inBag);
		fLevels.push_back(level);
	}
	sLONG kind = kDefaultDeclaredType;
	inBag.GetLong(kArrayValueKind, kind);
	fDeclaredType = uint8_t(kind);
}

void VGridDataArray::Resolve(const VFormGrid* inGrid)
{
	uint8_t declaredKind = 0;
	const bool hasKind = GetArrayKindForValueKind(ValueKindOfDeclaredType(fDeclaredType), 0, &declaredKind);
	// Unbound, a column shows the declared type's kind.
	uint8_t unnamedKind = GetValueKind();
	// GetValueKind looks at the first level before anything is bound below, so it is often
	// undefined here; unnamed levels then get arrays of the declared type's kind.
	if (unnamedKind == lkUndefined)
		unnamedKind = ValueKindOfDeclaredType(fDeclaredType);
	for (VGridVariable* level : fLevels) {
		// A level that ResolveUnnamed does not handle is resolved by its scope and name. The
		// source must be fetched after this step, as resolving may be what binds it.
		if (!level->ResolveUnnamed(inGrid, unnamedKind, true))
			level->Resolve(inGrid);
		VDataSource* source = level->GetSource();
		if (!source || !hasKind || !source->CanChangeKind())
			continue;
		VDataSource_array array(source);
		// A value that is already an array keeps its kind, even when it differs from the declared
		// type; only a value that is no array is turned into one. ResolveAs, in contrast, asks for
		// its kind whatever the value is.
		if (!IsArrayKind(array.GetValueKind(nullptr)))
			(void)array.EnsureArrayKind(declaredKind);
	}
}

void VGridDataArray::ResolveAs(const VFormGrid* inGrid, uint8_t inArrayKind)
{
	const uint8_t kind = IsResolvableArrayKind(inArrayKind) ? inArrayKind : uint8_t(lkTextArray);
	// Only a fixed text array is given a width; the other kinds pass 0.
	const int32_t width = kind == lkFixedTextArray ? 80 : 0;
	for (VGridVariable* level : fLevels) {
		if (!level->ResolveUnnamed(inGrid, kind, true))
			level->Resolve(inGrid);
		VDataSource* source = level->GetSource();
		if (!source || !source->CanChangeKind())
			continue;
		VDataSource_array array(source);
		(void)array.EnsureArrayKind(kind, width);
	}
}
