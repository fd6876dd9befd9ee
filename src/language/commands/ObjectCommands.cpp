// Object and collection commands: making plain and shared objects and collections, setting,
// reading and removing properties, copies, the database's shared storage, and the null value.
// Changes to a shared object outside Use are refused with error -10721.

#include "language/commands/ObjectCommands.h"

#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/CollectionMembers.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

#include <cstring>
#include <memory>

using namespace ulmo;

namespace {

// (name; value) pairs from parameter inFirst; a trailing name without a value is ignored.
VJSONPropertyList ReadPropertyList(CommandCallBlock& ioBlock, int32_t inFirst)
{
	VJSONPropertyList list;
	if (ioBlock.count >= inFirst)
		list.reserve(size_t(ioBlock.count - inFirst + 1) / 2);
	for (int32_t n = inFirst; n + 1 <= ioBlock.count; n += 2) {
		VString name;
		GetParamString(ioBlock, n, name);
		VJSONValue value;
		GetParamJSON(ioBlock, n + 1, value);
		list.emplace_back(std::move(name), std::move(value));
	}
	return list;
}

// Every parameter becomes an element, undefined as null.
void PushParameters(CommandCallBlock& ioBlock, VJSONArray& ioArray)
{
	for (int32_t n = 1; n <= ioBlock.count; ++n) {
		VJSONValue value;
		GetParamJSON(ioBlock, n, value);
		if (value.IsUndefined())
			value.SetNull();
		ioArray.Push(std::move(value));
	}
}

// Pairs of a Unicode text name and a value of a kind a property takes as it stands (text,
// number, boolean, object, collection) held by the call: the object the body makes, each value
// shared with its cell (a text's buffer, an object's or collection's reference). Any other
// pairs are the body's.
bool ObjectCreateKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall&)
{
	for (int32_t n = 0; n + 1 < inCount; n += 2) {
		const LanguageValue& name = *inArguments[n];
		const LanguageValue& value = *inArguments[n + 1];
		if (name.fKind != lkUnicodeText || name.fMode == kPassReference || value.fMode == kPassReference || !CollectionMembers::MovesIntoValue(value.fKind))
			return false;
	}
	VRefPtr<VJSONObject> object(VJSONObject::New(inCount / 2), false);
	for (int32_t n = 0; n + 1 < inCount; n += 2) {
		// The name and a text value share their cells' buffers; a new name's property made in
		// place, a name given again (or no room) through FillProperty.
		const uBYTE* const nameRecord = CellBytes(*inArguments[n]) + kInlineStringOffset;
		const UniChar* const nameBuffer = VInlineString::GetBuffer(nameRecord);
		const VIndex nameLength = VInlineString::GetLength(nameRecord);
		const LanguageValue& cell = *inArguments[n + 1];
		const auto setValue = [&cell](VJSONValue& ioValue) {
			switch (cell.fKind) {
				case lkUnicodeText: {
					const uBYTE* const record = CellBytes(cell) + kInlineStringOffset;
					const UniChar* const buffer = VInlineString::GetBuffer(record);
					VString::RetainBuffer(buffer);
					ioValue.AdoptString(buffer, VInlineString::GetLength(record));
					break;
				}
				case lkReal: ioValue.SetPlain(JSON_number, CellGet<double>(&cell, kValueOffset)); break;
				case lkLongInteger: ioValue.SetPlain(JSON_number, CellGet<int32_t>(&cell, kValueOffset)); break;
				case lkBoolean: ioValue.SetPlain(cell.fPayload[0] != 0 ? JSON_true : JSON_false, 0); break;
				case lkObject: ioValue.SetObject(static_cast<VJSONObject*>(GetCellReference(cell))); break;
				default: ioValue.SetArray(static_cast<VJSONArray*>(GetCellReference(cell))); break;
			}
		};
		if (object->PlaceProperty(nameBuffer, nameLength, setValue))
			continue;
		VString::RetainBuffer(nameBuffer);
		VString name;
		name.AdoptBuffer(nameBuffer, nameLength);
		VJSONValue value;
		setValue(value);
		object->FillProperty(std::move(name), std::move(value));
	}
	outResult.fKind = lkObject;
	SetCellReference(outResult, object.Forget());
	return true;
}

