/*
 * Converts tagged cells, told apart by fKind, between numbers, text forms, pointers, pictures and
 * arrays. The readers extract a plain C++ value, ConvertLanguageValue writes into a cell whose
 * kind is already set, and ConvertLanguageValueToKind builds a cell of a requested kind on top of
 * it. StoreLanguageValue adds the rules for moving and retyping, while the text-form and
 * pointer-form routines rewrite whole cells and arrays between older and newer representations.
 * The last part manages text payloads, a 16-bit length followed by a handle, where a length of -1
 * means that the handle's own size counts.
 */
#include "values/LanguageConversions.h"

#include "values/VQzPointer.h"
#include "values/LanguageArray.h"
#include "values/ValueHelpers.h"
#include "platform/base/VCivilDays.h"
#include "platform/base/VInlineString.h"
#include "platform/paint/VPicture.h"
#include "runtime/text/MacText.h"

#include <cmath>
#include <new>
#include <limits>

using namespace ulmo;

namespace {

// The Mac bytes of a text cell of kind 0, 2 or 24; false for other kinds.
bool GetMacTextBytes(const LanguageValue& inCell, const uBYTE** outBytes, int32_t* outLength)
{
	// The result is a view into the cell or its handle, not a copy, so it holds only while the
	// cell's storage stays unchanged.
	switch (inCell.fKind) {
		case lkPascalText:
			*outBytes = inCell.fPayload + 1;
			*outLength = inCell.fPayload[0];
			return true;
		case lkFixedPascalText: {
			const uBYTE* pascal = CellBytes(inCell) + kFixedTextOffset;
			*outBytes = pascal + 1;
			*outLength = std::min<int32_t>(pascal[0], 255);
			return true;
		}
		case lkTextHandle: {
			MemHandle h = GetCellHandle(inCell, kTextHandleOffset);
			// A negative stored length means the text is measured by its handle. Otherwise the
			// smaller of the two counts, so a length of 5 on a 3-byte handle gives 3 and nothing
			// is read past the block.
			int16_t length = CellGet<int16_t>(&inCell, kTextLengthOffset);
			*outBytes = h ? reinterpret_cast<const uBYTE*>(*h) : nullptr;
			int32_t size = GetMemHandleSize(h);
			*outLength = h ? (length < 0 ? size : std::min<int32_t>(length, size)) : 0;
			return true;
		}
		default:
			return false;
	}
}

// Mac bytes of a Pascal buffer of inCapacity bytes, cut at a character boundary when allowed.
bool BytesToPascal(const uBYTE* inBytes, int32_t inLength, uBYTE* outPascal, int32_t inCapacity, bool inAllowCut)
{
	// The capacity includes the length byte, and that byte can count no further than 255, so more
	// than 256 bytes are of no use.
	inCapacity = std::min(inCapacity, 256);
	if (inCapacity <= 0)
		return false;
	// Strictly less, because one byte goes to the length: a capacity of 21 takes at most 20
	// characters.
	if (inLength < inCapacity) {
		std::memmove(outPascal + 1, inBytes, size_t(inLength));
		outPascal[0] = uBYTE(inLength);
		return true;
	}
	if (!inAllowCut)
		return false;
	// The cut is made in a scratch buffer, so outPascal never receives more than inCapacity bytes.
	// With 30 bytes and a capacity of 21, all 30 go into the buffer, CutPascalString gets a limit
	// of 20, and what remains is copied out.
	uBYTE buffer[256];
	int32_t take = std::min(inLength, 255);
	std::memcpy(buffer + 1, inBytes, size_t(take));
	buffer[0] = uBYTE(take);
	CutPascalString(buffer, inCapacity - 1);
	std::memcpy(outPascal, buffer, size_t(buffer[0]) + 1);
	return true;
}

// Replaces a cell's content by a value built in inNew (which the cell takes over).
void Replace(LanguageValue& ioCell, LanguageValue& inNew, bool inFreeOld)
{
	if (inFreeOld)
		FreeLanguageValueContents(ioCell);
	// A raw copy moves ownership, so inNew must not be freed afterwards. Without inFreeOld the old
	// contents are left alone for whoever still holds them.
	std::memcpy(&ioCell, &inNew, sizeof(LanguageValue));
}

} // namespace

// The empty date 0/0/0 gives 0, the same number as 1 January 1904 itself, so the result cannot
// tell the two apart.
int32_t DaysSince1904(int16_t inDay, int16_t inMonth, int16_t inYear)
{
	if (inDay == 0 && inMonth == 0 && inYear == 0)
		return 0;
	return int32_t(DaysFromCivil(inYear, inMonth, inDay) - DaysFromCivil(1904, 1, 1));
}

// --- Readers

bool LanguageValueToLong(const LanguageValue& inCell, int32_t* outValue, bool inAllowBoolean, bool* outInexact)
{
	if (outInexact)
		*outInexact = false;
	*outValue = 0;
	// The output is already 0 here, so a refused kind leaves a defined value behind. Times are
	// read as their raw 32-bit count, while dates are refused.
	switch (inCell.fKind) {
		case lkReal: *outValue = RoundToLong(CellGet<double>(&inCell, kValueOffset), outInexact); return true;
		case lkInteger: *outValue = CellGet<int16_t>(&inCell, kValueOffset); return true;
		case lkLongInteger:
		case lkTime: *outValue = CellGet<int32_t>(&inCell, kValueOffset); return true;
		case lkInt64: {
			// The low 32 bits are kept: 4294967301 gives 5, and outInexact is the one sign that
			// the value did not fit.
			int64_t v = CellGet<int64_t>(&inCell, kValueOffset);
			*outValue = int32_t(uint32_t(v));
			if (outInexact && (v < INT32_MIN || v > INT32_MAX))
				*outInexact = true;
			return true;
		}
		case lkBoolean:
			if (!inAllowBoolean)
				return false;
			*outValue = inCell.fPayload[0] ? 1 : 0;
			return true;
		default:
			return false;
	}
}

// Narrows to the low 16 bits without reporting it, so a long integer of 70000 reads as 4464. Times
// are refused here, which is why ConvertLanguageValue reads them itself.
bool LanguageValueToInteger(const LanguageValue& inCell, int16_t* outValue, bool inAllowBoolean)
{
	*outValue = 0;
	switch (inCell.fKind) {
		case lkReal: *outValue = int16_t(RoundToLong(CellGet<double>(&inCell, kValueOffset), nullptr)); return true;
		case lkInteger: *outValue = CellGet<int16_t>(&inCell, kValueOffset); return true;
		case lkLongInteger: *outValue = int16_t(CellGet<int32_t>(&inCell, kValueOffset)); return true;
		case lkInt64: *outValue = int16_t(CellGet<int64_t>(&inCell, kValueOffset)); return true;
		case lkBoolean:
			if (!inAllowBoolean)
				return false;
			*outValue = inCell.fPayload[0] ? 1 : 0;
			return true;
		default:
			return false;
	}
}

