// Static texts, group boxes and groups of stored forms: their chunks in both byte orders and
// character sets, older records, records, rotation, properties and group geometry.

#include "forms/layout/DrawingObject.h"
#include "forms/layout/GroupObject.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/TextObject.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "StoredFormBytes.h"
#include "platform/paint/VGraphicContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class TextFormBytes : public StoredFormBytes {
public:
	using StoredFormBytes::StoredFormBytes;
	// The version chunk's flags first.
	std::string Form(uint16_t inFlags, const std::vector<std::string>& inObjects) const { return StoredFormBytes::Form(inObjects, inFlags); }
	std::string Rect(int16_t inTop, int16_t inLeft, int16_t inBottom, int16_t inRight) const { return Word(inTop) + Word(inLeft) + Word(inBottom) + Word(inRight); }
	// inText: UTF-16 units (flag bit 0) or Mac bytes, already encoded.
	std::string Text(const char* inCode, const std::string& inRect, const std::string& inText, const std::string& inName, int16_t inBorder, int16_t inRotation) const
	{
		return Chunk(inCode, inRect + std::string(9, '\0') + Long(uint32_t(inText.size())) + inText + std::string(1, char(inName.size())) + inName + std::string(1, '\x02')
								 + Long(0) + Long(0) + Long(9) + Word(inBorder) + std::string("\x04\x01\x00\x00", 4) + Word(inRotation));
	}
	std::string Units(const std::u16string& inText) const
	{
		std::string out;
		for (char16_t unit : inText)
			out += Word(int16_t(unit));
		return out;
	}
};

using TextData = StoredFormData;

const TextObject& TextAt(const VLayoutDocument& inDocument, size_t inIndex)
{
	return dynamic_cast<const TextObject&>(*inDocument.GetPageList()->GetPage(1).at(inIndex));
}

class TextChunkOrders : public ::testing::TestWithParam<bool> {};

