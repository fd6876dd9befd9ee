#pragma once

// Intrusive reference counting for objects shared between owners, and the smart pointer
// that holds one reference.

#include "platform/base/VAssert.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace ulmo {

class IRefCountable {
public:
	IRefCountable() = default;
	IRefCountable(const IRefCountable&)
		: fRefCount(1)
	{}
	IRefCountable& operator=(const IRefCountable&) { return *this; }

	int32_t Retain() const { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
	int32_t Release() const
	{
		int32_t count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
		QZ_ASSERT(count >= 0);
		if (count == 0)
			delete this;
		return count;
	}
	int32_t GetRefCount() const { return fRefCount.load(std::memory_order_acquire); }

protected:
	virtual ~IRefCountable() = default;

private:
	mutable std::atomic<int32_t> fRefCount{ 1 };
};

// A new object starts with one reference, which the creator owns: VRefPtr<T>(new T, false)
// adopts it (or use VRefPtr<T>::Make).
template <class T>
class VRefPtr {
public:
	VRefPtr() = default;
	VRefPtr(std::nullptr_t) {}
	explicit VRefPtr(T* inObject, bool inRetain = true)
		: fObject(inObject)
	{
		if (fObject && inRetain)
			fObject->Retain();
	}
	VRefPtr(const VRefPtr& other)
		: fObject(other.fObject)
	{
		if (fObject)
			fObject->Retain();
	}
	VRefPtr(VRefPtr&& other) noexcept
		: fObject(std::exchange(other.fObject, nullptr))
	{}
	template <class U>
	VRefPtr(const VRefPtr<U>& other)
		: fObject(other.Get())
	{
		if (fObject)
			fObject->Retain();
	}
	~VRefPtr()
	{
		if (fObject)
			fObject->Release();
	}

	VRefPtr& operator=(const VRefPtr& other)
	{
		Set(other.fObject);
		return *this;
	}
	VRefPtr& operator=(VRefPtr&& other) noexcept
	{
		if (this != &other) {
			T* old = std::exchange(fObject, std::exchange(other.fObject, nullptr));
			if (old)
				old->Release();
		}
		return *this;
	}
	VRefPtr& operator=(std::nullptr_t)
	{
		Set(nullptr);
		return *this;
	}

	template <class... Args>
	static VRefPtr Make(Args&&... args)
	{
		return VRefPtr(new T(std::forward<Args>(args)...), false);
	}

	// Retains the new object, then releases the old one.
	void Set(T* inObject)
	{
		if (inObject)
			inObject->Retain();
		T* old = std::exchange(fObject, inObject);
		if (old)
			old->Release();
	}
	// Takes over a reference the caller owns.
	void Adopt(T* inObject)
	{
		T* old = std::exchange(fObject, inObject);
		if (old)
			old->Release();
	}
	// Gives up the reference without releasing it.
	T* Forget() { return std::exchange(fObject, nullptr); }

	T* Get() const { return fObject; }
	T* operator->() const { return fObject; }
	T& operator*() const { return *fObject; }
	explicit operator bool() const { return fObject != nullptr; }
	bool operator==(const VRefPtr& other) const { return fObject == other.fObject; }
	bool operator==(const T* other) const { return fObject == other; }

private:
	T* fObject = nullptr;
};

template <class T>
inline void ReleaseRefCountable(T** ioObject)
{
	if (*ioObject) {
		(*ioObject)->Release();
		*ioObject = nullptr;
	}
}

template <class T>
inline T* RetainRefCountable(T* inObject)
{
	if (inObject)
		inObject->Retain();
	return inObject;
}

} // namespace ulmo
