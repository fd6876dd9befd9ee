/*
 * Checks the single-value classes through their common interface: conversion between kinds,
 * comparison, XML number text, stream forms and blob storage. Most tests run a table of cases,
 * with Make creating an empty value of a given kind and Text reading one back as UTF-8. The stream
 * tests share StreamCases, which supplies fresh values to write, read back, misread with the wrong
 * byte order and cut short. FailingBlob forces memory and read errors so that the blob conversions
 * can be checked for reporting them.
 */
#include "platform/base/VBlob.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"

#include "ValueTestStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace ulmo;
using ulmo::testing::UnsizedVectorStream;
using ulmo::testing::VectorStream;

namespace {

// The caller owns the result, which is null for a kind that cannot be created, so a test must
// check before using it if the kind may be one of those.
std::unique_ptr<VValueSingle> Make(ValueKind inKind)
{
	return std::unique_ptr<VValueSingle>(CreateValueOfKind(inKind));
}

std::string Text(const VValueSingle& inValue)
{
	VString s;
	inValue.GetString(s);
	return s.ToUTF8();
}

} // namespace

TEST(VValues, CreateValueOfKindMakesEachKind)
{
	// The loop counts through the enumeration, so it relies on the kinds from VK_EMPTY to VK_TEXT
	// having consecutive numbers. Image and text are in that range but have no single value class
	// to create.
	for (uWORD k = VK_EMPTY; k <= VK_TEXT; ++k) {
		auto v = Make(ValueKind(k));
		if (k == VK_IMAGE || k == VK_TEXT) {
			EXPECT_EQ(v, nullptr) << k;
			continue;
		}
		ASSERT_NE(v, nullptr) << k;
		EXPECT_EQ(v->GetValueKind(), k);
		std::unique_ptr<VValue> clone(v->Clone());
		EXPECT_EQ(clone->GetValueKind(), k);
	}
}

// Text in, each reading out.
TEST(VValues, ConversionsFromText)
{
	// One row gives the text to parse and what the four getters must then return, so a value is
	// checked for agreeing with itself across its readings.
	struct Case {
		ValueKind kind;
		const char* in;
		sLONG asLong;
		sLONG8 asLong8;
		Real asReal;
		const char* asText;
	};
	const sLONG kMaxL = std::numeric_limits<sLONG>::max();
	const sLONG8 kMaxL8 = std::numeric_limits<sLONG8>::max();
	const sLONG kMinL = std::numeric_limits<sLONG>::min();
	const sLONG8 kMinL8 = std::numeric_limits<sLONG8>::min();
	// Integers narrower than the text are cut: 300 is 256 + 44 and 70000 is 65536 + 4464. Larger
	// values read through a narrower getter saturate instead, as the 64-bit maximum does in
	// GetLong. Durations count milliseconds: 1:02:03.004 is 3600000 + 120000 + 3000 + 4. Their
	// text leaves out a zero fraction. A float prints the short text that identifies it as a
	// float, "0.1", although its value widened to double differs from 0.1.
	const Case cases[] = {
		{ VK_LONG, "123", 123, 123, 123.0, "123" },
		{ VK_LONG, " -2147483648", std::numeric_limits<sLONG>::min(), std::numeric_limits<sLONG>::min(), -2147483648.0, "-2147483648" },
		{ VK_BYTE, "300", 44, 44, 44.0, "44" }, // cut to the low 8 bits
		{ VK_WORD, "70000", 4464, 4464, 4464.0, "4464" }, // cut to the low 16 bits
		{ VK_WORD, "-1", -1, -1, -1.0, "-1" },
		{ VK_LONG8, "9223372036854775807", kMaxL, kMaxL8, 9223372036854775807.0, "9223372036854775807" },
		{ VK_REAL, "2.5", 2, 2, 2.5, "2.5" },
		{ VK_REAL, "-2.5", -2, -2, -2.5, "-2.5" },
		{ VK_REAL, "1e300", kMaxL, kMaxL8, 1e300, "1e+300" }, // saturates, never undefined
		{ VK_FLOAT, "0.1", 0, 0, double(0.1f), "0.1" },
		{ VK_FLOAT, "-1e300", kMinL, kMinL8, -HUGE_VAL, "-INF" }, // beyond the float range
		{ VK_BOOLEAN, "true", 1, 1, 1.0, "true" },
		{ VK_BOOLEAN, "TRUE", 1, 1, 1.0, "true" },
		{ VK_BOOLEAN, "0", 0, 0, 0.0, "false" },
		{ VK_BOOLEAN, "2", 1, 1, 1.0, "true" },
		{ VK_DURATION, "1:02:03.004", 3723004, 3723004, 3723004.0, "1:02:03.004" },
		{ VK_DURATION, "-0:00:01", -1000, -1000, -1000.0, "-0:00:01" },
		{ VK_DURATION, "1500", 1500, 1500, 1500.0, "0:00:01.500" },
		{ VK_EMPTY, "42", 0, 0, 0.0, "" },
	};
	for (const Case& c : cases) {
		auto v = Make(c.kind);
		v->FromString(VString(c.in));
		SCOPED_TRACE(std::string(c.in));
		EXPECT_EQ(v->GetLong(), c.asLong);
		EXPECT_EQ(v->GetLong8(), c.asLong8);
		// This allows for a few units of rounding, and equal infinities still match, which the
		// float row beyond the range needs.
		EXPECT_DOUBLE_EQ(v->GetReal(), c.asReal);
		EXPECT_EQ(Text(*v), c.asText);
	}
}