// Reals go through TruncateToInt64 here, whereas the long and integer readers use RoundToLong.
// Times are refused, as in the integer reader.
bool LanguageValueToInt64(const LanguageValue& inCell, int64_t* outValue, bool inAllowBoolean)
{
	*outValue = 0;
	switch (inCell.fKind) {
		case lkReal: *outValue = TruncateToInt64(CellGet<double>(&inCell, kValueOffset)); return true;
		case lkInteger: *outValue = CellGet<int16_t>(&inCell, kValueOffset); return true;
		case lkLongInteger: *outValue = CellGet<int32_t>(&inCell, kValueOffset); return true;
		case lkInt64: *outValue = CellGet<int64_t>(&inCell, kValueOffset); return true;
		case lkBoolean:
			if (!inAllowBoolean)
				return false;
			*outValue = inCell.fPayload[0] ? 1 : 0;
			return true;
		default:
			return false;
	}
}

bool LanguageValueToReal(const LanguageValue& inCell, double* outValue, bool inAllowBoolean)
{
	*outValue = 0.0;
	switch (inCell.fKind) {
		case lkReal: *outValue = CellGet<double>(&inCell, kValueOffset); return true;
		// A date becomes its day count from 1904. ConvertLanguageValue turns dates away before
		// coming here, so this case serves direct callers.
		case lkDate:
			*outValue = DaysSince1904(CellGet<int16_t>(&inCell, kDateDayOffset), CellGet<int16_t>(&inCell, kDateMonthOffset), CellGet<int16_t>(&inCell, kDateYearOffset));
			return true;
		case lkInteger: *outValue = CellGet<int16_t>(&inCell, kValueOffset); return true;
		case lkLongInteger:
		case lkTime: *outValue = CellGet<int32_t>(&inCell, kValueOffset); return true;
		// A double holds 53 significant bits, so 64-bit integers beyond 2^53 may lose their lowest
		// digits.
		case lkInt64: *outValue = double(CellGet<int64_t>(&inCell, kValueOffset)); return true;
		case lkBoolean:
			if (!inAllowBoolean)
				return false;
			*outValue = inCell.fPayload[0] ? 1.0 : 0.0;
			return true;
		default:
			return false;
	}
}

// A boolean cell can be read in either mode; inNumeric additionally admits numbers, where nonzero
// means true.
bool LanguageValueToBoolean(const LanguageValue& inCell, bool* outValue, bool inNumeric)
{
	*outValue = false;
	if (inCell.fKind == lkBoolean) {
		*outValue = inCell.fPayload[0] != 0;
		return true;
	}
	if (!inNumeric)
		return false;
	switch (inCell.fKind) {
		// The real is rounded first, so a fraction that rounds to 0 reads as false although it is
		// not zero.
		case lkReal: *outValue = RoundToLong(CellGet<double>(&inCell, kValueOffset), nullptr) != 0; return true;
		case lkInteger: *outValue = CellGet<int16_t>(&inCell, kValueOffset) != 0; return true;
		case lkLongInteger: *outValue = CellGet<int32_t>(&inCell, kValueOffset) != 0; return true;
		case lkInt64: *outValue = CellGet<int64_t>(&inCell, kValueOffset) != 0; return true;
		default: return false;
	}
}

bool LanguageValueToString(const LanguageValue& inCell, VString& outString)
{
	if (inCell.fKind == lkUnicodeText) {
		VInlineString::GetString(CellBytes(inCell) + kInlineStringOffset, outString);
		return true;
	}
	const uBYTE* bytes;
	int32_t length;
	// The string is cleared on a wrong kind, so the caller never sees text left from an earlier
	// use.
	if (!GetMacTextBytes(inCell, &bytes, &length)) {
		outString.Clear();
		return false;
	}
	return CopyMacTextToString(bytes, length, outString);
}

bool LanguageValueToPascal(const LanguageValue& inCell, uBYTE* outPascal, int32_t inCapacity, bool inAllowCut)
{
	const uBYTE* bytes;
	int32_t length;
	if (GetMacTextBytes(inCell, &bytes, &length))
		return BytesToPascal(bytes, length, outPascal, inCapacity, inAllowCut);
	if (inCell.fKind != lkUnicodeText || inCapacity <= 0)
		return false;
	// Mac text has been dealt with above; from here the cell is Unicode and is converted straight
	// into the caller's buffer.
	inCapacity = std::min(inCapacity, 256);
	std::u16string_view text = VInlineString::View(CellBytes(inCell) + kInlineStringOffset);
	const UniChar* source = text.data();
	uBYTE* dest = outPascal + 1;
	// The converter moves dest forward as it writes, up to outPascal + inCapacity. The distance
	// from the first text byte then gives the length byte.
	bool all = ConvertUnicodeToMac(GetApplicationConverter(), source, dest, outPascal + inCapacity, int32_t(text.size()));
	// When cutting is not allowed, a partial conversion is turned into an empty string, so the
	// buffer never shows half a result.
	if (!all && !inAllowCut) {
		outPascal[0] = 0;
		return false;
	}
	outPascal[0] = uBYTE(dest - (outPascal + 1));
	return true;
}

// On success the caller owns the new handle, whichever kind the cell had.
bool LanguageValueToTextHandle(const LanguageValue& inCell, MemHandle* outHandle)
{
	*outHandle = nullptr;
	const uBYTE* bytes;
	int32_t length;
	if (GetMacTextBytes(inCell, &bytes, &length)) {
		MemHandle h = NewMemHandle(length);
		if (!h)
			return false;
		if (length > 0)
			std::memcpy(*h, bytes, size_t(length));
		*outHandle = h;
		return true;
	}
	if (inCell.fKind != lkUnicodeText)
		return false;
	VString text;
	VInlineString::GetString(CellBytes(inCell) + kInlineStringOffset, text);
	// Empty text still yields a handle, of size 0, so that null can stand for failure.
	if (text.IsEmpty()) {
		*outHandle = NewMemHandle(0);
		return *outHandle != nullptr;
	}
	return NewMacTextHandleFromString(text, outHandle) == 0 && *outHandle;
}

