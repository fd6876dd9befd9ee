// Language arrays as the engine's lists of values: searches by kind (epsilon, booleans, dates
// at midnight UTC, durations in milliseconds, texts), deduplication, stream round trips and
// malformed streams.

#include "database/access/VDBQzDataSourceArray.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageArray.h"

#include "platform/base/VCollator.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/engine/DBQzRawValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

using Values = std::vector<std::shared_ptr<VValueSingle>>;

// A language array variable filled through the array accessor, as the language fills one.
struct TestArray {
	// Owned here and cleared by the destructor. The vvalue lists are built straight from this
	// cell, while the cv lists get a copy from Read().
	LanguageValue fCell;
	VRefPtr<VDataSource_cell> fSource;

	TestArray(uBYTE inKind, const Values& inValues)
	{
		fCell.fKind = lkUndefined;
		EXPECT_EQ(MakeLanguageArrayValue(fCell, inKind, 0, 0), kLvOK);
		fSource = VRefPtr<VDataSource_cell>(new VDataSource_cell(fCell), false);
		VDataSource_array array(fSource.Get());
		for (size_t i = 0; i < inValues.size(); ++i) {
			// Positions count from 1, and an element has to be inserted before it can be set, so
			// the array grows by one for each value.
			EXPECT_EQ(array.InsertElements(int32_t(i + 1), 1), kLvOK);
			EXPECT_EQ(array.SetElementVValue(int32_t(i + 1), *inValues[i]), kLvOK) << i;
		}
	}
	~TestArray() { ClearLanguageValue(fCell); }
	// A copy of the array as the language reads the variable, for a list to take over.
	LanguageValue Read() const
	{
		// The copy is not cleared here: whoever calls Read() has to pass it on or clear it.
		LanguageValue copy;
		copy.fKind = lkUndefined;
		EXPECT_EQ(fSource->GetValue(copy), kLvOK);
		return copy;
	}
};

VDBQzDataSourceArray_cv* NewList(const TestArray& inArray, ValueKind inValueKind, VCollator* inCollator)
{
	// The list takes over this copy, so it is not cleared here, and the TestArray can serve for
	// further lists. The caller gets a bare pointer and wraps it with Adopt.
	LanguageValue read = inArray.Read();
	return new VDBQzDataSourceArray_cv(read, inValueKind, inCollator);
}

std::shared_ptr<VValueSingle> Text(const char* inText) { return std::make_shared<VString>(inText); }
std::shared_ptr<VValueSingle> Long(sLONG inValue) { return std::make_shared<VLong>(inValue); }
std::shared_ptr<VValueSingle> NullLong()
{
	// A long with its null flag set. Searching for it in a list that holds 0 shows that null is
	// not taken for 0.
	auto value = std::make_shared<VLong>();
	value->SetNull(true);
	return value;
}
std::shared_ptr<VValueSingle> Real(double inValue) { return std::make_shared<VReal>(inValue); }
std::shared_ptr<VValueSingle> Boolean(bool inValue) { return std::make_shared<VBoolean>(inValue); }
// A duration counts milliseconds, so Seconds(90) holds 90000.
std::shared_ptr<VValueSingle> Seconds(sLONG8 inSeconds) { return std::make_shared<VDuration>(inSeconds * 1000); }
std::shared_ptr<VValueSingle> Date(sLONG inYear, sLONG inMonth, sLONG inDay, sLONG inHour = 0)
{
	// Without an hour this is midnight UTC, the form a date element reads as. With one, the value
	// equals no date element.
	auto time = std::make_shared<VTime>();
	time->FromUTCTime(inYear, inMonth, inDay, inHour);
	return time;
}

VCompareOptions Epsilon(double inEpsilon)
{
	VCompareOptions options;
	options.SetEpsilon(inEpsilon);
	return options;
}

// Keeps the concrete list type, so a test can still call methods that the common base lacks, such
// as GetValues.
template <class List>
VRefPtr<List> Adopt(List* inList)
{
	return VRefPtr<List>(inList, false);
}

VCollator* DefaultCollator()
{
	return VIntlMgr::GetDefaultMgr()->GetCollator();
}