TEST(VValues, RealToIntegerConversionsSaturate)
{
	struct Case {
		Real in;
		sLONG8 asLong8;
		sLONG asLong;
	};
	// Converting a NaN or an out-of-range real to an integer is undefined in C++, so the range
	// must be tested before the cast. NaN becomes 0, infinities go to the nearest limit, and -3.99
	// is cut toward zero to -3, not rounded to -4.
	const Case cases[] = {
		{ std::nan(""), 0, 0 },
		{ HUGE_VAL, std::numeric_limits<sLONG8>::max(), std::numeric_limits<sLONG>::max() },
		{ -HUGE_VAL, std::numeric_limits<sLONG8>::min(), std::numeric_limits<sLONG>::min() },
		{ -3.99, -3, -3 },
	};
	for (const Case& c : cases) {
		VReal r(c.in);
		EXPECT_EQ(r.GetLong8(), c.asLong8) << c.in;
		EXPECT_EQ(r.GetLong(), c.asLong) << c.in;
		VLong8 l8;
		// The same table is checked in the other direction, because filling an integer from a real
		// need not share code with reading a real as an integer.
		l8.FromReal(c.in);
		EXPECT_EQ(l8.Get(), c.asLong8) << c.in;
	}
}

TEST(VValues, FromValueConvertsAndCarriesNull)
{
	VLong l;
	l.FromValue(VReal(3.7));
	EXPECT_EQ(l.Get(), 3);
	l.FromValue(VString("41"));
	EXPECT_EQ(l.Get(), 41);
	EXPECT_FALSE(l.IsNull());

	VReal nullReal;
	nullReal.SetNull(true);
	// The target holds 41 at this point, so the checks show that a null source both sets the null
	// flag and resets the stored number to 0.
	l.FromValue(nullReal);
	EXPECT_TRUE(l.IsNull());
	EXPECT_EQ(l.Get(), 0);

	VBoolean b;
	b.FromValue(VString("false"));
	EXPECT_FALSE(b.Get());
	b.FromValue(VString("True"));
	EXPECT_TRUE(b.Get());

	VTime t;
	t.FromValue(VString("2020-05-06T07:08:09.010Z"));
	EXPECT_EQ(t.GetYear(), 2020);
	EXPECT_EQ(t.GetMillisecond(), 10);

	VString s;
	// 61000 milliseconds are one minute and one second; minutes and seconds are padded to two
	// digits, hours are not.
	s.FromValue(VDuration(61000));
	EXPECT_EQ(s, "0:01:01");

	VBlobWithPtr blob;
	blob.FromValue(VString("AAEC")); // base64 of 00 01 02
	ASSERT_EQ(blob.GetSize(), 3u);
	EXPECT_EQ(blob.GetDataPtr()[2], 2);
	// Blob to blob: the bytes copied, the copy its own.
	const uBYTE bytes[] = { 7, 8, 9, 10, 11 };
	VBlobWithPtr source(bytes, sizeof(bytes));
	blob.FromValue(source);
	ASSERT_EQ(blob.GetSize(), 5u);
	// Changing the source after the copy would show through in the target if both shared one
	// buffer.
	source.GetDataPtr()[0] = 0;
	EXPECT_EQ(blob.GetDataPtr()[0], 7);
	EXPECT_EQ(blob.GetDataPtr()[4], 11);
	EXPECT_FALSE(blob.IsNull());
	const VBlobWithPtr empty;
	// The target still holds five bytes, so this shows that copying an empty blob shrinks it and
	// does not count as nothing to do. Its null state must follow the source too.
	blob.FromValue(empty);
	EXPECT_EQ(blob.GetSize(), 0u);
	EXPECT_EQ(blob.IsNull(), empty.IsNull());
}

