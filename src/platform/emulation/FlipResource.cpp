/*
 * Picks from a resource's type which of its bytes are values to swap, and swaps them in place.
 * FlipResource runs the type through a chain: flat arrays of words or longs, then a few counted
 * layouts, then FlipOwnLayout for types that other swappers handle, and last FlipFixedLayout. One
 * VFlipper carries the direction, the buffer and its size through the helpers here, while the
 * other swappers get the raw pointer and size. Offsets count bytes from the start of the resource
 * and range ends are inclusive, so Swap16(0, 5) covers three words.
 */
#include "platform/emulation/FlipResource.h"
#include "platform/emulation/FlipResourceByteOrder.h"
#include "platform/emulation/ResourceFlipper.h"
#include "platform/emulation/ResourceLayoutSwappers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

using namespace emulation_flip;

namespace {

// Each entry is a word, a padded string, a count and that many words, so its length is known only
// by walking it. Count16 converts the count as well as reading it, which is why no One16 goes with
// it.
void FlipMenuBar(VFlipper& ioFlip)
{
	ioFlip.One16(0);
	const uint16_t count = ioFlip.Count16(2);
	// The head and the count are already converted when this leaves; only the entries stay as they
	// were.
	if (count == 0 || count > 32766)
		return;
	size_t at = 4;
	for (uint16_t e = 0; e < count && at < ioFlip.Size(); ++e) {
		ioFlip.One16(at);
		at = ioFlip.SkipPaddedString(at + 2);
		const uint16_t values = ioFlip.Count16(at);
		at += 2;
		// With at = 10 and three values the range is bytes 10 to 15, and the next entry starts at
		// 16.
		ioFlip.Swap16(at, at + 2 * size_t(values) - 1);
		at += 2 * size_t(values);
	}
}

void FlipMenuItem(VFlipper& ioFlip)
{
	// The fixed fields follow two padded strings in a row. If the second ends at 20, the words are
	// at 28 and 30, the count at 32 and its values from 34.
	size_t at = ioFlip.SkipPaddedString(ioFlip.SkipPaddedString(0));
	ioFlip.One16(at + 8);
	ioFlip.One16(at + 10);
	const uint16_t count = ioFlip.Count16(at + 12);
	ioFlip.Swap16(at + 14, at + 14 + 2 * size_t(count) - 1);
}

void FlipCountedEntries(VFlipper& ioFlip)
{
	const uint16_t count = ioFlip.Count16(0);
	for (size_t e = 0, at = 2; e < count && at < ioFlip.Size(); ++e, at += 8) {
		ioFlip.One32(at);
		ioFlip.Swap16(at + 4, at + 7);
	}
}

void FlipTableAttributes(VFlipper& ioFlip)
{
	ioFlip.One16(354);
	ioFlip.One16(356);
	const uint16_t count = ioFlip.Count16(358);
	// Records are 42 bytes, of which only four words are swapped: bytes 392 to 399 for the first
	// record.
	for (size_t r = 0, at = 360; r < count && at < ioFlip.Size(); ++r, at += 42)
		ioFlip.Swap16(at + 32, at + 39);
}

// The types of fixed layouts; false for a type that is not one of them.
bool FlipFixedLayout(ResType inType, VFlipper& ioFlip)
{
	// An empty resource gives 0 here, since subtracting 1 from an unsigned 0 would wrap to a huge
	// offset.
	const size_t last = ioFlip.Size() == 0 ? 0 : ioFlip.Size() - 1;
	if (IsOneOf(inType, { Code("QzK#"), Code("CHR#"), Code("THM#"), Code("TXT#"), Code("PFPG") })) {
		ioFlip.One16(0);
	} else if (inType == Code("VEQz")) {
		ioFlip.One16(0);
		ioFlip.One16(2);
	} else if (IsOneOf(inType, { Code("QzSH"), Code("QSTK"), Code("RFUP"), Code("fDLV"), Code("fDSM"), Code("fnum"), Code("fsiz") })) {
		ioFlip.One32(0);
	} else if (IsOneOf(inType, { Code("FLT2"), Code("FLTR"), Code("FLTX") })) {
		ioFlip.Swap16(0, 1);
	} else if (IsOneOf(inType, { Code("vers"), Code("PREF") })) {
		ioFlip.Swap16(0, 5);
	} else if (inType == Code("EtiQ")) {
		ioFlip.Swap16(0, 15);
	} else if (inType == Code("QzID")) {
		// The word follows a string led by its length byte, so its offset can be odd: a length of
		// 4 puts it at 5.
		ioFlip.One16(1 + size_t(ioFlip.Byte(0)));
	} else if (inType == Code("cdQz")) {
		ioFlip.Swap32(0, 7);
		ioFlip.One16(8);
		ioFlip.One32(10);
	} else if (inType == Code("snd ")) {
		ioFlip.Swap16(0, 5);
		ioFlip.One32(6);
		ioFlip.Swap16(10, 15);
		ioFlip.One32(16);
		ioFlip.Swap16(20, 41);
	} else if (inType == Code("CUST")) {
		ioFlip.Swap16(0, 39);
		ioFlip.Swap32(40, 47);
		ioFlip.Swap16(48, last);
	} else if (inType == Code("TOOL")) {
		ioFlip.One16(0);
		for (size_t at = 2; at <= 22; at += 4)
			ioFlip.One32(at);
	} else if (inType == Code("MSTL")) {
		for (size_t at = 0; at <= 10; at += 2)
			ioFlip.One16(at);
	} else if (IsOneOf(inType, { Code("MMQz"), Code("STyl") })) {
		ioFlip.One16(32);
	} else if (inType == Code("Styl")) {
		ioFlip.Swap16(32, 35);
	} else if (inType == Code("WQCA")) {
		ioFlip.Swap16(288, last);
	} else if (inType == Code("ExtW")) {
		// Only whole records count: 100 bytes give two, with longs at 40 and 0. Counting r down to
		// 1 keeps the unsigned index from wrapping.
		for (size_t r = ioFlip.Size() / 40; r > 0; --r)
			ioFlip.One32((r - 1) * 40);
	} else if (inType == Code("euro")) {
		ioFlip.Range(0, last, 8);
	} else {
		return false;
	}
	return true;
}

// The types handed to the swappers of their own layouts: whether their layout was known.
bool FlipOwnLayout(bool inToNative, ResType inType, size_t inSize, void* ioData, bool& outKnown)
{
	// Two answers: the result says that the type is dealt with here, outKnown whether its layout
	// was converted. "MASK" gives true with outKnown false, so FlipResource stops and answers
	// false.
	outKnown = true;
	if (inType == Code("FOQz"))
		outKnown = SwapFOQzResource(inToNative, inSize, ioData);
	else if (IsOneOf(inType, { Code("Stl#"), Code("Stlx") }))
		outKnown = SwapStyleSheetResource(inToNative, inSize, ioData);
	else if (inType == Code("TPQz"))
		outKnown = SwapTPQzResource(inToNative, inSize, ioData);
	else if (IsOneOf(inType, { Code("CALC"), Code("CLAC"), Code("ENQz"), Code("FGS#"), Code("FGa#"), Code("FGb#"), Code("FGdl"), Code("FGlp"), Code("FGls"), Code("FGpp"),
				 Code("FGps"), Code("MENQ"), Code("SCD#"), Code("SYNT"), Code("StyS"), Code("TAB#") }))
		outKnown = SwapTypedResource(inToNative, inType, inSize, ioData);
	else if (IsOneOf(inType, { Code("MASK"), Code("CCQz"), Code("ccqz") }))
		outKnown = false; // pictures and method code: the picture and token layers' own
	else if (IsOneOf(inType, { Code("XRAD"), Code("XTH#"), Code("XTHM"), Code("XTXT"), Code("XCHK"), Code("XCOM"), Code("XDLC"), Code("XDLN"), Code("XDOK"), Code("XDRE"),
				 Code("XDRP"), Code("XDVE"), Code("XEBT"), Code("XEDT"), Code("XEST"), Code("XIC#"), Code("XICO"), Code("XKEY"), Code("XKLI"), Code("XMBA"), Code("XMBR"),
				 Code("XMBU"), Code("XMNU"), Code("XPRF"), Code("XBAR"), Code("XBUT"), Code("XCAT"), Code("XPRO"), Code("XCCH"), Code("char"), Code("diac"), Code("lowr"),
				 Code("lwra"), Code("lwrn"), Code("upra"), Code("uprn"), Code("uset"), Code("uwin"), Code("winu"), Code("xVER"), Code("macu"), Code("sort"), Code("umac"),
				 Code("uppr"), Code("TIPS"), Code("QSAM"), Code("BLFI"), Code("DOCK"), Code("FGET"), Code("FMAP"), Code("FPUT") }))
		outKnown = FlipResourceByteOrder(inToNative, inType, inSize, ioData);
	else
		return false;
	return true;
}

} // namespace

