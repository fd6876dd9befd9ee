// The byte order of resource fields by type: what is converted, what is left, counts read in
// the right order both ways, and nothing touched past the resource's size.

#include "platform/emulation/FlipResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

// Checks that FlipResource turns big-endian resource bytes into the processor's order and back, in
// place. Each table row holds a type with its bytes in both orders, and the parameterized test
// converts, compares, converts back and compares again. Longer rows start from a counting sequence
// in which the listed fields are reversed. Separate tests cover a count deep inside a layout,
// refused types, and random bytes followed by guard bytes.
constexpr ResType Type(const char (&inCode)[5])
{
	// The first letter lands in the top byte. Going through uint8_t keeps a character above 127
	// from sign-extending over the other letters.
	return (uint32_t(uint8_t(inCode[0])) << 24) | (uint32_t(uint8_t(inCode[1])) << 16) | (uint32_t(uint8_t(inCode[2])) << 8) | uint8_t(inCode[3]);
}

using Bytes = std::vector<uint8_t>;

struct FlipCase {
	const char* fWhat;
	ResType fType;
	Bytes fBigEndian;
	Bytes fNative; // on a little-endian processor
};

class FlipResourceTable : public ::testing::TestWithParam<FlipCase> {};

TEST_P(FlipResourceTable, ConvertsToNativeAndBack)
{
	const FlipCase& c = GetParam();
	Bytes bytes = c.fBigEndian;
	ASSERT_TRUE(FlipResource(true, c.fType, bytes.size(), bytes.data()));
	EXPECT_EQ(bytes, c.fNative) << c.fWhat;
	// The counts are now in native order: the menu bar of one entry holds 1, 0 at offset 2, which
	// read as big-endian would mean 256 entries.
	ASSERT_TRUE(FlipResource(false, c.fType, bytes.size(), bytes.data()));
	EXPECT_EQ(bytes, c.fBigEndian) << c.fWhat << ": written back";
}

// Numbers the bytes from 1 so that neighbours differ and a misplaced swap shows. Values wrap at
// 256: byte 255 holds 0 and byte 287 holds 32.
Bytes Sequence(size_t inCount)
{
	Bytes bytes(inCount);
	for (size_t i = 0; i < inCount; ++i)
		bytes[i] = uint8_t(i + 1);
	return bytes;
}

// The sequence with each value of the given widths, from the offsets given, reversed.
Bytes Reversed(Bytes inBytes, std::initializer_list<std::pair<size_t, size_t>> inValues)
{
	for (auto [offset, width] : inValues)
		std::reverse(inBytes.begin() + long(offset), inBytes.begin() + long(offset + width));
	return inBytes;
}

Bytes SoundNative()
{
	Bytes expected = Reversed(Sequence(50), { { 0, 2 }, { 2, 2 }, { 4, 2 }, { 6, 4 }, { 10, 2 }, { 12, 2 }, { 14, 2 }, { 16, 4 } });
	// Eleven more words lie at offsets 20 to 41. The 8 bytes from 42 on keep their sequence
	// values, so a conversion running too far fails the comparison.
	for (size_t at = 20; at < 42; at += 2)
		std::swap(expected[at], expected[at + 1]);
	return expected;
}

std::vector<FlipCase> Cases()
{
	// With two binding entries, the count word 0, 2 is followed by two 8-byte entries, so
	// conversion ends at 2 + 2 * 8 = 18 and the 0xAA there stays. A name shifts the fields after
	// it: in the QzID row 2, 'o', 'k' takes three bytes and the id is swapped at the odd offset 3.
	return {
		{ "words over the whole resource, an odd last byte left", Type("#GRP"), { 0, 252, 0, 1, 0xFF, 0xFF, 7 }, { 252, 0, 1, 0, 0xFF, 0xFF, 7 } },
		{ "longs over the whole resource, a short tail left", Type("tim!"), { 0, 0, 0x8C, 0xA0, 1, 2 }, { 0xA0, 0x8C, 0, 0, 1, 2 } },
		{ "a menu bar of count 0: its first two words only", Type("MMBR"), { 0, 9, 0, 0, 0, 5, 0, 6 }, { 9, 0, 0, 0, 0, 5, 0, 6 } },
		{ "a menu bar of count 32767: its first two words only", Type("MMBR"), { 0, 9, 0x7F, 0xFF, 0, 5 }, { 9, 0, 0xFF, 0x7F, 0, 5 } },
		{ "a menu bar of one entry", Type("MMBR"), { 0, 9, 0, 1, 0, 3, 1, 'A', 0, 2, 0, 7, 0, 8, 0xEE },
			{ 9, 0, 1, 0, 3, 0, 1, 'A', 2, 0, 7, 0, 8, 0, 0xEE } },
		{ "a menu bar whose count reaches past its end", Type("MMBR"), { 0, 9, 0, 40, 0, 3, 1, 'A', 0, 9, 0, 7 }, { 9, 0, 40, 0, 3, 0, 1, 'A', 9, 0, 7, 0 } },
		{ "binding entries: counted, long and two words each", Type("QBND"), { 0, 2, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 5, 0, 6, 0xAA },
			{ 2, 0, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 0, 0, 5, 0, 6, 0, 0xAA } },
		{ "binding entries counted past the end stop at it", Type("QBNX"), { 0, 9, 0, 0, 0, 1, 0, 2, 0, 3 }, { 9, 0, 1, 0, 0, 0, 2, 0, 3, 0 } },
		{ "a sound: exactly 42 bytes", Type("snd "), Sequence(50), SoundNative() },
		{ "a window's attributes of 288 bytes: nothing", Type("WQCA"), Sequence(288), Sequence(288) },
		{ "a window's attributes: the words after 288", Type("WQCA"), Sequence(292), Reversed(Sequence(292), { { 288, 2 }, { 290, 2 } }) },
		{ "a menu item: past two padded names", Type("MITM"), { 1, 'a', 2, 'b', 'c', 0, 9, 9, 9, 9, 9, 9, 9, 9, 0, 1, 0, 2, 0, 2, 0, 3, 0, 4 },
			{ 1, 'a', 2, 'b', 'c', 0, 9, 9, 9, 9, 9, 9, 9, 9, 1, 0, 2, 0, 2, 0, 3, 0, 4, 0 } },
		{ "an id after its name", Type("QzID"), { 2, 'o', 'k', 0, 5, 1 }, { 2, 'o', 'k', 5, 0, 1 } },
		{ "a name longer than the resource converts nothing", Type("QzID"), { 9, 'o', 'k' }, { 9, 'o', 'k' } },
		{ "external windows: one long a 40-byte record", Type("ExtW"), Sequence(84), Reversed(Sequence(84), { { 0, 4 }, { 40, 4 } }) },
		{ "euro: whole 8-byte values", Type("euro"), Sequence(20), Reversed(Sequence(20), { { 0, 8 }, { 8, 8 } }) },
		{ "a code descriptor", Type("cdQz"), Sequence(14), Reversed(Sequence(14), { { 0, 4 }, { 4, 4 }, { 8, 2 }, { 10, 4 } }) },
		{ "a type of the table without fields", Type("PICT"), Sequence(9), Sequence(9) },
		{ "an empty resource", Type("#GRP"), {}, {} },
	};
}

