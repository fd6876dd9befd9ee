// Font and drawing specs: their bags, their chunks and the older records.

#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/LegacyColors.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "platform/base/VValueBag.h"
#include "resources/VStyleSheetManager.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// Lists attributes first, then the names of sub-elements, so comparing with a fixed list also
// catches an element or an attribute that should have been left out. Both indexes of a bag start
// at 1.
std::vector<std::string> AttributeNames(const VValueBag& inBag)
{
	std::vector<std::string> names;
	for (VIndex i = 1; i <= inBag.GetAttributesCount(); ++i) {
		VString name;
		inBag.GetNthAttribute(i, &name);
		names.push_back(name.ToUTF8());
	}
	for (VIndex i = 1; i <= inBag.GetElementNamesCount(); ++i) {
		VString name;
		inBag.GetNthElementName(i, &name);
		names.push_back(name.ToUTF8());
	}
	return names;
}

using Names = std::vector<std::string>;

// A specification stores little more than what differs from its defaults, so loading has to put
// the default back for whatever the bag does not name.
TEST(LayoutSpecBags, WhatEachSpecificationStores)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	VLayoutObjectFontSpec().SaveToBag(*bag, kind);
	EXPECT_EQ(kind.ToUTF8(), "LayoutObjectFontSpec");
	EXPECT_EQ(AttributeNames(*bag), (Names{ "version", "font_name", "font_id" }));
	// The fallback of -5 differs from the stored 0, so a missing attribute cannot pass for a
	// stored one.
	EXPECT_EQ(bag->GetLongOrDefault("font_id", -5), 0);
	// Starts from values unlike the defaults: the bag holds only the version, name and number, and
	// equality afterwards shows that loading reset the others.
	VLayoutObjectFontSpec back("x", 40, 1, 8, 3, 2);
	back.LoadFromBag(bag.Get());
	EXPECT_EQ(back, VLayoutObjectFontSpec());

	VLayoutObjectFontSpec styled;
	styled.fName = "Times";
	styled.SetStyleSheet(4);
	styled.fFace = 0x0F; // bit 8 is dropped on reading
	// A fresh bag for each case, because names left from the one before would turn up in the list.
	bag.Adopt(new VValueBag);
	styled.SaveToBag(*bag, kind);
	// With a style sheet neither the font's name nor its number is stored, though fName was set to
	// Times: the sheet's number stands for both.
	EXPECT_EQ(AttributeNames(*bag), (Names{ "version", "font_stylesheet", "font_face" }));
	back.LoadFromBag(bag.Get());
	EXPECT_EQ(back.fFace, 7);
	EXPECT_EQ(back.fStyleSheet, 4);

	bag.Adopt(new VValueBag);
	(void)VLayoutObjectDrawingSpec().SaveToBag(*bag, kind);
	EXPECT_EQ(kind.ToUTF8(), "LayoutObjectDrawingSpec");
	// The dash index and the two colours are stored even at their defaults; width, modes and
	// corner radius are not.
	EXPECT_EQ(AttributeNames(*bag), (Names{ "line_dashindex", "line_color", "fill_color" }));

	VLayoutObjectDrawingSpec loaded;
	// Both colours are moved off their defaults first, so that black and white after the load can
	// only come from loading the empty bag.
	loaded.SetLineColor(VQzColor(kColorCodeTransparent, 0x12345678));
	loaded.SetFillColor(VQzColor(-3, 0x12345678));
	VRefPtr<VValueBag> empty(new VValueBag, false);
	(void)loaded.LoadFromBag(*empty);
	EXPECT_EQ(loaded.GetLineColor(), VQzColor::Black());
	EXPECT_EQ(loaded.GetFillColor(), VQzColor::White());
	EXPECT_EQ(loaded.GetDashIndex(), 0); // a bag without the index reads as 0
	// Unlike the dash index, a radius missing from the bag reads as 5, not 0.
	EXPECT_EQ(loaded.GetCornerRadius(), 5);
}

