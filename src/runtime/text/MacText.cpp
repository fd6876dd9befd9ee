/*
 * Converts texts between UTF-16 and the Mac byte forms (byte runs, Pascal strings, memory
 * handles), and compares or cuts Mac texts. The conversion loops advance a source and a
 * destination pointer; the functions here choose the room and then take the length from how far
 * the destination moved. Unless a caller passes a converter, the application's is used, so its
 * tables decide how the bytes are read. A text too long for a Pascal string or a handle is cut
 * without an error.
 */
#include "runtime/text/MacText.h"

#include "platform/base/VIntlMgr.h"

#include <algorithm>
#include <array>

using namespace ulmo;

bool ConvertMacTextToString(const void* inBytes, int32_t inLength, VString& outString, const VUniToMacConverter* inConverter)
{
	if (!inBytes || inLength <= 0) {
		outString.Clear();
		return true;
	}
	// Every character takes at least one byte, so the length in bytes is room enough.
	UniChar* dest = outString.GetCPointerForWrite(inLength);
	if (!dest) {
		outString.Clear();
		return false;
	}
	const auto* source = static_cast<const uBYTE*>(inBytes);
	UniChar* cursor = dest;
	bool done = ConvertMacCharsToUnicode(inConverter, source, cursor, dest + inLength, inLength);
	// The string's length comes from the units written, which can be fewer than the bytes: a
	// two-byte character and one letter are 3 bytes but 2 units.
	if (!outString.Validate(VIndex(cursor - dest))) {
		outString.Clear();
		return false;
	}
	return done;
}

bool CopyMacTextToString(const void* inBytes, int32_t inLength, VString& outString)
{
	return ConvertMacTextToString(inBytes, inLength, outString, GetApplicationConverter());
}

void UniCharsToPascal(const UniCharRun& inRun, uBYTE* outPascal, int32_t inSize)
{
	if (inSize <= 0)
		return;
	inSize = std::min(inSize, 256); // the length byte counts at most 255
	outPascal[0] = 0;
	if (!inRun.fChars || inRun.fCount <= 0)
		return;
	const UniChar* source = inRun.fChars;
	uBYTE* dest = outPascal + 1;
	// The end counts the length byte too, so a size of 1 leaves no room for text. The length is
	// stored last, from what really fitted.
	ConvertUnicodeToMac(GetApplicationConverter(), source, dest, outPascal + inSize, inRun.fCount);
	outPascal[0] = uBYTE(dest - (outPascal + 1));
}

void CopyStringToPascal(const VString& inString, uBYTE* outPascal, int32_t inSize)
{
	UniCharsToPascal(UniCharRun{ inString.GetLength(), inString.GetCPointer() }, outPascal, inSize);
}

// Empty input, or input that yields no byte, gives 0 with a null handle, so callers must test the
// handle as well as the result.
int32_t ConvertTextToMacHandle(const UniChar* inChars, int32_t inCount, int32_t inLimit, MemHandle* outHandle)
{
	*outHandle = nullptr;
	if (!inChars || inCount <= 0)
		return 0;
	// A unit takes at most two bytes, so this room is ample unless the limit cuts it: 3 units ask
	// for 22 bytes, while 10000 units ask for 40010 and get 32000 under the limit
	// kMaxTextHandleBytes.
	int64_t room = std::min<int64_t>(4 * int64_t(inCount) + 10, std::max(inLimit, 0));
	MemHandle h = NewMemHandle(int32_t(room));
	if (!h)
		return kMacTextNoMemory;
	const UniChar* source = inChars;
	auto* begin = reinterpret_cast<uBYTE*>(*h);
	uBYTE* dest = begin;
	ConvertUnicodeToMac(GetApplicationConverter(), source, dest, begin + room, inCount);
	int32_t written = int32_t(std::min<int64_t>(dest - begin, kMaxTextHandleBytes));
	if (written == 0) {
		DisposeMemHandle(h);
		return 0;
	}
	(void)SetMemHandleSize(h, written); // shrinking never fails
	*outHandle = h;
	return 0;
}

int32_t ConvertStringToMacHandle(VString inString, int32_t inLimit, MemHandle* outHandle)
{
	return ConvertTextToMacHandle(inString.IsEmpty() ? nullptr : inString.GetCPointer(), inString.GetLength(), inLimit, outHandle);
}

int32_t NewMacTextHandleFromString(const VString& inString, MemHandle* outHandle)
{
	return ConvertStringToMacHandle(inString, kMaxTextHandleBytes, outHandle);
}

int32_t UniCharsToNewMacTextHandle(const UniCharRun& inRun, MemHandle* outHandle)
{
	return ConvertTextToMacHandle(inRun.fChars, inRun.fCount, kMaxTextHandleBytes, outHandle);
}

