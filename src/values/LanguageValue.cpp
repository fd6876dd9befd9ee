/*
 * Manages the life of LanguageValue cells: making them empty, copying, comparing storage,
 * resetting and freeing them according to their kind byte. Payloads may own memory handles,
 * pictures, counted references, strings or arrays, so the kind must be valid before a cell is
 * cleared or assigned to. Assignment between different kinds clears the destination and duplicates
 * the payload; between equal kinds it reuses the destination's storage where it can.
 * Two-dimensional arrays bring the code back to itself, since their rows are cells too. The handle
 * helpers at the end carry the raw memory work and report failure by return value.
 */
#include "values/LanguageValue.h"

#include "values/LanguageArray.h"
#include "values/ValueHelpers.h"
#include "platform/base/VInlineString.h"
#include "platform/paint/VPicture.h"

#include <cmath>
#include <limits>

using namespace ulmo;

namespace {

// Bytes of the payload every kind may use (the inline string record is the longest).
constexpr int kOwnedPayloadEnd = kInlineStringOffset + VInlineString::kSize;

// Consulted only in the last branch of AssignLanguageValueSameKind, where such a kind makes the
// assignment fail instead of passing as a kind without payload.
bool IsReservedKind(uBYTE inKind)
{
	switch (inKind) {
		case 3:
		case 7:
		case 12:
		case 27:
		case 28:
		case 29:
		case 35:
		case 36:
		case 37:
			return true;
		default:
			return false;
	}
}

bool IsReferenceKind(uBYTE inKind)
{
	return inKind == lkObject || inKind == lkPointer || inKind == lkCollection;
}

// Elements of these arrays are duplicated as plain bytes in one block copy. An array kind whose
// elements own storage must go to DuplicateOwningArray instead, or two arrays would free the same
// storage.
bool IsFlatArrayKind(uBYTE inKind)
{
	switch (inKind) {
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray:
		case lkDateArray:
		case lkPointerRecordArray:
		case lkBooleanArray:
		case lkInt64Array:
		case lkTimeArray:
			return true;
		default:
			return false;
	}
}

// Makes the destination (kind set, payload not owned) an empty array of its kind after a
// failed duplication, so that it stays a valid value.
void MakeEmptyAfterFailure(LanguageValue& ioDest, int32_t inWidth)
{
	uBYTE kind = ioDest.fKind;
	// The constant counts from the start of the cell, so the 2 bytes that precede the payload are
	// taken off.
	std::memset(ioDest.fPayload, 0, kOwnedPayloadEnd - 2);
	if (MakeLanguageArrayValue(ioDest, kind, inWidth, 0) != kLvOK)
		ioDest.fKind = kind; // no memory at all: an array without handle, still safe to free
}

bool DuplicateTwoDimArray(const LanguageValue& inSource, LanguageValue& ioDest)
{
	MemHandle source = GetArrayHandle(inSource);
	int32_t count = GetArrayCount(inSource);
	SetArrayCount(ioDest, count);
	SetArrayCurrent(ioDest, GetArrayCurrent(inSource));
	// The handle is null until the copy is complete, so an early return does not leave the
	// source's handle or stray bytes in the destination.
	SetArrayHandle(ioDest, nullptr);
	if (!source)
		return true;
	MemHandle dest = NewMemHandle(GetMemHandleSize(source));
	if (!dest || LastMemError != 0) {
		DisposeMemHandle(dest);
		SetArrayCount(ioDest, 0);
		SetArrayCurrent(ioDest, 0);
		return false;
	}
	// Rows that the loop does not reach stay zeroed instead of holding stray bytes.
	std::memset(*dest, 0, size_t(GetMemHandleSize(dest)));
	// Row 0 exists besides the counted rows, so a count of 3 copies 4 rows. The size of the block
	// caps this, which keeps the loop inside the source.
	int32_t rows = std::min<int64_t>(count + 1, GetMemHandleSize(source) / kArrayRowSize);
	for (int32_t i = 0; i < rows; ++i) {
		LanguageValue from, to;
		LoadRow(reinterpret_cast<uBYTE*>(*source) + i * kArrayRowSize, from);
		// The local cell is uninitialised, and AssignLanguageValue clears its destination
		// according to the kind it finds there.
		to.fKind = lkUndefined;
		if (!AssignLanguageValue(from, to)) {
			// Undo: the failed row is cleared first, then the i rows already stored. The emptied
			// block stays as the handle of an array with count 0.
			ClearLanguageValue(to);
			for (int32_t j = 0; j < i; ++j) {
				LoadRow(reinterpret_cast<uBYTE*>(*dest) + j * kArrayRowSize, to);
				ClearLanguageValue(to);
			}
			(void)SetMemHandleSize(dest, 0); // shrinking never fails
			SetArrayHandle(ioDest, dest);
			SetArrayCount(ioDest, 0);
			SetArrayCurrent(ioDest, 0);
			return false;
		}
		StoreRow(to, reinterpret_cast<uBYTE*>(*dest) + i * kArrayRowSize);
	}
	SetArrayHandle(ioDest, dest);
	return true;
}

// Arrays whose elements own storage: each element is duplicated in turn.
bool DuplicateOwningArray(const LanguageValue& inSource, LanguageValue& ioDest)
{
	uBYTE kind = inSource.fKind;
	MemHandle source = GetArrayHandle(inSource);
	int32_t count = GetArrayCount(inSource);
	SetArrayCount(ioDest, count);
	SetArrayCurrent(ioDest, GetArrayCurrent(inSource));
	SetArrayHandle(ioDest, nullptr);
	if (!source)
		return true;
	int32_t size = GetArrayElementSize(kind);
	// Zero filling gives elements not yet copied null pointers, and lets a null picture be skipped
	// in the loop below.
	MemHandle dest = NewMemHandleFilled(GetMemHandleSize(source), 0);
	if (!dest || LastMemError != 0) {
		DisposeMemHandle(dest);
		MakeEmptyAfterFailure(ioDest, 0);
		return false;
	}
	// The handle is attached before the loop because the cleanup on failure finds the elements
	// through ioDest.
	SetArrayHandle(ioDest, dest);
	int32_t elements = std::min<int64_t>(count + 1, GetMemHandleSize(source) / size);
	for (int32_t i = 0; i < elements; ++i) {
		const uBYTE* from = reinterpret_cast<uBYTE*>(*source) + i * size;
		uBYTE* to = reinterpret_cast<uBYTE*>(*dest) + i * size;
		bool ok = true;
		switch (kind) {
			case lkTextArray:
				ok = DuplicateTextHandle(from, to);
				break;
			case lkPictureArray:
				if (auto* picture = CellGet<VPicture*>(from, 0))
					CellSet<VPicture*>(to, 0, new VPicture(*picture));
				break;
			case lkBlobArray: {
				MemHandle copy = nullptr;
				if (DuplicateMemHandle(CellGet<MemHandle>(from, 4), &copy) != 0)
					ok = false;
				// An element is a 4-byte size followed by its handle. The size is taken from the
				// copy, so the two agree.
				CellSet<int32_t>(to, 0, GetMemHandleSize(copy));
				CellSet<MemHandle>(to, 4, copy);
				break;
			}
			case lkUnicodeTextArray:
				VInlineString::InitCopy(to, from);
				break;
			case lkObjectArray:
			case lkPointerArray:
				// Objects are shared by adding a reference, not cloned; DeepCopyLanguageValue does
				// the cloning afterwards.
				CellSet<IRefCountable*>(to, 0, RetainRefCountable(CellGet<IRefCountable*>(from, 0)));
				break;
		}
		if (!ok) {
			// Releases elements 0 to i - 1, the ones already copied. The handle is then detached
			// before it is disposed of, so the rebuilt empty array cannot refer to it.
			FreeArrayElementsStorage(ioDest, 0, i);
			SetArrayHandle(ioDest, nullptr);
			DisposeMemHandle(dest);
			MakeEmptyAfterFailure(ioDest, 0);
			return false;
		}
	}
	return true;
}

// Duplicates the source's payload into a destination of the same kind that owns nothing.
bool DuplicatePayload(const LanguageValue& inSource, LanguageValue& ioDest)
{
	uBYTE kind = inSource.fKind;
	switch (kind) {
		case lkPascalText:
			std::memcpy(ioDest.fPayload, inSource.fPayload, 256);
			return true;
		case lkFixedPascalText: {
			int16_t width = CellGet<int16_t>(&inSource, kFixedWidthOffset);
			// One length byte precedes the text, so a width of 20 copies 21 bytes. Clamping keeps
			// a damaged width from reading past the text area.
			int32_t bytes = std::clamp<int32_t>(width, 0, 255) + 1;
			CellSet<int16_t>(&ioDest, kFixedWidthOffset, width);
			std::memcpy(CellBytes(ioDest) + kFixedTextOffset, CellBytes(inSource) + kFixedTextOffset, size_t(bytes));
			return true;
		}
		case lkReal:
		case lkDate:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkInt64:
			// Eight bytes cover the widest of these kinds, so the shorter ones are copied with a
			// few bytes they do not use.
			std::memcpy(ioDest.fPayload, inSource.fPayload, 8);
			return true;
		case lkTextHandle:
			return DuplicateTextHandle(CellBytes(inSource) + kTextLengthOffset, CellBytes(ioDest) + kTextLengthOffset);
		case lkPicture: {
			auto* picture = static_cast<VPicture*>(GetCellPointer(inSource));
			SetCellPointer(ioDest, nullptr);
			if (picture) {
				auto* copy = new VPicture;
				copy->FromVPicture_Retain(*picture);
				SetCellPointer(ioDest, copy);
			}
			return true;
		}
		case lkPointerRecord: {
			MemHandle copy = nullptr;
			int16_t err = DuplicateMemHandle(GetCellHandle(inSource, kReferenceOffset), &copy);
			SetCellHandle(ioDest, kReferenceOffset, copy);
			return err == 0;
		}
		case lkBlob: {
			MemHandle copy = nullptr;
			int16_t err = DuplicateMemHandle(GetCellHandle(inSource, kBlobHandleOffset), &copy);
			// The handle and its size are stored even when duplication reports an error, so the
			// cell describes what it really holds.
			SetCellHandle(ioDest, kBlobHandleOffset, copy);
			CellSet<int32_t>(&ioDest, kBlobSizeOffset, GetMemHandleSize(copy));
			return err == 0;
		}
		case lkObject:
		case lkPointer:
		case lkCollection:
			SetCellReference(ioDest, RetainRefCountable(GetCellReference(inSource)));
			return true;
		case lkUnicodeText:
			VInlineString::InitCopy(CellBytes(ioDest) + kInlineStringOffset, CellBytes(inSource) + kInlineStringOffset);
			return true;
		case lkTwoDimArray:
			return DuplicateTwoDimArray(inSource, ioDest);
		case lkTextArray:
		case lkPictureArray:
		case lkBlobArray:
		case lkUnicodeTextArray:
		case lkObjectArray:
		case lkPointerArray:
			return DuplicateOwningArray(inSource, ioDest);
		case lkFixedTextArray:
		default:
			if (IsFlatArrayKind(kind) || kind == lkFixedTextArray) {
				SetArrayCount(ioDest, GetArrayCount(inSource));
				SetArrayCurrent(ioDest, GetArrayCurrent(inSource));
				MemHandle copy = nullptr;
				if (DuplicateMemHandle(GetArrayHandle(inSource), &copy) != 0) {
					SetArrayHandle(ioDest, nullptr);
					// The width handed on is the stride without its length byte: a stride of 21
					// gives back a width of 20.
					MakeEmptyAfterFailure(ioDest, kind == lkFixedTextArray ? GetFixedTextStride(inSource) - 1 : 0);
					return false;
				}
				SetArrayHandle(ioDest, copy);
			}
			return true; // kinds without payload: the kind byte alone
	}
}

} // namespace

