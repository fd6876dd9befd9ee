/*
 * Gives access to one element of a value that another source holds, going through that container
 * source on each read and write. An access fetches the container's value into a local cell,
 * branches on its kind, then asks ElementNumber or, for objects, GetIndexOrName which element is
 * meant. Arrays and BLOBs are changed in the local cell and stored back whole through the
 * container. Collections and objects are reached by reference, so a write changes them in place
 * and nothing is stored back.
 */
#include "language/datasources/VDataSource_element.h"

#include "values/VQzPointer.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <cmath>

using namespace ulmo;

namespace {

// Tokens around an array element's index and a collection element's index.
constexpr uBYTE kArrayElementOpen = 24;
constexpr uBYTE kArrayElementClose = 25;
constexpr uBYTE kCollectionElementOpen = 43;
constexpr uBYTE kCollectionElementClose = 44;

// With kHandOver the caller has given the value away, so a path of SetValue that does not pass it
// on has to release it; without the flag it stays the caller's.
void FreeHandedOver(LanguageValue& ioCell, int32_t inMode)
{
	if (inMode & VDataSource::kHandOver)
		ClearLanguageValue(ioCell);
}

bool HoldsObject(const LanguageValue& inCell)
{
	return inCell.fKind == lkObject || inCell.fKind == lkCollection || inCell.fKind == lkPointer;
}

} // namespace

VDataSource_element::VDataSource_element(VDataSource* inContainer, int32_t inMode, int32_t inIndex, VDataSource* inIndexSource, bool inCollectionMode, uint32_t inFlags)
	: VDataSource(inFlags)
	, fContainer(RetainRefCountable(inContainer))
	, fMode(inMode)
	, fIndex(inIndex)
	, fIndexSource(RetainRefCountable(inIndexSource))
	, fCollectionMode(inCollectionMode)
{
	fOwned.fKind = lkUndefined;
}

// Delegates so that the copy retains the container and index source itself; fOwned starts
// undefined, so the object the model last read is not carried over.
VDataSource_element::VDataSource_element(const VDataSource_element& inModel)
	: VDataSource_element(inModel.fContainer, inModel.fMode, inModel.fIndex, inModel.fIndexSource, inModel.fCollectionMode, inModel.GetOptionFlags())
{}

VDataSource_element::~VDataSource_element()
{
	ClearLanguageValue(fOwned);
	ReleaseRefCountable(&fIndexSource);
	ReleaseRefCountable(&fContainer);
}

// A null container gives no source, since the methods use fContainer without testing it.
VDataSource_element* MakeElementSource(VDataSource* inContainer, int32_t inIndex, bool inCollectionMode, uint32_t inFlags)
{
	return inContainer ? new VDataSource_element(inContainer, VDataSource_element::kModeIndex, inIndex, nullptr, inCollectionMode, inFlags) : nullptr;
}

VDataSource_element* MakeElementSourceByIndexSource(VDataSource* inContainer, VDataSource* inIndexSource, bool inCollectionMode, uint32_t inFlags)
{
	return inContainer ? new VDataSource_element(inContainer, VDataSource_element::kModeIndex, 0, inIndexSource, inCollectionMode, inFlags) : nullptr;
}

VDataSource_element* MakeElementModeSource(VDataSource* inContainer, int32_t inMode, uint32_t inFlags)
{
	if (!inContainer || (inMode != VDataSource_element::kModeCurrentNumber && inMode != VDataSource_element::kModeCurrentElement))
		return nullptr;
	return new VDataSource_element(inContainer, inMode, 0, nullptr, false, inFlags);
}

VDataSource* VDataSource_element::RetainParentSource() const
{
	return RetainRefCountable(fContainer);
}

