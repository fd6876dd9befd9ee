/*
 * Checks how a language cell turns into a number, another cell kind, a toolkit value or a deep
 * copy, and what remains in the cells when a conversion is refused. The tests build their cells by
 * hand or through the shared fixtures, run one conversion and then look at the kind, the payload
 * and the ownership of handles and references. Cells that own memory are cleared explicitly, so a
 * test that moves or copies a payload must keep track of which cell owns it afterwards.
 */
#include "ValueFixtures.h"

#include "platform/base/VBlob.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPictureValue.h"

#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

TEST(Conversions, ToLongRoundsAndFlagsInexactResults)
{
	// Halves round away from zero: 0.5 gives 1, 1.5 gives 2 and -2.5 gives -3. Reals outside the
	// range clamp to the nearer limit and NaN gives 0, both flagged. The flag does not simply mean
	// that a fraction was dropped, since 2.4 and 1.5 expect false.
	struct Case {
		double real;
		int32_t expected;
		bool inexact;
	} cases[] = { { 3.0, 3, false }, { 3000000000.0, INT32_MAX, true }, { -2.5, -3, true }, { 2.4, 2, false }, { 1.5, 2, false },
		// Whole numbers at and past the ends of the range, zero of either sign, NaN.
		{ 2147483647.0, INT32_MAX, false }, { -2147483648.0, INT32_MIN, false }, { 2147483648.0, INT32_MAX, true }, { -2147483649.0, INT32_MIN, true },
		{ -7.0, -7, false }, { -0.0, 0, false }, { 0.5, 1, true }, { 2147483646.5, INT32_MAX, true }, { 1e300, INT32_MAX, true }, { std::nan(""), 0, true } };
	for (const Case& c : cases) {
		LanguageValue cell;
		MakeRealCell(cell, c.real);
		int32_t value = 0;
		bool inexact = false;
		ASSERT_TRUE(LanguageValueToLong(cell, &value, false, &inexact));
		EXPECT_EQ(value, c.expected) << c.real;
		EXPECT_EQ(inexact, c.inexact) << c.real;
	}
	// A 64-bit integer is not clamped as a real is: its low 32 bits are kept, so 2^32 + 9 reads as
	// 9, and the flag is what reveals the loss.
	LanguageValue wide;
	wide.fKind = lkInt64;
	CellSet<int64_t>(&wide, kValueOffset, (int64_t(1) << 32) + 9);
	int32_t value = 0;
	bool inexact = false;
	ASSERT_TRUE(LanguageValueToLong(wide, &value, false, &inexact));
	EXPECT_EQ(value, 9);
	EXPECT_TRUE(inexact);
	// The third argument decides whether a boolean may count as a number. Without it the call
	// answers false.
	LanguageValue boolean;
	boolean.fKind = lkBoolean;
	boolean.fPayload[0] = 1;
	EXPECT_FALSE(LanguageValueToLong(boolean, &value, false));
	EXPECT_TRUE(LanguageValueToLong(boolean, &value, true));
	EXPECT_EQ(value, 1);
}

TEST(Conversions, DatesReadAsDaysSince1904)
{
	LanguageValue date;
	date.fKind = lkDate;
	// The fields are day, month and year, three 16-bit values that fill the six copied bytes.
	// January 2 gives 1.0, so January 1, 1904 is day 0.
	int16_t fields[3] = { 2, 1, 1904 };
	std::memcpy(CellBytes(date) + kDateDayOffset, fields, 6);
	double days = 0;
	ASSERT_TRUE(LanguageValueToReal(date, &days, false));
	EXPECT_EQ(days, 1.0);
	// January has 31 days and February 29, so March 1 is day 31 + 29 = 60; without the leap day it
	// would be 59.
	EXPECT_EQ(DaysSince1904(1, 3, 1904), 60) << "1904 is a leap year";
}

