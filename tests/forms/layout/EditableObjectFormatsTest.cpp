// The sub-formats of an editable object's display format and its byte copies.

#include "forms/layout/EditableObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Makes a fresh "FILD" object through the chunk factory and gives it the format, so each test
// starts from a field's defaults with only the display format changed.
std::unique_ptr<EditableObject> FieldWithFormat(const char* inFormat)
{
	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(MakeIFFID("FILD"));
	// The cast takes no ownership: the first pointer must be released before the second takes the
	// field, or both would delete it.
	auto* field = dynamic_cast<EditableObject*>(object.get());
	EXPECT_NE(field, nullptr);
	(void)object.release();
	std::unique_ptr<EditableObject> owned(field);
	owned->SetDisplayFormatText(VString(inFormat));
	return owned;
}

TEST(EditableSubFormats, SplitCountedAndRebuilt)
{
	// Parts are numbered from 1. Asking for part 0 or for part 4 of three gives an empty string,
	// and an empty format still counts as one part.
	auto field = FieldWithFormat("a;12;c");
	EXPECT_EQ(field->CountSubFormats(), 3);
	EXPECT_EQ(field->GetSubFormat(1).ToUTF8(), "a");
	EXPECT_EQ(field->GetSubFormatNumber(2), 12);
	EXPECT_EQ(field->GetSubFormat(0).ToUTF8(), "");
	EXPECT_EQ(field->GetSubFormat(4).ToUTF8(), "");
	EXPECT_EQ(FieldWithFormat("")->CountSubFormats(), 1);

	// fMax cuts but does not pad: "a;b;c" with index 5 and maximum 6 ends with five parts, the
	// missing part 4 taking the filler "0", while index 2 with maximum 2 drops "c". An empty part
	// that is already there takes the filler too, so "a;;c" gives "T;x;c". Setting an empty text
	// keeps its separator, as in ";b".
	const struct {
		const char* fFormat;
		const char* fText;
		int32_t fIndex;
		int32_t fMax;
		const char* fFiller;
		const char* fResult;
	} kCases[] = {
		{ "a;b;c", "T", 5, 6, "0", "a;b;c;0;T" },
		{ "", "T", 1, 2, "0", "T" },
		{ "a;b;c", "T", 2, 2, "0", "a;T" },
		{ "a;;c", "T", 1, 3, "x", "T;x;c" },
		{ "a;b", "", 1, 2, "", ";b" },
	};
	for (const auto& test : kCases) {
		auto object = FieldWithFormat(test.fFormat);
		object->SetSubFormat(VString(test.fText), test.fIndex, test.fMax, VString(test.fFiller));
		EXPECT_EQ(object->GetDisplayFormatText().ToUTF8(), test.fResult) << test.fFormat << " " << test.fIndex;
	}

	// The field still holds "a;12;c", since only getters ran on it. Part 4 is filled with "0" to
	// reach part 5; the next call finds both parts there and replaces just the fifth.
	field->SetSubFormatNumber(7, 5, 5, false);
	EXPECT_EQ(field->GetDisplayFormatText().ToUTF8(), "a;12;c;0;7");
	field->SetSubFormatNumber(-3, 5, 5, true);
	EXPECT_EQ(field->GetDisplayFormatText().ToUTF8(), "a;12;c;0;-3");
}

TEST(EditableSubFormats, DisplayFormatBytesRoundTrip)
{
	auto field = FieldWithFormat("###,##0.00");
	uint8_t bytes[256];
	// The 0xAA pattern shows what was written: byte 0 is the length 10, bytes 1 to 10 the text,
	// and the zero at byte 11 can only come from the call.
	std::memset(bytes, 0xAA, sizeof(bytes));
	field->GetDisplayFormatBytes(bytes);
	EXPECT_EQ(bytes[0], 10);
	EXPECT_EQ(bytes[11], 0);
	auto other = FieldWithFormat("x");
	other->SetDisplayFormatBytes(bytes);
	EXPECT_EQ(other->GetDisplayFormatText().ToUTF8(), "###,##0.00");
	// A text past 255 bytes was cut when it was set: every byte fits.
	field->SetDisplayFormatText(VString(std::string(300, 'z').c_str()));
	// The length byte and 255 bytes of text take all 256 bytes of the array, so no room is left
	// for a closing zero.
	field->GetDisplayFormatBytes(bytes);
	EXPECT_EQ(bytes[0], 255);
}

} // namespace