TEST_P(TextChunkOrders, UnicodeTextsReadAndWrittenBack)
{
	TextFormBytes b(GetParam());
	TextData data(b.Form(15, { b.Text("TEXT", b.Rect(10, 20, 30, 120), b.Units(u"Caf\u00e9 \u2713"), "Label", 1, 90),
								 b.Text("GRPB", b.Rect(40, 20, 90, 120), b.Units(u"Options"), "Frame", 0, 0) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const TextObject& text = TextAt(document, 0);
	EXPECT_EQ(text.GetText().ToUTF8(), "Caf\xC3\xA9 \xE2\x9C\x93");
	EXPECT_EQ(text.GetName().ToUTF8(), "Label");
	EXPECT_EQ(text.GetResizingOptions(), 2);
	EXPECT_EQ(text.GetLookCode(), 6);
	EXPECT_EQ(text.GetBorderStyle(), 1);
	EXPECT_EQ(text.GetLayer(), 4);
	EXPECT_EQ(text.GetRotation(), 90);
	const auto* box = dynamic_cast<const GroupBoxObj*>(&TextAt(document, 1));
	ASSERT_NE(box, nullptr);
	EXPECT_EQ(box->GetText().ToUTF8(), "Options");

	TextData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true)) << document.GetLastError();
	VLayoutDocument second(nullptr, 0);
	ASSERT_TRUE(second.ReadFormData(written.fHandle, -1));
	EXPECT_EQ(TextAt(second, 0).GetText(), text.GetText());
	EXPECT_EQ(TextAt(second, 0).GetRotation(), 90);
	EXPECT_EQ(TextAt(second, 0).GetLayer(), 4);
	EXPECT_EQ(TextAt(second, 1).GetName().ToUTF8(), "Frame");
	TextData again("");
	ASSERT_TRUE(second.WriteLayoutIFF(again.fHandle, true));
	EXPECT_EQ(again.Bytes(), written.Bytes());

	MemHandle form = nullptr;
	ASSERT_TRUE(second.BuildRuntimeFormRecord(written.fHandle, form));
	const ObjectDescriptionRecord* label = GetObjectRecord(GetFormPage(form, 1)->fFirst);
	ASSERT_NE(label, nullptr);
	EXPECT_EQ(label->fHeader.fKind, kRecordKindStaticText);
	EXPECT_EQ(label->fParts->fText, text.GetText());
	EXPECT_EQ(label->fTextAngle, 90);
	ASSERT_NE(label->fParts->fFontSpec, nullptr);
	EXPECT_EQ(GetObjectRecord(GetFormPage(form, 1)->fLast)->fHeader.fKind, kRecordKindGroupBox);
	DisposeFormHeaderRecord(form);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TextChunkOrders, ::testing::Values(false, true), [](const auto& inInfo) { return inInfo.param ? std::string("Big") : std::string("Little"); });

TEST(TextChunks, MacTextsCutChunksAndOlderRecords)
{
	// Without string flag bit 0: the text and the name in the Mac character set.
	TextFormBytes b(false);
	TextData mac(b.Form(8, { b.Text("TEXT", b.Rect(0, 0, 20, 80), "Caf\x8E", "N\x8E", 0, 0) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(mac.fHandle, -1));
	EXPECT_EQ(TextAt(document, 0).GetText().ToUTF8(), "Caf\xC3\xA9");
	EXPECT_EQ(TextAt(document, 0).GetName().ToUTF8(), "N\xC3\xA9");
	TextData written("");
	ASSERT_TRUE(document.WriteLayoutIFF(written.fHandle, true));
	EXPECT_NE(written.Bytes().find("Caf\x8E"), std::string::npos);

	// The chunk may end after the text; a text count past the chunk is refused.
	TextData cut(b.Form(15, { b.Chunk("TEXT", b.Rect(0, 0, 9, 9) + std::string(9, '\0') + b.Long(2) + b.Units(u"A")) }));
	VLayoutDocument short_(nullptr, 0);
	ASSERT_TRUE(short_.ReadFormData(cut.fHandle, -1));
	EXPECT_EQ(TextAt(short_, 0).GetText().ToUTF8(), "A");
	EXPECT_EQ(TextAt(short_, 0).GetName().ToUTF8(), "Text1");
	TextData past(b.Form(15, { b.Chunk("TEXT", b.Rect(0, 0, 9, 9) + std::string(9, '\0') + b.Long(400) + b.Units(u"A")) }));
	VLayoutDocument refused(nullptr, 0);
	EXPECT_FALSE(refused.ReadFormData(past.fHandle, -1));

	// An older record: the text's length at 28, the text padded to even.
	TextObject older(*FindLayoutObjectKind(MakeIFFID("TEXT")));
	std::vector<uint8_t> record(36, 0);
	record[0] = 5;
	record[6] = 50;
	record[20] = 14; // size
	record[22] = 11; // centred
	record[28] = 3;
	std::memcpy(record.data() + 30, "Abc", 3);
	EXPECT_EQ(older.ReadBinary(record.data(), 29), 30);
	EXPECT_EQ(older.ReadBinary(record.data(), 36), 34);
	EXPECT_EQ(older.GetText().ToUTF8(), "Abc");
	EXPECT_EQ(older.GetRect(), (MacRect{ 5, 0, 0, 50 }));
	EXPECT_EQ(older.GetFontSpec().fSize, 14);
	EXPECT_EQ(older.GetFontSpec().fJustification, 11);
}

// A static text's chunk cut after each of its bytes, in both orders and both character sets:
// cut inside a field it is refused, cut between fields it reads what it holds as the whole
// chunk does; the whole chunk with bytes after its fields, or with a long text, reads as well.
TEST(TextChunks, EveryCutReadsAsTheWholeChunk)
{
	for (bool big : { false, true }) {
		for (bool unicode : { true, false }) {
			SCOPED_TRACE(std::string(big ? "big" : "little") + (unicode ? " unicode" : " mac"));
			TextFormBytes b(big);
			const uint16_t flags = unicode ? 15 : 8;
			const std::string text = unicode ? b.Units(u"Caf\u00e9 \u2713") : std::string("Caf\x8E");
			const std::string name = unicode ? "Label" : "N\x8E";
			const std::string levels("\x04\x01\x01\x07", 4);
			const std::string body = b.Rect(10, 20, 30, 120) + std::string(9, '\0') + b.Long(uint32_t(text.size())) + text + std::string(1, char(name.size())) + name + std::string(1, '\x02') + b.Long(0) + b.Long(0) + b.Long(9) + b.Word(1) + levels + b.Word(90);
			const size_t textEnd = 21 + text.size(), nameEnd = textEnd + 1 + name.size(), sizingEnd = nameEnd + 1, fillsEnd = sizingEnd + 8, painterEnd = fillsEnd + 6, levelEnd = painterEnd + 4;
			ASSERT_EQ(body.size(), levelEnd + 2);

			TextData whole(b.Form(flags, { b.Chunk("TEXT", body) }));
			VLayoutDocument reference(nullptr, 0);
			ASSERT_TRUE(reference.ReadFormData(whole.fHandle, -1)) << reference.GetLastError();
			const TextObject& full = TextAt(reference, 0);
			EXPECT_EQ(full.GetText().ToUTF8(), unicode ? "Caf\xC3\xA9 \xE2\x9C\x93" : "Caf\xC3\xA9");
			EXPECT_EQ(full.GetName().ToUTF8(), unicode ? "Label" : "N\xC3\xA9");
			EXPECT_EQ(full.GetRect(), (MacRect{ 10, 20, 30, 120 }));
			EXPECT_EQ(full.GetResizingOptions(), 2);
			EXPECT_EQ(full.GetLookCode(), 6);
			EXPECT_EQ(full.GetBorderStyle(), 1);
			EXPECT_EQ(full.GetLayer(), 4);
			EXPECT_EQ(full.GetRotation(), 90);
			// The level bytes are written back as read (and the rotation in the program's order).
			TextData written("");
			ASSERT_TRUE(reference.WriteLayoutIFF(written.fHandle, true));
			EXPECT_NE(written.Bytes().find(levels + TextFormBytes(false).Word(90)), std::string::npos);

			TextData longer(b.Form(flags, { b.Chunk("TEXT", body + "xyz") }));
			VLayoutDocument extra(nullptr, 0);
			ASSERT_TRUE(extra.ReadFormData(longer.fHandle, -1));
			EXPECT_EQ(TextAt(extra, 0).GetText(), full.GetText());
			EXPECT_EQ(TextAt(extra, 0).GetName(), full.GetName());
			EXPECT_EQ(TextAt(extra, 0).GetRotation(), 90);

			for (size_t cut = 1; cut < body.size(); ++cut) {
				TextData data(b.Form(flags, { b.Chunk("TEXT", body.substr(0, cut)) }));
				VLayoutDocument document(nullptr, 0);
				const bool between = cut == textEnd || cut == nameEnd || cut == sizingEnd || cut == fillsEnd || cut == painterEnd || cut == levelEnd;
				if (!between) {
					EXPECT_FALSE(document.ReadFormData(data.fHandle, -1)) << cut;
					EXPECT_EQ(document.GetLastError(), kIFFChunkTooShort) << cut;
					continue;
				}
				ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << cut << " " << document.GetLastError();
				const TextObject& read = TextAt(document, 0);
				EXPECT_EQ(read.GetRect(), full.GetRect()) << cut;
				EXPECT_EQ(read.GetText(), full.GetText()) << cut;
				EXPECT_EQ(read.GetName().ToUTF8(), cut >= nameEnd ? full.GetName().ToUTF8() : std::string("Text1")) << cut;
				EXPECT_EQ(read.GetResizingOptions(), cut >= sizingEnd ? 2 : 0) << cut;
				EXPECT_EQ(read.GetLookCode(), cut >= painterEnd ? full.GetLookCode() : TextObject(*FindLayoutObjectKind(MakeIFFID("TEXT"))).GetLookCode()) << cut;
				EXPECT_EQ(read.GetLayer(), cut >= levelEnd ? 4 : 0) << cut;
				EXPECT_EQ(read.GetRotation(), 0) << cut;
			}
		}
	}
	// A text longer than the short ones is read too, in either order.
	for (bool big : { false, true }) {
		TextFormBytes b(big);
		const std::u16string units(70, u'\u00e9');
		TextData data(b.Form(15, { b.Text("TEXT", b.Rect(0, 0, 20, 80), b.Units(units), "Long", 0, 0) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1));
		EXPECT_EQ(TextAt(document, 0).GetText(), VString(units));
		EXPECT_EQ(TextAt(document, 0).GetName().ToUTF8(), "Long");
	}
}

TEST(TextProperties, RotationTransparencyAndFont)
{
	TextObject text(*FindLayoutObjectKind(MakeIFFID("TEXT")));
	text.SetRect({ 100, 10, 120, 110 });
	bool relayout = false, refresh = false;
	// A wide text turned to 90 degrees becomes tall, its bottom kept; turned back, wide again.
	VLayoutPropertyValue quarter = VLayoutPropertyValue::Choice(2);
	ASSERT_TRUE(text.SetProperty(592, quarter, relayout, refresh));
	EXPECT_TRUE(relayout);
	EXPECT_EQ(text.GetRect(), (MacRect{ 20, 10, 120, 30 }));
	VLayoutPropertyValue none = VLayoutPropertyValue::Choice(1);
	ASSERT_TRUE(text.SetProperty(592, none, relayout, refresh));
	EXPECT_EQ(text.GetRect(), (MacRect{ 100, 10, 120, 110 }));

	VLayoutPropertyValue opaque = VLayoutPropertyValue::Boolean(false);
	ASSERT_TRUE(text.SetProperty(227, opaque, relayout, refresh));
	EXPECT_EQ(text.GetDrawingSpec().GetFillMode(), 1);
	VLayoutPropertyValue centre = VLayoutPropertyValue::Choice(3);
	ASSERT_TRUE(text.SetProperty(237, centre, relayout, refresh));
	EXPECT_EQ(text.GetFontSpec().fJustification, 11);
	VLayoutPropertyValue bold = VLayoutPropertyValue::Boolean(true);
	ASSERT_TRUE(text.SetProperty(233, bold, relayout, refresh));
	VLayoutPropertyValue answer;
	text.GetProperty(233, answer);
	EXPECT_TRUE(answer.fBoolean);
	text.GetFontSpec().SetStyleSheet(3);
	VLayoutPropertyValue size = VLayoutPropertyValue::Long(18);
	ASSERT_TRUE(text.SetProperty(232, size, relayout, refresh));
	EXPECT_EQ(text.GetFontSpec().fSize, 18);
	EXPECT_EQ(text.GetFontSpec().fStyleSheet, -1); // an explicit size ends the style sheet
	VLayoutPropertyValue words;
	words.fKind = VLayoutPropertyValue::kString;
	words.fString = VString("Total");
	ASSERT_TRUE(text.SetProperty(242, words, relayout, refresh));
	text.GetProperty(242, answer);
	EXPECT_EQ(answer.fString.ToUTF8(), "Total");
}

TEST(TextDrawing, TransparentEmptyTextDrawsOnlyItsBorder)
{
	VRecordingGraphicContext context;
	TextObject text(*FindLayoutObjectKind(MakeIFFID("TEXT")));
	text.SetRect({ 0, 0, 20, 40 });
	text.SetTransparent(true);
	text.SetBorderStyle(1);
	text.Draw(context, 0, 0);
	ASSERT_EQ(context.GetCalls().size(), 1u);
	EXPECT_EQ(context.GetCalls()[0].fOperation, "FrameRect");
	context.ClearCalls();
	text.SetText(VString("Hi"));
	text.SetTransparent(false);
	text.Draw(context, 0, 0);
	ASSERT_EQ(context.GetCalls().size(), 3u);
	EXPECT_EQ(context.GetCalls()[0].fOperation, "FillRect");
	EXPECT_EQ(context.GetCalls()[1].fOperation, "DrawText");
	EXPECT_EQ(context.GetCalls()[1].fText, "Hi");
}

TEST(GroupObjects, PropertiesSpreadToTheMembers)
{
	auto group = std::make_unique<GroupObject>(*FindLayoutObjectKind(MakeIFFID("GRUP")));
	LayoutObjectChain inner;
	inner.push_back(NewLayoutObjectForChunk(MakeIFFID("OVAL")));
	inner.back()->SetRect({ 40, 60, 60, 110 });
	auto nested = std::make_unique<GroupObject>(*FindLayoutObjectKind(MakeIFFID("GRUP")));
	nested->AdoptMembers(std::move(inner));
	nested->RecomputeBounds();
	LayoutObjectChain members;
	members.push_back(NewLayoutObjectForChunk(MakeIFFID("RECT")));
	members.back()->SetRect({ 10, 10, 30, 60 });
	members.push_back(std::move(nested));
	group->AdoptMembers(std::move(members));
	group->RecomputeBounds();
	LayoutObject& rect = *group->GetMembers()[0];
	LayoutObject& oval = *group->GetMembers()[1]->GetMembers()[0];
	bool relayout = false, refresh = false;

	// 210: every member's left, the nested group's member too, then the group's own.
	VLayoutPropertyValue left = VLayoutPropertyValue::Long(5);
	ASSERT_TRUE(group->SetProperty(210, left, relayout, refresh));
	EXPECT_TRUE(relayout && refresh);
	EXPECT_EQ(rect.GetRect(), (MacRect{ 10, 5, 30, 55 }));
	EXPECT_EQ(oval.GetRect(), (MacRect{ 40, 5, 60, 55 }));
	EXPECT_EQ(group->GetRect(), (MacRect{ 10, 5, 60, 55 }));
	// 214: each member 100 wide, then the group 100 wide.
	VLayoutPropertyValue width = VLayoutPropertyValue::Long(100);
	ASSERT_TRUE(group->SetProperty(214, width, relayout, refresh));
	EXPECT_EQ(rect.GetRect(), (MacRect{ 10, 5, 30, 105 }));
	EXPECT_EQ(oval.GetRect(), (MacRect{ 40, 5, 60, 105 }));
	EXPECT_EQ(group->GetRect(), (MacRect{ 10, 5, 60, 105 }));
	// 213 not below the top is refused by the members and the group alike.
	VLayoutPropertyValue bottom = VLayoutPropertyValue::Long(10);
	EXPECT_FALSE(group->SetProperty(213, bottom, relayout, refresh));
	EXPECT_EQ(group->GetRect(), (MacRect{ 10, 5, 60, 105 }));
	// 213 past the top: the members get it, then the group maps them into its new height.
	VLayoutPropertyValue lower = VLayoutPropertyValue::Long(90);
	ASSERT_TRUE(group->SetProperty(213, lower, relayout, refresh));
	EXPECT_EQ(group->GetRect(), (MacRect{ 10, 5, 90, 105 }));
	EXPECT_EQ(rect.GetRect().fBottom, 90);
	EXPECT_EQ(oval.GetRect(), (MacRect{ 40, 5, 90, 105 }));
	// Another property goes to every member and the group.
	VLayoutPropertyValue grow = VLayoutPropertyValue::Long(2);
	ASSERT_TRUE(group->SetProperty(216, grow, relayout, refresh));
	EXPECT_EQ(rect.GetResizingOptions() & kResizeGrowH, kResizeGrowH);
	EXPECT_EQ(oval.GetResizingOptions() & kResizeGrowH, kResizeGrowH);
	EXPECT_EQ(group->GetResizingOptions() & kResizeGrowH, kResizeGrowH);
	// 221 is the group's own and stays off the members.
	VLayoutPropertyValue border = VLayoutPropertyValue::Long(3);
	const int32_t rectBorder = rect.GetBorderStyle();
	EXPECT_TRUE(group->SetProperty(221, border, relayout, refresh));
	EXPECT_EQ(rect.GetBorderStyle(), rectBorder);
}

TEST(GroupObjects, ResizeMoveAndMemberlessWriting)
{
	auto group = std::make_unique<GroupObject>(*FindLayoutObjectKind(MakeIFFID("GRUP")));
	LayoutObjectChain members;
	members.push_back(NewLayoutObjectForChunk(MakeIFFID("RECT")));
	members.back()->SetRect({ 10, 10, 30, 60 });
	members.push_back(NewLayoutObjectForChunk(MakeIFFID("OVAL")));
	members.back()->SetRect({ 40, 60, 60, 110 });
	group->AdoptMembers(std::move(members));
	group->RecomputeBounds();
	EXPECT_EQ(group->GetRect(), (MacRect{ 10, 10, 60, 110 }));
	// 100 by 50 to 200 by 50: left offsets and widths double, tops and heights stay.
	group->ResizeTo({ 10, 10, 60, 210 });
	EXPECT_EQ(group->GetMembers()[0]->GetRect(), (MacRect{ 10, 10, 30, 110 }));
	EXPECT_EQ(group->GetMembers()[1]->GetRect(), (MacRect{ 40, 110, 60, 210 }));
	// The same size moves every member by the displacement.
	group->ResizeTo({ 15, 20, 65, 220 });
	EXPECT_EQ(group->GetMembers()[0]->GetRect(), (MacRect{ 15, 20, 35, 120 }));
	EXPECT_EQ(group->GetMembers()[1]->GetRect(), (MacRect{ 45, 120, 65, 220 }));

	group->SetLevel(4);
	EXPECT_EQ(group->GetMembers()[1]->GetLayer(), 4);
	group->SetLevel(12);
	EXPECT_EQ(group->GetLayer(), 4);
	EXPECT_EQ(group->HasProperty(221), 0);

	MemHandle record = group->BuildRuntimeObject();
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(GetRecordHeader(record)->fKind, kRecordKindGroup);
	DisposeDescriptionRecord(record);

	// A group without members writes no chunk.
	GroupObject empty(*FindLayoutObjectKind(MakeIFFID("GRUP")));
	TextData out("");
	IFFContext root;
	ASSERT_EQ(IFFOpenHandleRoot(out.fHandle, 0, true, root), 0);
	LayoutSpecWriter specs;
	EXPECT_EQ(empty.WriteIFF(root, specs), 0);
	EXPECT_EQ(IFFCloseRoot(root), 0);
	EXPECT_EQ(GetMemHandleSize(out.fHandle), 0);
}

} // namespace

#include "platform/paint/VImage.h"

namespace {

// A group box's title band: the box's top, 7 in from each side, a line of its font high; the
// frame runs through the band's middle, the band is white where the title stands.
TEST(TextDrawing, GroupBoxTitleBand)
{
	TextFormBytes b(false);
	TextData data(b.Form(15, { b.Text("GRPB", b.Rect(10, 10, 90, 210), b.Units(u"Options"), "Frame", 0, 0) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	const auto& box = dynamic_cast<const GroupBoxObj&>(TextAt(document, 0));
	MacRect band{};
	box.GetTitleRect(band);
	EXPECT_EQ(band.fTop, 10);
	EXPECT_EQ(band.fLeft, 17);
	EXPECT_EQ(band.fRight, 203);
	const int32_t line = band.fBottom - band.fTop;
	ASSERT_GE(line, 8) << "a line of a 12-point font";
	ASSERT_LE(line, 30);
	VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
	ASSERT_TRUE(picture);
	ASSERT_GE(picture->GetHeight(), 90);
	// Left of the band, the frame's top edge: its dark row at the band's middle.
	int32_t row = -1;
	for (int32_t y = 10; y < 10 + line && row < 0; ++y) {
		const auto pixel = picture->GetPixel(12, y);
		if (pixel.fAlpha > 0x80 && pixel.fRed < 0x80)
			row = y;
	}
	ASSERT_GE(row, 0) << "no frame left of the title";
	EXPECT_NEAR(row, 10 + line / 2.0, 1.0);
	// Inside the band, past the title's first letter, the frame is covered.
	for (int32_t y = 10; y < 10 + line; ++y) {
		const auto pixel = picture->GetPixel(17, y);
		EXPECT_FALSE(pixel.fAlpha > 0x80 && pixel.fRed < 0x80) << "the frame under the title at " << y;
	}
}

} // namespace

#include "LocalizedHost.h"

namespace {

// The right edge of what is drawn dark in the band of rows.
int32_t RightmostDark(const VImage& inPicture, int32_t inTop, int32_t inBottom)
{
	int32_t right = -1;
	for (int32_t y = inTop; y < inBottom && y < inPicture.GetHeight(); ++y)
		for (int32_t x = 0; x < inPicture.GetWidth(); ++x)
			if (const auto pixel = inPicture.GetPixel(x, y); pixel.fAlpha > 0x80 && pixel.fRed < 0x80)
				right = std::max(right, x);
	return right;
}

// What texts and group boxes show: their text, but in display mode 1 (of the outermost
// document) their text resolved as a localizable reference; a text naming no localized text,
// and any text without a localization, shows as it is stored. "<?" texts are evaluated only
// in a process, so here they stay.
TEST(TextDrawing, DisplayedTextByDisplayMode)
{
	TextFormBytes b(false);
	const struct {
		const char* fText;
		const char* fName;
		const char* fLocalized; // in mode 1
	} kCases[] = {
		{ ":xliff:Hello", "T", "Hello" },
		{ ":12,2", "T", "two" },
		{ ":xliff:Missing", "T", ":xliff:Missing" },
		{ "Title", "Button1", "OK button" },
		{ "Title", "Other", "Title" },
		{ "<?[Items]ID>", "T", "<?[Items]ID>" },
	};
	for (const char* kind : { "TEXT", "GRPB" }) {
		for (const auto& test : kCases) {
			SCOPED_TRACE(std::string(kind) + " " + test.fText);
			std::u16string units;
			for (const char* c = test.fText; *c; ++c)
				units.push_back(char16_t(*c));
			TextData data(b.Form(15, { b.Text(kind, b.Rect(10, 10, 40, 300), b.Units(units), test.fName, 0, 0) }));
			VLayoutDocument document(nullptr, 0);
			ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
			document.SetDisplayText(VString("Form1"));
			const TextObject& text = TextAt(document, 0);
			std::vector<std::string> shown;
			{
				LocalizedHostDatabase host;
				for (int32_t mode : { 0, 1, 2 }) {
					document.SetDisplayMode(mode);
					shown.push_back(text.GetDisplayedText().ToUTF8());
				}
			}
			EXPECT_EQ(shown, (std::vector<std::string>{ test.fText, test.fLocalized, test.fText }));
			EXPECT_EQ(text.GetDisplayedText().ToUTF8(), test.fText) << "without a localization";
		}
	}
	// Drawn as shown: the localized text ends where the same text stored as it is does.
	auto rightEdge = [&](const char* inText, int32_t inMode) {
		std::u16string units;
		for (const char* c = inText; *c; ++c)
			units.push_back(char16_t(*c));
		TextData data(b.Form(15, { b.Text("TEXT", b.Rect(10, 10, 40, 300), b.Units(units), "T", 0, 0), b.Text("GRPB", b.Rect(50, 10, 100, 300), b.Units(units), "G", 0, 0) }));
		VLayoutDocument document(nullptr, 0);
		EXPECT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		document.SetDisplayMode(inMode);
		LocalizedHostDatabase host;
		VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
		return picture ? std::make_pair(RightmostDark(*picture, 10, 40), RightmostDark(*picture, 50, 60)) : std::make_pair(-1, -1);
	};
	const auto localized = rightEdge(":xliff:Hello", 1), plain = rightEdge("Hello", 0), stored = rightEdge(":xliff:Hello", 0);
	EXPECT_GT(plain.first, 10);
	EXPECT_EQ(localized, plain);
	EXPECT_GT(stored.first, plain.first + 10) << "the reference drawn as it is stored";
}

// A turned text draws its letters across the rectangle's height: its ink is taller than
// wide at 90 and 270 degrees, wider than tall unturned and at 180.
TEST(TextDrawing, TurnedTextsDrawAcross)
{
	TextFormBytes b(false);
	for (const int16_t rotation : { 0, 90, 180, 270 }) {
		SCOPED_TRACE(rotation);
		const bool across = rotation == 90 || rotation == 270;
		const std::string rect = across ? b.Rect(10, 10, 210, 40) : b.Rect(10, 10, 40, 210);
		TextData data(b.Form(15, { b.Text("TEXT", rect, b.Units(u"Turned text"), "T", 0, rotation) }));
		VLayoutDocument document(nullptr, 0);
		ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
		ASSERT_EQ(TextAt(document, 0).GetRotation(), rotation);
		VRefPtr<VImage> picture = document.RenderPicture(false, 1, true, true, nullptr, 0);
		ASSERT_TRUE(picture);
		int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
		for (int32_t y = 0; y < picture->GetHeight(); ++y)
			for (int32_t x = 0; x < picture->GetWidth(); ++x)
				if (const auto pixel = picture->GetPixel(x, y); pixel.fAlpha > 0x80 && pixel.fRed < 0x80) {
					left = std::min(left, x);
					right = std::max(right, x);
					top = std::min(top, y);
					bottom = std::max(bottom, y);
				}
		ASSERT_GE(right, 0) << "nothing drawn";
		EXPECT_EQ(bottom - top > right - left, across) << left << "," << top << " to " << right << "," << bottom;
		EXPECT_GE(left, 10);
		EXPECT_GE(top, 10);
	}
}

// A document shown as a subform shows its objects in the display mode of the outermost
// document hosting it.
TEST(TextDrawing, HostedDocumentsTakeTheOutermostDisplayMode)
{
	TextFormBytes b(false);
	const std::string form = b.Form(15, { b.Text("TEXT", b.Rect(10, 10, 40, 300), b.Units(u":xliff:Hello"), "T", 0, 0) });
	TextData first(form), second(form), third(form);
	VLayoutDocument host(nullptr, 1);
	host.SetFormDataSource([&](int32_t inNumber) -> MemHandle { return inNumber == 1 ? first.fHandle : inNumber == 2 ? second.fHandle : third.fHandle; });
	ASSERT_TRUE(host.ReadForm(-1));
	std::unique_ptr<VLayoutDocument> hosted = host.ReadHostedForm(2);
	ASSERT_TRUE(hosted);
	std::unique_ptr<VLayoutDocument> inner = hosted->ReadHostedForm(3);
	ASSERT_TRUE(inner);
	inner->SetDisplayMode(2);
	hosted->SetDisplayMode(2);
	host.SetDisplayMode(1);
	EXPECT_EQ(hosted->GetDisplayMode(), 1);
	EXPECT_EQ(inner->GetDisplayMode(), 1);
	LocalizedHostDatabase localization;
	EXPECT_EQ(TextAt(*inner, 0).GetDisplayedText().ToUTF8(), "Hello");
}

} // namespace

#include "runtime/RuntimeTestSupport.h"
#include "forms/layout/VLayoutObjectFontSpec.h"

namespace {

// A text's style (230) and font name (231): a theme's name set makes the theme font, read back
// by its name; a font name set leaves the theme; a name of no style sheet or theme is refused.
class TextStyles : public RuntimeServicesTest {};

TEST_F(TextStyles, StyleAndFontName)
{
	TextFormBytes b(false);
	TextData data(b.Form(15, { b.Text("TEXT", b.Rect(10, 20, 30, 120), b.Units(u"Label"), "Label", 0, 0) }));
	VLayoutDocument document(nullptr, 0);
	ASSERT_TRUE(document.ReadFormData(data.fHandle, -1)) << document.GetLastError();
	auto& text = const_cast<TextObject&>(TextAt(document, 0));
	auto get = [&](int32_t inNumber) {
		VLayoutPropertyValue value;
		text.GetProperty(inNumber, value);
		return value.fString.ToUTF8();
	};
	auto set = [&](int32_t inNumber, const std::string& inText) {
		VLayoutPropertyValue value;
		value.fKind = VLayoutPropertyValue::kString;
		value.fString.FromUTF8(inText);
		bool relayout = false, refresh = false;
		return text.SetProperty(inNumber, value, relayout, refresh);
	};
	EXPECT_EQ(get(230), "") << "the object's own font";
	for (sLONG theme = 1; theme <= 3; ++theme) {
		const std::string name = GetAutomaticStyleName(theme).ToUTF8();
		ASSERT_FALSE(name.empty());
		EXPECT_TRUE(set(230, name)) << name;
		EXPECT_EQ(text.GetFontSpec().fTheme, theme);
		EXPECT_EQ(get(230), name);
	}
	EXPECT_FALSE(set(230, "No such style")) << "neither a style sheet nor a theme";
	EXPECT_EQ(text.GetFontSpec().fTheme, 3) << "a refused name changes nothing";
	EXPECT_TRUE(set(231, "DejaVu Serif"));
	EXPECT_EQ(get(231), "DejaVu Serif");
	EXPECT_EQ(get(230), "") << "the font's own again";
	EXPECT_FALSE(text.GetFontSpec().HasTheme());
	EXPECT_FALSE(set(231, ""));
	EXPECT_EQ(get(231), "DejaVu Serif");
}

} // namespace