// --- Searches: each case over a cv list and a vvalue list made from the same array.
struct FindCase {
	const char* fName;
	uBYTE fArrayKind;
	// The kind the list is searched as, which may differ from the array's own: one long array can
	// serve as longs, as 16-bit words or as durations.
	ValueKind fValueKind;
	Values fElements;
	std::shared_ptr<VValueSingle> fProbe;
	VCompareOptions fOptions;
	bool fFound;
};

TEST(ArrayOfValues, FindsByKind)
{
	// The probe 1.0000000001 is 1e-10 away from 1.0, so an epsilon of 1e-9 finds it and an epsilon
	// of 0 does not. A long 90 searched as a duration stands for 90000 ms, so a probe of 90
	// seconds is found and one of 90 ms is missed.
	const FindCase cases[] = {
		{ "real within epsilon", lkRealArray, VK_REAL, { Real(3.5), Real(1.0) }, Real(1.0000000001), Epsilon(1e-9), true },
		{ "real outside a zero epsilon", lkRealArray, VK_REAL, { Real(3.5), Real(1.0) }, Real(1.0000000001), Epsilon(0), false },
		{ "real exact", lkRealArray, VK_REAL, { Real(3.5), Real(-2), Real(1.0) }, Real(-2), Epsilon(0), true },
		{ "real between elements", lkRealArray, VK_REAL, { Real(3.5), Real(1.0) }, Real(2.0), Epsilon(0.1), false },
		{ "all false: true is missing", lkBooleanArray, VK_BOOLEAN, { Boolean(false), Boolean(false) }, Boolean(true), {}, false },
		{ "all false: false is there", lkBooleanArray, VK_BOOLEAN, { Boolean(false), Boolean(false) }, Boolean(false), {}, true },
		{ "mixed booleans", lkBooleanArray, VK_BOOLEAN, { Boolean(false), Boolean(true) }, Boolean(true), {}, true },
		{ "date at midnight UTC", lkDateArray, VK_TIME, { Date(2026, 12, 17), Date(2000, 1, 1) }, Date(2026, 12, 17), {}, true },
		{ "date with a time of day", lkDateArray, VK_TIME, { Date(2026, 12, 17), Date(2000, 1, 1) }, Date(2026, 12, 17, 10), {}, false },
		{ "date not in the list", lkDateArray, VK_TIME, { Date(2026, 12, 17) }, Date(2026, 12, 18), {}, false },
		{ "long element as seconds of a duration", lkLongArray, VK_DURATION, { Long(90), Long(5) }, Seconds(90), {}, true },
		{ "duration in milliseconds, not seconds", lkLongArray, VK_DURATION, { Long(90) }, std::make_shared<VDuration>(90), {}, false },
		{ "time element as a duration", lkTimeArray, VK_DURATION, { Seconds(3600), Seconds(60) }, Seconds(60), {}, true },
		{ "long", lkLongArray, VK_LONG, { Long(7), Long(-3), Long(100000) }, Long(100000), {}, true },
		{ "long missing", lkLongArray, VK_LONG, { Long(7), Long(-3) }, Long(8), {}, false },
		{ "long array for a 16-bit field", lkLongArray, VK_WORD, { Long(7), Long(-3) }, std::make_shared<VWord>(sWORD(-3)), {}, true },
		{ "integer array", lkIntegerArray, VK_WORD, { Long(7), Long(-3) }, std::make_shared<VWord>(sWORD(7)), {}, true },
		{ "64-bit", lkInt64Array, VK_LONG8, { std::make_shared<VLong8>(sLONG8(1) << 40), Long(1) }, std::make_shared<VLong8>(sLONG8(1) << 40), {}, true },
		{ "text", lkUnicodeTextArray, VK_STRING, { Text("pear"), Text("apple"), Text("O'Brien") }, Text("O'Brien"), {}, true },
		{ "text ignoring case", lkUnicodeTextArray, VK_STRING, { Text("pear"), Text("Apple") }, Text("apple"), {}, true },
		{ "text missing", lkUnicodeTextArray, VK_STRING, { Text("pear"), Text("apple") }, Text("apples"), {}, false },
		{ "a null is in no list", lkLongArray, VK_LONG, { Long(0) }, NullLong(), {}, false },
	};
	for (const FindCase& c : cases) {
		TestArray array(c.fArrayKind, c.fElements);
		auto cv = Adopt(NewList(array, c.fValueKind, DefaultCollator()));
		EXPECT_EQ(cv->GetCount(), sLONG(c.fElements.size())) << c.fName;
		EXPECT_EQ(cv->FindValue(*c.fProbe, c.fOptions), c.fFound) << c.fName;
		// The raw bytes hold a value and have no place for a null flag, so the null probe goes
		// through FindValue alone.
		if (!c.fProbe->IsNull()) {
			std::vector<uBYTE> raw(DBQzRawValue::GetSize(c.fValueKind, *c.fProbe));
			// FindRawValue gets a bare pointer and reads it by the list's own kind, so the probe
			// has to be written in that same kind.
			DBQzRawValue::Write(c.fValueKind, *c.fProbe, raw.data());
			EXPECT_EQ(cv->FindRawValue(raw.data(), c.fOptions), c.fFound) << c.fName << " (raw)";
		}
		// Built from the variable's cell itself, which the TestArray goes on owning. Both kinds of
		// list have to give the same answer for the case.
		auto vvalue = Adopt(new VDBQzDataSourceArray_vvalue(array.fCell, c.fValueKind));
		EXPECT_EQ(vvalue->GetCount(), sLONG(c.fElements.size())) << c.fName;
		EXPECT_EQ(vvalue->FindValue(*c.fProbe, c.fOptions), c.fFound) << c.fName << " (vvalue)";
	}
}