bool LanguageValueToPointer(const LanguageValue& inCell, VQzPointer** ioPointer)
{
	// ioPointer must come in null or holding a counted reference. That reference is released
	// first, even if the cell then proves to be of the wrong kind.
	if (*ioPointer) {
		(*ioPointer)->Release();
		*ioPointer = nullptr;
	}
	if (inCell.fKind == lkPointer) {
		*ioPointer = static_cast<VQzPointer*>(RetainRefCountable(GetCellReference(inCell)));
		return true;
	}
	if (inCell.fKind == lkPointerRecord) {
		MemHandle record = GetCellHandle(inCell, kReferenceOffset);
		// A missing or short record counts as a null pointer, not as an error: the result is true
		// with *ioPointer left null.
		if (record && GetMemHandleSize(record) >= kPointerRecordSize)
			*ioPointer = MakePointerToVariable(*record);
		return true;
	}
	return false;
}

// Counts UTF-16 units when inUnicode is set and Mac bytes otherwise, so the two modes can give
// different lengths for the same text.
int32_t GetTextLength(const LanguageValue& inCell, int32_t* outLength, bool inUnicode)
{
	*outLength = 0;
	if (!IsTextKind(inCell.fKind))
		return kLvWrongKind;
	if (inUnicode || inCell.fKind == lkUnicodeText) {
		VString text;
		if (!LanguageValueToString(inCell, text))
			return kLvNoMemory;
		if (inUnicode) {
			*outLength = text.GetLength();
			return kLvOK;
		}
		// The Mac length of Unicode text is found by converting it and measuring the temporary
		// handle, so this query allocates and can run out of memory.
		MemHandle h = nullptr;
		if (NewMacTextHandleFromString(text, &h) != 0)
			return kLvNoMemory;
		*outLength = GetMemHandleSize(h);
		DisposeMemHandle(h);
		return kLvOK;
	}
	const uBYTE* bytes;
	GetMacTextBytes(inCell, &bytes, outLength);
	return kLvOK;
}

// --- Makers

void SetLanguageValueFromString(const VString& inString, LanguageValue& outCell)
{
	// The cell is initialised, not assigned: whatever it held is overwritten without being
	// released, so it must own nothing on entry.
	outCell.fKind = lkUnicodeText;
	VInlineString::InitFromString(CellBytes(outCell) + kInlineStringOffset, inString);
}

// --- Conversions

bool ConvertLanguageValue(const LanguageValue& inSource, LanguageValue& ioDest, bool inAllowBoolean, bool inAllowCut)
{
	// The destination's kind picks the conversion, so ioDest must already be a valid cell of that
	// kind; most cases release or reuse what it holds.
	uBYTE source = inSource.fKind;
	uBYTE dest = ioDest.fKind;
	// An undefined source resets the destination within its own kind. Arrays, kind 12 and kinds
	// above lkCollection are left out and go through the switch below.
	if (source == lkUndefined && !IsArrayKind(dest) && dest != lkUndefined && dest != 12 && dest <= lkCollection) {
		ResetLanguageValue(ioDest);
		return true;
	}
	switch (dest) {
		case lkReal: {
			double v;
			// Dates are refused although LanguageValueToReal could read them. A time skips the
			// reader as well but is then accepted as its raw count.
			if (source == lkDate || source == lkTime || !LanguageValueToReal(inSource, &v, inAllowBoolean)) {
				if (source != lkTime)
					return false;
				v = CellGet<int32_t>(&inSource, kValueOffset);
			}
			CellSet<double>(&ioDest, kValueOffset, v);
			return true;
		}
		case lkInteger: {
			int16_t v;
			// The integer reader refuses times, so the count is taken here and cut to 16 bits.
			if (source == lkTime)
				v = int16_t(CellGet<int32_t>(&inSource, kValueOffset));
			else if (!LanguageValueToInteger(inSource, &v, inAllowBoolean))
				return false;
			CellSet<int16_t>(&ioDest, kValueOffset, v);
			return true;
		}
		// Both kinds keep a 32-bit value at the same offset, and LanguageValueToLong reads either,
		// so one case serves both.
		case lkLongInteger:
		case lkTime: {
			int32_t v;
			if (!LanguageValueToLong(inSource, &v, inAllowBoolean))
				return false;
			CellSet<int32_t>(&ioDest, kValueOffset, v);
			return true;
		}
		case lkInt64: {
			int64_t v;
			if (source == lkTime)
				v = CellGet<int32_t>(&inSource, kValueOffset);
			else if (!LanguageValueToInt64(inSource, &v, inAllowBoolean))
				return false;
			CellSet<int64_t>(&ioDest, kValueOffset, v);
			return true;
		}
		case lkBoolean: {
			bool v;
			// A time counts as a number here and so needs the same permission as the numeric
			// kinds.
			if (source == lkTime && inAllowBoolean)
				v = CellGet<int32_t>(&inSource, kValueOffset) != 0;
			else if (!LanguageValueToBoolean(inSource, &v, inAllowBoolean))
				return false;
			ioDest.fPayload[0] = v ? 1 : 0;
			return true;
		}
		case lkPascalText:
			return IsTextKind(source) && LanguageValueToPascal(inSource, ioDest.fPayload, 256, inAllowCut);
		case lkFixedPascalText: {
			// The width belongs to the destination and stays as it is. A width of 20 gives a
			// capacity of 21 with the length byte; the clamp keeps an odd stored width within what
			// a Pascal string can hold.
			int32_t width = std::clamp<int32_t>(CellGet<int16_t>(&ioDest, kFixedWidthOffset), 0, 255);
			return IsTextKind(source) && LanguageValueToPascal(inSource, CellBytes(ioDest) + kFixedTextOffset, width + 1, inAllowCut);
		}
		case lkTextHandle: {
			if (source == lkTextHandle)
				return AssignLanguageValue(inSource, ioDest);
			MemHandle h = nullptr;
			if (!IsTextKind(source) || !LanguageValueToTextHandle(inSource, &h))
				return false;
			// The old text is freed only once the new handle exists, so a failed conversion leaves
			// the destination untouched.
			FreeLanguageValueContents(ioDest);
			SetTextHandlePayload(h, CellBytes(ioDest) + kTextLengthOffset);
			return true;
		}
		case lkUnicodeText: {
			if (source == lkUnicodeText)
				return AssignLanguageValue(inSource, ioDest);
			VString text;
			if (!IsTextKind(source) || !LanguageValueToString(inSource, text))
				return false;
			// The cell already holds a string, hence an assignment and not the InitFromString used
			// for fresh cells.
			VInlineString::AssignFromString(CellBytes(ioDest) + kInlineStringOffset, text);
			return true;
		}
		case lkPointerRecord: {
			if (source == lkPointerRecord)
				return AssignLanguageValue(inSource, ioDest);
			MemHandle record = GetCellHandle(ioDest, kReferenceOffset);
			if (source == lkNull) {
				DisposeMemHandle(record);
				SetCellHandle(ioDest, kReferenceOffset, nullptr);
				return true;
			}
			if (source != lkPointer)
				return false;
			// An existing record is reused and grown if it is too short. A record made here
			// already has the full size, so the resize below can fail only for one the cell owns,
			// and no new handle is lost.
			if (!record && !(record = NewMemHandle(kPointerRecordSize)))
				return false;
			if (GetMemHandleSize(record) < kPointerRecordSize && SetMemHandleSize(record, kPointerRecordSize) != 0)
				return false;
			MakePointerRecord(static_cast<VQzPointer*>(GetCellReference(inSource)), *record);
			SetCellHandle(ioDest, kReferenceOffset, record);
			return true;
		}
		case lkPointer: {
			if (source == lkPointer)
				return AssignLanguageValue(inSource, ioDest);
			if (source == lkNull || source == lkPointerRecord) {
				// The pointer must start as null because LanguageValueToPointer releases what it
				// finds there. The reference it returns passes to the cell without another retain;
				// a null source stores null.
				VQzPointer* pointer = nullptr;
				if (source == lkPointerRecord)
					LanguageValueToPointer(inSource, &pointer);
				if (IRefCountable* old = GetCellReference(ioDest))
					old->Release();
				SetCellReference(ioDest, pointer);
				return true;
			}
			return false;
		}
		// These kinds accept their own kind or null, which resets them; nothing else is converted.
		case lkPicture:
		case lkObject:
		case lkCollection:
			if (source == dest)
				return AssignLanguageValue(inSource, ioDest);
			if (source == lkNull) {
				ResetLanguageValue(ioDest);
				return true;
			}
			return false;
		// Text arrays convert among themselves element by element, whatever the text form, and the
		// pointer arrays below do the same within their own family.
		case lkTextArray:
		case lkFixedTextArray:
		case lkUnicodeTextArray:
			if (source == dest)
				return AssignLanguageValue(inSource, ioDest);
			if (source == lkTextArray || source == lkFixedTextArray || source == lkUnicodeTextArray)
				return CopyArrayElementsAcross(inSource, ioDest) == kLvOK;
			return false;
		case lkPointerRecordArray:
		case lkPointerArray:
			if (source == dest)
				return AssignLanguageValue(inSource, ioDest);
			if (source == lkPointerRecordArray || source == lkPointerArray)
				return CopyArrayElementsAcross(inSource, ioDest) == kLvOK;
			return false;
		default:
			// An undefined destination, kind 12 and kinds above lkCollection have no type to
			// defend, so they take the source as it is. The remaining kinds accept only their own.
			if (dest == lkUndefined || dest == 12 || dest > lkCollection)
				return AssignLanguageValue(inSource, ioDest);
			return source == dest && AssignLanguageValue(inSource, ioDest);
	}
}