TEST(VValues, CompareAcrossKinds)
{
	VUUID u1, u2;
	u1.FromString(VString("00000000000000000000000000000001"));
	u2.FromString(VString("00000000000000000000000000000002"));
	const uBYTE ab[] = { 'a', 'b' }, abc[] = { 'a', 'b', 'c' }, b[] = { 'b' };
	VBlobWithPtr blobAB(ab, 2), blobABC(abc, 3), blobB(b, 1);
	VTime t1, t2;
	t1.FromUTCTime(2024, 1, 1);
	t2.FromUTCTime(2024, 1, 2);
	VLong nullLong;
	nullLong.SetNull(true);

	// The operands are held by reference, so the values in the table have to be locals that
	// outlive it.
	struct Case {
		const char* what;
		const VValueSingle& a;
		const VValueSingle& b;
		CompareResult expected;
	};
	VLong three(3), zero(0);
	VReal threeHalf(3.5), nan(std::nan("")), one(1.0);
	VBoolean yes(true);
	VString threeText("3"), dayText("2024-01-01T00:00:00Z");
	VEmpty empty;
	VDuration fiveMs(5), sixMs(6);
	// Comparing 3 with 3.5 must not convert the real to a long, or the two would be equal. NaN
	// equals itself and sorts below numbers, which gives a usable order where the plain C++
	// operators give none. Blobs compare bytes first: "b" beats "abc" on its first byte despite
	// being shorter, and size decides only when one is a prefix of the other, as with "ab" and
	// "abc".
	const Case cases[] = {
		{ "long < real with a fraction", three, threeHalf, CR_SMALLER },
		{ "long = its text", three, threeText, CR_EQUAL },
		{ "NaN = NaN", nan, nan, CR_EQUAL },
		{ "NaN < 1", nan, one, CR_SMALLER },
		{ "true > 0", yes, zero, CR_BIGGER },
		{ "time < next day", t1, t2, CR_SMALLER },
		{ "time = its text", t1, dayText, CR_EQUAL },
		{ "uuid order is byte order", u1, u2, CR_SMALLER },
		{ "blob prefix is smaller", blobAB, blobABC, CR_SMALLER },
		{ "blob bytes before size", blobB, blobABC, CR_BIGGER },
		{ "null < value", nullLong, zero, CR_SMALLER },
		{ "value > null", zero, nullLong, CR_BIGGER },
		{ "empty = null", empty, nullLong, CR_EQUAL },
		{ "empty < value", empty, zero, CR_SMALLER },
		{ "duration < duration", fiveMs, sixMs, CR_SMALLER },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.a.CompareTo(c.b), c.expected) << c.what;
}

