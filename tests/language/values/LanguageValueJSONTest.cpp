/*
 * Converts language values to JSON and back and compares what returns with what was sent. Values
 * go out through LanguageValueToJSON and come back through SetLanguageValueFromJSON; where a value
 * makes the round trip, both calls get the same option bits, because the bits decide how dates and
 * times are represented. A receiving cell with a kind of its own has the JSON converted to that
 * kind, while a cell without one takes its kind from the JSON. The last test writes values
 * straight to text with VJSONWriterQz, whose output for times also depends on an installed context
 * service.
 */
#include "ValueFormSamples.h"

#include "values/LanguageValueHooks.h"
#include "values/LanguageValueJSON.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/paint/VJSONPicture.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

std::string Text(const VJSONValue& inValue)
{
	// A failed Stringify marks the test as failed without stopping it, so the function can be
	// called inside a failure message.
	VString text;
	EXPECT_EQ(inValue.Stringify(text), VE_OK);
	return text.ToUTF8();
}

TEST(LanguageValueJSON, EveryKindWithEveryDateOptionTravelsBothWays)
{
	// lkTwoDimArray, lkBlob, lkInt64Array and lkBlobArray are left out because they have no JSON
	// form; a later test expects kLvWrongKind for them.
	const uBYTE kinds[] = { lkPascalText, lkReal, lkTextHandle, lkDate, lkUndefined, lkBoolean, lkInteger, lkLongInteger, lkPicture,
		lkTime, lkRealArray, lkIntegerArray, lkLongArray, lkDateArray, lkTextArray, lkPictureArray, lkFixedTextArray, lkBooleanArray,
		lkPointerRecord, lkFixedPascalText, lkInt64, lkTimeArray, lkUnicodeText, lkUnicodeTextArray, lkObject, lkObjectArray,
		lkPointer, lkPointerArray, lkCollection, lkNull };
	// Three option bits give eight combinations, so 0 to 7 runs through all of them.
	for (uint32_t options = 0; options < 8; ++options) {
		for (uBYTE kind : kinds) {
			SCOPED_TRACE("kind " + std::to_string(kind) + " options " + std::to_string(options));
			StLanguageValue sample;
			MakeKindSample(kind, *sample);
			VJSONValue json;
			ASSERT_EQ(LanguageValueToJSON(*sample, json, options), kLvOK);
			StLanguageValue back;
			// The receiving cell needs its kind before the reading, since JSON alone cannot tell
			// the kinds apart: a number read into an untyped cell becomes lkReal, even if it came
			// from an lkInteger.
			ASSERT_EQ(MakeTypedCell(kind, *back), kLvOK);
			bool owned = false;
			ASSERT_EQ(SetLanguageValueFromJSON(json, *back, options, &owned), kLvOK);
			EXPECT_TRUE(SameValue(*sample, *back)) << DescribeCell(*back) << " from " << Text(json);
		}
	}
}

TEST(LanguageValueJSON, DatesAndTimesFollowTheOptions)
{
	StLanguageValue date;
	date->fKind = lkDate;
	CellSet<int16_t>(&*date, kDateDayOffset, 1);
	CellSet<int16_t>(&*date, kDateMonthOffset, 1);
	CellSet<int16_t>(&*date, kDateYearOffset, 2020);
	struct Case {
		uint32_t options;
		JSONType type;
		const char* textStart;
	} cases[] = {
		{ kJSONDatesAsStrings | kJSONLocalDates, JSON_string, "2020-01-01T00:00:00" },
		{ kJSONDatesAsStrings, JSON_string, "2020-01-01T00:00:00.000Z" },
		{ 0, JSON_date, nullptr },
	};
	for (const Case& c : cases) {
		VJSONValue json;
		ASSERT_EQ(LanguageValueToJSON(*date, json, c.options), kLvOK);
		EXPECT_EQ(json.GetType(), c.type);
		if (c.textStart) {
			// A reverse search starting at position 0 can match only there, so this tests the
			// beginning of the text and lets anything follow it.
			EXPECT_EQ(json.GetString().ToUTF8().rfind(c.textStart, 0), 0u) << json.GetString().ToUTF8();
		}
		StLanguageValue back;
		back->fKind = lkDate;
		SetLanguageValueFromJSON(json, *back, c.options, nullptr);
		// Six bytes are the size of the three 16-bit fields for day, month and year.
		EXPECT_EQ(std::memcmp(back->fPayload, date->fPayload, 6), 0) << c.options;
	}
	// The empty date has no date to give.
	StLanguageValue empty;
	empty->fKind = lkDate;
	std::memset(empty->fPayload, 0, 6);
	VJSONValue json;
	LanguageValueToJSON(*empty, json, kJSONDatesAsStrings);
	EXPECT_TRUE(json.IsNull());

	// With the millisecond option 90000 becomes 90 seconds; without it the number already counts
	// seconds. Seconds that do not fit 32 bits give 0: 3e10 is above 2147483647, and -1e13
	// milliseconds are still -1e10 seconds. Fractions are cut toward zero, so -5.9 gives -5.
	struct TimeCase {
		uint32_t options;
		double json;
		int32_t seconds;
	} times[] = { { kJSONTimesInMilliseconds, 90000, 90 }, { 0, 90, 90 }, { 0, 3e10, 0 }, { kJSONTimesInMilliseconds, -1e13, 0 }, { 0, -5.9, -5 } };
	for (const TimeCase& c : times) {
		StLanguageValue time;
		time->fKind = lkTime;
		ASSERT_EQ(SetLanguageValueFromJSON(VJSONValue(Real(c.json)), *time, c.options, nullptr), kLvOK);
		EXPECT_EQ(CellGet<int32_t>(&*time, kValueOffset), c.seconds) << c.json;
	}
	StLanguageValue ninety;
	ninety->fKind = lkTime;
	CellSet<int32_t>(&*ninety, kValueOffset, 90);
	LanguageValueToJSON(*ninety, json, kJSONTimesInMilliseconds);
	EXPECT_EQ(json.GetNumber(), 90000);
}

