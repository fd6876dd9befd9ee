#pragma once

// JSON objects: properties kept in the order they were first set, an optional class name, and
// an optional native implementation (IJSONObject) through which code provides properties,
// text, clones and a binary form of its own.

#include "platform/base/VJSONInstanceTally.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VSerialBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace ulmo {

class VJSONObject;
class VJSONWriter;
class VStorageLocker;
class VJSONCloner;
class VJSONBinaryWriter;

using VJSONPropertyList = std::vector<std::pair<VString, VJSONValue>>;

// Status answered by the operations of IJSONObject.
enum JSONImplStatus : sLONG {
	JSON_IMPL_OK = 0, // done; the out values are set
	JSON_IMPL_DEFAULT = 1, // not handled (or not found): the object's own behaviour applies
	JSON_IMPL_ERROR = 2 // failed; the error out says why
};

// A native implementation behind a VJSONObject. Every operation has the plain object's
// behaviour by default; an implementation overrides what it provides itself.
class IJSONObject : public IRefCountable {
public:
	// Properties the implementation provides; DEFAULT falls back to the object's own.
	virtual JSONImplStatus IJSON_GetProperty(const VJSONObject& inObject, const VString& inName, VJSONValue& outValue) const { return JSON_IMPL_DEFAULT; }
	virtual JSONImplStatus IJSON_SetProperty(VJSONObject& inObject, const VString& inName, const VJSONValue& inValue, VError& outError) { return JSON_IMPL_DEFAULT; }
	virtual JSONImplStatus IJSON_RemoveProperty(VJSONObject& inObject, const VString& inName) { return JSON_IMPL_DEFAULT; }
	// Whether the object's own properties may be removed by Clear.
	virtual bool IJSON_Clear(VJSONObject& inObject) { return true; }
	// Whether the implementation itself counts as empty (the object's own properties count too).
	virtual bool IJSON_IsEmpty(const VJSONObject& inObject) const { return true; }
	// OK: outText is the JSON text written in place of the object.
	virtual JSONImplStatus IJSON_Stringify(const VJSONObject& inObject, VJSONWriter& inWriter, VString& outText, VError& outError) const { return JSON_IMPL_DEFAULT; }
	// OK: outValue is the clone. DEFAULT: a new object sharing this implementation with the
	// object's own properties cloned.
	virtual JSONImplStatus IJSON_Clone(const VJSONObject& inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const { return JSON_IMPL_DEFAULT; }
	// Signature under which a creator is registered with VJSONObjectFactory; 0: no binary form
	// of its own (the object's own properties are stored as a plain object).
	virtual OsType IJSON_GetBinarySignature() const { return 0; }
	// Lets the implementation store another value in its place (null, for one).
	virtual void IJSON_GetValueToWriteToBuffer(const VJSONObject& inObject, VJSONValue& ioValue) const {}
	// Appends an 8-byte little-endian payload length, then the payload, to the buffer.
	virtual JSONImplStatus IJSON_WriteToBuffer(const VJSONObject& inObject, VJSONBinaryWriter& ioBuffer, VError& outError) const { return JSON_IMPL_DEFAULT; }
	// Names of the properties the implementation provides, listed before the object's own.
	virtual void IJSON_GetPropertyNames(const VJSONObject& inObject, std::vector<VString>& outNames) const {}
	// A description for display; false: the object's JSON text is used.
	virtual bool IJSON_GetDescription(const VJSONObject& inObject, VString& outDescription) const { return false; }
	// The class name objects of this implementation report; empty: the object's own.
	virtual VString IJSON_GetClassName(const VJSONObject& inObject) const { return VString(); }
};

// This thread's block of property stamps.
extern __attribute__((tls_model("initial-exec"))) constinit thread_local VSerialBlock tJSONStamps;

class VJSONObject : public IRefCountable {
public:
	VJSONObject();
	// Takes a reference to the implementation.
	explicit VJSONObject(IJSONObject* inImplementation);
	// A plain object (or one of that implementation) made in one block with room for that many
	// properties; more grow into a block of their own as for any object.
	static VJSONObject* New(VIndex inRoom, IJSONObject* inImplementation = nullptr);
	VJSONObject(const VJSONObject&) = delete;
	VJSONObject& operator=(const VJSONObject&) = delete;

	static sLONG GetInstanceCount() { return GetJSONInstanceCount(JSONInstanceKind::kObject); }

	IJSONObject* GetImplementation() const { return fImpl; }