void ObjectCreate(CommandCallBlock& ioBlock)
{
	// Each pair goes straight into the object (a plain one takes every value): no list between;
	// the object made with room for every pair.
	VRefPtr<VJSONObject> object(VJSONObject::New(ioBlock.count / 2), false);
	int32_t n = 1;
	// The pairs the call made for itself (the compiled road's): a text name and a text,
	// number, boolean, object or collection value move out of their cells, no parameter read.
	for (; n + 1 <= ioBlock.count && ioBlock.params && ioBlock.lent == 0; n += 2) {
		LanguageValue& nameCell = *ioBlock.params[n - 1];
		LanguageValue& valueCell = *ioBlock.params[n];
		if (nameCell.fKind != lkUnicodeText || nameCell.fMode != kPassLiteral || valueCell.fMode != kPassLiteral || !CollectionMembers::MovesIntoValue(valueCell.fKind))
			break;
		VString name;
		uBYTE* record = CellBytes(nameCell) + kInlineStringOffset;
		const VIndex length = VInlineString::GetLength(record);
		if (const UniChar* buffer = VInlineString::TakeBuffer(record))
			name.AdoptBuffer(buffer, length);
		nameCell.fKind = lkUndefined;
		VJSONValue value;
		CollectionMembers::MoveCellIntoValue(valueCell, value);
		object->FillProperty(std::move(name), std::move(value));
	}
	for (; n + 1 <= ioBlock.count; n += 2) {
		// A text name takes (or shares) its cell's buffer; names and values move in, a new
		// name placed without a search of the object.
		VString name;
		if (!CollectionMembers::TakeParamName(ioBlock, n, name))
			GetParamString(ioBlock, n, name);
		VJSONValue value;
		CollectionMembers::TakeParamValue(ioBlock, n + 1, value);
		object->FillProperty(std::move(name), std::move(value));
	}
	SetResultObject(ioBlock, object.Get());
}

void SharedObjectCreate(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(VJSONObject::NewShared(), false);
	VJSONPropertyList list = ReadPropertyList(ioBlock, 1);
	object->Use();
	bool admitted = object->SetProperties(list);
	object->EndUse();
	// A plain object or collection, or one of another group, cannot go into a shared one.
	if (!admitted)
		RaiseCommandError(kErrorNotShared, ioBlock);
	SetResultObject(ioBlock, object.Get());
}

void CollectionCreate(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONArray> array(new VJSONArray, false);
	PushParameters(ioBlock, *array);
	SetResultCollection(ioBlock, array.Get());
}

void SharedCollectionCreate(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONArray> array(VJSONArray::NewShared(), false);
	array->Use();
	PushParameters(ioBlock, *array);
	bool admitted = int32_t(array->GetCount()) == ioBlock.count;
	array->EndUse();
	if (!admitted)
		RaiseCommandError(kErrorNotShared, ioBlock);
	SetResultCollection(ioBlock, array.Get());
}

