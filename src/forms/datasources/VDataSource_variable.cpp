/*
 * Accesses a language variable by scope, owner and name through a language context. A reference
 * cell packs those three into its payload, which the first constructor unpacks again. Reads and
 * writes both go to the context on each call; no value is cached here. Names are Pascal strings, a
 * length byte followed by the characters.
 */
#include "forms/datasources/VDataSource_variable.h"

#include "language/context/VDBLanguageContext.h"
#include "language/values/LanguageConversions.h"

#include <algorithm>

void MakeVariableReferenceCell(LanguageValue& outCell, uint8_t inScope, uint32_t inOwnerID, const uBYTE* inPascalName)
{
	outCell.fKind = inScope == 0 ? lkLongInteger : lkCollection;
	// This mark separates a reference from an ordinary long or collection; GetVariableDescriptor
	// tests it before it reads the payload.
	outCell.fUnused = 1;
	uBYTE* bytes = CellBytes(outCell);
	bytes[kVariableScopeOffset] = inScope;
	CellSet<uint32_t>(bytes, kVariableOwnerOffset, inOwnerID);
	// Longer names are cut to what the cell can hold, and the length byte is written from the cut
	// length so that the two agree.
	int length = std::min<int>(inPascalName[0], kMaxVariableNameLength);
	bytes[kVariableNameOffset] = uBYTE(length);
	std::memcpy(bytes + kVariableNameOffset + 1, inPascalName + 1, size_t(length));
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* inContext, const LanguageValue& inReferenceCell, uint32_t inFlags)
: VDataSource(inFlags), fContext(inContext)
{
	const uBYTE* bytes = CellBytes(inReferenceCell);
	fScope = bytes[kVariableScopeOffset];
	fOwnerID = CellGet<uint32_t>(bytes, kVariableOwnerOffset);
	int length = std::min<int>(bytes[kVariableNameOffset], kMaxVariableNameLength);
	fName[0] = uBYTE(length);
	std::memcpy(fName + 1, bytes + kVariableNameOffset + 1, size_t(length));
}

VDataSource_variable::VDataSource_variable(VDBLanguageContext* inContext, uint8_t inScope, const uBYTE* inPascalName, uint32_t inFlags)
: VDataSource(inFlags), fContext(inContext), fScope(inScope)
{
	std::memcpy(fName, inPascalName, size_t(inPascalName[0]) + 1);
}

int32_t VDataSource_variable::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	if (!fContext || fName[0] == 0)
		return kDsNoValue;
	bool error = false;
	bool found = fContext->EvaluateTokens(fScope, fName, fOwnerID, outCell, error);
	// Evaluation may have put something in outCell before it failed, so the cell is cleared and a
	// failed read gives the caller nothing to free.
	if (!found || error) {
		ClearLanguageValue(outCell);
		return kDsNoValue;
	}
	outCell.fUnused = 0;
	return kDsOK;
}

int32_t VDataSource_variable::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	StLanguageValue handedOver;
	// Ownership is taken before the checks below, so the contents are released on the early return
	// as well.
	if (inMode & kHandOver) {
		// The context copies what it keeps: the cell's contents are freed here.
		CopyLanguageValue(ioCell, handedOver.Get());
		ioCell.fKind = lkUndefined;
	}
	const LanguageValue& value = (inMode & kHandOver) ? handedOver.Get() : ioCell;
	// The hand-over bit is removed because the value passed on still belongs to handedOver or to
	// the caller.
	int32_t mode = inMode & ~int32_t(kHandOver);
	if (!fContext || fName[0] == 0)
		return kDsNoValue;
	// A number written to an array variable selects its current element instead of replacing the
	// array: writing 3 makes element 3 current. The array is read, altered and written back whole.
	if (IsNumericKind(value.fKind)) {
		StLanguageValue current;
		if (GetValue(current.Get()) == kDsOK && IsArrayKind(current->fKind)) {
			SetArrayCurrent(current.Get(), int16_t(GetLanguageValueAsLong(value)));
			int32_t result = fContext->ExecuteTokens(fScope, fName, fOwnerID, current.Get(), mode);
			return result == kNoContextForVariable ? kDsNoValue : result;
		}
	}
	int32_t result = fContext->ExecuteTokens(fScope, fName, fOwnerID, value, mode);
	return result == kNoContextForVariable ? kDsNoValue : result;
}

uBYTE VDataSource_variable::GetKind(int16_t* outLength)
{
	StLanguageValue cell;
	// The kind is found by reading the whole value into a temporary cell. A variable that cannot
	// be read counts as undefined with length 0.
	if (GetValue(cell.Get()) != kDsOK) {
		if (outLength)
			*outLength = 0;
		return lkUndefined;
	}
	return GetCellKindAndLength(cell.Get(), outLength);
}

bool GetVariableDescriptor(const LanguageValue& inCell, VariableDescriptor& outDescriptor)
{
	// Both the mark and one of the two reference kinds are required. On false, outDescriptor is
	// left untouched.
	if (inCell.fUnused != 1 || (inCell.fKind != lkLongInteger && inCell.fKind != lkCollection))
		return false;
	const uBYTE* bytes = CellBytes(inCell);
	outDescriptor.fIndex1 = -1;
	outDescriptor.fIndex2 = -1;
	outDescriptor.fScope = bytes[kVariableScopeOffset];
	int length = std::min<int>(bytes[kVariableNameOffset], kMaxVariableNameLength);
	outDescriptor.fName[0] = uBYTE(length);
	std::memcpy(outDescriptor.fName + 1, bytes + kVariableNameOffset + 1, size_t(length));
	return true;
}
