// List box cell fonts and background colours in their bag forms, the older attributes and
// elements they still read, and the older forms' colour chunk.

#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "resources/MacFontNames.h"
#include "widgets/painters/VQzColor.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VView.h"

#include "BagNames.h"
#include "StyleChunk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Round-trips list box fonts and background colours through value bags, and checks how older
// attributes, elements and chunks map to the same fields. BagNames lists what a bag holds in
// order, with elements in angle brackets, so the tests notice both extra and missing entries.
// Colours run through nearly all of it in two forms, a plain RGB value with code 0 or a negative
// symbolic code. The last part compares masked copies with copies built by hand through the
// setters.
TEST(GridStylesTest, AFontSavesWhatDiffersAndReadsBack)
{
	VGridFont font;
	font.SetAutomatic(0);
	font.SetName(VString("Arial"));
	font.SetSize(12);
	font.SetFace(VGridFont::kBold | VGridFont::kUnderline);
	VValueBag bag;
	font.SaveToBag(bag);
	// Automatic off is the stored default: nothing but the name, size, face and colour.
	EXPECT_EQ(BagNames(bag), (std::vector<std::string>{ "name", "size", "face", "<dynColor>" }));
	VGridFont read;
	read.LoadFromBag(bag);
	EXPECT_EQ(read, font);

	// Moves the style sheet, automatic flag and alignment off their defaults, so three more
	// attributes must appear, each in its fixed place among the others.
	VGridFont styled = font;
	styled.SetStyleSheet(3);
	styled.SetAutomatic(1);
	styled.SetHorizontalAlignment(2);
	styled.SetColor(VGridDynamicColor(sLONG(-5)));
	VValueBag styledBag;
	styled.SaveToBag(styledBag);
	EXPECT_EQ(BagNames(styledBag), (std::vector<std::string>{ "style_sheet", "font_automatic", "name", "size", "face", "horizontal_alignment", "<dynColor>" }));
	bool symbolic = false;
	// The colour element carries a flag telling a symbolic code from an RGB value; without it, -5
	// could not be read back as a code.
	ASSERT_TRUE(styledBag.GetUniqueElement("dynColor")->GetBool("isqzcolor", symbolic));
	EXPECT_TRUE(symbolic);
	VGridFont styledRead;
	styledRead.LoadFromBag(styledBag);
	EXPECT_EQ(styledRead, styled);
	EXPECT_EQ(styledRead.GetColor().GetCode(), -5);
}

// Takes one font to the toolkit's font, to a view and to form colours. The toolkit style keeps
// bold but not underline, so a face with both gives kFontBold alone.
TEST(GridStylesTest, AFontAsToolkitFontAndFormColour)
{
	VGridFont font;
	font.SetName(VString("Serif"));
	font.SetSize(13);
	font.SetFace(VGridFont::kBold | VGridFont::kUnderline);
	const VFont toolkit = font.RetainFont();
	EXPECT_EQ(toolkit.GetFamily(), VString("Serif"));
	EXPECT_EQ(toolkit.GetSize(), 13);
	EXPECT_EQ(toolkit.GetStyle(), uint32_t(kFontBold));
	VView view;
	font.ApplyToView(&view);
	EXPECT_EQ(view.GetFont(), toolkit);
	// A null view is accepted and does nothing.
	font.ApplyToView(nullptr);
	// Clears only the bold bit; the underline set beside it has to survive.
	font.SetBold(false);
	EXPECT_EQ(font.GetFace(), VGridFont::kUnderline);
	struct Case {
		VGridDynamicColor fColor;
		sWORD fCode;
		VColor fRGB;
	};
	// A symbolic colour goes out as its code with black beside it, an RGB colour as code 0 with
	// its own value. On the way back a code other than 0 decides, so the black is not taken for a
	// real colour.
	const Case cases[] = {
		{ VGridDynamicColor(sLONG(-5)), -5, kBlackColor },
		{ VGridDynamicColor(VColor{ 1, 2, 3, 255 }), 0, VColor{ 1, 2, 3, 255 } },
	};
	for (const Case& c : cases) {
		font.SetColor(c.fColor);
		VQzColor qz;
		font.GetQzColor(qz);
		EXPECT_EQ(qz.GetCode(), c.fCode);
		EXPECT_EQ(qz.GetColor(), c.fRGB);
		// And back: a symbolic code leaves the colour alone.
		EXPECT_EQ(VGridDynamicColor(qz), c.fColor);
	}
}

