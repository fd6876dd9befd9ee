/*
 * Manages a block of value cells that are released, resized, converted and streamed as one unit.
 * Setters build a temporary cell and convert it into the target, so a typed parameter keeps its
 * kind, while getters convert the other way. Operations that can fail halfway, such as copying or
 * reading a whole list, fill a separate list and swap it in at the end. The cell count and the
 * handle change together: a list without a block has a count of 0, which GetCell and the loops
 * rely on. Cell pointers go stale when the block is resized or swapped.
 */
#include "values/VLanguageParameterList.h"

#include "values/HandleStream.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueBinary.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VStream.h"
#include "platform/base/VValue.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

using namespace ulmo;

namespace {

constexpr int32_t kCellSize = int32_t(sizeof(LanguageValue));

// Dividing the limit by the cell size keeps the later product of count and cell size within 32
// bits.
bool IsCellCountValid(int32_t inCount) { return inCount > 0 && inCount <= std::numeric_limits<int32_t>::max() / kCellSize; }

// Zero-filled cells, cell 0 of the result kind and the others empty.
void InitCells(MemHandle inHandle, int32_t inCount, uBYTE inResultKind)
{
	auto* cells = reinterpret_cast<LanguageValue*>(*inHandle);
	// Zero filling alone does not make a cell empty, as lkUndefined is not 0; the kinds are
	// therefore written afterwards.
	std::memset(cells, 0, size_t(inCount) * size_t(kCellSize));
	cells[0].fKind = inResultKind;
	for (int32_t i = 1; i < inCount; ++i)
		cells[i].fKind = lkUndefined;
}

MemHandle NewCellBlock(int32_t inCount, uBYTE inResultKind)
{
	if (!IsCellCountValid(inCount))
		return nullptr;
	MemHandle h = NewMemHandle(inCount * kCellSize);
	if (!h || LastMemError != 0) {
		DisposeMemHandle(h);
		return nullptr;
	}
	InitCells(h, inCount, inResultKind);
	return h;
}

// Raises the error and hands it back, so a caller can raise and return in one statement.
VError RaiseNotSerialisable()
{
	return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
}

// Reads a 32-bit length followed by that many bytes into a new handle; the length must be
// what the stream still holds.
VError ReadBlock(VStream& ioStream, int32_t inLength, MemHandle* outHandle)
{
	*outHandle = nullptr;
	// The length was read by the caller. It is checked before memory is taken, so a damaged length
	// ends as bad data and not as a huge allocation; a negative available count skips the upper
	// check.
	sLONG8 available = ioStream.GetAvailableBytes();
	if (inLength < 0 || (available >= 0 && inLength > available))
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	MemHandle h = NewMemHandle(inLength);
	if (!h || LastMemError != 0) {
		DisposeMemHandle(h);
		return ioStream.SetError(VE_MEMORY_FULL);
	}
	if (inLength > 0 && ioStream.GetData(*h, VSize(inLength)) != VE_OK) {
		DisposeMemHandle(h);
		return ioStream.GetLastError();
	}
	*outHandle = h;
	return VE_OK;
}

// Gives 0 for kinds without a fixed width, so comparing two widths then adds nothing to comparing
// the kinds.
int32_t FixedWidthOf(const LanguageValue& inCell)
{
	if (inCell.fKind == lkFixedPascalText)
		return CellGet<int16_t>(&inCell, kFixedWidthOffset);
	if (inCell.fKind == lkFixedTextArray)
		return GetFixedTextStride(inCell);
	return 0;
}

} // namespace

VLanguageParameterList::VLanguageParameterList(int32_t inCount, uBYTE inResultKind)
{
	fCells = NewCellBlock(inCount, inResultKind);
	// The count follows the block: a failed allocation gives an empty list, never a count without
	// cells.
	fCount = fCells ? inCount : 0;
}

VLanguageParameterList::~VLanguageParameterList()
{
	DisposeValueCells();
}

void VLanguageParameterList::DisposeValueCells()
{
	if (fCells) {
		// Locked so that the raw cell pointer holds through the whole loop. The cells go first,
		// since the handles they own can be reached only through the block.
		LockMemHandle(fCells);
		auto* cells = reinterpret_cast<LanguageValue*>(*fCells);
		for (int32_t i = 0; i < fCount; ++i)
			ClearLanguageValue(cells[i]);
		UnlockMemHandle(fCells);
		DisposeMemHandle(fCells);
	}
	fCells = nullptr;
	fCount = 0;
}

LanguageValue* VLanguageParameterList::GetCell(int32_t inIndex) const
{
	if (!fCells || inIndex < 0 || inIndex >= fCount)
		return nullptr;
	return reinterpret_cast<LanguageValue*>(*fCells) + inIndex;
}

