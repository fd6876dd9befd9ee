// The resources of layouts of their own and the older toolkit's: each field converted where
// its layout puts it, counts read in the processor's order both ways, and nothing past the
// resource touched whatever its counts say.

#include "platform/emulation/FlipResource.h"
#include "platform/emulation/FlipResourceByteOrder.h"
#include "platform/emulation/ResourceLayoutSwappers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

// Packs four characters into a code with the first in the top byte, so Stl# becomes 0x53746C23.
// The array reference of length 5 accepts only a literal of exactly four characters and its
// terminator. Going through uint8_t keeps a character above 0x7F from spreading its sign over the
// higher bytes.
constexpr ResType Type(const char (&inCode)[5])
{
	return (uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint8_t(inCode[3]);
}

using Bytes = std::vector<uint8_t>;

// A big-endian resource built field by field, and the same resource as the processor holds
// it: words and longs reversed, bytes as they are.
struct Layout {
	// Both vectors grow by the same number of bytes in each call, so an offset means the same
	// field in either.
	Bytes fBig;
	Bytes fNative;
	Layout& Word(uint16_t inValue) { return Put(inValue, 2); }
	Layout& Long(uint32_t inValue) { return Put(inValue, 4); }
	// Appends the same bytes to both sides. A case uses it for text and single bytes, and also to
	// state that a field is expected to stay unconverted.
	Layout& Raw(std::initializer_list<uint8_t> inBytes)
	{
		fBig.insert(fBig.end(), inBytes);
		fNative.insert(fNative.end(), inBytes);
		return *this;
	}
	Layout& Fill(size_t inCount, uint8_t inByte)
	{
		fBig.insert(fBig.end(), inCount, inByte);
		fNative.insert(fNative.end(), inCount, inByte);
		return *this;
	}

private:
	// Writes the value high byte first into one vector and low byte first into the other:
	// Word(0x0102) adds 01 02 to fBig and 02 01 to fNative. It does not align, so a long may start
	// at any offset, as in the layouts with counted names.
	Layout& Put(uint32_t inValue, size_t inWidth)
	{
		for (size_t i = 0; i < inWidth; ++i)
			fBig.push_back(uint8_t(inValue >> (8 * (inWidth - 1 - i))));
		for (size_t i = 0; i < inWidth; ++i)
			fNative.push_back(uint8_t(inValue >> (8 * i)));
		return *this;
	}
};

using Flipper = bool (*)(bool, ResType, size_t, void*);

// One row of the table: the resource in both orders and the function expected to convert it. fWhat
// is printed on failure, because the test's own name carries only the row's index.
struct LayoutCase {
	const char* fWhat;
	ResType fType;
	Layout fLayout;
	Flipper fFlip = &FlipResource; // the older toolkit's own types through its flipper
};

// The 20 bytes that open many of the control layouts below. Reversing 01020304 as one long gives
// 04030201, while swapping it as two words would give 02010403, so a wrong width shows.
Layout FiveLongs()
{
	return Layout().Long(0x01020304).Long(5).Long(6).Long(7).Long(8);
}

// Each record is a 32-byte name field (a length byte, 4 letters, 27 zeros), the id at offset 32,
// the spec count at 34 and five specs of 68 bytes: 32 + 2 + 2 + 340 = 376.
Layout StyleList376()
{
	Layout l;
	l.Word(2).Word(376);
	for (uint16_t id : { 3, 4 })
		l.Raw({ 4, 'B', 'o', 'l', 'd' }).Fill(27, 0).Word(id).Word(5).Fill(5 * 68, 0x31);
	return l;
}

// This record has no spec count: 32 bytes of name, the id at offset 32 and three specs of 68 bytes
// make 238.
Layout StyleList238()
{
	return Layout().Word(1).Word(238).Raw({ 1, 'N' }).Fill(30, 0).Word(0x0102).Fill(3 * 68, 0x44);
}

// A count and a 22-byte title field come first, then items of 86 bytes. In an item the flags long
// is at offset 64, two single bytes follow it, then three words from 70, six bytes left alone and
// a last long at 82.
Layout OldMenu()
{
	Layout l;
	l.Word(2).Raw({ 4, 'F', 'i', 'l', 'e' }).Fill(17, 0);
	for (uint16_t i = 1; i <= 2; ++i)
		l.Raw({ 3, 'N', 'e', 'w' }).Fill(60, 'm').Long(0x00000501u * i).Raw({ 'N', 0 }).Word(7).Word(8).Word(uint16_t(20 + i)).Fill(6, 0).Long(300u + i);
	return l.Raw({ 0xEE }); // a trailing byte of no item
}

// The first group has one entry of 12 bytes, in which the word at offset 2 and the two words at 8
// are converted and the bytes between them are not. The second group has a count of 0, so only its
// two header words change.
Layout SyntaxTable()
{
	Layout l;
	l.Long(2).Long(10).Long(11);
	l.Word(1).Word(9).Raw({ 1, 2 }).Word(3).Raw({ 4, 5, 6, 7 }).Word(8).Word(9);
	l.Word(0).Word(4);
	return l;
}

// The rows build their data at the smallest size that still shows each field, mostly one or two
// entries. The two TPQz rows show one type with two layouts: a first word of 0xFFFF leads to the
// counted form with 76-byte entries, and other data is read as entries of 44 bytes, a name field
// and six words.
std::vector<LayoutCase> Cases()
{
	return {
		{ "a style list of 376-byte records: ids and spec counts", Type("Stl#"), StyleList376() },
		{ "a style list of 238-byte records: ids", Type("Stlx"), StyleList238() },
		{ "a style list of no known record size: its header", Type("Stl#"), Layout().Word(1).Word(99).Fill(20, 7) },
		{ "an older method list: six words an entry", Type("TPQz"),
			Layout().Raw({ 2, 'M', '1' }).Fill(29, 0).Word(4).Word(0x11).Word(0).Word(3).Word(0xFFFF).Word(0).Raw({ 1, 'X' }).Fill(30, 0).Word(5).Word(0).Word(0).Word(0).Word(0).Word(0) },
		{ "a method list: marker, count, three longs and a word an entry", Type("TPQz"),
			Layout().Word(0xFFFF).Word(0).Long(1).Raw({ 1, 'A' }).Fill(30, 0).Long(9).Long(2).Long(3).Fill(10, 1).Word(6).Fill(20, 0) },
		{ "an older menu: flags, owner to action and the icon of each item", Type("MENQ"), OldMenu() },
		{ "a syntax table: longs, then counted groups of 12-byte entries", Type("SYNT"), SyntaxTable() },
		{ "a stored form of chunks: nothing", Type("FOQz"), Layout().Raw({ 'F', 'O', 'R', 'M', 0, 0, 0, 4 }) },
		{ "words over the whole table", Type("uppr"), Layout().Word(0x4142).Word(0x4344).Raw({ 9 }) },
		{ "character codes of one byte: 256 words", Type("macu"), [] {
			 Layout l;
			 l.Word(1);
			 // The values run from 0x0100 to 0x01FF, so apart from 0x0101 each word has two
			 // different bytes and shows whether it was swapped.
			 for (uint16_t c = 0; c < 256; ++c)
				 l.Word(uint16_t(0x100 + c));
			 return l;
		 }() },
		{ "character codes of three bytes: a word and four bytes each", Type("winu"), Layout().Word(3).Word(2).Word(0x0102).Raw({ 1, 2, 3, 4 }).Word(0x0304).Raw({ 5, 6, 7, 8 }) },
		{ "code ranges: first and last, their codes left", Type("umac"), Layout().Word(1).Word(1).Word(0x20).Word(0x22).Raw({ 1, 2, 3, 4, 5, 6 }) },
		{ "a Unicode table of one-byte characters: 255 words, the 256th left", Type("MACU"), [] {
			 Layout l;
			 l.Long(1).Raw({ 0xAB, 0xCD }).Word(2).Word(1).Word(3);
			 for (uint16_t c = 0; c < 255; ++c)
				 l.Word(uint16_t(0x200 + c));
			 // These two bytes stand where the 256th word would be. Being Raw, they are expected
			 // in the same order on both sides.
			 return l.Raw({ 0x12, 0x34 });
		 }(),
			&FlipResourceByteOrder },
		{ "a table to Mac of one-byte characters: the header only", Type("UMAC"), Layout().Long(1).Raw({ 0, 1 }).Word(2).Word(1).Word(3).Raw({ 1, 2, 3, 4 }), &FlipResourceByteOrder },
		{ "a version", Type("xVER"), Layout().Long(0x01020304).Raw({ 5 }) },
		{ "dialog lists: a long, five words, two longs", Type("XDLC"), Layout().Word(1).Long(1).Word(2).Word(3).Word(4).Word(5).Word(6).Long(7).Long(8) },
		{ "dialog names: a long and a counted name", Type("XDLN"), Layout().Word(2).Long(1).Raw({ 2, 'a', 'b' }).Long(2).Raw({ 0 }) },
		{ "keys of 6 bytes", Type("XKEY"), Layout().Word(2).Long(1).Raw({ 7, 7 }).Long(2).Raw({ 8, 8 }) },
		{ "commands of 36 bytes", Type("XCOM"), Layout().Word(1).Long(1).Fill(32, 'c') },
		{ "a key list", Type("XKLI"), FiveLongs().Word(9) },
		{ "a bar: two longs and its entries", Type("XBAR"), Layout().Raw({ 1, 2 }).Long(3).Long(4).Fill(32, 0).Word(1).Long(5).Word(6) },
		{ "a menu bar of 106 bytes of head", Type("XMBA"), Layout().Raw({ 1, 2 }).Long(3).Long(4).Fill(96, 0).Word(1).Long(5).Word(6) },
		{ "a button", Type("XBUT"), FiveLongs().Fill(32, 'b').Word(1).Word(2) },
		{ "a catalog: groups of counted entries", Type("XCAT"), Layout().Word(2).Fill(32, 'n').Word(1).Long(1).Word(2).Fill(32, 'o').Word(0) },
		{ "a cache", Type("XCCH"), FiveLongs().Word(1).Word(2).Word(3) },
		{ "a check box", Type("XCHK"), FiveLongs().Fill(32, 0).Word(1) },
		{ "a radio button", Type("XRAD"), FiveLongs().Fill(32, 0).Word(1) },
		{ "a drag receiver", Type("XDRE"), Layout().Long(1).Long(2).Word(3) },
		{ "a drop-down: its words every 66 bytes", Type("XDRP"), FiveLongs().Fill(32, 0).Word(1).Word(2).Word(3).Long(4).Raw({ 0, 0 }).Word(2).Word(5).Fill(64, 0).Word(6) },
		{ "a view of 2 bytes: nothing", Type("XDVE"), Layout().Raw({ 1, 2 }) },
		{ "edit buttons", Type("XEBT"), Layout().Long(1).Long(2) },
		{ "an edit field", Type("XEDT"), FiveLongs().Fill(32, 0).Word(1).Word(2).Word(3) },
		{ "edit styles", Type("XEST"), Layout().Long(1).Long(2) },
		{ "an icon: words to the end", Type("XICO"), FiveLongs().Fill(32, 0).Word(1).Word(2).Word(3) },
		{ "a menu button", Type("XMBU"), FiveLongs().Fill(32, 0).Word(1).Word(2).Long(3).Word(4) },
		{ "a menu: a long and entries of 48 bytes", Type("XMNU"), Layout().Fill(32, 'm').Long(1).Word(1).Fill(32, 'i').Word(2).Word(3).Long(4).Long(5).Raw({ 0, 0 }).Word(6) },
		{ "preferences", Type("XPRF"), Layout().Long(1).Word(1).Long(2).Word(3).Word(4) },
		{ "properties: counted longs", Type("XPRO"), Layout().Fill(32, 'p').Word(2).Long(1).Long(2) },
		{ "a theme", Type("XTHM"), Layout().Fill(32, 't').Word(1).Word(2).Word(1).Long(3).Long(4).Word(5) },
		{ "a text", Type("XTXT"), FiveLongs().Word(1).Word(2) },
		{ "file infos", Type("BLFI"), Layout().Word(1).Raw({ 1, 2 }).Long(3) },
		{ "file gets: groups of counted longs", Type("FGET"), Layout().Raw({ 0, 0 }).Word(1).Word(2).Fill(32, 0).Word(3).Word(1).Fill(32, 0).Long(4).Word(2).Long(5).Long(6) },
		{ "file puts: three longs an entry", Type("FPUT"), Layout().Raw({ 0, 0 }).Word(1).Word(2).Fill(32, 0).Word(3).Word(1).Fill(32, 0).Long(4).Long(5).Long(6) },
		{ "file maps", Type("FMAP"), Layout().Word(1).Long(1).Long(2).Long(3) },
		{ "samples", Type("QSAM"), Layout().Word(1).Word(2).Raw({ 3 }) },
		{ "tips", Type("TIPS"), Layout().Word(2).Word(1).Word(2).Word(3).Word(4) },
		{ "a dock: nothing", Type("DOCK"), Layout().Raw({ 1, 2, 3, 4 }) },
		{ "a count of 0: the count alone", Type("XKEY"), Layout().Word(0).Raw({ 1, 2, 3, 4, 5, 6 }) },
	};
}

class ResourceLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

// Converts in place and compares the whole buffer, so a field that was missed and a byte changed
// by mistake both fail. The way back starts from the converted bytes, where a count of 2 is stored
// as 02 00; read in the wrong order it would be 512 and the walk over the entries would go astray.
TEST_P(ResourceLayoutTable, ConvertsToNativeAndBack)
{
	const LayoutCase& c = GetParam();
	Bytes bytes = c.fLayout.fBig;
	ASSERT_TRUE(c.fFlip(true, c.fType, bytes.size(), bytes.data())) << c.fWhat;
	EXPECT_EQ(bytes, c.fLayout.fNative) << c.fWhat;
	ASSERT_TRUE(c.fFlip(false, c.fType, bytes.size(), bytes.data())) << c.fWhat;
	EXPECT_EQ(bytes, c.fLayout.fBig) << c.fWhat << ": written back";
}

INSTANTIATE_TEST_SUITE_P(Types, ResourceLayoutTable, ::testing::ValuesIn(Cases()));

// The answer alone does not tell whether bytes changed: a type can be converted in part and still
// be answered with false. Each check therefore looks at the bytes as well.
TEST(ResourceLayouts, OlderToolkitAnswers)
{
	// Each byte holds its own offset, so after the swap of the word at 64 its first byte reads 65,
	// and the word at 66 starts with 67.
	Bytes bar(70, 0);
	for (size_t i = 0; i < bar.size(); ++i)
		bar[i] = uint8_t(i);
	Bytes swapped = bar;
	EXPECT_FALSE(FlipResourceByteOrder(true, Type("XMBR"), swapped.size(), swapped.data())) << "words converted, the type not handled";
	EXPECT_EQ(swapped[64], 65);
	EXPECT_EQ(swapped[66], 67);
	// This one ends at offset 64, just where the words checked above begin.
	Bytes shortBar(64, 3);
	EXPECT_FALSE(FlipResourceByteOrder(true, Type("XMBR"), shortBar.size(), shortBar.data()));
	EXPECT_EQ(shortBar, Bytes(64, 3));
	Bytes unknown = { 1, 2, 3, 4 };
	EXPECT_FALSE(FlipResourceByteOrder(true, Type("ZZZZ"), unknown.size(), unknown.data()));
	EXPECT_EQ(unknown, (Bytes{ 1, 2, 3, 4 }));
	// The same type is answered with true in the table above, where the data starts with the
	// letters FORM.
	Bytes oldForm = { 13, 0, 0, 1, 9, 9 };
	EXPECT_FALSE(FlipResource(true, Type("FOQz"), oldForm.size(), oldForm.data())) << "object lists are not known here";
	EXPECT_EQ(oldForm, (Bytes{ 13, 0, 0, 1, 9, 9 }));
}

// Every counted layout over random bytes and sizes: nothing written past the size given (the
// guard bytes stay) and writing back gives the bytes read.
TEST(ResourceLayouts, RandomBytesStayWithinTheResource)
{
	// A fixed seed gives the same bytes and sizes in every run, so a failing round can be
	// repeated.
	std::mt19937 random(4238);
	const ResType types[] = { Type("Stl#"), Type("Stlx"), Type("TPQz"), Type("MENQ"), Type("SYNT"), Type("macu"), Type("winu"), Type("umac"), Type("MACU"),
		Type("UMAC"), Type("XDLC"), Type("XDLN"), Type("XKEY"), Type("XCOM"), Type("XBAR"), Type("XMBA"), Type("XCAT"), Type("XDRP"), Type("XICO"), Type("XMBR"),
		Type("XMNU"), Type("XPRF"), Type("XPRO"), Type("XTHM"), Type("BLFI"), Type("FGET"), Type("FPUT"), Type("FMAP"), Type("TIPS"), Type("XBUT") };
	for (int round = 0; round < 200; ++round) {
		// The first 20 rounds take the sizes 0 to 19, which cut headers and first entries short at
		// each possible byte. Later rounds go up to 1199 bytes.
		const size_t size = round < 20 ? size_t(round) : random() % 1200;
		// The 8 bytes past the size passed to the flipper are the guard. They also keep the buffer
		// from being empty in round 0.
		Bytes bytes(size + 8);
		// About one byte in five is zero, which makes small counts more frequent; evenly random
		// words would mostly be counts far larger than the data.
		for (uint8_t& b : bytes)
			b = uint8_t(random() % 5 == 0 ? 0 : random());
		if (round % 3 == 0 && size >= 4)
			bytes[0] = bytes[1] = 0xFF; // a current method list's marker
		const Bytes original = bytes;
		// The buffer is not reset between types. The last check of each pass proves that it equals
		// the original again, and a failure there ends the test.
		for (ResType type : types) {
			// The answers are ignored on purpose, since a type answered with false may still have
			// words converted and has to come back unchanged too.
			for (Flipper flip : { &FlipResource, &FlipResourceByteOrder }) {
				(void)flip(true, type, size, bytes.data());
				// Checked before converting back, because a second swap could undo a write past
				// the end and hide it.
				ASSERT_TRUE(std::equal(bytes.begin() + long(size), bytes.end(), original.begin() + long(size))) << std::hex << type << std::dec << " size " << size;
				(void)flip(false, type, size, bytes.data());
				ASSERT_EQ(bytes, original) << "type " << std::hex << type << " size " << std::dec << size;
			}
		}
	}
}

} // namespace

