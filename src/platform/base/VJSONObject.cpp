#include "platform/base/VJSONObject.h"

#include "platform/base/VStorageLocker.h"

#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONWriter.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace ulmo {

constinit VSerialCounter VJSONObject::sStamp;
__attribute__((tls_model("initial-exec"))) constinit thread_local VSerialBlock tJSONStamps{};

namespace {

const VString kObjectClassName("Object");

// Cuts a number toward zero into 32 bits; out-of-range and non-finite values wrap the way
// a conversion through 64 bits does, so the result is defined for every input.
sLONG TruncateToLong(Real inValue)
{
	if (!std::isfinite(inValue))
		return 0;
	Real t = std::trunc(inValue);
	if (t >= -9.2e18 && t <= 9.2e18)
		return sLONG(uLONG(uLONG8(sLONG8(t))));
	return 0;
}

} // namespace

struct VJSONObject::Index {
	std::unordered_map<std::u16string_view, uLONG> fPositions;
};

static_assert(sizeof(VJSONObject) <= 6 * sizeof(void*), "the rare parts of an object belong in its extras");

VJSONObject::Extras& VJSONObject::MakeExtras()
{
	if (!fExtras)
		fExtras = std::make_unique<Extras>();
	return *fExtras;
}

VJSONObject::VJSONObject()
{
	CountJSONInstance(JSONInstanceKind::kObject, 1);
}

VJSONObject::VJSONObject(IJSONObject* inImplementation)
	: fImpl(RetainRefCountable(inImplementation))
{
	CountJSONInstance(JSONInstanceKind::kObject, 1);
}

namespace {

// Properties that room made with an object holds at most; more grow into their own block.
constexpr VIndex kMostRoom = 64;

} // namespace

VJSONObject* VJSONObject::New(VIndex inRoom, IJSONObject* inImplementation)
{
	if (inRoom <= 0 || inRoom > kMostRoom) {
		auto* object = new VJSONObject(inImplementation);
		object->Reserve(inRoom);
		return object;
	}
	constexpr size_t kRoomOffset = (sizeof(VJSONObject) + alignof(Property) - 1) / alignof(Property) * alignof(Property);
	void* block = ::operator new(kRoomOffset + size_t(inRoom) * sizeof(Property));
	auto* object = ::new (block) VJSONObject(inImplementation);
	object->fProperties.UseRoom(reinterpret_cast<Property*>(static_cast<char*>(block) + kRoomOffset), uint32_t(inRoom));
	return object;
}

// --- The property list

VJSONObject::PropertyList::~PropertyList()
{
	if (fCount)
		clear();
	if (!fInRoom)
		::operator delete(fItems);
}

void VJSONObject::PropertyList::Grow(size_t inCapacity)
{
	if (inCapacity > UINT32_MAX / 2)
		throw std::bad_alloc();
	auto* items = static_cast<Property*>(::operator new(inCapacity * sizeof(Property)));
	for (uint32_t i = 0; i < fCount; ++i) {
		::new (static_cast<void*>(items + i)) Property(std::move(fItems[i]));
		fItems[i].~Property();
	}
	if (!fInRoom)
		::operator delete(fItems);
	fItems = items;
	fCapacity = uint32_t(inCapacity);
	fInRoom = false;
}

void VJSONObject::PropertyList::erase(size_t inIndex)
{
	for (size_t i = inIndex; i + 1 < fCount; ++i)
		fItems[i] = std::move(fItems[i + 1]);
	--fCount;
	fItems[fCount].~Property();
}

void VJSONObject::PropertyList::clear()
{
	// Emptied first: a released value may read the object.
	const uint32_t count = fCount;
	fCount = 0;
	for (uint32_t i = 0; i < count; ++i) {
		fItems[i].fValue.ReleaseNow();
		fItems[i].~Property();
	}
}

void VJSONObject::PropertyList::MoveOut(std::vector<Property>& outProperties)
{
	outProperties.reserve(outProperties.size() + fCount);
	for (Property& p : *this)
		outProperties.push_back(std::move(p));
	clear();
}