// The effective mode is worked out on each call from the stored mode and the colour's code. A
// transparent code gives 0 whatever mode is set, here 3 for the line and 2 for the fill, even
// though the colours beside it are black and white.
TEST(LayoutSpecBags, EffectiveModesOfTransparentColours)
{
	VLayoutObjectDrawingSpec spec;
	spec.SetLineMode(3);
	spec.SetFillMode(2);
	EXPECT_EQ(spec.GetEffectiveLineMode(), 3);
	spec.SetLineColor(VQzColor(kColorCodeTransparent, kRGBABlack));
	spec.SetFillColor(VQzColor(kColorCodeTransparent, kRGBAWhite));
	EXPECT_EQ(spec.GetEffectiveLineMode(), 0);
	EXPECT_EQ(spec.GetEffectiveFillMode(), 0);
}

// Chunk IDs of a stream written by the routine given.
template <class Write>
std::vector<int32_t> WrittenChunks(Write inWrite)
{
	// The stream is built in an empty handle, then opened again for reading. The group's size is
	// unknown at the start, so the group must be ended before the root is closed. The checks are
	// EXPECT because ASSERT needs a function returning void, and this one returns the list.
	MemHandle h = NewMemHandle(0);
	IFFContext root, group;
	EXPECT_EQ(IFFOpenHandleRoot(h, 0, true, root), 0);
	EXPECT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("LAYO"), group), 0);
	inWrite(group);
	EXPECT_EQ(IFFEndGroup(group), 0);
	EXPECT_EQ(IFFCloseRoot(root), 0);
	std::vector<int32_t> ids;
	EXPECT_EQ(IFFOpenHandleRoot(h, 0, false, root), 0);
	EXPECT_EQ(IFFNextChunk(root), kIFF_FORM);
	EXPECT_EQ(IFFOpenReadGroup(root, group), 0);
	// A chunk ID is a positive number; the first result that is not one ends the list.
	for (int32_t id = IFFNextChunk(group); id > 0; id = IFFNextChunk(group))
		ids.push_back(id);
	(void)IFFCloseRoot(root);
	// The handle goes only after the root reading from it is closed.
	DisposeMemHandle(h);
	return ids;
}

// The writer remembers the last specification it wrote and skips an equal one, which is sound only
// because a reader carries the last chunk's values on to the objects that follow.
TEST(LayoutSpecChunks, WrittenOnlyWhenTheyChange)
{
	VLayoutObjectDrawingSpec red;
	red.SetLineColor(VQzColor(kColorCodePlain, 0xFF0000FF));
	LayoutSpecWriter writer;
	// Red is written, the second red is skipped, and the default is written because it differs
	// from the red before it: two chunks from three calls.
	EXPECT_EQ(WrittenChunks([&](IFFContext& c) {
		EXPECT_EQ(WriteDrawingSpecChunk(writer, false, red, c), 0);
		EXPECT_EQ(WriteDrawingSpecChunk(writer, false, red, c), 0);
		EXPECT_EQ(WriteDrawingSpecChunk(writer, false, VLayoutObjectDrawingSpec(), c), 0);
	}), (std::vector<int32_t>{ kIFF_draw, kIFF_draw }));
	// With the flag set the comparison is passed over, so two equal specifications give two
	// chunks.
	LayoutSpecWriter forced;
	EXPECT_EQ(WrittenChunks([&](IFFContext& c) {
		EXPECT_EQ(WriteDrawingSpecChunk(forced, true, red, c), 0);
		EXPECT_EQ(WriteDrawingSpecChunk(forced, true, red, c), 0);
	}), (std::vector<int32_t>{ kIFF_draw, kIFF_draw }));

	VLayoutObjectFontSpec themed;
	themed.SetFont(2);
	themed.fLineHeight = GetDefaultThemeLineHeight(); // as its object reports it
	VLayoutObjectFontSpec sheet;
	sheet.SetStyleSheet(3);
	LayoutSpecWriter fonts;
	// Five calls, two chunks: a new writer already counts the default as written, the themed font
	// and the style sheet are each written once, and their repeats are skipped.
	EXPECT_EQ(WrittenChunks([&](IFFContext& c) {
		EXPECT_EQ(WriteFontSpecChunk(fonts, false, VLayoutObjectFontSpec(), c, nullptr), 0); // the default: nothing
		EXPECT_EQ(WriteFontSpecChunk(fonts, false, themed, c, nullptr), 0);
		EXPECT_EQ(WriteFontSpecChunk(fonts, false, themed, c, nullptr), 0);
		EXPECT_EQ(WriteFontSpecChunk(fonts, false, sheet, c, nullptr), 0);
		EXPECT_EQ(WriteFontSpecChunk(fonts, false, sheet, c, nullptr), 0);
	}), (std::vector<int32_t>{ kIFF_font, kIFF_font }));
	// What was written last is what the next call is compared with.
	EXPECT_EQ(fonts.fLastFont.fStyleSheet, 3);
}