// Which kind pairs convert, and to what.
TEST(Conversions, ConvertIntoTypedCells)
{
	// The two flags are the expected answer and then the permission to mix booleans with numbers.
	// Boolean and number pairs appear twice to show that the permission alone decides them.
	struct Case {
		uBYTE source, dest;
		bool converts;
		bool allowBoolean;
	} cases[] = {
		{ lkLongInteger, lkReal, true, false },
		{ lkTime, lkReal, true, false },
		{ lkBoolean, lkReal, false, false },
		{ lkBoolean, lkReal, true, true },
		{ lkReal, lkInteger, true, false },
		{ lkInt64, lkLongInteger, true, false },
		{ lkReal, lkInt64, true, false },
		{ lkLongInteger, lkBoolean, false, false },
		{ lkLongInteger, lkBoolean, true, true },
		{ lkUnicodeText, lkTextHandle, true, false },
		{ lkTextHandle, lkUnicodeText, true, false },
		{ lkPascalText, lkFixedPascalText, true, false },
		{ lkUnicodeText, lkPascalText, true, false },
		{ lkLongInteger, lkUnicodeText, false, false },
		{ lkDate, lkLongInteger, false, false },
		{ lkPointer, lkPointerRecord, true, false },
		{ lkPointerRecord, lkPointer, true, false },
		{ lkTextArray, lkUnicodeTextArray, true, false },
		{ lkUnicodeTextArray, lkFixedTextArray, true, false },
		{ lkLongArray, lkRealArray, false, false },
		{ lkPicture, lkPicture, true, false },
		{ lkBlob, lkUndefined, true, false },
	};
	for (const Case& c : cases) {
		LanguageValue source, dest;
		MakeSampleValue(c.source, 3, source);
		MakeSampleValue(c.dest, 4, dest);
		// The destination is copied before the conversion, so that a refusal can be shown to have
		// changed nothing in it. AssignLanguageValue takes the source first, as
		// ConvertLanguageValue does.
		LanguageValue before;
		before.fKind = lkUndefined;
		AssignLanguageValue(dest, before);
		bool converted = ConvertLanguageValue(source, dest, c.allowBoolean, true);
		EXPECT_EQ(converted, c.converts) << int(c.source) << " -> " << int(c.dest);
		if (!converted) {
			EXPECT_TRUE(SameContent(before, dest)) << "a refused conversion leaves the destination";
		} else if (IsTextKind(c.source) && IsTextKind(c.dest)) {
			// Six characters are compared, so a destination form that pads or cuts the text after
			// them still passes.
			EXPECT_EQ(SampleCellText(dest).substr(0, 6), SampleCellText(source).substr(0, 6));
		} else if (c.dest == lkUndefined) {
			// An undefined destination imposes no kind, so it takes over the kind and content of
			// the source. Pairs that are neither text nor aimed at an undefined cell are judged
			// here by the answer alone.
			EXPECT_TRUE(SameContent(source, dest));
		}
		ClearLanguageValue(before);
		ClearLanguageValue(source);
		ClearLanguageValue(dest);
	}
}

TEST(Conversions, UndefinedResetsScalarsButNotArrays)
{
	// Converting from undefined keeps the kind of the destination: the long stays a long and drops
	// from 12 to 0. An array refuses instead and keeps its two elements.
	LanguageValue undefined;
	undefined.fKind = lkUndefined;
	LanguageValue number;
	MakeLongCell(number, 12);
	ASSERT_TRUE(ConvertLanguageValue(undefined, number, false, false));
	EXPECT_EQ(number.fKind, lkLongInteger);
	EXPECT_EQ(CellGet<int32_t>(&number, kValueOffset), 0);
	LanguageValue array;
	MakeLanguageArrayValue(array, lkLongArray, 0, 2);
	EXPECT_FALSE(ConvertLanguageValue(undefined, array, false, false));
	EXPECT_EQ(GetLanguageArraySize(array), 2);
	ClearLanguageValue(array);
}