bool ConvertLanguageValueToKind(const LanguageValue& inSource, LanguageValue& outDest, uBYTE inKind, int32_t inWidth, int32_t inFlags)
{
	// outDest is overwritten without being freed, so it must own nothing. Its kind also carries
	// the result: every branch that makes nothing leaves it undefined, and the last line turns
	// that into false.
	outDest.fKind = lkUndefined;
	uBYTE source = inSource.fKind;
	const bool numbersAndBooleans = (inFlags & kConvertNumbersAndBooleans) != 0;
	// Fixed text of another width is not the same kind for this purpose: width 10 asked for as
	// width 20 goes through the general conversion at the end.
	if (source == inKind && !(inKind == lkFixedPascalText && CellGet<int16_t>(&inSource, kFixedWidthOffset) != inWidth)) {
		if (!AssignLanguageValue(inSource, outDest))
			ClearLanguageValue(outDest);
	} else if ((source == lkTime && inKind == lkBoolean) || (source == lkBoolean && inKind == lkTime)) {
		// Neither is made from the other.
	} else if (source == lkBlob && inKind == lkPicture) {
		if (inFlags & 0x10) {
			MemHandle bytes = GetCellHandle(inSource, kBlobHandleOffset);
			outDest.fKind = lkPicture;
			VPicture* picture = nullptr;
			// An empty or missing blob still succeeds and gives a picture cell with a null
			// picture.
			if (bytes && GetMemHandleSize(bytes) > 0) {
				picture = new VPicture;
				picture->EncapsulateBlob(*bytes, VSize(GetMemHandleSize(bytes)));
			}
			SetCellPointer(outDest, picture);
		}
	} else if (source == lkUndefined) {
		// An undefined source gives the starting value of the requested kind, but no array is made
		// from it.
		if (!IsArrayKind(inKind) && InitLanguageValue(inKind, inWidth, outDest) != kLvOK)
			outDest.fKind = lkUndefined;
	} else if (inKind == lkNull) {
		// Made only from the null value itself (handled as the same kind above).
	} else if (IsArrayKind(inKind)) {
		// Arrays convert within the text family or within the pointer family; a single value never
		// becomes an array here.
		bool textArrays = (source == lkTextArray || source == lkFixedTextArray || source == lkUnicodeTextArray) && (inKind == lkTextArray || inKind == lkFixedTextArray || inKind == lkUnicodeTextArray);
		bool pointerArrays = (source == lkPointerRecordArray || source == lkPointerArray) && (inKind == lkPointerRecordArray || inKind == lkPointerArray);
		if ((textArrays || pointerArrays) && MakeLanguageArrayValue(outDest, inKind, inWidth, 0) == kLvOK) {
			if (CopyArrayElementsAcross(inSource, outDest) != kLvOK)
				ClearLanguageValue(outDest);
		}
	} else {
		bool numberOrBoolean = IsNumericKind(source) || source == lkBoolean;
		bool toNumberOrBoolean = IsNumericKind(inKind) || inKind == lkBoolean;
		// True when exactly one side is a boolean: long integer to boolean crosses and needs the
		// flag, long integer to real does not.
		bool crossesBoolean = numberOrBoolean && toNumberOrBoolean && (source == lkBoolean) != (inKind == lkBoolean);
		if ((!crossesBoolean || numbersAndBooleans) && InitLanguageValue(inKind, inWidth, outDest) == kLvOK) {
			if (!ConvertLanguageValue(inSource, outDest, numbersAndBooleans, true))
				ClearLanguageValue(outDest);
		}
	}
	return outDest.fKind != lkUndefined;
}

