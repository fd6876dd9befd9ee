#include "values/PascalStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct P {
	uBYTE bytes[256];
	explicit P(const std::string& inText)
	{
		bytes[0] = uBYTE(inText.size());
		std::memcpy(bytes + 1, inText.data(), inText.size());
	}
	P() { bytes[0] = 0; }
	std::string Text() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
	operator uBYTE*() { return bytes; }
};

TEST(PascalStrings, ConcatKeepsWithinTheCapacity)
{
	P abc("abc"), xyz("xyz"), out;
	ConcatPascalStrings(out, 5, { abc.bytes, uBYTE(45), xyz.bytes });
	EXPECT_EQ(out.Text(), "abc-");
	ConcatPascalStrings(abc, 256, { abc.bytes, uBYTE('+'), abc.bytes }); // the destination is also a part
	EXPECT_EQ(abc.Text(), "abc+abc");
	P a(std::string(200, 'a')), b(std::string(100, 'b'));
	ConcatPascalStringPair(out, a, b);
	EXPECT_EQ(out.bytes[0], 255) << "the total is cut, never wrapped by the length byte";
	EXPECT_EQ(out.Text().substr(195, 10), "aaaaabbbbb");
	P c("C"), d("D");
	ConcatPascalStrings4(d, P("A"), P("B"), c, d);
	EXPECT_EQ(d.Text(), "ABCD");
}

TEST(PascalStrings, CompareFindCopy)
{
	EXPECT_EQ(ComparePascalStrings(P("abc"), P("abd")), -1);
	EXPECT_EQ(ComparePascalStrings(P("abcde"), P("abc")), 2);
	EXPECT_EQ(ComparePascalStrings(P("abc"), P("abc")), 0);
	EXPECT_EQ(ComparePascalStrings(P("\xFF"), P("a")), 1) << "bytes are unsigned";
	EXPECT_EQ(FindPascalString(P("lo"), P("hello")), 4);
	EXPECT_EQ(FindPascalString(P("xyz"), P("hello")), 0);
	EXPECT_EQ(FindPascalString(P(""), P("hello")), 1);
	struct Case {
		int32_t capacity;
		std::string expected;
	} cases[] = { { 4, "012" }, { 11, "0123456789" }, { 1, "" } };
	for (const Case& c : cases) {
		P out("untouched");
		CopyPascalString(P("0123456789"), out, c.capacity);
		EXPECT_EQ(out.Text(), c.expected) << c.capacity;
	}
	P out("untouched");
	CopyPascalString(P("0123456789"), out, 0);
	EXPECT_EQ(out.Text(), "untouched");
	CopyPascalSubstring(out, 4, P("hello world"), 7, 100);
	EXPECT_EQ(out.Text(), "wor");
	CopyPascalSubstring(out, 256, P("hi"), 5, 3);
	EXPECT_EQ(out.Text(), "");
}

TEST(PascalStrings, InsertDeleteAndCForms)
{
	P text(std::string(250, 'x'));
	EXPECT_EQ(InsertPascalString(P("0123456789"), text, 1), 5);
	EXPECT_EQ(text.bytes[0], 255);
	EXPECT_EQ(text.Text().substr(0, 6), "01234x");
	P s("hello");
	EXPECT_EQ(InsertPascalString(P("XY"), s, 3), 2);
	EXPECT_EQ(s.Text(), "heXYllo");
	DeletePascalChars(s, 3, 100);
	EXPECT_EQ(s.Text(), "he");
	DeletePascalChars(s, 0, 1);
	EXPECT_EQ(s.Text(), "he");

	uBYTE buffer[300];
	std::string longText(300, 'q');
	uBYTE* end = CStringToPascal(longText.c_str(), buffer, 256);
	EXPECT_EQ(buffer[0], 255) << "never the count modulo 256";
	EXPECT_EQ(end, buffer + 256);
	std::strcpy(reinterpret_cast<char*>(buffer), "pascal");
	CToPascalInPlace(buffer);
	EXPECT_EQ(buffer[0], 6);
	PascalToCInPlace(buffer);
	EXPECT_STREQ(reinterpret_cast<char*>(buffer), "pascal");
	P empty;
	PascalToCInPlace(empty);
	EXPECT_EQ(empty.bytes[0], 0);
	char c[8];
	PascalToC(P("abc"), c);
	EXPECT_STREQ(c, "abc");
	SetPascalFromBytes(s, "0123456789", 2, 3);
	EXPECT_EQ(s.Text(), "234");
}

TEST(BitStrings, BigEndianNumbering)
{
	uBYTE bits[4] = { 0, 0, 0, 0 };
	SetBit(bits, 0, 4);
	EXPECT_EQ(bits[3], 0x01);
	SetBit(bits, 32, 4);
	SetBit(bits, -1, 4);
	EXPECT_EQ(bits[0] | bits[1] | bits[2], 0);
	SetBit(bits, 31, 4);
	EXPECT_EQ(bits[0], 0x80);
	EXPECT_NE(TestBit(bits, 31, 4), 0);
	EXPECT_EQ(TestBit(bits, 40, 4), 0);
	ClearBit(bits, 31, 4);
	EXPECT_EQ(bits[0], 0);
	EXPECT_EQ(SetBitRange(bits, -3, 9, 4), 10);
	EXPECT_EQ(bits[3], 0xFF);
	EXPECT_EQ(bits[2], 0x03);
	ClearBits(bits, 4);
	EXPECT_EQ(SetBitRange(bits, 40, 50, 4), 40);
	SetBitRange(bits, 28, 100, 4);
	EXPECT_EQ(bits[0], 0xF0);
	uBYTE other[4] = { 0xFF, 0, 0, 0 };
	AndBits(other, bits, 4);
	EXPECT_TRUE(EqualBits(other, bits, 4));
	InvertBits(other, 4);
	EXPECT_EQ(other[0], 0x0F);
	uBYTE* byte;
	uBYTE mask;
	LocateBit(bits, 9, 4, &byte, &mask);
	EXPECT_EQ(byte, bits + 2);
	EXPECT_EQ(mask, 0x02);
	uBYTE little[2] = { 0, 0 };
	SetByteArrayBit(little, 9);
	EXPECT_EQ(little[1], 0x02);
	EXPECT_TRUE(TestByteArrayBit(little, 9));
	ClearByteArrayBit(little, 9);
	EXPECT_FALSE(TestByteArrayBit(little, 9));
}

} // namespace
