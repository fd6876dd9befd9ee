/*
 * Reads and writes one named property by asking the parent source for its object at every call, so
 * a change of object in the parent is seen at once. GetObjectValue gives a reference that each
 * method must release, either through a VRefPtr that adopts it or by hand. Sources can be chained,
 * one being the parent of the next, and formulas and change notices then pass up the chain. The
 * only value kept is a pointer object made by a read, which has to outlive that read.
 */
#include "language/datasources/VDataSource_ds.h"

#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

using namespace ulmo;

VDataSource_ds::VDataSource_ds(VDataSource* inParent, const VString& inName, uint32_t inFlags)
	: VDataSource(inFlags)
	, fParent(inParent)
	, fName(inName)
{
	fParent->Retain();
	fCache.fKind = lkUndefined;
	fCache.fMode = 0;
}

VDataSource_ds::VDataSource_ds(const VDataSource_ds& inSource)
	: VDataSource(inSource.GetOptionFlags())
	, fParent(inSource.fParent)
	, fName(inSource.fName)
{
	// The copy shares the parent under its own reference but starts with an empty cache, so no
	// pointer object is owned twice.
	fParent->Retain();
	fCache.fKind = lkUndefined;
	fCache.fMode = 0;
}

VDataSource_ds::~VDataSource_ds()
{
	FreeLanguageValueContents(fCache);
	fParent->Release();
	fParent = nullptr;
}

VDataSource* VDataSource_ds::RetainParentSource() const
{
	fParent->Retain();
	return fParent;
}

int32_t VDataSource_ds::GetValue(LanguageValue& outCell)
{
	StErrorContextInstaller errors(false, false);
	outCell.fKind = lkUndefined;
	outCell.fMode = 0;
	VJSONObject* object = nullptr;
	int32_t result = fParent->GetObjectValue(object);
	if (result == kDsOK) {
		// The false adopts the reference received rather than adding one.
		VRefPtr<VJSONObject> held(object, false);
		if (!object)
			return kDsNoValue;
		VJSONValue value = object->GetProperty(fName);
		if (value.IsUndefined())
			return kDsNoValue;
		bool owned = false;
		result = SetLanguageValueFromJSON(value, outCell, GetJSONConversionOptions(GetOptionFlags()), &owned);
		// A pointer object made by the conversion stays the source's, not the caller's.
		if (result == kDsOK && owned && outCell.fKind == lkPointer) {
			// This frees the pointer kept from an earlier read, so a pointer read here lasts at
			// most until the next read that makes one, or until the source ends.
			FreeLanguageValueContents(fCache);
			CopyLanguageValue(outCell, fCache);
		}
		return result;
	}
	// Reached only when the parent gives no object, so a real object's own "length" property is
	// read normally above. Any other name returns the parent's error.
	const bool length = fName.EqualToUSASCIICString("length");
	if (!length && !fName.EqualToUSASCIICString("__LockerID"))
		return result;
	VJSONArray* collection = nullptr;
	int32_t collectionResult = fParent->GetCollection(collection);
	if (collectionResult != kDsOK)
		return collectionResult;
	VRefPtr<VJSONArray> held(collection, false);
	int32_t answer = 0;
	if (length) {
		answer = collection ? int32_t(collection->GetCount()) : 0;
	} else if (collection && collection->IsShared()) {
		const VStorageLocker* locker = collection->GetStorage();
		// The sign carries the locker's state: ID 12 reads as -12 for a root or unassigned locker
		// and as 12 otherwise. A collection that is not shared, or is null, gives 0.
		answer = locker->GetID();
		if (locker->IsRoot() || locker->IsUnAssigned())
			answer = -answer;
	}
	outCell.fKind = lkLongInteger;
	CellSet<int32_t>(&outCell, kValueOffset, answer);
	return kDsOK;
}

int32_t VDataSource_ds::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	StErrorContextInstaller errors(false, false);
	// Lenient and notify behaviour can be asked for by the source's options or by this one call.
	const uint32_t flags = GetOptionFlags() | uint32_t(inMode);
	int32_t result = kDsOK;
	VJSONObject* parentObject = nullptr;
	result = fParent->GetObjectValue(parentObject);
	if (result == kDsOK) {
		VRefPtr<VJSONObject> object(parentObject, false);
		bool created = false;
		if (!object) {
			object.Adopt(new VJSONObject);
			// An existing object is changed in place, but a new one is unknown to the parent and
			// must be stored there once its property is set.
			created = true;
		}
		VJSONValue value;
		result = LanguageValueToJSON(ioCell, value, GetJSONConversionOptions(GetOptionFlags()));
		if (result == kDsOK && !value.IsUndefined()) {
			// Lenient writes keep the type the property already has: over true, the number 0
			// becomes false, while 5 stays a number; over the number 3, true becomes 1.
			if ((flags & kLenient) && (value.IsNumber() || value.IsBool())) {
				VJSONValue existing = object->GetProperty(fName);
				if (value.IsNumber() && existing.IsBool() && (value.GetNumber() == 0 || value.GetNumber() == 1))
					value = VJSONValue(value.GetNumber() == 1);
				else if (value.IsBool() && existing.IsNumber())
					value = VJSONValue(value.GetBool() ? 1.0 : 0.0);
			}
			if (!object->SetProperty(fName, value))
				result = kDsConversionFailed;
			else if (created)
				result = fParent->SetObjectValue(object.Get());
		}
		if (flags & kNotifyContainer)
			fParent->NotifyChanged();
	}
	// Handed-over contents go whatever the outcome.
	if (inMode & kHandOver) {
		// The contents move to a scratch cell and ioCell becomes undefined before they are freed,
		// so the caller's cell never refers to freed contents.
		LanguageValue scratch;
		CopyLanguageValue(ioCell, scratch);
		ioCell.fKind = lkUndefined;
		ClearLanguageValue(scratch);
	}
	return result;
}

// Finding the kind costs a full read; a missing property leaves the cell undefined, and that is
// the kind reported.
uBYTE VDataSource_ds::GetKind(int16_t* outLength)
{
	StLanguageValue cell;
	GetValue(cell.Get());
	return GetCellKindAndLength(cell.Get(), outLength);
}

MemHandle VDataSource_ds::MakeFormula()
{
	VQzFormulaBuilder builder;
	// The parent builds its own part first, so "a.b.c" yields the formula of a, then the tokens
	// for b and c. The handle is ours to dispose of once appended.
	MemHandle parent = fParent->MakeFormula();
	if (parent) {
		builder.AppendFormula(parent);
		DisposeMemHandleAndClear(&parent);
	}
	// The attribute token: the name as a length-prefixed UTF-8 text of at most 255 bytes.
	builder.AppendMemberToken(fName);
	return builder.MakeFormulaHandle();
}

uint32_t VDataSource_ds::GetVariableInfo()
{
	VJSONObject* object = nullptr;
	if (fParent->GetObjectValue(object) != kDsOK || !object)
		return 0;
	uint32_t stamp = object->GetPropertyStamp(fName);
	object->Release();
	return stamp;
}

void VDataSource_ds::NotifyChanged()
{
	VJSONObject* object = nullptr;
	if (fParent->GetObjectValue(object) == kDsOK && object) {
		object->TouchPropertyStamp(fName);
		object->Release();
	}
	// The parent is told even when it holds no object, and passes the notice further up according
	// to its own options.
	if (GetOptionFlags() & kNotifyContainer)
		fParent->NotifyChanged();
}