TEST(Conversions, ToKindRules)
{
	LanguageValue source, dest;
	MakeLongCell(source, 5);
	// Here the wanted kind is an argument and is not read from the destination. After this refusal
	// the destination is undefined.
	EXPECT_FALSE(ConvertLanguageValueToKind(source, dest, lkBoolean, 0, 0)) << "numbers become booleans only with flag 8";
	EXPECT_EQ(dest.fKind, lkUndefined);
	ASSERT_TRUE(ConvertLanguageValueToKind(source, dest, lkBoolean, 0, kConvertNumbersAndBooleans));
	EXPECT_EQ(dest.fPayload[0], 1);
	// A plain struct copy is enough here, because a boolean lives in its payload byte and owns no
	// memory. The copy is needed since dest is the target of the next call.
	LanguageValue boolean = dest;
	EXPECT_FALSE(ConvertLanguageValueToKind(boolean, dest, lkTime, 0, kConvertNumbersAndBooleans)) << "a time is never made from a boolean";

	LanguageValue blob;
	MakeSampleValue(lkBlob, 1, blob);
	EXPECT_FALSE(ConvertLanguageValueToKind(blob, dest, lkPicture, 0, 0));
	// A BLOB becomes a picture when flag 0x10 is given, and the same call without it is refused.
	// The size check shows that the picture holds as many bytes as the BLOB's handle.
	ASSERT_TRUE(ConvertLanguageValueToKind(blob, dest, lkPicture, 0, 0x10));
	auto* picture = static_cast<VPicture*>(GetCellPointer(dest));
	ASSERT_NE(picture, nullptr);
	EXPECT_EQ(picture->GetDataSize(), size_t(GetMemHandleSize(GetCellHandle(blob, kBlobHandleOffset))));
	ClearLanguageValue(dest);
	ClearLanguageValue(blob);

	LanguageValue undefined;
	undefined.fKind = lkUndefined;
	// The fourth argument is the width of a fixed text, and it ends up in the cell's width field.
	// An undefined source can produce such a text but not an array.
	ASSERT_TRUE(ConvertLanguageValueToKind(undefined, dest, lkFixedPascalText, 12, 0));
	EXPECT_EQ(CellGet<int16_t>(&dest, kFixedWidthOffset), 12);
	EXPECT_FALSE(ConvertLanguageValueToKind(undefined, dest, lkLongArray, 0, 0));
	LanguageValue null;
	null.fKind = lkNull;
	// The source is still the long 5 here: a null cell is made from another null cell, not from a
	// number.
	EXPECT_FALSE(ConvertLanguageValueToKind(source, dest, lkNull, 0, 0));
	EXPECT_TRUE(ConvertLanguageValueToKind(null, dest, lkNull, 0, 0));
}

TEST(Conversions, StoreRespectsWidthsRetypingAndMoves)
{
	// StoreLanguageValue takes the destination first, the reverse of ConvertLanguageValue. Fixed
	// texts of widths 10 and 20 count as different kinds until the third argument allows retyping,
	// and the destination then adopts the source's width of 10.
	LanguageValue narrow, wide;
	InitLanguageValue(lkFixedPascalText, 10, narrow);
	InitLanguageValue(lkFixedPascalText, 20, wide);
	EXPECT_EQ(StoreLanguageValue(wide, narrow, false, 0), kLvWrongKind);
	EXPECT_EQ(StoreLanguageValue(wide, narrow, true, 0), kLvOK);
	EXPECT_EQ(CellGet<int16_t>(&wide, kFixedWidthOffset), 10);

	LanguageValue dest, source;
	MakeTextHandleCell(dest, "old");
	MakeTextHandleCell(source, "new text");
	// The handle is remembered before the move, because the source no longer has it afterwards.
	// Finding the same handle in dest proves that the text was handed over and not copied.
	MemHandle sourceHandle = GetCellHandle(source, kTextHandleOffset);
	ASSERT_EQ(StoreLanguageValue(dest, source, false, kStoreMove), kLvOK);
	EXPECT_EQ(GetCellHandle(dest, kTextHandleOffset), sourceHandle);
	EXPECT_EQ(source.fKind, lkUndefined);

	LanguageValue number;
	MakeLongCell(number, 7);
	// The earlier move left source undefined, so it can be filled again without clearing it first.
	// Text is not turned into a long even with kStoreConvert, and since kStoreMove gives up the
	// source in either outcome, the caller has nothing left to free.
	MakeTextHandleCell(source, "refused");
	EXPECT_EQ(StoreLanguageValue(number, source, false, kStoreMove | kStoreConvert), kLvWrongKind);
	EXPECT_EQ(source.fKind, lkUndefined) << "a refused move frees what was handed over";
	// Storing with conversion follows the rounding of the number conversions, so 2.6 is stored as
	// 3 and the destination stays a long.
	MakeRealCell(source, 2.6);
	ASSERT_EQ(StoreLanguageValue(number, source, false, kStoreConvert), kLvOK);
	EXPECT_EQ(CellGet<int32_t>(&number, kValueOffset), 3);
	ClearLanguageValue(dest);
}

