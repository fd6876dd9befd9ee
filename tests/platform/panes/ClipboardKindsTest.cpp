/*
 * Checks how data passes between a scrap and a display's clipboard, first by calling the
 * conversion functions directly and then through VScrap. Text changes its line ends on the way,
 * pictures go as bare bytes, and a kind with no common type travels behind a four-byte count. For
 * the scrap tests a fixture installs a backend that keeps the clipboard in a map. Tests read the
 * map to see what the program offered, and overwrite it to play another program.
 */
#include "platform/panes/ClipboardKinds.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"
#include "../../support/QuietPaneBackend.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// One table type serves both directions: the first table converts fScrap and expects fClipboard,
// the second converts fClipboard and expects fScrap.
struct LineEndCase {
	const char* fScrap;
	const char* fClipboard;
};

TEST(ClipboardKinds, TextTakesThePlatformsLineEnds)
{
	// A scrap ends its lines with "\r" and the clipboard with "\n". A "\r\n" pair is one line end,
	// but "\r\r" is two, so an empty line survives.
	const LineEndCase toClipboard[] = {
		{ "a\rb", "a\nb" }, { "a\r\nb", "a\nb" }, { "a\nb", "a\nb" }, { "a\r\rb", "a\n\nb" }, { "ab\r", "ab\n" }, { "", "" },
		{ "\xC3\xA9t\xC3\xA9\r", "\xC3\xA9t\xC3\xA9\n" },
	};
	for (const LineEndCase& c : toClipboard) {
		VString text;
		text.FromUTF8(c.fScrap);
		EXPECT_EQ(ClipboardTextOf(text), c.fClipboard) << c.fScrap;
	}
	// In "a\r\r\nb" the first "\r" stands alone and the second pairs with "\n", which makes two
	// line ends, not three.
	const LineEndCase toScrap[] = {
		{ "a\rb", "a\r\nb" }, { "a\rb", "a\nb" }, { "a\rb", "a\rb" }, { "a\r\rb", "a\n\nb" }, { "a\r\rb", "a\r\r\nb" }, { "a\r", "a\r\n" }, { "", "" },
	};
	for (const LineEndCase& c : toScrap)
		EXPECT_EQ(ScrapTextOf(c.fClipboard).ToUTF8(), c.fScrap) << c.fClipboard;
}

TEST(ClipboardKinds, KindsGoUnderCommonTypesOrOursWithACount)
{
	// The order matters: a picture is offered under the first type, as a later test shows, and the
	// second serves when reading.
	EXPECT_EQ(ClipboardTypesOfKind("PICT"), (std::vector<std::string>{ "image/png", "image/jpeg" }));
	EXPECT_EQ(ClipboardTypesOfKind("public.rtf").front(), "text/rtf");
	EXPECT_EQ(ClipboardTypesOfKind("styl"), std::vector<std::string>{ "application/x-qz-styl" });

	const std::vector<uint8_t> bytes = { 1, 2, 0, 3 };
	// The expected strings are built with their length because the data holds a zero byte, at
	// which a plain literal would end.
	EXPECT_EQ(ClipboardBytesOf("PICT", bytes), std::string("\x01\x02\x00\x03", 4));
	const std::string counted = ClipboardBytesOf("styl", bytes);
	// The count is four bytes, lowest first, and covers only the data: 4 is written as 04 00 00
	// 00.
	EXPECT_EQ(counted, std::string("\x04\x00\x00\x00\x01\x02\x00\x03", 8));
	std::vector<uint8_t> back;
	ASSERT_TRUE(ScrapBytesOf("styl", counted, back));
	EXPECT_EQ(back, bytes);
	// Bytes after the counted ones are not the kind's.
	ASSERT_TRUE(ScrapBytesOf("styl", counted + "xyz", back));
	EXPECT_EQ(back, bytes);
	// A count of zero is a valid empty value. It succeeds and clears what the previous call left
	// in the vector.
	ASSERT_TRUE(ScrapBytesOf("styl", std::string(4, '\0'), back));
	EXPECT_TRUE(back.empty());
}

TEST(ClipboardKinds, ACountPastTheBytesIsRefused)
{
	// In turn: no count, a count cut to 3 bytes, a count of 5 before 4 bytes, and the largest
	// count before none. For the last, adding the 4 bytes of the count in 32 bits would wrap round
	// to 3 and seem to fit.
	const std::string refused[] = { "", std::string("\x04\x00\x00", 3), std::string("\x05\x00\x00\x00\x01\x02\x03\x04", 8), std::string("\xFF\xFF\xFF\xFF", 4) };
	for (const std::string& bytes : refused) {
		// Starts with a byte in it, to show that a refusal empties the output.
		std::vector<uint8_t> out = { 9 };
		EXPECT_FALSE(ScrapBytesOf("styl", bytes, out)) << bytes.size();
		EXPECT_TRUE(out.empty());
	}
}