TEST(ArrayOfValues, RawBlocksHoldTheSortedMachineValues)
{
	// The values are given out of order on purpose: 9, -4, 90 has to come back as -4, 9, 90.
	TestArray longs(lkLongArray, { Long(9), Long(-4), Long(90) });
	auto plain = Adopt(NewList(longs, VK_LONG, DefaultCollator()));
	auto* numbers = static_cast<const int32_t*>(plain->GetFirstRawData());
	ASSERT_NE(numbers, nullptr);
	EXPECT_EQ(std::vector<int32_t>(numbers, numbers + 3), (std::vector<int32_t>{ -4, 9, 90 }));

	auto durations = Adopt(NewList(longs, VK_DURATION, DefaultCollator()));
	// A duration list widens each 32-bit element to 64 bits and multiplies it by 1000, so 90
	// becomes 90000. The pointer type has to follow the list's value kind, not the array's.
	auto* milliseconds = static_cast<const sLONG8*>(durations->GetFirstRawData());
	ASSERT_NE(milliseconds, nullptr);
	EXPECT_EQ(std::vector<sLONG8>(milliseconds, milliseconds + 3), (std::vector<sLONG8>{ -4000, 9000, 90000 }));

	TestArray dates(lkDateArray, { Date(2001, 2, 3) });
	auto stamps = Adopt(NewList(dates, VK_TIME, DefaultCollator()));
	ASSERT_NE(stamps->GetFirstRawData(), nullptr);
	EXPECT_EQ(*static_cast<const sLONG8*>(stamps->GetFirstRawData()), Date(2001, 2, 3)->GetLong8());

	TestArray flags(lkBooleanArray, { Boolean(true) });
	auto booleans = Adopt(NewList(flags, VK_BOOLEAN, DefaultCollator()));
	// A boolean list keeps two flags instead of one byte per element: byte 0 says that true
	// occurs, byte 1 that false does. One true gives 1, 0.
	auto* hasTrueHasFalse = static_cast<const uBYTE*>(booleans->GetFirstRawData());
	ASSERT_NE(hasTrueHasFalse, nullptr);
	EXPECT_EQ(hasTrueHasFalse[0], 1);
	EXPECT_EQ(hasTrueHasFalse[1], 0);

	TestArray empty(lkLongArray, {});
	// An empty list has no block at all, so a reader has to test the pointer before using it.
	EXPECT_EQ(Adopt(NewList(empty, VK_LONG, DefaultCollator()))->GetFirstRawData(), nullptr);
}

