// The collection member functions that work on the elements themselves: adding and
// removing, copies and views, searches, counts and aggregates. Each takes its receiver's use
// for the whole call; those that change the receiver refuse a shared one outside Use.

#include "language/objects/CollectionMembers.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace ulmo;

namespace CollectionMembers {

// Null when the block has no frame; GetCodeFlags and MakeCompareOptions both test for that and
// fall back to defaults.
VDBLanguageContext* GetContext(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetLanguageContext() : nullptr;
}

uint32_t GetCodeFlags(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = GetContext(inBlock);
	return context ? context->GetCodeModeFlags() : 0;
}

// Without a context the options keep their defaults, so comparisons still run, only without an
// international manager set.
VCompareOptions MakeCompareOptions(const CommandCallBlock& inBlock)
{
	VCompareOptions options;
	if (VDBLanguageContext* context = GetContext(inBlock))
		options.SetIntlManager(context->GetIntlManager());
	return options;
}

// A negative index counts from the end, then the result is held within 0 to inCount. With 5
// elements -2 gives 3, -9 gives 0 and 8 gives 5. inCount itself is allowed: it is the place to
// append at, or an exclusive end, so a caller must not read an element there untested.
int32_t ClampCollectionIndex(int32_t inIndex, int32_t inCount)
{
	if (inIndex < 0) {
		inIndex = inCount + inIndex;
		if (inIndex < 0)
			inIndex = 0;
	}
	return std::min(inIndex, inCount);
}

// Signed, so that negative indexes can be added to the count.
int32_t CountOf(const VJSONArray& inArray)
{
	return int32_t(inArray.GetCount());
}

bool IsParamText(CommandCallBlock& ioBlock, int32_t inNumber)
{
	return IsTextKind(GetParamKind(ioBlock, inNumber));
}

bool IsParamNumeric(CommandCallBlock& ioBlock, int32_t inNumber)
{
	uBYTE kind = GetParamKind(ioBlock, inNumber);
	return kind == lkReal || kind == lkInteger || kind == lkLongInteger || kind == lkInt64 || kind == lkReservedReal;
}

// Reads without changing the cell. False, with outValue untouched, for a missing parameter, a
// reference or a kind not in the switch; the callers then go through GetParamJSON.
bool ReadParamPlain(const CommandCallBlock& inBlock, int32_t inNumber, VJSONValue& outValue)
{
	// A text, number, boolean, object or collection the call holds itself: its JSON form made
	// here as LanguageValueToJSON makes it, a text sharing its cell's buffer.
	const LanguageValue* cell = inBlock.params && inNumber >= 1 && inNumber <= inBlock.count ? inBlock.params[inNumber - 1] : nullptr;
	if (!cell || cell->fMode == kPassReference)
		return false;
	switch (cell->fKind) {
		case lkUnicodeText: {
			VString text;
			VInlineString::GetString(CellBytes(*cell) + kInlineStringOffset, text);
			outValue.SetString(text);
			return true;
		}
		case lkReal: outValue.SetNumber(CellGet<double>(cell, kValueOffset)); return true;
		case lkLongInteger: outValue.SetNumber(CellGet<int32_t>(cell, kValueOffset)); return true;
		case lkBoolean: outValue.SetBool(cell->fPayload[0] != 0); return true;
		case lkObject: outValue.SetObject(static_cast<VJSONObject*>(GetCellReference(*cell))); return true;
		case lkCollection: outValue.SetArray(static_cast<VJSONArray*>(GetCellReference(*cell))); return true;
		default: return false;
	}
}

// Leaves the parameter's cell as it was, unlike TakeParamElement. An undefined value becomes null,
// so a collection gets a null element instead of an undefined one.
VJSONValue GetParamElement(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VJSONValue value;
	if (ReadParamPlain(ioBlock, inNumber, value))
		return value;
	GetParamJSON(ioBlock, inNumber, value);
	if (value.IsUndefined())
		value.SetNull();
	return value;
}

namespace {

// The text of a cell the call made for itself gives its buffer to the value instead of sharing
// it: the cell is left undefined, the buffer's count unchanged.
inline void AdoptCellText(LanguageValue& ioCell, VJSONValue& outValue)
{
	// The order matters: buffer and length are read while the record still has them, and the
	// record is emptied only afterwards, so that cell and value never both own the one buffer.
	uBYTE* record = CellBytes(ioCell) + kInlineStringOffset;
	outValue.AdoptString(VInlineString::GetBuffer(record), VInlineString::GetLength(record));
	VInlineString::InitEmpty(record);
	ioCell.fKind = lkUndefined;
}

} // namespace

// Succeeds only for a text the call owns. On false the cell is untouched and the caller still has
// to read the parameter another way.
bool TakeParamText(CommandCallBlock& ioBlock, int32_t inNumber, VJSONValue& outValue)
{
	LanguageValue* cell = ioBlock.params && inNumber >= 1 && inNumber <= ioBlock.count ? ioBlock.params[inNumber - 1] : nullptr;
	if (!cell || cell->fKind != lkUnicodeText || cell->fMode != kPassLiteral || IsParamLent(ioBlock, inNumber))
		return false;
	AdoptCellText(*cell, outValue);
	return true;
}

// Takes a text that is not a reference: one the call owns gives up its buffer, a lent or other one
// is read and stays in its cell. False means the parameter is no such text and outName is
// unchanged.
bool TakeParamName(CommandCallBlock& ioBlock, int32_t inNumber, VString& outName)
{
	LanguageValue* cell = ioBlock.params && inNumber >= 1 && inNumber <= ioBlock.count ? ioBlock.params[inNumber - 1] : nullptr;
	if (!cell || cell->fKind != lkUnicodeText || cell->fMode == kPassReference)
		return false;
	uBYTE* record = CellBytes(*cell) + kInlineStringOffset;
	if (cell->fMode != kPassLiteral || IsParamLent(ioBlock, inNumber)) {
		VInlineString::GetString(record, outName);
		return true;
	}
	// Read before TakeBuffer, which takes the buffer out of the record that the length describes.
	const VIndex length = VInlineString::GetLength(record);
	if (const UniChar* buffer = VInlineString::TakeBuffer(record))
		outName.AdoptBuffer(buffer, length);
	cell->fKind = lkUndefined;
	return true;
}

// May leave the cell undefined, so a parameter must be taken once only, and not read again
// afterwards.
void TakeParamValue(CommandCallBlock& ioBlock, int32_t inNumber, VJSONValue& outValue)
{
	// A text, object or collection the call made for itself (neither lent nor a reference)
	// moves into the value.
	LanguageValue* cell = ioBlock.params && inNumber >= 1 && inNumber <= ioBlock.count ? ioBlock.params[inNumber - 1] : nullptr;
	if (cell && cell->fMode == kPassLiteral && !IsParamLent(ioBlock, inNumber)) {
		switch (cell->fKind) {
			case lkUnicodeText: AdoptCellText(*cell, outValue); return;
			case lkObject:
			case lkCollection: {
				// The cell's reference moves into the value: no count changes.
				IRefCountable* held = GetCellReference(*cell);
				if (cell->fKind == lkObject)
					outValue.AdoptObject(static_cast<VJSONObject*>(held));
				else
					outValue.AdoptArray(static_cast<VJSONArray*>(held));
				// The payload still names the object or collection that the value now owns;
				// cleared, the cell can no longer release or reach it.
				std::memset(cell->fPayload, 0, 14);
				cell->fKind = lkUndefined;
				return;
			}
			default: break;
		}
	}
	// Reached by whatever did not move: numbers, booleans, and lent or referenced values. The
	// direct read is tried first, the general conversion only when it declines.
	if (!ReadParamPlain(ioBlock, inNumber, outValue))
		GetParamJSON(ioBlock, inNumber, outValue);
}

// For members that store the parameter: the content moves where it can, and undefined becomes null
// as in GetParamElement.
VJSONValue TakeParamElement(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VJSONValue value;
	TakeParamValue(ioBlock, inNumber, value);
	if (value.IsUndefined())
		value.SetNull();
	return value;
}

// An empty path or "*" stands for the element itself. An element that is not an object has nothing
// at any other path and gives undefined.
VJSONValue ValueAtPath(const VJSONValue& inElement, const VString& inPath)
{
	if (inPath.IsEmpty() || inPath.View() == u"*")
		return inElement;
	const VJSONObject* object = inElement.GetObject();
	return object ? object->GetPropertyWithPath(inPath) : VJSONValue();
}

// Prepares a path once so that it can be read from many elements in turn. An empty path or "*"
// leaves no steps, which FindHeld takes as the whole element.
HeldPathReader::HeldPathReader(std::u16string_view inPath)
	: fPath(inPath)
{
	if (inPath.empty() || inPath == u"*")
		return;
	// Parted at every dot, as GetPropertyWithPath parts it (empty steps kept).
	for (size_t start = 0;;) {
		// For "a..b" the dots are found at 1 and 2, giving the steps "a", "" and "b"; the last
		// piece runs to the end because no further dot is found.
		const size_t dot = inPath.find(u'.', start);
		fSteps.push_back({ inPath.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start) });
		if (dot == std::u16string_view::npos)
			break;
		start = dot + 1;
	}
}

