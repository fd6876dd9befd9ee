/*
 * Converts a variable's designation between three forms: a reference cell packed into a
 * LanguageValue, a VariableDescriptor, and a stream record. Both directions of the cell form go
 * through CopyVariableName, so a name in a cell fits the room behind the fixed fields. Stream
 * records do not take that cut and can carry names of up to 255 bytes. The owner id is stored in
 * the cell but has no place in the descriptor.
 */
#include "language/objects/VariableReferenceCells.h"

#include "platform/base/VStream.h"
#include "values/LanguageValueStream.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

void CopyVariableName(const uBYTE* inPascal, uBYTE* outPascal)
{
	// The cut length is also the one stored, so the copy's length byte agrees with the bytes that
	// follow it.
	int length = std::min<int>(inPascal[0], kMaxVariableNameLength);
	outPascal[0] = uBYTE(length);
	std::memcpy(outPascal + 1, inPascal + 1, size_t(length));
}

void MakeVariableReferenceCell(LanguageValue& outCell, uint8_t inScope, uint32_t inOwnerID, const uBYTE* inPascalName, int32_t inElement, int32_t inColumn)
{
	// Ordinary values use these kinds too, so fMode 1 is what marks the cell as a reference.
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
	// On a mismatch the descriptor is left as it was.
	if (inCell.fMode != 1 || (inCell.fKind != lkLongInteger && inCell.fKind != lkCollection))
		return false;
	const uBYTE* bytes = CellBytes(inCell);
	outDescriptor.fIndex1 = CellGet<int32_t>(bytes, kVariableElementOffset);
	outDescriptor.fIndex2 = CellGet<int32_t>(bytes, kVariableColumnOffset);
	outDescriptor.fScope = bytes[kVariableScopeOffset];
	CopyVariableName(bytes + kVariableNameOffset, outDescriptor.fName);
	return true;
}

VError WriteVariableToHandleStream(VStream& ioStream, const VariableDescriptor& inDescriptor, const LanguageValue* inValue, VDBLanguageContext* inContext)
{
	ioStream.PutLong(inDescriptor.fIndex1);
	ioStream.PutLong(inDescriptor.fIndex2);
	ioStream.PutByte(inDescriptor.fScope);
	// The length byte goes out with the name: a 5-byte name writes 6 bytes.
	VError err = ioStream.PutData(inDescriptor.fName, VSize(inDescriptor.fName[0]) + 1);
	if (err == VE_OK && inValue)
		err = WriteLanguageValueToStream(ioStream, *inValue, inContext);
	return err != VE_OK ? err : ioStream.GetLastError();
}

bool ReadParameterFromHandleStream(VStream& ioStream, VariableDescriptor& outDescriptor, LanguageValue* outValue, VDBLanguageContext* inContext)
{
	outDescriptor = VariableDescriptor();
	outDescriptor.fIndex1 = ioStream.GetLong();
	outDescriptor.fIndex2 = ioStream.GetLong();
	outDescriptor.fScope = ioStream.GetByte();
	uBYTE length = ioStream.GetByte();
	// A value record without a variable (kind 3) has no name; a variable's has one.
	const bool anonymous = outDescriptor.fScope == kAnonymousValueRecord;
	// Scope 1 with length 0 fails, scope 3 with length 0 passes, and scope 3 with length 4 fails.
	if (ioStream.GetLastError() != VE_OK || (outDescriptor.fScope > 2 && !anonymous) || (length == 0) != anonymous || ioStream.GetAvailableBytes() < length)
		return false;
	outDescriptor.fName[0] = length;
	if (length > 0 && ioStream.GetData(outDescriptor.fName + 1, length) != VE_OK)
		return false;
	// Without outValue the stream is left just after the name.
	return !outValue || ReadLanguageValueFromStream(ioStream, *outValue, inContext) == VE_OK;
}
