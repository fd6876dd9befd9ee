/*
 * Converts stored UTF-8 names and counted UTF-16 strings to VString values and writes the counted
 * form. The two readers take the same steps, one over a chunk stream and one over a body already
 * in memory. A rule changed in one must change in the other and in the writer, or written strings
 * no longer read back.
 */
#include "forms/layout/LayoutKindBytes.h"

using namespace ulmo;

void SetStringFromStoredUTF8(std::span<const uint8_t> inBytes, VString& outText)
{
	// Widened on the stack, then copied into a buffer of exactly the count: the string's
	// write-in-place calls would check the buffer's owner and scan the units for surrogates
	// again, which costs more than the widening itself.
	constexpr size_t kShortText = 256;
	UniChar units[kShortText];
	const size_t count = inBytes.size();
	if (count <= kShortText && WidenStoredASCII(inBytes, units))
		outText = VString(units, VIndex(count));
	else
		outText.FromUTF8(reinterpret_cast<const char*>(inBytes.data()), count);
}

int32_t ReadIFFUnicodeString(IFFContext& ioContext, VString& outText)
{
	int32_t count = 0;
	int32_t err = IFFReadLongs(ioContext, &count, 4);
	if (err != 0)
		return err;
	outText.Clear();
	if (count == -1) {
		outText.SetNull();
		return 0;
	}
	if (count <= 0)
		return 0;
	// Dividing the bytes left avoids overflow for a huge count, and the minus 1 is the 0 unit: 10
	// bytes left admit at most 4 units.
	if (count > IFFChunkBytesLeft(ioContext) / 2 - 1)
		return kIFFChunkTooShort;
	std::vector<UniChar> units(static_cast<size_t>(count) + 1);
	if ((err = IFFReadWords(ioContext, units.data(), int32_t(units.size() * 2))) != 0)
		return err;
	outText.AppendUniChars(units.data(), VIndex(count));
	return 0;
}

int32_t ReadIFFUnicodeString(LayoutKindBytesReader& ioIn, VString& outText)
{
	int32_t count = 0;
	if (!ioIn.Long(count))
		return kIFFChunkTooShort;
	outText.Clear();
	if (count == -1) {
		outText.SetNull();
		return 0;
	}
	if (count <= 0)
		return 0;
	// Left() is unsigned: without the first test, Left() - 2 would wrap to a huge value.
	if (ioIn.Left() < 2 || size_t(count) > (ioIn.Left() - 2) / 2)
		return kIFFChunkTooShort;
	std::vector<UniChar> units(static_cast<size_t>(count));
	for (UniChar& unit : units) {
		int16_t value = 0;
		(void)ioIn.Word(value);
		unit = UniChar(uint16_t(value));
	}
	ioIn.fAt += 2; // the 0 unit
	outText.AppendUniChars(units.data(), VIndex(count));
	return 0;
}

void WriteIFFUnicodeString(std::vector<uint8_t>& ioData, const VString& inText, bool inNullFlag)
{
	if (inNullFlag && inText.IsNull()) {
		AppendKindLong(ioData, uint32_t(-1));
		return;
	}
	AppendKindLong(ioData, uint32_t(inText.GetLength()));
	// An empty string has no 0 unit, because the readers stop at a count of 0.
	if (inText.IsEmpty())
		return;
	for (VIndex i = 0; i < inText.GetLength(); ++i)
		AppendKindWord(ioData, int16_t(inText[i]));
	AppendKindWord(ioData, 0);
}