// Walks the steps and returns a pointer to the value inside the element, without a copy; it holds
// only while the element is unchanged. A missing property or a step into something other than an
// object gives sUndefined. Null means something else: an object on the way has an implementation,
// so the value must be made by ReadMade.
const VJSONValue* HeldPathReader::FindHeld(const VJSONValue& inElement)
{
	if (fSteps.empty())
		return &inElement;
	const VJSONValue* value = &inElement;
	for (Step& step : fSteps) {
		const VJSONObject* const object = value->GetObject();
		if (!object)
			return &VJSONValue::sUndefined;
		if (object->GetImplementation())
			return nullptr;
		// Names are unique in an object: the same name at the kept place is the property. Objects
		// made alike share their names' buffers, which no element lets go of while it is read.
		sLONG place = step.fPlace;
		// The place was kept from an earlier element, and this object may have fewer properties.
		if (place < 0 || place >= object->GetCount()) {
			place = -1;
		} else {
			const std::u16string_view name = object->GetNameAt(place).View();
			// The same buffer and length prove the same name without comparing characters. Only
			// when they differ is the text compared, and only when that fails too is the kept
			// place given up.
			if ((name.data() != step.fUnits || name.size() != step.fName.size()) && !VJSONObject::SameName(name, step.fName))
				place = -1;
		}
		if (place < 0) [[unlikely]] {
			// A full search, whose answer is kept for the next element. For the path "name" over
			// objects made as {id, name}, the first element is searched and gives place 1; the
			// following ones are then read at place 1 directly.
			place = object->FindPropertyIndex(step.fName);
			if (place < 0)
				return &VJSONValue::sUndefined;
			step.fPlace = place;
			step.fUnits = object->GetNameAt(place).View().data();
		}
		value = &object->GetValueAt(place);
	}
	return value;
}

