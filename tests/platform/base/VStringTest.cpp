#include "platform/base/VString.h"

#include "platform/base/VInlineString.h"

#include "platform/base/VStream.h"
#include "platform/base/VStringBufferStats.h"
#include "platform/base/VTextConverters.h"

#include "VStringPrinter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A stream over a byte vector, enough to read back what strings write.
class MemoryStream : public VStream {
public:
	std::vector<uBYTE> fBytes;

protected:
	VError DoGetData(void* outBuffer, VSize* ioCount, sLONG8 inPos) override
	{
		VSize available = inPos < sLONG8(fBytes.size()) ? fBytes.size() - VSize(inPos) : 0;
		VSize n = std::min(*ioCount, available);
		if (n)
			std::memcpy(outBuffer, fBytes.data() + inPos, n);
		*ioCount = n;
		return n < available || n == *ioCount ? VE_OK : VE_STREAM_EOF;
	}
	VError DoPutData(const void* inBuffer, VSize inCount, sLONG8 inPos) override
	{
		if (fBytes.size() < VSize(inPos) + inCount)
			fBytes.resize(VSize(inPos) + inCount);
		std::memcpy(fBytes.data() + inPos, inBuffer, inCount);
		return VE_OK;
	}
	sLONG8 DoGetSize() override { return sLONG8(fBytes.size()); }
	VError DoSetSize(sLONG8 inSize) override
	{
		fBytes.resize(VSize(inSize));
		return VE_OK;
	}
};

VString U(std::u16string_view s)
{
	return VString(s);
}

} // namespace

TEST(VString, CopiesShareTheBufferUntilWritten)
{
	VString a("shared text");
	VString b(a);
	EXPECT_EQ(a.GetCPointer(), b.GetCPointer());
	EXPECT_EQ(VString::GetBufferRefCount(a.GetCPointer()), 2);

	b.SetUniChar(1, u'S');
	EXPECT_NE(a.GetCPointer(), b.GetCPointer());
	EXPECT_EQ(a, "shared text");
	EXPECT_EQ(b, "Shared text");
	EXPECT_EQ(VString::GetBufferRefCount(a.GetCPointer()), 1);

	VString c;
	c = a;
	c.AppendCString("!");
	EXPECT_EQ(a, "shared text");
	EXPECT_EQ(c, "shared text!");
	// ASCII is copied a byte a character, other UTF-8 decoded.
	VString mixed(c);
	mixed.AppendCString(" caf\xC3\xA9");
	mixed.AppendCString("");
	EXPECT_EQ(std::u16string_view(mixed.GetCPointer(), size_t(mixed.GetLength())), u"shared text! caf\u00E9");
	EXPECT_EQ(c, "shared text!");

	// Appending a string to itself, or its own characters, reads them before they move.
	VString self("ab");
	self.AppendString(self);
	EXPECT_EQ(self, "abab");
	self.AppendUniChars(self.GetCPointer() + 1, 2);
	EXPECT_EQ(self, "ababba");
	self.Insert(self, 2);
	EXPECT_EQ(self, "aababbababba");

	// Buffers handed out stay alive while someone holds them.
	const UniChar* kept = a.RetainBuffer();
	a = "replaced";
	EXPECT_EQ(std::u16string_view(kept), u"shared text");
	VString adopted;
	adopted.AssignBuffer(kept, 6);
	EXPECT_EQ(adopted, "shared");
	VString::ReleaseBuffer(kept);
	EXPECT_EQ(VString::GetBufferRefCount(kept), 1);
	adopted.AppendCString("!"); // writes to a private copy, not the shared buffer
	EXPECT_EQ(adopted, "shared!");

	VString moved(std::move(c));
	EXPECT_EQ(moved, "shared text!");
	EXPECT_TRUE(c.IsEmpty());
}

// A buffer adopted takes over the reference handed with it: the count does not move, the
// string's release gives that reference back, and a write goes to a copy of its own.
TEST(VString, AdoptedBufferTakesOverTheReferenceHandedWithIt)
{
	VString source("handed over");
	const UniChar* kept = source.RetainBuffer();
	ASSERT_EQ(VString::GetBufferRefCount(kept), 2);
	{
		VString adopted("its own text before");
		adopted.AdoptBuffer(kept, 6);
		EXPECT_EQ(adopted, "handed");
		EXPECT_EQ(VString::GetBufferRefCount(kept), 2);
		VString copy = adopted;
		EXPECT_EQ(VString::GetBufferRefCount(kept), 3);
		copy.AppendCString("!");
		EXPECT_EQ(copy, "handed!");
		EXPECT_EQ(VString::GetBufferRefCount(kept), 2);
	}
	EXPECT_EQ(VString::GetBufferRefCount(kept), 1);
	EXPECT_EQ(source, "handed over");
	// Adopting the buffer it holds already gives the string's older reference back.
	const UniChar* again = source.RetainBuffer();
	source.AdoptBuffer(again, source.GetLength());
	EXPECT_EQ(VString::GetBufferRefCount(again), 1);
	EXPECT_EQ(source, "handed over");
}

TEST(VString, EmptiedKeepingASharedBufferWritesToACopy)
{
	// Emptied, a string keeps the buffer it shares: each write then goes to a buffer of its
	// own, and the buffer's other holder keeps its text.
	const VString text("Customer");
	using Edit = void (*)(VString&);
	const std::pair<Edit, const char*> kEdits[] = {
		{ [](VString& s) { s.AppendCString("x"); }, "x" },
		{ [](VString& s) { s.AppendUniChar(u'y'); }, "y" },
		{ [](VString& s) { s.Insert(u'z', 1); }, "z" },
		{ [](VString& s) { s.AppendUniCharRepeat(u'w', 2); }, "ww" },
		{ [](VString& s) {
			 s.GetCPointerForWrite(4)[0] = u'v';
			 (void)s.Validate(1);
		 },
			"v" },
		{ [](VString& s) { s.Clear(); }, "" },
		{ [](VString& s) { s.Truncate(0); }, "" },
		{ [](VString& s) { s = VString("other"); }, "other" },
	};
	for (const auto& [edit, expected] : kEdits) {
		VString value(text);
		value.SetNull(true);
		value.ClearKeepingSharedBuffer();
		EXPECT_TRUE(value.IsEmpty());
		EXPECT_FALSE(value.IsNull());
		EXPECT_EQ(value, "");
		EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 2);
		edit(value);
		EXPECT_EQ(value, expected);
		EXPECT_EQ(text, "Customer");
		EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 1) << expected;
	}

	// Assigned the same buffer again, it moves no count.
	VString value(text);
	value.ClearKeepingSharedBuffer();
	value = text;
	EXPECT_EQ(value, "Customer");
	EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 2);

	// A buffer of its own is kept for the next text, as Clear does.
	VString own("private text");
	own.SetUniChar(1, u'P');
	const UniChar* buffer = own.GetCPointer();
	own.ClearKeepingSharedBuffer();
	EXPECT_EQ(own, "");
	own.AppendUniChars(u"new", 3);
	EXPECT_EQ(own.GetCPointer(), buffer);
	EXPECT_EQ(own, "new");
}