TEST(Conversions, TextPayloadsKeep32000Bytes)
{
	std::string first(30000, 'a'), second(10000, 'b');
	// A text payload is a 16-bit length at offset 0 followed by the handle at offset 2.
	uBYTE payload[10] = {};
	// The two runs total 40000 bytes and are cut to 32000: all 30000 of the first and 2000 of the
	// second, which is why the last byte is a 'b'.
	ASSERT_TRUE(NewTextHandlePayload(first.data(), second.data(), 30000, 10000, payload));
	EXPECT_EQ(CellGet<int16_t>(payload, 0), 32000);
	MemHandle h = CellGet<MemHandle>(payload, 2);
	EXPECT_EQ(GetMemHandleSize(h), 32000);
	EXPECT_EQ((*h)[31999], 'b');
	std::string huge(40000, 'c');
	// The first run alone is over the limit this time, so nothing of the second run is kept and
	// the last byte is a 'c'.
	ASSERT_TRUE(SetTextPayloadFromTwoRuns(payload, huge.data(), second.data(), 40000, 5));
	EXPECT_EQ(GetMemHandleSize(CellGet<MemHandle>(payload, 2)), 32000);
	EXPECT_EQ((*CellGet<MemHandle>(payload, 2))[31999], 'c');
	// The script setting is not passed to the payload calls, so it has to be switched back before
	// the checks that follow. With it on, 40000 bytes do not fit the 16-bit length, and -1 stands
	// there to say that the handle's size counts.
	SetNonRomanScript(true);
	ASSERT_TRUE(SetTextPayloadBytes(payload, huge.data(), 40000));
	EXPECT_EQ(CellGet<int16_t>(payload, 0), -1) << "a non-Roman script keeps long texts whole";
	SetNonRomanScript(false);
	// An empty text has no handle at all, whether it was shrunk to zero or created empty. The
	// resize also leaves the payload without a handle, so filling it anew loses none.
	ASSERT_TRUE(ResizeTextHandlePayload(payload, 0));
	EXPECT_EQ(CellGet<MemHandle>(payload, 2), nullptr);
	ASSERT_TRUE(NewTextHandlePayload(nullptr, nullptr, 0, 0, payload));
	EXPECT_EQ(CellGet<MemHandle>(payload, 2), nullptr);
}

TEST(Conversions, TextCharacters)
{
	LanguageValue text, character;
	MakeTextHandleCell(text, "cafe");
	// Positions count from 1: position 2 of "cafe" is the 'a', and position 5 lies just past the
	// end.
	ASSERT_EQ(GetTextCharacter(text, 2, character, false), kLvOK);
	EXPECT_EQ(SampleCellText(character), "a");
	EXPECT_EQ(GetTextCharacter(text, 5, character, false), kLvOutOfRange);
	// The replacement is a single character written as two UTF-8 bytes. It takes one position, and
	// the cell stays a text handle.
	EXPECT_EQ(SetTextCharacter(text, 4, VString("\xC3\xA9"), true), kLvOK);
	EXPECT_EQ(text.fKind, lkTextHandle);
	EXPECT_EQ(SampleCellText(text), "caf\xC3\xA9");
	EXPECT_EQ(SetTextCharacter(text, 1, VString(), true), kLvEmptyReplacement);
	EXPECT_EQ(SetTextCharacter(text, 9, VString("x"), true), kLvOutOfRange);
	LanguageValue number;
	MakeLongCell(number, 1);
	EXPECT_EQ(GetTextCharacter(number, 1, character, true), kLvWrongKind);
	ClearLanguageValue(character);
	ClearLanguageValue(text);
}