VJSONObject* VJSONObject::NewShared()
{
	auto* object = new VJSONObject;
	object->MakeExtras().fStorage = new VStorageLocker;
	return object;
}

void VJSONObject::SetStorage(VStorageLocker* inStorage)
{
	if (!inStorage && !fExtras)
		return;
	Extras& extras = MakeExtras();
	VStorageLocker* old = extras.fStorage;
	extras.fStorage = RetainRefCountable(inStorage);
	ReleaseRefCountable(&old);
}

void VJSONObject::Use() const
{
	if (VStorageLocker* storage = GetStorage())
		storage->Use();
}

bool VJSONObject::EndUse() const
{
	VStorageLocker* storage = GetStorage();
	return !storage || storage->EndUse();
}

bool VJSONObject::IsWritable() const
{
	VStorageLocker* storage = GetStorage();
	return !storage || storage->IsInUse();
}

VJSONObject::~VJSONObject()
{
	// Properties go first: a property value may hold the last reference to something that
	// reaches back to the implementation.
	if (fExtras)
		fExtras->fIndex.reset();
	fProperties.clear();
	ReleaseRefCountable(&fImpl);
	if (fExtras)
		ReleaseRefCountable(&fExtras->fStorage);
	CountJSONInstance(JSONInstanceKind::kObject, -1);
}

void VJSONObject::SetClassName(const VString& inName)
{
	if (fExtras || !inName.IsEmpty())
		MakeExtras().fClassName = inName;
}

VString VJSONObject::getClassName() const
{
	if (fExtras && !fExtras->fClassName.IsEmpty())
		return fExtras->fClassName;
	if (fImpl) {
		VString name = fImpl->IJSON_GetClassName(*this);
		if (!name.IsEmpty())
			return name;
	}
	return kObjectClassName;
}

bool VJSONObject::TypeOf(const VString& inClassName) const
{
	return inClassName == kObjectClassName || inClassName == getClassName();
}

// --- Lookup

namespace {

// Two runs of inCount units (1 or more) alike, four units a step from four units on (the last
// four compared last, over units compared before).
inline bool SameUnits(const UniChar* inA, const UniChar* inB, size_t inCount)
{
	if (inCount < 4) {
		for (size_t i = 0; i < inCount; ++i)
			if (inA[i] != inB[i])
				return false;
		return true;
	}
	const auto same4 = [](const UniChar* inLeft, const UniChar* inRight) {
		uint64_t left, right;
		std::memcpy(&left, inLeft, sizeof left);
		std::memcpy(&right, inRight, sizeof right);
		return left == right;
	};
	for (size_t i = 0; i + 4 < inCount; i += 4)
		if (!same4(inA + i, inB + i))
			return false;
	return same4(inA + inCount - 4, inB + inCount - 4);
}

} // namespace

sLONG VJSONObject::FindIndex(std::u16string_view inName) const
{
	if (const Index* index = GetIndex()) {
		auto it = index->fPositions.find(inName);
		return it == index->fPositions.end() ? -1 : sLONG(it->second);
	}
	// Lengths told apart first, then the first units, then the whole: names mostly differ in
	// the first.
	const size_t length = inName.size();
	const Property* const first = fProperties.begin();
	const Property* const end = fProperties.end();
	if (length == 0) {
		for (const Property* p = first; p != end; ++p)
			if (p->fName.GetLength() == 0)
				return sLONG(p - first);
		return -1;
	}
	const UniChar* const units = inName.data();
	const UniChar lead = units[0];
	for (const Property* p = first; p != end; ++p) {
		if (size_t(p->fName.GetLength()) != length)
			continue;
		// A name of this length (not 0) has its own units.
		const UniChar* const there = p->fName.GetCPointer();
		if (there[0] == lead && SameUnits(there, units, length))
			return sLONG(p - first);
	}
	return -1;
}