TEST(LanguageValueJSON, NumbersAreCutTowardZeroWithinTheirWidth)
{
	// Overflow depends on the width. 70000 in a 16-bit integer keeps its low bits and becomes
	// 70000 - 65536 = 4464, but 1e300 in 32 bits and 1e30 in 64 bits become 0. 4294967296.7 is
	// just above 32 bits and must keep its whole part in an lkInt64.
	struct Case {
		uBYTE kind;
		double json;
		int64_t expected;
	} cases[] = {
		{ lkInteger, -7.9, -7 },
		{ lkInteger, 70000, int16_t(70000) },
		{ lkLongInteger, 1e300, 0 },
		{ lkLongInteger, -2.5, -2 },
		{ lkInt64, 1e30, 0 },
		{ lkInt64, 4294967296.7, 4294967296 },
	};
	for (const Case& c : cases) {
		StLanguageValue cell;
		cell->fKind = c.kind;
		ASSERT_EQ(SetLanguageValueFromJSON(VJSONValue(Real(c.json)), *cell, 0, nullptr), kLvOK);
		// The three kinds store their number at the same offset but in 2, 4 or 8 bytes, so each
		// has to be read at its own width.
		int64_t got = c.kind == lkInteger ? CellGet<int16_t>(&*cell, kValueOffset)
			: c.kind == lkLongInteger     ? CellGet<int32_t>(&*cell, kValueOffset)
										  : CellGet<int64_t>(&*cell, kValueOffset);
		EXPECT_EQ(got, c.expected) << int(c.kind) << " " << c.json;
	}
	// A cell of kind lkNull accepts JSON null and refuses the boolean instead of changing its
	// kind.
	StLanguageValue null;
	null->fKind = lkNull;
	EXPECT_EQ(SetLanguageValueFromJSON(VJSONValue(true), *null, 0, nullptr), kLvWrongKind);
	EXPECT_EQ(SetLanguageValueFromJSON(VJSONValue(JSON_null), *null, 0, nullptr), kLvOK);
}

TEST(LanguageValueJSON, ArraysSkipElementZeroAndKindsWithoutJSONFail)
{
	StLanguageValue reals;
	MakeLanguageArrayValue(*reals, lkRealArray, 0, 2);
	// Element 0 gets a value that must not show up in the JSON, whose first item is element 1.
	SetNumericArrayElementFromReal(*reals, 0, 9);
	SetNumericArrayElementFromReal(*reals, 1, 1.5);
	SetNumericArrayElementFromReal(*reals, 2, 2.5);
	VJSONValue json;
	ASSERT_EQ(LanguageValueToJSON(*reals, json, 0), kLvOK);
	EXPECT_EQ(Text(json), "[1.5,2.5]");
	// Anything but an array empties a typed array.
	ASSERT_EQ(SetLanguageValueFromJSON(VJSONValue(Real(3)), *reals, 0, nullptr), kLvOK);
	EXPECT_EQ(GetArrayCount(*reals), 0);

	for (uBYTE kind : { lkTwoDimArray, lkBlob, lkInt64Array, lkBlobArray }) {
		StLanguageValue cell;
		MakeSampleValue(kind, 1, *cell);
		EXPECT_EQ(LanguageValueToJSON(*cell, json, 0), kLvWrongKind) << int(kind);
	}
	// The kind has a JSON form but the cell holds no picture, so the error differs from the one
	// for unsupported kinds.
	StLanguageValue emptyPicture;
	emptyPicture->fKind = lkPicture;
	SetCellPointer(*emptyPicture, nullptr);
	EXPECT_EQ(LanguageValueToJSON(*emptyPicture, json, 0), kLvConversionFailed);
}