// Call it only after FindHeld returned null: the element is then known to be an object, since the
// first step has already tested that. The path is read again from its start. The returned
// reference is ioMade itself, so the next read into ioMade replaces the value.
const VJSONValue& HeldPathReader::ReadMade(const VJSONValue& inElement, VJSONValue& ioMade) const
{
	ioMade = inElement.GetObject()->GetPropertyWithPath(VString(fPath));
	return ioMade;
}

// True means refused, with the error already raised. The caller then skips its change but still
// sets its result.
bool RefuseChange(const VJSONArray& inArray, CommandCallBlock& ioBlock)
{
	if (inArray.IsWritable())
		return false;
	RaiseCommandError(kErrorSharedNotInUse, ioBlock);
	return true;
}

// The caller owns the new array's first reference and passes it on through SetResultNewCollection.
VJSONArray* NewInStorageOf(const VJSONArray& inReceiver)
{
	auto* array = new VJSONArray;
	array->SetStorage(inReceiver.GetStorage());
	return array;
}

namespace {

// A path parameter: empty when absent or not a text.
VString GetPathParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString path;
	GetParamStringIfText(ioBlock, inNumber, path);
	return path;
}

// The default is set beforehand, so it stands when the call has fewer parameters.
int32_t GetOptionalLong(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inDefault)
{
	int32_t value = inDefault;
	if (ioBlock.count >= inNumber)
		GetOptionalParamLong(ioBlock, inNumber, value);
	return value;
}

