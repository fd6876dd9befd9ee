#include "language/datasources/VDataSource_variable.h"

#include "values/tokens/VQzFormulaBuilder.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzPointerContexts.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include <algorithm>
#include <array>
#include <cstring>

VDataSource_variable::VDataSource_variable(VDBLanguageContext* inContext, const LanguageValue& inReferenceCell, uint32_t inFlags)
	: VDataSource(inFlags)
	, fContext(inContext)
{
	const uBYTE* bytes = CellBytes(inReferenceCell);
	fScope = bytes[kVariableScopeOffset];
	fOwnerID = CellGet<uint32_t>(bytes, kVariableOwnerOffset);
	fElement = CellGet<int32_t>(bytes, kVariableElementOffset);
	fColumn = CellGet<int32_t>(bytes, kVariableColumnOffset);
	CopyVariableName(bytes + kVariableNameOffset, fName);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* inContext, uint8_t inScope, const uBYTE* inPascalName, uint32_t inFlags, int32_t inElement, int32_t inColumn)
	: VDataSource(inFlags)
	, fContext(inContext)
	, fScope(inScope)
	, fElement(inElement)
	, fColumn(inColumn)
{
	if (inElement == -2) {
		fCurrentElement = true;
		fElement = -1;
		fColumn = -1;
	}
	std::memcpy(fName, inPascalName, size_t(inPascalName[0]) + 1);
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* inContext, const VariableDescriptor& inDescriptor, uint32_t inFlags)
	: VDataSource(inFlags)
	, fContext(inContext)
	, fScope(inDescriptor.fScope)
	, fElement(inDescriptor.fIndex1)
	, fColumn(inDescriptor.fIndex2)
{
	std::memcpy(fName, inDescriptor.fName, size_t(inDescriptor.fName[0]) + 1);
}

void VDataSource_variable::GetDescriptor(VariableDescriptor& outDescriptor) const
{
	outDescriptor = VariableDescriptor();
	outDescriptor.fIndex1 = fElement;
	outDescriptor.fIndex2 = fColumn;
	outDescriptor.fScope = fScope;
	std::memcpy(outDescriptor.fName, fName, size_t(fName[0]) + 1);
}

int32_t VDataSource_variable::ElementNumber(const LanguageValue& inArray) const
{
	return fCurrentElement ? GetArrayCurrentElement(inArray) : fElement;
}

int32_t GetElementNumberOfValue(const LanguageValue& inValue)
{
	switch (inValue.fKind) {
		case lkInteger:
			return CellGet<int16_t>(&inValue, kValueOffset);
		case lkReservedReal: {
			LanguageValue real = inValue;
			real.fKind = lkReal;
			return GetLanguageValueAsLong(real);
		}
		default:
			return GetLanguageValueAsLong(inValue);
	}
}

int32_t VDataSource_variable::ReadVariable(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	if (!fContext || fName[0] == 0)
		return kDsNoValue;
	switch (fContext->CopyVariableValue(fScope, fName, fOwnerID, outCell)) {
		case 0: return kDsOK;
		case kErrorMemoryFull: return kDsNoMemory;
		default: return kDsNoValue;
	}
}

int32_t VDataSource_variable::WriteVariable(const LanguageValue& inCell, int32_t inMode)
{
	if (!fContext || fName[0] == 0)
		return kDsNoValue;
	int32_t result = fContext->ExecuteTokens(fScope, fName, fOwnerID, inCell, inMode);
	return result == kNoContextForVariable ? kDsNoValue : result;
}