namespace {

// Four bytes, highest first, zeros included: 2 becomes 00 00 00 02. The brace list sets the
// string's length, so a zero byte does not end it.
std::string BigLong(uint32_t inValue)
{
	return { char(inValue >> 24), char(inValue >> 16), char(inValue >> 8), char(inValue) };
}

// FORM "TEST" holding one chunk "STRS" of the data, in big-endian order.
MemHandle BigEndianStrings(const std::string& inData)
{
	// The chunk's size counts its data only, the group's also the four-byte type and the chunk's
	// eight-byte header. Ten bytes of data give a chunk of 18, a group size of 22 and 30 bytes in
	// all. No pad byte is added, so callers pass data of even length.
	std::string chunk = "STRS" + BigLong(uint32_t(inData.size())) + inData;
	std::string form = "FORM" + BigLong(uint32_t(4 + chunk.size())) + "TEST" + chunk;
	MemHandle handle = NewMemHandle(int32_t(form.size()));
	std::memcpy(*handle, form.data(), form.size());
	return handle;
}

// Reads strings from the first chunk of the handle's group until one fails; its error.
int32_t ReadStrings(MemHandle inHandle, std::vector<VString>& outStrings)
{
	// The loop ends only on an error, so the result is never 0, even when all strings were read
	// well. Callers tell the cases apart by the number of strings or by the exact code. The handle
	// stays the caller's to dispose.
	IFFContext root;
	IFFContext child;
	int32_t err = IFFOpenHandleRoot(inHandle, 0, false, root);
	EXPECT_EQ(err, 0);
	EXPECT_EQ(IFFNextChunk(root), kIFF_FORM);
	EXPECT_EQ(IFFOpenReadGroup(root, child), 0);
	EXPECT_EQ(IFFNextChunk(child), MakeIFFID("STRS"));
	for (;;) {
		// A new string for each read: a null or a text left by the one before cannot pass for this
		// one's result.
		VString text;
		err = EditableObject::ReadIFFString(child, text);
		if (err != 0)
			break;
		outStrings.push_back(text);
	}
	IFFCloseReadGroup(child);
	(void)IFFCloseRoot(root);
	return err;
}

TEST(EditableIFFStrings, WrittenAndReadInBothOrders)
{
	MemHandle handle = NewMemHandle(0);
	IFFContext root;
	IFFContext child;
	ASSERT_EQ(IFFOpenHandleRoot(handle, 0, true, root), 0);
	// Sizes are given as unknown because the strings follow later. The chunk, the group and the
	// root are then closed from the inside out before the handle is read again.
	ASSERT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("TEST"), child), 0);
	ASSERT_EQ(IFFBeginChunk(child, MakeIFFID("STRS"), IFFSizeUnknown), 0);
	// A null string and an empty one are different values and must stay so when stored; the
	// accented letter adds a character outside ASCII.
	VString null;
	null.SetNull(true);
	VString accented("hello");
	accented.AppendUniChar(0x00E9);
	for (const VString& text : { accented, VString(), null })
		ASSERT_EQ(EditableObject::WriteIFFString(child, text), 0);
	ASSERT_EQ(IFFEndChunk(child), 0);
	ASSERT_EQ(IFFEndGroup(child), 0);
	ASSERT_EQ(IFFCloseRoot(root), 0);

	std::vector<VString> strings;
	EXPECT_NE(ReadStrings(handle, strings), 0);
	ASSERT_EQ(strings.size(), 3u);
	EXPECT_EQ(strings[0], accented);
	EXPECT_TRUE(strings[1].IsEmpty());
	EXPECT_FALSE(strings[1].IsNull());
	EXPECT_TRUE(strings[2].IsNull());
	DisposeMemHandle(handle);

	// The length counts two-byte units without the closing zero unit: 2, then "h", "i" and the
	// zero, six bytes. The explicit 6 is needed because the literal begins with a zero byte and
	// would otherwise make an empty std::string.
	MemHandle big = BigEndianStrings(BigLong(2) + std::string("\0h\0i\0\0", 6));
	strings.clear();
	EXPECT_NE(ReadStrings(big, strings), 0);
	ASSERT_EQ(strings.size(), 1u);
	EXPECT_EQ(strings[0].ToUTF8(), "hi");
	DisposeMemHandle(big);

	// A length past the chunk is refused before any buffer is made.
	MemHandle hostile = BigEndianStrings(BigLong(0x7FFFFFF0) + std::string("\0h\0\0", 4));
	strings.clear();
	// 0x7FFFFFF0 units would be 0xFFFFFFE0 bytes, which is -32 in a signed 32-bit integer, while
	// only four bytes follow the length. The exact code tells this refusal from other errors.
	EXPECT_EQ(ReadStrings(hostile, strings), kIFFChunkTooShort);
	EXPECT_TRUE(strings.empty());
	DisposeMemHandle(hostile);
}

} // namespace

