/*
 * Reads or writes one member of an object or collection held in a LanguageValue, giving 0 or a
 * language error. Both entry points turn the key into a MemberKey through ReadKey, then branch on
 * the container. ObjectOf and CollectionOf give null for another kind as well as for a null
 * reference, so the kind is looked at again to choose the error. Reading accepts an undefined
 * target and an object property by position; writing refuses both.
 */
#include "language/objectsyntax/ObjectMemberAccess.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "runtime/errors/LanguageErrors.h"

#include <cmath>

using namespace ulmo;

namespace {

// fByName tells which of the two other fields counts; fIndex means nothing while it is true.
struct MemberKey {
	VString fName;
	int32_t fIndex = -1;
	bool fByName = true;
};

bool IsNumberKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64;
}

// A real index must round the same way away from zero and to even (2.5 is refused).
int16_t ReadKey(const LanguageValue& inKey, bool inOfObject, MemberKey& outKey)
{
	if (IsNumberKind(inKey.fKind)) {
		double number = 0;
		LanguageValueToReal(inKey, &number, false);
		double away = std::round(number);
		// 3.5 gives 4 both ways and passes, while 2.5 gives 3 and 2. The range test must come
		// before the cast, since converting a double outside int32_t is undefined.
		if (!std::isfinite(number) || away != std::nearbyint(number) || away < double(INT32_MIN) || away > double(INT32_MAX))
			return kErrorBadIndex;
		outKey.fIndex = int32_t(away);
		outKey.fByName = false;
		return 0;
	}
	if (IsTextKind(inKey.fKind) && LanguageValueToString(inKey, outKey.fName))
		return 0;
	return inOfObject ? kErrorBadObjectMember : kErrorBadCollectionMember;
}

VJSONObject* ObjectOf(const LanguageValue& inCell)
{
	return inCell.fKind == lkObject ? static_cast<VJSONObject*>(GetCellReference(inCell)) : nullptr;
}

VJSONArray* CollectionOf(const LanguageValue& inCell)
{
	return inCell.fKind == lkCollection ? static_cast<VJSONArray*>(GetCellReference(inCell)) : nullptr;
}

bool IsLength(const MemberKey& inKey)
{
	return inKey.fByName && inKey.fName.EqualToString(VString("length"), true);
}

} // namespace

int16_t ReadObjectMember(const LanguageValue& inTarget, const LanguageValue& inKey, VJSONValue& outValue)
{
	// This is also the result for an undefined target: its members read as undefined without an
	// error, provided the key itself is valid.
	outValue.SetUndefined();
	if (inTarget.fKind != lkObject && inTarget.fKind != lkCollection && inTarget.fKind != lkUndefined)
		return kErrorNotObject;
	MemberKey key;
	if (int16_t error = ReadKey(inKey, inTarget.fKind != lkCollection, key))
		return error;
	if (VJSONObject* object = ObjectOf(inTarget)) {
		if (key.fByName) {
			outValue = object->GetProperty(key.fName);
			return 0;
		}
		sLONG status = -1;
		outValue = object->GetPropertyByIndex(key.fIndex, status);
		return status == 0 ? 0 : kErrorNoPropertyAtIndex;
	}
	if (VJSONArray* collection = CollectionOf(inTarget)) {
		if (IsLength(key)) {
			outValue = VJSONValue(Real(collection->GetCount()));
			return 0;
		}
		if (key.fByName)
			return kErrorCollectionByName;
		// Negative indexes go first, so the conversion to VSize below sees only values from 0 up.
		if (key.fIndex < 0)
			return kErrorBadIndex;
		// Indexes start at 0: with 3 elements, 2 is the last one and 3 is refused.
		if (VSize(key.fIndex) >= collection->GetCount())
			return kErrorIndexBeyondCount;
		outValue = collection->GetNth(VSize(key.fIndex));
		return 0;
	}
	// Null values: a null object has no properties, a null collection only its length.
	if (inTarget.fKind == lkObject)
		return key.fByName ? 0 : kErrorNullObjectPath;
	if (inTarget.fKind == lkCollection) {
		if (!IsLength(key))
			return kErrorNullCollection;
		outValue = VJSONValue(Real(0));
	}
	return 0;
}

int16_t WriteObjectMember(const LanguageValue& inTarget, const LanguageValue& inKey, const VJSONValue& inValue)
{
	VJSONObject* object = ObjectOf(inTarget);
	VJSONArray* collection = CollectionOf(inTarget);
	if (!object && !collection) {
		if (inTarget.fKind == lkObject)
			return kErrorNullObjectPath;
		return inTarget.fKind == lkCollection ? kErrorNullCollection : kErrorNotObject;
	}
	MemberKey key;
	if (int16_t error = ReadKey(inKey, object != nullptr, key))
		return error;
	// Tested before any change, so a refused write leaves the target as it was.
	if ((object && !object->IsWritable()) || (collection && !collection->IsWritable()))
		return kErrorSharedNotInUse;
	bool stored = true;
	if (object) {
		if (!key.fByName)
			return kErrorNoPropertyAtIndex;
		if (inValue.IsUndefined())
			object->RemoveProperty(key.fName);
		else
			stored = object->SetProperty(key.fName, inValue);
	} else {
		if (key.fByName)
			return IsLength(key) ? kErrorLengthAssigned : kErrorCollectionByName;
		if (key.fIndex < 0)
			return kErrorBadIndex;
		// Writing past the end grows the collection: with 2 elements, index 5 resizes it to 6.
		if (VSize(key.fIndex) >= collection->GetCount() && !collection->Resize(VSize(key.fIndex) + 1))
			return kErrorMemoryFull;
		// inValue is const, so the change from undefined to null is made on a copy.
		VJSONValue value = inValue;
		if (value.IsUndefined())
			value.SetNull();
		stored = collection->SetNth(VSize(key.fIndex), value);
	}
	// A shared target refuses a value that is neither shared nor scalar.
	bool shared = object ? object->IsShared() : collection->IsShared();
	return !stored && shared ? kErrorNotShared : 0;
}