void VJSONObject::RebuildIndex()
{
	if (fProperties.size() < kIndexThreshold) {
		if (fExtras)
			fExtras->fIndex.reset();
		return;
	}
	std::unique_ptr<Index>& index = MakeExtras().fIndex;
	if (!index)
		index = std::make_unique<Index>();
	index->fPositions.clear();
	index->fPositions.reserve(fProperties.size());
	for (size_t i = 0; i < fProperties.size(); ++i)
		index->fPositions.emplace(fProperties[i].fName.View(), uLONG(i));
}

bool VJSONObject::IsEmpty() const
{
	if (!fProperties.empty())
		return false;
	return !fImpl || fImpl->IJSON_IsEmpty(*this);
}

bool VJSONObject::HasProperty(const VString& inName) const
{
	if (fImpl) {
		VJSONValue value;
		if (fImpl->IJSON_GetProperty(*this, inName, value) == JSON_IMPL_OK)
			return true;
	}
	return FindIndex(inName) >= 0;
}

VJSONValue VJSONObject::GetProperty(const VString& inName) const
{
	if (fImpl) {
		VJSONValue value;
		if (fImpl->IJSON_GetProperty(*this, inName, value) == JSON_IMPL_OK)
			return value;
	}
	sLONG i = FindIndex(inName);
	return i < 0 ? VJSONValue() : fProperties[size_t(i)].fValue;
}

VJSONValue VJSONObject::GetPropertyWithPath(const VString& inPath) const
{
	std::u16string_view path = inPath.View();
	const VJSONObject* object = this;
	// Own properties are read where they are; what an implementation answers is held here
	// (the object of the next step may be held by nothing else).
	VJSONValue answered;
	size_t start = 0;
	for (;;) {
		size_t dot = path.find(u'.', start);
		std::u16string_view step = path.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start);
		const VJSONValue* value = &VJSONValue::sUndefined;
		if (object->fImpl) {
			VJSONValue got = object->GetProperty(dot == std::u16string_view::npos && start == 0 ? inPath : VString(step));
			answered = std::move(got);
			value = &answered;
		} else if (sLONG i = object->FindIndex(step); i >= 0)
			value = &object->fProperties[size_t(i)].fValue;
		if (dot == std::u16string_view::npos)
			return *value;
		object = value->GetObject();
		if (!object)
			return VJSONValue();
		start = dot + 1;
	}
}

VJSONValue VJSONObject::GetPropertyByIndex(VIndex inIndex, sLONG& ioStatus, VString* outName) const
{
	if (inIndex < 0)
		return VJSONValue();
	if (fImpl) {
		std::vector<VString> names;
		fImpl->IJSON_GetPropertyNames(*this, names);
		if (size_t(inIndex) < names.size()) {
			VJSONValue value = GetProperty(names[size_t(inIndex)]);
			ioStatus = 0;
			if (outName)
				*outName = names[size_t(inIndex)];
			return value;
		}
		inIndex -= VIndex(names.size());
	}
	if (size_t(inIndex) >= fProperties.size())
		return VJSONValue();
	ioStatus = 0;
	if (outName)
		*outName = fProperties[size_t(inIndex)].fName;
	return fProperties[size_t(inIndex)].fValue;
}

void VJSONObject::GetPropertyNames(std::vector<VString>& outNames) const
{
	outNames.clear();
	if (fImpl)
		fImpl->IJSON_GetPropertyNames(*this, outNames);
	outNames.reserve(outNames.size() + fProperties.size());
	for (const Property& p : fProperties)
		outNames.push_back(p.fName);
}

// --- Changes

template <class N, class V>
bool VJSONObject::DoSetProperty(N&& inName, V&& inValue)
{
	if (fImpl || fExtras) [[unlikely]] {
		VStorageLocker* storage = GetStorage();
		if (storage && !(storage->IsInUse() && storage->Admit(inValue)))
			return false;
		if (fImpl) {
			VError error = VE_OK;
			JSONImplStatus status = fImpl->IJSON_SetProperty(*this, inName, inValue, error);
			if (status == JSON_IMPL_OK)
				return true;
			if (status == JSON_IMPL_ERROR)
				return false;
		}
	}
	const VString& name = inName;
	Index* const index = GetIndex();
	sLONG i = index ? FindIndex(name) : FindIndexAmongFew(name.View());
	if (i >= 0) {
		Property& p = fProperties[size_t(i)];
		p.fValue = std::forward<V>(inValue);
		p.fValue.SetStamp(NextStamp());
		return true;
	}
	fProperties.emplace_back(std::forward<N>(inName), std::forward<V>(inValue));
	fProperties.back().fValue.SetStamp(NextStamp());
	if (index)
		index->fPositions.emplace(fProperties.back().fName.View(), uLONG(fProperties.size() - 1));
	else if (fProperties.size() >= kIndexThreshold)
		RebuildIndex();
	return true;
}