TEST(VString, WriteInPlaceThenValidate)
{
	VString s("abc");
	VString copy(s);
	UniChar* p = s.GetCPointerForWrite(10);
	ASSERT_NE(p, nullptr);
	EXPECT_GE(s.GetEnsuredSize(), 10);
	EXPECT_NE(p, copy.GetCPointer()); // the shared buffer is left alone
	const char16_t text[] = u"written!";
	std::memcpy(p, text, 8 * sizeof(UniChar));
	ASSERT_TRUE(s.Validate(8));
	EXPECT_EQ(s, "written!");
	EXPECT_EQ(copy, "abc");
	EXPECT_EQ(s.GetCPointer()[8], 0); // still terminated

	EXPECT_FALSE(s.Validate(s.GetEnsuredSize() + 1));
	EXPECT_FALSE(s.Validate(-1));
	p = s.GetCPointerForWrite(4);
	p[0] = 0xD800; // a high surrogate without its pair
	EXPECT_FALSE(s.Validate(1));
	p[1] = 0xDC00;
	EXPECT_TRUE(s.Validate(2));
	EXPECT_EQ(s.GetLength(), 2);

	VString empty;
	ASSERT_NE(empty.GetCPointerForWrite(), nullptr);
	EXPECT_TRUE(empty.Validate(0));
	EXPECT_TRUE(empty.IsEmpty());
	EXPECT_TRUE(empty.EnsureSize(100));
	EXPECT_GE(empty.GetEnsuredSize(), 100);
}

// Texts are checked four units a step first: a surrogate is found at every position of a
// step and of the tail, and the units around the surrogates' range are no surrogates.
TEST(VString, ValidateFindsSurrogatesAtEveryPosition)
{
	for (VIndex length = 1; length <= 11; ++length) {
		for (VIndex at = 0; at < length; ++at) {
			struct Case {
				std::vector<UniChar> fUnits;
				bool fValid;
			};
			const Case cases[] = {
				{ { 0xD800 }, false }, { { 0xDBFF }, false }, { { 0xDC00 }, false }, { { 0xDFFF }, false },
				{ { 0xD7FF }, true }, { { 0xE000 }, true }, { { 0xF800 }, true }, { { 0x5800 }, true },
				{ { 0xD83D, 0xDE00 }, at + 1 < length }, // the pair cut short at the end is a lone lead
				{ { 0xDE00, 0xD83D }, false },
			};
			for (const Case& c : cases) {
				VString s;
				UniChar* p = s.GetCPointerForWrite(length);
				ASSERT_NE(p, nullptr);
				for (VIndex i = 0; i < length; ++i)
					p[i] = u'a';
				for (size_t k = 0; k < c.fUnits.size() && at + VIndex(k) < length; ++k)
					p[at + VIndex(k)] = c.fUnits[k];
				EXPECT_EQ(s.Validate(length), c.fValid) << "length " << length << " at " << at << " unit " << std::hex << unsigned(c.fUnits[0]);
			}
		}
	}
}

// Buffers of 1000 characters or more fail while it lives.
TEST(VString, AppendsCopyOnlyWhatIsSharedOrFull)
{
	// Every appending call on strings in each state of their buffer: the text comes out
	// right and terminated, the buffer's other holders keep theirs, and a buffer of the
	// string's own with the room is written in place, nothing allocated.
	enum class State { OwnWithRoom, AtCapacity, Shared, SharedWithRoom, HeldOutside, Empty };
	using Append = void (*)(VString&);
	static const VString kXY("xy");
	struct Case {
		Append fAppend;
		std::u16string_view fAfterAbc;
		bool fOfItself; // reads the string's own characters: not for the empty one
	};
	const Case kAppends[] = {
		{ [](VString& s) { s.AppendUniChar(u'x'); }, u"abcx", false },
		{ [](VString& s) { s.AppendUniChars(u"xyz", 2); }, u"abcxy", false },
		{ [](VString& s) { s.AppendString(kXY); }, u"abcxy", false },
		{ [](VString& s) { s.AppendString(s); }, u"abcabc", true },
		{ [](VString& s) { s.AppendUniChars(s.GetCPointer() + 1, 2); }, u"abcbc", true },
		{ [](VString& s) { s.AppendCString("xy"); }, u"abcxy", false },
		{ [](VString& s) { s.AppendUniCharRepeat(u'x', 3); }, u"abcxxx", false },
		{ [](VString& s) { s.AppendLong(42); }, u"abc42", false },
		{ [](VString& s) { s.AppendString(VString()); }, u"abc", false },
	};
	const State kStates[] = { State::OwnWithRoom, State::AtCapacity, State::Shared, State::SharedWithRoom, State::HeldOutside, State::Empty };
	for (State state : kStates) {
		for (const auto& [append, expectedAfterAbc, ofItself] : kAppends) {
			if (ofItself && state == State::Empty)
				continue;
			VString s;
			VString sharer;
			const UniChar* held = nullptr;
			if (state != State::Empty)
				s = VString(u"abc", 3); // a buffer of exactly its length
			if (state == State::OwnWithRoom || state == State::SharedWithRoom) {
				ASSERT_TRUE(s.EnsureSize(32));
			}
			if (state == State::Shared || state == State::SharedWithRoom)
				sharer = s;
			if (state == State::HeldOutside)
				held = s.RetainBuffer();
			const UniChar* before = s.GetCPointer();
			const uint64_t units = GetStringBufferUnitsAllocated();
			append(s);
			const uint64_t allocated = GetStringBufferUnitsAllocated() - units;

			std::u16string expected(expectedAfterAbc);
			if (state == State::Empty)
				expected = expected.substr(3);
			const std::string where = "state " + std::to_string(int(state)) + ", " + VString(std::u16string_view(expected)).ToUTF8();
			EXPECT_EQ(s.View(), expected) << where;
			EXPECT_EQ(s.GetCPointer()[s.GetLength()], 0) << where;
			EXPECT_LE(s.GetLength(), s.GetEnsuredSize()) << where;
			if (state == State::OwnWithRoom) {
				EXPECT_EQ(s.GetCPointer(), before) << where;
				EXPECT_EQ(allocated, 0u) << where;
			}
			if (state == State::Shared || state == State::SharedWithRoom) {
				EXPECT_EQ(sharer, "abc") << where;
				EXPECT_EQ(sharer.GetCPointer()[3], 0) << where;
			}
			if (held) {
				EXPECT_EQ(std::u16string_view(held), u"abc") << where;
				VString::ReleaseBuffer(held);
			}
			if (s.GetLength() > 3 && state != State::OwnWithRoom) {
				EXPECT_EQ(VString::GetBufferRefCount(s.GetCPointer()), 1) << where;
			}
		}
	}
}

