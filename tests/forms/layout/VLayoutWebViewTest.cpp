// Web areas of stored forms: the "WEBV" chunk and its "WBVW" settings in both byte orders, a
// chunk ending after its flags, the compiled record and the properties.

#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutWebView.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "StoredFormBytes.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Builds "WEBV" test chunks in either byte order on top of the shared form writer, adding the two
// shapes these chunks need: a rectangle and a counted UTF-16 text.
class WebBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	// The rectangle as two longs of its memory: the writer's words in its own order.
	std::string Rect(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight) const
	{
		// Both branches yield the first word's bytes, then the second's. For 10 and 20 the
		// big-endian long is 0x000A0014 (00 0A 00 14), the little-endian one 0x0014000A (0A 00 14
		// 00). The uint16_t casts keep a negative coordinate's sign bits out of the other half.
		auto pair = [&](int16_t inFirst, int16_t inSecond) {
			return fBig ? Long((uint32_t(uint16_t(inFirst)) << 16) | uint16_t(inSecond)) : Long(uint32_t(uint16_t(inFirst)) | (uint32_t(uint16_t(inSecond)) << 16));
		};
		return pair(inTop, inLeft) + pair(inBottom, inRight);
	}
	// The count leaves out the closing zero unit: u"vWeb" is the count 4, four units and a zero,
	// 14 bytes. An empty text is the count 0 alone, with no zero after it.
	std::string Text(const std::u16string& inText) const
	{
		std::string out = Long(uint32_t(inText.size()));
		for (char16_t unit : inText)
			out += Word(int16_t(unit));
		return inText.empty() ? out : out + Word(0);
	}
};

using WebData = StoredFormData;

const VLayoutWebView& WebAt(const VLayoutDocument& inDocument, size_t inIndex)
{
	// Throws if page 1 has no such index or the object is of another class. The reference belongs
	// to the document and must not outlive its pages.
	return dynamic_cast<const VLayoutWebView&>(*inDocument.GetPageList()->GetPage(1).at(inIndex));
}