TEST(VValues, RealXMLText)
{
	struct Case {
		Real value;
		const char* text;
	};
	const Case out[] = { { 1.0, "1" }, { 0.1, "0.1" }, { -2.5e-10, "-2.5e-10" }, { HUGE_VAL, "INF" }, { -HUGE_VAL, "-INF" } };
	for (const Case& c : out) {
		VString s;
		VReal::RealToXMLString(c.value, s);
		EXPECT_EQ(s.ToUTF8(), c.text);
		Real back = 0;
		ASSERT_TRUE(VReal::XMLStringToReal(s, back)) << c.text;
		// Exact equality is intended: the text must be short, as "0.1" is, yet carry enough digits
		// to give back the same double.
		EXPECT_EQ(back, c.value);
	}
	// NaN is kept out of the table because it never equals itself, so the exact comparison there
	// would fail.
	VString nanText;
	VReal::RealToXMLString(std::nan(""), nanText);
	EXPECT_EQ(nanText, "NaN");

	struct In {
		const char* text;
		bool ok;
		Real value;
	};
	// Too large an exponent gives infinity and too small a one gives zero, and both count as
	// valid. Hexadecimal and "inf" are refused although the C library function strtod takes them;
	// infinity is spelled "INF", as in the table above.
	const In in[] = {
		{ " 12.5 ", true, 12.5 },
		{ "+3", true, 3.0 },
		{ ".5", true, 0.5 },
		{ "5.", true, 5.0 },
		{ "1E3", true, 1000.0 },
		{ "1e999", true, HUGE_VAL },
		{ "1e-999", true, 0.0 },
		{ "", false, 0 },
		{ "abc", false, 0 },
		{ "1,5", false, 0 },
		{ "1e", false, 0 },
		{ "--1", false, 0 },
		{ "0x10", false, 0 },
		{ "inf", false, 0 },
	};
	for (const In& c : in) {
		// The starting value of -7 shows that a refused text leaves the number as it was, not
		// reset to 0.
		VReal r(-7.0);
		EXPECT_EQ(r.FromXMLString(VString(c.text)), c.ok) << c.text;
		EXPECT_EQ(r.Get(), c.ok ? c.value : -7.0) << c.text;
	}
}

// --- Stream forms

namespace {

struct StreamCase {
	const char* name;
	// Makes a new value at each call, and the caller takes ownership.
	std::function<VValueSingle*()> make;
	bool swapChangesIt; // multi-byte numbers read back differently with the wrong swap flag
};

std::vector<StreamCase> StreamCases()
{
	// The numbers have differing bytes, since one like 0x0101 would read the same in either order.
	// A UUID is stored as plain bytes and is not affected by swapping. A blob's bytes are not
	// either, but its length is: 5 read in the wrong order becomes 0x0500000000000000, and the
	// read fails.
	return {
		{ "boolean", [] { return new VBoolean(true); }, false },
		{ "byte", [] { return new VByte(-5); }, false },
		{ "word", [] { return new VWord(0x0102); }, true },
		{ "long", [] { return new VLong(0x01020304); }, true },
		{ "long8", [] { return new VLong8(0x0102030405060708LL); }, true },
		{ "real", [] { return new VReal(1234.5678); }, true },
		{ "float", [] { return new VFloat(3.25f); }, true },
		{ "time", [] { auto* t = new VTime; t->FromUTCTime(2024, 2, 29, 13, 14, 15, 16); return t; }, true },
		{ "duration", [] { return new VDuration(123456789); }, true },
		{ "string", [] { return new VString("h\xC3\xA9llo"); }, true },
		{ "uuid", [] { auto* u = new VUUID; u->FromString(VString("0123456789ABCDEF0123456789ABCDEF")); return u; }, false },
		{ "blob", [] { const uBYTE b[] = { 1, 2, 3, 4, 5 }; return new VBlobWithPtr(b, 5); }, true },
		{ "empty", [] { return new VEmpty; }, false },
	};
}

} // namespace