// --- Kind groups

bool IsTextKind(uBYTE inKind)
{
	return inKind == lkPascalText || inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkUnicodeText;
}

bool IsNumericKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkInteger || inKind == lkLongInteger || inKind == lkInt64 || inKind == lkReservedReal;
}

bool IsRealKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkReservedReal;
}

bool IsArrayKind(uBYTE inKind)
{
	// The first test relies on the numeric order of the kinds: a new kind numbered between
	// lkTwoDimArray and lkBooleanArray counts as an array at once, and one outside must be added
	// by name.
	return (inKind >= lkTwoDimArray && inKind <= lkBooleanArray) || inKind == lkInt64Array || inKind == lkBlobArray
		|| inKind == lkTimeArray || inKind == lkUnicodeTextArray || inKind == lkObjectArray || inKind == lkPointerArray;
}

// --- Making, freeing, copying

int32_t InitLanguageValue(uBYTE inKind, int32_t inExtra, LanguageValue& outCell)
{
	// Nothing the cell held before is released, so clear a used cell first. inExtra matters for
	// fixed-width text, where it is the width, and is passed on when an array is made.
	switch (inKind) {
		case lkNull:
			outCell.fKind = inKind;
			return kLvOK;
		case lkPascalText:
		case lkBoolean:
			outCell.fKind = inKind;
			outCell.fPayload[0] = 0;
			return kLvOK;
		case lkReal:
			outCell.fKind = inKind;
			CellSet<double>(&outCell, kValueOffset, 0.0);
			return kLvOK;
		case lkTextHandle:
			outCell.fKind = inKind;
			// Ten bytes are the 2-byte length and the 8-byte handle after it.
			std::memset(outCell.fPayload, 0, 10);
			return kLvOK;
		case lkDate:
			outCell.fKind = inKind;
			std::memset(outCell.fPayload, 0, 6);
			return kLvOK;
		case lkInteger:
			outCell.fKind = inKind;
			CellSet<int16_t>(&outCell, kValueOffset, 0);
			return kLvOK;
		case lkLongInteger:
		case lkTime:
			outCell.fKind = inKind;
			CellSet<int32_t>(&outCell, kValueOffset, 0);
			return kLvOK;
		case lkPointerRecord:
		case lkObject:
		case lkPointer:
		case lkCollection:
			outCell.fKind = inKind;
			SetCellPointer(outCell, nullptr);
			return kLvOK;
		case lkLegacyPicture:
		case lkPicture:
			// The legacy picture kind is not kept: the cell comes out as lkPicture, so the kind
			// can differ from the one asked for.
			outCell.fKind = lkPicture;
			SetCellPointer(outCell, nullptr);
			return kLvOK;
		case lkInt64:
			outCell.fKind = inKind;
			std::memset(outCell.fPayload, 0, 8);
			return kLvOK;
		case lkBlob:
			outCell.fKind = inKind;
			std::memset(outCell.fPayload, 0, 12);
			return kLvOK;
		case lkFixedPascalText:
			outCell.fKind = inKind;
			// Widths are forced into 0 to 255, the range a length byte can express: 300 becomes
			// 255 and -5 becomes 0.
			CellSet<int16_t>(&outCell, kFixedWidthOffset, int16_t(std::clamp<int32_t>(inExtra, 0, 255)));
			CellBytes(outCell)[kFixedTextOffset] = 0;
			return kLvOK;
		case lkUnicodeText:
			outCell.fKind = inKind;
			VInlineString::InitEmpty(CellBytes(outCell) + kInlineStringOffset);
			return kLvOK;
		case lkUndefined:
			outCell.fKind = inKind;
			return kLvOK;
		case lkTwoDimArray:
			// No rows yet, and no handle: a cell that is safe to free.
			outCell.fKind = inKind;
			SetArrayCount(outCell, 0);
			SetArrayHandle(outCell, nullptr);
			SetArrayCurrent(outCell, 0);
			return kLvOK;
		default:
			if (IsArrayKind(inKind))
				return MakeLanguageArrayValue(outCell, inKind, inExtra, 0);
			// A kind not known here zeroes the whole cell, kind byte included, and still reports
			// success.
			std::memset(&outCell, 0, sizeof(LanguageValue));
			return kLvOK;
	}
}