// Toolkit values and back, one kind after the other.
TEST(Conversions, ToolkitValuesRoundTrip)
{
	for (uBYTE kind : { lkReal, lkDate, lkBoolean, lkLongInteger, lkTime, lkInt64, lkBlob, lkUnicodeText, lkTextHandle }) {
		LanguageValue cell;
		MakeSampleValue(kind, 5, cell);
		VValueSingle* value = nullptr;
		ASSERT_EQ(MakeVValueFromLanguageValue(cell, &value), kLvOK) << int(kind);
		// The new value belongs to the caller, so it goes into a unique_ptr before a later
		// assertion can leave the test.
		std::unique_ptr<VValueSingle> owned(value);
		LanguageValue back;
		ASSERT_EQ(SetLanguageValueFromVValue(*value, back), kLvOK) << int(kind);
		// Text is compared by its characters, so the kind of text cell that comes back is not
		// fixed by this test.
		if (kind == lkTextHandle) {
			EXPECT_EQ(SampleCellText(back), SampleCellText(cell));
		} else {
			EXPECT_TRUE(SameContent(cell, back)) << DescribeCell(cell) << " / " << DescribeCell(back);
		}
		// Into an existing value of the same toolkit kind.
		std::unique_ptr<VValueSingle> target(CreateValueOfKind(value->GetValueKind()));
		ASSERT_TRUE(target);
		EXPECT_EQ(CopyLanguageValueIntoVValue(cell, *target), kLvOK) << int(kind);
		EXPECT_TRUE(target->EqualTo(*value, true)) << int(kind);
		ClearLanguageValue(back);
		ClearLanguageValue(cell);
	}
	// A duration that is too long gives 0 and does not clamp to the largest value, unlike a real
	// converted to a long.
	VDuration longDuration(sLONG8(1) << 50);
	LanguageValue time;
	ASSERT_EQ(SetLanguageValueFromVValue(longDuration, time), kLvOK);
	EXPECT_EQ(time.fKind, lkTime);
	EXPECT_EQ(CellGet<int32_t>(&time, kValueOffset), 0) << "a duration out of the 32-bit range of seconds gives 0";
	// Copying into an existing toolkit value does not convert between kinds: a long is refused by
	// a real, which keeps its 1.5.
	VReal real(1.5);
	LanguageValue number;
	MakeLongCell(number, 3);
	EXPECT_EQ(CopyLanguageValueIntoVValue(number, real), kLvWrongKind);
	EXPECT_EQ(real.Get(), 1.5);
	VValueSingle* none = nullptr;
	LanguageValue array;
	MakeLanguageArrayValue(array, lkLongArray, 0, 1);
	EXPECT_EQ(MakeVValueFromLanguageValue(array, &none), kLvWrongKind);
	EXPECT_EQ(none, nullptr);
	ClearLanguageValue(array);
}