// Conversion is tried first, then retyping if allowed, and otherwise the kinds are reported as
// wrong. With kStoreMove the source ends up undefined on every path, including failure, so the
// caller must not use or free it afterwards.
int32_t StoreLanguageValue(LanguageValue& ioDest, LanguageValue& ioSource, bool inAllowRetyping, int32_t inFlags)
{
	const bool move = (inFlags & kStoreMove) != 0;
	uBYTE kind = ioSource.fKind;
	bool compatible = kind == ioDest.fKind;
	// Fixed-width texts match only when their widths agree; otherwise a plain assignment would
	// bring the source's width into the destination.
	if (compatible && kind == lkFixedTextArray)
		compatible = GetFixedTextStride(ioSource) == GetFixedTextStride(ioDest);
	if (compatible && kind == lkFixedPascalText)
		compatible = CellGet<int16_t>(&ioSource, kFixedWidthOffset) == CellGet<int16_t>(&ioDest, kFixedWidthOffset);
	if (compatible) {
		if (!move)
			return AssignLanguageValueSameKind(ioSource, ioDest) ? kLvOK : kLvNoMemory;
		// A counted object, pointer or collection moved in is a reference of its own even when
		// it is the one already held; a shared handle is the held storage itself.
		bool counted = kind == lkObject || kind == lkPointer || kind == lkCollection;
		if (counted || !LanguageValuesShareStorage(ioSource, ioDest))
			ClearLanguageValue(ioDest);
		CopyLanguageValue(ioSource, ioDest);
		ioSource.fKind = lkUndefined; // the destination owns the storage now
		return kLvOK;
	}
	int32_t result;
	bool taken = false;
	// Cutting is allowed only when retyping is not. If retyping is possible, text too long for a
	// fixed cell makes the conversion fail, and the cell then takes the source's kind instead of
	// losing characters.
	if ((inFlags & kStoreConvert) && ConvertLanguageValue(ioSource, ioDest, (inFlags & kStoreAllowBoolean) != 0, !inAllowRetyping))
		result = kLvOK;
	else if (inAllowRetyping) {
		ClearLanguageValue(ioDest);
		if (move) {
			CopyLanguageValue(ioSource, ioDest);
			ioSource.fKind = lkUndefined;
			taken = true;
			result = kLvOK;
		} else
			result = AssignLanguageValue(ioSource, ioDest) ? kLvOK : kLvNoMemory;
	} else
		result = kLvWrongKind;
	// A converted or refused source still holds its storage, and the move has made that ours to
	// release.
	if (move && !taken) {
		FreeLanguageValueContents(ioSource);
		ioSource.fKind = lkUndefined;
	}
	return result;
}

// --- Text characters

int32_t GetTextCharacter(const LanguageValue& inCell, int32_t inPosition, LanguageValue& outValue, bool inUnicode)
{
	// Like the makers, this overwrites outValue without freeing it. Positions count from 1.
	outValue.fKind = lkUndefined;
	if (!IsTextKind(inCell.fKind))
		return kLvWrongKind;
	if (inUnicode && inCell.fKind == lkUnicodeText) {
		// Read where the cell keeps it; the one-unit text shares the unit's kept buffer.
		const std::u16string_view units = VInlineString::View(CellBytes(inCell) + kInlineStringOffset);
		if (inPosition < 1 || size_t(inPosition) > units.size())
			return kLvOutOfRange;
		const UniChar* const buffer = VString::RetainUnitBuffer(units[size_t(inPosition) - 1]);
		if (!buffer)
			throw std::bad_alloc();
		outValue.fKind = lkUnicodeText;
		VInlineString::InitWithBuffer(CellBytes(outValue) + kInlineStringOffset, buffer, 1);
		return kLvOK;
	}
	// Mac text is converted first, so the position counts UTF-16 units and not the stored bytes.
	if (inUnicode) {
		VString text;
		LanguageValueToString(inCell, text);
		if (inPosition < 1 || inPosition > text.GetLength())
			return kLvOutOfRange;
		SetLanguageValueFromString(VString(text.GetUniChar(inPosition)), outValue);
		return kLvOK;
	}
	// In byte mode the result is set to an empty Pascal text before the range checks, so
	// kLvOutOfRange comes back with an empty text and not with an undefined cell.
	outValue.fKind = lkPascalText;
	outValue.fPayload[0] = 0;
	const uBYTE* bytes;
	int32_t length;
	if (inCell.fKind == lkUnicodeText) {
		VString text;
		LanguageValueToString(inCell, text);
		if (inPosition < 1 || inPosition > text.GetLength())
			return kLvOutOfRange;
		CopyStringToPascal(VString(text.GetUniChar(inPosition)), outValue.fPayload, 3);
		return kLvOK;
	}
	GetMacTextBytes(inCell, &bytes, &length);
	// A zero byte is treated as lying outside the text even when the length covers it.
	if (inPosition < 1 || inPosition > length || bytes[inPosition - 1] == 0)
		return kLvOutOfRange;
	outValue.fPayload[0] = 1;
	outValue.fPayload[1] = bytes[inPosition - 1];
	return kLvOK;
}

int32_t SetTextCharacter(LanguageValue& ioCell, int32_t inPosition, const VString& inReplacement, bool inUnicode)
{
	if (!IsTextKind(ioCell.fKind))
		return kLvWrongKind;
	VString text;
	if (!LanguageValueToString(ioCell, text))
		return kLvNoMemory;
	// The range is checked in UTF-16 units first; byte mode checks again below against the stored
	// bytes, whose number may differ.
	if (inPosition < 1 || inPosition > text.GetLength())
		return kLvOutOfRange;
	if (inReplacement.IsEmpty())
		return kLvEmptyReplacement;
	if (inUnicode || ioCell.fKind == lkUnicodeText)
		text.SetUniChar(inPosition, inReplacement.GetUniChar(1));
	else {
		// Byte mode: the first byte of the replacement's Mac form.
		uBYTE pascal[4];
		CopyStringToPascal(inReplacement, pascal, 3);
		const uBYTE* bytes;
		int32_t length;
		GetMacTextBytes(ioCell, &bytes, &length);
		if (inPosition > length)
			return kLvOutOfRange;
		// The bytes are a view into the cell's own storage, so this write changes the cell in
		// place: position 1 of "cat" with "h" gives "hat". A replacement with no Mac bytes becomes
		// a question mark.
		const_cast<uBYTE*>(bytes)[inPosition - 1] = pascal[0] ? pascal[1] : uBYTE('?');
		return kLvOK;
	}
	// The edited text goes through a temporary Unicode cell back into the cell's own kind. The
	// original is cleared only after that has worked, so a failure leaves it as it was.
	LanguageValue updated;
	SetLanguageValueFromString(text, updated);
	LanguageValue result;
	result.fKind = ioCell.fKind;
	std::memcpy(result.fPayload, ioCell.fPayload, 4); // keeps a fixed text's width
	bool ok = InitLanguageValue(ioCell.fKind, CellGet<int16_t>(&ioCell, kFixedWidthOffset), result) == kLvOK && ConvertLanguageValue(updated, result, false, true);
	ClearLanguageValue(updated);
	if (!ok) {
		ClearLanguageValue(result);
		return kLvNoMemory;
	}
	ClearLanguageValue(ioCell);
	std::memcpy(&ioCell, &result, sizeof(LanguageValue));
	return kLvOK;
}