// A stream holding one chunk of the given ID and body inside a FORM, positioned on it.
struct OneChunk {
	// Writes the stream through local contexts, then reads it through the members, which have to
	// outlive the constructor because the readers under test go on from fGroup. The destructor
	// disposes of the handle, so a copy of this object would dispose of it twice.
	OneChunk(int32_t inID, const std::vector<uint8_t>& inBody)
	{
		fHandle = NewMemHandle(0);
		IFFContext root, group;
		EXPECT_EQ(IFFOpenHandleRoot(fHandle, 0, true, root), 0);
		EXPECT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("LAYO"), group), 0);
		EXPECT_EQ(IFFPutChunk(group, inID, int32_t(inBody.size()), inBody.data()), 0);
		EXPECT_EQ(IFFEndGroup(group), 0);
		EXPECT_EQ(IFFCloseRoot(root), 0);
		EXPECT_EQ(IFFOpenHandleRoot(fHandle, 0, false, fRoot), 0);
		EXPECT_EQ(IFFNextChunk(fRoot), kIFF_FORM);
		EXPECT_EQ(IFFOpenReadGroup(fRoot, fGroup), 0);
		EXPECT_EQ(IFFNextChunk(fGroup), inID);
	}
	// The root is closed before its handle is disposed of. The result is ignored, as a test may
	// leave the chunk half read.
	~OneChunk()
	{
		(void)IFFCloseRoot(fRoot);
		DisposeMemHandle(fHandle);
	}
	MemHandle fHandle;
	IFFContext fRoot, fGroup;
};

// The body is 8 bytes of fill pattern, 8 of line pattern, 4 of width, the colours and 4 of flags.
// Colours take two 4-byte values or two 2-byte numbers, so it is 32 or 28 bytes long, and in the
// short form the numbers stand at offsets 20 and 22. 262 is 0x0106, stored as 06 01.
std::vector<uint8_t> LegacyDrawBody(bool inRGB, uint8_t inFillPattern)
{
	std::vector<uint8_t> body(8, inFillPattern);
	body.insert(body.end(), 8, 0xFF); // solid line
	body.insert(body.end(), { 3, 0, 0, 0 }); // width 3
	if (inRGB)
		body.insert(body.end(), { 0x00, 0x00, 0xFF, 0x00, /* 0x00FF0000 */ 0xFF, 0x00, 0xFF, 0xFF /* 0xFFFF00FF */ });
	else
		body.insert(body.end(), { 205, 0, 0x06, 0x01 }); // red 205, the palette's blue 262
	body.insert(body.end(), { 1, 1, 0, 0 }); // fill, line, no hairline, pad
	return body;
}