// The object a variable or field parameter holds, for a change. Null when it can't be read
// (reported), when it holds none and inMake is false, or when it is shared and not in use
// (-10721 raised). With inMake a new plain object is stored there first.
class StObjectParam {
public:
	StObjectParam(CommandCallBlock& ioBlock, bool inMake)
	{
		fSource = GetParamDataSource(ioBlock, 1, false);
		if (!fSource) {
			ReportDataSourceError(ioBlock.frame, -2, lkObject);
			return;
		}
		VJSONObject* object = nullptr;
		int32_t result = fSource->GetObjectValue(object);
		fObject = VRefPtr<VJSONObject>(object, false);
		if (result != 0 && !(result == -2 && fSource->GetKind(nullptr) == lkUndefined)) {
			ReportDataSourceError(ioBlock.frame, result, lkObject);
			fObject = nullptr;
			return;
		}
		if (!fObject && inMake) {
			fObject = VRefPtr<VJSONObject>(new VJSONObject, false);
			if (!ReportDataSourceError(ioBlock.frame, fSource->SetObjectValue(fObject.Get()), lkObject))
				fObject = nullptr;
		}
		if (fObject && !fObject->IsWritable()) {
			RaiseCommandError(kErrorSharedNotInUse, ioBlock);
			fObject = nullptr;
		}
	}
	~StObjectParam()
	{
		if (fSource)
			fSource->Release();
	}
	StObjectParam(const StObjectParam&) = delete;
	StObjectParam& operator=(const StObjectParam&) = delete;

	VJSONObject* Get() const { return fObject.Get(); }
	// Tells the source its object changed (a field is then marked modified).
	void NotifyChanged()
	{
		if (fSource && fObject)
			fSource->SetObjectValue(fObject.Get());
	}

private:
	VDataSource* fSource = nullptr;
	VRefPtr<VJSONObject> fObject;
};

void RaiseRefused(CommandCallBlock& ioBlock)
{
	RaiseCommandError(kErrorNotShared, ioBlock);
}

void ObjectPropertiesSet(CommandCallBlock& ioBlock)
{
	StObjectParam object(ioBlock, true);
	if (!object.Get())
		return;
	if (!object.Get()->SetProperties(ReadPropertyList(ioBlock, 2)))
		RaiseRefused(ioBlock);
	object.NotifyChanged();
}

void ObjectArrayPropertySet(CommandCallBlock& ioBlock)
{
	if (ioBlock.count < 3) {
		ReportDataSourceError(ioBlock.frame, -2, lkTwoDimArray);
		return;
	}
	StObjectParam object(ioBlock, true);
	if (!object.Get())
		return;
	VString name;
	GetParamString(ioBlock, 2, name);
	StParamValue value(ioBlock, 3);
	VJSONValue json;
	int32_t result = LanguageValueToJSON(value.Get(), json, GetCommandCodeModeFlags(ioBlock));
	if (!ReportDataSourceError(ioBlock.frame, result, lkTwoDimArray))
		return;
	if (!IsArrayKind(value.Get().fKind)) {
		VRefPtr<VJSONArray> single(new VJSONArray, false);
		single->Push(std::move(json));
		json = VJSONValue(single.Get());
	}
	if (!object.Get()->SetProperty(name, json))
		RaiseRefused(ioBlock);
	object.NotifyChanged();
}

void ObjectPropertyNullSet(CommandCallBlock& ioBlock)
{
	StObjectParam object(ioBlock, true);
	if (!object.Get())
		return;
	VString name;
	GetParamString(ioBlock, 2, name);
	object.Get()->SetProperty(name, VJSONValue(JSON_null));
	object.NotifyChanged();
}

void ObjectPropertyRemove(CommandCallBlock& ioBlock)
{
	StObjectParam object(ioBlock, false);
	if (!object.Get())
		return;
	VString name;
	GetParamString(ioBlock, 2, name);
	object.Get()->RemoveProperty(name);
	object.NotifyChanged();
}

// The property NAME of the object of parameter 1 (undefined for a null object).
VJSONValue ReadProperty(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
	VString name;
	GetParamString(ioBlock, 2, name);
	if (!object)
		return VJSONValue();
	StJSONUse use(object->GetStorage());
	return object->GetProperty(name);
}