// The settings chunk as the program writes it (little-endian), from the object's bag.
std::string SettingsChunk(const VLayoutWebView& inSource)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	inSource.WriteSettings(*bag);
	VPtrStream stream;
	// EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
	// string cannot do.
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(bag->WriteToStream(&stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	WebBytes b(false);
	// Taken after writing is closed, and with its size, since the bag's bytes may hold zeros.
	const std::string data(static_cast<const char*>(stream.GetDataPtr()), size_t(stream.GetDataSize()));
	// The bag's byte count comes before its bytes, inside the chunk.
	return b.Chunk("WBVW", b.Long(uint32_t(data.size())) + data);
}

class WebOrders : public ::testing::TestWithParam<bool> {};

// The same form is built in each order, so every expected value holds for both.
TEST_P(WebOrders, ChunkAndSettingsReadWrittenAndCompiled)
{
	WebBytes b(GetParam());
	WebData data(b.Form({ b.Chunk("WEBV", b.Rect(10, 20, 210, 320) + std::string("\x03Web", 4) + std::string(1, '\x0A') + b.Text(u"vWeb") + b.Text(u"vURL") + std::string("\x01\x02", 2) + b.Word(1)) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const VLayoutWebView& web = WebAt(document, 0);
	EXPECT_EQ(web.GetRect(), (MacRect{ 10, 20, 210, 320 }));
	EXPECT_EQ(web.GetName().ToUTF8(), "Web");
	EXPECT_EQ(web.GetResizingOptions(), 10);
	EXPECT_EQ(web.GetVariable().ToUTF8(), "vWeb");
	EXPECT_EQ(web.GetURLVariable().ToUTF8(), "vURL");
	VLayoutPropertyValue value;
	web.GetProperty(180, value);
	EXPECT_EQ(value.fLong, 1);

	// Settings, as the program writes them, then a copy that reads back the same.
	auto& editable = const_cast<VLayoutWebView&>(web);
	bool relayout = false, refresh = false;
	VLayoutPropertyValue progress;
	progress.fKind = VLayoutPropertyValue::kString;
	progress.fString = VString("vProgress");
	ASSERT_TRUE(editable.SetProperty(541, progress, relayout, refresh));
	VLayoutPropertyValue engine = VLayoutPropertyValue::Boolean(true);
	ASSERT_TRUE(editable.SetProperty(563, engine, relayout, refresh));
	VLayoutPropertyValue access = VLayoutPropertyValue::Boolean(true);
	ASSERT_TRUE(editable.SetProperty(591, access, relayout, refresh));
	VLayoutPropertyValue event = VLayoutPropertyValue::Boolean(true);
	ASSERT_TRUE(editable.SetProperty(419, event, relayout, refresh)); // event 49
	WebData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	// "WBVW" reversed: the identifier is written as a little-endian long.
	EXPECT_NE(written.Bytes().find("WVBW"), std::string::npos);
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	const VLayoutWebView& copy = WebAt(second, 0);
	EXPECT_EQ(copy.GetRect(), web.GetRect());
	EXPECT_EQ(copy.GetProgressVariable().ToUTF8(), "vProgress");
	EXPECT_EQ(copy.GetWebEngine(), 1);
	EXPECT_TRUE(copy.AllowsMethodAccess());
	// Event 49 is bit 17 of the second word: 49 - 32 = 17.
	EXPECT_EQ(copy.GetEvents().fWords[1], 1u << 17);
	WebData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	// Compared with the first writing, not with the input, which may be big-endian and had no
	// settings chunk.
	EXPECT_EQ(again.Bytes(), written.Bytes());

	MemHandle form = nullptr;
	ASSERT_TRUE(second.BuildRuntimeFormRecord(written.fHandle, form));
	const ObjectDescriptionRecord* record = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fHeader.fKind, kRecordKindWebArea);
	EXPECT_EQ(record->fParts->fVariableName.ToUTF8(), "vWeb");
	EXPECT_EQ(record->fParts->GetEngineName().ToUTF8(), "!webk");
	ASSERT_TRUE(record->fParts->fBag);
	VString url;
	EXPECT_TRUE(record->fParts->fBag->GetString("url", url));
	EXPECT_EQ(url.ToUTF8(), "vURL");
	// The default is false, so a missing key fails here too.
	EXPECT_TRUE(record->fParts->fBag->GetBoolOrDefault("allowMethodAccess", false));
	// The record was reached through this form, so nothing may use it after this.
	DisposeFormHeaderRecord(form);
}

// The parameter is true for big-endian; the lambda turns it into the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(ByteOrders, WebOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

TEST(WebChunks, ShortChunkSettingsAndStates)
{
	WebBytes b(false);
	VLayoutWebView source(*FindLayoutObjectKind(MakeIFFID("WEBV")));
	// The name has to be set before the defaults, which derive the variables from it: "Area" gives
	// "Area_progress" and "Area_url".
	source.SetName(VString("Area"));
	source.ApplyNewObjectDefaults();
	EXPECT_EQ(source.GetProgressVariable().ToUTF8(), "Area_progress");
	EXPECT_EQ(source.GetURLVariable().ToUTF8(), "Area_url");
	// A chunk ending after its flags leaves the variables empty; the settings chunk after
	// it gives the URL and progress variables.
	WebData data(b.Form({ b.Chunk("WEBV", b.Rect(0, 0, 50, 50) + std::string("\x01W", 2) + std::string(1, '\0')), SettingsChunk(source) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const VLayoutWebView& web = WebAt(document, 0);
	EXPECT_TRUE(web.GetVariable().IsEmpty());
	EXPECT_EQ(web.GetURLVariable().ToUTF8(), "Area_url");
	EXPECT_EQ(web.GetProgressVariable().ToUTF8(), "Area_progress");
	// Method access is offered only with the integrated engine.
	EXPECT_EQ(web.HasProperty(591), -1);
	// 0 marks a property the object offers, -1 one it does not.
	EXPECT_EQ(web.HasProperty(534), 0);
	// A variable's count past the chunk is refused.
	WebData cut(b.Form({ b.Chunk("WEBV", b.Rect(0, 0, 50, 50) + std::string("\x01W", 2) + std::string(1, '\0') + b.Long(40)) }));
	// The count announces 40 units, 80 bytes, but the chunk ends right after it, so the whole form
	// fails to read.
	VLayoutDocument refused(nullptr, 0);
	EXPECT_FALSE(refused.ReadFormData(cut.fHandle, -1));
}

} // namespace
