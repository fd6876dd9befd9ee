// The sub-formats of an editable object's display format and its byte copies.

#include "forms/layout/EditableObject.h"

#include <gtest/gtest.h>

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
