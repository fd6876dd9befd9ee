/*
 * Swaps in place the values of the toolkit's views and controls, character tables, file maps and
 * similar resources. FlipResourceByteOrder wraps the data in a VFlipper and chooses by type: flat
 * word arrays directly, character tables and keyed lists through their own helpers, and the
 * remaining types by asking FlipView, then FlipOther, each of which answers false for a type it
 * does not list. Lists of equal entries go through Entries; where an entry's length depends on its
 * content, a loop walks them and must read each length before it can step on.
 */
#include "platform/emulation/FlipResourceByteOrder.h"
#include "platform/emulation/ResourceFlipper.h"

using namespace emulation_flip;

namespace {

// The common head of the toolkit's views and controls: five longs from 0.
void FiveLongs(VFlipper& ioFlip)
{
	ioFlip.Swap32(0, 19);
}

// inCount entries of inEntrySize bytes from inFirst, each converted by inEntry (given the
// entry's offset); no entry starts past the end.
template <typename Entry>
void Entries(VFlipper& ioFlip, size_t inFirst, size_t inCount, size_t inEntrySize, Entry inEntry)
{
	// Only the start of an entry is checked. From 2, with entries of 6 bytes in 15 bytes of data,
	// the visits are at 2, 8 and 14, the last one cut short.
	for (size_t e = 0, at = inFirst; e < inCount && at < ioFlip.Size(); ++e, at += inEntrySize)
		inEntry(at);
}

void FlipCharacterCodes(VFlipper& ioFlip)
{
	const size_t width = ioFlip.SignedCount16(0);
	// In this form the words start at 2, where the other form keeps its count, so the width must
	// be tested before that count is read.
	if (width == 1) {
		ioFlip.Swap16(2, 2 + 2 * 256 - 1);
		return;
	}
	const size_t count = ioFlip.SignedCount16(2);
	// An entry is a word and a code padded to an even width: 4 bytes for width 2, 6 for width 3.
	// Only the word is swapped.
	Entries(ioFlip, 4, count, 2 + ((width + 1) & ~size_t(1)), [&](size_t inAt) { ioFlip.One16(inAt); });
}

void FlipCodeRanges(VFlipper& ioFlip)
{
	const size_t width = ioFlip.SignedCount16(0);
	const size_t ranges = ioFlip.SignedCount16(2);
	const size_t code = (width + 1) & ~size_t(1);
	size_t at = 4;
	for (size_t r = 0; r < ranges && at < ioFlip.Size(); ++r) {
		// The bounds are taken as signed, so 0xFFFF is -1.
		const int first = int16_t(ioFlip.Count16(at));
		const int last = int16_t(ioFlip.Count16(at + 2));
		// Steps over the codes without swapping them. With width 2, a range from 65 to 90 has 26
		// codes, so the step is 4 + 52 = 56 bytes; a range whose last is below its first has no
		// codes.
		at += 4 + (last >= first ? size_t(last - first + 1) * code : 0);
	}
}

// "MACU" and the like: a long, two words, the character size, a word; then the code table.
void FlipUnicodeTable(VFlipper& ioFlip, bool inFromUnicode)
{
	ioFlip.One32(0);
	ioFlip.One16(6);
	const uint16_t size = ioFlip.Count16(8);
	ioFlip.One16(10);
	// A character size of 2 means a table of words in both directions. With another size the table
	// is words only when inFromUnicode is false, and is otherwise left as it is.
	if (size == 2)
		ioFlip.Swap16(12, 12 + 2 * 65535 - 1);
	else if (!inFromUnicode)
		ioFlip.Swap16(12, 12 + 2 * 255 - 1);
}

void FlipInternational(ResType inType, VFlipper& ioFlip)
{
	if (inType == Code("xVER")) {
		ioFlip.One32(0);
	} else if (inType == Code("XDLC")) {
		// A long, five words and two longs fill the 22 bytes of an entry.
		Entries(ioFlip, 2, ioFlip.SignedCount16(0), 22, [&](size_t inAt) {
			ioFlip.One32(inAt);
			ioFlip.Swap16(inAt + 4, inAt + 13);
			ioFlip.Swap32(inAt + 14, inAt + 21);
		});
	} else if (inType == Code("XDLN")) {
		const size_t count = ioFlip.SignedCount16(0);
		for (size_t e = 0, at = 2; e < count && at < ioFlip.Size(); ++e) {
			ioFlip.One32(at);
			// An entry is a long, a length byte and that many bytes, without padding: a length of
			// 7 makes 12 bytes, and later entries may start at odd offsets.
			at += 5 + ioFlip.Byte(at + 4);
		}
	} else if (inType == Code("XKEY")) {
		Entries(ioFlip, 2, ioFlip.SignedCount16(0), 6, [&](size_t inAt) { ioFlip.One32(inAt); });
	} else if (inType == Code("XCOM")) {
		Entries(ioFlip, 2, ioFlip.SignedCount16(0), 36, [&](size_t inAt) { ioFlip.One32(inAt); });
	} else if (inType == Code("XKLI")) {
		FiveLongs(ioFlip);
		ioFlip.One16(20);
	}
}

// A bar's head, then its entries of a long and a word.
void FlipBar(VFlipper& ioFlip, size_t inCountAt)
{
	ioFlip.One32(2);
	ioFlip.One32(6);
	// The entries start right after their count, so a count at 42 puts the first one at 44.
	Entries(ioFlip, inCountAt + 2, ioFlip.SignedCount16(inCountAt), 6, [&](size_t inAt) {
		ioFlip.One32(inAt);
		ioFlip.One16(inAt + 4);
	});
}

void FlipControlAfterHead(VFlipper& ioFlip, std::initializer_list<size_t> inWords)
{
	// The head takes bytes 0 to 19, so the listed offsets start at 20 or later. No offset may be
	// listed twice, since a second swap would undo the first.
	FiveLongs(ioFlip);
	for (size_t at : inWords)
		ioFlip.One16(at);
}

// The views, controls and menus; false for a type that is not one of them.
bool FlipView(ResType inType, VFlipper& ioFlip)
{
	if (inType == Code("XBAR")) {
		FlipBar(ioFlip, 42);
	} else if (inType == Code("XMBA")) {
		FlipBar(ioFlip, 106);
	} else if (inType == Code("XBUT")) {
		FlipControlAfterHead(ioFlip, { 52, 54 });
	} else if (inType == Code("XCAT")) {
		const size_t groups = ioFlip.SignedCount16(0);
		for (size_t g = 0, at = 2; g < groups && at < ioFlip.Size(); ++g) {
			const size_t entries = ioFlip.SignedCount16(at + 32);
			Entries(ioFlip, at + 34, entries, 6, [&](size_t inAt) {
				ioFlip.One32(inAt);
				ioFlip.One16(inAt + 4);
			});
			// A group is 32 unswapped bytes, a count and its entries: with three entries, a group
			// at 2 takes 52 bytes and the next starts at 54.
			at += 34 + 6 * entries;
		}
	} else if (inType == Code("XCCH")) {
		FlipControlAfterHead(ioFlip, { 20, 22, 24 });
	} else if (IsOneOf(inType, { Code("XCHK"), Code("XRAD") })) {
		FlipControlAfterHead(ioFlip, { 52 });
	} else if (inType == Code("XDRE")) {
		ioFlip.Swap32(0, 7);
		ioFlip.One16(8);
	} else if (inType == Code("XDRP")) {
		FlipControlAfterHead(ioFlip, { 52, 54, 56 });
		ioFlip.One32(58);
		Entries(ioFlip, 66, ioFlip.SignedCount16(64), 66, [&](size_t inAt) { ioFlip.One16(inAt); });
	} else if (inType == Code("XDVE")) {
		ioFlip.One32(0);
	} else if (IsOneOf(inType, { Code("XEBT"), Code("XEST") })) {
		ioFlip.Swap32(0, 7);
	} else if (inType == Code("XEDT")) {
		FlipControlAfterHead(ioFlip, { 52, 54, 56 });
	} else if (inType == Code("XICO")) {
		FlipControlAfterHead(ioFlip, { 52 });
		ioFlip.Swap16(54, ioFlip.Size());
	} else if (inType == Code("XMBU")) {
		FlipControlAfterHead(ioFlip, { 52, 54, 60 });
		ioFlip.One32(56);
	} else if (inType == Code("XMNU")) {
		ioFlip.One32(32);
		// Bytes 44 and 45 of each 48-byte item are skipped on purpose between the longs and the
		// last word.
		Entries(ioFlip, 38, ioFlip.SignedCount16(36), 48, [&](size_t inAt) {
			ioFlip.Swap16(inAt + 32, inAt + 35);
			ioFlip.Swap32(inAt + 36, inAt + 43);
			ioFlip.One16(inAt + 46);
		});
	} else if (inType == Code("XPRF")) {
		ioFlip.One32(0);
		Entries(ioFlip, 6, ioFlip.SignedCount16(4), 8, [&](size_t inAt) {
			ioFlip.One32(inAt);
			ioFlip.Swap16(inAt + 4, inAt + 7);
		});
	} else if (inType == Code("XPRO")) {
		const size_t count = ioFlip.SignedCount16(32);
		// Two longs, for example, take bytes 34 to 41.
		ioFlip.Swap32(34, 34 + 4 * count - 1);
	} else if (inType == Code("XTHM")) {
		ioFlip.Swap16(32, 35);
		Entries(ioFlip, 38, ioFlip.SignedCount16(36), 10, [&](size_t inAt) {
			ioFlip.Swap32(inAt, inAt + 7);
			ioFlip.One16(inAt + 8);
		});
	} else if (inType == Code("XTXT")) {
		FlipControlAfterHead(ioFlip, { 20, 22 });
	} else {
		return false;
	}
	return true;
}

// The file maps, tips and the like; false for a type that is not one of them.
bool FlipOther(ResType inType, VFlipper& ioFlip)
{
	if (inType == Code("BLFI")) {
		Entries(ioFlip, 2, ioFlip.SignedCount16(0), 6, [&](size_t inAt) { ioFlip.One32(inAt + 2); });
	} else if (IsOneOf(inType, { Code("FGET"), Code("FPUT") })) {
		ioFlip.Swap16(2, 5);
		ioFlip.One16(38);
		const size_t count = ioFlip.SignedCount16(40);
		// Both types share the head and the count, but these entries are a fixed 44 bytes, so they
		// leave before the walk below.
		if (inType == Code("FPUT")) {
			Entries(ioFlip, 42, count, 44, [&](size_t inAt) { ioFlip.Swap32(inAt + 32, inAt + 43); });
			return true;
		}
		// Each entry carries its own count of longs at 36: two longs make it 38 + 8 = 46 bytes.
		for (size_t g = 0, at = 42; g < count && at < ioFlip.Size(); ++g) {
			ioFlip.One32(at + 32);
			const size_t longs = ioFlip.SignedCount16(at + 36);
			ioFlip.Swap32(at + 38, at + 38 + 4 * longs - 1);
			at += 38 + 4 * longs;
		}
	} else if (inType == Code("FMAP")) {
		Entries(ioFlip, 2, ioFlip.SignedCount16(0), 14, [&](size_t inAt) { ioFlip.Swap32(inAt, inAt + 11); });
	} else if (inType == Code("QSAM")) {
		ioFlip.Swap16(0, 3);
	} else if (inType == Code("TIPS")) {
		Entries(ioFlip, 2, ioFlip.SignedCount16(0), 4, [&](size_t inAt) { ioFlip.Swap16(inAt, inAt + 3); });
	} else if (inType != Code("DOCK")) {
		return false;
	}
	// "DOCK" also ends here: a listed type with nothing to swap.
	return true;
}

} // namespace

