// Fields of stored forms: the "FILD" chunk after the editable common part in both byte orders,
// shorter chunks, the kept remainder and the compiled record.

#include "forms/layout/FieldObject.h"
#include "forms/layout/LegacyColors.h"
#include "forms/layout/VarObject.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/records/VTipRef.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "runtime/text/MacText.h"
#include "runtime/text/VUniToMacConverter.h"
#include "ShiftedMacCharset.h"
#include "StoredFormBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class FieldBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	// The common part: rectangle, flags A and B, a word, tip and method 0, format "###".
	std::string Common() const { return Word(5) + Word(10) + Word(25) + Word(110) + std::string("\x00\x01", 2) + Word(0) + Word(0) + Word(0) + std::string("\x03###", 4); }
	std::string Identification(uint8_t inOldFlag) const { return Word(7) + Word(2) + std::string(1, char(inOldFlag)) + std::string(1, '\x01'); }
	std::string Wide(const std::u16string& inText) const
	{
		std::string out = Long(uint32_t(inText.size()));
		for (char16_t unit : inText)
			out += Word(int16_t(unit));
		return inText.empty() ? out : out + Word(0);
	}
	// Items 16 to 18: the tip 12, 542, 543 and the enterability byte, the filter "&9", a null
	// second string, 559, 558, 560 and one more byte, a half turn, the third string "x", the
	// last byte.
	std::string Tail() const
	{
		return Word(12) + std::string("\x00\x01\x01", 3) + Wide(u"&9") + Long(uint32_t(-1)) + std::string("\x00\x01\x01\x01", 4) + Word(180) + Wide(u"x") + std::string(1, '\x01');
	}
	// Items 3 to 15, then the remainder.
	std::string Full(const std::string& inRest, uint8_t inPacked = 0x05) const
	{
		return Chunk("FILD", Common() + Identification(0) + Long(9) + Word(1) + std::string("\x04" "Name", 5) + Long(0x11) + std::string(1, char(inPacked)) + std::string("\x0A\x01", 2) + Long(0)
								 + std::string(1, '\x01') + Long(uint32_t(-2)) + std::string("\x02\x03", 2) + Long(8) + Long(0x00100004) + Long(0x40) + std::string("\x02\x01\x07\x08\x09\x0A", 6)
								 + Long(55) + std::string("\x0B\x0C\x01\x00\x01", 5) + inRest);
	}
};

using FieldData = StoredFormData;

const FieldObject& FieldAt(const VLayoutDocument& inDocument, size_t inIndex)
{
	return dynamic_cast<const FieldObject&>(*inDocument.GetPageList()->GetPage(1).at(inIndex));
}

class FieldOrders : public ::testing::TestWithParam<bool> {};