TEST(VString, AppendingGrowsGeometricallyAndRefusesOverlongTexts)
{
	// One character at a time, 100,000 of them: a few dozen buffers, not one per character.
	VString text;
	const uint64_t units = GetStringBufferUnitsAllocated();
	int buffers = 0;
	const UniChar* last = nullptr;
	for (int i = 0; i < 100000; ++i) {
		text.AppendUniChar(UniChar(u'a' + i % 26));
		if (text.GetCPointer() != last) {
			last = text.GetCPointer();
			++buffers;
		}
	}
	EXPECT_EQ(text.GetLength(), 100000);
	EXPECT_EQ(text.GetUniChar(100000), UniChar(u'a' + 99999 % 26));
	EXPECT_LT(buffers, 40);
	EXPECT_LT(GetStringBufferUnitsAllocated() - units, uint64_t(4 * 100000));

	// Lengths past the largest index are refused before anything is read or written.
	VString s("abc");
	const VIndex kMax = std::numeric_limits<VIndex>::max();
	const UniChar one = u'x';
	EXPECT_THROW(s.AppendUniChars(&one, kMax - 3), std::bad_alloc);
	EXPECT_THROW(s.AppendUniCharRepeat(u'x', kMax - 3), std::bad_alloc);
	EXPECT_THROW(s.AppendUniCharRepeat(u'x', kMax), std::bad_alloc);
	EXPECT_EQ(s, "abc");
	EXPECT_EQ(s.GetCPointer()[3], 0);
}

class StFailingStringBuffers {
public:
	StFailingStringBuffers() { VString::SimulateAllocationFailureFrom(1000); }
	~StFailingStringBuffers() { VString::SimulateAllocationFailureFrom(0); }
	StFailingStringBuffers(const StFailingStringBuffers&) = delete;
	StFailingStringBuffers& operator=(const StFailingStringBuffers&) = delete;
};