bool FlipResourceByteOrder(bool inToNative, ResType inType, size_t inSize, void* ioData)
{
	// Null data is handled as an empty resource; the type alone then decides the answer.
	if (ioData == nullptr)
		inSize = 0;
	VFlipper flip(inToNative, static_cast<uint8_t*>(ioData), inSize);
	if (IsOneOf(inType, { Code("char"), Code("diac"), Code("lowr"), Code("lwra"), Code("lwrn"), Code("sort"), Code("uppr"), Code("upra"), Code("uprn"), Code("uset"),
			Code("XDOK"), Code("XIC#"), Code("XTH#") })) {
		flip.Swap16(0, inSize);
	} else if (IsOneOf(inType, { Code("macu"), Code("winu") })) {
		FlipCharacterCodes(flip);
	} else if (IsOneOf(inType, { Code("umac"), Code("uwin") })) {
		FlipCodeRanges(flip);
	} else if (IsOneOf(inType, { Code("MACU"), Code("WINU") })) {
		FlipUnicodeTable(flip, false);
	} else if (IsOneOf(inType, { Code("UMAC"), Code("UWIN") })) {
		FlipUnicodeTable(flip, true);
	} else if (IsOneOf(inType, { Code("xVER"), Code("XDLC"), Code("XDLN"), Code("XKEY"), Code("XCOM"), Code("XKLI") })) {
		FlipInternational(inType, flip);
	} else if (inType == Code("XMBR")) {
		flip.Swap16(64, inSize);
		return false;
	} else if (!FlipView(inType, flip) && !FlipOther(inType, flip)) {
		return false;
	}
	return true;
}