// A display's clipboard in memory: what the program set, and what another program put.
class ClipboardBackend : public VQuietPaneBackend {
public:
	std::string_view GetName() const override { return "clipboard"; }
	bool HasClipboard() const override { return true; }
	bool SetClipboard(const std::map<std::string, std::string>& inTypes) override
	{
		// Each call replaces the whole clipboard, so types missing from the new map are gone.
		fTypes = inTypes;
		++fSets;
		return true;
	}
	bool GetClipboardType(const std::string& inType, std::string& outBytes) override
	{
		auto found = fTypes.find(inType);
		if (found == fTypes.end())
			return false;
		outBytes = found->second;
		return true;
	}
	std::map<std::string, std::string> fTypes;
	int fSets = 0;
};

class PublicScrapTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto owned = std::make_unique<ClipboardBackend>();
		fDisplay = owned.get();
		VWindowMgr::Get().SetBackend(std::move(owned));
	}
	void TearDown() override
	{
		// The public scrap is shared by the process, so it is cleared for the next test, while the
		// display is still there to be cleared with it.
		VScrap::GetPublicScrap().ClearAllData();
		VWindowMgr::Get().SetBackend(nullptr);
	}
	ClipboardBackend* fDisplay = nullptr;
};

TEST_F(PublicScrapTest, TheDisplayHoldsTheTextAndKindsButThePrivateOnes)
{
	VScrap& scrap = VScrap::GetPublicScrap();
	scrap.ClearAllData();
	scrap.SetText(VString("a\rb"));
	scrap.PutData(VString("styl"), { 7, 8 });
	scrap.PutData(VString("PICT"), { 0x89, 'P', 'N', 'G' });
	scrap.PutData(VString("com.qz.private.uuid"), { 1 });
	const std::map<std::string, std::string> expected = {
		{ kClipboardTextType, "a\nb" },
		{ "application/x-qz-styl", std::string("\x02\x00\x00\x00\x07\x08", 6) },
		{ "image/png", "\x89PNG" },
	};
	// Comparing the whole map also shows that the private kind was not offered under any type.
	EXPECT_EQ(fDisplay->fTypes, expected);
	// The private kind stays in the process.
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(scrap.GetData(VString("com.qz.private.uuid"), bytes));
	EXPECT_EQ(bytes, std::vector<uint8_t>{ 1 });

	scrap.ClearAllData();
	EXPECT_TRUE(fDisplay->fTypes.empty());
	EXPECT_FALSE(scrap.IsTextAvailable());
}

TEST_F(PublicScrapTest, WhatAnotherProgramPutIsRead)
{
	VScrap& scrap = VScrap::GetPublicScrap();
	scrap.SetText(VString("ours"));
	// The map is changed directly, with no notice to the scrap, so the reads below must ask the
	// display instead of trusting the "ours" set before. There is no PNG, so PICT has to come from
	// the JPEG.
	fDisplay->fTypes = { { kClipboardTextType, "a\r\nb" }, { "image/jpeg", "\xFF\xD8" }, { "application/x-qz-styl", std::string("\x09\x00\x00\x00", 4) } };
	VString text;
	ASSERT_TRUE(scrap.IsTextAvailable());
	ASSERT_TRUE(scrap.GetText(text));
	EXPECT_EQ(text.ToUTF8(), "a\rb");
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(scrap.GetData(VString("PICT"), bytes));
	EXPECT_EQ(bytes, (std::vector<uint8_t>{ 0xFF, 0xD8 }));
	EXPECT_TRUE(scrap.IsKindAvailable(VString("PICT")));
	// Its count says more bytes than it holds: no such kind.
	EXPECT_FALSE(scrap.GetData(VString("styl"), bytes));
	EXPECT_FALSE(scrap.IsKindAvailable(VString("styl")));

	fDisplay->fTypes.clear();
	EXPECT_FALSE(scrap.GetText(text)) << "the text the program put earlier is no longer the clipboard's";
}

TEST_F(PublicScrapTest, AnotherScrapNeverReachesTheDisplay)
{
	VScrap drag;
	drag.SetText(VString("dragged"));
	drag.PutData(VString("styl"), { 1 });
	// Counts calls instead of looking at the map, since a call with no types would leave the map
	// empty too.
	EXPECT_EQ(fDisplay->fSets, 0);
	VString text;
	ASSERT_TRUE(drag.GetText(text));
	EXPECT_EQ(text.ToUTF8(), "dragged");
}

} // namespace