// Both forms come under the same ID and the reader is given no flag; what sets them apart is the
// length, 32 or 28.
TEST(LayoutSpecChunks, OlderDrawingRecords)
{
	struct Case {
		bool fRGB;
		size_t fSize;
		uint32_t fLine, fFill;
	};
	// Stored 0x00FF0000 becomes 0xFF0000FF, as the specification keeps red in the top byte and
	// alpha in the lowest. The second stored value, 0xFFFF00FF, has a top byte of 0xFF and reads
	// as white, not as the colour in its lower three bytes.
	for (const Case& c : { Case{ true, 32, 0xFF0000FF, 0xFFFFFFFF }, Case{ false, 28, 0xFF0000FF, 0x0000FFFF } }) {
		std::vector<uint8_t> body = LegacyDrawBody(c.fRGB, 0x00);
		ASSERT_EQ(body.size(), c.fSize);
		OneChunk chunk(kIFF_DRAW, body);
		LayoutSpecReader reader;
		ASSERT_EQ(ReadLegacyDrawingChunk(reader, chunk.fGroup), 0);
		EXPECT_EQ(reader.fDrawing.GetLineColor().GetRGBA(), c.fLine) << c.fSize;
		EXPECT_EQ(reader.fDrawing.GetFillColor().GetRGBA(), c.fFill) << c.fSize;
		EXPECT_EQ(reader.fDrawing.GetLineWidth(), 3);
		EXPECT_EQ(reader.fDrawing.GetLineMode(), 1);
		EXPECT_EQ(reader.fDrawing.GetFillMode(), 1);
	}
	// A black fill pattern fills in the line colour: mode 2, which becomes mode 1 with the
	// line colour as fill.
	OneChunk black(kIFF_DRAW, LegacyDrawBody(true, 0xFF));
	LayoutSpecReader reader;
	ASSERT_EQ(ReadLegacyDrawingChunk(reader, black.fGroup), 0);
	EXPECT_EQ(reader.fDrawing.GetFillMode(), 2);
	VLayoutObjectDrawingSpec drawn;
	// The result goes into drawn and leaves the reader's own specification in mode 2, so the
	// second call starts from the same state. With false the fill takes the line's red; with true
	// it keeps its own white, and the mode becomes 1 either way.
	reader.fDrawing.GetDrawingSpec(drawn, false);
	EXPECT_EQ(drawn.GetFillMode(), 1);
	EXPECT_EQ(drawn.GetFillColor().GetRGBA(), 0xFF0000FFu);
	reader.fDrawing.GetDrawingSpec(drawn, true);
	EXPECT_EQ(drawn.GetFillMode(), 1);
	EXPECT_EQ(drawn.GetFillColor().GetRGBA(), 0xFFFFFFFFu);

	std::vector<uint8_t> body = LegacyDrawBody(false, 0);
	// 20 bytes end just after the width, before the first colour number.
	body.resize(20);
	OneChunk cut(kIFF_DRAW, body);
	EXPECT_EQ(ReadLegacyDrawingChunk(reader, cut.fGroup), kIFFChunkTooShort);
}

