#include "platform/base/VStorageLocker.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

namespace ulmo {

namespace {
std::atomic<sLONG> sNextID{ 0 };

VStorageLocker* StorageOf(const VJSONValue& inValue)
{
	if (VJSONObject* object = inValue.GetObject())
		return object->GetStorage();
	if (VJSONArray* array = inValue.GetArray())
		return array->GetStorage();
	return nullptr;
}
}

VStorageLocker::VStorageLocker(bool inRoot)
	: fID(sNextID.fetch_add(1, std::memory_order_relaxed) + 1)
	, fRoot(inRoot)
{
}

VStorageLocker::~VStorageLocker()
{
	if (VStorageLocker* forward = fForward.load(std::memory_order_acquire))
		forward->Release();
}

VStorageLocker* VStorageLocker::GetEffective() const
{
	const VStorageLocker* locker = this;
	while (VStorageLocker* next = locker->fForward.load(std::memory_order_acquire))
		locker = next;
	return const_cast<VStorageLocker*>(locker);
}

VStorageLocker* VStorageLocker::Use()
{
	// A group may join another while we wait for its lock: the lock taken must still be the
	// group's own once we hold it.
	for (;;) {
		VStorageLocker* group = GetEffective();
		group->fLock.Lock();
		if (!group->fForward.load(std::memory_order_acquire))
			return group;
		group->fLock.Unlock();
	}
}

bool VStorageLocker::EndUse()
{
	return GetEffective()->fLock.Unlock();
}

bool VStorageLocker::IsInUse() const
{
	return GetEffective()->fLock.GetUseCount() > 0;
}

bool VStorageLocker::Join(VStorageLocker* inGroup)
{
	if (GetEffective() == inGroup)
		return true;
	// Only a group's own locker moves, with its members: a member of another group stays.
	VStorageLocker* child = this;
	if (child->fForward.load(std::memory_order_acquire) || child->fRoot || child->fAssigned.load(std::memory_order_acquire))
		return false;
	// Nobody may hold the child's own lock while its group changes, the caller included:
	// its EndUse would then unlock the wrong group.
	if (!child->fLock.TryToLock())
		return false;
	bool joined = false;
	if (child->fLock.GetUseCount() == 1 && !child->fAssigned.load(std::memory_order_acquire)) {
		if (!inGroup->fRoot) {
			inGroup->Retain();
			child->fForward.store(inGroup, std::memory_order_release);
		}
		child->fAssigned.store(true, std::memory_order_release);
		joined = true;
	}
	child->fLock.Unlock();
	return joined;
}

bool VStorageLocker::Admit(const VJSONValue& inValue)
{
	if (!inValue.IsObject() && !inValue.IsArray())
		return true;
	VStorageLocker* storage = StorageOf(inValue);
	return storage && storage->Join(GetEffective());
}

bool UseJSONValue(const VJSONValue& inValue)
{
	VStorageLocker* storage = StorageOf(inValue);
	if (!storage)
		return false;
	storage->Use();
	return true;
}

void EndUseJSONValue(const VJSONValue& inValue)
{
	if (VStorageLocker* storage = StorageOf(inValue))
		storage->EndUse();
}

} // namespace ulmo
