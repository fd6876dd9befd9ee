// The shared string's replace, tail, trim and Pascal operations, its copy on write and its
// failed allocations.

#include "runtime/text/VSharedString.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// Puts a VSharedString through replacing, taking a tail, trimming and conversion to a Pascal
// string, and compares both the returned counts and the resulting text. Literals enter through
// Make, results come back through Text as plain u16strings, and U only recasts a literal for the
// calls that take a UniChar pointer. Each test builds its own strings, so what they share is a
// buffer between copies and the request to fail an allocation.
VSharedString Make(const char16_t* inText)
{
	return VSharedString(VString(inText));
}

// Takes GetLength() units instead of stopping at a terminator, so a zero inside the text would
// show up in the comparison. The cast relies on UniChar having the size of char16_t.
std::u16string Text(const VSharedString& inString)
{
	return std::u16string(reinterpret_cast<const char16_t*>(inString.GetChars()), size_t(inString.GetLength()));
}

const UniChar* U(const char16_t* inText)
{
	return reinterpret_cast<const UniChar*>(inText);
}

} // namespace

TEST(SharedString, ReplaceCountsAndRewrites)
{
	struct Case {
		const char16_t* fText;
		const char16_t* fOld;
		const char16_t* fNew;
		int32_t fCount;
		const char16_t* fResult;
	};
	// Matches do not overlap: "aaaa" holds "aa" at 0 and at 2, which makes two and not three. New
	// text is not searched again, so "b" to "bbb" ends after one replacement. An empty old text
	// matches nothing.
	const Case cases[] = {
		{ u"aaaa", u"aa", u"b", 2, u"bb" },
		{ u"axbxc", u"x", u"", 2, u"abc" },
		{ u"abc", u"z", u"y", 0, u"abc" },
		{ u"ab", u"b", u"bbb", 1, u"abbb" },
		{ u"abc", u"", u"y", 0, u"abc" },
	};
	for (const Case& c : cases) {
		VSharedString text = Make(c.fText);
		EXPECT_EQ(text.Replace(U(c.fOld), U(c.fNew)), c.fCount);
		EXPECT_EQ(Text(text), std::u16string(c.fResult));
	}
	// A null new text counts as empty; a zero inside the length ends a segment.
	const UniChar segments[] = { 'x', 'a', 0, 'a', 'x' };
	// The length is passed because the array has a zero at index 2.
	VSharedString split(segments, 5);
	// "xa" is found at index 0 only. Five units less the two removed leave three: the zero, 'a'
	// and 'x', so the zero is now first.
	EXPECT_EQ(split.Replace(U(u"xa"), nullptr), 1);
	EXPECT_EQ(split.GetLength(), 3);
	EXPECT_EQ(split.GetChars()[0], 0);
}

TEST(SharedString, CopyOnWriteAndFailedAllocations)
{
	VSharedString first = Make(u"one two");
	VSharedString second = first;
	EXPECT_TRUE(second.SharesBufferWith(first));
	// The two strings share one buffer here, so the replacement has to go to a buffer of its own
	// or first would change as well.
	EXPECT_EQ(second.Replace(U(u"one"), U(u"1")), 1);
	EXPECT_EQ(Text(first), u"one two");
	EXPECT_EQ(Text(second), u"1 two");
	// A buffer that cannot be had: nothing changes and nothing was replaced.
	VSharedString third = Make(u"aaa");
	// Set after Make, so that the failure meets the replacement: three units grow to six and need
	// a larger buffer.
	VSharedString::FailNextAllocation();
	EXPECT_EQ(third.Replace(U(u"a"), U(u"bb")), 0);
	EXPECT_EQ(Text(third), u"aaa");
}

TEST(SharedString, RightTrimAndPascal)
{
	VSharedString text = Make(u"hello");
	VSharedString tail;
	text.Right(tail, 0);
	EXPECT_EQ(tail.GetLength(), 0);
	// Asking for more than the five characters there are gives the whole text, and by sharing the
	// buffer instead of copying it.
	text.Right(tail, 9);
	EXPECT_TRUE(tail.SharesBufferWith(text));
	text.Right(tail, 3);
	EXPECT_EQ(Text(tail), u"llo");
	VSharedString spaces = Make(u" \t \r ");
	spaces.TrimLeft();
	EXPECT_EQ(spaces.GetLength(), 0);
	VSharedString padded = Make(u"\n ab c \t");
	padded.TrimLeft();
	EXPECT_EQ(Text(padded), u"ab c \t");
	padded.TrimRight();
	EXPECT_EQ(Text(padded), u"ab c");
	// At most 255 bytes, whatever the caller asks.
	std::u16string longText(400, u'x');
	VSharedString big = Make(longText.c_str());
	uBYTE pascal[300];
	// The fill value shows which bytes were left alone. One length byte and 255 characters take
	// indexes 0 to 255, so index 256 must still hold it.
	std::memset(pascal, 0xEE, sizeof(pascal));
	big.ToPascalString(pascal, 1000);
	EXPECT_EQ(pascal[0], 255);
	EXPECT_EQ(pascal[256], 0xEE);
	big.ToPascalString(pascal, 3);
	EXPECT_EQ(pascal[0], 3);
	VSharedString listed;
	listed.AssignListString(852, 0);
	EXPECT_EQ(listed.GetLength(), 0);
}

TEST(SharedString, ReplaceCollatedFindsByTheCollator)
{
	VSharedString text = Make(u"Abc abc ABC");
	// The collator takes "Abc", "abc" and "ABC" as equal, so all three words are replaced.
	EXPECT_EQ(text.ReplaceCollated(Make(u"abc"), Make(u"x")), 3);
	EXPECT_EQ(Text(text), u"x x x");
}