bool VJSONObject::SetProperty(const VString& inName, const VJSONValue& inValue)
{
	return DoSetProperty(inName, inValue);
}

bool VJSONObject::SetProperty(const VString& inName, VJSONValue&& inValue)
{
	return DoSetProperty(inName, std::move(inValue));
}

bool VJSONObject::SetProperty(VString&& inName, VJSONValue&& inValue)
{
	return DoSetProperty(std::move(inName), std::move(inValue));
}

void VJSONObject::FillPropertyGenerally(VString&& inName, VJSONValue&& inValue)
{
	if (fImpl || fExtras || fProperties.size() + 1 >= kIndexThreshold) [[unlikely]] {
		DoSetProperty(std::move(inName), std::move(inValue));
		return;
	}
	if (const sLONG i = FindIndexAmongFew(inName.View()); i >= 0) {
		Property& p = fProperties[size_t(i)];
		p.fValue = std::move(inValue);
		p.fValue.SetStamp(NextStamp());
		return;
	}
	fProperties.emplace_back(std::move(inName), std::move(inValue));
	fProperties.back().fValue.SetStamp(NextStamp());
}

bool VJSONObject::SetProperties(const VJSONPropertyList& inProperties)
{
	Reserve(VIndex(fProperties.size() + inProperties.size()));
	bool ok = true;
	for (const auto& [name, value] : inProperties)
		ok = SetProperty(name, value) && ok;
	return ok;
}

bool VJSONObject::SetProperties(VJSONPropertyList&& inProperties)
{
	Reserve(VIndex(fProperties.size() + inProperties.size()));
	bool ok = true;
	for (auto& [name, value] : inProperties)
		ok = DoSetProperty(std::move(name), std::move(value)) && ok;
	return ok;
}

bool VJSONObject::SetPropertyWithPath(const VString& inPath, const VJSONValue& inValue)
{
	std::u16string_view path = inPath.View();
	VRefPtr<VJSONObject> object(this);
	size_t start = 0;
	for (;;) {
		size_t dot = path.find(u'.', start);
		VString step(path.substr(start, dot == std::u16string_view::npos ? std::u16string_view::npos : dot - start));
		if (step.IsEmpty())
			return false;
		if (dot == std::u16string_view::npos)
			return object->SetProperty(step, inValue);
		VJSONValue next = object->GetProperty(step);
		if (next.IsUndefined() || next.IsNull()) {
			VRefPtr<VJSONObject> created(new VJSONObject, false);
			created->SetStorage(object->GetStorage()); // a step of a shared object joins its group
			if (!object->SetProperty(step, VJSONValue(created.Get())))
				return false;
			object = created;
		} else if (next.IsObject())
			object.Set(next.GetObject());
		else
			return false;
		start = dot + 1;
	}
}

bool VJSONObject::RemoveProperty(const VString& inName)
{
	if (!IsWritable())
		return false;
	if (fImpl) {
		JSONImplStatus status = fImpl->IJSON_RemoveProperty(*this, inName);
		if (status == JSON_IMPL_OK)
			return true;
		if (status == JSON_IMPL_ERROR)
			return false;
	}
	sLONG i = FindIndex(inName);
	if (i < 0)
		return false;
	// The value is released after the property list is consistent again: releasing it may
	// run code that reads this object.
	VJSONValue removed(std::move(fProperties[size_t(i)].fValue));
	fProperties.erase(size_t(i));
	RebuildIndex();
	return true;
}