// Releases what the payload owns but leaves the kind and the old pointers in place. The cell must
// be overwritten or dropped afterwards, since freeing it again would release the same storage
// twice; ClearLanguageValue does both steps.
void FreeLanguageValueContents(LanguageValue& ioCell)
{
	uBYTE kind = ioCell.fKind;
	switch (kind) {
		case lkTextHandle:
			DisposeMemHandle(GetCellHandle(ioCell, kTextHandleOffset));
			break;
		case lkPicture:
			delete static_cast<VPicture*>(GetCellPointer(ioCell));
			break;
		case lkPointerRecord:
			DisposeMemHandle(GetCellHandle(ioCell, kReferenceOffset));
			break;
		case lkBlob:
			DisposeMemHandle(GetCellHandle(ioCell, kBlobHandleOffset));
			break;
		case lkUnicodeText:
			VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
			break;
		case lkObject:
		case lkPointer:
		case lkCollection:
			if (IRefCountable* object = GetCellReference(ioCell))
				object->Release();
			break;
		default:
			if (IsArrayKind(kind)) {
				MemHandle h = GetArrayHandle(ioCell);
				if (h) {
					// Elements go before the block that holds their pointers. The extra 1 takes in
					// element 0.
					FreeArrayElementsStorage(ioCell, 0, GetArrayCount(ioCell) + 1);
					DisposeMemHandle(h);
				}
			}
			break;
	}
}