// Every older record maps its colour numbers the one way: 0 to 7 the basic colours, 1000 and
// 1001 the automatic ones, from 256 the palette, and the older constants 30, 69, 137 and 205.
// A "DRAW" chunk and a shape's record give their two numbers as they are; a static text's
// record, as fields and variables, exchanges a background's 0 and 1.
TEST(LegacyColors, OneMappingForEveryOlderRecord)
{
	// fLine and fFill are what the drawing chunk and the shape give; fFillOfPair is what the
	// static text gives for the same background, and differs only in the rows where that
	// background is 0 or 1.
	struct Case {
		int16_t fForeground, fBackground;
		sLONG fLine, fFill, fFillOfPair;
	};
	// From 256 on a number is a palette entry plus 256: 262 is entry 6, 300 is entry 44. 9000 lies
	// past the palette and is held at entry 255, and 8, which belongs to none of the groups, gives
	// that entry as well. The automatic 1000 and 1001 become the negative values -1 and -2.
	const Case cases[] = {
		{ 0, 0, 0x000000, 0x000000, 0xFFFFFF },
		{ 1, 1, 0xFFFFFF, 0xFFFFFF, 0x000000 },
		{ 2, 4, 0xDD0806, 0x0000D4, 0x0000D4 },
		{ 205, 262, 0xFF0000, 0x0000FF, 0x0000FF },
		{ 30, 69, 0xFFFFFF, 0xFFFF00, 0xFFFF00 },
		{ 137, 300, 0xFF00FF, GetPaletteColor(44), GetPaletteColor(44) },
		{ 9000, 8, GetPaletteColor(255), GetPaletteColor(255), GetPaletteColor(255) },
		{ 1000, 1001, -1, -2, -2 },
	};
	// Expected values pass through SetLongColor so that RGB values and the negative automatic ones
	// are compared as whole colours.
	const auto rgba = [](sLONG inLong) { VQzColor color; color.SetLongColor(inLong); return color; };
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.fForeground << "/" << c.fBackground);
		// Writes a word low byte first: 9000 is 0x2328 and goes in as 28 23.
		const auto put = [](std::vector<uint8_t>& ioBytes, size_t inAt, int16_t inWord) {
			ioBytes[inAt] = uint8_t(inWord & 0xFF);
			ioBytes[inAt + 1] = uint8_t(uint16_t(inWord) >> 8);
		};
		std::vector<uint8_t> draw = LegacyDrawBody(false, 0x00);
		// Replaces the 205 and 262 of the short body with this case's numbers.
		put(draw, 20, c.fForeground);
		put(draw, 22, c.fBackground);
		OneChunk chunk(kIFF_DRAW, draw);
		LayoutSpecReader reader;
		ASSERT_EQ(ReadLegacyDrawingChunk(reader, chunk.fGroup), 0);

		std::vector<uint8_t> shape(34, 0);
		std::memset(shape.data() + 14, 0xFF, 8); // a black line pattern, a white fill pattern
		put(shape, 30, c.fForeground);
		put(shape, 32, c.fBackground);
		std::unique_ptr<LayoutObject> rect = NewLayoutObjectForChunk(MakeIFFID("RECT"));
		// ReadBinary returns the bytes it took, so 34 means the whole record was read; the static
		// text's record takes 30 and has its colours at 24 and 26.
		ASSERT_EQ(rect->ReadBinary(shape.data(), 34), 34);

		std::vector<uint8_t> text(30, 0);
		put(text, 24, c.fForeground);
		put(text, 26, c.fBackground);
		std::unique_ptr<LayoutObject> label = NewLayoutObjectForChunk(MakeIFFID("TEXT"));
		ASSERT_EQ(label->ReadBinary(text.data(), 30), 30);

		const VLayoutObjectDrawingSpec* shapeDrawing = rect->FindDrawingSpec();
		const VLayoutObjectDrawingSpec* textDrawing = label->FindDrawingSpec();
		ASSERT_TRUE(shapeDrawing && textDrawing);
		// The reader's drawing is of a derived type, and a braced list needs one pointer type for
		// all its items, hence the cast.
		for (const VLayoutObjectDrawingSpec* drawing : { static_cast<const VLayoutObjectDrawingSpec*>(&reader.fDrawing), shapeDrawing }) {
			EXPECT_EQ(drawing->GetLineColor(), rgba(c.fLine));
			EXPECT_EQ(drawing->GetFillColor(), rgba(c.fFill));
		}
		EXPECT_EQ(textDrawing->GetLineColor(), rgba(c.fLine));
		EXPECT_EQ(textDrawing->GetFillColor(), rgba(c.fFillOfPair));
	}
	// The palette: 256 entries of 16-bit components, entry 6 the blue that 262 names.
	const ColorPalette& palette = GetColorPalette();
	EXPECT_EQ(palette.fHighestIndex, 255);
	EXPECT_EQ(palette.fEntries[6].fRed, 0);
	EXPECT_EQ(palette.fEntries[6].fBlue, 0xFFFF);
}