void VLanguageParameterList::Clear()
{
	DisposeValueCells();
}

bool VLanguageParameterList::Reset(int32_t inCount, uBYTE inResultKind)
{
	// Without a block to reuse, or with a count no block can have, the list starts afresh. A count
	// of 0 or less succeeds with an empty list; one too large fails.
	if (!fCells || !IsCellCountValid(inCount)) {
		DisposeValueCells();
		fCells = NewCellBlock(inCount, inResultKind);
		fCount = fCells ? inCount : 0;
		return fCells || inCount <= 0;
	}
	ClearValues();
	return ResizeEmpty(inCount, inResultKind, true);
}

bool VLanguageParameterList::ResetEmpty(int32_t inCount, uBYTE inResultKind)
{
	if (!fCells || !IsCellCountValid(inCount))
		return Reset(inCount, inResultKind);
	// Skipping the release is right only if no cell owns storage, as what it owned would be lost
	// when its kind is overwritten.
	assert(std::all_of(GetCell(0), GetCell(0) + fCount, [](const LanguageValue& inCell) { return IsValueInCellKind(inCell.fKind); }));
	return ResizeEmpty(inCount, inResultKind, false);
}

bool VLanguageParameterList::ResizeEmpty(int32_t inCount, uBYTE inResultKind, bool inZeroFill)
{
	// The number of leading cells not zero-filled. Going from 3 to 5 cells keeps 3 and fills cells
	// 3 and 4; with inZeroFill all 5 are filled. Kept cells retain their old payload bytes under
	// the new kind.
	const int32_t kept = inZeroFill ? 0 : std::min(fCount, inCount);
	if (inCount != fCount) {
		// Zeroed before the resize, so that on failure the count agrees with the null handle; it
		// is set again at the end.
		fCount = 0;
		// A smaller block keeps its place; a larger one may move.
		if (SetMemHandleSize(fCells, inCount * kCellSize) != 0) {
			DisposeMemHandle(fCells);
			fCells = nullptr;
			return false;
		}
	}
	// Cells kept are empty already: their kinds alone are set. The others are zero-filled.
	auto* cells = reinterpret_cast<LanguageValue*>(*fCells);
	if (inCount > kept)
		std::memset(cells + kept, 0, size_t(inCount - kept) * size_t(kCellSize));
	for (int32_t i = 0; i < inCount; ++i) {
		cells[i].fKind = lkUndefined;
		cells[i].fMode = 0;
	}
	// Written after the loop, which gave cell 0 the empty kind too. A valid count is at least 1,
	// so cell 0 exists.
	cells[0].fKind = inResultKind;
	fCount = inCount;
	return true;
}

bool VLanguageParameterList::PlaceInRoom(void* inRoom, int32_t inCount, uBYTE inResultKind)
{
	// Done before the checks, so a refused call also leaves the list empty.
	DisposeValueCells();
	if (!inRoom || !IsCellCountValid(inCount))
		return false;
	MemHandle h = NewMemHandleInRoom(inRoom, inCount * kCellSize);
	if (!h || LastMemError != 0)
		return false;
	InitCells(h, inCount, inResultKind);
	fCells = h;
	fCount = inCount;
	return true;
}

void VLanguageParameterList::Swap(VLanguageParameterList& ioOther)
{
	// The handles change owner and no cell is touched, so cell pointers stay good but now belong
	// to the other list.
	std::swap(fCells, ioOther.fCells);
	std::swap(fCount, ioOther.fCount);
}

bool VLanguageParameterList::CopyTo(VLanguageParameterList& ioTarget) const
{
	if (&ioTarget == this)
		return true;
	// The copy is built aside: if a cell fails, the target is unchanged and the copy's destructor
	// releases the cells already made. After the swap that same destructor releases the target's
	// former contents.
	VLanguageParameterList copy(fCount, lkUndefined);
	if (copy.fCount != fCount)
		return false;
	for (int32_t i = 0; i < fCount; ++i)
		if (!AssignLanguageValue(*GetCell(i), *copy.GetCell(i)))
			return false;
	ioTarget.Swap(copy);
	return true;
}

bool VLanguageParameterList::GetBoolean(int32_t inIndex) const
{
	// The default is set first, as an index out of range skips the conversion. GetLong and GetReal
	// work the same way.
	bool value = false;
	if (const LanguageValue* cell = GetCell(inIndex))
		LanguageValueToBoolean(*cell, &value, true);
	return value;
}

int32_t VLanguageParameterList::GetLong(int32_t inIndex) const
{
	int32_t value = 0;
	if (const LanguageValue* cell = GetCell(inIndex))
		LanguageValueToLong(*cell, &value, true);
	return value;
}

