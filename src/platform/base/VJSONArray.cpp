#include "platform/base/VJSONArray.h"

#include "platform/base/VStorageLocker.h"

#include <cstring>
#include <new>

namespace ulmo {


namespace {
const VString kCollectionClassName("Collection");
}

VJSONArray::VJSONArray()
{
	CountJSONInstance(JSONInstanceKind::kArray, 1);
}

VJSONArray* VJSONArray::NewShared()
{
	auto* array = new VJSONArray;
	array->MakeExtras().fStorage = new VStorageLocker;
	return array;
}

static_assert(sizeof(VJSONArray) <= 6 * sizeof(void*), "the rare parts of a collection belong in its extras");

VJSONArray::Extras& VJSONArray::MakeExtras()
{
	if (!fExtras)
		fExtras = std::make_unique<Extras>();
	return *fExtras;
}

void VJSONArray::SetStorage(VStorageLocker* inStorage)
{
	if (!inStorage && !fExtras)
		return;
	Extras& extras = MakeExtras();
	VStorageLocker* old = extras.fStorage;
	extras.fStorage = RetainRefCountable(inStorage);
	ReleaseRefCountable(&old);
}

void VJSONArray::Use() const
{
	if (VStorageLocker* storage = GetStorage())
		storage->Use();
}

bool VJSONArray::EndUse() const
{
	VStorageLocker* storage = GetStorage();
	return !storage || storage->EndUse();
}

bool VJSONArray::IsWritableInStorage() const
{
	VStorageLocker* storage = GetStorage();
	return !storage || storage->IsInUse();
}

bool VJSONArray::AdmitsInStorage(const VJSONValue& inValue)
{
	// Extras without a group: a collection with a class name only.
	VStorageLocker* storage = GetStorage();
	return !storage || (storage->IsInUse() && storage->Admit(inValue));
}

bool VJSONArray::Clear()
{
	if (!IsWritable())
		return false;
	Values old;
	old.swap(fValues);
	return true;
}

VJSONArray::~VJSONArray()
{
	VJSONValue* const values = fValues.data();
	const size_t capacity = fValues.capacity();
	VJSONValue::ReleaseValues(values, fValues.size());
	// Each element now holds nothing: the storage goes back without a second pass over it (the
	// vector's own destruction reads every element again, a large collection's from memory).
	new (&fValues) Values;
	if (values)
		std::allocator<VJSONValue>().deallocate(values, capacity);
	if (fExtras)
		ReleaseRefCountable(&fExtras->fStorage);
	CountJSONInstance(JSONInstanceKind::kArray, -1);
}

void VJSONArray::SetClassName(const VString& inName)
{
	if (fExtras || !inName.IsEmpty())
		MakeExtras().fClassName = inName;
}

VString VJSONArray::getClassName() const
{
	const VString& name = GetOwnClassName();
	return name.IsEmpty() ? kCollectionClassName : name;
}

bool VJSONArray::TypeOf(const VString& inClassName) const
{
	return inClassName == kCollectionClassName || inClassName == getClassName();
}

bool VJSONArray::SetNth(VSize inIndex, const VJSONValue& inValue)
{
	if (!Admits(inValue))
		return false;
	if (inIndex >= fValues.size() && !Resize(inIndex + 1, JSON_null))
		return false;
	// Keep the old value alive until the new one is in place: it may own inValue.
	VJSONValue old(std::move(fValues[inIndex]));
	fValues[inIndex] = inValue;
	return true;
}

bool VJSONArray::SetNthGenerally(VSize inIndex, VJSONValue&& inValue)
{
	if (!Admits(inValue))
		return false;
	if (inIndex == fValues.size())
		return Push(std::move(inValue));
	if (inIndex > fValues.size() && !Resize(inIndex + 1, JSON_null))
		return false;
	VJSONValue old(std::move(fValues[inIndex]));
	fValues[inIndex] = std::move(inValue);
	return true;
}

bool VJSONArray::SetNthPlainGenerally(VSize inIndex, JSONType inType, Real inNumber)
{
	return SetNthGenerally(inIndex, inType == JSON_number ? VJSONValue(inNumber) : VJSONValue(inType));
}

bool VJSONArray::Push(const VJSONValue& inValue)
{
	return Push(VJSONValue(inValue));
}

bool VJSONArray::Push(VJSONValue&& inValue)
{
	if (!Admits(inValue))
		return false;
	if (fValues.size() >= kMaxCount)
		return false;
	try {
		fValues.push_back(std::move(inValue));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

namespace {

// A value holds no pointer into itself: its bytes move as a whole, one at a time or thousands,
// and the place they left holds nothing (written over, never destroyed).
void RelocateValues(VJSONValue* outTo, VJSONValue* inFrom, size_t inCount)
{
	std::memmove(static_cast<void*>(outTo), static_cast<const void*>(inFrom), inCount * sizeof(VJSONValue));
}

} // namespace

bool VJSONArray::Insert(VSize inIndex, const VJSONValue& inValue)
{
	if (!Admits(inValue))
		return false;
	if (fValues.size() >= kMaxCount)
		return false;
	try {
		VJSONValue copy(inValue); // inValue may be one of our elements
		if (inIndex >= fValues.size()) {
			fValues.push_back(std::move(copy));
			return true;
		}
		fValues.emplace_back(); // the room, holding nothing
		VJSONValue* values = fValues.data();
		RelocateValues(values + inIndex + 1, values + inIndex, fValues.size() - 1 - inIndex);
		new (static_cast<void*>(values + inIndex)) VJSONValue(std::move(copy));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

bool VJSONArray::Remove(VSize inIndex, VSize inCount)
{
	if (!IsWritable())
		return false;
	if (inIndex >= fValues.size() || inCount == 0)
		return true;
	inCount = std::min(inCount, fValues.size() - inIndex);
	constexpr VSize kRemovedApart = 8;
	if (inCount <= kRemovedApart) {
		// The removed values set apart, the rest moved down over them, the ends left empty.
		alignas(VJSONValue) unsigned char apart[kRemovedApart * sizeof(VJSONValue)];
		auto* removed = reinterpret_cast<VJSONValue*>(apart);
		VJSONValue* values = fValues.data();
		const size_t size = fValues.size();
		RelocateValues(removed, values + inIndex, inCount);
		RelocateValues(values + inIndex, values + inIndex + inCount, size - inIndex - inCount);
		for (size_t i = size - inCount; i < size; ++i)
			new (static_cast<void*>(values + i)) VJSONValue();
		fValues.resize(size - inCount);
		// Released after the array is consistent again.
		for (VSize i = 0; i < inCount; ++i)
			std::launder(removed + i)->~VJSONValue();
		return true;
	}
	// Released after the array is consistent again.
	Values removed(std::make_move_iterator(fValues.begin() + std::ptrdiff_t(inIndex)), std::make_move_iterator(fValues.begin() + std::ptrdiff_t(inIndex + inCount)));
	fValues.erase(fValues.begin() + std::ptrdiff_t(inIndex), fValues.begin() + std::ptrdiff_t(inIndex + inCount));
	return true;
}

bool VJSONArray::Resize(VSize inCount, JSONType inFillType)
{
	if (inCount > kMaxCount || !IsWritable())
		return false;
	if (inCount <= fValues.size()) {
		Values removed(std::make_move_iterator(fValues.begin() + std::ptrdiff_t(inCount)), std::make_move_iterator(fValues.end()));
		fValues.resize(inCount);
		return true;
	}
	JSONType fill = (inFillType == JSON_true || inFillType == JSON_false || inFillType == JSON_undefined) ? inFillType : JSON_null;
	try {
		fValues.resize(inCount, VJSONValue(fill));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

} // namespace ulmo