void ObjectPropertyGet(CommandCallBlock& ioBlock)
{
	VJSONValue value = ReadProperty(ioBlock);
	int32_t kind = 12;
	GetOptionalParamLong(ioBlock, 3, kind);
	if ((value.IsNull() || value.IsUndefined()) && kind == 12) {
		VDBLanguageContext* context = GetCommandContext(ioBlock);
		VQzDatabase* database = context ? context->GetDatabase() : nullptr;
		if (!database || !database->AcceptsDotSyntax())
			kind = lkUnicodeText;
	}
	SetResultJSON(ioBlock, value, uBYTE(kind));
}

void ObjectArrayPropertyGet(CommandCallBlock& ioBlock)
{
	VJSONValue value = ReadProperty(ioBlock);
	VDataSource* source = GetParamArraySource(ioBlock, 3);
	if (!source)
		return;
	ReportDataSourceError(ioBlock.frame, source->SetJSONValue(value, 12), lkTwoDimArray);
	source->Release();
}

void ObjectPropertyType(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, GetValueKindForJSONType(ReadProperty(ioBlock).GetType()));
}

void ObjectIsDefined(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
	bool defined;
	if (ioBlock.count >= 2 && IsTextKind(GetParamKind(ioBlock, 2))) {
		VString name;
		GetParamString(ioBlock, 2, name);
		StJSONUse use(object ? object->GetStorage() : nullptr);
		defined = object && !object->GetProperty(name).IsUndefined();
	} else {
		defined = object.Get() != nullptr;
	}
	SetResultBoolean(ioBlock, defined);
}

void ObjectIsEmpty(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
	StJSONUse use(object ? object->GetStorage() : nullptr);
	SetResultBoolean(ioBlock, !object || object->IsEmpty());
}

void ObjectPropertyNamesGet(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
	VDataSource* namesSource = GetParamDataSource(ioBlock, 2, false);
	if (!namesSource) {
		ReportDataSourceError(ioBlock.frame, -2, lkTwoDimArray);
		return;
	}
	auto names = std::make_unique<VDataSource_array_link>(namesSource);
	namesSource->Release();
	int32_t result = names->EnsureArrayKind(IsCommandUnicodeMode(ioBlock) ? lkUnicodeTextArray : lkTextArray);
	if (result == 0)
		result = names->Resize(0);
	if (!ReportDataSourceError(ioBlock.frame, result, lkTwoDimArray))
		return;
	std::unique_ptr<VDataSource_array_link> kinds;
	if (ioBlock.count >= 3) {
		if (VDataSource* kindsSource = GetParamDataSource(ioBlock, 3, false)) {
			kinds = std::make_unique<VDataSource_array_link>(kindsSource);
			kindsSource->Release();
			result = kinds->EnsureArrayKind(lkLongArray);
			if (result == 0)
				result = kinds->Resize(0);
			if (!ReportDataSourceError(ioBlock.frame, result, lkTwoDimArray))
				return;
		}
	}
	if (!object)
		return;
	StJSONUse use(object->GetStorage());
	for (VJSONPropertyConstIterator it(object.Get()); it.IsValid(); it.Next()) {
		names->AppendString(it.GetName());
		if (kinds)
			kinds->AppendNumber(GetValueKindForJSONType(it.GetValue().GetType()));
	}
}

void ObjectCopy(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, false), false);
	bool resolvePointers = false;
	GetOptionalParamBoolean(ioBlock, 2, resolvePointers);
	if (!object) {
		SetResultObject(ioBlock, nullptr);
		return;
	}
	StJSONUse use(object->GetStorage());
	VJSONClonerQz cloner(GetCommandContext(ioBlock), resolvePointers ? 1 : 0);
	VJSONValue clone;
	if (cloner.CloneObject(object.Get(), clone) != VE_OK) {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
		return;
	}
	SetResultObject(ioBlock, clone.GetObject());
}

void SharedStorageGet(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	SetResultObject(ioBlock, database ? database->GetSharedStorage() : nullptr);
}