INSTANTIATE_TEST_SUITE_P(Types, FlipResourceTable, ::testing::ValuesIn(Cases()));

TEST(FlipResource, TableAttributesCountReadInTheProcessorsOrder)
{
	Bytes bytes(360 + 2 * 42 + 10, 0);
	// The count is the big-endian word at 358, so its low byte is at 359. Each 42-byte record then
	// carries its number in the word at its offset 32, whose low byte moves from 33 to 32 when
	// converted.
	bytes[359] = 2; // two records
	for (size_t r = 0; r < 2; ++r)
		bytes[360 + r * 42 + 33] = uint8_t(r + 1);
	const Bytes original = bytes;
	ASSERT_TRUE(FlipResource(true, Type("WQTA"), bytes.size(), bytes.data()));
	EXPECT_EQ(bytes[358], 2);
	EXPECT_EQ(bytes[360 + 32], 1);
	EXPECT_EQ(bytes[360 + 42 + 32], 2);
	ASSERT_TRUE(FlipResource(false, Type("WQTA"), bytes.size(), bytes.data()));
	EXPECT_EQ(bytes, original);
}

TEST(FlipResource, LayoutsOfOtherSwappersAreRefusedUntouched)
{
	// Refusal means a false result, unlike a type such as PICT in the table, which succeeds with
	// nothing to convert.
	for (ResType type : { Type("CCQz"), Type("ccqz"), Type("MASK"), Type("FOQz"), Type("CALC"), Type("TAB#") }) {
		Bytes bytes = Sequence(16);
		EXPECT_FALSE(FlipResource(true, type, bytes.size(), bytes.data()));
		EXPECT_EQ(bytes, Sequence(16));
	}
}

// Every counted layout over random bytes: the conversion never writes past the size given
// (the guard bytes after it stay) and writing back gives the bytes read.
TEST(FlipResource, RandomBytesStayWithinTheResource)
{
	std::mt19937 random(97);
	const ResType types[] = { Type("MMBR"), Type("MITM"), Type("QBND"), Type("WQTA"), Type("QzID"), Type("CUST"), Type("snd "), Type("TOOL"), Type("ExtW"),
		Type("euro"), Type("cdQz"), Type("#GRP"), Type("mem!") };
	for (int round = 0; round < 300; ++round) {
		// Sizes run from 0 to 419, so layouts get cut at arbitrary points, yet some sizes still
		// hold a whole WQTA record, which ends at 360 + 42 = 402.
		const size_t size = random() % 420;
		Bytes bytes(size + 8);
		for (uint8_t& b : bytes)
			b = uint8_t(random());
		const Bytes original = bytes;
		// The types share one buffer, which works because each round trip must restore it before
		// the next type starts.
		for (ResType type : types) {
			ASSERT_TRUE(FlipResource(true, type, size, bytes.data()));
			ASSERT_TRUE(std::equal(bytes.begin() + long(size), bytes.end(), original.begin() + long(size)));
			ASSERT_TRUE(FlipResource(false, type, size, bytes.data()));
			ASSERT_EQ(bytes, original) << "type " << std::hex << type << " size " << std::dec << size;
		}
	}
}

} // namespace

static_assert(std::endian::native == std::endian::little, "the expected bytes are those of a little-endian processor");