TEST(ArrayOfValues, TextsInLikeModeAndWithDiacritics)
{
	// The pattern character stands in the list's elements, not in the probe: "ab@" in the list is
	// what matches "abcd".
	TestArray texts(lkTextArray, { Text("Zoë"), Text("ab@"), Text("Éclair"), Text("b") });
	auto cv = Adopt(NewList(texts, VK_STRING, DefaultCollator()));
	VCompareOptions like;
	like.SetLike(true);
	VCompareOptions exact;
	// Without this option accents are ignored and "eclair" finds "Éclair". With it the accented
	// spelling is needed.
	exact.SetDiacritical(true);
	EXPECT_TRUE(cv->FindValue(VString("abcd"), like)) << "a prefix pattern matches in like mode";
	EXPECT_FALSE(cv->FindValue(VString("abcd"), VCompareOptions())) << "and is a plain text otherwise";
	EXPECT_TRUE(cv->FindValue(VString("eclair"), VCompareOptions()));
	EXPECT_FALSE(cv->FindValue(VString("eclair"), exact));
	EXPECT_TRUE(cv->FindValue(VString("Éclair"), exact));
	EXPECT_TRUE(cv->FindValue(VString("zoe"), like));
	// "ab@" has its wildcard at the end, where everything it matches sorts together, so a binary
	// search can still be used.
	EXPECT_TRUE(cv->IsPatternCompatibleWithDichotomy(nullptr));

	// A wildcard inside a text breaks the order a dichotomy needs: such lists are scanned.
	TestArray inner(lkTextArray, { Text("a@z"), Text("m"), Text("b") });
	auto scanned = Adopt(NewList(inner, VK_STRING, DefaultCollator()));
	EXPECT_FALSE(scanned->IsPatternCompatibleWithDichotomy(nullptr));
	// The "@" stands for "bc" here. The match has to be found although the list cannot be searched
	// by halves.
	EXPECT_TRUE(scanned->FindValue(VString("abcz"), like));
	// The vvalue list has to come to the same decision about this array as the cv list.
	auto vvalue = Adopt(new VDBQzDataSourceArray_vvalue(inner.fCell, VK_STRING));
	EXPECT_FALSE(vvalue->IsPatternCompatibleWithDichotomy(nullptr));
}

TEST(ArrayOfValues, FindValueExByFlags)
{
	TestArray texts(lkTextArray, { Text("Ab"), Text("zed"), Text("éclair") });
	auto list = Adopt(new VDBQzDataSourceArray_vvalue(texts.fCell, VK_STRING));
	struct Case {
		const char* fProbe;
		// fBeginsWith asks whether the probe starts with an element, not the reverse: "Abc" starts
		// with "Ab". fLike drops case and accents from the comparison, so "abc" is found with both
		// flags and missed with fBeginsWith alone.
		bool fBeginsWith, fLike, fFound;
	} const cases[] = {
		{ "Ab", false, false, true },
		{ "ab", false, false, false }, // case counts without like
		{ "ab", false, true, true },
		{ "Abc", true, false, true }, // begins with an element
		{ "abc", true, false, false },
		{ "abc", true, true, true },
		{ "eclair", false, true, true },
		{ "eclair", false, false, false },
		{ "zz", true, true, false },
	};
	for (const Case& c : cases) {
		VString probe(c.fProbe);
		EXPECT_EQ(list->FindValueEx(probe, c.fBeginsWith, c.fLike), c.fFound) << c.fProbe << " " << c.fBeginsWith << c.fLike;
		// The same probe in raw form has to give the same answer under the same flags.
		std::vector<uBYTE> raw(DBQzRawValue::GetSize(VK_STRING, probe));
		DBQzRawValue::Write(VK_STRING, probe, raw.data());
		EXPECT_EQ(list->FindRawValueEx(raw.data(), c.fBeginsWith, c.fLike), c.fFound) << c.fProbe << " (raw)";
	}
	ASSERT_NE(list->GetFirstValue(), nullptr);
	VString first, last;
	list->GetFirstValue()->GetString(first);
	list->GetLastValue()->GetString(last);
	// The list is sorted by language order, not by character code: "éclair" falls between "Ab" and
	// "zed", so "zed" is last although é has the higher code.
	EXPECT_EQ(first.ToUTF8(), "Ab");
	EXPECT_EQ(last.ToUTF8(), "zed");
}