namespace {

TEST(EditableTips, SharedEmptyTipAndRetainedTips)
{
	auto field = FieldWithFormat("");
	// A field without a tip answers the one shared object for number 0, not null, so pointers can
	// be compared. This reference is kept for the comparison at the end.
	VRefPtr<VTipRef> empty = field->GetTipRef();
	ASSERT_NE(empty.Get(), nullptr);
	EXPECT_EQ(empty.Get(), NewTipRef(0).Get());
	EXPECT_EQ(empty->GetNumber(), 0);

	VRefPtr<VTipRef> tip = NewTipRef(9);
	EXPECT_EQ(tip->GetRefCount(), 1);
	field->SetTipRef(tip.Get());
	EXPECT_EQ(tip->GetRefCount(), 2);
	// The reference returned here lives only to the end of the statement, so it does not disturb
	// the count checked after the tip is replaced.
	EXPECT_EQ(field->GetTipRef().Get(), tip.Get());
	EXPECT_EQ(field->GetTipNumber(), 9);
	// Replaced: the old tip is released; null gives the empty tip back.
	field->SetTipRef(nullptr);
	EXPECT_EQ(tip->GetRefCount(), 1);
	EXPECT_EQ(field->GetTipRef().Get(), empty.Get());
	EXPECT_EQ(field->GetTipNumber(), 0);
}

} // namespace

namespace {

TEST(EditableSourceNames, VariablesKeepTheirVariablesName)
{
	// A "FILD" object ignores a source name set on it but still accepts entry; a "VAR " object
	// keeps the name.
	auto field = FieldWithFormat("");
	field->SetSourceName(VString("ignored"));
	EXPECT_TRUE(field->GetSourceName().IsEmpty());
	EXPECT_TRUE(field->AcceptsEntry());

	// The space belongs to the four-character identifier. Here the object keeps ownership and the
	// cast pointer only looks at it.
	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(MakeIFFID("VAR "));
	auto* variable = dynamic_cast<EditableObject*>(object.get());
	ASSERT_NE(variable, nullptr);
	variable->SetSourceName(VString("vTotal"));
	EXPECT_EQ(variable->GetSourceName().ToUTF8(), "vTotal");
	EXPECT_TRUE(variable->AcceptsEntry());
}

} // namespace

#include "forms/descriptions/FormPropertyLists.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/base/VFile.h"