bool VJSONObject::Clear()
{
	if (!IsWritable())
		return false;
	if (fImpl && !fImpl->IJSON_Clear(*this))
		return false;
	std::vector<Property> old;
	fProperties.MoveOut(old);
	if (fExtras)
		fExtras->fIndex.reset();
	return true;
}

void VJSONObject::MergeWith(const VJSONObject& inOther)
{
	if (&inOther == this)
		return;
	for (const Property& p : inOther.fProperties)
		SetProperty(p.fName, p.fValue);
}

// --- Typed reads

bool VJSONObject::GetPropertyAsString(const VString& inName, VString& outValue) const
{
	VJSONValue v = GetProperty(inName);
	if (!v.IsString())
		return false;
	v.GetString(outValue);
	return true;
}

bool VJSONObject::GetPropertyAsBool(const VString& inName, bool& outValue) const
{
	VJSONValue v = GetProperty(inName);
	if (!v.IsBool())
		return false;
	outValue = v.GetBool();
	return true;
}

bool VJSONObject::GetPropertyAsReal(const VString& inName, Real& outValue) const
{
	VJSONValue v = GetProperty(inName);
	if (!v.IsNumber())
		return false;
	outValue = v.GetNumber();
	return true;
}

bool VJSONObject::GetPropertyAsLong(const VString& inName, sLONG& outValue) const
{
	Real r;
	if (!GetPropertyAsReal(inName, r))
		return false;
	outValue = TruncateToLong(r);
	return true;
}

bool VJSONObject::GetPropertyAsShort(const VString& inName, sWORD& outValue) const
{
	sLONG l;
	if (!GetPropertyAsLong(inName, l))
		return false;
	outValue = sWORD(uWORD(uLONG(l) & 0xFFFF));
	return true;
}

bool VJSONObject::GetPropertyAsFloat(const VString& inName, SmallReal& outValue) const
{
	Real r;
	if (!GetPropertyAsReal(inName, r))
		return false;
	outValue = SmallReal(r);
	return true;
}

// --- Stamps

uLONG VJSONObject::GetPropertyStamp(const VString& inName) const
{
	sLONG i = FindIndex(inName);
	return i < 0 ? 0 : fProperties[size_t(i)].fValue.GetStamp();
}

void VJSONObject::TouchPropertyStamp(const VString& inName)
{
	sLONG i = FindIndex(inName);
	if (i >= 0)
		fProperties[size_t(i)].fValue.SetStamp(NextStamp());
}

// --- Description and cloning

void VJSONObject::GetDescription(VString& outDescription) const
{
	if (fImpl && fImpl->IJSON_GetDescription(*this, outDescription))
		return;
	VJSONWriter writer(JSON_WRITER_INDENT);
	if (writer.StringifyObject(this, outDescription) != VE_OK)
		outDescription.Clear();
}

VError VJSONObject::CloneProperties(VJSONCloner& ioCloner, VJSONObject& inDestination) const
{
	for (const Property& p : fProperties) {
		VJSONValue clone;
		VError err = ioCloner.CloneValue(p.fValue, clone);
		if (err != VE_OK)
			return err;
		inDestination.SetProperty(p.fName, std::move(clone));
	}
	return VE_OK;
}

// --- Iteration

VJSONPropertyConstIterator::VJSONPropertyConstIterator(const VJSONObject* inObject)
	: fObject(inObject)
{
	if (!fObject)
		return;
	if (IJSONObject* impl = fObject->GetImplementation())
		impl->IJSON_GetPropertyNames(*fObject, fImplNames);
}

const VString& VJSONPropertyConstIterator::GetName() const
{
	if (fPos < fImplNames.size())
		return fImplNames[fPos];
	return fObject->GetNameAt(VIndex(fPos - fImplNames.size()));
}

VJSONValue VJSONPropertyConstIterator::GetValue() const
{
	if (fPos < fImplNames.size())
		return fObject->GetProperty(fImplNames[fPos]);
	return fObject->GetValueAt(VIndex(fPos - fImplNames.size()));
}

} // namespace ulmo