int32_t VDataSource_variable::GetValue(LanguageValue& outCell)
{
	if (!IsElement())
		return ReadVariable(outCell);
	outCell.fKind = lkUndefined;
	// The array is read where its context keeps it, when it does: only the element is copied
	// (a copy of the whole array for each element made reading them all quadratic).
	StLanguageValue array;
	const LanguageValue* whole = fContext && fName[0] != 0 ? fContext->GetVariableCellFor(fScope, fName, fOwnerID) : nullptr;
	if (!whole) {
		if (int32_t result = ReadVariable(array.Get()))
			return result;
		whole = &array.Get();
	}
	StLanguageValue element;
	bool owned = false;
	int32_t result = GetLanguageArrayElement(*whole, ElementNumber(*whole), fColumn, element.Get(), &owned, true);
	if (result != kLvOK) {
		if (!owned)
			element->fKind = lkUndefined;
		return result;
	}
	if (owned) {
		CopyLanguageValue(element.Get(), outCell);
		element->fKind = lkUndefined;
	} else {
		// The element still shares the array's storage: the caller gets a copy of its own.
		bool copied = AssignLanguageValue(element.Get(), outCell);
		element->fKind = lkUndefined;
		if (!copied)
			return kDsNoMemory;
	}
	outCell.fMode = 0;
	return kDsOK;
}

int32_t VDataSource_variable::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	// The value is made the source's own: the context copies what it keeps.
	StLanguageValue value;
	if (inMode & kHandOver) {
		CopyLanguageValue(ioCell, value.Get());
		ioCell.fKind = lkUndefined;
	} else if (!AssignLanguageValue(ioCell, value.Get())) {
		return kDsNoMemory;
	}
	value->fMode = 0;
	int32_t mode = inMode & ~int32_t(kHandOver);
	// An element, or the current element of an array, is set where the context keeps the
	// array, when it does, and counted as the write of the whole array counted it.
	LanguageValue* kept = fContext && fName[0] != 0 ? fContext->GetVariableCellFor(fScope, fName, fOwnerID) : nullptr;
	if (kept && IsArrayKind(kept->fKind) && (IsElement() || IsNumericKind(value->fKind))) {
		if (IsElement()) {
			int32_t result = SetLanguageArrayElement(*kept, ElementNumber(*kept), fColumn, value.Get(), kSetElementMove | (mode & kSetElementConvert));
			if (result != kLvOK)
				return result;
		} else {
			SetArrayCurrent(*kept, int16_t(GetElementNumberOfValue(value.Get())));
		}
		fContext->CountVariableChangeFor(fScope, fName, fOwnerID);
		return kDsOK;
	}
	StLanguageValue current;
	if (IsElement()) {
		if (int32_t result = ReadVariable(current.Get()))
			return result;
		int32_t result = SetLanguageArrayElement(current.Get(), ElementNumber(current.Get()), fColumn, value.Get(), kSetElementMove | (mode & kSetElementConvert));
		if (result != kLvOK)
			return result;
		return WriteVariable(current.Get(), int32_t(kHandOver));
	}
	if (IsNumericKind(value->fKind) && ReadVariable(current.Get()) == kDsOK && IsArrayKind(current->fKind)) {
		SetArrayCurrent(current.Get(), GetElementNumberOfValue(value.Get()));
		return WriteVariable(current.Get(), mode | int32_t(kHandOver));
	}
	// The cell is this source's own: the variable takes it over, no copy of a whole array
	// (a context that does not take it copies, and the cell is freed here).
	return WriteVariable(value.Get(), mode | int32_t(kHandOver));
}

const LanguageValue* VDataSource_variable::PeekValue()
{
	return !IsElement() && fContext && fName[0] != 0 ? fContext->GetVariableCellFor(fScope, fName, fOwnerID) : nullptr;
}

uBYTE VDataSource_variable::GetKind(int16_t* outLength)
{
	// The kind where the context keeps the variable, without a copy of its value.
	if (const LanguageValue* kept = PeekValue())
		return GetCellKindAndLength(*kept, outLength);
	StLanguageValue cell;
	if (GetValue(cell.Get()) != kDsOK) {
		if (outLength)
			*outLength = 0;
		return lkUndefined;
	}
	return GetCellKindAndLength(cell.Get(), outLength);
}

MemHandle VDataSource_variable::MakeFormula()
{
	if (fOwnerID != 0)
		return nullptr;
	VQzFormulaBuilder builder;
	if (!builder.AppendVariableReference(fScope, fName, fElement, fElement >= 0 ? fColumn : -1))
		return nullptr;
	return builder.MakeFormulaHandle();
}

