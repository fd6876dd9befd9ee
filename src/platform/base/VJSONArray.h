#pragma once

// JSON arrays (the language's collections): values indexed from 0, reference counted.

#include "platform/base/VJSONInstanceTally.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VRefCountable.h"

#include <atomic>
#include <memory>
#include <vector>

namespace ulmo {

class VStorageLocker;

class VJSONArray : public IRefCountable {
public:
	using Values = std::vector<VJSONValue>;
	// Counts beyond this are refused by Resize and Push, so that a negative size passed as
	// unsigned cannot ask for a huge allocation.
	static constexpr VSize kMaxCount = 0x7FFFFFF;

	VJSONArray();
	VJSONArray(const VJSONArray&) = delete;
	VJSONArray& operator=(const VJSONArray&) = delete;

	static sLONG GetInstanceCount() { return GetJSONInstanceCount(JSONInstanceKind::kArray); }

	// --- Shared collections (see VStorageLocker)
	// A new shared collection with a locker of its own, unassigned.
	static VJSONArray* NewShared();
	// The locker; null for a plain collection.
	VStorageLocker* GetStorage() const { return fExtras ? fExtras->fStorage : nullptr; }
	bool IsShared() const { return GetStorage() != nullptr; }
	// Makes the collection shared in that group (retained), or plain with null.
	void SetStorage(VStorageLocker* inStorage);
	// Take and give back the group's lock; nothing (and true) for a plain collection.
	void Use() const;
	bool EndUse() const;
	// Whether the calling task may change the collection: plain, or its group in use.
	bool IsWritable() const { return !fExtras || IsWritableInStorage(); }

	// "Collection" unless a class name was set.
	VString getClassName() const;
	void SetClassName(const VString& inName);
	// The name set on this object; empty when none was.
	const VString& GetOwnClassName() const { return fExtras ? fExtras->fClassName : VString::sEmpty; }
	bool TypeOf(const VString& inClassName) const;

	VSize GetCount() const { return fValues.size(); }
	bool IsEmpty() const { return fValues.empty(); }
	// Undefined outside the array.
	const VJSONValue& GetNth(VSize inIndex) const { return inIndex < fValues.size() ? fValues[inIndex] : VJSONValue::sUndefined; }
	const VJSONValue& operator[](VSize inIndex) const { return GetNth(inIndex); }

	// Changes below are refused (false, nothing done) on a shared collection whose group is
	// not in use, and for a value its group does not admit.
	// Sets an element, growing the array with nulls when the index is past the end.
	bool SetNth(VSize inIndex, const VJSONValue& inValue);
	// The value moved in: a plain collection's element set, or its end grown by one while there
	// is room, without a call.
	bool SetNth(VSize inIndex, VJSONValue&& inValue)
	{
		if (!fExtras) [[likely]] {
			const VSize count = fValues.size();
			if (inIndex < count) {
				fValues[inIndex] = std::move(inValue); // the old value released last
				return true;
			}
			if (inIndex == count && count < fValues.capacity() && count < kMaxCount) {
				fValues.emplace_back(std::move(inValue));
				return true;
			}
		}
		return SetNthGenerally(inIndex, std::move(inValue));
	}
	// A number, boolean or null (inType, the number read for JSON_number only) set as SetNth
	// sets it: a plain collection's element written where it is, or its end grown by one.
	bool SetNthPlain(VSize inIndex, JSONType inType, Real inNumber)
	{
		if (!fExtras) [[likely]] {
			const VSize count = fValues.size();
			if (inIndex < count) {
				fValues[inIndex].SetPlain(inType, inNumber);
				return true;
			}
			if (inIndex == count && count < fValues.capacity() && count < kMaxCount) {
				// Room is there: no growth road is compiled in (the full storage goes below).
				if (fValues.size() == fValues.capacity())
					__builtin_unreachable();
				fValues.emplace_back().SetPlain(inType, inNumber);
				return true;
			}
		}
		return SetNthPlainGenerally(inIndex, inType, inNumber);
	}
	bool Push(const VJSONValue& inValue);
	bool Push(VJSONValue&& inValue);
	// Inserts before inIndex (appends when past the end).
	bool Insert(VSize inIndex, const VJSONValue& inValue);
	// Removes up to inCount elements from inIndex.
	bool Remove(VSize inIndex, VSize inCount = 1);
	// Cuts or pads the array; new elements are of the given type (null, true, false or undefined;
	// other types give null). False for a count over kMaxCount or when memory runs out.
	bool Resize(VSize inCount, JSONType inFillType = JSON_null);
	bool Clear();
	void Reserve(VSize inCount)
	{
		if (inCount <= kMaxCount)
			fValues.reserve(inCount);
	}

	// Direct access, for sorting and other in-place work (a shared collection's group in use).
	Values::iterator begin() { return fValues.begin(); }
	Values::iterator end() { return fValues.end(); }
	Values::const_iterator begin() const { return fValues.begin(); }
	Values::const_iterator end() const { return fValues.end(); }
	Values& GetValues() { return fValues; }
	const Values& GetValues() const { return fValues; }

protected:
	~VJSONArray() override;

private:
	// A collection of no storage admits every value: told without a call.
	bool Admits(const VJSONValue& inValue) { return !fExtras || AdmitsInStorage(inValue); }
	bool AdmitsInStorage(const VJSONValue& inValue);
	bool IsWritableInStorage() const;
	bool SetNthGenerally(VSize inIndex, VJSONValue&& inValue);
	[[gnu::noinline]] bool SetNthPlainGenerally(VSize inIndex, JSONType inType, Real inNumber);

	// What few collections have, kept apart so that the others stay small.
	struct Extras {
		VStorageLocker* fStorage = nullptr; // retained; shared collections only
		VString fClassName;
	};
	Extras& MakeExtras();

	Values fValues;
	std::unique_ptr<Extras> fExtras;
};

} // namespace ulmo