void ClearLanguageValue(LanguageValue& ioCell)
{
	// Kinds that hold nothing outside the cell: the most cleared, in one step.
	if (IsValueInCellKind(ioCell.fKind)) {
		ioCell.fKind = lkUndefined;
		return;
	}
	FreeLanguageValueContents(ioCell);
	uBYTE kind = ioCell.fKind;
	// An inline string has its own empty form, while the other owning kinds are empty when their
	// pointer, count and size bytes are zero.
	if (kind == lkUnicodeText)
		VInlineString::InitEmpty(CellBytes(ioCell) + kInlineStringOffset);
	else if (kind == lkTextHandle || kind == lkPicture || kind == lkPointerRecord || kind == lkBlob || IsReferenceKind(kind) || IsArrayKind(kind))
		std::memset(ioCell.fPayload, 0, 14);
	// From here on the cell counts as holding nothing, so clearing it again frees nothing.
	ioCell.fKind = lkUndefined;
}

// Copies bytes only: handles, pictures and references end up in both cells with no new reference
// or duplicate. Just one of the two may later be freed, and what outDest held before is not
// released. Use AssignLanguageValue for an independent cell.
void CopyLanguageValue(const LanguageValue& inSource, LanguageValue& outDest)
{
	if (&inSource == &outDest)
		return;
	uBYTE kind = inSource.fKind;
	outDest.fKind = kind;
	if (kind > lkCollection)
		return;
	// Length byte plus text: a length of 5 copies 6 bytes, and the rest of the destination keeps
	// its old contents.
	if (kind == lkPascalText)
		std::memcpy(outDest.fPayload, inSource.fPayload, size_t(inSource.fPayload[0]) + 1);
	else if (kind == lkFixedPascalText) {
		int32_t width = std::clamp<int32_t>(CellGet<int16_t>(&inSource, kFixedWidthOffset), 0, 255);
		// The 3 is the 2-byte width and the length byte, so a width of 20 copies 23 bytes.
		std::memcpy(outDest.fPayload, inSource.fPayload, size_t(width) + 3);
	} else
		std::memcpy(outDest.fPayload, inSource.fPayload, kOwnedPayloadEnd - 2);
}