static_assert(std::endian::native == std::endian::little, "the expected bytes are those of a little-endian processor");

// A style list whose bytes are whole records of both sizes (238 records of 376 bytes, or 376
// of 238) is read in the 376-byte layout only when every record's spec count is 5, as the
// style sheets' reader reads it: one count that is not 5 makes it the 238-byte layout.
TEST(ResourceLayouts, StyleListOfBothSizesTakesTheLayoutEveryRecordFits)
{
	// 238 * 376 is 89488 whichever number is the record size, so the length cannot decide between
	// the layouts.
	constexpr size_t kRecords376 = 238, kSize = 4 + kRecords376 * 376;
	const auto make = [](uint16_t inLastSpecCount) {
		Bytes bytes(kSize);
		// Neighbouring bytes differ everywhere in this pattern, so a swapped word is visible
		// wherever it lies.
		for (size_t i = 0; i < bytes.size(); ++i)
			bytes[i] = uint8_t(i % 251);
		const auto put = [&](size_t inAt, uint16_t inValue) { std::memcpy(bytes.data() + inAt, &inValue, 2); };
		put(0, 376); // the count of 238-byte records, in the processor's order
		// Only the last record gets the given count. With 3 there, the 237 records before it still
		// fit the larger layout, so the choice is right only if the check reaches the end.
		for (size_t record = 0; record < kRecords376; ++record)
			put(4 + record * 376 + 34, record + 1 == kRecords376 ? inLastSpecCount : 5);
		return bytes;
	};
	// The offsets are 274 and 412. Neither is an id in the other layout, so each tells which one
	// was used.
	const size_t id238 = 4 + 238 + 32, id376 = 4 + 376 + 32; // the second record's id in each
	for (const uint16_t last : { uint16_t(5), uint16_t(3) }) {
		const Bytes native = make(last);
		Bytes bytes = native;
		ASSERT_TRUE(SwapStyleSheetResource(false, bytes.size(), bytes.data()));
		const bool current = last == 5;
		// With a last count of 5 the byte at 412 goes from 161 to its neighbour's 162 and the one
		// at 274 stays 23. With 3 it is the reverse: 274 becomes 24 and 412 stays 161.
		EXPECT_EQ(bytes[id376], native[current ? id376 + 1 : id376]) << "spec count of the last record " << last;
		EXPECT_EQ(bytes[id238], native[current ? id238 : id238 + 1]) << "spec count of the last record " << last;
		// Reading back has to reach the same choice from the bytes just written, now with the
		// counts in resource order.
		ASSERT_TRUE(SwapStyleSheetResource(true, bytes.size(), bytes.data()));
		EXPECT_EQ(bytes, native) << "read back, spec count of the last record " << last;
	}
}