std::vector<std::string> TextsOf(const VDBQzDataSourceArray_vvalue& inList)
{
	// Keeps the order of the list, so the tests that compare the result check the sorting too.
	std::vector<std::string> texts;
	for (const auto& value : inList.GetValues()) {
		VString text;
		value->GetString(text);
		texts.push_back(text.ToUTF8());
	}
	return texts;
}

TEST(ArrayOfValues, DeduplicatingKeepsThePatternOfEqualTexts)
{
	VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
	TestArray texts(lkTextArray, { Text("x"), Text("abc"), Text("abc@"), Text("ABC") });
	// The third argument says whether duplicates are kept. With false, "abc", "ABC" and "abc@"
	// shrink to the pattern, which covers the other two, and four texts become two.
	auto list = Adopt(new VDBQzDataSourceArray_vvalue(texts.fCell, VK_STRING, false, intl, u'@'));
	EXPECT_EQ(TextsOf(*list), (std::vector<std::string>{ "abc@", "x" }));

	// With true nothing is dropped, not even "abc" beside "ABC".
	auto kept = Adopt(new VDBQzDataSourceArray_vvalue(texts.fCell, VK_STRING, true, intl, u'@'));
	EXPECT_EQ(kept->GetCount(), 4);

	TestArray patterns(lkTextArray, { Text("ab@"), Text("abc@") });
	auto shorter = Adopt(new VDBQzDataSourceArray_vvalue(patterns.fCell, VK_STRING, false, intl, u'@'));
	EXPECT_EQ(TextsOf(*shorter), (std::vector<std::string>{ "ab@" })) << "of two patterns the shorter, wider one stays";

	TestArray numbers(lkLongArray, { Long(5), Long(5), Long(7) });
	// Deduplication is asked for here as well, but it works on texts: 5, 5, 7 stays three
	// elements.
	auto both = Adopt(new VDBQzDataSourceArray_vvalue(numbers.fCell, VK_LONG, false, intl, u'@'));
	EXPECT_EQ(both->GetCount(), 3) << "equal numbers both stay";
}

TEST(ArrayOfValues, ConversionFailureLeavesTheListEmpty)
{
	// A pointer array has no toolkit values.
	LanguageValue cell;
	cell.fKind = lkUndefined;
	ASSERT_EQ(MakeLanguageArrayValue(cell, lkPointerRecordArray, 0, 2), kLvOK);
	// The constructor has no return value to report a failure with, so an array that cannot be
	// converted shows up as a list with count 0, in which searches find nothing.
	auto list = Adopt(new VDBQzDataSourceArray_vvalue(cell, VK_STRING));
	EXPECT_EQ(list->GetCount(), 0);
	EXPECT_FALSE(list->FindValue(VString(""), VCompareOptions()));
	// This cell is not inside a TestArray, so it has to be cleared by hand.
	ClearLanguageValue(cell);
}

TEST(ArrayOfValues, KindCompatibility)
{
	struct Case {
		uBYTE fArrayKind;
		// The complete set for the array kind: every kind in the list below that is missing here
		// has to be refused. A long array does not accept VK_WORD, although FindsByKind builds and
		// searches a list from that very pair.
		std::vector<ValueKind> fAccepted;
	} const cases[] = {
		{ lkRealArray, { VK_REAL } },
		{ lkIntegerArray, { VK_WORD } },
		{ lkLongArray, { VK_LONG, VK_DURATION } },
		{ lkDateArray, { VK_TIME } },
		{ lkBooleanArray, { VK_BOOLEAN } },
		{ lkInt64Array, { VK_LONG8 } },
		{ lkTimeArray, { VK_DURATION } },
		{ lkPictureArray, {} },
		{ lkBlobArray, {} },
	};
	const ValueKind kinds[] = { VK_BOOLEAN, VK_WORD, VK_LONG, VK_LONG8, VK_REAL, VK_FLOAT, VK_TIME, VK_DURATION, VK_STRING, VK_UUID, VK_TEXT };
	for (const Case& c : cases)
		for (ValueKind kind : kinds)
			EXPECT_EQ(IsArrayKindCompatible(kind, c.fArrayKind), std::find(c.fAccepted.begin(), c.fAccepted.end(), kind) != c.fAccepted.end()) << int(c.fArrayKind) << " " << kind;
	// Text arrays accept all eleven kinds, among them VK_FLOAT and VK_UUID, which no other array
	// kind tested here takes.
	for (uBYTE textKind : { lkTextArray, lkFixedTextArray, lkUnicodeTextArray })
		for (ValueKind kind : kinds)
			EXPECT_TRUE(IsArrayKindCompatible(kind, textKind));
}