// For an array just made with new: the result holds its own reference, and the one from creation
// is dropped here. Don't pass the receiver, whose reference belongs to others; members returning
// it call SetResultCollection.
void SetResultNewCollection(CommandCallBlock& ioBlock, VJSONArray* inAdopted)
{
	SetResultCollection(ioBlock, inAdopted);
	inAdopted->Release();
}

} // namespace

// --- Adding and removing

void Push(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	// Tested before this call takes its own use, so the answer reflects the state the caller left
	// the collection in. The other changing members keep the same order.
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	if (!refused) {
		for (int32_t n = 1; n <= ioBlock.count; ++n)
			inReceiver->Push(TakeParamElement(ioBlock, n));
	}
	// The receiver is the result even after a refusal.
	SetResultCollection(ioBlock, inReceiver);
}

namespace {

// A full collection's room doubled, as its next element would grow it; false when there is no
// memory for it. Apart, so that the pushes' loop has no handler to keep.
[[gnu::noinline]] bool GrowForPush(VJSONArray::Values& ioValues)
{
	try {
		// Room goes from 0 to 1, then 4 to 8, 8 to 16 and so on, so that many pushes cause few
		// reallocations.
		ioValues.reserve(ioValues.empty() ? 1 : 2 * ioValues.size());
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

} // namespace

// False means nothing was moved and the cells are intact, so the caller can still add them another
// way. True means the cells were handled, even if memory ran out and the remaining ones were left
// out.
bool PushCells(VJSONArray& ioReceiver, LanguageValue* ioCells, int32_t inCount)
{
	VJSONArray::Values& values = ioReceiver.GetValues();
	if (ioReceiver.IsShared() || values.size() + size_t(inCount) > VJSONArray::kMaxCount)
		return false;
	// All kinds are checked before the first cell moves; a refusal halfway would leave some cells
	// already emptied.
	for (int32_t i = 0; i < inCount; ++i) {
		if (!MovesIntoValue(ioCells[i].fKind))
			return false;
	}
	for (int32_t i = 0; i < inCount; ++i) {
		// Each made in its element, then the cell's content moved there; no room to grow
		// into leaves it out, as Push leaves it.
		if (values.size() == values.capacity() && !GrowForPush(values))
			return true;
		// Room was made sure of just above, so this does not reallocate.
		values.emplace_back();
		MoveCellIntoValue(ioCells[i], values.back());
	}
	return true;
}

void Unshift(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	if (!refused) {
		// From the last parameter to the first, since each goes in at 0: 1 and 2 put before [9]
		// give [2, 9], then [1, 2, 9].
		for (int32_t n = ioBlock.count; n >= 1; --n)
			inReceiver->Insert(0, TakeParamElement(ioBlock, n));
	}
	SetResultCollection(ioBlock, inReceiver);
}

void Pop(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	VJSONValue last;
	if (!refused && !inReceiver->IsEmpty()) {
		// Kept before the removal, which takes the element out of the array. An empty or refused
		// receiver leaves the result undefined.
		last = inReceiver->GetNth(inReceiver->GetCount() - 1);
		inReceiver->Remove(inReceiver->GetCount() - 1);
	}
	SetResultJSON(ioBlock, last, 12);
}

void Shift(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	VJSONValue first;
	if (!refused && !inReceiver->IsEmpty()) {
		first = inReceiver->GetNth(0);
		inReceiver->Remove(0);
	}
	SetResultJSON(ioBlock, first, 12);
}

void Insert(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	int32_t index = GetParamLong(ioBlock, 1);
	if (!refused) {
		VJSONValue value = TakeParamElement(ioBlock, 2);
		// With 3 elements, index -1 inserts at 2, before the last one, and index 10 is held to 3,
		// which appends.
		inReceiver->Insert(VSize(ClampCollectionIndex(index, CountOf(*inReceiver))), value);
	}
	SetResultCollection(ioBlock, inReceiver);
}

void Remove(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	int32_t index = GetParamLong(ioBlock, 1);
	int32_t count = GetOptionalLong(ioBlock, 2, 1);
	// A count of zero or less removes nothing. With 5 elements, index -2 and count 10, the index
	// becomes 3 and the count is cut to the 2 elements left.
	if (!refused && count > 0) {
		int32_t n = CountOf(*inReceiver);
		index = ClampCollectionIndex(index, n);
		if (index < n)
			inReceiver->Remove(VSize(index), VSize(std::min(count, n - index)));
	}
	SetResultCollection(ioBlock, inReceiver);
}

void Clear(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	if (!refused)
		inReceiver->Clear();
	SetResultCollection(ioBlock, inReceiver);
}

void Combine(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	VRefPtr<VJSONArray> other(GetParamCollection(ioBlock, 1, false), false);
	if (other && !refused) {
		StJSONUse otherUse(other->GetStorage());
		int32_t n = CountOf(*inReceiver);
		// Without a second parameter the index is the count, so the other collection is appended.
		int32_t index = ClampCollectionIndex(GetOptionalLong(ioBlock, 2, n), n);
		// A copy first: the other collection may be the receiver itself.
		VJSONArray::Values added(other->GetValues());
		// The limit is checked for the whole addition, so a collection that would grow too large
		// is left as it was instead of partly combined.
		if (!added.empty() && n + added.size() <= VJSONArray::kMaxCount) {
			// The place advances with each element to keep their order: [2, 3] combined into [1,
			// 4] at 1 gives [1, 2, 3, 4].
			for (size_t i = 0; i < added.size(); ++i)
				if (!inReceiver->Insert(VSize(index) + i, added[i]))
					break;
		}
	}
	SetResultCollection(ioBlock, inReceiver);
}

void Resize(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	int32_t size = GetParamLong(ioBlock, 1);
	if (size < 0) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
	} else if (!refused) {
		VJSONValue fill;
		if (ioBlock.count >= 2)
			GetParamJSON(ioBlock, 2, fill);
		// Read before the resize, to know where the new elements begin.
		VSize old = inReceiver->GetCount();
		// Resize itself makes the new elements null, so a null or absent fill value needs no
		// second pass.
		if (fill.IsUndefined() || fill.IsNull()) {
			inReceiver->Resize(VSize(size), JSON_null);
		} else if (inReceiver->Resize(VSize(size), JSON_null)) {
			// Only the added elements get the fill value: from 3 to 5, places 3 and 4. When the
			// collection shrinks the loop has no round.
			for (VSize i = old; i < VSize(size); ++i)
				inReceiver->SetNth(i, fill);
		}
	}
	SetResultCollection(ioBlock, inReceiver);
}

void Fill(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	VJSONValue value;
	GetParamJSON(ioBlock, 1, value);
	int32_t n = CountOf(*inReceiver);
	int32_t start = ClampCollectionIndex(GetOptionalLong(ioBlock, 2, 0), n);
	int32_t end = ClampCollectionIndex(GetOptionalLong(ioBlock, 3, n), n);
	if (!refused) {
		// The end is exclusive. With 5 elements, start -2 and no end, places 3 and 4 are set; a
		// start at or after the end changes nothing.
		for (int32_t i = start; i < end; ++i)
			inReceiver->SetNth(VSize(i), value);
	}
	SetResultCollection(ioBlock, inReceiver);
}

// --- Copies and views

void Concat(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	// The receiver is only read, so there is no RefuseChange here or in the other members that
	// return a new collection.
	StJSONUse use(inReceiver->GetStorage());
	auto* result = new VJSONArray;
	for (const VJSONValue& element : *inReceiver)
		result->Push(element);
	for (int32_t n = 1; n <= ioBlock.count; ++n) {
		VJSONValue value = GetParamElement(ioBlock, n);
		if (VJSONArray* array = value.GetArray()) {
			StJSONUse valueUse(array->GetStorage());
			// The elements are moved out of this copy, which leaves the argument intact. Only one
			// level is opened: [1] with [2, [3]] and 4 gives [1, 2, [3], 4].
			VJSONArray::Values elements(array->GetValues());
			for (VJSONValue& element : elements)
				result->Push(std::move(element));
		} else {
			result->Push(std::move(value));
		}
	}
	SetResultNewCollection(ioBlock, result);
}

void Slice(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	int32_t n = CountOf(*inReceiver);
	int32_t start = ClampCollectionIndex(GetParamLong(ioBlock, 1), n);
	int32_t end = ClampCollectionIndex(GetOptionalLong(ioBlock, 2, n), n);
	VJSONArray* result = NewInStorageOf(*inReceiver);
	// With 5 elements, start 1 and end -1, the end becomes 4 and places 1 to 3 are taken. A start
	// at or after the end gives an empty collection.
	for (int32_t i = start; i < end; ++i)
		result->Push(inReceiver->GetNth(VSize(i)));
	SetResultNewCollection(ioBlock, result);
}

void Reverse(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VJSONArray* result = NewInStorageOf(*inReceiver);
	result->Reserve(inReceiver->GetCount());
	// i runs from the count down to 1 and i - 1 is read, so an empty receiver needs no test of its
	// own.
	for (VSize i = inReceiver->GetCount(); i > 0; --i)
		result->Push(inReceiver->GetNth(i - 1));
	SetResultNewCollection(ioBlock, result);
}

void Copy(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	int32_t option = GetOptionalLong(ioBlock, 1, 0);
	// Only the lowest bit of the option reaches the cloner: 3 passes 1, and 2 passes 0.
	VJSONClonerQz cloner(GetContext(ioBlock), uint32_t(option & 1));
	VJSONValue clone;
	// On failure the error is raised and no result is set.
	if (cloner.CloneArray(inReceiver, clone) != VE_OK || !clone.IsArray()) {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
		return;
	}
	// The clone value keeps its own reference and drops it on return, so no extra Release is made
	// here.
	SetResultCollection(ioBlock, clone.GetArray());
}

void Extract(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	auto* result = new VJSONArray;
	// Two forms: a single path, with an optional numeric option, gives the bare values; otherwise
	// the parameters are pairs of source and target path, and each element gives a new object.
	if (ioBlock.count <= 1 || (ioBlock.count == 2 && IsParamNumeric(ioBlock, 2))) {
		VString path = GetPathParam(ioBlock, 1);
		bool keepNull = (GetOptionalLong(ioBlock, 2, 0) & 2) != 0;
		for (const VJSONValue& element : *inReceiver) {
			VJSONValue value;
			if (const VJSONObject* object = element.GetObject())
				value = object->GetPropertyWithPath(path);
			// A missing property and an element that is not an object count as null, so the one
			// option decides whether any of them are kept.
			if (value.IsUndefined())
				value.SetNull();
			if (!value.IsNull() || keepNull)
				result->Push(std::move(value));
		}
	} else {
		std::vector<std::pair<VString, VString>> pairs;
		// A last parameter without a partner is ignored: five parameters make the pairs 1-2 and
		// 3-4.
		for (int32_t n = 1; n + 1 <= ioBlock.count; n += 2)
			pairs.emplace_back(GetPathParam(ioBlock, n), GetPathParam(ioBlock, n + 1));
		for (const VJSONValue& element : *inReceiver) {
			const VJSONObject* object = element.GetObject();
			if (!object)
				continue;
			VRefPtr<VJSONObject> row(new VJSONObject, false);
			for (const auto& [source, target] : pairs) {
				VJSONValue value = object->GetPropertyWithPath(source);
				// A null property is copied, a missing one is left out of the row.
				if (!value.IsUndefined())
					row->SetPropertyWithPath(target, value);
			}
			// Elements with none of the source properties add no row, so the result can be shorter
			// than the receiver and its places need not match.
			if (!row->IsEmpty())
				result->Push(VJSONValue(row.Get()));
		}
	}
	SetResultNewCollection(ioBlock, result);
}

void Join(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VString separator;
	GetParamString(ioBlock, 1, separator);
	bool skipEmpty = (GetOptionalLong(ioBlock, 2, 0) & 1) != 0;
	VString text;
	bool first = true;
	VString piece;
	for (const VJSONValue& element : *inReceiver) {
		if (element.IsNull() || element.IsUndefined()) {
			if (skipEmpty)
				continue;
			piece = VJSONValue::sNullString;
		} else {
			element.GetString(piece);
			if (skipEmpty && piece.IsEmpty())
				continue;
		}
		// A flag instead of the element's index, since skipped elements must leave no separator:
		// "a", "", "c" joined with "," give "a,c" when empty ones are skipped and "a,,c"
		// otherwise.
		if (!first)
			text.AppendString(separator);
		text.AppendString(piece);
		first = false;
	}
	SetResultString(ioBlock, text);
}

// --- Searching and counting

void IndexOf(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VJSONValue value;
	GetParamJSON(ioBlock, 1, value);
	int32_t n = CountOf(*inReceiver);
	int32_t start = GetOptionalLong(ioBlock, 2, 0);
	// With 4 elements, -1 starts at 3 and -6 at 0. A start past the end is left alone: the loop
	// then has no round and the result is -1.
	if (start < 0)
		start = std::max(0, n + start);
	VCompareOptions options = MakeCompareOptions(ioBlock);
	options.SetLike(true);
	int32_t found = -1;
	for (int32_t i = start; i < n && found < 0; ++i)
		if (inReceiver->GetNth(VSize(i)).CompareTo(value, options) == CR_EQUAL)
			found = i;
	SetResultLong(ioBlock, found);
}

void LastIndexOf(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VJSONValue value;
	GetParamJSON(ioBlock, 1, value);
	int32_t n = CountOf(*inReceiver);
	int32_t start = GetOptionalLong(ioBlock, 2, n - 1);
	if (start < 0)
		start = std::max(0, n + start);
	// With 4 elements a start of 10 becomes 3. In an empty collection the default -1 is first
	// raised to 0 and here brought back to -1, so nothing is read and the result is -1.
	if (start >= n)
		start = n - 1;
	VCompareOptions options = MakeCompareOptions(ioBlock);
	options.SetLike(true);
	int32_t found = -1;
	for (int32_t i = start; i >= 0 && found < 0; --i)
		if (inReceiver->GetNth(VSize(i)).CompareTo(value, options) == CR_EQUAL)
			found = i;
	SetResultLong(ioBlock, found);
}

void CountValues(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VJSONValue value;
	GetParamJSON(ioBlock, 1, value);
	VString path = GetPathParam(ioBlock, 2);
	VCompareOptions options = MakeCompareOptions(ioBlock);
	options.SetLike(true);
	int32_t count = 0;
	// One reader for the whole loop, so that the places it keeps serve from one element to the
	// next.
	HeldPathReader reader(path.View());
	VJSONValue made;
	for (const VJSONValue& element : *inReceiver) {
		const VJSONValue& candidate = reader.Read(element, made);
		// A missing value is compared as null, so counting null also counts the elements without
		// the property.
		if ((candidate.IsUndefined() ? VJSONValue::sNull : candidate).CompareTo(value, options) == CR_EQUAL)
			++count;
	}
	SetResultReal(ioBlock, count);
}

void Equal(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VRefPtr<VJSONArray> other(GetParamCollection(ioBlock, 1, false), false);
	// Stays false when the parameter gives no collection.
	bool equal = false;
	if (other) {
		StJSONUse otherUse(other->GetStorage());
		VCompareOptions options = MakeCompareOptions(ioBlock);
		options.SetDiacritical((GetOptionalLong(ioBlock, 2, 0) & 8) != 0);
		equal = VJSONValue(inReceiver).DeepEqualTo(VJSONValue(other.Get()), options);
	}
	SetResultBoolean(ioBlock, equal);
}

// --- Aggregates: one pass over the elements or the values at a path.

namespace {

enum class Aggregate {
	kSum,
	kAverage,
	kCount,
	kMin,
	kMax
};

// A single pass gathers everything and the switch picks the answer. The values 2, "x", null and 4
// give sum 6, average 3 (over the two numbers) and count 3 (null left out).
void AggregateCollection(VJSONArray* inReceiver, CommandCallBlock& ioBlock, Aggregate inKind)
{
	StJSONUse use(inReceiver->GetStorage());
	VString path = GetPathParam(ioBlock, 1);
	VCompareOptions options = MakeCompareOptions(ioBlock);
	double sum = 0;
	int32_t numbers = 0;
	int32_t counted = 0;
	// The values read where the elements hold them; only one an implementation made is copied
	// to be kept.
	HeldPathReader reader(path.View());
	VJSONValue made;
	VJSONValue madeKept;
	// Undefined means no candidate yet, and is the result when no element has a value.
	const VJSONValue* kept = &VJSONValue::sUndefined;
	const bool extreme = inKind == Aggregate::kMin || inKind == Aggregate::kMax;
	const CompareResult better = inKind == Aggregate::kMin ? CR_SMALLER : CR_BIGGER;
	for (const VJSONValue& element : *inReceiver) {
		const VJSONValue& value = reader.Read(element, made);
		if (value.IsNumber()) {
			sum += value.GetNumber();
			++numbers;
		}
		if (!value.IsUndefined() && !value.IsNull())
			++counted;
		// The first defined value, null included, is taken without comparison; later ones replace
		// it only when strictly better, so the first of equal values stays.
		if (extreme && !value.IsUndefined() && (kept->IsUndefined() || value.CompareTo(*kept, options) == better)) {
			// The next read may overwrite made, so a value living there is copied before it is
			// kept. One held by an element can be pointed to, since the loop changes no element.
			if (&value == &made) {
				madeKept = value;
				kept = &madeKept;
			} else {
				kept = &value;
			}
		}
	}
	switch (inKind) {
		case Aggregate::kSum:
			SetResultReal(ioBlock, sum);
			break;
		case Aggregate::kAverage:
			// Without any number the average is undefined, which also avoids dividing by zero.
			SetResultJSON(ioBlock, numbers ? VJSONValue(sum / numbers) : VJSONValue(), 12);
			break;
		case Aggregate::kCount:
			SetResultReal(ioBlock, counted);
			break;
		case Aggregate::kMin:
		case Aggregate::kMax:
			SetResultJSON(ioBlock, *kept, 12);
			break;
	}
}

} // namespace

void Sum(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	AggregateCollection(inReceiver, ioBlock, Aggregate::kSum);
}

void Average(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	AggregateCollection(inReceiver, ioBlock, Aggregate::kAverage);
}

void Count(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	AggregateCollection(inReceiver, ioBlock, Aggregate::kCount);
}

void Min(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	AggregateCollection(inReceiver, ioBlock, Aggregate::kMin);
}

void Max(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	AggregateCollection(inReceiver, ioBlock, Aggregate::kMax);
}

} // namespace CollectionMembers
