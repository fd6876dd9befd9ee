#include "values/VQzPointerJSON.h"

#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "values/PointerContexts.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VTask.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <cstring>

using namespace ulmo;

namespace {

constexpr int64_t kPointerPayloadSize = 6;
// Resolve flag of the language's cloner: pointers are replaced by what they designate.
constexpr uint32_t kClonerResolvesPointers = 1;
// Pointers met inside the values of pointers being written: a variable that points to
// itself would otherwise be followed forever.
constexpr int kMaxNestedPointerValues = 32;
thread_local int sNestedPointerValues = 0;

struct StNestedPointerValue {
	StNestedPointerValue() { ++sNestedPointerValues; }
	~StNestedPointerValue() { --sNestedPointerValues; }
	StNestedPointerValue(const StNestedPointerValue&) = delete;
	StNestedPointerValue& operator=(const StNestedPointerValue&) = delete;
	bool TooDeep() const { return sNestedPointerValues > kMaxNestedPointerValues; }
};

[[maybe_unused]] const bool sRegistered = (RegisterPointerJSONCreator(), true);

} // namespace

// --- The pointer as a JSON object's implementation

JSONImplStatus VQzPointer::IJSON_Stringify(const VJSONObject&, VJSONWriter& inWriter, VString& outText, VError& outError) const
{
	StNestedPointerValue nested;
	if (nested.TooDeep()) {
		outError = VE_JSON_CYCLE;
		return JSON_IMPL_ERROR;
	}
	VJSONValue value;
	if (auto* writer = dynamic_cast<VJSONWriterQz*>(&inWriter)) {
		// What the pointer designates; without a target the default value.
		if (!GetPointerContexts().GetTargetJSON(writer->GetContext(), *this, value))
			value = VJSONValue();
	} else {
		VString text;
		GetText(nullptr, text, true);
		value = VJSONValue(text);
	}
	outError = inWriter.StringifyValue(value, outText);
	return outError == VE_OK ? JSON_IMPL_OK : JSON_IMPL_ERROR;
}

JSONImplStatus VQzPointer::IJSON_Clone(const VJSONObject& inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const
{
	auto* cloner = dynamic_cast<VJSONClonerQz*>(&inCloner);
	if (cloner && (cloner->GetQzOptions() & kClonerResolvesPointers)) {
		StNestedPointerValue nested;
		if (nested.TooDeep()) {
			outError = VE_JSON_CYCLE;
			return JSON_IMPL_ERROR;
		}
		VDBLanguageContext* context = cloner->GetContext();
		VJSONValue target;
		if (!GetPointerContexts().GetTargetJSON(context, *this, target)) {
			outValue = VJSONValue();
			GetPointerContexts().RaiseUnreachableTarget(context);
			outError = vThrowError(MakeLanguageError(kErrorInvalidExpression));
			return JSON_IMPL_ERROR;
		}
		// The target's value is cloned too: the copy shares nothing with the variable.
		outError = inCloner.CloneValue(target, outValue);
		return outError == VE_OK ? JSON_IMPL_OK : JSON_IMPL_ERROR;
	}
	VRefPtr<VJSONObject> copy(new VJSONObject(const_cast<VQzPointer*>(this)), false);
	outError = inObject.CloneProperties(inCloner, *copy);
	if (outError != VE_OK)
		return JSON_IMPL_ERROR;
	outValue.SetObject(copy.Get());
	return JSON_IMPL_OK;
}

void VQzPointer::IJSON_GetValueToWriteToBuffer(const VJSONObject&, VJSONValue& ioValue) const
{
	if (!HasBinaryForm())
		ioValue.SetNull();
}

JSONImplStatus VQzPointer::IJSON_WriteToBuffer(const VJSONObject&, VJSONBinaryWriter& ioBuffer, VError& outError) const
{
	// Variables and subtable fields have no stored form: reading back the table and field
	// alone would designate another field.
	if (!HasBinaryForm()) {
		outError = VE_JSON_NOT_SERIALIZABLE;
		return JSON_IMPL_ERROR;
	}
	if (!ioBuffer.PutLong8(kPointerPayloadSize) || !ioBuffer.PutWord(0) || !ioBuffer.PutWord(GetTable()) || !ioBuffer.PutWord(GetField())) {
		outError = VE_MEMORY_FULL;
		return JSON_IMPL_ERROR;
	}
	return JSON_IMPL_OK;
}

// --- Objects and the binary form

VJSONObject* MakeJSONObjectFromPointer(VQzPointer* inPointer)
{
	return inPointer ? new VJSONObject(inPointer) : nullptr;
}

VJSONObject* MakeJSONObjectForPointer(const void* inDescriptor)
{
	VQzPointer* pointer = inDescriptor ? MakePointerToVariable(inDescriptor) : nullptr;
	if (!pointer)
		return nullptr;
	auto* object = new VJSONObject(pointer);
	pointer->Release(); // the object holds the only reference
	return object;
}

VJSONObject* MakeJSONObjectFromPointerRecord(const void* inDescriptor)
{
	return MakeJSONObjectForPointer(inDescriptor);
}

VQzPointer* GetPointerFromJSONObject(const VJSONObject* inObject)
{
	return inObject ? dynamic_cast<VQzPointer*>(inObject->GetImplementation()) : nullptr;
}

IJSONObject* ReadPointerFromJSONBuffer(const void* inData, VSize inSize, VError& outError)
{
	outError = VE_OK;
	const auto* bytes = static_cast<const uint8_t*>(inData);
	// Only the form written above is read: a longer payload would be a designation this
	// reader can't keep whole.
	if (!bytes || inSize != VSize(kPointerPayloadSize) || CellGet<int16_t>(bytes, 0) != 0) {
		outError = vThrowError(ulmo::VE_BAD_OBJECT_PAYLOAD);
		return nullptr;
	}
	int16_t table = CellGet<int16_t>(bytes, 2);
	int16_t field = CellGet<int16_t>(bytes, 4);
	return GetPointerContexts().MakeStoredFieldPointer(table, field);
}

void RegisterPointerJSONCreator()
{
	VJSONObjectFactory::RegisterSignature(kPointerJSONSignature, &ReadPointerFromJSONBuffer);
}
