// A list box cell's display format in its bag form (only what differs from the defaults) and
// in the older forms' style chunk.

#include "forms/listbox/cells/VGridFormat.h"
#include "printing/iff/IFFChunkStream.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"

#include "BagNames.h"
#include "StyleChunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

TEST(GridFormatTest, SavesOnlyWhatDiffersFromTheDefaults)
{
	using Names = std::vector<std::string>;
	VGridFormat fresh;
	VValueBag bag;
	fresh.SaveToBag(bag);
	// A new format shows the texts (kind 1), a loaded one without "boolean" a check box.
	EXPECT_EQ(BagNames(bag), (Names{ "boolean", "true_string", "false_string" }));
	VGridFormat loaded;
	loaded.LoadFromBag(bag);
	EXPECT_EQ(loaded, fresh);
	VValueBag empty;
	loaded.LoadFromBag(empty);
	EXPECT_EQ(loaded.GetBooleanKind(), VGridFormat::kBooleanCheckbox);

	VGridFormat changed;
	changed.SetBooleanKind(VGridFormat::kBooleanCheckbox);
	changed.SetNumericFormat(VString("###,##0.00"));
	changed.SetDateFormat(0x107); // only the low byte is kept
	changed.SetTruncateWithEllipsis(false);
	changed.SetPassword(true);
	VValueBag changedBag;
	changed.SaveToBag(changedBag);
	EXPECT_EQ(BagNames(changedBag), (Names{ "numeric", "date", "true_string", "false_string", "truncate_with_ellipsis", "isPassword" }));
	VGridFormat back;
	back.LoadFromBag(changedBag);
	EXPECT_EQ(back.GetDateFormat(), 7);
	EXPECT_EQ(back.GetNumericFormat().ToUTF8(), "###,##0.00");
	EXPECT_FALSE(back.GetTruncateWithEllipsis());
	EXPECT_TRUE(back.GetPassword());
	EXPECT_EQ(back.GetBooleanKind(), VGridFormat::kBooleanCheckbox);

	// A default written over an earlier save removes what that save wrote.
	back.SetPassword(false);
	back.SaveToBag(changedBag);
	EXPECT_FALSE(changedBag.AttributeExists(StPackedDictionaryKey("isPassword")));
}

// A length (the text's own unless another is claimed), the text's units and a terminator.
void PutString(std::vector<uint8_t>& ioData, const std::string& inText, int32_t inClaimed = -2)
{
	const int32_t length = inClaimed == -2 ? int32_t(inText.size()) : inClaimed;
	for (int i = 0; i < 4; ++i)
		ioData.push_back(uint8_t(uint32_t(length) >> (8 * i)));
	if (inText.empty())
		return;
	for (char c : inText) {
		ioData.push_back(uint8_t(c));
		ioData.push_back(0);
	}
	ioData.push_back(0);
	ioData.push_back(0);
}

// The chunk up to the false text: "@", "#0.0", kinds 3, 4, 5, 2, "Yes", "No".
std::vector<uint8_t> LegacyFormat()
{
	std::vector<uint8_t> data;
	PutString(data, "@");
	PutString(data, "#0.0");
	for (uint8_t kind : { 3, 4, 5, 2 })
		data.push_back(kind);
	PutString(data, "Yes");
	PutString(data, "No");
	return data;
}

TEST(GridFormatTest, ReadsTheOlderChunkAndStopsAtItsEnd)
{
	{
		SCOPED_TRACE("ends after the false text");
		StyleChunk chunk(LegacyFormat());
		VGridFormat format;
		ASSERT_EQ(format.ReadLegacy(chunk.fGroup), 0);
		EXPECT_EQ(format.GetAlphaFormat().ToUTF8(), "@");
		EXPECT_EQ(format.GetNumericFormat().ToUTF8(), "#0.0");
		EXPECT_EQ(format.GetDateFormat(), 3);
		EXPECT_EQ(format.GetTimeFormat(), 4);
		EXPECT_EQ(format.GetPictureFormat(), 5);
		EXPECT_EQ(format.GetBooleanKind(), 2);
		EXPECT_EQ(format.GetTrueText().ToUTF8(), "Yes");
		EXPECT_EQ(format.GetFalseText().ToUTF8(), "No");
		EXPECT_TRUE(format.GetCheckboxTitle().IsEmpty());
		EXPECT_FALSE(format.GetBlankIfNull());
	}
	{
		SCOPED_TRACE("with the title and blank if null");
		std::vector<uint8_t> data = LegacyFormat();
		PutString(data, "Done");
		data.push_back(1);
		StyleChunk chunk(data);
		VGridFormat format;
		ASSERT_EQ(format.ReadLegacy(chunk.fGroup), 0);
		EXPECT_EQ(format.GetCheckboxTitle().ToUTF8(), "Done");
		EXPECT_TRUE(format.GetBlankIfNull());
	}
	{
		SCOPED_TRACE("a true text claiming more than the chunk holds");
		std::vector<uint8_t> data;
		PutString(data, "@");
		PutString(data, "");
		for (uint8_t kind : { 1, 1, 1, 1 })
			data.push_back(kind);
		PutString(data, "Y", 1000000);
		StyleChunk chunk(data);
		VGridFormat format;
		EXPECT_EQ(format.ReadLegacy(chunk.fGroup), kIFFChunkTooShort);
	}
}

} // namespace
