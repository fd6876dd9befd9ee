#pragma once

// The lock of a group of shared objects and collections. Every shared object or collection
// holds a locker; a new one is unassigned until it is stored in another shared container,
// when it joins that container's group (its locker forwards to the group's) or, stored in a
// root storage (the database's storage object), becomes a group of its own. Changes to a
// shared value are made by the task that holds its group's lock (Use ... EndUse).

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"

#include <atomic>

namespace ulmo {

class VJSONValue;

class VStorageLocker : public IRefCountable {
public:
	explicit VStorageLocker(bool inRoot = false);
	VStorageLocker(const VStorageLocker&) = delete;
	VStorageLocker& operator=(const VStorageLocker&) = delete;

	// Positive and unique in the process.
	sLONG GetID() const { return GetEffective()->fID; }
	bool IsRoot() const { return GetEffective()->fRoot; }
	// Not yet stored in any shared container.
	bool IsUnAssigned() const
	{
		const VStorageLocker* e = GetEffective();
		return !e->fRoot && !e->fAssigned.load(std::memory_order_acquire);
	}
	// The locker of the group this one joined (itself when it joined none).
	VStorageLocker* GetEffective() const;

	// Takes the group's lock for the calling task (recursive); it waits while another task
	// holds it. Answers the locker that was locked.
	VStorageLocker* Use();
	// False when the calling task does not hold the group's lock.
	bool EndUse();
	// Whether the calling task holds the group's lock.
	bool IsInUse() const;

	// Whether a value may be stored in a container of this group: scalars always; shared
	// objects and collections of this group, or new ones, which join it; never a plain object
	// or collection (another process could change it without the lock) nor one of another group.
	[[nodiscard]] bool Admit(const VJSONValue& inValue);

protected:
	~VStorageLocker() override;

private:
	bool Join(VStorageLocker* inGroup);

	VCriticalSection fLock;
	sLONG fID;
	bool fRoot;
	std::atomic<bool> fAssigned{ false };
	std::atomic<VStorageLocker*> fForward{ nullptr }; // retained
};

// The Use statement's bracket over a value: true, and the group's lock taken, for a shared
// object or collection; false (nothing taken) for any other value.
bool UseJSONValue(const VJSONValue& inValue);
void EndUseJSONValue(const VJSONValue& inValue);

// Holds the use of a shared value's group for a scope; nothing for a plain value.
class StJSONUse {
public:
	explicit StJSONUse(VStorageLocker* inLocker)
		: fLocker(inLocker ? inLocker->Use() : nullptr)
	{}
	~StJSONUse()
	{
		if (fLocker)
			fLocker->EndUse();
	}
	StJSONUse(const StJSONUse&) = delete;
	StJSONUse& operator=(const StJSONUse&) = delete;

private:
	VStorageLocker* fLocker;
};

} // namespace ulmo