	// --- Shared objects (see VStorageLocker)
	// A new shared object with a locker of its own, unassigned.
	static VJSONObject* NewShared();
	// The locker; null for a plain object.
	VStorageLocker* GetStorage() const { return fExtras ? fExtras->fStorage : nullptr; }
	bool IsShared() const { return GetStorage() != nullptr; }
	// Makes the object shared in that group (retained); for objects made inside a group.
	void SetStorage(VStorageLocker* inStorage);
	// Take and give back the group's lock; nothing (and true) for a plain object.
	void Use() const;
	bool EndUse() const;
	// Whether the calling task may change the object: plain, or its group in use.
	bool IsWritable() const;

	// --- Class
	// "Object" unless a class name was set or the implementation gives one.
	VString getClassName() const;
	void SetClassName(const VString& inName);
	// The name set on this object; empty when none was.
	const VString& GetOwnClassName() const { return fExtras ? fExtras->fClassName : VString::sEmpty; }
	// Whether the object is of that class: its own class name, or "Object".
	bool TypeOf(const VString& inClassName) const;

	// --- Properties (names compared code unit by code unit)
	// Count of the object's own properties.
	VIndex GetCount() const { return VIndex(fProperties.size()); }
	bool IsEmpty() const;
	bool HasProperty(const VString& inName) const;
	// Undefined when absent.
	VJSONValue GetProperty(const VString& inName) const;
	// The value at a dotted path ("a.b.c"); undefined when a step is missing or no object.
	VJSONValue GetPropertyWithPath(const VString& inPath) const;
	// 0-based, in property order; ioStatus becomes 0 when there is such a property (callers
	// preset it), and outName receives the name.
	VJSONValue GetPropertyByIndex(VIndex inIndex, sLONG& ioStatus, VString* outName = nullptr) const;
	// Property names in order: the implementation's first, then the object's own.
	void GetPropertyNames(std::vector<VString>& outNames) const;
	// The own property at a 0-based position, for iteration; no bounds check.
	// The position of a property for GetNameAt and GetValueAt, -1 when it has none (its own
	// properties only, whatever an implementation answers).
	// Whether two property names are the same (units compared as bytes: no collation).
	static bool SameName(std::u16string_view inA, std::u16string_view inB)
	{
		return inA.size() == inB.size() && std::memcmp(inA.data(), inB.data(), inA.size() * sizeof(char16_t)) == 0;
	}
	sLONG FindPropertyIndex(const VString& inName) const { return FindIndex(inName); }
	sLONG FindPropertyIndex(std::u16string_view inName) const { return FindIndex(inName); }
	const VString& GetNameAt(VIndex inIndex) const { return fProperties[size_t(inIndex)].fName; }
	const VJSONValue& GetValueAt(VIndex inIndex) const { return fProperties[size_t(inIndex)].fValue; }