TEST_P(FieldOrders, ChunkReadWrittenAndCompiled)
{
	FieldBytes b(GetParam());
	FieldData data(b.Form({ b.Full("") }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const FieldObject& field = FieldAt(document, 0);
	EXPECT_EQ(field.GetDisplayFormatText().ToUTF8(), "###");
	EXPECT_EQ(field.GetFieldNumber(), 7);
	EXPECT_EQ(field.GetTableNumber(), 2);
	EXPECT_EQ(field.GetLookCode(), 6);
	EXPECT_EQ(field.GetBorderStyle(), 1);
	EXPECT_EQ(field.GetName().ToUTF8(), "Name");
	EXPECT_EQ(field.GetPackedFlags(), 5);
	// The packed flags are the entry flags 247 and 249.
	EXPECT_TRUE(field.GetEntryFlag(247));
	EXPECT_FALSE(field.GetEntryFlag(248));
	EXPECT_TRUE(field.GetEntryFlag(249));
	EXPECT_FALSE(field.GetEntryFlag(255));
	EXPECT_EQ(field.GetEntryFlagsByte(), 5);
	EXPECT_EQ(field.GetResizingOptions(), 10);
	EXPECT_EQ(field.GetVerticalBar(), 1);
	EXPECT_TRUE(field.IsTransparent());
	EXPECT_EQ(field.GetHorizontalBar(), 2);
	EXPECT_EQ(field.GetLayer(), 3);
	// The whole mask replaces the first word read before it.
	EXPECT_EQ(field.GetEvents().fWords[0], 0x00100004u);
	EXPECT_EQ(field.GetEvents().fWords[1], 0x40u);
	EXPECT_EQ(field.GetObjectMethod(), 55);
	EXPECT_TRUE(field.GetAutomaticDrag());
	EXPECT_TRUE(field.GetAutomaticDrop());
	EXPECT_FALSE(field.KeepsRawBytes());

	// Known to its last member, a field of either order is written back.
	FieldData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(FieldAt(second, 0).GetName().ToUTF8(), "Name");
	EXPECT_EQ(FieldAt(second, 0).GetEvents(), field.GetEvents());
	EXPECT_EQ(FieldAt(second, 0).GetObjectMethod(), 55);
	FieldData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());

	MemHandle form = nullptr;
	ASSERT_TRUE(second.BuildRuntimeFormRecord(written.fHandle, form));
	const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fHeader.fName->ToUTF8(), "Name");
	EXPECT_EQ(record->fEvents, field.GetEvents());
	EXPECT_EQ(record->fMethodReference, 55);
	DisposeFormHeaderRecord(form);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, FieldOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

// A field of an older format version: version 0 makes it enterable with its second flag, below
// 3 the second (248) follows the first (247); later versions keep what was stored.
TEST(FieldChunks, OlderFormatVersionsCorrectTheEntryFlags)
{
	const struct {
		int16_t fVersion;
		uint8_t fPacked;
		bool f247, f248;
	} kCases[] = {
		{ 6, 0x05, true, false }, { 3, 0x05, true, false }, { 3, 0x02, false, true }, { 2, 0x05, true, true },
		{ 2, 0x02, false, false }, { 1, 0x00, false, false }, { 0, 0x00, true, true }, { -1, 0x04, true, true },
	};
	for (bool big : { false, true }) {
		FieldBytes b(big);
		for (const auto& test : kCases) {
			SCOPED_TRACE(testing::Message() << "version " << test.fVersion << ", packed " << int(test.fPacked) << (big ? ", big" : ""));
			FieldData data(b.Form({ b.Full("", test.fPacked) }, 0x000F, test.fVersion));
			VLayoutDocument document(nullptr, 0);
			ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
			const FieldObject& field = FieldAt(document, 0);
			EXPECT_EQ(field.GetEntryFlag(247), test.f247);
			EXPECT_EQ(field.GetEntryFlag(248), test.f248);
			EXPECT_EQ(field.GetEntryFlag(249), (test.fPacked & 4) != 0);
		}
	}
}

TEST(FieldChunks, ShortChunksAndTheKeptRemainder)
{
	FieldBytes b(false);
	// Ending after the border style: the mask of the older event flag.
	FieldData shortOnes(b.Form({ b.Chunk("FILD", b.Common() + b.Identification(0) + b.Long(0) + b.Word(0)), b.Chunk("FILD", b.Common() + b.Identification(1) + b.Long(0) + b.Word(0)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(shortOnes.fHandle, -1)) << document.GetLastError();
	EXPECT_EQ(FieldAt(document, 0).GetEvents().fWords[0], 0x9801FAu);
	EXPECT_EQ(FieldAt(document, 1).GetEvents().fWords[0], 0x9801F0u);
	EXPECT_EQ(FieldAt(document, 0).GetName().ToUTF8(), "Field1");

	// A cut identification block or name is refused.
	for (const std::string& cut : { b.Chunk("FILD", b.Common() + b.Word(7)), b.Chunk("FILD", b.Common() + b.Identification(0) + b.Long(0) + b.Word(0) + std::string("\x09" "Nam", 4)) }) {
		FieldData data(b.Form({ cut }));
		VLayoutDocument refused(nullptr, 0);
		EXPECT_FALSE(refused.ReadFormData(data.fHandle, -1));
	}

	// Bytes past the last member are kept: written back in the program's order, refused in the
	// other.
	const std::string rest = std::string("\x01\x02\x03\x04\x05\x06", 6);
	FieldData little(b.Form({ b.Full(b.Tail() + rest) }));
	VLayoutDocument keeper(nullptr, 0);
	ASSERT_TRUE(keeper.ReadFormData(little.fHandle, -1));
	EXPECT_TRUE(FieldAt(keeper, 0).KeepsRawBytes());
	FieldData written("");
	ASSERT_TRUE(keeper.WriteLayoutIFF(written.fHandle, true));
	EXPECT_NE(written.Bytes().find(rest), std::string::npos);
	FieldBytes big(true);
	FieldData foreign(big.Form({ big.Full(big.Tail() + rest) }));
	VLayoutDocument other(nullptr, 0);
	ASSERT_TRUE(other.ReadFormData(foreign.fHandle, -1));
	FieldData target("keep");
	EXPECT_FALSE(other.WriteLayoutIFF(target.fHandle, true));
	EXPECT_EQ(target.Bytes(), "keep");
}

// Display formats stored in the Mac character set (string flags without bit 3) read as the
// application's set reads their bytes, ASCII or not: under a set that reads 'A' as 'Z' the
// format "AB#" reads "ZB#".
TEST(FieldChunks, MacDisplayFormatsReadThroughTheCharacterSet)
{
	ShiftedMacCharset shifted;
	ASSERT_TRUE(shifted.Get());
	VUniToMacConverter* previous = GetApplicationConverter();
	const std::string kFormats[] = { "###,##0.00", "AB#", "\\##0", "\xA5##", "caf\x8E", "" };
	for (VUniToMacConverter* converter : { previous, shifted.Get() }) {
		SetApplicationConverter(converter);
		for (const std::string& format : kFormats) {
			FieldBytes b(false);
			std::string common = b.Word(5) + b.Word(10) + b.Word(25) + b.Word(110) + std::string("\x00\x01", 2) + b.Word(0) + b.Word(0) + b.Word(0);
			common += char(format.size()) + format;
			if (common.size() & 1)
				common.push_back('\0');
			FieldData data(b.Form({ b.Chunk("FILD", common + b.Identification(0) + b.Long(0) + b.Word(0)) }, 0x0007));
			VString expected;
			ASSERT_TRUE(CopyMacTextToString(format.data(), int32_t(format.size()), expected));
			VLayoutDocument document(nullptr, 0);
			ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
			EXPECT_EQ(FieldAt(document, 0).GetDisplayFormatText().ToUTF8(), expected.ToUTF8()) << format << " script " << converter->GetScriptCode();
		}
	}
	SetApplicationConverter(previous);
}

} // namespace

#include "values/LanguageConversions.h"

namespace {

// An entry control chunk: lists 7, 8 and 9 (choice list set), flags 272 and 271, a minimum of
// 2.5, a maximum of 24/12/2020, not enterable, default "abc", filter "&9x", then flag 462,
// property 585 of 3, a null string and flags 587 and 588.
std::string EntryControlBytes(const StoredFormBytes& inBytes)
{
	uint8_t extended[10];
	ConvertDoubleToExtended80(2.5, extended);
	std::string data = inBytes.Word(7) + std::string("\x01\x01", 2) + inBytes.Word(8) + std::string("\x01\x00", 2) + inBytes.Word(9);
	data += std::string("\x01\x00", 2) + std::string(reinterpret_cast<const char*>(extended), 10);
	data += std::string("\x04\x00", 2) + inBytes.Word(24) + inBytes.Word(12) + inBytes.Word(2020) + std::string(4, '\0');
	data += std::string("\x00\x00", 2) + std::string("\x03" "abc", 4) + std::string("\x03" "&9x", 4);
	data += std::string("\x01\x00", 2) + inBytes.Word(3) + inBytes.Long(0xFFFFFFFF) + std::string("\x01\x01", 2);
	return data;
}

class EntryControlOrders : public ::testing::TestWithParam<bool> {};

TEST_P(EntryControlOrders, ReadKeptWrittenAndCompiled)
{
	FieldBytes b(GetParam());
	const std::string entry = EntryControlBytes(b);
	MemHandle record = nullptr;
	VString defaultValue, filter;
	ASSERT_EQ(EditableObject::ReadEntryControlChunk(std::span(reinterpret_cast<const uint8_t*>(entry.data()), entry.size()), GetParam(), &record, defaultValue, filter), 0);
	ASSERT_NE(record, nullptr);
	int16_t words[3];
	for (int i = 0; i < 3; ++i)
		std::memcpy(&words[i], *record + 4 * i, 2);
	EXPECT_EQ(words[0], 7);
	EXPECT_EQ(words[1], 8);
	EXPECT_EQ(words[2], 9);
	const EntryControlFields fields = GetEntryControlFields(record);
	EXPECT_EQ(fields.fMinimum.fKind, 1);
	EXPECT_EQ(fields.fMinimum.fNumber, 2.5);
	EXPECT_EQ(fields.fMaximum.fKind, 4);
	EXPECT_EQ(fields.fMaximum.fYear, 2020);
	EXPECT_EQ(fields.fMaximum.fMonth, 12);
	EXPECT_FALSE(fields.fEnterable);
	EXPECT_EQ(fields.fSaveMode, 3);
	EXPECT_EQ((*record)[37], 1);
	EXPECT_EQ((*record)[42], 1);
	EXPECT_EQ((*record)[43], 1);
	EXPECT_EQ(defaultValue.ToUTF8(), "abc");
	EXPECT_EQ(filter.ToUTF8(), "&9x");
	// Made again: this machine's order, whatever the order read.
	EXPECT_EQ(EditableObject::MakeEntryControlChunk(record, defaultValue, filter), [&] {
		const std::string little = EntryControlBytes(FieldBytes(false));
		return std::vector<uint8_t>(little.begin(), little.end());
	}());
	DisposeEntryControlHandle(&record);

	FieldData data(b.Form({ b.Chunk("SATT", entry), b.Full("") }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	EditableObject& field = const_cast<FieldObject&>(FieldAt(document, 0));
	EXPECT_FALSE(field.GetEnterable());
	EXPECT_EQ(field.GetMinimumText().ToUTF8(), "2.5");
	VString value;
	EXPECT_TRUE(field.GetDefaultValue(value));
	EXPECT_EQ(value.ToUTF8(), "abc");
	if (!GetParam()) {
		// Unchanged, the chunk is written back as it was read.
		FieldData written("");
		ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
		EXPECT_NE(written.Bytes().find(b.Chunk("SATT", entry)), std::string::npos);
		// Changed, it is made from the record.
		VLayoutPropertyValue text;
		text.fKind = VLayoutPropertyValue::kString;
		text.fString = VString("xyz");
		bool relayout = false, refresh = false;
		ASSERT_TRUE(field.SetProperty(274, text, relayout, refresh));
		field.SetBoolProperty(255, true);
		FieldData changed("");
		ASSERT_TRUE(document.WriteLayoutIFF(changed.fHandle, true));
		VLayoutDocument reread(nullptr, 0);
		ASSERT_TRUE(reread.ReadFormData(changed.fHandle, -1));
		const FieldObject& copy = FieldAt(reread, 0);
		EXPECT_TRUE(copy.GetDefaultValue(value));
		EXPECT_EQ(value.ToUTF8(), "xyz");
		EXPECT_EQ(copy.GetEntryFilter().ToUTF8(), "&9x");
		EXPECT_EQ(copy.GetMinimumText().ToUTF8(), "2.5");
		EXPECT_FALSE(copy.GetEnterable());
		EXPECT_TRUE(copy.GetEntryFlag(255));
	}
	// The runtime record takes the entry control.
	MemHandle form = nullptr;
	ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, form));
	const ObjectDescriptionRecord* compiled = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(compiled, nullptr);
	ASSERT_NE(compiled->fEntryControl, nullptr);
	EXPECT_FALSE(GetEntryControlFields(compiled->fEntryControl).fEnterable);
	EXPECT_EQ(GetEntryControlFields(compiled->fEntryControl).fMinimum.fNumber, 2.5);
	DisposeFormHeaderRecord(form);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, EntryControlOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

TEST(EntryControlChunks, HostileLengthsRefused)
{
	FieldBytes b(false);
	const std::string fixed(36, '\0');
	struct Case {
		const char* fWhat;
		std::string fBytes;
	};
	const Case cases[] = {
		{ "shorter than the fixed part", std::string(35, '\0') },
		{ "default past the chunk", fixed + std::string("\x20" "ab", 3) },
		{ "filter past the chunk", fixed + std::string("\x01" "a" "\xFF" "b", 4) },
		{ "string past the chunk", fixed + std::string("\x00\x00", 2) + std::string(4, '\0') + b.Long(0x7FFFFFF0) + std::string(4, '\0') },
		{ "negative string length", fixed + std::string("\x00\x00", 2) + std::string(4, '\0') + b.Long(0xFFFFFFF0) },
	};
	for (const Case& c : cases) {
		MemHandle record = reinterpret_cast<MemHandle>(1);
		VString defaultValue, filter;
		EXPECT_EQ(EditableObject::ReadEntryControlChunk(std::span(reinterpret_cast<const uint8_t*>(c.fBytes.data()), c.fBytes.size()), false, &record, defaultValue, filter), -8) << c.fWhat;
		EXPECT_EQ(record, nullptr) << c.fWhat;
		FieldData data(b.Form({ b.Chunk("SATT", c.fBytes), b.Full("") }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_FALSE(document.ReadFormData(data.fHandle, -1)) << c.fWhat;
	}
	// The fixed part alone: empty texts; a choice list not set is none.
	MemHandle record = nullptr;
	VString defaultValue("x"), filter("y");
	const std::string zeros(36, '\0');
	ASSERT_EQ(EditableObject::ReadEntryControlChunk(std::span(reinterpret_cast<const uint8_t*>(zeros.data()), zeros.size()), false, &record, defaultValue, filter), 0);
	int16_t choice = 0;
	std::memcpy(&choice, *record, 2);
	EXPECT_EQ(choice, -1);
	EXPECT_TRUE(defaultValue.IsEmpty());
	EXPECT_TRUE(filter.IsEmpty());
	DisposeEntryControlHandle(&record);
}

} // namespace

namespace {

// The help tip and the editable members after it, in both byte orders: read, kept through a
// change of another member and two copies, and in the record.
TEST_P(FieldOrders, TheLaterMembers)
{
	FieldBytes b(GetParam());
	FieldData data(b.Form({ b.Full(b.Tail()) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	dynamic_cast<FieldObject&>(*document.GetPageList()->GetPage(1).at(0)).SetLayer(5);
	for (int copy = 0; copy < 2; ++copy) {
		const FieldObject& field = FieldAt(document, 0);
		EXPECT_FALSE(field.KeepsRawBytes());
		EXPECT_EQ(field.GetLayer(), 5);
		EXPECT_EQ(field.GetTipRef()->GetNumber(), 12);
		EXPECT_FALSE(field.GetBoolProperty(542));
		EXPECT_TRUE(field.GetBoolProperty(543));
		EXPECT_EQ(field.GetEntryFilter().ToUTF8(), "&9");
		EXPECT_TRUE(field.GetSecondString().IsNull());
		EXPECT_FALSE(field.GetBoolProperty(559));
		EXPECT_TRUE(field.GetBoolProperty(558));
		EXPECT_EQ(field.GetByte562(), 1);
		EXPECT_EQ(field.GetRotation(), 180);
		EXPECT_EQ(field.GetThirdString().ToUTF8(), "x");
		EXPECT_EQ(field.GetLastByte(), 1);

		MemHandle form = nullptr;
		FieldData written("");
		ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
		ASSERT_TRUE(document.BuildRuntimeFormRecord(written.fHandle, form));
		const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(record->fParts->GetTip()->GetNumber(), 12);
		EXPECT_EQ(record->fParts->GetEntryFilter().ToUTF8(), "&9");
		EXPECT_EQ(record->fTextAngle, 180);
		DisposeFormHeaderRecord(form);

		ASSERT_TRUE(document.ReadFormData(written.fHandle, -1)) << document.GetLastError();
		FieldData again("");
		ASSERT_TRUE(document.WriteLayoutIFF(again.fHandle, true));
		EXPECT_EQ(again.Bytes(), written.Bytes());
	}
}

// A member cut short or a string count past the chunk's end ends the read with -8.
TEST(FieldChunks, CutLaterMembers)
{
	FieldBytes b(false);
	const std::string tail = b.Tail();
	for (const std::string& cut : { tail.substr(0, 1), tail.substr(0, 5) + b.Long(0x40000000), tail.substr(0, 5) + b.Long(3) + b.Word('a'), tail.substr(0, tail.size() - 4) }) {
		FieldData data(b.Form({ b.Full(cut) }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_FALSE(document.ReadFormData(data.fHandle, -1)) << cut.size();
		EXPECT_EQ(document.GetLastError(), -8) << cut.size();
	}
}

// Older binary records of a field and a variable: read as far as their sizes allow; a record
// that runs out after its fixed part ends the read with -1, never reading past it.
std::string LegacyWord(int16_t inValue)
{
	return std::string{ char(inValue & 0xFF), char(uint16_t(inValue) >> 8) };
}

// The colour numbers of the older palette: foreground and background.
std::string LegacyFieldRecord(const std::string& inEnd, int16_t inForeground = 0, int16_t inBackground = 0)
{
	return LegacyWord(10) + LegacyWord(20) + LegacyWord(30) + LegacyWord(120) + std::string("\x01\x00", 2) + LegacyWord(3) + LegacyWord(12) + LegacyWord(7) + std::string("\x01\x02\x01\x00\x01\x00", 6)
		+ LegacyWord(inForeground) + LegacyWord(inBackground) + LegacyWord(44) + inEnd;
}

std::string LegacyVarRecord(const std::string& inEnd, int16_t inForeground = 0, int16_t inBackground = 0)
{
	return LegacyWord(40) + LegacyWord(20) + LegacyWord(60) + LegacyWord(120) + std::string("\x04vSum", 5) + std::string(7, '\0') + LegacyWord(3) + LegacyWord(1) + LegacyWord(-10)
		+ std::string("\x01\x00", 2) + LegacyWord(inForeground) + LegacyWord(inBackground) + std::string("\x02\x09", 2) + LegacyWord(66) + std::string("\x01\x00", 2) + std::string("k\x28", 2) + LegacyWord(256) + inEnd;
}

// The end of a record: the format "##", the tip 5, and entry properties (not enterable) with
// the filter "&9".
std::string LegacyEnd(bool inEntry)
{
	std::string end = std::string("\x02##\x00", 4) + LegacyWord(5) + LegacyWord(inEntry ? 1 : 0);
	if (inEntry) {
		std::string entry(68, '\0');
		entry[0] = entry[1] = entry[4] = entry[5] = entry[8] = entry[9] = '\xFF';
		entry[10] = entry[22] = 5;
		entry[34] = 0;
		entry[36] = 3; // the default value "abc"
		entry[37] = 'a';
		entry[38] = 'b';
		entry[39] = 'c';
		std::fill(entry.begin() + 44, entry.end(), '\x5A'); // where the record keeps pointers
		end += entry + std::string("\x02&9\x00", 4);
	}
	return end;
}

TEST(LegacyRecords, FieldsAndVariables)
{
	for (bool entry : { false, true }) {
		const std::string field = LegacyFieldRecord(LegacyEnd(entry));
		FieldObject f(*FindLayoutObjectKind(MakeIFFID("FILD")));
		EXPECT_EQ(f.ReadBinary(reinterpret_cast<const uint8_t*>(field.data()), 27), 28);
		ASSERT_EQ(f.ReadBinary(reinterpret_cast<const uint8_t*>(field.data()), int32_t(field.size())), int32_t(field.size()));
		EXPECT_EQ(f.GetRect(), (MacRect{ 10, 20, 30, 120 }));
		EXPECT_EQ(f.GetFieldNumber(), 7);
		EXPECT_EQ(f.GetTableNumber(), 2);
		EXPECT_EQ(f.GetEvents().fWords[0], 0x9801F0u);
		EXPECT_EQ(f.GetMethodNumber(), 44);
		EXPECT_EQ(f.GetFontSpec().fSize, 12);
		EXPECT_EQ(f.GetDisplayFormatText().ToUTF8(), "##");
		EXPECT_EQ(f.GetTipRef()->GetNumber(), 5);
		EXPECT_EQ(f.GetEnterable(), !entry);
		EXPECT_EQ(f.GetEntryFilter().ToUTF8(), entry ? "&9" : "");
		VString defaultValue;
		EXPECT_EQ(f.GetDefaultValue(defaultValue), entry);
		EXPECT_EQ(defaultValue.ToUTF8(), entry ? "abc" : "");
		EXPECT_EQ(f.GetEntryRecordByte(37), 0) << "the default value's bytes are no flags";

		const std::string var = LegacyVarRecord(LegacyEnd(entry));
		VarObject v(*FindLayoutObjectKind(MakeIFFID("VAR ")));
		EXPECT_EQ(v.ReadBinary(reinterpret_cast<const uint8_t*>(var.data()), 41), 42);
		ASSERT_EQ(v.ReadBinary(reinterpret_cast<const uint8_t*>(var.data()), int32_t(var.size())), int32_t(var.size()));
		EXPECT_EQ(v.GetRect(), (MacRect{ 40, 20, 60, 120 }));
		EXPECT_EQ(v.GetVariableName().ToUTF8(), "<>vSum") << "a negative size: interprocess";
		EXPECT_EQ(v.GetFontSpec().fSize, 10);
		EXPECT_EQ(v.GetVariableKind(), 2);
		EXPECT_EQ(v.GetActionNumber(), 9);
		EXPECT_EQ(v.GetActionName().ToUTF8(), "previousPage");
		EXPECT_EQ(v.GetMethodNumber(), 66);
		EXPECT_EQ(v.GetShortcutKey().ToUTF8(), "k");
		EXPECT_EQ(v.GetShortcutModifiers(), 256);
		EXPECT_EQ(v.GetDisplayFormatText().ToUTF8(), "##");
		EXPECT_EQ(v.GetEntryFilter().ToUTF8(), entry ? "&9" : "");

		// Every cut after the fixed part: -1.
		for (size_t size = 42; size < var.size(); ++size)
			EXPECT_EQ(v.ReadBinary(reinterpret_cast<const uint8_t*>(var.data()), int32_t(size)), -1) << size;
		for (size_t size = 28; size < field.size(); ++size)
			EXPECT_EQ(f.ReadBinary(reinterpret_cast<const uint8_t*>(field.data()), int32_t(size)), -1) << size;
	}
}

// The two colour numbers of an older field's and variable's record (the older palette: 0 and
// 1 black and white, exchanged for the background, 2 to 7 six colours, 1000 and 1001 the
// automatic ones, from 256 the palette's entries) become the line and fill colours of its drawing, which its record copies.
TEST(LegacyRecords, TheTwoColourNumbersReachTheDrawingAndTheRecord)
{
	struct Case {
		int16_t fForeground, fBackground;
		uint32_t fLine, fFill;
		int16_t fLineCode = kColorCodePlain, fFillCode = kColorCodePlain;
	};
	const Case cases[] = {
		{ 0, 0, 0x000000FF, 0xFFFFFFFF },
		{ 1, 1, 0xFFFFFFFF, 0x000000FF },
		{ 2, 4, 0xDD0806FF, 0x0000D4FF },
		{ 5, 7, 0x02ABEAFF, 0xFCF305FF },
		{ 1000, 1001, 0x000000FF, 0x000000FF, kColorCodeAutomaticForeground, kColorCodeAutomaticBackground },
		{ 300, 3, (uint32_t(GetPaletteColor(44)) << 8) | 0xFF, 0x008011FF }, // the palette from 256
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.fForeground << "/" << c.fBackground);
		const std::string field = LegacyFieldRecord(LegacyEnd(false), c.fForeground, c.fBackground);
		const std::string var = LegacyVarRecord(LegacyEnd(false), c.fForeground, c.fBackground);
		FieldObject f(*FindLayoutObjectKind(MakeIFFID("FILD")));
		VarObject v(*FindLayoutObjectKind(MakeIFFID("VAR ")));
		ASSERT_EQ(f.ReadBinary(reinterpret_cast<const uint8_t*>(field.data()), int32_t(field.size())), int32_t(field.size()));
		ASSERT_EQ(v.ReadBinary(reinterpret_cast<const uint8_t*>(var.data()), int32_t(var.size())), int32_t(var.size()));
		for (const EditableObject* object : { static_cast<const EditableObject*>(&f), static_cast<const EditableObject*>(&v) }) {
			EXPECT_EQ(object->GetDrawingSpec().GetLineColor().GetRGBA(), c.fLine);
			EXPECT_EQ(object->GetDrawingSpec().GetFillColor().GetRGBA(), c.fFill);
			EXPECT_EQ(object->GetDrawingSpec().GetLineColor().GetCode(), c.fLineCode);
			EXPECT_EQ(object->GetDrawingSpec().GetFillColor().GetCode(), c.fFillCode);
			MemHandle record = object->BuildRuntimeObject();
			ASSERT_NE(record, nullptr);
			const ObjectDescriptionRecord* fields = GetObjectRecord(record);
			ASSERT_TRUE(fields && fields->fParts && fields->fParts->fDrawingSpec);
			EXPECT_EQ(fields->fParts->fDrawingSpec->GetLineColor().GetRGBA(), c.fLine);
			EXPECT_EQ(fields->fParts->fDrawingSpec->GetFillColor().GetRGBA(), c.fFill);
			DisposeDescriptionRecord(record);
		}
	}
}

// An older form (a chain of records, each after its type byte and a pad byte) holding a field
// and a variable reads into the document; a cut record leaves a page without objects.
TEST(LegacyRecords, AnOlderFormReads)
{
	const std::string form = std::string("\x01\x00", 2) + LegacyFieldRecord(LegacyEnd(true)) + std::string("\x09\x00", 2) + LegacyVarRecord(LegacyEnd(false)) + std::string("\x00\x00", 2);
	FieldData data(form);
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const auto& page = document.GetPageList()->GetPage(1);
	ASSERT_EQ(page.size(), 2u);
	EXPECT_EQ(dynamic_cast<const FieldObject&>(*page[0]).GetFieldNumber(), 7);
	EXPECT_EQ(dynamic_cast<const VarObject&>(*page[1]).GetVariableName().ToUTF8(), "<>vSum");
	// Stored as a current form, it reads back the same.
	FieldData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1)) << second.GetLastError();
	ASSERT_EQ(second.GetPageList()->GetPage(1).size(), 2u);
	EXPECT_EQ(dynamic_cast<const FieldObject&>(*second.GetPageList()->GetPage(1)[0]).GetEntryFilter().ToUTF8(), "&9");
	EXPECT_EQ(dynamic_cast<const VarObject&>(*second.GetPageList()->GetPage(1)[1]).GetActionName().ToUTF8(), "previousPage");

	FieldData cut(form.substr(0, form.size() - 6));
	VLayoutDocument refused(nullptr, 0);
	ASSERT_TRUE(refused.ReadFormData(cut.fHandle, -1));
	EXPECT_TRUE(refused.GetPageList()->GetPage(1).empty());
}

} // namespace

namespace {

// Table 0 stands for the form's table, in a chunk and in an older record; written back, the
// form's table is stored.
TEST(FieldChunks, TableZeroIsTheFormsTable)
{
	FieldBytes b(false);
	const struct {
		int16_t fFormTable, fStored, fRead;
	} kCases[] = { { 3, 0, 3 }, { 3, 2, 2 }, { 0, 0, 0 } };
	for (const auto& test : kCases) {
		const std::string identification = b.Word(7) + b.Word(test.fStored) + std::string("\x00\x01", 2);
		FieldData data(b.Form({ b.Chunk("FILD", b.Common() + identification + b.Long(0) + b.Word(0)) }));
		VLayoutDocument document(nullptr, 0);
		document.SetFormTable(test.fFormTable);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		EXPECT_EQ(FieldAt(document, 0).GetTableNumber(), test.fRead);
		FieldData written("");
		ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
		VLayoutDocument other(nullptr, 0);
		ASSERT_TRUE(other.ReadFormData(written.fHandle, -1));
		EXPECT_EQ(FieldAt(other, 0).GetTableNumber(), test.fRead) << "stored as read";

		std::string older = std::string("\x01\x00", 2) + LegacyFieldRecord(LegacyEnd(false)) + std::string("\x00\x00", 2);
		older[2 + 17] = char(test.fStored);
		FieldData legacy(older);
		VLayoutDocument oldDocument(nullptr, 0);
		oldDocument.SetFormTable(test.fFormTable);
		ASSERT_TRUE(oldDocument.ReadFormData(legacy.fHandle, -1));
		ASSERT_EQ(oldDocument.GetPageList()->GetPage(1).size(), 1u);
		EXPECT_EQ(FieldAt(oldDocument, 0).GetTableNumber(), test.fRead);
	}
}

} // namespace

#include "platform/paint/VImage.h"

namespace {

// A field whose structure is not open (its field missing) draws its background and its
// border, nothing more: transparent and borderless, nothing.
TEST(FieldDrawing, OnlyBackgroundAndBorder)
{
	FieldBytes b(false);
	const struct {
		int16_t fBorder;
		char fTransparent;
		bool fFramed, fFilled;
	} kCases[] = { { 1, 0, true, true }, { 0, 0, false, true }, { 1, 1, true, false }, { 0, 1, false, false } };
	for (const auto& test : kCases) {
		std::string body = b.Common() + b.Identification(0) + b.Long(0) + b.Word(test.fBorder) + std::string("\x04" "Name", 5) + b.Long(0) + std::string("\x00\x00\x00", 3) + b.Long(0)
			+ std::string(1, test.fTransparent) + b.Long(0) + std::string("\x00\x00", 2);
		FieldData data(b.Form({ b.Chunk("FILD", body) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, false, nullptr, 0);
		ASSERT_TRUE(picture);
		// The field's 100 by 20 at the picture's far corner, without background.
		const int32_t h = picture->GetWidth() - 100, v = picture->GetHeight() - 20;
		ASSERT_TRUE(h >= 0 && v >= 0);
		const VColor edge = picture->GetPixel(h, v + 10), inside = picture->GetPixel(h + 50, v + 10);
		EXPECT_EQ(edge.fAlpha == 255 && edge.fRed < 0x40, test.fFramed) << test.fBorder << int(test.fTransparent);
		EXPECT_EQ(inside.fAlpha == 255 && inside.fRed == 255, test.fFilled) << test.fBorder << int(test.fTransparent);
		for (int32_t x = h + 2; x < h + 98; ++x)
			for (int32_t y = v + 2; y < v + 18; ++y)
				ASSERT_FALSE(picture->GetPixel(x, y).fAlpha != 0 && picture->GetPixel(x, y).fRed < 0x80) << "no text at " << x << "," << y;
	}
}

} // namespace

namespace {

// An older description of either byte order: with its page count's marker (13) or without
// it, the words of each record and of the count high byte first in the other order; the kinds
// read the same objects from both. Data whose first header is of no known kind is no form.
TEST(LegacyRecords, DescriptionsOfEitherByteOrder)
{
	for (const bool big : { false, true }) {
		SCOPED_TRACE(big ? "high byte first" : "low byte first");
		auto word = [big](int16_t inValue) {
			const char high = char(uint16_t(inValue) >> 8), low = char(inValue & 0xFF);
			return big ? std::string{ high, low } : std::string{ low, high };
		};
		auto head = [big](char inKind) { return big ? std::string{ '\0', inKind } : std::string{ inKind, '\0' }; };
		// A rectangle: its rectangle, line width 3, the words at 10 and 12, patterns, colours.
		auto rectangle = [&](int16_t inTop, int16_t inLeft) {
			return head(2) + word(inTop) + word(inLeft) + word(int16_t(inTop + 20)) + word(int16_t(inLeft + 40)) + word(3) + word(0) + std::string(18, '\0') + word(30) + word(30);
		};
		const std::string paged = head(13) + word(2) + rectangle(10, 20) + head(0) + rectangle(100, 300) + head(0);
		const std::string chained = rectangle(5, 600) + rectangle(50, 60) + head(0);
		const struct {
			const std::string* fData;
			int32_t fPages;
			std::vector<std::vector<MacRect>> fRects; // pages 1 on
		} kCases[] = {
			{ &paged, 2, { { { 10, 20, 30, 60 } }, { { 100, 300, 120, 340 } } } },
			{ &chained, 1, { { { 5, 600, 25, 640 }, { 50, 60, 70, 100 } } } },
		};
		for (const auto& test : kCases) {
			FieldData data(*test.fData);
			bool swapped = !big;
			EXPECT_TRUE(IsOlderFormDescription(reinterpret_cast<const uint8_t*>(test.fData->data()), int32_t(test.fData->size()), &swapped));
			EXPECT_EQ(swapped, big);
			VLayoutDocument document(nullptr, 0);
			ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
			ASSERT_EQ(document.GetPageList()->GetPageCount(), test.fPages);
			for (int32_t page = 1; page <= test.fPages; ++page) {
				const auto& objects = document.GetPageList()->GetPage(page);
				ASSERT_EQ(objects.size(), test.fRects[size_t(page - 1)].size()) << page;
				for (size_t i = 0; i < objects.size(); ++i) {
					const MacRect& r = objects[i]->GetRect(), &expected = test.fRects[size_t(page - 1)][i];
					EXPECT_TRUE(r.fTop == expected.fTop && r.fLeft == expected.fLeft && r.fBottom == expected.fBottom && r.fRight == expected.fRight)
						<< page << " " << i << ": " << r.fTop << "," << r.fLeft << "," << r.fBottom << "," << r.fRight;
				}
			}
			MemHandle record = nullptr;
			EXPECT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, record)) << document.GetLastError();
			DisposeFormHeaderRecord(record);
		}
	}
	for (const std::string& none : { std::string("\x00\x00\x01\x00", 4), std::string("\x07\x00", 2), std::string("\x00\x07", 2), std::string(1, '\0') }) {
		EXPECT_FALSE(IsOlderFormDescription(reinterpret_cast<const uint8_t*>(none.data()), int32_t(none.size())));
		FieldData data(none);
		VLayoutDocument document(nullptr, 0);
		MemHandle record = nullptr;
		EXPECT_FALSE(document.BuildRuntimeFormRecord(data.fHandle, record));
	}
}

} // namespace

#include "forms/layout/GroupObject.h"

namespace {

// An older group record: its rectangle, then its members up to their own end record; both
// orders. Its record is followed by its members' in the compiled page; a group without members
// goes; groups nested deeper than a stored form's are no form, 64 levels are.
TEST(LegacyRecords, GroupsAndTheirMembers)
{
	for (const bool big : { false, true }) {
		SCOPED_TRACE(big ? "high byte first" : "low byte first");
		auto word = [big](int16_t inValue) {
			const char high = char(uint16_t(inValue) >> 8), low = char(inValue & 0xFF);
			return big ? std::string{ high, low } : std::string{ low, high };
		};
		auto head = [big](char inKind) { return big ? std::string{ '\0', inKind } : std::string{ inKind, '\0' }; };
		auto rect = [&](int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight) { return word(inTop) + word(inLeft) + word(inBottom) + word(inRight); };
		auto rectangle = [&](int16_t inTop, int16_t inLeft) { return head(2) + rect(inTop, inLeft, int16_t(inTop + 20), int16_t(inLeft + 40)) + word(1) + word(0) + std::string(18, '\0') + word(30) + word(30); };
		const std::string form = head(18) + rect(10, 20, 60, 60) + rectangle(10, 20) + rectangle(40, 20) + head(0) + head(18) + rect(0, 0, 5, 5) + head(0) + rectangle(100, 100) + head(0);
		FieldData data(form);
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		const auto& page = document.GetPageList()->GetPage(1);
		ASSERT_EQ(page.size(), 2u) << "the group, the rectangle after it; the empty group gone";
		ASSERT_TRUE(page[0]->IsGroup());
		EXPECT_EQ(page[0]->GetRect().fBottom, 60);
		ASSERT_EQ(page[0]->GetMembers().size(), 2u);
		EXPECT_EQ(page[0]->GetMembers()[1]->GetRect().fTop, 40);
		EXPECT_EQ(page[1]->GetRect().fLeft, 100);
		MemHandle record = nullptr;
		ASSERT_TRUE(document.BuildRuntimeFormRecord(data.fHandle, record)) << document.GetLastError();
		std::vector<int> kinds;
		for (MemHandle h = GetFormPage(record, 1)->fFirst; h; h = GetRecordHeader(h)->fNext)
			kinds.push_back(GetRecordHeader(h)->fKind);
		EXPECT_EQ(kinds, (std::vector<int>{ kRecordKindGroup, kRecordKindShape, kRecordKindShape, kRecordKindShape }));
		DisposeFormHeaderRecord(record);

		for (const int levels : { 64, 65, 10000 }) {
			std::string nested;
			for (int i = 0; i < levels; ++i)
				nested += head(18) + rect(0, 0, 10, 10);
			nested += rectangle(1, 1);
			for (int i = 0; i <= levels; ++i)
				nested += head(0);
			FieldData deep(nested);
			VLayoutDocument read(nullptr, 0);
			ASSERT_TRUE(read.ReadFormData(deep.fHandle, -1));
			EXPECT_EQ(read.GetPageList()->GetPage(1).size(), levels <= 64 ? 1u : 0u) << levels << " levels";
		}
	}
}

} // namespace

#include "forms/layout/VLayoutObjectFontSpec.h"
#include "support/CatalogHostDatabase.h"
#include "widgets/painters/VI_Manager.h"

namespace {

// A host database of the catalogue's structure: table 2's field 10 is alpha, 12 a picture, 13
// text, 15 an object, 1 a boolean; table 9 does not exist.
class FieldSizingTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_NO_FATAL_FAILURE(fCatalog.Open()); }
	void TearDown() override { fCatalog.Close(); }
	// A field object of the table and field, 40 wide and 30 high, with the format.
	std::unique_ptr<VLayoutDocument> Document(int16_t inTable, int16_t inField, const std::string& inFormat = "###")
	{
		FieldBytes b(false);
		const std::string common = b.Word(5) + b.Word(10) + b.Word(35) + b.Word(50) + std::string("\x00\x01", 2) + b.Word(0) + b.Word(0) + b.Word(0) + char(inFormat.size()) + inFormat;
		const std::string identification = b.Word(inField) + b.Word(inTable) + std::string("\x00\x01", 2);
		fData = std::make_unique<FieldData>(b.Form({ b.Chunk("FILD", (common.size() & 1 ? common + '\0' : common) + identification + b.Long(0) + b.Word(0)) }));
		auto document = std::make_unique<VLayoutDocument>(nullptr, 0);
		EXPECT_TRUE(document->ReadFormData(fData->fHandle, -1)) << document->GetLastError();
		return document;
	}

	qztest::CatalogHostDatabase fCatalog{ "qz-field-sizing" };
	std::unique_ptr<FieldData> fData;
};

// The best size and the snapped size by the field's kind: text in whole lines (one at least)
// and 100 wide at least; a picture, and a field the structure lacks, keep what they are given.
TEST_F(FieldSizingTest, BestAndSnappedSizesByKind)
{
	const struct {
		const char* fCase;
		int16_t fTable, fField;
		int32_t fKind;
		bool fLines;
	} kCases[] = {
		{ "text", 2, 10, 0, true },
		{ "picture", 2, 12, 3, false },
		{ "missing table", 9, 1, -1, false },
		{ "missing field", 2, 99, -1, false },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		std::unique_ptr<VLayoutDocument> document = Document(test.fTable, test.fField);
		const FieldObject& field = FieldAt(*document, 0);
		EXPECT_EQ(field.GetFieldKind(), test.fKind);
		int16_t line = 0, ascent = 0;
		field.GetFontSpecMetrics(nullptr, field.GetFontSpec(), line, ascent);
		ASSERT_GT(line, 1);
		ASSERT_LT(line, 30);
		int16_t width = 0, height = 0;
		field.GetSize(width, height);
		EXPECT_EQ(width, test.fLines ? 100 : 40);
		EXPECT_EQ(height, test.fLines ? (30 / line) * line : 30);
		const struct {
			int16_t fHeight;
			bool fSnap;
			int16_t fLinesHeight;
		} kHeights[] = { { 30, true, int16_t((30 / line) * line) }, { 1, true, line }, { int16_t(2 * line + 1), true, int16_t(2 * line) }, { 1, false, 1 }, { 0, false, 1 }, { -3, true, line } };
		for (const auto& request : kHeights) {
			int16_t w = 0, h = request.fHeight;
			field.ConstrainSize(nullptr, w, h, request.fSnap);
			EXPECT_EQ(w, 1);
			EXPECT_EQ(h, test.fLines ? request.fLinesHeight : std::max<int16_t>(request.fHeight, 1)) << request.fHeight << " " << request.fSnap;
		}
		// Fitting the height asked to snap goes through the same constraint.
		auto& editable = const_cast<FieldObject&>(field);
		MacRect rect = field.GetRect();
		rect.fBottom = int16_t(rect.fTop + 2 * line + 1);
		editable.SetRect(rect);
		editable.FitHeight(true);
		EXPECT_EQ(field.GetRect().fBottom - field.GetRect().fTop, test.fLines ? 2 * line : 2 * line + 1);
	}
}

// What a field the structure has draws beside its background: a text or object field's scroll
// bars outside its rectangle (the border around them), a picture's inside it only when it is
// scrolled in place (format 4), none for other kinds; a boolean draws its widget, any other
// field (and a boolean in display mode 2) its reference text. A picture holds the bars outside.
TEST_F(FieldSizingTest, ScrollBarsAndWidgetsByKind)
{
	FieldBytes b(false);
	// The field at 10,5 to 50,35 with a border and both bar bytes, and a missing field far
	// enough for the picture to hold what lies outside the first.
	auto body = [&](int16_t inTop, int16_t inLeft, int16_t inTable, int16_t inField, const std::string& inFormat, char inBars) {
		const std::string common = b.Word(inTop) + b.Word(inLeft) + b.Word(int16_t(inTop + 30)) + b.Word(int16_t(inLeft + 40)) + std::string("\x00\x01", 2) + b.Word(0) + b.Word(0) + b.Word(0) + char(inFormat.size()) + inFormat;
		return (common.size() & 1 ? common + '\0' : common) + b.Word(inField) + b.Word(inTable) + std::string("\x00\x01", 2) + b.Long(0) + b.Word(1) + std::string("\x01" "F", 2) + b.Long(0) + std::string("\x00\x00", 2)
			+ std::string(1, inBars) + b.Long(0) + std::string(1, '\0') + b.Long(0) + std::string(1, inBars) + std::string(1, '\0');
	};
	const struct {
		const char* fCase;
		int16_t fField;
		const char* fFormat;
		char fBars;
		int32_t fPictureFormat; // 0: as stored
		bool fOutside, fInside;
	} kCases[] = {
		{ "text with bars", 13, "", 1, 0, true, false },
		{ "text without", 13, "", 0, 0, false, false },
		{ "object with bars", 15, "", 1, 0, true, false },
		{ "alpha with the bar bytes", 10, "", 1, 0, false, false },
		{ "picture scrolled", 12, "", 1, 4, false, true },
		{ "picture scaled", 12, "", 1, 2, false, false },
		{ "boolean", 1, "Paid", 1, 0, false, false },
	};
	auto dark = [](const VColor& inColor) { return inColor.fAlpha == 255 && inColor.fRed < 0x80; };
	auto painted = [](const VColor& inColor) { return inColor.fAlpha == 255 && (inColor.fRed != 255 || inColor.fGreen != 255 || inColor.fBlue != 255); };
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fCase);
		FieldData data(b.Form({ b.Chunk("FILD", body(5, 10, 2, test.fField, test.fFormat, test.fBars)), b.Chunk("FILD", body(100, 200, 9, 1, "", 0)) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		auto& field = const_cast<FieldObject&>(FieldAt(document, 0));
		if (test.fPictureFormat != 0)
			field.SetPictureFormat(test.fPictureFormat);
		// With the painters: display mode 2 shows every field's reference text, a boolean's
		// widget otherwise.
		const bool ownManager = VI_Manager::Get() == nullptr;
		ASSERT_NE(VI_Manager::Create(), nullptr);
		VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, false, nullptr, 0);
		document.SetDisplayMode(2);
		VRefPtr<VImage> references = document.RenderPicture(false, 1, true, false, nullptr, 0);
		if (ownManager)
			VI_Manager::Destroy();
		ASSERT_TRUE(picture && references);
		bool same = true;
		for (int32_t x = 10; x < 50 && same; ++x)
			for (int32_t y = 5; y < 35 && same; ++y)
				same = picture->GetPixel(x, y).fRed == references->GetPixel(x, y).fRed && picture->GetPixel(x, y).fAlpha == references->GetPixel(x, y).fAlpha;
		EXPECT_EQ(same, test.fField != 1) << "the widget, not the reference text";
		// The picture begins at the page's corner; bars are 15 pixels thick.
		const int32_t left = 10, top = 5, right = 50, bottom = 35;
		EXPECT_EQ(painted(picture->GetPixel(right + 7, top + 10)), test.fOutside) << "a bar right of the rectangle";
		EXPECT_EQ(painted(picture->GetPixel(left + 5, bottom + 7)), test.fOutside) << "a bar below it";
		EXPECT_EQ(dark(picture->GetPixel(right + 14, top + 15)), test.fOutside) << "the border around the bar";
		EXPECT_EQ(painted(picture->GetPixel(left + 5, bottom - 7)), test.fInside) << "a bar inside, along the bottom edge";
		// The reference text, dark, on a text field's left; a boolean's widget instead.
		bool text = false;
		for (int32_t x = left + 3; x < left + 25 && !text; ++x)
			for (int32_t y = top + 3; y < top + 16 && !text; ++y)
				text = dark(picture->GetPixel(x, y));
		EXPECT_TRUE(text) << "something drawn inside";
		EXPECT_EQ(FieldAt(document, 0).GetWidgetKind(), test.fField == 1 ? 6 : 8);
		// Alone on its page, the field's picture holds the bars outside its rectangle.
		FieldData alone(b.Form({ b.Chunk("FILD", body(5, 10, 2, test.fField, test.fFormat, test.fBars)) }));
		VLayoutDocument single(nullptr, 0);
		ASSERT_TRUE(single.ReadFormData(alone.fHandle, -1));
		VRefPtr<VImage> own = single.RenderPicture(false, 1, true, false, nullptr, 0);
		ASSERT_TRUE(own);
		EXPECT_EQ(own->GetWidth(), right + (test.fOutside ? 15 : 0));
		EXPECT_EQ(own->GetHeight(), bottom + (test.fOutside ? 15 : 0));
	}
}

// A boolean field measures its widget with the format as title: the check box of a one-part
// format, the radio buttons of two parts; without a painter it sizes as text does.
TEST_F(FieldSizingTest, BooleansMeasureTheirWidget)
{
	{
		std::unique_ptr<VLayoutDocument> document = Document(2, 1, "Paid");
		int16_t width = 0, height = 0;
		FieldAt(*document, 0).GetSize(width, height);
		EXPECT_EQ(width, 100) << "no painter";
	}
	const bool ownManager = VI_Manager::Get() == nullptr;
	ASSERT_NE(VI_Manager::Create(), nullptr);
	int16_t shortWidth = 0, shortHeight = 0, longWidth = 0, longHeight = 0;
	{
		std::unique_ptr<VLayoutDocument> document = Document(2, 1, "Paid");
		FieldAt(*document, 0).GetSize(shortWidth, shortHeight);
	}
	{
		std::unique_ptr<VLayoutDocument> document = Document(2, 1, "Paid in full by the customer");
		FieldAt(*document, 0).GetSize(longWidth, longHeight);
	}
	EXPECT_GT(shortWidth, 1);
	EXPECT_GT(shortHeight, 1);
	EXPECT_GT(longWidth, shortWidth + 50) << "the title is measured";
	EXPECT_EQ(longHeight, shortHeight);
	if (ownManager)
		VI_Manager::Destroy();
}

} // namespace

#include "LocalizedHost.h"

namespace {

// In display mode 1 a boolean's widget is titled by its format with each ";" part resolved as
// a localizable reference (a part naming no text stays as it is); drawn so.
TEST_F(FieldSizingTest, BooleanTitlesLocalizedInModeOne)
{
	GiveFixtureLocalization(*fCatalog.GetHost());
	const bool ownManager = VI_Manager::Get() == nullptr;
	ASSERT_NE(VI_Manager::Create(), nullptr);
	auto picture = [&](const std::string& inFormat, int32_t inMode, std::string* outTitle) {
		std::unique_ptr<VLayoutDocument> document = Document(2, 1, inFormat);
		document->SetDisplayMode(inMode);
		if (outTitle)
			*outTitle = FieldAt(*document, 0).GetLocalizedFormatText().ToUTF8();
		return document->RenderPicture(false, 1, true, true, nullptr, 0);
	};
	const struct {
		const char* fFormat;
		const char* fTitle;
	} kCases[] = { { ":xliff:Hello;:12,2", "Hello;two" }, { ":xliff:Hello", "Hello" }, { "Yes;:xliff:Missing", "Yes;:xliff:Missing" }, { ";:12,1", ";one" } };
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.fFormat);
		std::string title;
		VRefPtr<VImage> shown = picture(test.fFormat, 1, &title), expected = picture(test.fTitle, 0, nullptr), stored = picture(test.fFormat, 0, nullptr);
		EXPECT_EQ(title, test.fTitle);
		ASSERT_TRUE(shown && expected && stored);
		size_t differing = 0, fromStored = 0;
		for (int32_t y = 0; y < shown->GetHeight(); ++y)
			for (int32_t x = 0; x < shown->GetWidth(); ++x) {
				differing += shown->GetPixel(x, y).fRed != expected->GetPixel(x, y).fRed;
				fromStored += shown->GetPixel(x, y).fRed != stored->GetPixel(x, y).fRed;
			}
		EXPECT_EQ(differing, 0u);
		EXPECT_EQ(fromStored > 0, std::string(test.fFormat) != test.fTitle);
	}
	if (ownManager)
		VI_Manager::Destroy();
}

} // namespace