// --- Text forms

bool NeedsTextFormConversion(const LanguageValue& inCell, bool inToUnicode)
{
	uBYTE kind = inCell.fKind;
	// A two-dimensional array is judged by row 0 alone. The loaded row only borrows the array's
	// storage and is not freed.
	if (kind == lkTwoDimArray && GetArrayHandle(inCell) && GetMemHandleSize(GetArrayHandle(inCell)) >= kArrayRowSize) {
		LanguageValue row;
		LoadRow(GetArrayElementAddress(inCell, 0), row);
		return NeedsTextFormConversion(row, inToUnicode);
	}
	if (inToUnicode)
		return kind == lkPascalText || kind == lkTextHandle || kind == lkFixedPascalText || kind == lkTextArray || kind == lkFixedTextArray;
	return kind == lkUnicodeText || kind == lkUnicodeTextArray;
}

int32_t ConvertLanguageValueTextForm(LanguageValue& ioCell, bool inToUnicode, bool inFreeOld, bool* outChanged)
{
	// Reset before the early return, so a cell that needs no work reports success and no change.
	if (outChanged)
		*outChanged = false;
	if (!NeedsTextFormConversion(ioCell, inToUnicode))
		return kLvOK;
	uBYTE kind = ioCell.fKind;
	if (kind == lkTwoDimArray) {
		MemHandle rows = GetArrayHandle(ioCell);
		if (!inFreeOld) {
			// The caller keeps the old rows: work on a copy of the row handle.
			MemHandle copy = nullptr;
			if (DuplicateMemHandle(rows, &copy) != 0)
				return kLvNoMemory;
			SetArrayHandle(ioCell, rows = copy);
		}
		int32_t count = GetArrayCount(ioCell);
		// Row 0 exists besides the counted rows, so count + 1 rows are visited. If a row fails,
		// the rows before it stay converted.
		for (int32_t i = 0; i <= count; ++i) {
			LanguageValue row;
			LoadRow(GetArrayElementAddress(ioCell, i), row);
			int32_t err = ConvertLanguageValueTextForm(row, inToUnicode, inFreeOld, nullptr);
			// The element address is looked up again rather than kept across the conversion, which
			// allocates memory.
			StoreRow(row, GetArrayElementAddress(ioCell, i));
			if (err != kLvOK)
				return err;
		}
		if (outChanged)
			*outChanged = true;
		return kLvOK;
	}
	LanguageValue converted;
	// Going back does not restore the first kind: fixed text made Unicode returns as a text
	// handle, and a fixed text array returns as a plain text array.
	uBYTE target = IsArrayKind(kind) ? (inToUnicode ? lkUnicodeTextArray : lkTextArray) : (inToUnicode ? lkUnicodeText : lkTextHandle);
	if (!ConvertLanguageValueToKind(ioCell, converted, target, 0, 0))
		return kLvNoMemory;
	Replace(ioCell, converted, inFreeOld);
	if (outChanged)
		*outChanged = true;
	return kLvOK;
}

// --- Pointer forms

bool NeedsPointerUpgrade(const LanguageValue& inCell)
{
	// True for cells holding counted pointers, the form that DowngradePointerValue turns into
	// records. For a two-dimensional array, the kind byte at the start of row 0 decides.
	if (inCell.fKind == lkPointer || inCell.fKind == lkPointerArray)
		return true;
	if (inCell.fKind != lkTwoDimArray || !GetArrayHandle(inCell) || GetMemHandleSize(GetArrayHandle(inCell)) < kArrayRowSize)
		return false;
	return GetArrayElementAddress(inCell, 0)[0] == lkPointerArray;
}

namespace {

int32_t ConvertPointerForm(LanguageValue& ioCell, bool inUpgrade, bool inFreeOld, bool* outChanged)
{
	// One routine serves both directions: inUpgrade makes counted pointers out of records, and
	// without it records are made out of counted pointers.
	uBYTE kind = ioCell.fKind;
	uBYTE from = inUpgrade ? lkPointerRecord : lkPointer;
	uBYTE fromArray = inUpgrade ? lkPointerRecordArray : lkPointerArray;
	if (kind == lkTwoDimArray) {
		if (!GetArrayHandle(ioCell))
			return kLvOK;
		int32_t count = GetArrayCount(ioCell);
		for (int32_t i = 0; i <= count; ++i) {
			LanguageValue row;
			LoadRow(GetArrayElementAddress(ioCell, i), row);
			// Each row is tested on its own, so rows of other kinds pass through unchanged.
			if (row.fKind != fromArray)
				continue;
			int32_t err = ConvertPointerForm(row, inUpgrade, inFreeOld, outChanged);
			StoreRow(row, GetArrayElementAddress(ioCell, i));
			if (err != kLvOK)
				return err;
		}
		return kLvOK;
	}
	if (kind != from && kind != fromArray)
		return kLvOK;
	LanguageValue converted;
	if (kind == from) {
		// ConvertLanguageValue reads the destination's kind and whatever it already holds, so both
		// must be set up before the call.
		converted.fKind = inUpgrade ? lkPointer : lkPointerRecord;
		SetCellPointer(converted, nullptr);
		if (!ConvertLanguageValue(ioCell, converted, false, false)) {
			ClearLanguageValue(converted);
			return kLvNoMemory;
		}
	} else {
		uBYTE target = inUpgrade ? lkPointerArray : lkPointerRecordArray;
		int32_t count = GetArrayCount(ioCell);
		// Kind 20 arrays are made directly: the maker turns that kind into 41.
		int64_t bytes = GetArrayHandleBytes(target, 0, count);
		MemHandle h = bytes <= INT32_MAX ? NewMemHandleFilled(int32_t(bytes), 0) : nullptr;
		if (!h)
			return kLvNoMemory;
		converted.fKind = target;
		SetArrayCount(converted, count);
		SetArrayHandle(converted, h);
		SetArrayCurrent(converted, GetArrayCurrent(ioCell));
		// Element 0 is not converted and keeps the zero fill of the new block.
		for (int32_t i = 1; i <= count; ++i) {
			uBYTE* fromElement = GetArrayElementAddress(ioCell, i);
			uBYTE* toElement = GetArrayElementAddress(converted, i);
			if (inUpgrade)
				CellSet<IRefCountable*>(toElement, 0, MakePointerToVariable(fromElement));
			else
				MakePointerRecord(static_cast<VQzPointer*>(CellGet<IRefCountable*>(fromElement, 0)), toElement);
		}
	}
	Replace(ioCell, converted, inFreeOld);
	if (outChanged)
		*outChanged = true;
	return kLvOK;
}

} // namespace