	// Adds or replaces a property, which keeps its place; false when the implementation refuses,
	// and, for a shared object, when its group is not in use or its group refuses the value.
	bool SetProperty(const VString& inName, const VJSONValue& inValue);
	// The value of the property at inIndex replaced as SetProperty replaces it, for an object
	// that takes it as it stands (no implementation, no storage).
	void SetValueAt(VIndex inIndex, VJSONValue&& inValue)
	{
		VJSONValue& value = fProperties[size_t(inIndex)].fValue;
		value = std::move(inValue);
		value.SetStamp(NextStamp());
	}
	// SetValueAt of a number, true or false (inType), written over the value where it stands.
	void SetPlainAt(VIndex inIndex, JSONType inType, Real inNumber)
	{
		VJSONValue& value = fProperties[size_t(inIndex)].fValue;
		value.SetPlain(inType, inNumber);
		value.SetStamp(NextStamp());
	}
	bool SetProperty(const VString& inName, VJSONValue&& inValue);
	bool SetProperty(VString&& inName, VJSONValue&& inValue); // the name moved in when added
	// SetProperty for an object being filled by its maker (plain, not shared, a few properties):
	// the name told from those there by its length first, a new one made in place at the end
	// when there is room, without a call.
	void FillProperty(VString&& inName, VJSONValue&& inValue)
	{
		const size_t count = fProperties.size();
		if (!fImpl && !fExtras && count < fProperties.capacity() && count + 1 < kIndexThreshold) [[likely]] {
			if (FindIndexAmongFew(inName.View()) < 0) {
				fProperties.PlaceAtEnd(std::move(inName), std::move(inValue)).SetStamp(NextStamp());
				return;
			}
		}
		FillPropertyGenerally(std::move(inName), std::move(inValue));
	}
	// FillProperty made in place: a new last property named by a shared buffer (null for ""),
	// taking a reference of its own (kTakesName: the caller's, handed over on success), its
	// value (undefined) set by inSetValue, then stamped. False, nothing done, when the object
	// is not a plain one with room, or has the name.
	template <bool kTakesName = false, class SetValue>
	bool PlaceProperty(const UniChar* inNameBuffer, VIndex inNameLength, SetValue&& inSetValue)
	{
		const size_t count = fProperties.size();
		if (fImpl || fExtras || count >= fProperties.capacity() || count + 1 >= kIndexThreshold)
			return false;
		if (FindIndexAmongFew(std::u16string_view(inNameBuffer ? inNameBuffer : u"", inNameBuffer ? size_t(inNameLength) : 0)) >= 0)
			return false;
		if constexpr (!kTakesName)
			VString::RetainBuffer(inNameBuffer);
		Property& made = fProperties.PlaceAtEnd();
		made.fName.AdoptBuffer(inNameBuffer, inNameLength);
		inSetValue(made.fValue);
		made.fValue.SetStamp(NextStamp());
		return true;
	}
	// Sets a whole list; a name given twice takes its last value.
	bool SetProperties(const VJSONPropertyList& inProperties);
	bool SetProperties(VJSONPropertyList&& inProperties); // the values moved in
	// Sets the value at a dotted path, making the missing objects along it; false when a step
	// holds something other than an object, or the path has an empty step.
	bool SetPropertyWithPath(const VString& inPath, const VJSONValue& inValue);
	bool SetPropertyAsString(const VString& inName, const VString& inValue) { return SetProperty(inName, VJSONValue(inValue)); }
	bool SetPropertyAsBool(const VString& inName, bool inValue) { return SetProperty(inName, VJSONValue(inValue)); }
	bool SetPropertyAsLong(const VString& inName, sLONG inValue) { return SetProperty(inName, VJSONValue(Real(inValue))); }
	bool SetPropertyFromShort(const VString& inName, sWORD inValue) { return SetProperty(inName, VJSONValue(Real(inValue))); }
	bool SetPropertyFromDouble(const VString& inName, Real inValue) { return SetProperty(inName, VJSONValue(inValue)); }
	// Room for that many properties, for callers that know how many are coming.
	void Reserve(VIndex inCount)
	{
		if (inCount > 0)
			fProperties.reserve(size_t(inCount));
	}
	// Removes a property (ClearProperty is the same); false when there was none.
	bool RemoveProperty(const VString& inName);
	bool ClearProperty(const VString& inName) { return RemoveProperty(inName); }
	// Removes every own property unless the implementation refuses.
	bool Clear();
	// Sets every property of the other object on this one (a shallow copy of the values).
	void MergeWith(const VJSONObject& inOther);

	// Typed reads: true and the value when the property exists with that type; otherwise false
	// and the out value untouched. Numbers are cut toward zero to 32 bits, then to the width.
	bool GetPropertyAsString(const VString& inName, VString& outValue) const;
	bool GetPropertyAsBool(const VString& inName, bool& outValue) const;
	bool GetPropertyAsReal(const VString& inName, Real& outValue) const;
	bool GetPropertyAsLong(const VString& inName, sLONG& outValue) const;
	bool GetPropertyAsShort(const VString& inName, sWORD& outValue) const;
	bool GetShortProperty(const VString& inName, sWORD& outValue) const { return GetPropertyAsShort(inName, outValue); }
	bool GetPropertyAsFloat(const VString& inName, SmallReal& outValue) const;

	// --- Modification stamps per property, advanced on every set and touch; 0 when absent.
	uLONG GetPropertyStamp(const VString& inName) const;
	void TouchPropertyStamp(const VString& inName);

	// The implementation's description, else the object's indented JSON text.
	void GetDescription(VString& outDescription) const;

	// Clones every own property into inDestination (deep copies, through the cloner).
	[[nodiscard]] VError CloneProperties(VJSONCloner& ioCloner, VJSONObject& inDestination) const;

	// A new global stamp, shared by objects and arrays.
	static uLONG NextStamp() { return sStamp.Next(tJSONStamps); }

protected:
	~VJSONObject() override;

public:
	// Objects made by New free their block as any other: the room is part of it.
	static void operator delete(void* inBlock) { ::operator delete(inBlock); }

private:
	struct Property {
		VString fName;
		VJSONValue fValue;
	};
	// The properties in order, in the room made with the object or in a block of their own.
	class PropertyList {
	public:
		PropertyList() = default;
		PropertyList(const PropertyList&) = delete;
		PropertyList& operator=(const PropertyList&) = delete;
		~PropertyList();