TEST(VString, AFailedAllocationAnswersNullOrAnErrorToEveryWriter)
{
	const std::string longText(5000, 'x');
	MemoryStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	ASSERT_EQ(VString(longText.c_str()).WriteToStream(&stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);

	StFailingStringBuffers failing;
	VString s("abc");
	EXPECT_EQ(s.GetCPointerForWrite(5000), nullptr); // never a smaller buffer
	EXPECT_FALSE(s.EnsureSize(5000));
	EXPECT_EQ(s, "abc");
	ASSERT_NE(s.GetCPointerForWrite(10), nullptr); // small ones still come
	VString empty;
	ASSERT_NE(empty.GetCPointerForWrite(), nullptr);

	VString decoded("before");
	EXPECT_FALSE(VTextConverters::ConvertUTF8ToString(longText.data(), VSize(longText.size()), 0, decoded));
	EXPECT_TRUE(decoded.IsEmpty());
	VString converted;
	EXPECT_FALSE(VTextConverters::ConvertToString(longText.data(), VSize(longText.size()), VTC_UTF_8, converted));
	EXPECT_TRUE(converted.IsEmpty());

	ASSERT_EQ(stream.OpenReading(), VE_OK);
	VString read;
	EXPECT_EQ(read.ReadFromStream(&stream), VE_MEMORY_FULL);
	EXPECT_TRUE(read.IsEmpty());
}

TEST(VString, SubstringsAndEdits)
{
	VString s("Hello world");
	struct Case {
		VIndex first, count;
		const char* expected;
	} cases[] = {
		{ 1, 5, "Hello" },
		{ 7, 100, "world" },
		{ 0, 3, "He" }, // the part before the text counts against the count
		{ -5, 7, "H" },
		{ 11, 1, "d" },
		{ 12, 1, "" },
		{ 3, 0, "" },
		{ 3, -2, "" },
		{ 1, 11, "Hello world" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(s.GetSubString(c.first, c.count), c.expected) << c.first << "," << c.count;
	EXPECT_EQ(s.GetSubString(1, 11).GetCPointer(), s.GetCPointer()); // the whole text is shared

	VString e("abcdef");
	e.Remove(2, 2);
	EXPECT_EQ(e, "adef");
	e.Remove(3, 100);
	EXPECT_EQ(e, "ad");
	e.Remove(0, 1);
	e.Remove(9, 1);
	EXPECT_EQ(e, "ad");
	e.Insert(VString("bc"), 2);
	EXPECT_EQ(e, "abcd");
	e.Insert(u'!', 99);
	EXPECT_EQ(e, "abcd!");
	e.Replace(VString("XY"), 2, 2);
	EXPECT_EQ(e, "aXYd!");
	e.Truncate(2);
	EXPECT_EQ(e, "aX");
	e.Truncate(10);
	EXPECT_EQ(e, "aX");
	EXPECT_EQ(e.GetUniChar(2), u'X');
	EXPECT_EQ(e.GetUniChar(3), 0);
	EXPECT_EQ(e.GetUniChar(0), 0);

	VString r;
	r.AppendUniCharRepeat(u'-', 3).AppendLong(-42).AppendLong8(std::numeric_limits<sLONG8>::min());
	EXPECT_EQ(r, "----42-9223372036854775808");
}

// Numbers appended as their decimal digits, to an empty string (which takes a buffer of
// their size) and after text, at the ends of the range.
TEST(VString, AppendLong8WritesEveryDigit)
{
	const struct {
		sLONG8 fValue;
		const char* fText;
	} cases[] = {
		{ 0, "0" },
		{ 7, "7" },
		{ 10, "10" },
		{ -1, "-1" },
		{ -10, "-10" },
		{ 2147483648LL, "2147483648" },
		{ std::numeric_limits<sLONG8>::max(), "9223372036854775807" },
		{ std::numeric_limits<sLONG8>::min(), "-9223372036854775808" },
	};
	for (const auto& c : cases) {
		VString alone;
		alone.AppendLong8(c.fValue);
		EXPECT_EQ(alone, c.fText);
		EXPECT_EQ(alone.GetLength(), VIndex(std::strlen(c.fText)));
		VString after("x=");
		after.AppendLong8(c.fValue);
		EXPECT_EQ(after, (std::string("x=") + c.fText).c_str());
	}
	// Every count of digits, odd and even, each side of each power of ten, and a spread of
	// values between: as the standard library writes them.
	std::vector<sLONG8> values;
	for (sLONG8 power = 1;; power *= 10) {
		for (sLONG8 delta : { -2, -1, 0, 1, 9, 11 })
			values.push_back(power + delta);
		if (power == 1000000000000000000LL)
			break; // the next power does not fit
	}
	for (sLONG8 v = 1; v < 5000000000000000000LL / 7; v = v * 7 + 3)
		values.push_back(v);
	for (int i = 0; i < 1000; ++i)
		values.push_back(i);
	for (sLONG8 v : values)
		for (sLONG8 n : { v, -v }) {
			VString text;
			text.AppendLong8(n);
			EXPECT_EQ(text.ToUTF8(), std::to_string(n));
		}
}

TEST(VString, SplitIntoPieces)
{
	struct Case {
		const char* text;
		const char* separator;
		bool keepEmpty, trim;
		std::vector<std::string> pieces;
	} cases[] = {
		{ "a,b,,c", ",", false, false, { "a", "b", "c" } },
		{ "a,b,,c", ",", true, false, { "a", "b", "", "c" } },
		{ ",a,", ",", true, false, { "", "a", "" } },
		{ " a ; b ;  ", ";", false, true, { "a", "b" } },
		{ " a ; b ;  ", ";", true, true, { "a", "b", "" } },
		{ "one::two", "::", false, false, { "one", "two" } },
		{ "no separator", ",", false, false, { "no separator" } },
		{ ",,,", ",", false, false, {} },
		{ "", ",", true, false, {} },
		{ "a\r\nb\r\n\r\nc\r", "\r\n", true, false, { "a", "b", "", "c\r" } },
		{ "a\r\r\nb", "\r\n", false, false, { "a\r", "b" } },
		{ " \t x \t ; ;\ty", ";", true, true, { "x", "", "y" } },
		{ "   ", ";", true, true, { "" } },
		{ "   ", ";", false, true, {} },
		{ "a;;b", ";;", true, false, { "a", "b" } },
		{ "a;;;b", ";;", true, false, { "a", ";b" } },
	};
	for (const Case& c : cases) {
		VectorOfVString out{ VString("stale") };
		bool any = VString(c.text).GetSubStrings(VString(c.separator), out, c.keepEmpty, c.trim);
		std::vector<std::string> got;
		for (const VString& p : out)
			got.push_back(p.ToUTF8());
		EXPECT_EQ(got, c.pieces) << c.text;
		EXPECT_EQ(any, !c.pieces.empty());
	}
	VectorOfVString out;
	EXPECT_TRUE(VString("x\ty").GetSubStrings(u'\t', out));
	EXPECT_EQ(out.size(), 2u);
	// Separators of one and two units at every place around the sixteen-unit blocks.
	for (const std::u16string separator : { u"\r", u"=;" }) {
		for (size_t step = 1; step < 40; step += 3) {
			std::u16string text;
			std::vector<std::u16string> expected;
			for (size_t n = 0; text.size() < 120; ++n) {
				expected.push_back(std::u16string(step + n % 5, char16_t(u'a' + n % 26)));
				text += expected.back() + separator;
			}
			expected.emplace_back();
			ASSERT_TRUE(VString(text).GetSubStrings(VString(separator), out, true, false));
			ASSERT_EQ(out.size(), expected.size()) << step;
			for (size_t n = 0; n < out.size(); ++n)
				ASSERT_EQ(std::u16string(out[n].View()), expected[n]) << step << " piece " << n;
		}
	}
}

TEST(VString, ReplaceAndExchange)
{
	VString s("banana");
	s.ExchangeAll(u'a', u'o');
	EXPECT_EQ(s, "bonono");

	struct Case {
		std::u16string text, oldText, newText;
		VIndex pos, maxCount;
		bool diacritical;
		VIndex count;
		std::u16string result;
	} cases[] = {
		{ u"\u00C9T\u00C9 \u00E9t\u00E9 ete", u"\u00E9t\u00E9", u"x", 1, 0, false, 3, u"x x x" },
		{ u"\u00C9T\u00C9 \u00E9t\u00E9 ete", u"\u00E9t\u00E9", u"x", 1, 0, true, 1, u"\u00C9T\u00C9 x ete" },
		{ u"aaaa", u"a", u"b", 1, 2, true, 2, u"bbaa" },
		{ u"aaaa", u"a", u"b", 3, 0, true, 2, u"aabb" },
		{ u"aa", u"a", u"aa", 1, 0, true, 2, u"aaaa" }, // the new text is never searched again
		{ u"cafe\u0301 noir", u"\u00E9", u"E", 1, 0, false, 1, u"cafE noir" }, // the matched length, not the pattern's
		{ u"abc", u"", u"x", 1, 0, false, 0, u"abc" },
		{ u"abc", u"abcd", u"x", 1, 0, false, 0, u"abc" },
	};
	for (const Case& c : cases) {
		VString text(c.text);
		EXPECT_EQ(text.Exchange(U(c.oldText), U(c.newText), c.pos, c.maxCount, c.diacritical), c.count);
		EXPECT_EQ(text.View(), c.result);
	}
	// The string itself as the new text: the replacements are of the text as it was.
	VString same("aXa");
	EXPECT_EQ(same.Exchange(VString("a"), same), 2);
	EXPECT_EQ(same, "aXaXaXa");
	// Many matches, each replaced once, the text between them kept.
	std::u16string many, expected;
	for (int n = 0; n < 20000; ++n) {
		many += u"ab;";
		expected += u"aCD;";
	}
	VString manyText(many);
	EXPECT_EQ(manyText.Exchange(VString("B"), VString("CD")), 20000);
	EXPECT_EQ(manyText.View(), expected);
	EXPECT_EQ(manyText.Exchange(VString("cd;"), VString(""), 1, 3), 3);
	EXPECT_EQ(manyText.GetLength(), VIndex(expected.size() - 9));
	VString raw("Aa aa");
	EXPECT_EQ(raw.ExchangeRawString(VString("aa"), VString("b")), 1);
	EXPECT_EQ(raw, "Aa b");

	VString lines("a\r\nb\rc\nd");
	lines.ConvertCarriageReturns(VString("\n"));
	EXPECT_EQ(lines, "a\nb\nc\nd");
	lines.ConvertCarriageReturns(VString("\r\n"));
	EXPECT_EQ(lines, "a\r\nb\r\nc\r\nd");
}

TEST(VString, CaseAndSpaces)
{
	VString s(U(u"Stra\u00DFe \u00E9t\u00E9"));
	s.ToUpperCase();
	EXPECT_EQ(s.View(), u"STRASSE \u00C9T\u00C9"); // ß grows into two letters
	s.ToLowerCase();
	EXPECT_EQ(s.View(), u"strasse \u00E9t\u00E9");

	VString t(U(u" \t\u00A0 text \u3000\n"));
	t.TrimeSpaces();
	EXPECT_EQ(t, "text");
	VString l("  left  ");
	l.TrimeLeadingSpaces();
	EXPECT_EQ(l, "left  ");
	l.TrimeTrailingSpaces();
	EXPECT_EQ(l, "left");
	VString blank("   ");
	blank.TrimeSpaces();
	EXPECT_TRUE(blank.IsEmpty());
}

// Equality with a C string compares units exactly, ASCII in place and other UTF-8 decoded.
TEST(VString, EqualToACString)
{
	struct Case {
		std::u16string fText;
		const char* fOther;
		bool fEqual;
	};
	const Case cases[] = {
		{ u"&xml", "&xml", true },
		{ u"&XML", "&xml", false },
		{ u"&xm", "&xml", false },
		{ u"&xmll", "&xml", false },
		{ u"", "", true },
		{ u"a", "", false },
		{ u"caf\u00E9", "caf\xC3\xA9", true },
		{ u"cafe", "caf\xC3\xA9", false },
		{ u"\u00E9", "\xE9", false }, // a lone Latin-1 byte is no UTF-8 for it
	};
	for (const Case& c : cases)
		EXPECT_EQ(VString(c.fText) == c.fOther, c.fEqual) << c.fOther;
}

TEST(VString, CollatedComparisonAndSearch)
{
	// Cases whose answer is the same under every dialect's collation.
	EXPECT_TRUE(VString("abc").EqualToString(VString("ABC")));
	EXPECT_FALSE(VString("abc").EqualToString(VString("ABC"), true));
	EXPECT_TRUE(U(u"\u00E9t\u00E9").EqualToString(VString("ETE")));
	EXPECT_EQ(VString("apple").CompareToString(VString("Banana")), CR_SMALLER);
	EXPECT_EQ(VString("b").CompareToString(VString("A")), CR_BIGGER);
	EXPECT_EQ(VString("b").CompareToStringRaw(VString("a")), CR_BIGGER);
	EXPECT_EQ(VString("B").CompareToStringRaw(VString("a")), CR_SMALLER); // code units: 'B' < 'a'
	EXPECT_TRUE(VString("abc").EqualToUSASCIICString("abc"));
	EXPECT_FALSE(VString("abc").EqualToUSASCIICString("ab"));
	EXPECT_FALSE(VString("ab").EqualToUSASCIICString("abc"));

	EXPECT_TRUE(VString("Bonjour").EqualToString_Like(VString("bon@")));
	EXPECT_TRUE(VString("Bonjour").EqualToString_Like(VString("@JOUR")));
	EXPECT_TRUE(VString("Bonjour").EqualToString_Like(VString("b@j@r")));
	EXPECT_FALSE(VString("Bonjour").EqualToString_Like(VString("bon@"), true));
	EXPECT_EQ(VString("Bonjour").CompareToSameKind_Like(VString("bon@")), CR_EQUAL);
	EXPECT_EQ(VString("Adieu").CompareToSameKind_Like(VString("bon@")), CR_SMALLER);

	VString text(U(u"Le caf\u00E9 et le CAFE"));
	EXPECT_EQ(text.Find(VString("cafe")), 4);
	EXPECT_EQ(text.Find(VString("cafe"), 5), 15);
	EXPECT_EQ(text.Find(VString("cafe"), 1, true), 0);
	EXPECT_EQ(text.Find(VString("CAFE"), 1, true), 15);
	EXPECT_EQ(text.Find(VString("")), 0);
	EXPECT_EQ(text.Find(VString("le"), 99), 0);
	EXPECT_EQ(text.FindRawString(VString("le")), 12);
	EXPECT_EQ(text.FindUniChar(u'e'), 2);
	EXPECT_EQ(text.FindUniChar(u'e', 3), 9);
	EXPECT_EQ(text.FindUniChar(u'e', 0, true), 13); // backwards from the end
	EXPECT_EQ(text.FindUniChar(u'z'), 0);
	EXPECT_TRUE(text.BeginsWith(VString("LE ")));
	EXPECT_FALSE(text.BeginsWith(VString("LE "), true));
	EXPECT_TRUE(text.EndsWith(VString(U(u"caf\u00E9"))));
	EXPECT_FALSE(text.EndsWith(VString(U(u"caf\u00E9")), true));

	EXPECT_EQ(VString("same").GetHashValue(), VString("same").GetHashValue());
	EXPECT_NE(VString("same").GetHashValue(), VString("Same").GetHashValue());
}

TEST(VString, Numbers)
{
	struct LongCase {
		const char* text;
		sLONG8 value;
	} longs[] = {
		{ "42", 42 },
		{ "  -17", -17 },
		{ "+8", 8 },
		{ "12abc", 12 },
		{ "abc", 0 },
		{ "", 0 },
		{ "9223372036854775807", std::numeric_limits<sLONG8>::max() },
		{ "99999999999999999999", std::numeric_limits<sLONG8>::max() }, // saturates
		{ "-99999999999999999999", std::numeric_limits<sLONG8>::min() },
	};
	for (const LongCase& c : longs)
		EXPECT_EQ(VString(c.text).GetLong8(), c.value) << c.text;
	EXPECT_EQ(VString("5000000000").GetLong(), std::numeric_limits<sLONG>::max());
	EXPECT_EQ(VString("-5000000000").GetLong(), std::numeric_limits<sLONG>::min());

	struct RealCase {
		const char* text;
		Real value;
	} reals[] = {
		{ "3.5", 3.5 },
		{ "1,25", 1.25 },
		{ "1e3", 1000.0 },
		{ " -0.5x", -0.5 },
		{ "abc", 0.0 },
		{ "+2", 2.0 },
	};
	for (const RealCase& c : reals)
		EXPECT_DOUBLE_EQ(VString(c.text).GetReal(), c.value) << c.text;
	EXPECT_TRUE(std::isinf(VString("1e999").GetReal()));

	VString s;
	s.FromReal(0.1);
	EXPECT_EQ(s, "0.1"); // shortest form that reads back the same
	s.FromReal(-2.5e-10);
	EXPECT_DOUBLE_EQ(s.GetReal(), -2.5e-10);
	s.FromReal(std::nan(""));
	EXPECT_EQ(s, "NaN");
	s.FromReal(-HUGE_VAL);
	EXPECT_EQ(s, "-INF");
	s.FromLong(-7);
	EXPECT_EQ(s, "-7");
	s.FromBoolean(true);
	EXPECT_EQ(s, "true");
	EXPECT_TRUE(s.GetBoolean());
	EXPECT_FALSE(VString("0").GetBoolean());
	EXPECT_TRUE(VString("2").GetBoolean());

	struct HexCase {
		const char* text;
		sLONG8 value;
	} hexes[] = {
		{ "0x1F", 0x1F },
		{ "0XfF", 0xFF },
		{ "$ff", 0xFF },
		{ "#10", 0x10 },
		{ "  7fz", 0x7F },
		{ "zz", 0 },
		{ "", 0 },
		{ "0xFFFFFFFFFFFFFFFF", -1 },
	};
	for (const HexCase& c : hexes)
		EXPECT_EQ(VString(c.text).GetHexLong(), c.value) << c.text;
	s.FromHexLong(-1);
	EXPECT_EQ(s, "0xFFFFFFFF");
	s.FromHexLong(255, false);
	EXPECT_EQ(s, "FF");
	s.FromHexLong(0x123456789LL);
	EXPECT_EQ(s, "0x123456789");
	EXPECT_EQ(s.GetHexLong(), 0x123456789LL);

	s.FromOsType(MakeOsType("ulmo"));
	EXPECT_EQ(s, "ulmo");
	EXPECT_EQ(s.GetOsType(), MakeOsType("ulmo"));
	EXPECT_EQ(VString("ab").GetOsType(), MakeOsType("ab  ")); // padded with spaces
}

TEST(VString, UTF8)
{
	VString s(U(u"a\u00E9\u20AC\U0001F600"));
	EXPECT_EQ(s.ToUTF8(), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
	EXPECT_EQ(VString(s.ToUTF8()), s);

	// Malformed input becomes U+FFFD, never a crash or a lost character after it.
	struct Case {
		std::string bytes;
		std::u16string text;
	} cases[] = {
		{ "ok\xC3", u"ok\uFFFD" },
		{ "\xE2\x82x", u"\uFFFDx" },
		{ "\xF0\x9F\x98", u"\uFFFD" },
		{ "\xFF\xFEz", u"\uFFFD\uFFFDz" },
		{ std::string("a\0b", 3), std::u16string(u"a\0b", 3) },
		{ "plain \x7F", u"plain \x7F" },
		{ "ascii then \x80", u"ascii then \uFFFD" },
	};
	for (const Case& c : cases) {
		VString d;
		d.FromUTF8(c.bytes);
		EXPECT_EQ(d.View(), c.text);
	}
	// A shared buffer is left to its other owner.
	VString shared("first");
	VString copy(shared);
	copy.FromUTF8("second");
	EXPECT_EQ(shared.ToUTF8(), "first");
	EXPECT_EQ(copy.ToUTF8(), "second");
	// A lone surrogate is written as U+FFFD.
	EXPECT_EQ(U(u"x\xDC00").ToUTF8(), "x\xEF\xBF\xBD");
	// Long ASCII runs go by blocks: a character past ASCII, or a malformed byte, at either
	// side of a block's edge, or at the very start or end, converts as alone.
	for (size_t length : { 15, 16, 17, 31, 32, 33, 48 }) {
		for (size_t at : { size_t(0), size_t(1), size_t(7), size_t(8), size_t(15), size_t(16), size_t(17), length - 1 }) {
			if (at >= length)
				continue;
			std::string bytes(length, 'a');
			std::u16string units(length, u'a');
			for (size_t k = 0; k < length; ++k)
				units[k] = bytes[k] = char('a' + k % 26);
			std::string wide = bytes.substr(0, at) + "\xE2\x82\xAC" + bytes.substr(at + 1);
			std::u16string wideUnits = units;
			wideUnits[at] = u'\u20AC';
			std::string bad = bytes;
			bad[at] = '\xC3';
			std::u16string badUnits = units;
			badUnits[at] = u'\uFFFD';
			for (const auto& [from, to] : { std::pair(bytes, units), std::pair(wide, wideUnits), std::pair(bad, badUnits) }) {
				VString d;
				d.FromUTF8(from);
				EXPECT_EQ(d.View(), to) << length << " " << at;
				if (from != bad) {
					EXPECT_EQ(d.ToUTF8(), from) << length << " " << at;
				}
			}
			std::u16string surrogate = units;
			surrogate[at] = u'\xD800';
			EXPECT_EQ(U(surrogate).ToUTF8(), bytes.substr(0, at) + "\xEF\xBF\xBD" + bytes.substr(at + 1)) << length << " " << at;
		}
	}

	char buffer[6];
	EXPECT_EQ(s.ToCString(buffer, sizeof(buffer)), 3u); // "aé", then € would not fit with the terminator
	EXPECT_STREQ(buffer, "a\xC3\xA9");
	EXPECT_EQ(s.ToCString(buffer, 1), 0u);
	EXPECT_STREQ(buffer, "");
	EXPECT_EQ(s.ToCString(buffer, 0), 0u);
}

TEST(VString, XMLEscaping)
{
	VString s(U(u"<a href=\"x\">Tom & Jerry's</a>\x0001\xD800\U0001F600\t"));
	s.TranscodeToXML();
	EXPECT_EQ(s.View(), u"&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt;\U0001F600\t"); // control and lone surrogate dropped
	s.TranscodeFromXML();
	EXPECT_EQ(s.View(), u"<a href=\"x\">Tom & Jerry's</a>\U0001F600\t");

	struct Case {
		const char* text;
		std::u16string decoded;
	} cases[] = {
		{ "&#65;&#x42;&#x1F600;", u"AB\U0001F600" },
		{ "&bogus; &amp", u"&bogus; &amp" }, // unknown or unterminated entities stay
		{ "&#0;&#xD800;&#x110000;", u"&#0;&#xD800;&#x110000;" }, // not XML characters
		{ "&#12a;", u"&#12a;" },
		{ "a & b", u"a & b" },
	};
	for (const Case& c : cases) {
		VString t(c.text);
		t.TranscodeFromXML();
		EXPECT_EQ(t.View(), c.decoded) << c.text;
	}
}

TEST(VString, Base64)
{
	const std::string bytes = "any carnal pleas\xFF";
	VString encoded;
	encoded.EncodeBase64(bytes.data(), bytes.size());
	EXPECT_EQ(encoded, "YW55IGNhcm5hbCBwbGVhc/8=");
	std::vector<uBYTE> decoded;
	ASSERT_TRUE(encoded.DecodeBase64(decoded));
	EXPECT_EQ(std::string(decoded.begin(), decoded.end()), bytes);
	ASSERT_TRUE(VString("YW55\nIGNh").DecodeBase64(decoded)); // line breaks skipped
	EXPECT_EQ(std::string(decoded.begin(), decoded.end()), "any ca");
	EXPECT_FALSE(VString("YW5*").DecodeBase64(decoded));
	EXPECT_FALSE(VString("YQ==YQ").DecodeBase64(decoded)); // data after padding
}

TEST(VString, StreamForm)
{
	VString text(U(u"h\u00E9llo \U0001F600"));
	for (bool swap : { false, true }) {
		MemoryStream stream;
		stream.SetNeedSwap(swap);
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		ASSERT_EQ(text.WriteToStream(&stream), VE_OK);
		ASSERT_EQ(VString().WriteToStream(&stream), VE_OK);
		EXPECT_EQ(stream.CloseWriting(), VE_OK);
		EXPECT_EQ(stream.fBytes.size(), 4u + 2u * VSize(text.GetLength()) + 4u);

		ASSERT_EQ(stream.OpenReading(), VE_OK);
		VString back("previous"), empty("previous");
		EXPECT_EQ(back.ReadFromStream(&stream), VE_OK);
		EXPECT_EQ(empty.ReadFromStream(&stream), VE_OK);
		EXPECT_EQ(stream.CloseReading(), VE_OK);
		EXPECT_EQ(back, text);
		EXPECT_TRUE(empty.IsEmpty());

		// Read with the other byte order, the same bytes give something else.
		MemoryStream other;
		other.fBytes = stream.fBytes;
		other.SetNeedSwap(!swap);
		ASSERT_EQ(other.OpenReading(), VE_OK);
		VString wrong;
		(void)wrong.ReadFromStream(&other); // may fail or not: only the text matters
		EXPECT_NE(wrong, text);
	}
}

TEST(VString, StreamFormRejectsDamagedData)
{
	auto read = [](std::vector<uBYTE> bytes, VString& out) {
		MemoryStream stream;
		stream.fBytes = std::move(bytes);
		EXPECT_EQ(stream.OpenReading(), VE_OK);
		return out.ReadFromStream(&stream);
	};
	VString s("previous");
	// Cut short: the length promises more units than follow.
	EXPECT_NE(read({ 3, 0, 0, 0, 'a', 0 }, s), VE_OK);
	EXPECT_TRUE(s.IsEmpty() || s == "previous");
	// A negative length.
	s = "previous";
	EXPECT_EQ(read({ 0xFF, 0xFF, 0xFF, 0xFF }, s), VE_STREAM_BAD_DATA);
	// A huge length is refused before anything is allocated.
	EXPECT_EQ(read({ 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0 }, s), VE_STREAM_BAD_DATA);
	// A lone surrogate.
	s = "previous";
	EXPECT_EQ(read({ 1, 0, 0, 0, 0x00, 0xD8 }, s), VE_STREAM_BAD_DATA);
	EXPECT_TRUE(s.IsEmpty());
	// Not even the length.
	EXPECT_EQ(read({ 1, 0 }, s), VE_STREAM_EOF);
}

// Reading checks surrogate pairs wherever they fall, writes into the string's own buffer when
// it has the room, and never into a buffer another string shares.
TEST(VString, StreamFormChecksPairsAndKeepsSharedBuffersApart)
{
	auto bytesOf = [](std::u16string_view inUnits) {
		std::vector<uBYTE> bytes = { uBYTE(inUnits.size()), 0, 0, 0 };
		for (char16_t u : inUnits) {
			bytes.push_back(uBYTE(u & 0xFF));
			bytes.push_back(uBYTE(u >> 8));
		}
		return bytes;
	};
	auto read = [](std::vector<uBYTE> bytes, VString& out) {
		MemoryStream stream;
		stream.fBytes = std::move(bytes);
		EXPECT_EQ(stream.OpenReading(), VE_OK);
		return out.ReadFromStream(&stream);
	};
	struct Case {
		std::u16string units;
		bool good;
	} cases[] = {
		{ u"plain", true },
		{ u"a\xD83D\xDE00" u"b", true }, // a pair inside
		{ u"\xD83D\xDE00", true }, // a pair alone
		{ u"ab\xD83D", false }, // a lead at the end
		{ u"\xDE00" u"ab", false }, // a trail first
		{ u"a\xD83D" u"b", false }, // a lead before a plain unit
		{ u"a\xDE00\xD83D", false }, // a pair the wrong way round
	};
	for (const Case& c : cases) {
		VString s("previous text, longer than any case");
		EXPECT_EQ(read(bytesOf(c.units), s), c.good ? VE_OK : VE_STREAM_BAD_DATA) << c.units.size();
		if (c.good)
			EXPECT_EQ(s.View(), c.units);
		else
			EXPECT_TRUE(s.IsEmpty());
	}

	VString own;
	const UniChar* buffer = own.GetCPointerForWrite(40);
	ASSERT_NE(buffer, nullptr);
	ASSERT_EQ(read(bytesOf(u"in place"), own), VE_OK);
	EXPECT_EQ(own, "in place");
	EXPECT_EQ(own.GetCPointer(), buffer);

	VString shared("kept as it was");
	VString reader(shared);
	ASSERT_EQ(read(bytesOf(u"other"), reader), VE_OK);
	EXPECT_EQ(reader, "other");
	EXPECT_EQ(shared, "kept as it was");
	EXPECT_EQ(VString::GetBufferRefCount(shared.GetCPointer()), 1);
	// A damaged text leaves the shared buffer alone too.
	VString second(shared);
	EXPECT_EQ(read(bytesOf(u"x\xDE00"), second), VE_STREAM_BAD_DATA);
	EXPECT_EQ(shared, "kept as it was");
}

TEST(VString, ValueConversions)
{
	VString s("12.5");
	EXPECT_EQ(s.GetValueKind(), VK_STRING);
	EXPECT_EQ(s.GetLong(), 12);
	EXPECT_DOUBLE_EQ(s.GetReal(), 12.5);
	std::unique_ptr<VValue> clone(s.Clone());
	EXPECT_EQ(*static_cast<VString*>(clone.get()), s);
	VString other("12.50");
	EXPECT_EQ(s.CompareTo(other), CR_SMALLER); // compared as text
	VString copy;
	copy.FromValue(s);
	EXPECT_EQ(copy, s);
	EXPECT_TRUE(VString("A").EqualTo(VString("a")));
	EXPECT_FALSE(VString("A").EqualTo(VString("a"), true));
}

// A buffer moved to more room keeps its characters and its count of references, small or
// large (a large one's pages moved), and a large one gives back its spare room; when no memory
// can be had the buffer stays as it was.
TEST(VString, BuffersMovedAndFitted)
{
	for (VIndex length : { VIndex(10), VIndex(200000), VIndex(600000), VIndex(3000000) }) {
		SCOPED_TRACE(length);
		UniChar* buffer = VInlineString::NewBuffer(length);
		ASSERT_NE(buffer, nullptr);
		for (VIndex i = 0; i < length; ++i)
			buffer[i] = UniChar(u'a' + i % 26);
		buffer[length] = 0;
		VString::RetainBuffer(buffer);
		for (VIndex room : { length * 2, length * 5 }) {
			buffer = VString::MoveBuffer(buffer, length, room);
			ASSERT_NE(buffer, nullptr);
			EXPECT_GE(VString::GetBufferCapacity(buffer), room);
			EXPECT_EQ(VString::GetBufferRefCount(buffer), 2);
			EXPECT_EQ(buffer[0], u'a');
			EXPECT_EQ(buffer[length - 1], UniChar(u'a' + (length - 1) % 26));
			EXPECT_EQ(buffer[length], 0);
		}
		for (VIndex i = length; i < length * 5; ++i)
			buffer[i] = u'z'; // the room is writable
		const VIndex before = VString::GetBufferCapacity(buffer);
		EXPECT_EQ(VString::FitBuffer(buffer, length), buffer);
		const VIndex after = VString::GetBufferCapacity(buffer);
		if (before * sizeof(UniChar) >= (size_t(1) << 20)) {
			EXPECT_LT(after, before);
			EXPECT_GE(after, length);
		} else
			EXPECT_EQ(after, before);
		EXPECT_EQ(buffer[length - 1], UniChar(u'a' + (length - 1) % 26));

		VString::SimulateAllocationFailureFrom(1);
		EXPECT_EQ(VString::MoveBuffer(buffer, length, after * 3), nullptr);
		VString::SimulateAllocationFailureFrom(0);
		EXPECT_EQ(buffer[0], u'a');
		VString::ReleaseBuffer(buffer);
		VString::ReleaseBuffer(buffer);
	}
}

// A record's text extended in its own buffer, and the records it must leave alone: a buffer
// another holder shares, one without the room, none at all, and characters of the buffer.
TEST(VInlineString, AppendInPlaceOnlyInABufferOfItsOwn)
{
	alignas(8) char record[VInlineString::kSize];
	VString grown("ab");
	grown.AppendUniChars(u"c", 1); // a buffer of its own, with room to spare
	VInlineString::InitFromString(record, grown);
	grown.Clear();
	const UniChar* buffer = VInlineString::GetBuffer(record);
	const uLONG tag = VInlineString::GetTag(record);
	ASSERT_TRUE(VInlineString::AppendInPlace(record, u"de"));
	EXPECT_EQ(VInlineString::View(record), u"abcde");
	EXPECT_EQ(VInlineString::GetBuffer(record), buffer);
	EXPECT_EQ(buffer[5], 0);
	EXPECT_NE(VInlineString::GetTag(record), tag);

	VString shared;
	VInlineString::GetString(record, shared);
	EXPECT_FALSE(VInlineString::AppendInPlace(record, u"f")) << "a shared buffer";
	EXPECT_EQ(shared, VString("abcde"));
	shared.Clear();
	const std::u16string tooLong(size_t(VString::GetBufferCapacity(buffer)), u'x');
	EXPECT_FALSE(VInlineString::AppendInPlace(record, tooLong)) << "no room";
	EXPECT_FALSE(VInlineString::AppendInPlace(record, VInlineString::View(record))) << "its own characters";
	EXPECT_EQ(VInlineString::View(record), u"abcde");
	VInlineString::Release(record);

	VInlineString::InitEmpty(record);
	EXPECT_FALSE(VInlineString::AppendInPlace(record, u"a")) << "no buffer";
}

// A record that shares its buffer with one other record, no longer than it, goes on past both;
// the other keeps its text, and has its terminator back once written again. A third holder,
// a longer sharer or another buffer leave the record alone.
TEST(VInlineString, AppendPastSharerLeavesTheSharersText)
{
	alignas(8) char value[VInlineString::kSize];
	alignas(8) char variable[VInlineString::kSize];
	VString grown("ab");
	grown.AppendUniChars(u"c", 1); // room to spare
	VInlineString::InitFromString(variable, grown);
	grown.Clear();
	VInlineString::InitCopy(value, variable);
	const UniChar* buffer = VInlineString::GetBuffer(variable);
	ASSERT_TRUE(VInlineString::AppendPastSharer(value, variable, u"d"));
	ASSERT_TRUE(VInlineString::AppendPastSharer(value, variable, u"e")) << "a sharer shorter than the record";
	EXPECT_EQ(VInlineString::View(value), u"abcde");
	EXPECT_EQ(VInlineString::GetBuffer(value), buffer);
	EXPECT_EQ(VInlineString::View(variable), u"abc");

	EXPECT_FALSE(VInlineString::AppendPastSharer(variable, value, u"x")) << "a longer sharer";
	VString third;
	VInlineString::GetString(value, third);
	EXPECT_FALSE(VInlineString::AppendPastSharer(value, variable, u"x")) << "a third holder";
	third.Clear();
	alignas(8) char other[VInlineString::kSize];
	VInlineString::InitFromString(other, VString("abc"));
	EXPECT_FALSE(VInlineString::AppendPastSharer(value, other, u"x")) << "another buffer";
	EXPECT_EQ(VInlineString::View(value), u"abcde");
	VInlineString::Release(other);
	VInlineString::Release(value);
	EXPECT_NE(buffer[3], 0);
	VInlineString::TerminateInBuffer(variable);
	EXPECT_EQ(buffer[3], 0);
	EXPECT_EQ(VInlineString::View(variable), u"abc");
	VInlineString::Release(variable);
}

// Pieces of every length from 0 to 40 units, appended one after another in place and past a
// sharer: each lands whole after the text before it, terminated, the units past it untouched.
TEST(VInlineString, AppendsOfEveryLengthLandWhole)
{
	for (bool pastSharer : { false, true }) {
		alignas(8) char record[VInlineString::kSize];
		alignas(8) char sharer[VInlineString::kSize];
		VString room;
		ASSERT_TRUE(room.EnsureSize(2000));
		room.AppendUniChars(u"<", 1);
		VInlineString::InitFromString(record, room);
		room.Clear();
		if (pastSharer)
			VInlineString::InitCopy(sharer, record);
		UniChar* buffer = const_cast<UniChar*>(VInlineString::GetBuffer(record));
		std::u16string expected = u"<";
		for (size_t length = 0; length <= 40; ++length) {
			std::u16string piece;
			for (size_t k = 0; k < length; ++k)
				piece.push_back(char16_t(u'A' + (length + k) % 26));
			const size_t end = expected.size() + length;
			// Marks past the piece's end and its terminator show a move that reached too far.
			buffer[end + 1] = u'#';
			buffer[end + 2] = u'#';
			const bool done = pastSharer ? VInlineString::AppendPastSharer(record, sharer, piece) : VInlineString::AppendInPlace(record, piece);
			ASSERT_TRUE(done) << length;
			expected += piece;
			ASSERT_EQ(VInlineString::View(record), expected) << length;
			ASSERT_EQ(buffer[end], 0) << length;
			ASSERT_EQ(buffer[end + 1], u'#') << length;
			ASSERT_EQ(buffer[end + 2], u'#') << length;
		}
		if (pastSharer) {
			EXPECT_EQ(VInlineString::View(sharer), u"<");
			VInlineString::Release(sharer);
		}
		VInlineString::Release(record);
	}
}