TEST(Conversions, PicturesBecomeImageValuesAndBack)
{
	VRefPtr<VImage> image = VImage::CreateFilled(3, 2, VColor::FromRGB(0x102030));
	VPicture picture;
	ASSERT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
	for (const VPicture& sample : { picture, VPicture() }) {
		SCOPED_TRACE(sample.IsEmpty() ? "an empty picture" : "a PNG picture");
		LanguageValue cell;
		cell.fKind = lkPicture;
		// An empty picture is stored as a null pointer. Otherwise the cell gets its own heap copy,
		// because the sample belongs to the list the loop runs over.
		SetCellPointer(cell, sample.IsEmpty() ? nullptr : new VPicture(sample));
		VValueSingle* made = nullptr;
		ASSERT_EQ(MakeVValueFromLanguageValue(cell, &made), kLvOK);
		std::unique_ptr<VValueSingle> value(made);
		ASSERT_EQ(value->GetValueKind(), VK_IMAGE);
		// Read as a blob: the picture's stored bytes.
		const auto& blob = static_cast<const VBlob&>(*value);
		std::vector<uBYTE> bytes(blob.GetSize());
		if (!bytes.empty()) {
			ASSERT_EQ(blob.GetData(bytes.data(), bytes.size()), VE_OK);
		}
		EXPECT_EQ(bytes, sample.IsEmpty() ? std::vector<uBYTE>() : sample.GetData()->GetBytes());
		LanguageValue back;
		ASSERT_EQ(SetLanguageValueFromVValue(*value, back), kLvOK);
		EXPECT_EQ(back.fKind, lkPicture);
		const auto* backPicture = static_cast<const VPicture*>(GetCellPointer(back));
		EXPECT_EQ(backPicture == nullptr, sample.IsEmpty());
		if (backPicture) {
			EXPECT_TRUE(backPicture->HasSameData(sample));
		}
		// Into an existing picture value; another kind of value refuses it.
		VPictureValue target;
		EXPECT_EQ(CopyLanguageValueIntoVValue(cell, target), kLvOK);
		EXPECT_EQ(target.GetSize(), bytes.size());
		// The image value can be read as a BLOB, but the reverse does not hold: a plain BLOB value
		// does not accept a picture cell.
		VBlobWithPtr plain;
		EXPECT_EQ(CopyLanguageValueIntoVValue(cell, plain), kLvWrongKind);
		ClearLanguageValue(back);
		ClearLanguageValue(cell);
	}
	// Bytes written into a picture value become its picture's data.
	VPictureValue written;
	const std::vector<uBYTE>& png = picture.GetData()->GetBytes();
	ASSERT_EQ(written.PutData(png.data(), png.size()), VE_OK);
	VRefPtr<VImage> decoded;
	ASSERT_EQ(written.GetPicture().GetImage(decoded), VE_OK);
	EXPECT_EQ(decoded->GetWidth(), 3);
}

TEST(Conversions, DeepCopyClonesObjectsPlainCopySharesThem)
{
	// Passing false adopts the reference that comes with the new object, so the count starts at 1.
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	object->SetProperty(VString("name"), VJSONValue("value"));
	LanguageValue cell;
	cell.fKind = lkObject;
	// The cell needs a reference of its own, because clearing the cell gives one back.
	SetCellReference(cell, RetainRefCountable(static_cast<IRefCountable*>(object.Get())));
	LanguageValue shallow, deep;
	shallow.fKind = lkUndefined;
	AssignLanguageValue(cell, shallow);
	EXPECT_EQ(GetCellReference(shallow), GetCellReference(cell));
	ASSERT_TRUE(DeepCopyLanguageValue(cell, deep, 0));
	auto* clone = static_cast<VJSONObject*>(GetCellReference(deep));
	ASSERT_NE(clone, nullptr);
	EXPECT_NE(clone, object.Get());
	VString text;
	clone->GetProperty(VString("name")).GetString(text);
	EXPECT_EQ(text, VString("value"));
	// The three references are those of the test, of cell and of shallow. The clone in deep has
	// its own count and adds nothing here.
	EXPECT_EQ(object->GetRefCount(), 3);

	LanguageValue objects;
	MakeLanguageArrayValue(objects, lkObjectArray, 0, 0);
	AppendLanguageValueToArray(objects, cell);
	LanguageValue deepArray;
	ASSERT_TRUE(DeepCopyLanguageValue(objects, deepArray, 0));
	// Deep copying an array goes down to its elements: element 1 must point to another object than
	// the original.
	EXPECT_NE(CellGet<IRefCountable*>(GetArrayElementAddress(deepArray, 1), 0), static_cast<IRefCountable*>(object.Get()));
	for (LanguageValue* c : { &cell, &shallow, &deep, &objects, &deepArray })
		ClearLanguageValue(*c);
	// Once the five cells are cleared, only the test's own reference remains; a higher count would
	// mean that one of them kept the object alive.
	EXPECT_EQ(object->GetRefCount(), 1);
}