// The destination must hold a valid kind, since its contents are released or reused. False can
// mean lack of memory, but also a reserved kind or fixed-width texts of different widths, which
// the same-kind path refuses.
bool AssignLanguageValue(const LanguageValue& inSource, LanguageValue& ioDest)
{
	if (&inSource == &ioDest)
		return true;
	if (inSource.fKind == ioDest.fKind)
		return AssignLanguageValueSameKind(inSource, ioDest);
	// The old contents are gone from this point on, so a failed duplication does not bring them
	// back.
	ClearLanguageValue(ioDest);
	ioDest.fKind = inSource.fKind;
	if (inSource.fKind > lkCollection)
		return true;
	return DuplicatePayload(inSource, ioDest);
}

bool AssignLanguageValueSameKind(const LanguageValue& inSource, LanguageValue& ioDest)
{
	uBYTE kind = inSource.fKind;
	if (kind != ioDest.fKind)
		return false;
	if (&inSource == &ioDest)
		return true;
	switch (kind) {
		case lkPascalText:
		case lkReal:
		case lkDate:
		case lkBoolean:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkInt64:
			return DuplicatePayload(inSource, ioDest);
		case lkFixedPascalText:
			// The destination keeps its own width: a 20-wide text is not assigned to a 10-wide
			// one, and the cell stays unchanged.
			if (CellGet<int16_t>(&inSource, kFixedWidthOffset) != CellGet<int16_t>(&ioDest, kFixedWidthOffset))
				return false;
			return DuplicatePayload(inSource, ioDest);
		case lkTextHandle: {
			MemHandle dest = GetCellHandle(ioDest, kTextHandleOffset);
			bool ok = CopyHandleContents(GetCellHandle(inSource, kTextHandleOffset), &dest);
			SetCellHandle(ioDest, kTextHandleOffset, dest);
			CellSet<int16_t>(&ioDest, kTextLengthOffset, ok ? CellGet<int16_t>(&inSource, kTextLengthOffset) : 0);
			if (!ok)
				SetCellHandle(ioDest, kTextHandleOffset, nullptr);
			return ok;
		}
		case lkPointerRecord: {
			MemHandle dest = GetCellHandle(ioDest, kReferenceOffset);
			bool ok = CopyHandleContents(GetCellHandle(inSource, kReferenceOffset), &dest);
			SetCellHandle(ioDest, kReferenceOffset, dest);
			return ok;
		}
		case lkBlob: {
			MemHandle dest = GetCellHandle(ioDest, kBlobHandleOffset);
			bool ok = CopyHandleContents(GetCellHandle(inSource, kBlobHandleOffset), &dest);
			SetCellHandle(ioDest, kBlobHandleOffset, dest);
			// The size is read from the handle the cell now holds rather than from the source, so
			// it stays right even if the copy failed.
			CellSet<int32_t>(&ioDest, kBlobSizeOffset, GetMemHandleSize(dest));
			return ok;
		}
		case lkPicture: {
			auto* source = static_cast<VPicture*>(GetCellPointer(inSource));
			auto* dest = static_cast<VPicture*>(GetCellPointer(ioDest));
			// This also covers two null pointers, so below at least one of the two exists.
			if (source == dest)
				return true;
			if (!source) {
				delete dest;
				SetCellPointer(ioDest, nullptr);
				return true;
			}
			if (!dest) {
				dest = new VPicture;
				SetCellPointer(ioDest, dest);
			}
			dest->FromVPicture_Retain(*source);
			return true;
		}
		case lkUnicodeText:
			VInlineString::Assign(CellBytes(ioDest) + kInlineStringOffset, CellBytes(inSource) + kInlineStringOffset);
			return true;
		case lkObject:
		case lkPointer:
		case lkCollection: {
			IRefCountable* source = GetCellReference(inSource);
			IRefCountable* old = GetCellReference(ioDest);
			if (source != old) {
				// The new reference is taken before the old one is dropped: if the old object was
				// what kept the source alive, the other order could destroy the source first.
				SetCellReference(ioDest, RetainRefCountable(source));
				if (old)
					old->Release();
			}
			return true;
		}
		case lkUndefined:
		case lkNull:
			return true;
		default:
			if (IsReservedKind(kind))
				return false;
			if (IsArrayKind(kind)) {
				// Cells on the same block, or both without one, need just their counters brought
				// into line. Clearing the destination here would free the block the source still
				// uses.
				if (GetArrayHandle(inSource) == GetArrayHandle(ioDest)) {
					SetArrayCount(ioDest, GetArrayCount(inSource));
					SetArrayCurrent(ioDest, GetArrayCurrent(inSource));
					return true;
				}
				if (kind == lkFixedTextArray && GetFixedTextStride(inSource) != GetFixedTextStride(ioDest))
					return false;
				ClearLanguageValue(ioDest);
				ioDest.fKind = kind;
				return DuplicatePayload(inSource, ioDest);
			}
			return true; // kinds above 42: the kind byte alone
	}
}