// The table's names are kept in the reader, so the order of the steps counts: the first records
// are read while it has no table.
TEST(LayoutSpecChunks, OlderFontRecordsAndTable)
{
	// 8 bytes: number 22, size 10, justification 10 (becomes 0), face 0x0D (cut to 5).
	OneChunk eight(kIFF_FONT, { 22, 0, 10, 0, 10, 0, 0x0D, 0 });
	LayoutSpecReader reader;
	ASSERT_EQ(ReadLegacyFontChunk(reader, eight.fGroup, nullptr), 0);
	// The 8-byte record has no place for a style sheet, so the reader sets -1, meaning none.
	EXPECT_EQ(reader.fFont.fStyleSheet, -1);
	EXPECT_EQ(reader.fFont.fJustification, 0);
	EXPECT_EQ(reader.fFont.fFace, 5);
	EXPECT_EQ(reader.fFont.fSize, 10);
	// With no table read yet, the name follows from font number 22 alone.
	EXPECT_EQ(reader.fFont.fName.ToUTF8(), "Courier");

	// The longer form adds two words at the end, here style sheet 7 and line height 14.
	OneChunk twelve(kIFF_FONT, { 1, 0, 0, 0, 9, 0, 0, 0, 7, 0, 14, 0 });
	ASSERT_EQ(ReadLegacyFontChunk(reader, twelve.fGroup, nullptr), 0);
	EXPECT_EQ(reader.fFont.fStyleSheet, 7);
	EXPECT_EQ(reader.fFont.fLineHeight, 14);
	EXPECT_EQ(reader.fFont.fSize, 0); // a style sheet keeps its size

	OneChunk shortFont(kIFF_FONT, { 1, 0, 0, 0 });
	EXPECT_EQ(ReadLegacyFontChunk(reader, shortFont.fGroup, nullptr), kIFFChunkTooShort);

	// Two entries: 300 "Palatino"; 301 with a 70-byte name (kept to 59 bytes).
	std::vector<uint8_t> table = { 2, 0, 0x2C, 0x01, 8, 'P', 'a', 'l', 'a', 't', 'i', 'n', 'o', 0, 0x2D, 0x01, 70 };
	table.insert(table.end(), 70, 'n');
	OneChunk fonts(kIFF_FONTable, table);
	ASSERT_EQ(reader.fFonts.Read(fonts.fGroup), 0);
	ASSERT_EQ(reader.fFonts.GetEntries().size(), 2u);
	// FindFont gives the entry's place counted from 0, or -1 for a number not in the table.
	EXPECT_EQ(reader.fFonts.FindFont(301), 1);
	// Byte 0 is the length of the name, so a name that was cut needs its length cut with it.
	EXPECT_EQ(reader.fFonts.GetEntries()[1].fName[0], 59);
	EXPECT_EQ(reader.fFonts.FindFont(5), -1);
	VLayoutObjectFontSpec spec;
	spec.fFontNumber = 300;
	reader.fFonts.ApplyFontName(spec);
	EXPECT_EQ(spec.fName.ToUTF8(), "Palatino");

	// The name claims 200 bytes where one is left, so the length has to be checked against the
	// chunk before anything is copied.
	std::vector<uint8_t> overlong = { 1, 0, 0x2C, 0x01, 200, 'a' };
	OneChunk bad(kIFF_FONTable, overlong);
	EXPECT_EQ(reader.fFonts.Read(bad.fGroup), kIFFChunkTooShort);
}

// A bag chunk starts with a 4-byte length, low byte first, followed by the bag. The test writes
// and reads one whole, then gives bare chunks whose length is wrong, zero or negative.
TEST(LayoutSpecChunks, BagChunksReadBackAndLengthsAreChecked)
{
	VLayoutObjectDrawingSpec spec;
	spec.SetLineWidth(4);
	spec.SetFillColor(VQzColor(kColorCodeTransparent, kRGBAWhite));
	MemHandle h = NewMemHandle(0);
	IFFContext root, group;
	ASSERT_EQ(IFFOpenHandleRoot(h, 0, true, root), 0);
	ASSERT_EQ(IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("LAYO"), group), 0);
	LayoutSpecWriter writer;
	ASSERT_EQ(WriteDrawingSpecChunk(writer, false, spec, group), 0);
	ASSERT_EQ(IFFEndGroup(group), 0);
	ASSERT_EQ(IFFCloseRoot(root), 0);
	ASSERT_EQ(IFFOpenHandleRoot(h, 0, false, root), 0);
	ASSERT_EQ(IFFNextChunk(root), kIFF_FORM);
	ASSERT_EQ(IFFOpenReadGroup(root, group), 0);
	ASSERT_EQ(IFFNextChunk(group), kIFF_draw);
	LayoutSpecReader reader;
	ASSERT_EQ(ReadDrawingSpecChunk(reader, group), 0);
	EXPECT_EQ(reader.fDrawing.GetLineWidth(), 4);
	// The transparent code survives the stream: the mode itself was never changed, yet the
	// effective one is 0.
	EXPECT_EQ(reader.fDrawing.GetEffectiveFillMode(), 0);
	EXPECT_EQ(reader.fDrawing.GetPlainSpec().GetLineWidth(), 4);
	(void)IFFCloseRoot(root);
	DisposeMemHandle(h);

	// The length reads as 0x7FFFFFF0 with 4 bytes behind it, and is an error; a length of 0 or of
	// -1, as below, counts as no bag and succeeds.
	OneChunk lying(kIFF_draw, { 0xF0, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4 }); // a length past the chunk
	EXPECT_EQ(ReadDrawingSpecChunk(reader, lying.fGroup), kIFFChunkTooShort);
	OneChunk empty(kIFF_font, { 0, 0, 0, 0 });
	EXPECT_EQ(ReadFontSpecChunk(reader, empty.fGroup), 0);
	OneChunk negative(kIFF_font, { 0xFF, 0xFF, 0xFF, 0xFF });
	EXPECT_EQ(ReadFontSpecChunk(reader, negative.fGroup), 0);
}

} // namespace