double VLanguageParameterList::GetReal(int32_t inIndex) const
{
	double value = 0;
	if (const LanguageValue* cell = GetCell(inIndex))
		LanguageValueToReal(*cell, &value, true);
	return value;
}

void VLanguageParameterList::GetString(int32_t inIndex, VString& outString) const
{
	outString.Clear();
	if (const LanguageValue* cell = GetCell(inIndex))
		LanguageValueToString(*cell, outString);
}

void VLanguageParameterList::GetJSON(int32_t inIndex, VJSONValue& outValue, uint32_t inOptions) const
{
	outValue.SetUndefined();
	const LanguageValue* cell = GetCell(inIndex);
	// Set to undefined again, so a failed conversion cannot leave a partial value behind.
	if (cell && LanguageValueToJSON(*cell, outValue, inOptions) != kLvOK)
		outValue.SetUndefined();
}

// Takes charge of the temporary: it is cleared even when the index is out of range, so the setters
// have nothing to release themselves.
void VLanguageParameterList::ConvertInto(int32_t inIndex, LanguageValue& ioTemporary)
{
	if (LanguageValue* cell = GetCell(inIndex))
		ConvertLanguageValue(ioTemporary, *cell, true, true);
	ClearLanguageValue(ioTemporary);
}

void VLanguageParameterList::SetBoolean(int32_t inIndex, bool inValue)
{
	LanguageValue temporary;
	// Zero-filled first, so that the payload bytes the setter does not write have a known value.
	std::memset(&temporary, 0, sizeof(temporary));
	temporary.fKind = lkBoolean;
	temporary.fPayload[0] = inValue ? 1 : 0;
	ConvertInto(inIndex, temporary);
}

void VLanguageParameterList::SetLong(int32_t inIndex, int32_t inValue)
{
	LanguageValue temporary;
	std::memset(&temporary, 0, sizeof(temporary));
	temporary.fKind = lkLongInteger;
	CellSet<int32_t>(&temporary, kValueOffset, inValue);
	ConvertInto(inIndex, temporary);
}

void VLanguageParameterList::SetReal(int32_t inIndex, double inValue)
{
	LanguageValue temporary;
	std::memset(&temporary, 0, sizeof(temporary));
	temporary.fKind = lkReal;
	CellSet<double>(&temporary, kValueOffset, inValue);
	ConvertInto(inIndex, temporary);
}

void VLanguageParameterList::SetString(int32_t inIndex, const VString& inValue)
{
	LanguageValue temporary;
	SetLanguageValueFromString(inValue, temporary);
	ConvertInto(inIndex, temporary);
}

VError VLanguageParameterList::SetVValue(int32_t inIndex, const VValueSingle& inValue)
{
	LanguageValue* cell = GetCell(inIndex);
	if (!cell)
		return VE_INDEX_OUT_OF_RANGE;
	LanguageValue temporary;
	std::memset(&temporary, 0, sizeof(temporary));
	if (SetLanguageValueFromVValue(inValue, temporary) != kLvOK) {
		// The temporary may be partly filled when the conversion fails, so it is cleared on this
		// path as well.
		ClearLanguageValue(temporary);
		return VE_VALUE_CANNOT_BE_SERIALIZED;
	}
	bool done = ConvertLanguageValue(temporary, *cell, true, true);
	ClearLanguageValue(temporary);
	// The same code answers a bad index and a pair of kinds that cannot be converted.
	return done ? VE_OK : VE_INDEX_OUT_OF_RANGE;
}

void VLanguageParameterList::SetJSON(int32_t inIndex, const VJSONValue& inValue, uint32_t inOptions)
{
	LanguageValue* cell = GetCell(inIndex);
	if (!cell)
		return;
	LanguageValue old;
	// This copies the cell without duplicating its storage, so old still designates what the cell
	// held once the cell is overwritten.
	CopyLanguageValue(*cell, old);
	bool owned = false;
	if (SetLanguageValueFromJSON(inValue, *cell, inOptions, &owned) != kLvOK)
		return;
	// Arrays are refilled in place; every other kind had its payload overwritten, so what
	// it held before is freed whether or not the new content owns storage.
	if (!IsArrayKind(old.fKind))
		FreeLanguageValueContents(old);
}

void VLanguageParameterList::SetValue(int32_t inIndex, const LanguageValue& inValue)
{
	LanguageValue* cell = GetCell(inIndex);
	if (!cell)
		return;
	// The old contents are released before the handover. As the copy shares storage with inValue,
	// the caller must not clear inValue afterwards.
	ClearLanguageValue(*cell);
	CopyLanguageValue(inValue, *cell);
}

