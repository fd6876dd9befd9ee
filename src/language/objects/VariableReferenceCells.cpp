#include "language/objects/VariableReferenceCells.h"

#include <algorithm>
#include <cstring>

void CopyVariableName(const uBYTE* inPascal, uBYTE* outPascal)
{
	int length = std::min<int>(inPascal[0], kMaxVariableNameLength);
	outPascal[0] = uBYTE(length);
	std::memcpy(outPascal + 1, inPascal + 1, size_t(length));
}

void MakeVariableReferenceCell(LanguageValue& outCell, uint8_t inScope, uint32_t inOwnerID, const uBYTE* inPascalName, int32_t inElement, int32_t inColumn)
{
	outCell.fKind = inScope == 0 ? lkLongInteger : lkCollection;
	outCell.fMode = 1;
	uBYTE* bytes = CellBytes(outCell);
	bytes[kVariableScopeOffset] = inScope;
	CellSet<uint32_t>(bytes, kVariableOwnerOffset, inOwnerID);
	CellSet<int32_t>(bytes, kVariableElementOffset, inElement);
	CellSet<int32_t>(bytes, kVariableColumnOffset, inColumn);
	CopyVariableName(inPascalName, bytes + kVariableNameOffset);
}

bool GetVariableDescriptor(const LanguageValue& inCell, VariableDescriptor& outDescriptor)
{
	if (inCell.fMode != 1 || (inCell.fKind != lkLongInteger && inCell.fKind != lkCollection))
		return false;
	const uBYTE* bytes = CellBytes(inCell);
	outDescriptor.fIndex1 = CellGet<int32_t>(bytes, kVariableElementOffset);
	outDescriptor.fIndex2 = CellGet<int32_t>(bytes, kVariableColumnOffset);
	outDescriptor.fScope = bytes[kVariableScopeOffset];
	CopyVariableName(bytes + kVariableNameOffset, outDescriptor.fName);
	return true;
}