TEST(VValues, StreamRoundTripWithEachSwapFlag)
{
	for (const StreamCase& c : StreamCases()) {
		for (bool swap : { false, true }) {
			SCOPED_TRACE(std::string(c.name) + (swap ? " swapped" : " native"));
			std::unique_ptr<VValueSingle> original(c.make());
			VectorStream out;
			// The flag is set before opening, on the writer and on both readers, so that it holds
			// for all that passes through the stream.
			out.SetNeedSwap(swap);
			ASSERT_EQ(out.OpenWriting(), VE_OK);
			ASSERT_EQ(original->WriteToStream(&out), VE_OK);
			EXPECT_EQ(out.CloseWriting(), VE_OK);

			VectorStream in(out.Bytes());
			in.SetNeedSwap(swap);
			EXPECT_EQ(in.OpenReading(), VE_OK);
			auto back = Make(original->GetValueKind());
			ASSERT_EQ(back->ReadFromStream(&in), VE_OK);
			EXPECT_EQ(back->CompareTo(*original, true), CR_EQUAL);
			// The reader must consume exactly what was written, or the next value in a longer
			// stream would start at the wrong place.
			EXPECT_EQ(in.GetAvailableBytes(), 0);

			VectorStream wrong(out.Bytes());
			wrong.SetNeedSwap(!swap);
			EXPECT_EQ(wrong.OpenReading(), VE_OK);
			auto misread = Make(original->GetValueKind());
			VError err = misread->ReadFromStream(&wrong);
			// An error and a different value both count as a misread, since a swapped length
			// usually fails while a swapped number just reads as another one.
			bool same = err == VE_OK && misread->CompareTo(*original, true) == CR_EQUAL;
			EXPECT_EQ(same, !c.swapChangesIt);
		}
	}
}

TEST(VValues, TruncatedStreamsGiveErrors)
{
	for (const StreamCase& c : StreamCases()) {
		std::unique_ptr<VValueSingle> original(c.make());
		VectorStream out;
		EXPECT_EQ(out.OpenWriting(), VE_OK);
		(void)original->WriteToStream(&out); // kinds without a stream form write nothing
		// Without bytes there is nothing to cut, and the end() - 1 below would be invalid on an
		// empty vector.
		if (out.Bytes().empty())
			continue;
		for (bool sized : { true, false }) {
			std::vector<uBYTE> cut(out.Bytes().begin(), out.Bytes().end() - 1);
			// A stream that knows its size lets a reader reject a length in advance; without a
			// size, the short read itself has to be noticed. Both must give an error when a single
			// byte is missing.
			std::unique_ptr<VectorStream> in(sized ? new VectorStream(cut) : new UnsizedVectorStream(cut));
			EXPECT_EQ(in->OpenReading(), VE_OK);
			auto back = Make(original->GetValueKind());
			EXPECT_NE(back->ReadFromStream(in.get()), VE_OK) << c.name << (sized ? " sized" : " unsized");
		}
	}
}