int32_t VDataSource_element::GetIndexOrName(VString& outName, bool& outHasName)
{
	outName.Clear();
	outHasName = false;
	if (!fIndexSource)
		return fIndex;
	StLanguageValue value;
	if (fIndexSource->GetValue(value.Get()) == kDsOK && IsNumericKind(value->fKind)) {
		int32_t number = 0;
		(void)LanguageValueToLong(value.Get(), &number, false);
		return number;
	}
	if (IsTextKind(value->fKind) && LanguageValueToString(value.Get(), outName))
		outHasName = true;
	// A failed read, or a value neither numeric nor text, ends as 0 without a name.
	return 0;
}

int32_t VDataSource_element::ElementNumber(const LanguageValue& inContainer)
{
	if (fMode == kModeCurrentElement)
		return GetArrayCurrentElement(inContainer);
	if (fIndexSource) {
		int32_t number = 0;
		// An index that cannot be read as a number counts as element 0.
		return fIndexSource->GetLong(number) == kDsOK ? number : 0;
	}
	return fIndex;
}

void VDataSource_element::KeepOwned(LanguageValue& ioCell)
{
	if (!HoldsObject(ioCell))
		return;
	// The source keeps a reference of the object for as long as it lives.
	StLanguageValue kept;
	// kept takes its own reference first and only then is the previous object let go, so a failed
	// assignment leaves fOwned as it was. The cell is then moved as it stands; marking kept
	// undefined stops its destructor from releasing the reference fOwned now holds.
	if (AssignLanguageValue(ioCell, kept.Get())) {
		ClearLanguageValue(fOwned);
		CopyLanguageValue(kept.Get(), fOwned);
		kept->fKind = lkUndefined;
	}
}

int32_t VDataSource_element::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	outCell.fMode = 0;
	StLanguageValue container;
	if (int32_t result = fContainer->GetValue(container.Get()))
		return result;
	LanguageValue& held = container.Get();
	int32_t result = kDsOK;
	if (IsArrayKind(held.fKind)) {
		if (fMode == kModeCurrentNumber) {
			outCell.fKind = lkLongInteger;
			CellSet<int32_t>(&outCell, kValueOffset, GetArrayCurrentElement(held));
			return kDsOK;
		}
		bool owned = false;
		// owned tells whether outCell has storage of its own or merely points into held, which is
		// destroyed on return.
		result = GetLanguageArrayElement(held, ElementNumber(held), -1, outCell, &owned, true);
		if (result == kLvOK && !owned) {
			// The element shares the container's storage, which goes with the local copy.
			LanguageValue shared = outCell;
			// The output gives up the shared storage before it receives a copy of its own.
			outCell.fKind = lkUndefined;
			if (!AssignLanguageValue(shared, outCell))
				return kDsNoMemory;
		}
		if (result != kLvOK) {
			// A cell that shares storage is made undefined first, so the clear below frees nothing
			// that belongs to the container's copy.
			if (!owned)
				outCell.fKind = lkUndefined;
			ClearLanguageValue(outCell);
			return result;
		}
	} else if (held.fKind == lkBlob) {
		int32_t position = ElementNumber(held);
		result = GetBlobByte(held, position, outCell);
		if (result != kLvOK) {
			// When the byte cannot be got, the output is a long integer 0 rather than undefined,
			// beside the error code.
			outCell.fKind = lkLongInteger;
			CellSet<int32_t>(&outCell, kValueOffset, 0);
			return kDsOutOfRange;
		}
	} else if (held.fKind == lkCollection) {
		auto* collection = static_cast<VJSONArray*>(GetCellReference(held));
		int32_t position = ElementNumber(held);
		// Positions start at 0 here: with three elements, 0 to 2 are read and -1 or 3 is out of
		// range.
		if (!collection || position < 0 || VSize(position) >= collection->GetCount())
			return kDsOutOfRange;
		result = SetLanguageValueFromJSON(collection->GetNth(VSize(position)), outCell, GetJSONConversionOptions(GetOptionFlags()), nullptr);
	} else if (held.fKind == lkObject && GetCellReference(held)) {
		auto* object = static_cast<VJSONObject*>(GetCellReference(held));
		VString name;
		bool hasName = false;
		int32_t index = GetIndexOrName(name, hasName);
		VJSONValue property;
		if (hasName) {
			property = object->GetProperty(name);
		} else if (index >= 0) {
			sLONG status = -1;
			property = object->GetPropertyByIndex(VIndex(index), status);
		}
		result = SetLanguageValueFromJSON(property, outCell, GetJSONConversionOptions(GetOptionFlags()), nullptr);
	} else {
		return kDsOK; // other containers hold no element: undefined
	}
	if (result != kLvOK) {
		outCell.fKind = lkUndefined;
		return result;
	}
	// fOwned keeps the last object read, also after later reads that fail or give a plain value.
	KeepOwned(outCell);
	return kDsOK;
}