// Wrapping to 16 bits would turn 70000 into 4464 and -70000 into -4464, both plausible sizes. The
// limits 32767 and -32768 are expected instead, and 40 passes unchanged.
TEST(GridStylesTest, AFontSizeBeyond16BitsIsCutNotWrapped)
{
	for (const auto& [stored, expected] : { std::pair<sLONG, sWORD>{ 70000, 32767 }, { -70000, -32768 }, { 40, 40 } }) {
		VValueBag bag;
		bag.SetLong("size", stored);
		VGridFont font;
		font.LoadFromBag(bag);
		EXPECT_EQ(font.GetSize(), expected) << stored;
	}
}

// One bag of older attributes, each written as a long, with the face and horizontal alignment a
// font must have after loading it.
struct OlderFontCase {
	const char* fName;
	std::vector<std::pair<const char*, sLONG>> fAttributes;
	int32_t fFace;
	int32_t fHorizontal;
};

TEST(GridStylesTest, AFontReadsTheOlderAttributes)
{
	// An older alignment decides even when its value is unknown: 4 gives 7, automatic, and not the
	// 0 stored beside it. The rows without any alignment end at 7 too. For the face it is the
	// newer attribute that wins, so face 4 beats style 7.
	const OlderFontCase cases[] = {
		{ "the older alignment wins", { { "h_alignment", 3 }, { "horizontal_alignment", 0 } }, 0, 1 },
		{ "older alignment 5 justifies", { { "h_alignment", 5 } }, 0, 3 },
		{ "an unknown older alignment is automatic", { { "h_alignment", 4 }, { "horizontal_alignment", 0 } }, 0, 7 },
		{ "style 1 is bold", { { "style", 1 } }, VGridFont::kBold, 7 },
		{ "style 2 is italic", { { "style", 2 } }, VGridFont::kItalic, 7 },
		{ "style 7 is all three", { { "style", 7 } }, 7, 7 },
		{ "face wins over style", { { "style", 7 }, { "face", 4 } }, 4, 7 },
	};
	for (const OlderFontCase& c : cases) {
		SCOPED_TRACE(c.fName);
		VValueBag bag;
		for (const auto& [name, value] : c.fAttributes)
			bag.SetLong(name, value);
		VGridFont font;
		// Name and size are filled in before loading because a font treats their absence
		// differently, and a new font would not show that.
		font.SetName(VString("kept?"));
		font.SetSize(9);
		font.LoadFromBag(bag);
		EXPECT_EQ(font.GetFace(), c.fFace);
		EXPECT_EQ(font.GetHorizontalAlignment(), c.fHorizontal);
		// A missing name empties it, a missing size keeps it.
		EXPECT_TRUE(font.GetName().IsEmpty());
		EXPECT_EQ(font.GetSize(), 9);
	}
}

// The even colour is stored in both forms and must come out as 10, 20, 30 rather than the older
// red. The odd one exists only in the older form, where 0x00FF00 gives green. Saving then writes
// the newer elements alone.
TEST(GridStylesTest, BackgroundColoursTakeTheNewerElementFirst)
{
	VValueBag bag;
	VGridDynamicColor(VColor{ 10, 20, 30, 255 }).SaveToBag(*bag.AddNewElement("even_ulmo"));
	bag.AddNewElement("even")->SetLong8("color", 0x0000FF); // older: red in the low byte
	bag.AddNewElement("odd")->SetLong8("color", 0x00FF00);
	VGridColor colors;
	colors.LoadFromBag(bag);
	EXPECT_EQ(colors.GetEvenColor().GetColor(), (VColor{ 10, 20, 30, 255 }));
	EXPECT_EQ(colors.GetOddColor().GetColor(), (VColor{ 0, 255, 0, 255 }));
	EXPECT_EQ(colors.GetOddColor().GetCode(), 0);

	VValueBag saved;
	colors.SaveToBag(saved);
	EXPECT_EQ(BagNames(saved), (std::vector<std::string>{ "<even_ulmo>", "<odd_ulmo>" }));
	VGridColor read;
	read.LoadFromBag(saved);
	EXPECT_EQ(read, colors);

	// A colour in neither form keeps its value; symbolic ones are whitened, their codes kept.
	VGridColor partial;
	// Set before loading a bag that has no odd colour, so the -3 still there afterwards shows that
	// a missing element doesn't reset it.
	partial.SetOddColor(VGridDynamicColor(sLONG(-3)));
	VValueBag evenOnly;
	// A negative number in the older element is a symbolic code, not an RGB value.
	evenOnly.AddNewElement("even")->SetLong8("color", -7);
	partial.LoadFromBag(evenOnly);
	EXPECT_EQ(partial.GetEvenColor().GetCode(), -7);
	EXPECT_EQ(partial.GetOddColor().GetCode(), -3);
	// Only the colour part becomes white. The code stays -7, so the colour still counts as
	// symbolic.
	partial.WhitenSymbolicColors();
	EXPECT_EQ(partial.GetEvenColor().GetColor(), kWhiteColor);
	EXPECT_EQ(partial.GetEvenColor().GetCode(), -7);
}