void GetSharedID(CommandCallBlock& ioBlock)
{
	VStorageLocker* storage = nullptr;
	VRefPtr<VJSONObject> object(GetParamObject(ioBlock, 1, true), false);
	VRefPtr<VJSONArray> array;
	if (object)
		storage = object->GetStorage();
	else {
		array = VRefPtr<VJSONArray>(GetParamCollection(ioBlock, 1, true), false);
		storage = array ? array->GetStorage() : nullptr;
	}
	int32_t id = 0;
	if (storage) {
		id = storage->GetID();
		if (storage->IsRoot() || storage->IsUnAssigned())
			id = -id;
	}
	SetResultLong(ioBlock, id);
}

} // namespace

bool MakeObjectMovingPairs(LanguageValue* ioCells, int32_t inCount, LanguageValue& outResult)
{
	for (int32_t n = 0; n + 1 < inCount; n += 2) {
		const LanguageValue& name = ioCells[n];
		const LanguageValue& value = ioCells[n + 1];
		if (name.fKind != lkUnicodeText || name.fMode == kPassReference || value.fMode == kPassReference || !CollectionMembers::MovesIntoValue(value.fKind))
			return false;
	}
	VRefPtr<VJSONObject> object(VJSONObject::New(inCount / 2), false);
	for (int32_t n = 0; n + 1 < inCount; n += 2) {
		uBYTE* const record = CellBytes(ioCells[n]) + kInlineStringOffset;
		const VIndex length = VInlineString::GetLength(record);
		// A new name's property made in place, the name's and the value's references moved
		// over from their cells; a name given again (or no room) through FillProperty.
		LanguageValue& cell = ioCells[n + 1];
		if (object->PlaceProperty<true>(VInlineString::GetBuffer(record), length, [&cell](VJSONValue& ioValue) { CollectionMembers::MoveCellIntoValue(cell, ioValue); })) {
			VInlineString::TakeBuffer(record);
			ioCells[n].fKind = lkUndefined;
			continue;
		}
		VString name;
		if (const UniChar* buffer = VInlineString::TakeBuffer(record))
			name.AdoptBuffer(buffer, length);
		ioCells[n].fKind = lkUndefined;
		VJSONValue value;
		CollectionMembers::MoveCellIntoValue(ioCells[n + 1], value);
		object->FillProperty(std::move(name), std::move(value));
	}
	outResult.fKind = lkObject;
	outResult.fMode = 0;
	SetCellReference(outResult, object.Forget());
	return true;
}

const CommandRow kObjectRows[] = {
	// Calls of up to three pairs (a trailing name left out, as the body leaves it).
	{ 1471, &ObjectCreate, kCommandPreemptive, &ObjectCreateKernel, KernelCounts(1, kMaxKernelArguments) },
	{ 1526, &SharedObjectCreate, kCommandPreemptive },
	{ 1472, &CollectionCreate, kCommandPreemptive },
	{ 1527, &SharedCollectionCreate, kCommandPreemptive },
	{ 1220, &ObjectPropertiesSet, kCommandPreemptive },
	{ 1227, &ObjectArrayPropertySet, kCommandPreemptive },
	{ 1233, &ObjectPropertyNullSet, kCommandPreemptive },
	{ 1226, &ObjectPropertyRemove, kCommandPreemptive },
	{ 1224, &ObjectPropertyGet, kCommandPreemptive },
	{ 1229, &ObjectArrayPropertyGet, kCommandPreemptive },
	{ 1230, &ObjectPropertyType, kCommandPreemptive },
	{ 1231, &ObjectIsDefined, kCommandPreemptive },
	{ 1297, &ObjectIsEmpty, kCommandPreemptive },
	{ 1232, &ObjectPropertyNamesGet, kCommandPreemptive },
	{ 1225, &ObjectCopy, kCommandPreemptive },
	{ 1525, &SharedStorageGet, kCommandPreemptive },
	{ 1564, &GetSharedID, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(ObjectCommands, kObjectRows);