int32_t UpgradeLegacyPointerValue(LanguageValue& ioCell, bool inFreeOld, bool* outChanged)
{
	// The flag is cleared here and not in ConvertPointerForm, which calls itself for each row and
	// would otherwise wipe out a change reported by an earlier one.
	if (outChanged)
		*outChanged = false;
	return ConvertPointerForm(ioCell, true, inFreeOld, outChanged);
}

int32_t DowngradePointerValue(LanguageValue& ioCell, bool inFreeOld, bool* outChanged)
{
	if (outChanged)
		*outChanged = false;
	return ConvertPointerForm(ioCell, false, inFreeOld, outChanged);
}

// --- Extended reals

double ConvertExtended80ToDouble(const uBYTE inExtended[10])
{
	// The ten bytes are big-endian: a sign bit, a 15-bit exponent biased by 16383, and a 64-bit
	// mantissa whose top bit is the integer part. For 1.0 the exponent is 16383 and the mantissa
	// 2^63, and scaling by 2^-63 gives 1.
	const bool negative = (inExtended[0] & 0x80) != 0;
	const int exponent = ((inExtended[0] & 0x7F) << 8) | inExtended[1];
	uint64_t mantissa = 0;
	for (int i = 2; i < 10; ++i)
		mantissa = (mantissa << 8) | inExtended[i];
	// With the highest exponent, the shift drops the integer bit: nothing left means infinity,
	// anything else is not a number.
	double value;
	if (exponent == 0 && mantissa == 0)
		value = 0.0;
	else if (exponent == 0x7FFF)
		value = (mantissa << 1) == 0 ? HUGE_VAL : std::numeric_limits<double>::quiet_NaN();
	else
		value = std::ldexp(double(mantissa), exponent - 16383 - 63);
	// The sign is applied last, so negative zero and negative infinity keep theirs.
	return negative ? -value : value;
}

// The inverse of ConvertExtended80ToDouble. A double's 53 significant bits fit into the 64-bit
// mantissa, so finite values are stored exactly.
void ConvertDoubleToExtended80(double inValue, uBYTE outExtended[10])
{
	std::memset(outExtended, 0, 10);
	int exponent = 0;
	uint64_t mantissa = 0;
	const bool negative = std::signbit(inValue);
	if (std::isnan(inValue)) {
		exponent = 0x7FFF;
		mantissa = 0xC000000000000000ull;
	} else if (std::isinf(inValue)) {
		exponent = 0x7FFF;
		mantissa = 0x8000000000000000ull;
	} else if (inValue != 0.0) {
		int e;
		double fraction = std::frexp(std::fabs(inValue), &e); // in [0.5, 1)
		// A fraction of at least 0.5 and below 1, times 2^64, always sets the top bit and still
		// fits in 64 bits. For 2.5, frexp gives 0.625 and 2, so the bytes begin 40 00 A0.
		mantissa = uint64_t(std::ldexp(fraction, 64));
		exponent = e - 1 + 16383;
	}
	outExtended[0] = uBYTE((negative ? 0x80 : 0) | ((exponent >> 8) & 0x7F));
	outExtended[1] = uBYTE(exponent);
	// Filled from the last byte backwards, which puts the most significant byte first.
	for (int i = 9; i >= 2; --i) {
		outExtended[i] = uBYTE(mantissa);
		mantissa >>= 8;
	}
}

bool ConvertExtended80HandleToDoubles(MemHandle* ioHandle)
{
	if (!*ioHandle)
		return true;
	// Leftover bytes that do not make a whole number are dropped: 25 bytes give 2 doubles in 16
	// bytes.
	int32_t count = GetMemHandleSize(*ioHandle) / 10;
	MemHandle h = NewMemHandle(count * 8);
	if (!h)
		return false;
	for (int32_t i = 0; i < count; ++i)
		CellSet<double>(*h, i * 8, ConvertExtended80ToDouble(reinterpret_cast<const uBYTE*>(**ioHandle) + i * 10));
	// The old handle is disposed of only after everything is converted, so a failed allocation
	// leaves the caller's data in place.
	DisposeMemHandle(*ioHandle);
	*ioHandle = h;
	return true;
}

bool ConvertDoubleHandleToExtended80(MemHandle* ioHandle)
{
	if (!*ioHandle)
		return true;
	int32_t count = GetMemHandleSize(*ioHandle) / 8;
	// Each number grows from 8 to 10 bytes, so a large block could exceed the 32-bit handle size.
	if (int64_t(count) * 10 > INT32_MAX)
		return false;
	MemHandle h = NewMemHandle(count * 10);
	if (!h)
		return false;
	for (int32_t i = 0; i < count; ++i)
		ConvertDoubleToExtended80(CellGet<double>(**ioHandle, i * 8), reinterpret_cast<uBYTE*>(*h) + i * 10);
	DisposeMemHandle(*ioHandle);
	*ioHandle = h;
	return true;
}

// --- Text payloads

void SetTextHandlePayload(MemHandle inHandle, void* outPayload)
{
	// The payload takes over the handle. Outside non-Roman scripts, longer text is cut to the
	// limit before it is stored.
	int32_t size = GetMemHandleSize(inHandle);
	if (inHandle && size > kMaxTextHandleBytes && !IsNonRomanScript()) {
		(void)SetMemHandleSize(inHandle, kMaxTextHandleBytes); // shrinking never fails
		size = kMaxTextHandleBytes;
	}
	CellSet<MemHandle>(outPayload, 2, inHandle);
	// A size above the limit is written as -1, which sends GetMacTextBytes to the handle's size:
	// 12 bytes store 12, while 40000 bytes in a non-Roman script store -1.
	const int16_t length = !inHandle  ? 0
		: size <= kMaxTextHandleBytes ? int16_t(size)
									  : -1;
	CellSet<int16_t>(outPayload, 0, length);
}