// SetQzColors takes the even colour first, then the odd one. The two single setters are called in
// turn afterwards, and each must leave the other row's colour as it was.
TEST(GridStylesTest, BackgroundColoursFromFormColourValues)
{
	VGridColor colors;
	colors.SetQzColors(VQzColor(0, VColor{ 1, 2, 3, 255 }), VQzColor(-5, VColor{ 9, 9, 9, 255 }));
	EXPECT_EQ(colors.GetEvenColor(), VGridDynamicColor(VColor{ 1, 2, 3, 255 }));
	// A symbolic code is taken without the colour beside it.
	EXPECT_EQ(colors.GetOddColor(), VGridDynamicColor(sLONG(-5)));
	colors.SetOddQzColor(VQzColor(0, VColor{ 4, 5, 6, 255 }));
	EXPECT_EQ(colors.GetOddColor(), VGridDynamicColor(VColor{ 4, 5, 6, 255 }));
	colors.SetEvenQzColor(VQzColor(-3, VColor{ 1, 2, 3, 255 }));
	EXPECT_EQ(colors.GetEvenColor().GetCode(), -3);
	EXPECT_EQ(colors.GetOddColor().GetColor(), (VColor{ 4, 5, 6, 255 }));
}

// Older forms store a font number and their own alignment values. Reading turns number 0 into a
// name through GetMacFontName and alignment 5 into 3, the same mapping as for the older attribute.
TEST(GridStylesTest, AFontReadsTheOlderChunk)
{
	// Style sheet 5, font number 0, size 14, style bold and italic, older alignment 5, red.
	const std::vector<uint8_t> data = { 5, 0, 0, 0, 14, 0, 3, 5, 0xFF, 0, 0, 0 };
	{
		StyleChunk chunk(data);
		VGridFont font;
		ASSERT_EQ(font.ReadLegacy(chunk.fGroup), 0);
		EXPECT_EQ(font.GetStyleSheet(), 5);
		EXPECT_EQ(font.GetName(), GetMacFontName(0));
		EXPECT_EQ(font.GetSize(), 14);
		EXPECT_EQ(font.GetFace(), VGridFont::kBold | VGridFont::kItalic);
		EXPECT_EQ(font.GetHorizontalAlignment(), 3);
		EXPECT_EQ(font.GetColor().GetColor(), (VColor{ 255, 0, 0, 255 }));
		EXPECT_FALSE(font.IsAutomatic());
	}
	{
		SCOPED_TRACE("cut before the colour");
		// Keeps 10 of the 12 bytes, so the read runs out of data and must return
		// kIFFChunkTooShort.
		StyleChunk chunk(std::vector<uint8_t>(data.begin(), data.begin() + 10));
		VGridFont font;
		// A complete read leaves the font not automatic. Setting the flag first shows that a
		// failed read doesn't get as far as clearing it.
		font.SetAutomatic(1);
		EXPECT_EQ(font.ReadLegacy(chunk.fGroup), kIFFChunkTooShort);
		EXPECT_TRUE(font.IsAutomatic());
	}
	{
		SCOPED_TRACE("background colours");
		// Two colours, even before odd: the first reads as plain red, the second as symbolic code
		// -5.
		StyleChunk chunk({ 0xFF, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF });
		VGridColor colors;
		ASSERT_EQ(colors.ReadLegacy(chunk.fGroup), 0);
		EXPECT_EQ(colors.GetEvenColor().GetColor(), (VColor{ 255, 0, 0, 255 }));
		EXPECT_EQ(colors.GetOddColor().GetCode(), -5);
	}
}

// Pairs a copy mask with a function that makes the same change through the setters, so CopyFrom is
// checked against independent code.
template <class Style>
struct CopyCase {
	uint32_t fMask;
	// What the mask takes from the other style, applied to the expected copy.
	std::function<void(Style&, const Style&)> fTake;
};