namespace {

// The kind stored with the minimum shows how its text was understood: 1 for "3.25", 11 for
// "12:30:00" and 5 for "abc".
uint8_t MinimumKind(const EditableObject& inObject)
{
	return GetEntryControlFields(inObject.GetEntryControl()).fMinimum.fKind;
}

TEST(EditableCodedFormats, DateTimePictureAndBlankIfNull)
{
	auto field = FieldWithFormat("###");
	EXPECT_EQ(field->GetDateFormat(), 1);
	EXPECT_FALSE(field->GetBlankIfNull());
	// Setting a date format turns the text format "###" into a coded one; before that the getter
	// answered 1.
	field->SetDateFormat(5);
	EXPECT_TRUE(field->HasCodedDisplayFormat());
	EXPECT_EQ(field->GetDateFormat(), 5);
	VLayoutPropertyValue value;
	field->GetProperty(172, value);
	EXPECT_EQ(value.fLong, 5);
	field->SetBlankIfNull(true);
	EXPECT_TRUE(field->GetBlankIfNull());
	EXPECT_TRUE(field->GetBoolProperty(183));
	EXPECT_EQ(field->GetDateFormat(), 5);
	// A coded format is retyped, its blank-if-null kept.
	field->SetPictureFormat(3);
	EXPECT_EQ(field->GetPictureFormat(), 3);
	EXPECT_TRUE(field->GetBlankIfNull());
	field->SetTimeFormat(4);
	EXPECT_EQ(field->GetTimeFormat(), 4);
	// An older one-character format (date 3) is fitted to the type asked.
	uint8_t legacy[256] = { 1, 3 };
	// The bytes are a length of 1 and one character whose value is the format number, 3. The date
	// getter reads this form directly, and setting 7 replaces it with a coded format.
	field->SetDisplayFormatBytes(legacy);
	EXPECT_EQ(field->GetDateFormat(), 3);
	field->SetDateFormat(7);
	EXPECT_TRUE(field->HasCodedDisplayFormat());
	EXPECT_EQ(field->GetDateFormat(), 7);
	// Text formats answer 1.
	field->SetDisplayFormatText(VString("0.00"));
	EXPECT_EQ(field->GetDateFormat(), 1);
	// 183 is set by the boolean shortcut only on a coded format.
	auto text = FieldWithFormat("0.00");
	text->SetBoolProperty(183, true);
	EXPECT_FALSE(text->HasCodedDisplayFormat());
}

TEST(EditableEntryControl, RangeTextsEnterableAndStates)
{
	// A new field is enterable and has no entry control record: null stands for all defaults. The
	// first minimum set creates the record.
	auto field = FieldWithFormat("");
	EXPECT_TRUE(field->GetEnterable());
	EXPECT_EQ(field->GetEntryControl(), nullptr);
	field->SetMinimumFromText(VString("3.25"));
	EXPECT_EQ(MinimumKind(*field), 1);
	EXPECT_EQ(field->GetMinimumText().ToUTF8(), "3.25");
	field->SetMinimumFromText(VString("12:30:00"));
	EXPECT_EQ(MinimumKind(*field), 11);
	// Times are held in seconds: 12 * 3600 + 30 * 60 = 45000.
	EXPECT_EQ(GetEntryControlFields(field->GetEntryControl()).fMinimum.fNumber, 45000.0);
	EXPECT_FALSE(field->GetMinimumText().IsEmpty());
	field->SetMaximumFromText(VString("7"));
	EXPECT_EQ(field->GetMaximumText().ToUTF8(), "7");
	// A text that gives no value leaves an empty minimum, not the 45000 set before.
	field->SetMinimumFromText(VString("abc"));
	EXPECT_EQ(MinimumKind(*field), 5);
	EXPECT_TRUE(field->GetMinimumText().IsEmpty());
	// 275 on an enterable record: not for text, for reals.
	EXPECT_EQ(field->GetPropertyState(275, 0), -1);
	// The second argument is a kind of value and the answer is 1 or -1: 275 is on for reals (1)
	// and off for text (0), 172 on for dates (4) and off for reals.
	EXPECT_EQ(field->GetPropertyState(275, 1), 1);
	EXPECT_EQ(field->GetPropertyState(172, 4), 1);
	EXPECT_EQ(field->GetPropertyState(172, 1), -1);
	field->SetMaximumFromText(VString());
	// Only defaults left: the record goes.
	field->SetMinimumFromText(VString());
	EXPECT_EQ(field->GetEntryControl(), nullptr);

	// Both flags start false, so finding them true shows that SetProperty raised them.
	bool relayout = false, refresh = false;
	VLayoutPropertyValue no = VLayoutPropertyValue::Boolean(false);
	// Set before entry is switched off, after which the rotation must read 0.
	field->SetRotation(90);
	ASSERT_TRUE(field->SetProperty(270, no, relayout, refresh));
	EXPECT_FALSE(field->GetEnterable());
	EXPECT_FALSE(field->GetBoolProperty(270));
	EXPECT_EQ(field->GetRotation(), 0);
	EXPECT_TRUE(relayout);
	EXPECT_TRUE(refresh);
	EXPECT_EQ(field->GetPropertyState(275, 1), -1); // not enterable
	// Enterable again, the field holds nothing but defaults, so the record is dropped once more.
	field->SetBoolProperty(270, true);
	EXPECT_EQ(field->GetEntryControl(), nullptr);

	// Clearing 247 clears 248.
	VLayoutPropertyValue off = VLayoutPropertyValue::Boolean(false);
	ASSERT_TRUE(field->SetProperty(247, off, relayout, refresh));
	EXPECT_FALSE(field->GetBoolProperty(247));
	EXPECT_FALSE(field->GetBoolProperty(248));

	VLayoutPropertyValue text;
	text.fKind = VLayoutPropertyValue::kString;
	text.fString = VString("none");
	ASSERT_TRUE(field->SetProperty(274, text, relayout, refresh));
	VString value;
	EXPECT_TRUE(field->GetDefaultValue(value));
	EXPECT_EQ(value.ToUTF8(), "none");
	// No host database: no list is known.
	EXPECT_FALSE(EditableObject::IsListKnown(1));
}

TEST(EditableEntryControl, BooleanPropertiesOfTheFieldKind)
{
	// The lists are shared by the whole process: any left by another test are released first, then
	// the file is loaded before they are initialised, and they are released again at the end.
	ReleasePropertyLists();
	VRefPtr<VFile> file(new VFile(VString(QZ_SOURCE_SHARE_DIR "/PropertyList.json")), false);
	ASSERT_TRUE(LoadPropertyListFileFrom(*file));
	InitPropertyLists();
	const int32_t numbers[] = { 227, 238, 436, 247, 248, 249, 250, 255, 260, 270, 271, 272, 515, 516, 522, 523, 534, 536, 542, 543, 558, 559, 560 };
	int listed = 0;
	for (int32_t number : numbers) {
		// A new field for each number, because one property can change another, as clearing 247
		// clears 248.
		auto field = FieldWithFormat("");
		if (!KindHasPropertyInList(field->GetObjectType(), number))
			continue;
		++listed;
		// Whatever the default is, this order sets the property, clears it and sets it again, so
		// both changes are seen.
		for (bool set : { true, false, true }) {
			field->SetBoolProperty(number, set);
			EXPECT_EQ(field->GetBoolProperty(number), set) << number;
			VLayoutPropertyValue value;
			field->GetProperty(number, value);
			if (value.fKind == VLayoutPropertyValue::kBoolean) {
				EXPECT_EQ(value.fBoolean, set) << number;
			}
		}
	}
	// Numbers the kind does not list are skipped, so this keeps the test from passing with little
	// or nothing checked.
	EXPECT_GT(listed, 10);
	// Numbers without a boolean change nothing.
	auto field = FieldWithFormat("");
	field->SetBoolProperty(200, true);
	EXPECT_FALSE(field->GetBoolProperty(200));
	ReleasePropertyLists();
}

TEST(EditableEntryFlags, TheOlderFlagByte)
{
	auto field = FieldWithFormat("");
	// 0x15 has bits 0, 2 and 4 set, for 247, 249 and 255; 248 and 250 come out false. The first
	// byte is never due to be read: its zero would clear 247.
	const uint8_t bytes[] = { 0x00, 0x15 };
	// The position equals the size, so nothing is read and the defaults of 247 and 248, both true,
	// remain.
	size_t at = 2;
	field->ReadEntryFlagsByte(bytes, at); // no byte left: unchanged
	EXPECT_TRUE(field->GetEntryFlag(247));
	EXPECT_TRUE(field->GetEntryFlag(248));
	at = 1;
	field->ReadEntryFlagsByte(bytes, at);
	EXPECT_EQ(at, 2u);
	EXPECT_TRUE(field->GetEntryFlag(247));
	EXPECT_FALSE(field->GetEntryFlag(248));
	EXPECT_TRUE(field->GetEntryFlag(249));
	EXPECT_FALSE(field->GetEntryFlag(250));
	EXPECT_TRUE(field->GetEntryFlag(255));
}

} // namespace