TEST(VValues, BlobLengthsAreChecked)
{
	struct Case {
		const char* what;
		sLONG8 length;
		size_t bytesAfter;
		bool sized;
	};
	// The stored length never matches the bytes that follow. For streams of unknown size the
	// reader cannot compare the two beforehand, so a length of about 2.3 quintillion must end in
	// an error and not in a crash or an endless read.
	const Case cases[] = {
		{ "negative", -1, 8, true },
		{ "longer than the stream", 1000, 10, true },
		{ "huge, stream of unknown size", std::numeric_limits<sLONG8>::max() / 4, 10, false },
		{ "longer, stream of unknown size", 1000, 10, false },
	};
	for (const Case& c : cases) {
		VectorStream header;
		EXPECT_EQ(header.OpenWriting(), VE_OK);
		// A blob's stream form starts with its length as a 64-bit number, so writing that number
		// by hand gives a header with any length wanted.
		header.PutLong8(c.length);
		header.Bytes().resize(header.Bytes().size() + c.bytesAfter, 0xAB);
		std::unique_ptr<VectorStream> in(c.sized ? new VectorStream(header.Bytes()) : new UnsizedVectorStream(header.Bytes()));
		EXPECT_EQ(in->OpenReading(), VE_OK);
		VBlobWithPtr blob;
		EXPECT_NE(blob.ReadFromStream(in.get()), VE_OK) << c.what;
		EXPECT_EQ(blob.GetSize(), 0u) << c.what;
	}
}

TEST(VValues, BlobDataByOffset)
{
	VBlobWithPtr blob;
	const uBYTE abc[] = { 'a', 'b', 'c' };
	// Three bytes at offset 2 of an empty blob make it 5 long, and the gap in front is filled with
	// zeros: 0, 0, a, b, c.
	ASSERT_EQ(blob.PutData(abc, 3, 2), VE_OK);
	ASSERT_EQ(blob.GetSize(), 5u);
	EXPECT_EQ(blob.GetDataPtr()[0], 0);
	EXPECT_EQ(blob.GetDataPtr()[4], 'c');

	uBYTE buf[8] = {};
	VSize read = 0;
	// Only b and c remain from offset 3, so 2 of the 8 bytes asked for are delivered. The
	// end-of-file error comes together with those bytes, and the caller has to look at the count
	// to know what is valid.
	EXPECT_EQ(blob.GetData(buf, 8, 3, &read), VE_STREAM_EOF);
	EXPECT_EQ(read, 2u);
	EXPECT_EQ(buf[0], 'b');
	EXPECT_EQ(blob.GetData(buf, 1, 10, &read), VE_STREAM_EOF);
	EXPECT_EQ(read, 0u);
	// Offset plus count would wrap round to 1 here and look like a small blob, so the sum must be
	// checked for overflow before it is used as a size.
	EXPECT_EQ(blob.PutData(abc, 2, std::numeric_limits<VSize>::max()), VE_INVALID_PARAMETER);

	ASSERT_EQ(blob.SetSize(1), VE_OK);
	// Shrinking keeps the front of the data: one zero byte, which is "AA==" in base64.
	EXPECT_EQ(Text(blob), "AA==");
}

namespace {

// A blob that holds at most fCapacity bytes (a full memory past it) and whose reads fail
// when fReadError is set.
class FailingBlob : public VBlobWithPtr {
public:
	FailingBlob(VSize inCapacity, VError inReadError)
		: fCapacity(inCapacity)
		, fReadError(inReadError)
	{}
	// Past the limit the base class is not called, so the refusal itself leaves the current
	// content alone; a blob found empty afterwards was emptied by the conversion.
	VError SetSize(VSize inNewSize) override { return inNewSize > fCapacity ? VE_MEMORY_FULL : VBlobWithPtr::SetSize(inNewSize); }
	VError GetData(void* outBuffer, VSize inCount, VSize inOffset = 0, VSize* outRead = nullptr) const override
	{
		// The error is returned before outBuffer or outRead is touched, so a caller that ignores
		// it works with whatever was there.
		return fReadError != VE_OK ? fReadError : VBlobWithPtr::GetData(outBuffer, inCount, inOffset, outRead);
	}

	VSize fCapacity;
	VError fReadError;
};

} // namespace

