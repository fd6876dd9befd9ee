/*
 * Writes language values to a memory stream and reads them back, checking the exact bytes as well
 * as the values. Each value starts with a byte for its kind, and the reader uses it to set up the
 * receiving cell. Both sides must agree on byte swapping, so every test that swaps sets it on the
 * writing and the reading stream before opening them. A failed read has to leave the cell as
 * lkUndefined.
 */
#include "ValueFormSamples.h"

#include "values/LanguageValueStream.h"
#include "platform/base/VPtrStream.h"
#include "runtime/text/VUniToMacConverter.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

std::string Bytes(VPtrStream& inStream)
{
	// The size comes from the stream and not from a terminator, so zero bytes within the data are
	// kept.
	return std::string(static_cast<const char*>(inStream.GetDataPtr()), size_t(inStream.GetSize()));
}

TEST(LanguageValueStream, EveryValueInOneStreamReadsBackInTurnWithTheGoldenBytes)
{
	for (bool swap : { false, true }) {
		VPtrStream out;
		out.SetNeedSwap(swap);
		EXPECT_EQ(out.OpenWriting(), VE_OK);
		std::string golden;
		for (const ValueFormSample& sample : ValueFormSamples()) {
			if (sample.fName == "null")
				continue; // no stream form; tested below
			StLanguageValue value;
			sample.fMake(*value);
			ASSERT_EQ(WriteLanguageValueToStream(out, *value, nullptr), VE_OK) << sample.fName;
			golden += ReadFileBytes(FixturePath(sample.fName + (swap ? ".be.bin" : ".le.bin")));
		}
		EXPECT_EQ(out.CloseWriting(), VE_OK);
		std::string bytes = Bytes(out);
		// The golden text is the plain concatenation of the files for the single values, so
		// nothing may be written between two values.
		EXPECT_EQ(bytes, golden);
		VConstPtrStream in(bytes.data(), bytes.size());
		in.SetNeedSwap(swap);
		EXPECT_EQ(in.OpenReading(), VE_OK);
		for (const ValueFormSample& sample : ValueFormSamples()) {
			if (sample.fName == "null")
				continue;
			StLanguageValue value, back;
			sample.fMake(*value);
			// Each read must consume exactly the bytes of its value; one byte more or less would
			// shift all the values after it.
			ASSERT_EQ(ReadLanguageValueFromStream(in, *back, nullptr), VE_OK) << sample.fName;
			EXPECT_TRUE(SameValue(*value, *back)) << sample.fName;
		}
		EXPECT_EQ(in.GetAvailableBytes(), 0);
		// The stream is used up, so one more read has to fail without leaving a half-made value.
		StLanguageValue past;
		EXPECT_NE(ReadLanguageValueFromStream(in, *past, nullptr), VE_OK);
		EXPECT_EQ(past->fKind, lkUndefined);
	}
}

TEST(LanguageValueStream, KindsWithoutStreamForm)
{
	struct Case {
		uBYTE kind;
		VError error;
	} cases[] = { { lkInt64Array, VE_INDEX_OUT_OF_RANGE }, { lkNull, VE_INDEX_OUT_OF_RANGE }, { lkPascalText, VE_INDEX_OUT_OF_RANGE }, { lkPointer, VE_UNKNOWN_ERROR } };
	for (const Case& c : cases) {
		StLanguageValue cell;
		if (IsArrayKind(c.kind))
			MakeLanguageArrayValue(*cell, c.kind, 0, 2);
		else {
			// Clearing the whole cell gives lkPointer a null reference instead of leftover bytes.
			std::memset(&*cell, 0, sizeof(LanguageValue));
			cell->fKind = c.kind;
		}
		VPtrStream out;
		EXPECT_EQ(out.OpenWriting(), VE_OK);
		EXPECT_EQ(WriteLanguageValueToStream(out, *cell, nullptr), c.error) << int(c.kind);
		EXPECT_EQ(out.CloseWriting(), VE_OK);
		// The kind byte goes out before the value is refused, so a failed write still leaves bytes
		// in the stream: one for most of these kinds, six for lkPointer.
		EXPECT_EQ(uBYTE(Bytes(out)[0]), c.kind);
		EXPECT_EQ(Bytes(out).size(), c.kind == lkPointer ? 6u : 1u);
	}
	// The byte 255 alone reads back as kind 255.
	const char null[] = { char(255), 9 };
	VConstPtrStream in(null, 2);
	EXPECT_EQ(in.OpenReading(), VE_OK);
	StLanguageValue cell;
	ASSERT_EQ(ReadLanguageValueFromStream(in, *cell, nullptr), VE_OK);
	EXPECT_EQ(cell->fKind, lkNull);
	// Only the kind byte is consumed; the 9 after it stays unread.
	EXPECT_EQ(in.GetPos(), 1);
}

TEST(LanguageValueStream, LongTextsUseTheLongLengthAndAreCutOnReading)
{
	ASSERT_FALSE(IsNonRomanScript());
	StLanguageValue text;
	std::memset(&*text, 0, sizeof(LanguageValue));
	text->fKind = lkTextHandle;
	SetCellHandle(*text, kTextHandleOffset, NewMemHandleFilled(40000, 'y'));
	// 40000 does not fit the signed 16-bit length field, whose maximum is 32767. The field holds
	// -1 and the size of the handle is the real length.
	CellSet<int16_t>(&*text, kTextLengthOffset, -1);
	VPtrStream out;
	out.SetNeedSwap(true);
	EXPECT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(WriteLanguageValueToStream(out, *text, nullptr), VE_OK);
	EXPECT_EQ(out.CloseWriting(), VE_OK);
	std::string bytes = Bytes(out);
	// In swapped order these are the kind 2, the length -1 as FF FF, and the long length 00 00 9C
	// 40, which is 40000. The explicit count of 7 is needed because the literal contains zero
	// bytes.
	EXPECT_EQ(bytes.substr(0, 7), std::string("\x02\xFF\xFF\x00\x00\x9C\x40", 7));
	VConstPtrStream in(bytes.data(), bytes.size());
	in.SetNeedSwap(true);
	EXPECT_EQ(in.OpenReading(), VE_OK);
	StLanguageValue back;
	ASSERT_EQ(ReadLanguageValueFromStream(in, *back, nullptr), VE_OK);
	// The stream holds all 40000 characters; the cut to 32000 happens on reading.
	EXPECT_EQ(GetMemHandleSize(GetCellHandle(*back, kTextHandleOffset)), 32000);
}

TEST(LanguageValueStream, DamagedStreamsLeaveNoValue)
{
	// The explicit lengths keep zero bytes that would otherwise end the string early.
	const std::string damaged[] = { std::string("\x10\x05\x00\x00\x00\x00\x00\x00\x00\x01", 10), std::string("\x21\xFF\xFF\xFF\x7F", 5), std::string("\x26", 1) };
	for (const std::string& bytes : damaged) {
		VConstPtrStream in(bytes.data(), bytes.size());
		EXPECT_EQ(in.OpenReading(), VE_OK);
		StLanguageValue cell;
		EXPECT_NE(ReadLanguageValueFromStream(in, *cell, nullptr), VE_OK);
		EXPECT_EQ(cell->fKind, lkUndefined);
	}
}

} // namespace