bool FlipResource(bool inToNative, ResType inType, size_t inSize, void* ioData)
{
	// Null data counts as empty, whatever size the caller gave.
	if (ioData == nullptr)
		inSize = 0;
	VFlipper flip(inToNative, static_cast<uint8_t*>(ioData), inSize);
	const size_t last = inSize == 0 ? 0 : inSize - 1;
	if (IsOneOf(inType, { Code("#GMO"), Code("#GRP"), Code("#MOD"), Code("QzSG"), Code("QzTR"), Code("QRec"), Code("@FNT"), Code("APRM"), Code("COL#"), Code("C_PR"),
			Code("C_Pm"), Code("DICS"), Code("EMap"), Code("EPRM"), Code("EnCm"), Code("INQz"), Code("INTQ"), Code("KEYS"), Code("LANG"), Code("MBQz"), Code("Micn"),
			Code("SHDT"), Code("TRI2"), Code("TR2#"), Code("x001"), Code("nCom"), Code("ZRNT"), Code("expl"), Code("WNDD"), Code("WNDX"), 0x8B5896BF }))
		flip.Swap16(0, last);
	else if (IsOneOf(inType, { Code("QzQz"), Code("QzTY"), Code("Cach"), Code("DPrt"), Code("RTXQ"), Code("SEFL"), Code("SEGQ"), Code("SEHI"), Code("SEOM"), Code("mem!"),
				 Code("offs"), Code("tim!"), Code("XTV#"), Code("Xsyn"), Code("TBar"), Code("TBa2") }))
		flip.Swap32(0, last);
	else if (IsOneOf(inType, { Code("QBND"), Code("QBNX") }))
		FlipCountedEntries(flip);
	else if (inType == Code("WQTA"))
		FlipTableAttributes(flip);
	else if (inType == Code("MMBR"))
		FlipMenuBar(flip);
	else if (inType == Code("MITM"))
		FlipMenuItem(flip);
	else if (bool known = true; FlipOwnLayout(inToNative, inType, inSize, ioData, known))
		return known;
	else
		(void)FlipFixedLayout(inType, flip);
	// FlipFixedLayout's answer is dropped, so a type that no branch lists also gives true, with
	// nothing swapped.
	return true;
}