// Resolving a theme font needs the painters, so the cases run between Create and Destroy, and the
// last check runs after Destroy on purpose.
TEST(LayoutFontSpec, ResolvedFromTheThemeFontOrTheStyleSheet)
{
	VI_Manager::Create();
	VStyleSheetManager_resource sheets(nullptr); // knows no style sheet
	struct Case {
		sLONG fTheme;
		sLONG fStyleSheet;
		uint16_t fFace;
		bool fReplace;
		const char* fName;
		uint16_t fSize;
		uint16_t fResolvedFace;
	};
	// Theme 2 or 3 without a style sheet takes the theme font's name and size; themes 0 and 4, or
	// any style sheet set, keep the specification's own.
	const Case cases[] = {
		{ 2, -1, 4, false, "DejaVu Sans", 12, 4 }, // the theme's plain face ORed into underline
		{ 3, -1, 4, true, "DejaVu Sans", 12, 0 }, // and replacing it
		{ 0, -1, 1, false, "Own", 9, 1 }, // its own font: unchanged
		{ 4, -1, 1, false, "Own", 9, 1 },
		{ 2, 7, 1, false, "Own", 9, 1 }, // a style sheet the manager does not know: unchanged
	};
	for (const Case& c : cases) {
		VLayoutObjectFontSpec spec(VString("Own"), 9, c.fFace, kFontJustLeft, -1, 0);
		spec.SetFont(c.fTheme);
		if (c.fStyleSheet != -1)
			spec.fStyleSheet = c.fStyleSheet; // as a stored record holds it, theme kept
		spec.ResolveFont(nullptr, &sheets, c.fReplace);
		EXPECT_EQ(spec.fName, VString(c.fName)) << c.fTheme << " " << c.fStyleSheet;
		EXPECT_EQ(spec.fSize, c.fSize) << c.fTheme;
		EXPECT_EQ(spec.fFace, c.fResolvedFace) << c.fTheme;
	}
	VI_Manager::Destroy();
	VLayoutObjectFontSpec themed;
	themed.SetFont(2);
	const VString before = themed.fName;
	themed.ResolveFont(nullptr, nullptr, false); // no painters: nothing to resolve from
	EXPECT_EQ(themed.fName, before);
}

#include "forms/layout/EditableObject.h"
#include "forms/layout/VLayoutDocument.h"
#include "platform/paint/VGraphicContext.h"

#include <cmath>
#include <memory>