		size_t size() const { return fCount; }
		bool empty() const { return fCount == 0; }
		Property& operator[](size_t inIndex) { return fItems[inIndex]; }
		const Property& operator[](size_t inIndex) const { return fItems[inIndex]; }
		Property* begin() { return fItems; }
		Property* end() { return fItems + fCount; }
		const Property* begin() const { return fItems; }
		const Property* end() const { return fItems + fCount; }
		Property& back() { return fItems[fCount - 1]; }

		// Takes the room made with the object (empty list only).
		void UseRoom(Property* inRoom, uint32_t inCapacity)
		{
			fItems = inRoom;
			fCapacity = inCapacity;
			fInRoom = true;
		}
		void reserve(size_t inCapacity)
		{
			if (inCapacity > fCapacity)
				Grow(inCapacity);
		}
		// Made in place when there is room; else made first (the name or value may live in the
		// list), then moved into the grown list.
		template <class N, class V>
		void emplace_back(N&& inName, V&& inValue)
		{
			if (fCount == fCapacity) {
				Property made{ std::forward<N>(inName), std::forward<V>(inValue) };
				Grow(fCapacity < 2 ? 4 : size_t(fCapacity) * 2);
				::new (static_cast<void*>(fItems + fCount)) Property(std::move(made));
			} else
				::new (static_cast<void*>(fItems + fCount)) Property{ std::forward<N>(inName), std::forward<V>(inValue) };
			++fCount;
		}
		// A new last property made in place, within the capacity; its value answered.
		VJSONValue& PlaceAtEnd(VString&& inName, VJSONValue&& inValue)
		{
			Property* const p = ::new (static_cast<void*>(fItems + fCount)) Property{ std::move(inName), std::move(inValue) };
			++fCount;
			return p->fValue;
		}
		// The same with an empty name and an undefined value.
		Property& PlaceAtEnd()
		{
			Property* const p = ::new (static_cast<void*>(fItems + fCount)) Property();
			++fCount;
			return *p;
		}
		size_t capacity() const { return fCapacity; }
		// Removes one, the later ones moved down.
		void erase(size_t inIndex);
		// Destroys every property; the block is kept.
		void clear();
		// Moves every property out, leaving the list empty.
		void MoveOut(std::vector<Property>& outProperties);

	private:
		void Grow(size_t inCapacity);

		Property* fItems = nullptr;
		uint32_t fCount = 0;
		uint32_t fCapacity : 31 = 0; // Grow refuses more
		uint32_t fInRoom : 1 = 0; // fItems is the object's own room, not freed apart
	};
	// Objects of this many properties or more keep a hash index of their names.
	static constexpr size_t kIndexThreshold = 12;
	void FillPropertyGenerally(VString&& inName, VJSONValue&& inValue);
	sLONG FindIndex(std::u16string_view inName) const;
	sLONG FindIndex(const VString& inName) const { return FindIndex(inName.View()); }
	// FindIndex for an object without its hash index: of the same length, a name holding
	// inName's buffer is the same name, no units compared.
	sLONG FindIndexAmongFew(std::u16string_view inName) const
	{
		const Property* const first = fProperties.begin();
		for (const Property* p = first; p != fProperties.end(); ++p) {
			if (size_t(p->fName.GetLength()) == inName.size() && (p->fName.HoldsBufferOf(inName.data()) || SameName(p->fName.View(), inName)))
				return sLONG(p - first);
		}
		return -1;
	}
	void RebuildIndex();
	template <class N, class V>
	bool DoSetProperty(N&& inName, V&& inValue);

	// Name hash to position, kept once an object has many properties.
	struct Index;
	// What few objects have, kept apart so that the others stay small (an object and two
	// properties fill one 128-byte block).
	struct Extras {
		std::unique_ptr<Index> fIndex;
		VStorageLocker* fStorage = nullptr; // retained; shared objects only
		VString fClassName;
	};
	Index* GetIndex() const { return fExtras ? fExtras->fIndex.get() : nullptr; }
	Extras& MakeExtras();

	PropertyList fProperties;
	IJSONObject* fImpl = nullptr;
	std::unique_ptr<Extras> fExtras;

	static VSerialCounter sStamp;
};

// Walks the properties of an object in its own order (the implementation's names first).
class VJSONPropertyConstIterator {
public:
	explicit VJSONPropertyConstIterator(const VJSONObject* inObject);
	// Stays safe when properties are removed meanwhile (the walk then ends early).
	bool IsValid() const { return fObject && fPos < fImplNames.size() + size_t(fObject->GetCount()); }
	void Next() { ++fPos; }
	const VString& GetName() const;
	VJSONValue GetValue() const;

private:
	const VJSONObject* fObject;
	std::vector<VString> fImplNames; // names the implementation provides
	size_t fPos = 0;
};

} // namespace ulmo
