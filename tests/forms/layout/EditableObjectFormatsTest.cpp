// The sub-formats of an editable object's display format and its byte copies.

#include "forms/layout/EditableObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

std::unique_ptr<EditableObject> FieldWithFormat(const char* inFormat)
{
	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(MakeIFFID("FILD"));
	auto* field = dynamic_cast<EditableObject*>(object.get());
	EXPECT_NE(field, nullptr);
	(void)object.release();
	std::unique_ptr<EditableObject> owned(field);
	owned->SetDisplayFormatText(VString(inFormat));
	return owned;
}

TEST(EditableSubFormats, SplitCountedAndRebuilt)
{
	auto field = FieldWithFormat("a;12;c");
	EXPECT_EQ(field->CountSubFormats(), 3);
	EXPECT_EQ(field->GetSubFormat(1).ToUTF8(), "a");
	EXPECT_EQ(field->GetSubFormatNumber(2), 12);
	EXPECT_EQ(field->GetSubFormat(0).ToUTF8(), "");
	EXPECT_EQ(field->GetSubFormat(4).ToUTF8(), "");
	EXPECT_EQ(FieldWithFormat("")->CountSubFormats(), 1);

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

	field->SetSubFormatNumber(7, 5, 5, false);
	EXPECT_EQ(field->GetDisplayFormatText().ToUTF8(), "a;12;c;0;7");
	field->SetSubFormatNumber(-3, 5, 5, true);
	EXPECT_EQ(field->GetDisplayFormatText().ToUTF8(), "a;12;c;0;-3");
}

TEST(EditableSubFormats, DisplayFormatBytesRoundTrip)
{
	auto field = FieldWithFormat("###,##0.00");
	uint8_t bytes[256];
	std::memset(bytes, 0xAA, sizeof(bytes));
	field->GetDisplayFormatBytes(bytes);
	EXPECT_EQ(bytes[0], 10);
	EXPECT_EQ(bytes[11], 0);
	auto other = FieldWithFormat("x");
	other->SetDisplayFormatBytes(bytes);
	EXPECT_EQ(other->GetDisplayFormatText().ToUTF8(), "###,##0.00");
	// A text past 255 bytes was cut when it was set: every byte fits.
	field->SetDisplayFormatText(VString(std::string(300, 'z').c_str()));
	field->GetDisplayFormatBytes(bytes);
	EXPECT_EQ(bytes[0], 255);
}

} // namespace

namespace {

std::string BigLong(uint32_t inValue)
{
	return { char(inValue >> 24), char(inValue >> 16), char(inValue >> 8), char(inValue) };
}

// FORM "TEST" holding one chunk "STRS" of the data, in big-endian order.
MemHandle BigEndianStrings(const std::string& inData)
{
	std::string chunk = "STRS" + BigLong(uint32_t(inData.size())) + inData;
	std::string form = "FORM" + BigLong(uint32_t(4 + chunk.size())) + "TEST" + chunk;
	MemHandle handle = NewMemHandle(int32_t(form.size()));
	std::memcpy(*handle, form.data(), form.size());
	return handle;
}

// Reads strings from the first chunk of the handle's group until one fails; its error.
int32_t ReadStrings(MemHandle inHandle, std::vector<VString>& outStrings)
{
	IFFContext root;
	IFFContext child;
	int32_t err = OpenIFFOnHandle(inHandle, 0, false, root);
	EXPECT_EQ(err, 0);
	EXPECT_EQ(IFFNextChunk(root), kIFF_FORM);
	EXPECT_EQ(OpenReadGroup(root, child), 0);
	EXPECT_EQ(IFFNextChunk(child), MakeIFFID("STRS"));
	for (;;) {
		VString text;
		err = EditableObject::ReadIFFString(child, text);
		if (err != 0)
			break;
		outStrings.push_back(text);
	}
	CloseReadGroup(child);
	(void)CloseIFF(root);
	return err;
}

TEST(EditableIFFStrings, WrittenAndReadInBothOrders)
{
	MemHandle handle = NewMemHandle(0);
	IFFContext root;
	IFFContext child;
	ASSERT_EQ(OpenIFFOnHandle(handle, 0, true, root), 0);
	ASSERT_EQ(StartWriteGroup(root, kIFF_FORM, kIFFSizeUnknown, MakeIFFID("TEST"), child), 0);
	ASSERT_EQ(IFFBeginChunk(child, MakeIFFID("STRS"), kIFFSizeUnknown), 0);
	VString null;
	null.SetNull(true);
	VString accented("hello");
	accented.AppendUniChar(0x00E9);
	for (const VString& text : { accented, VString(), null })
		ASSERT_EQ(EditableObject::WriteIFFString(child, text), 0);
	ASSERT_EQ(IFFEndChunk(child), 0);
	ASSERT_EQ(EndWriteGroup(child), 0);
	ASSERT_EQ(CloseIFF(root), 0);

	std::vector<VString> strings;
	EXPECT_NE(ReadStrings(handle, strings), 0);
	ASSERT_EQ(strings.size(), 3u);
	EXPECT_EQ(strings[0], accented);
	EXPECT_TRUE(strings[1].IsEmpty());
	EXPECT_FALSE(strings[1].IsNull());
	EXPECT_TRUE(strings[2].IsNull());
	DisposeMemHandle(handle);

	MemHandle big = BigEndianStrings(BigLong(2) + std::string("\0h\0i\0\0", 6));
	strings.clear();
	EXPECT_NE(ReadStrings(big, strings), 0);
	ASSERT_EQ(strings.size(), 1u);
	EXPECT_EQ(strings[0].ToUTF8(), "hi");
	DisposeMemHandle(big);

	// A length past the chunk is refused before any buffer is made.
	MemHandle hostile = BigEndianStrings(BigLong(0x7FFFFFF0) + std::string("\0h\0\0", 4));
	strings.clear();
	EXPECT_EQ(ReadStrings(hostile, strings), kIFFChunkTooShort);
	EXPECT_TRUE(strings.empty());
	DisposeMemHandle(hostile);
}

} // namespace

namespace {

TEST(EditableTips, SharedEmptyTipAndRetainedTips)
{
	auto field = FieldWithFormat("");
	VRefPtr<VTipRef> empty = field->GetTipRef();
	ASSERT_NE(empty.Get(), nullptr);
	EXPECT_EQ(empty.Get(), NewTipRef(0).Get());
	EXPECT_EQ(empty->GetNumber(), 0);

	VRefPtr<VTipRef> tip = NewTipRef(9);
	EXPECT_EQ(tip->GetRefCount(), 1);
	field->SetTipRef(tip.Get());
	EXPECT_EQ(tip->GetRefCount(), 2);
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
	auto field = FieldWithFormat("");
	field->SetSourceName(VString("ignored"));
	EXPECT_TRUE(field->GetSourceName().IsEmpty());
	EXPECT_TRUE(field->AcceptsEntry());

	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(MakeIFFID("VAR "));
	auto* variable = dynamic_cast<EditableObject*>(object.get());
	ASSERT_NE(variable, nullptr);
	variable->SetSourceName(VString("vTotal"));
	EXPECT_EQ(variable->GetSourceName().ToUTF8(), "vTotal");
	EXPECT_TRUE(variable->AcceptsEntry());
}

} // namespace