TEST(LayoutFontSpec, PainterThemeAndFontNames)
{
	VI_Manager::Create();
	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(MakeIFFID("FILD"));
	// The cast to a reference throws if the FILD object is not editable, which ends the test at
	// once. Ownership stays with object.
	auto& field = dynamic_cast<EditableObject&>(*object);
	// Look 0 on a form of look 0: the default painter, or none when asked.
	EXPECT_EQ(field.GetPainter(), GetWidgetPainter(0));
	EXPECT_EQ(field.GetPainter(true), nullptr);
	field.SetLookCode(7);
	// A look of its own gives a painter even when the default one is not wanted; the printer
	// painter answers to look 7.
	EXPECT_EQ(field.GetPainter(true), &VI_Manager::Get()->GetPrinterPainter());
	field.SetLookCode(0);
	VLayoutDocument document(nullptr, 0);
	// With the field back at look 0, the form's look is used instead.
	document.GetProperties().fLook = 7;
	field.SetDocument(&document);
	EXPECT_EQ(field.GetPainter(true), &VI_Manager::Get()->GetPrinterPainter());
	// The document is declared after the object and so destroyed before it; the field is detached
	// to keep no pointer to it, and to go back to the default look.
	field.SetDocument(nullptr);
	// Sizes of zero or below are raised to 1, each on its own.
	int16_t width = 0, height = -4;
	field.ClampSizeWithContext(width, height);
	EXPECT_EQ(width, 1);
	EXPECT_EQ(height, 1);
	ASSERT_NE(field.GetStyleSheetManager(), nullptr);
	EXPECT_EQ(VRefPtr<VStyleSheet>(field.GetStyleSheetManager()->RetainStyleSheetByName(VString("Any")), false), nullptr) << "outside a database none";

	// A theme: its font's name and size, the face kept.
	VLayoutObjectFontSpec& font = field.GetFontSpec();
	font = VLayoutObjectFontSpec(VString("Own"), 9, 1, kFontJustLeft, -1, 0);
	field.SetFontTheme(2);
	EXPECT_EQ(font.fTheme, 2);
	EXPECT_EQ(font.fStyleSheet, -1);
	EXPECT_EQ(font.fName.ToUTF8(), "DejaVu Sans");
	EXPECT_EQ(font.fSize, 12);
	EXPECT_EQ(font.fFace, 1);
	field.SetFontFace(4, 5);
	// Face 1 becomes 4, not 5: the bit already there is cleared, not kept beside the new one.
	EXPECT_EQ(font.fFace, 4);

	VLayoutObjectFontSpec spec(VString("Own"), 9, 3, kFontJustLeft, -1, 0);
	field.UpdateFontSpecName(spec); // no theme: size 12, no face
	EXPECT_EQ(spec.fSize, 12);
	EXPECT_EQ(spec.fFace, 0);
	EXPECT_EQ(spec.fName.ToUTF8(), "Own");
	spec.SetFont(1);
	spec.fFace = 2;
	field.UpdateFontSpecName(spec);
	EXPECT_EQ(spec.fName.ToUTF8(), "DejaVu Sans");
	EXPECT_EQ(spec.fFace, 2);
	// The theme font measured, and set on a context.
	int16_t lineHeight = 0, ascent = 0;
	field.GetFontSpecMetrics(nullptr, spec, lineHeight, ascent);
	const VFont theme = VI_Manager::Get()->GetScreenPainter().RetainFont(kVIPlainArea, 0, 0, 2);
	// Both measures are rounded up, and the line height gets one more: a height of 13.2 would give
	// 15, an ascent of 11.2 would give 12.
	EXPECT_EQ(lineHeight, int16_t(std::ceil(theme.GetLineHeight()) + 1));
	EXPECT_EQ(ascent, int16_t(std::ceil(theme.GetAscent())));
	EXPECT_GT(lineHeight, ascent);
	std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0);
	ASSERT_NE(context, nullptr);
	field.ApplyFontSpecToContext(*context, spec);
	EXPECT_EQ(context->GetFont().GetFamily(), theme.GetFamily());
	// Only the italic bit is tested, since the theme's font may bring styles of its own.
	EXPECT_EQ(context->GetFont().GetStyle() & kFontItalic, kFontItalic); // the described face added
	// With neither a name nor a theme, the family is that of standard font 2, while size 20 and
	// the bold face still come from the specification.
	VLayoutObjectFontSpec own(VString(), 20, 1, kFontJustLeft, -1, 0);
	field.ApplyFontSpecToContext(*context, own);
	EXPECT_EQ(context->GetFont().GetFamily(), VFont::RetainStdFont(2).GetFamily());
	EXPECT_EQ(context->GetFont().GetSize(), 20);
	EXPECT_EQ(context->GetFont().GetStyle(), kFontBold);
	spec.SetStyleSheet(4); // unknown to the manager: unchanged
	// Set after the style sheet, so the name is surely there when the update has to leave it
	// alone.
	spec.fName = VString("Kept");
	field.UpdateFontSpecName(spec);
	EXPECT_EQ(spec.fName.ToUTF8(), "Kept");
}