int32_t VDataSource_element::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	StLanguageValue container;
	if (fContainer->GetValue(container.Get()) != kDsOK) {
		FreeHandedOver(ioCell, inMode);
		return kDsNoValue;
	}
	LanguageValue& held = container.Get();
	// The source's own options and the call's mode are merged, so leniency or notification can be
	// asked for by either.
	uint32_t flags = GetOptionFlags() | uint32_t(inMode);
	if (IsArrayKind(held.fKind) || held.fKind == lkBlob) {
		if (fCollectionMode) {
			FreeHandedOver(ioCell, inMode);
			return kDsWrongKind;
		}
		int32_t result;
		if (held.fKind == lkBlob) {
			if (ioCell.fKind == lkBoolean || !IsNumericKind(ioCell.fKind))
				result = kDsWrongKind;
			else
				result = SetBlobByte(held, ElementNumber(held), ioCell);
			// SetBlobByte is given no mode and so does not take the value over; it is released
			// here whatever the result, before the BLOB goes back.
			FreeHandedOver(ioCell, inMode);
			if (result == kLvOK)
				result = fContainer->SetValue(held, kHandOver);
		} else if (fMode == kModeCurrentNumber) {
			int32_t number = 0;
			bool ok = ioCell.fKind != lkBoolean && LanguageValueToLong(ioCell, &number, false);
			FreeHandedOver(ioCell, inMode);
			if (!ok)
				return kDsWrongKind;
			SetArrayCurrent(held, number);
			return fContainer->SetValue(held, kHandOver);
		} else {
			// The container's value is a copy here: the array goes back whole.
			result = SetLanguageArrayElement(held, ElementNumber(held), -1, ioCell, inMode & (kHandOver | kConvert));
			// SetLanguageArrayElement was given the hand-over bit itself, so the value is released
			// here only when it failed.
			if (result != kLvOK) {
				FreeHandedOver(ioCell, inMode);
				return result;
			}
			result = fContainer->SetValue(held, kHandOver);
		}
		if (result == kDsOK)
			fContainer->NotifyChanged();
		return result;
	}
	if (held.fKind == lkCollection || held.fKind == lkObject) {
		StLanguageValue value;
		// From here value owns what is written, either moved out of ioCell or copied, so the early
		// returns below need no FreeHandedOver.
		if (inMode & kHandOver) {
			CopyLanguageValue(ioCell, value.Get());
			ioCell.fKind = lkUndefined;
		} else if (!AssignLanguageValue(ioCell, value.Get())) {
			return kDsNoMemory;
		}
		if (!fCollectionMode)
			return kDsWrongKind;
		VJSONValue json;
		if (int32_t result = LanguageValueToJSON(value.Get(), json, GetJSONConversionOptions(GetOptionFlags())))
			return result;
		if (held.fKind == lkCollection) {
			auto* collection = static_cast<VJSONArray*>(GetCellReference(held));
			int32_t position = ElementNumber(held);
			if (!collection || position < 0 || VSize(position) >= collection->GetCount())
				return kDsOutOfRange;
			const VJSONValue& old = collection->GetNth(VSize(position));
			// Lenient writes keep the old element's type where the value allows it: 1 written over
			// a Boolean becomes true and true over a number becomes 1, but 2 over a Boolean stays
			// the number 2.
			if (flags & kLenient) {
				if (old.IsBool() && json.IsNumber() && (json.GetNumber() == 0 || json.GetNumber() == 1))
					json = VJSONValue(json.GetNumber() != 0);
				else if (old.IsNumber() && json.IsBool())
					json = VJSONValue(Real(json.GetBool() ? 1 : 0));
			}
			if (!collection->SetNth(VSize(position), json))
				return kDsConversionFailed;
		} else {
			auto* object = static_cast<VJSONObject*>(GetCellReference(held));
			VString name;
			bool hasName = false;
			(void)GetIndexOrName(name, hasName);
			if (object && hasName && !json.IsUndefined() && !object->SetProperty(name, json))
				return kDsConversionFailed;
		}
		// The change is already made in the shared collection or object, so the container is told
		// of it only on request, unlike after an element write to an array.
		if (flags & kNotifyContainer)
			fContainer->NotifyChanged();
		return kDsOK;
	}
	FreeHandedOver(ioCell, inMode);
	return kDsOK;
}