// Empties a cell but keeps its kind, and for fixed-width text its width too. Arrays shrink to
// element 0.
void ResetLanguageValue(LanguageValue& ioCell)
{
	uBYTE kind = ioCell.fKind;
	switch (kind) {
		case lkPascalText:
		case lkBoolean:
			ioCell.fPayload[0] = 0;
			return;
		case lkFixedPascalText:
			CellBytes(ioCell)[kFixedTextOffset] = 0;
			return;
		case lkReal:
		case lkDate:
		case lkInteger:
		case lkLongInteger:
		case lkTime:
		case lkInt64:
			std::memset(ioCell.fPayload, 0, 8);
			return;
		case lkTextHandle:
		case lkPointerRecord:
		case lkBlob:
		case lkPicture:
		case lkObject:
		case lkPointer:
		case lkCollection:
		case lkUnicodeText:
			ClearLanguageValue(ioCell);
			// Clearing has set the kind to undefined, so the kind saved on entry is what rebuilds
			// the empty cell.
			InitLanguageValue(kind, 0, ioCell);
			return;
		default:
			break;
	}
	if (!IsArrayKind(kind) || !GetArrayHandle(ioCell))
		return;
	// Deleting from 1 for the full count leaves element 0, which the code below treats separately.
	DeleteLanguageArrayElements(ioCell, 1, GetArrayCount(ioCell));
	if (kind == lkTwoDimArray) {
		LanguageValue row;
		uBYTE* address = GetArrayElementAddress(ioCell, 0);
		LoadRow(address, row);
		ResetLanguageValue(row);
		// The reset may change the row record itself, such as its count, so the local copy has to
		// be written back.
		StoreRow(row, GetArrayElementAddress(ioCell, 0));
		return;
	}
	// Element 0 loses what it owns; plain elements keep their bytes.
	switch (kind) {
		case lkTextArray:
		case lkPictureArray:
		case lkBlobArray:
		case lkUnicodeTextArray:
		case lkObjectArray:
		case lkPointerArray: {
			FreeArrayElementsStorage(ioCell, 0, 1);
			uBYTE* element = GetArrayElementAddress(ioCell, 0);
			// The bytes still hold the released pointers. They are overwritten so that a later
			// free of the array does not release element 0 again.
			if (kind == lkUnicodeTextArray)
				VInlineString::InitEmpty(element);
			else
				std::memset(element, 0, size_t(GetArrayElementSize(kind)));
			break;
		}
		default:
			break;
	}
}