VError VLanguageParameterList::WriteToStream(VStream& ioStream) const
{
	// An empty list is still written as two numbers, because the reader takes both a count and a
	// length before looking at either.
	if (fCount == 0) {
		ioStream.PutLong(0);
		return ioStream.PutLong(0);
	}
	// Cells are written to a buffer first: their length has to precede them, and a cell that
	// cannot be written is found before the stream is touched.
	CBufferTemp buffer(ioStream.NeedSwap());
	for (int32_t i = 0; i < fCount; ++i)
		if (WriteValueToBlob(buffer.Stream(), *GetCell(i), nullptr) != kBlobOK)
			return RaiseNotSerialisable();
	const int32_t length = GetHandleStreamLength(buffer.Stream());
	ioStream.PutLong(fCount);
	ioStream.PutLong(length);
	return ioStream.PutData(*buffer.Stream().fHandle, VSize(length));
}

VError VLanguageParameterList::ReadFromStream(VStream& ioStream)
{
	// Emptied at once, so every failure below leaves an empty list and not the previous values.
	DisposeValueCells();
	sLONG count = 0, length = 0;
	ioStream.GetLong(count);
	ioStream.GetLong(length);
	// One test covers both reads. A count of 0 ends here with VE_OK and the list empty.
	if (ioStream.GetLastError() != VE_OK || count == 0)
		return ioStream.GetLastError();
	// Every cell takes at least its kind byte: a count beyond the length is no list.
	if (count < 0 || length < count)
		return RaiseNotSerialisable();
	MemHandle bytes = nullptr;
	if (ReadBlock(ioStream, length, &bytes) != VE_OK)
		return ioStream.GetLastError();
	// Values are read into a separate list; if one fails, the cells already read are released with
	// it.
	VLanguageParameterList read(count, lkUndefined);
	if (read.fCount != count) {
		DisposeMemHandle(bytes);
		return VE_MEMORY_FULL;
	}
	HandleStream in;
	// The byte order follows the outer stream, as it did for the writer's buffer. From here the
	// input stream holds the handle, and disposing of it comes before both returns.
	InitInputHandleStream(in, ioStream.NeedSwap(), bytes);
	bool failed = false;
	for (int32_t i = 0; i < count && !failed; ++i)
		failed = ReadValueFromBlob(in, *read.GetCell(i), nullptr) != kBlobOK;
	DisposeHandleStream(in);
	if (failed)
		return RaiseNotSerialisable();
	Swap(read);
	return VE_OK;
}

// Writes a length and cell 0, without a count; an empty list writes just a length of 0.
VError VLanguageParameterList::WriteResultToStream(VStream& ioStream) const
{
	if (fCount == 0)
		return ioStream.PutLong(0);
	CBufferTemp buffer(ioStream.NeedSwap());
	if (WriteValueToBlob(buffer.Stream(), *GetCell(0), nullptr) != kBlobOK)
		return RaiseNotSerialisable();
	const int32_t length = GetHandleStreamLength(buffer.Stream());
	ioStream.PutLong(length);
	return ioStream.PutData(*buffer.Stream().fHandle, VSize(length));
}

VError VLanguageParameterList::ReadResultFromStream(VStream& ioStream)
{
	sLONG length = 0;
	// A length of 0 means no result was sent, and the result cell keeps what it has.
	if (ioStream.GetLong(length) != VE_OK || length == 0)
		return ioStream.GetLastError();
	if (length < 0)
		return RaiseNotSerialisable();
	MemHandle bytes = nullptr;
	if (ReadBlock(ioStream, length, &bytes) != VE_OK)
		return ioStream.GetLastError();
	HandleStream in;
	InitInputHandleStream(in, ioStream.NeedSwap(), bytes);
	// The value is read before looking for a result cell, so the stream ends up past it even when
	// it is dropped.
	StLanguageValue received;
	int16_t err = ReadValueFromBlob(in, *received, nullptr);
	DisposeHandleStream(in);
	if (err != kBlobOK)
		return RaiseNotSerialisable();
	LanguageValue* result = GetCell(0);
	if (!result)
		return VE_OK; // no cell to take it: the value is dropped
	// An untyped result, or one of the same kind and width, takes the value as it is. Otherwise it
	// is converted, so a fixed text of width 20 receiving one of width 30 keeps its own width.
	if (result->fKind == lkUndefined || (result->fKind == received->fKind && FixedWidthOf(*result) == FixedWidthOf(*received))) {
		ClearLanguageValue(*result);
		CopyLanguageValue(*received, *result);
		// The storage now belongs to the result; marking the source empty keeps it from being
		// released a second time when received goes out of scope.
		received->fKind = lkUndefined; // moved
	} else
		ConvertLanguageValue(*received, *result, false, true);
	return VE_OK;
}