void VDataSource_element::SetExecutionFrame(calcblock* inFrame)
{
	fContainer->SetExecutionFrame(inFrame);
	if (fIndexSource)
		fIndexSource->SetExecutionFrame(inFrame);
}

uint32_t VDataSource_element::GetStamp()
{
	if (fCollectionMode) {
		StLanguageValue container;
		// A collection element answers with its own stamp, or 0 when the position is out of range;
		// an object or other value falls through to the container's stamp.
		if (fContainer->GetValue(container.Get()) == kDsOK && container->fKind == lkCollection) {
			auto* collection = static_cast<VJSONArray*>(GetCellReference(container.Get()));
			int32_t position = ElementNumber(container.Get());
			if (!collection || position < 0 || VSize(position) >= collection->GetCount())
				return 0;
			return collection->GetNth(VSize(position)).GetStamp();
		}
	}
	return fContainer->GetStamp();
}

MemHandle VDataSource_element::MakeFormula()
{
	VQzFormulaBuilder builder;
	MemHandle container = fContainer->MakeFormula();
	if (!container)
		return nullptr;
	if (fMode == kModeCurrentElement) {
		builder.AppendSimpleToken(kArrayElementOpen);
		builder.AppendFormula(container);
		builder.AppendSimpleToken(kArrayElementClose);
	} else {
		builder.AppendFormula(container);
		if (fMode == kModeIndex) {
			// For a fixed index 3, an array gives the container's tokens, 24, the literal 3 and
			// 25; a collection has 43 and 44 around the same literal. kModeCurrentNumber skips
			// this block and yields the container's formula alone.
			builder.AppendSimpleToken(fCollectionMode ? kCollectionElementOpen : kArrayElementOpen);
			MemHandle index = fIndexSource ? fIndexSource->MakeFormula() : nullptr;
			if (index) {
				builder.AppendFormula(index);
				DisposeMemHandleAndClear(&index);
			} else {
				builder.AppendRealLiteral(double(fIndex));
			}
			builder.AppendSimpleToken(fCollectionMode ? kCollectionElementClose : kArrayElementClose);
		}
	}
	DisposeMemHandleAndClear(&container);
	return builder.MakeFormulaHandle();
}

VQzPointer* VDataSource_element::MakePointer()
{
	// MakeElementPointer takes a number fixed at this moment, so an index that can change later is
	// refused.
	if (fMode != kModeIndex || fCollectionMode || fIndexSource)
		return nullptr;
	VQzPointer* container = fContainer->MakePointer();
	if (!container)
		return nullptr;
	VQzPointer* element = container->MakeElementPointer(fIndex);
	container->Release();
	return element;
}