// Compares identity, not content: equal texts in separate handles give false, while two cells with
// null handles give true. Kinds stored wholly in the cell always give false.
bool LanguageValuesShareStorage(const LanguageValue& inA, const LanguageValue& inB)
{
	uBYTE kind = inA.fKind;
	if (kind != inB.fKind)
		return false;
	switch (kind) {
		case lkTextHandle:
			return GetCellHandle(inA, kTextHandleOffset) == GetCellHandle(inB, kTextHandleOffset);
		case lkPicture:
		case lkPointerRecord:
		case lkObject:
		case lkPointer:
		case lkCollection:
			return GetCellPointer(inA) == GetCellPointer(inB);
		case lkUnicodeText:
			return VInlineString::GetTag(CellBytes(inA) + kInlineStringOffset) == VInlineString::GetTag(CellBytes(inB) + kInlineStringOffset);
		case lkBlob:
			return GetCellHandle(inA, kBlobHandleOffset) == GetCellHandle(inB, kBlobHandleOffset);
		default:
			return IsArrayKind(kind) && GetArrayHandle(inA) == GetArrayHandle(inB);
	}
}

int32_t GetLanguageValueAsLong(const LanguageValue& inCell)
{
	switch (inCell.fKind) {
		case lkReal: {
			double r = CellGet<double>(&inCell, kValueOffset);
			// NaN is caught first, since it fails both range tests below and would reach a cast
			// with no defined result.
			if (std::isnan(r))
				return 0;
			// 2.5 gives 3 and -2.5 gives -3. The limits are tested on the rounded value, before
			// the cast, so 3,000,000,000.0 yields the largest 32-bit integer.
			double rounded = std::round(r); // halves away from zero
			if (rounded >= 2147483647.0)
				return std::numeric_limits<int32_t>::max();
			if (rounded <= -2147483648.0)
				return std::numeric_limits<int32_t>::min();
			return int32_t(rounded);
		}
		case lkLongInteger:
			return CellGet<int32_t>(&inCell, kValueOffset);
		case lkInt64:
			// Unlike reals, 64-bit integers are cut to their low 32 bits instead of being limited:
			// 4,294,967,301 gives 5.
			return int32_t(uint32_t(CellGet<uint64_t>(&inCell, kValueOffset)));
		default:
			return 0;
	}
}

// Gives the strings of a cell buffers of their own, going through arrays and rows. It stops at the
// first failure, and strings handled up to then stay unshared.
bool UnshareLanguageValueStrings(LanguageValue& ioCell)
{
	switch (ioCell.fKind) {
		case lkUnicodeText:
			return VInlineString::MakeUnique(CellBytes(ioCell) + kInlineStringOffset);
		case lkUnicodeTextArray: {
			if (!GetArrayHandle(ioCell))
				return true;
			for (int32_t i = 0; i <= GetArrayCount(ioCell); ++i)
				if (!VInlineString::MakeUnique(GetArrayElementAddress(ioCell, i)))
					return false;
			return true;
		}
		case lkTwoDimArray: {
			if (!GetArrayHandle(ioCell))
				return true;
			for (int32_t i = 0; i <= GetArrayCount(ioCell); ++i) {
				LanguageValue row;
				LoadRow(GetArrayElementAddress(ioCell, i), row);
				if (row.fKind != lkUnicodeTextArray)
					continue;
				// The row need not be stored back, because the strings changed are in the block
				// its handle points to.
				if (!UnshareLanguageValueStrings(row))
					return false;
			}
			return true;
		}
		default:
			return true;
	}
}