namespace {

// The lengths kept from two runs under the 32000-byte rule.
void CutTwoRuns(int32_t* ioFirst, int32_t* ioSecond)
{
	*ioFirst = std::max(*ioFirst, 0);
	*ioSecond = std::max(*ioSecond, 0);
	if (IsNonRomanScript())
		return;
	// The first run has priority: 30000 and 5000 bytes keep 30000 and 2000. The sum is taken in 64
	// bits so that two large lengths cannot overflow.
	if (*ioFirst >= kMaxTextHandleBytes) {
		*ioFirst = kMaxTextHandleBytes;
		*ioSecond = 0;
	} else if (*ioFirst + int64_t(*ioSecond) > kMaxTextHandleBytes)
		*ioSecond = kMaxTextHandleBytes - *ioFirst;
}

} // namespace

bool NewTextHandlePayload(const void* inFirst, const void* inSecond, int32_t inFirstLength, int32_t inSecondLength, void* outPayload)
{
	CutTwoRuns(&inFirstLength, &inSecondLength);
	// The payload is made empty first, without freeing a previous handle, so it must own nothing
	// on entry. Any failure below leaves it a valid empty text.
	CellSet<int16_t>(outPayload, 0, 0);
	CellSet<MemHandle>(outPayload, 2, nullptr);
	int64_t total = int64_t(inFirstLength) + inSecondLength;
	if (total == 0)
		return true;
	if (total > INT32_MAX)
		return false;
	MemHandle h = NewMemHandle(int32_t(total));
	if (!h)
		return false;
	if (inFirstLength)
		std::memcpy(*h, inFirst, size_t(inFirstLength));
	if (inSecondLength)
		std::memcpy(*h + inFirstLength, inSecond, size_t(inSecondLength));
	SetTextHandlePayload(h, outPayload);
	return true;
}

bool ResizeTextHandlePayload(void* ioPayload, int32_t inLength)
{
	// Unlike NewTextHandlePayload, this works on a live payload and reuses its handle. If memory
	// runs out, the stored handle and length stay unchanged.
	MemHandle h = CellGet<MemHandle>(ioPayload, 2);
	if (inLength < 1) {
		DisposeMemHandle(h);
		CellSet<MemHandle>(ioPayload, 2, nullptr);
		CellSet<int16_t>(ioPayload, 0, 0);
		return true;
	}
	if (h ? SetMemHandleSize(h, inLength) != 0 : !(h = NewMemHandle(inLength)))
		return false;
	CellSet<MemHandle>(ioPayload, 2, h);
	CellSet<int16_t>(ioPayload, 0, inLength <= kMaxTextHandleBytes ? int16_t(inLength) : int16_t(-1));
	return true;
}

bool SetTextPayloadFromTwoRuns(void* ioPayload, const void* inFirst, const void* inSecond, int32_t inFirstLength, int32_t inSecondLength)
{
	CutTwoRuns(&inFirstLength, &inSecondLength);
	int64_t total = int64_t(inFirstLength) + inSecondLength;
	if (total > INT32_MAX || !ResizeTextHandlePayload(ioPayload, int32_t(total)))
		return false;
	// Read after the resize, which may have created the handle or, for a total of 0, removed it.
	MemHandle h = CellGet<MemHandle>(ioPayload, 2);
	if (h) {
		std::memmove(*h, inFirst, size_t(inFirstLength));
		if (inSecondLength)
			std::memmove(*h + inFirstLength, inSecond, size_t(inSecondLength));
	}
	return true;
}

// The single-run form: a negative length counts as empty, and the same cutting rule applies.
bool SetTextPayloadBytes(void* ioPayload, const void* inBytes, int32_t inLength)
{
	return SetTextPayloadFromTwoRuns(ioPayload, inBytes, nullptr, inLength, 0);
}

bool CopyTextPayloadBytes(void* ioDest, const void* inSource)
{
	MemHandle source = CellGet<MemHandle>(inSource, 2);
	// Both payloads name the same handle, so the bytes already agree.
	if (source && source == CellGet<MemHandle>(ioDest, 2))
		return true;
	int16_t length = CellGet<int16_t>(inSource, 0);
	// The same reading of the length as in GetMacTextBytes: negative means the whole handle,
	// otherwise the smaller of length and size.
	int32_t bytes = !source ? 0 : (length < 0 ? GetMemHandleSize(source) : std::min<int32_t>(length, GetMemHandleSize(source)));
	if (bytes == 0) {
		DisposeTextPayload(ioDest);
		return true;
	}
	// Copy aside: resizing the destination must not disturb the source.
	std::vector<uBYTE> copy(reinterpret_cast<const uBYTE*>(*source), reinterpret_cast<const uBYTE*>(*source) + bytes);
	return SetTextPayloadBytes(ioDest, copy.data(), bytes);
}

// Leaves a valid empty payload, which ResizeTextHandlePayload can fill again.
void DisposeTextPayload(void* ioPayload)
{
	DisposeMemHandle(CellGet<MemHandle>(ioPayload, 2));
	CellSet<MemHandle>(ioPayload, 2, nullptr);
	CellSet<int16_t>(ioPayload, 0, 0);
}

void SetTextPayloadFromPascal(const uBYTE* inPascal, LanguageValue& ioCell)
{
	// A fixed cell keeps its kind and width and has the text cut to fit; a cell of another kind is
	// turned into a text handle.
	if (ioCell.fKind == lkFixedPascalText) {
		int32_t width = std::clamp<int32_t>(CellGet<int16_t>(&ioCell, kFixedWidthOffset), 0, 255);
		BytesToPascal(inPascal + 1, inPascal[0], CellBytes(ioCell) + kFixedTextOffset, width + 1, true);
		return;
	}
	// The cell is cleared before the text is read, so inPascal must not point into it.
	ClearLanguageValue(ioCell);
	ioCell.fKind = lkTextHandle;
	std::memset(ioCell.fPayload, 0, 10);
	// If the allocation fails, the cell remains an empty text, since the payload is emptied first.
	NewTextHandlePayload(inPascal + 1, nullptr, inPascal[0], 0, CellBytes(ioCell) + kTextLengthOffset);
}

void CutPascalText(uBYTE* ioPascal, int32_t inLength)
{
	// Shorter strings are left alone, while one of exactly inLength bytes still goes through
	// CutPascalString.
	if (ioPascal[0] >= inLength)
		CutPascalString(ioPascal, inLength);
}

bool CopyBytesToPascal(const void* inBytes, int32_t inCount, uBYTE* outPascal, int32_t inCapacity, bool inAllowCut)
{
	// A negative count is raised to 0, because the size_t conversion in BytesToPascal would turn
	// it into a huge length. A capacity of 32 leaves room for 31 bytes of text.
	return BytesToPascal(static_cast<const uBYTE*>(inBytes), std::max(inCount, 0), outPascal, inCapacity, inAllowCut);
}