TEST(Conversions, TextAndPointerForms)
{
	LanguageValue texts;
	MakeSampleValue(lkTextArray, 2, texts);
	// A copy of the original array is kept, so the trip to Unicode and back can be shown to lose
	// nothing.
	LanguageValue reference;
	reference.fKind = lkUndefined;
	AssignLanguageValue(texts, reference);
	ASSERT_TRUE(NeedsTextFormConversion(texts, true));
	bool changed = false;
	ASSERT_EQ(ConvertLanguageValueTextForm(texts, true, true, &changed), kLvOK);
	EXPECT_TRUE(changed);
	EXPECT_EQ(texts.fKind, lkUnicodeTextArray);
	ASSERT_EQ(ConvertLanguageValueTextForm(texts, false, true, &changed), kLvOK);
	EXPECT_EQ(texts.fKind, lkTextArray);
	EXPECT_TRUE(SameContent(texts, reference));
	ClearLanguageValue(reference);
	ClearLanguageValue(texts);

	LanguageValue record;
	MakeSampleValue(lkPointerRecord, 6, record);
	ASSERT_EQ(UpgradeLegacyPointerValue(record, true, &changed), kLvOK);
	EXPECT_TRUE(changed);
	ASSERT_EQ(record.fKind, lkPointer);
	EXPECT_EQ(static_cast<VQzPointer*>(GetCellReference(record))->GetName(), VString("var6"));
	ASSERT_EQ(DowngradePointerValue(record, true, &changed), kLvOK);
	EXPECT_EQ(record.fKind, lkPointerRecord);
	ClearLanguageValue(record);

	LanguageValue pointers;
	MakeSampleValue(lkPointerArray, 1, pointers);
	ASSERT_EQ(DowngradePointerValue(pointers, true, &changed), kLvOK);
	EXPECT_EQ(pointers.fKind, lkPointerRecordArray);
	ASSERT_EQ(UpgradeLegacyPointerValue(pointers, true, &changed), kLvOK);
	EXPECT_EQ(pointers.fKind, lkPointerArray);
	// The element is handed out with a reference for the caller, hence the Release below.
	VQzPointer* second = nullptr;
	GetPointerArrayElement(pointers, 2, &second);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second->GetName(), VString("var11"));
	second->Release();
	ClearLanguageValue(pointers);
}

TEST(Conversions, Extended80)
{
	uBYTE one[10];
	ConvertDoubleToExtended80(1.0, one);
	// The sign and exponent come first, with the highest byte in front: 0x3FFF is the exponent
	// bias for 1.0, and 0x80 is the leading 1 that this format stores explicitly.
	const uBYTE expected[10] = { 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0 };
	EXPECT_EQ(std::memcmp(one, expected, 10), 0);
	for (double v : { 0.0, -0.0, 1.0, -2.5, 1e300, 4.9e-324, 123456.789, double(INFINITY), -double(INFINITY) }) {
		uBYTE bytes[10];
		ConvertDoubleToExtended80(v, bytes);
		double back = ConvertExtended80ToDouble(bytes);
		EXPECT_EQ(back, v);
		// The sign is compared separately because -0.0 == 0.0, so the check above would not notice
		// a lost minus sign.
		EXPECT_EQ(std::signbit(back), std::signbit(v));
	}
	uBYTE nan[10];
	ConvertDoubleToExtended80(NAN, nan);
	// NaN is unequal to itself and so cannot be part of the loop of comparisons above.
	EXPECT_TRUE(std::isnan(ConvertExtended80ToDouble(nan)));
	// Two doubles take 16 bytes and become two 10-byte numbers, hence 20. After the way back the
	// second double is at byte offset 8 again.
	MemHandle h = NewMemHandle(16);
	CellSet<double>(*h, 0, 3.5);
	CellSet<double>(*h, 8, -7.25);
	ASSERT_TRUE(ConvertDoubleHandleToExtended80(&h));
	EXPECT_EQ(GetMemHandleSize(h), 20);
	ASSERT_TRUE(ConvertExtended80HandleToDoubles(&h));
	EXPECT_EQ(CellGet<double>(*h, 8), -7.25);
	DisposeMemHandle(h);
}

} // namespace