void FreeLanguageValueList(MemHandle* ioHandle, int32_t* ioLastIndex)
{
	if (!*ioHandle)
		return;
	int32_t cells = GetMemHandleSize(*ioHandle) / int32_t(sizeof(LanguageValue));
	// The last index is limited to the cells the block can hold: 520 bytes hold 2 cells, so index
	// 1 at most. With a last index of -1 the loop does not run and just the block is released.
	int32_t last = std::min(*ioLastIndex, cells - 1);
	for (int32_t i = 0; i <= last; ++i) {
		// Cells stand at multiples of 260 bytes; clear through an aligned copy.
		LanguageValue cell;
		std::memcpy(&cell, *(*ioHandle) + size_t(i) * sizeof(LanguageValue), sizeof(LanguageValue));
		// The cells in the block keep their old pointers, which is harmless because the block
		// itself goes next.
		ClearLanguageValue(cell);
	}
	DisposeMemHandleAndClear(ioHandle);
	*ioLastIndex = -1;
}

int16_t GrowMemHandle(MemHandle inHandle, int32_t inSize)
{
	// Never shrinks: a block that is already large enough is left alone, and the error state is
	// reset as after a successful resize.
	if (inHandle && GetMemHandleSize(inHandle) >= inSize) {
		LastMemError = 0;
		return 0;
	}
	int64_t step = GrowthStep(inSize);
	// Rounds up to a multiple of the step: with a step of 100, a request for 250 gives (250 + 99)
	// / 100 * 100 = 300. The 64-bit arithmetic keeps requests near the limit from overflowing, and
	// if the rounded size exceeds 32 bits the exact size is used.
	int64_t rounded = (int64_t(inSize) + step - 1) / step * step;
	if (rounded > std::numeric_limits<int32_t>::max())
		rounded = inSize;
	return SetMemHandleSize(inHandle, int32_t(rounded));
}

// Both arguments point to a record with a 2-byte length and the handle directly after it, the
// layout shared by text cells and text array elements. What outDest held is overwritten without
// being freed.
bool DuplicateTextHandle(const void* inSource, void* outDest)
{
	int16_t length = CellGet<int16_t>(inSource, 0);
	MemHandle source = CellGet<MemHandle>(inSource, 2);
	if (!source) {
		CellSet<int16_t>(outDest, 0, 0);
		CellSet<MemHandle>(outDest, 2, nullptr);
		return true;
	}
	// A negative length means that the text is as long as its handle.
	int32_t bytes = length < 0 ? GetMemHandleSize(source) : length;
	MemHandle copy = nullptr;
	if (DuplicateMemHandle(source, &copy) != 0) {
		CellSet<int16_t>(outDest, 0, 0);
		CellSet<MemHandle>(outDest, 2, nullptr);
		return false;
	}
	// The length is worked out anew: a source marked -1 with a 500-byte block gives a copy with
	// length 500, while 40,000 bytes exceed 32,000 and are marked -1.
	CellSet<int16_t>(outDest, 0, bytes <= 32000 ? int16_t(bytes) : int16_t(-1));
	CellSet<MemHandle>(outDest, 2, copy);
	return true;
}

// Makes the destination's contents equal to the source's, keeping an existing handle where
// possible. An empty source disposes of the destination, which then becomes null.
bool CopyHandleContents(MemHandle inSource, MemHandle* ioDest)
{
	if (inSource == *ioDest)
		return true;
	int32_t size = GetMemHandleSize(inSource);
	if (size <= 0) {
		DisposeMemHandleAndClear(ioDest);
		return true;
	}
	if (*ioDest) {
		if (SetMemHandleSize(*ioDest, size) != 0)
			return false;
	} else {
		*ioDest = NewMemHandle(size);
		if (!*ioDest)
			return false;
	}
	// Both blocks are reached through their handles only now, because resizing may have moved the
	// destination's block.
	std::memcpy(**ioDest, *inSource, size_t(size));
	return true;
}