int32_t SetMacTextHandleFromString(const VString& inString, int32_t inLimit, MemHandle inHandle)
{
	if (!inHandle)
		return kMacTextNoMemory;
	if (inString.IsEmpty())
		return SetMemHandleSize(inHandle, 0) == 0 ? 0 : kMacTextNoMemory;
	int32_t room = int32_t(std::min<int64_t>(4 * int64_t(inString.GetLength()) + 10, kMaxTextHandleBytes));
	if (SetMemHandleSize(inHandle, room) != 0)
		return kMacTextNoMemory;
	const UniChar* source = inString.GetCPointer();
	auto* begin = reinterpret_cast<uBYTE*>(*inHandle);
	uBYTE* dest = begin;
	ConvertUnicodeToMac(GetApplicationConverter(), source, dest, begin + room - 1, inString.GetLength());
	(void)SetMemHandleSize(inHandle, int32_t(dest - begin)); // shrinking never fails
	return 0;
}

void CutPascalString(uBYTE* ioPascal, int32_t inMaxLength)
{
	inMaxLength = std::clamp(inMaxLength, 0, 255);
	if (ioPascal[0] <= inMaxLength)
		return;
	// A one-byte set can be cut at any byte, so the length byte alone changes and the bytes after
	// it stay.
	if (!IsNonRomanScript() || !GetApplicationConverter()->IsTwoByte()) {
		ioPascal[0] = uBYTE(inMaxLength);
		return;
	}
	// Through UTF-16 and back: only whole characters come back.
	VString text;
	CopyMacTextToString(ioPascal + 1, ioPascal[0], text);
	// The size counts the length byte too. For a letter and a two-byte character cut to 2, the
	// size is 3: the letter fits, the pair needs two bytes where one is left, and the length
	// becomes 1.
	CopyStringToPascal(text, ioPascal, inMaxLength + 1);
}

uint32_t GetMacCharCode(const uBYTE* inBytes, int32_t inByteCount)
{
	if (inByteCount <= 0)
		return 0;
	VUniToMacConverter* converter = GetApplicationConverter();
	if (!IsNonRomanScript() || inBytes[0] < 0x80 || !converter->IsTwoByte())
		return inBytes[0];
	// The first 256 bytes of a two-byte table's body flag the lead bytes.
	const bool lead = converter->GetData()->fPrimaryToUnicode[VConverterData::kTableHeaderSize + inBytes[0]] != 0;
	if (lead && inByteCount < 2)
		return 0; // the character needs more bytes than there are
	const uBYTE* source = inBytes;
	UniChar unit = 0;
	UniChar* dest = &unit;
	ConvertMacCharsToUnicode(converter, source, dest, dest + 1, lead ? 2 : 1);
	if (dest != &unit + 1)
		return 0;
	return lead ? (uint32_t(inBytes[0]) << 8) | inBytes[1] : inBytes[0];
}

namespace {

int32_t MapCompareResult(CompareResult inResult)
{
	return inResult == CR_SMALLER ? 2 : (inResult == CR_BIGGER ? 1 : 0);
}

CompareResult CompareTexts(std::u16string_view inText1, std::u16string_view inText2, bool inLike)
{
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	if (inLike) {
		// The second text is the pattern; a match counts as equal.
		if (collator->EqualString_Like(inText1, inText2, false))
			return CR_EQUAL;
		CompareResult r = collator->CompareString(inText1, inText2, false);
		// A failed match must not come out as equal, so texts the collator finds equal here count
		// as smaller.
		return r == CR_EQUAL ? CR_SMALLER : r;
	}
	return collator->CompareString(inText1, inText2, true);
}

} // namespace

// Converts both texts into stack buffers of 512 units and goes through strings only when one does
// not fit: 512 one-byte characters fit, 513 do not. A null text counts as empty.
int32_t CompareMacTexts(const void* inBytes1, const void* inBytes2, int32_t inLength1, int32_t inLength2, bool inLike)
{
	VUniToMacConverter* converter = GetApplicationConverter();
	std::array<UniChar, 512> buffer1, buffer2;
	const auto* source1 = static_cast<const uBYTE*>(inBytes1);
	const auto* source2 = static_cast<const uBYTE*>(inBytes2);
	UniChar* end1 = buffer1.data();
	UniChar* end2 = buffer2.data();
	inLength1 = source1 ? std::max(inLength1, 0) : 0;
	inLength2 = source2 ? std::max(inLength2, 0) : 0;
	bool fits1 = ConvertMacCharsToUnicode(converter, source1, end1, buffer1.data() + buffer1.size(), inLength1);
	bool fits2 = ConvertMacCharsToUnicode(converter, source2, end2, buffer2.data() + buffer2.size(), inLength2);
	if (fits1 && fits2)
		return MapCompareResult(CompareTexts(std::u16string_view(buffer1.data(), size_t(end1 - buffer1.data())), std::u16string_view(buffer2.data(), size_t(end2 - buffer2.data())), inLike));
	VString text1, text2;
	// Starts again from the first byte, as the attempt above moved only its own source pointers.
	ConvertMacTextToString(inBytes1, inLength1, text1, converter);
	ConvertMacTextToString(inBytes2, inLength2, text2, converter);
	return MapCompareResult(CompareTexts(text1.View(), text2.View(), inLike));
}