TEST(VValues, BlobConversionsThrowTheErrorsOfTheirCopies)
{
	const uBYTE bytes[] = { 1, 2, 3, 4 };
	VBlobWithPtr four(bytes, 4);
	struct Case {
		const char* what;
		std::function<void(FailingBlob&)> run;
		VSize capacity;
		VError readError;
		VError expected;
		VSize sizeAfter;
	};
	// The base64 text decodes to the bytes 1, 2, 3, 4, which do not fit a capacity of 2 but just
	// fit 4. A target that runs out of memory ends up empty, whereas one whose source cannot be
	// read keeps its size, as the 4 checked inside the lambda shows. A failed comparison has no
	// order to report and returns CR_UNRORDERED in addition to raising the error.
	const Case cases[] = {
		{ "from a blob too large", [&](FailingBlob& b) { b.FromValue(four); }, 2, VE_OK, VE_MEMORY_FULL, 0 },
		{ "from base64 too large", [](FailingBlob& b) { b.FromString(VString("AQIDBA==")); }, 2, VE_OK, VE_MEMORY_FULL, 0 },
		{ "from base64 that fits", [](FailingBlob& b) { b.FromString(VString("AQIDBA==")); }, 4, VE_OK, VE_OK, 4 },
		{ "from an unreadable blob", [&](FailingBlob& b) { VBlobWithPtr other(four); other.FromValue(b); EXPECT_EQ(other.GetSize(), 4u); }, 8, VE_STREAM_CANNOT_READ, VE_STREAM_CANNOT_READ, 1 },
		{ "to base64, unreadable", [](FailingBlob& b) { VString text("x"); b.GetString(text); EXPECT_TRUE(text.IsEmpty()); }, 8, VE_STREAM_CANNOT_READ, VE_STREAM_CANNOT_READ, 1 },
		{ "compared, unreadable", [&](FailingBlob& b) { EXPECT_EQ(b.CompareTo(four), CR_UNRORDERED); }, 8, VE_STREAM_CANNOT_READ, VE_STREAM_CANNOT_READ, 1 },
		{ "compared, readable", [&](FailingBlob& b) { EXPECT_EQ(b.CompareTo(four), CR_SMALLER); }, 8, VE_OK, VE_OK, 1 },
	};
	for (const Case& c : cases) {
		FailingBlob blob(c.capacity, c.readError);
		// The qualified call goes straight to the base class, so this setup does not depend on the
		// capacity of the case.
		ASSERT_EQ(blob.VBlobWithPtr::SetSize(1), VE_OK);
		// Must exist before the conversion runs, since that has no return value and its error can
		// only be seen here. A new one per case keeps an earlier error from being counted again.
		StErrorContextInstaller errors(false);
		c.run(blob);
		EXPECT_EQ(errors.GetLastError(), c.expected) << c.what;
		EXPECT_EQ(blob.GetSize(), c.sizeAfter) << c.what;
	}
}

TEST(VValues, NarrowReadsKeepTheLowBits)
{
	struct Case {
		sLONG8 value;
		sWORD word;
		sBYTE byte;
	};
	// 70000 is 0x11170, so its low 16 bits are 0x1170, or 4464, and its low 8 bits 0x70, or 112.
	// Saturating 0x100000001 to 32 bits first would give 0x7FFFFFFF, whose low word is -1 instead
	// of 1. The results are signed: 0xABCD reads as -21555 and 0xCD as -51.
	const Case cases[] = {
		{ 70000, 4464, 112 },
		{ 0x100000001LL, 1, 1 }, // past 32 bits: cut, not saturated first
		{ -1, -1, -1 },
		{ 0x12345678ABCDLL, sWORD(0xABCD), sBYTE(0xCD) },
	};
	for (const Case& c : cases) {
		VLong8 v(c.value);
		EXPECT_EQ(v.GetWord(), c.word) << c.value;
		EXPECT_EQ(v.GetByte(), c.byte) << c.value;
		VWord w;
		// Assigning from a wider value must cut in the same way as the narrow getter, so both
		// routes give one result.
		w.FromValue(v);
		EXPECT_EQ(w.Get(), c.word) << c.value;
	}
}