VQzPointer* VDataSource_variable::MakePointer()
{
	if (fName[0] == 0)
		return nullptr;
	int32_t index1 = fElement;
	int32_t index2 = fElement >= 0 ? fColumn : -1;
	if (fCurrentElement) {
		StLanguageValue array;
		if (ReadVariable(array.Get()) != kDsOK || !IsArrayValue(array.Get()))
			return nullptr;
		index1 = GetArrayCurrentElement(array.Get());
		index2 = -1;
	}
	if (fOwnerID != 0)
		return MakeBoundVariablePointer(fScope, fName, index1, index2, fOwnerID);
	if (fContext)
		return MakeVariablePointerInContext(fContext, fScope, fName, index1, index2);
	return MakePointerFromDescription(fScope, fName, index1, index2, nullptr);
}

namespace {

std::array<uBYTE, 256> PascalOfDialogName(const char* inName)
{
	std::array<uBYTE, 256> pascal{};
	const size_t length = inName ? strnlen(inName, 255) : 0;
	pascal[0] = uBYTE(length);
	if (length > 0)
		std::memcpy(pascal.data() + 1, inName, length);
	return pascal;
}

} // namespace

VDataSource_DialQz::VDataSource_DialQz(VDBLanguageContext* inContext, const char* inName)
	: VDataSource_variable(inContext, kPointerProcess, PascalOfDialogName(inName).data(), VDataSource::kConvert)
{}

VDataSource_DialQz::~VDataSource_DialQz() = default;

uint32_t VDataSource_variable::GetStamp()
{
	VDBLanguageContext* context = fContext && fName[0] != 0 ? fContext->GetContextForCode(fScope, fName, fOwnerID) : nullptr;
	if (!context)
		return 0;
	// The cell read is a view of the stored one: only the counter is kept.
	LanguageValue view;
	bool declared = false;
	uint32_t counter = 0;
	return context->GetVariableValue(fScope, fName, fOwnerID, view, declared, nullptr, &counter) ? counter : 0;
}

void VDataSource_variable::NotifyChanged()
{
	if (fContext && fName[0] != 0)
		(void)fContext->CountVariableChangeFor(fScope, fName, fOwnerID);
}

bool VDataSource_variable::GetStateFlag()
{
	VDBLanguageContext* context = fContext && fName[0] != 0 ? fContext->GetContextForCode(fScope, fName, fOwnerID) : nullptr;
	if (!context)
		return false;
	LanguageValue view;
	bool declared = false;
	bool flag = false;
	return context->GetVariableValue(fScope, fName, fOwnerID, view, declared, &flag, nullptr) && flag;
}

void VDataSource_variable::SetStateFlag(bool inOn)
{
	VDBLanguageContext* context = fContext && fName[0] != 0 ? fContext->GetContextForCode(fScope, fName, fOwnerID) : nullptr;
	if (!context)
		return;
	// The value written back is its own copy: only the bit changes.
	StLanguageValue value;
	if (context->CopyVariableValue(fScope, fName, fOwnerID, value.Get()) != 0 || value->fKind == lkUndefined)
		return;
	(void)context->SetVariableValue(fScope, fName, fOwnerID, value.Get(), 0, &inOn, nullptr);
}

void VDataSource_variable::SetExecutionFrame(calcblock* inFrame)
{
	if (!inFrame || !fContext)
		return;
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(fContext->GetInterpretedContext());
	AStack* stack = interpreted ? interpreted->GetExecutionStack() : nullptr;
	for (size_t i = stack ? stack->Count() : 0; i > 0; --i) {
		const AStackEntry& entry = stack->At(i - 1);
		if (!entry.fState || entry.fState->fFrame != inFrame)
			continue;
		if (VDBLanguageContext* context = inFrame->GetLanguageContext())
			fContext = context;
		// The run's serial is the handle its locals are found by.
		if (fScope == kPointerLocal) {
			fOwnerID = entry.fSerial;
			// The source writes the local when its object is edited, during the run's calls too.
			entry.fState->fLocalsPointed = true;
		}
		return;
	}
}