TEST(LanguageValueJSON, UntypedCellsTakeTheKindOfTheJSON)
{
	// The test keeps one reference each to the objects, the pointer and the array made here, and
	// gives them back at the end, after the last comparison that needs them.
	VJSONObject* plain = NewSampleObject();
	VQzPointer* pointer = VQzPointer::MakeVariable(0, VString("vX"));
	VJSONObject* view = MakeJSONObjectFromPointer(pointer);
	VPicture picture;
	picture.EncapsulateBlob("PNGx", 4);
	VJSONObject* pictureObject = VJSONPicture::CreateJSONObject(picture);
	VJSONArray* array = NewSampleCollection();
	struct Case {
		VJSONValue json;
		uBYTE kind;
	} cases[] = {
		{ VJSONValue(JSON_null), lkNull },
		{ VJSONValue(true), lkBoolean },
		{ VJSONValue(VString("s")), lkUnicodeText },
		{ VJSONValue(Real(2)), lkReal },
		{ VJSONValue(plain), lkObject },
		{ VJSONValue(view), lkPointer },
		{ VJSONValue(pictureObject), lkPicture },
		{ VJSONValue(array), lkCollection },
		{ VJSONValue(), lkUndefined },
		{ VJSONValue::MakeDate(VJSONValue::DateFromYMD(1999, 12, 31)), lkDate },
	};
	for (const Case& c : cases) {
		// No kind is set in this cell, so the kind found afterwards was chosen by the conversion.
		StLanguageValue cell;
		bool owned = false;
		ASSERT_EQ(SetLanguageValueFromJSON(c.json, *cell, 0, &owned), kLvOK);
		EXPECT_EQ(cell->fKind, c.kind);
		// GetValueKindForJSONType is given only the JSON type and cannot look inside an object, so
		// pointers and pictures count as lkObject there. Strings map to lkTextHandle, while the
		// conversion itself makes lkUnicodeText.
		uBYTE older = c.kind == lkUnicodeText              ? uBYTE(lkTextHandle)
			: (c.kind == lkPointer || c.kind == lkPicture) ? uBYTE(lkObject)
														   : c.kind;
		EXPECT_EQ(GetValueKindForJSONType(c.json.GetType()), older);
	}
	StLanguageValue back;
	SetLanguageValueFromJSON(VJSONValue(view), *back, 0, nullptr);
	EXPECT_EQ(GetCellReference(*back), pointer); // the same pointer, shared
	plain->Release();
	pointer->Release();
	view->Release();
	pictureObject->Release();
	array->Release();
}

TEST(LanguageValueJSON, ConversionOptionsFromDataSourceFlags)
{
	// Bit 0x20 counts only together with 0x200: alone it gives 0, with it 3 instead of 2. 0x400
	// adds 4 independently. The last case sets every bit except these three and must give 0.
	struct Case {
		uint32_t flags;
		uint32_t options;
	} cases[] = { { 0, 0 }, { 0x20, 0 }, { 0x200, 2 }, { 0x220, 3 }, { 0x400, 4 }, { 0x620, 7 }, { 0xFFFFF9DF, 0 } };
	for (const Case& c : cases)
		EXPECT_EQ(GetJSONConversionOptions(c.flags), c.options) << std::hex << c.flags;
}

TEST(LanguageValueJSON, WriterQzFormatsArraysAndFollowsTheContext)
{
	VJSONWriterQz writer(nullptr, 0);
	VString text;
	StLanguageValue longs;
	MakeLanguageArrayValue(*longs, lkLongArray, 0, 2);
	SetNumericArrayElementFromLong(*longs, 1, 7);
	SetNumericArrayElementFromLong(*longs, 2, -8);
	ASSERT_EQ(writer.StringifyValue(*longs, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "[\n\t7,\n\t-8\n]");
	StLanguageValue empty;
	MakeLanguageArrayValue(*empty, lkTextArray, 0, 0);
	ASSERT_EQ(writer.StringifyValue(*empty, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "[]");
	// An object cell without an object is written as undefined, not as null.
	StLanguageValue noObject;
	noObject->fKind = lkObject;
	SetCellReference(*noObject, nullptr);
	ASSERT_EQ(writer.StringifyValue(*noObject, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "undefined");
	// Pictures and picture arrays are refused here although LanguageValueToJSON converts them.
	for (uBYTE kind : { lkPicture, lkBlob, lkTwoDimArray, lkPictureArray }) {
		StLanguageValue cell;
		MakeSampleValue(kind, 1, *cell);
		EXPECT_EQ(writer.StringifyValue(*cell, text), VE_INDEX_OUT_OF_RANGE) << int(kind);
	}

	StLanguageValue time;
	time->fKind = lkTime;
	CellSet<int32_t>(&*time, kValueOffset, 3);
	ASSERT_EQ(writer.StringifyValue(*time, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "3");
	{
		// The writer was built before this service is installed and still switches from 3 to 3000,
		// so the context is consulted at each write. The service object is declared before its
		// installer and therefore outlives it.
		struct Milliseconds : VNoValueContexts {
			bool WritesMillisecondTimes(VDBLanguageContext*) override { return true; }
		} milliseconds;
		StServiceInstaller<ILanguageValueContexts> installed(LanguageValueContextsSlot(), &milliseconds);
		ASSERT_EQ(writer.StringifyValue(*time, text), VE_OK);
		EXPECT_EQ(text.ToUTF8(), "3000");
	}
	StLanguageValue words;
	MakeUnicodeCell(*words, "say \"hi\"");
	ASSERT_EQ(writer.StringifyValue(*words, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "\"say \\\"hi\\\"\"");
}

} // namespace