// Each mask copied into a new style gives a new style with what the case takes.
template <class Style, size_t N>
void CheckCopies(const Style& inOther, const CopyCase<Style> (&inCases)[N])
{
	for (const CopyCase<Style>& c : inCases) {
		SCOPED_TRACE(c.fMask);
		// Both start as new styles. A field copied without being in the mask, or left out although
		// it is, makes them unequal.
		Style copy, expected;
		copy.CopyFrom(inOther, c.fMask);
		c.fTake(expected, inOther);
		EXPECT_EQ(copy, expected);
	}
}

TEST(GridStylesTest, CopiesTakeWhatTheirMaskNames)
{
	// Fills in every part the cases below rely on, so that a part CopyFrom misses differs from a
	// new format.
	VGridFormat otherFormat;
	otherFormat.SetAlphaFormat(VString("@"));
	otherFormat.SetNumericFormat(VString("#0"));
	otherFormat.SetDateFormat(4);
	otherFormat.SetTimeFormat(5);
	otherFormat.SetBlankIfNull(true);
	otherFormat.SetPictureFormat(6);
	otherFormat.SetBooleanKind(2);
	otherFormat.SetTrueText(VString("Y"));
	otherFormat.SetFalseText(VString("N"));
	otherFormat.SetPassword(true);
	// The blank-if-null flag has no case of its own: it travels with the date format and with the
	// time format. A zero mask must change nothing.
	const CopyCase<VGridFormat> formatCases[] = {
		{ VGridFormat::kCopyAlpha, [](VGridFormat& e, const VGridFormat& o) { e.SetAlphaFormat(o.GetAlphaFormat()); } },
		{ VGridFormat::kCopyDate, [](VGridFormat& e, const VGridFormat& o) { e.SetDateFormat(o.GetDateFormat()); e.SetBlankIfNull(true); } },
		{ VGridFormat::kCopyTime, [](VGridFormat& e, const VGridFormat& o) { e.SetTimeFormat(o.GetTimeFormat()); e.SetBlankIfNull(true); } },
		{ VGridFormat::kCopyTrueText, [](VGridFormat& e, const VGridFormat& o) { e.SetTrueText(o.GetTrueText()); } },
		{ VGridFormat::kCopyPassword | VGridFormat::kCopyBooleanKind, [](VGridFormat& e, const VGridFormat& o) { e.SetPassword(true); e.SetBooleanKind(2); } },
		{ 0xFFFFFFFF, [](VGridFormat& e, const VGridFormat& o) { e = o; } },
		{ 0, [](VGridFormat&, const VGridFormat&) {} },
	};
	CheckCopies(otherFormat, formatCases);

	VGridFont otherFont;
	otherFont.SetStyleSheet(2);
	otherFont.SetName(VString("Times"));
	// All three face bits are set, so copying bold alone must bring over one bit and not the whole
	// face.
	otherFont.SetFace(7);
	otherFont.SetColor(VGridDynamicColor(sLONG(-4)));
	otherFont.SetAutomatic(1);
	const CopyCase<VGridFont> fontCases[] = {
		{ VGridFont::kCopyBold, [](VGridFont& e, const VGridFont&) { e.SetBold(true); } },
		{ VGridFont::kCopyItalic | VGridFont::kCopyUnderline, [](VGridFont& e, const VGridFont&) { e.SetItalic(true); e.SetUnderline(true); } },
		{ VGridFont::kCopyName | VGridFont::kCopyColor, [](VGridFont& e, const VGridFont& o) { e.SetName(o.GetName()); e.SetColor(o.GetColor()); } },
		{ VGridFont::kCopyAutomatic | VGridFont::kCopyStyleSheet, [](VGridFont& e, const VGridFont&) { e.SetAutomatic(1); e.SetStyleSheet(2); } },
		{ 0xFFFFFFFF, [](VGridFont& e, const VGridFont& o) { e = o; } },
	};
	CheckCopies(otherFont, fontCases);

	VGridColor otherColors;
	otherColors.SetEvenColor(VGridDynamicColor(sLONG(-2)));
	otherColors.SetOddColor(VGridDynamicColor(sLONG(-3)));
	VGridColor oddOnly;
	oddOnly.CopyFrom(otherColors, VGridColor::kCopyOdd);
	// The even colour lies outside the mask and keeps the unset code of a new VGridColor, although
	// the other style has -2 there.
	EXPECT_EQ(oddOnly.GetEvenColor().GetCode(), VGridDynamicColor::kUnset);
	EXPECT_EQ(oddOnly.GetOddColor().GetCode(), -3);
}

} // namespace