// --- Streams

std::vector<uBYTE> Written(const DBQzArrayOfValues& inList, bool inBigEndian = false)
{
	// Whoever reads the bytes back has to use the same inBigEndian, as the tests do by passing one
	// flag to Written and ReadBack.
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	if (inBigEndian)
		stream.SetBigEndian();
	EXPECT_EQ(DBQzArraysOfValues::Write(inList, &stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	// The bytes belong to the stream, so they are copied out before it goes away at the end of the
	// function.
	return std::vector<uBYTE>(bytes, bytes + stream.GetDataSize());
}

VRefPtr<DBQzArrayOfValues> ReadBack(const std::vector<uBYTE>& inBytes, VError* outError = nullptr, bool inBigEndian = false)
{
	// The readers have to be registered before Read can turn a signature into a list. This runs on
	// every ReadBack, so registering again has to be harmless.
	RegisterArrayOfValuesReaders();
	VConstPtrStream stream(inBytes.data(), inBytes.size());
	EXPECT_EQ(stream.OpenReading(), VE_OK);
	if (inBigEndian)
		stream.SetBigEndian();
	VError err = VE_OK;
	// When the read fails the pointer stays empty, and the reason is in err.
	VRefPtr<DBQzArrayOfValues> list(DBQzArraysOfValues::Read(&stream, &err), false);
	if (outError)
		*outError = err;
	return list;
}

TEST(ArrayOfValues, TextListWritesElementZeroAndReadsBack)
{
	TestArray texts(lkTextArray, { Text("pear"), Text("'); DROP TABLE t1; --"), Text("Zoë") });
	auto list = Adopt(NewList(texts, VK_STRING, DefaultCollator()));
	std::vector<uBYTE> bytes = Written(*list);
	// Signature, value kind, count, array kind, then four strings: element 0 first.
	VConstPtrStream stream(bytes.data(), bytes.size());
	ASSERT_EQ(stream.OpenReading(), VE_OK);
	EXPECT_EQ(OsType(stream.GetLong()), kArrayOfValuesCVSignature);
	EXPECT_EQ(stream.GetByte(), VK_STRING);
	// Element 0 is not in the count: the stream says 3, yet four strings follow. A reader that
	// trusted the count alone would stop one string early.
	EXPECT_EQ(stream.GetLong(), 3);
	// The array was made as lkTextArray, but the list writes the Unicode text kind.
	EXPECT_EQ(stream.GetByte(), lkUnicodeTextArray);
	std::vector<std::string> strings;
	// Reading until no byte is left also shows that nothing follows the last string.
	while (stream.GetAvailableBytes() > 0) {
		VString text;
		ASSERT_EQ(text.ReadFromStream(&stream), VE_OK);
		strings.push_back(text.ToUTF8());
	}
	ASSERT_EQ(strings.size(), 4u);
	EXPECT_EQ(strings[0], "");

	VError err = VE_OK;
	VRefPtr<DBQzArrayOfValues> back = ReadBack(bytes, &err);
	ASSERT_EQ(err, VE_OK);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->GetSignature(), kArrayOfValuesCVSignature);
	EXPECT_EQ(back->GetCount(), 3);
	for (const char* text : { "pear", "'); DROP TABLE t1; --", "Zoë" })
		EXPECT_TRUE(back->FindValue(VString(text), VCompareOptions())) << text;
	EXPECT_FALSE(back->FindValue(VString("apple"), VCompareOptions()));
	// Writing the list that was read gives the same bytes again, so order, element 0 and array
	// kind all survive the trip.
	EXPECT_EQ(Written(*back), bytes);
}

TEST(ArrayOfValues, StreamRoundTripsOfEveryKind)
{
	struct Case {
		const char* fName;
		uBYTE fArrayKind;
		ValueKind fValueKind;
		Values fElements;
		// fIn has to be found after the trip and fOut must not be. For the booleans the list holds
		// true twice, so false has to be missing.
		std::shared_ptr<VValueSingle> fIn, fOut;
	} const cases[] = {
		{ "booleans", lkBooleanArray, VK_BOOLEAN, { Boolean(true), Boolean(true) }, Boolean(true), Boolean(false) },
		{ "integers", lkIntegerArray, VK_WORD, { Long(-300), Long(12) }, std::make_shared<VWord>(sWORD(-300)), std::make_shared<VWord>(sWORD(13)) },
		{ "longs", lkLongArray, VK_LONG, { Long(70000), Long(-1) }, Long(70000), Long(70001) },
		{ "64-bit", lkInt64Array, VK_LONG8, { std::make_shared<VLong8>(-(sLONG8(1) << 50)) }, std::make_shared<VLong8>(-(sLONG8(1) << 50)), std::make_shared<VLong8>(1) },
		{ "reals", lkRealArray, VK_REAL, { Real(0.25), Real(-8) }, Real(0.25), Real(0.5) },
		{ "dates", lkDateArray, VK_TIME, { Date(1999, 12, 31), Date(2026, 2, 28) }, Date(2026, 2, 28), Date(2026, 3, 1) },
		{ "durations", lkLongArray, VK_DURATION, { Long(90), Long(1) }, Seconds(90), Seconds(91) },
	};
	// Seven cases, two lists and two byte orders make 28 round trips. The negative numbers show
	// that signs survive in both orders.
	for (bool bigEndian : { false, true }) {
		for (const Case& c : cases) {
			TestArray array(c.fArrayKind, c.fElements);
			auto cv = Adopt(NewList(array, c.fValueKind, DefaultCollator()));
			auto vvalue = Adopt(new VDBQzDataSourceArray_vvalue(array.fCell, c.fValueKind));
			// The casts give both lists one common type for the loop. The pointers are borrowed:
			// cv and vvalue keep the lists alive.
			for (DBQzArrayOfValues* list : { static_cast<DBQzArrayOfValues*>(cv.Get()), static_cast<DBQzArrayOfValues*>(vvalue.Get()) }) {
				VError err = VE_OK;
				VRefPtr<DBQzArrayOfValues> back = ReadBack(Written(*list, bigEndian), &err, bigEndian);
				ASSERT_EQ(err, VE_OK) << c.fName;
				ASSERT_TRUE(back) << c.fName;
				// The signature tells the two list classes apart, so equal signatures mean that
				// the reader rebuilt the class that was written.
				EXPECT_EQ(back->GetSignature(), list->GetSignature()) << c.fName;
				EXPECT_EQ(back->GetCount(), list->GetCount()) << c.fName;
				EXPECT_TRUE(back->FindValue(*c.fIn, VCompareOptions())) << c.fName << " " << bigEndian;
				EXPECT_FALSE(back->FindValue(*c.fOut, VCompareOptions())) << c.fName << " " << bigEndian;
			}
		}
	}
}

TEST(ArrayOfValues, VValueListOfFiveReadsBackFive)
{
	TestArray texts(lkTextArray, { Text("e"), Text("d"), Text("c"), Text("b"), Text("a") });
	auto list = Adopt(new VDBQzDataSourceArray_vvalue(texts.fCell, VK_STRING));
	VError err = VE_OK;
	VRefPtr<DBQzArrayOfValues> back = ReadBack(Written(*list), &err);
	ASSERT_EQ(err, VE_OK);
	ASSERT_TRUE(back);
	EXPECT_EQ(back->GetCount(), 5);
	// The cast relies on the reader making a vvalue list from a vvalue stream, which the round
	// trips above check by signature. The texts went in from "e" to "a" and come back sorted.
	EXPECT_EQ(TextsOf(*static_cast<VDBQzDataSourceArray_vvalue*>(back.Get())), (std::vector<std::string>{ "a", "b", "c", "d", "e" }));
}

// Bytes of a stream form, written by hand.
struct Bytes {
	std::vector<uBYTE> fData;
	// Low byte first, the order ReadBack expects unless told otherwise: 0x01020304 is stored as 04
	// 03 02 01. The shift works on the unsigned value, so -5 gives FB FF FF FF.
	Bytes& Long(sLONG inValue)
	{
		for (int i = 0; i < 4; ++i)
			fData.push_back(uBYTE(uLONG(inValue) >> (8 * i)));
		return *this;
	}
	Bytes& Byte(uBYTE inValue)
	{
		fData.push_back(inValue);
		return *this;
	}
	// Low byte first as well: 0x1234 is stored as 34 12.
	Bytes& Word(uWORD inValue) { return Byte(uBYTE(inValue)).Byte(uBYTE(inValue >> 8)); }
};

TEST(ArrayOfValues, MalformedStreamsAreRefused)
{
	// The cv form is signature, value kind in one byte, count, array kind in one byte, then the
	// elements. The vvalue form is signature and count, then for each value a two-byte kind and
	// its data.
	const sLONG cv = sLONG(kArrayOfValuesCVSignature);
	const sLONG vv = sLONG(kArrayOfValuesVValueSignature);
	// Each case breaks one rule. Two reals need 16 bytes and find 8. The overlong text has count
	// 0, because element 0 is read even then. For the wrong array kind the 8 bytes would do for
	// one real, so the kind has to be what is refused. The truncated vvalue stream holds one whole
	// value before the broken one, and that one must not come back as a shorter list.
	struct Case {
		const char* fName;
		Bytes fBytes;
	} const cases[] = {
		{ "unknown signature", Bytes().Long(sLONG(MakeOsType("nope"))).Long(0) },
		{ "empty", Bytes() },
		{ "cv: huge count of longs", Bytes().Long(cv).Byte(VK_LONG).Long(0x7FFFFFFF).Byte(lkLongArray).Long(1) },
		{ "cv: negative count", Bytes().Long(cv).Byte(VK_LONG).Long(-1).Byte(lkLongArray) },
		{ "cv: count past the data", Bytes().Long(cv).Byte(VK_REAL).Long(2).Byte(lkRealArray).Long(0).Long(0) },
		{ "cv: huge count of texts", Bytes().Long(cv).Byte(VK_STRING).Long(0x40000000).Byte(lkUnicodeTextArray).Long(0) },
		{ "cv: text longer than the data", Bytes().Long(cv).Byte(VK_STRING).Long(0).Byte(lkUnicodeTextArray).Long(0x7FFFFFF0) },
		{ "cv: unknown value kind", Bytes().Long(cv).Byte(VK_BLOB).Long(0).Byte(0) },
		{ "cv: array kind not of the value kind", Bytes().Long(cv).Byte(VK_REAL).Long(1).Byte(lkLongArray).Long(1).Long(1) },
		{ "cv: truncated header", Bytes().Long(cv).Byte(VK_LONG).Word(1) },
		{ "vvalue: huge count", Bytes().Long(vv).Long(0x7FFFFFFF).Word(VK_LONG).Long(1) },
		{ "vvalue: negative count", Bytes().Long(vv).Long(-5) },
		{ "vvalue: value of no kind", Bytes().Long(vv).Long(1).Word(0x7777).Long(1) },
		{ "vvalue: truncated value", Bytes().Long(vv).Long(2).Word(VK_LONG).Long(1).Word(VK_LONG8).Word(0) },
	};
	for (const Case& c : cases) {
		// Catches whatever the failed read raises, apart for each case.
		StErrorContextInstaller errors(false);
		VError err = VE_OK;
		VRefPtr<DBQzArrayOfValues> list = ReadBack(c.fBytes.fData, &err);
		// A refusal takes both: no list and an error. A caller may test either one.
		EXPECT_FALSE(list) << c.fName;
		EXPECT_NE(err, VE_OK) << c.fName;
	}
}

} // namespace
