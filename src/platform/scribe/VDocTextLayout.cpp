/*
 * Turns a styled document into pages, columns and lines with Pango, and paints any page of it with
 * cairo. Work is done on demand: the getters and PrintPage first call Layout, which returns at
 * once while the document's revision and the page settings are those of the last layout. Otherwise
 * LayOutPass walks the paragraphs and refills the lists of pages, lines and Pango layouts, whose
 * entries refer to one another by index. Headers and footers are laid out by further objects of
 * the same class in page mode 0. Three ways of counting meet here: lines hold uniform positions,
 * the body's text is indexed in UTF-16 units, and Pango counts UTF-8 bytes.
 */
#include "platform/scribe/VDocTextLayout.h"

#include "platform/scribe/VCSSColor.h"

#include "platform/base/VJSONArray.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPaintText.h"
#include "platform/paint/VPicture.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

using namespace ulmo;

namespace {

// Points left free on every side of a cell's text. Wrapping width, row height, painting and cell
// pictures all use it, so a cell 100 wide wraps its text at 96.
constexpr double kCellPadding = 2;
// The room a list item's marker takes before its text, and between them.
constexpr double kListIndent = 24, kListMarkerGap = 6;
// Set as an absolute size, so it does not depend on a screen resolution; a run with its own size
// overrides it.
constexpr double kDefaultFontSize = 12;
// Bounds the recursion of SameJSON: values nested deeper than this compare as different.
constexpr int kMaxMetricsDepth = 8;

// A missing value, a value of another type, and NaN or infinity all give the default, so callers
// can clamp the answer without testing for NaN.
double NumberOf(const VDocAttributeMap& inMap, int inNumber, double inDefault)
{
	const auto found = inMap.find(inNumber);
	const double* number = found == inMap.end() ? nullptr : std::get_if<double>(&found->second);
	return number && std::isfinite(*number) ? *number : inDefault;
}

// Needs a stored boolean: a number 1 under the same key answers false.
bool FlagOf(const VDocAttributeMap& inMap, int inNumber)
{
	const auto found = inMap.find(inNumber);
	const bool* flag = found == inMap.end() ? nullptr : std::get_if<bool>(&found->second);
	return flag && *flag;
}

// The colour of a colour attribute; false when it is not set, does not read or is transparent.
bool ColorOf(const VDocAttributeMap& inMap, int inNumber, VColor& outColor)
{
	const auto found = inMap.find(inNumber);
	const VString* text = found == inMap.end() ? nullptr : std::get_if<VString>(&found->second);
	return text && ParseCSSColor(*text, true, outColor) && outColor.fAlpha > 0;
}

// A frame of the border attributes (style 0 none, 2 dashed, 3 dotted, any other solid; a
// width in points; a colour, black by default) around the box; nothing without a style and
// a width.
void StrokeBorder(cairo_t* inCairo, const VDocAttributeMap& inMap, int inStyle, int inWidth, int inColor, const VDocPageBox& inBox)
{
	const int style = int(NumberOf(inMap, inStyle, 0));
	const double width = std::clamp(NumberOf(inMap, inWidth, 0), 0.0, 100.0);
	if (style == 0 || width <= 0)
		return;
	VColor color;
	// ColorOf may have written a transparent colour before answering false, so the default is put
	// back.
	if (!ColorOf(inMap, inColor, color))
		color = VColor();
	cairo_save(inCairo);
	cairo_set_source_rgba(inCairo, color.fRed / 255.0, color.fGreen / 255.0, color.fBlue / 255.0, color.fAlpha / 255.0);
	cairo_set_line_width(inCairo, width);
	// The pattern grows with the line: at width 2, dotted is 2 on and 2 off, dashed is 6 on and 4
	// off.
	const double dashes[] = { style == 3 ? width : 3 * width, style == 3 ? width : 2 * width };
	if (style == 2 || style == 3)
		cairo_set_dash(inCairo, dashes, 2, 0);
	// Cairo centres a stroke on its path, so the path is drawn in by half the width to keep the
	// frame inside the box: width 4 in a box from 0 to 100 runs from 2 to 98. The maximum keeps
	// the size from going negative when the border is thicker than the box.
	cairo_rectangle(inCairo, inBox.fLeft + width / 2, inBox.fTop + width / 2, std::max(0.0, inBox.fWidth - width), std::max(0.0, inBox.fHeight - width));
	cairo_stroke(inCairo);
	cairo_restore(inCairo);
}

// The colour is set between save and restore, so the caller's own source colour is still there
// afterwards.
void FillBox(cairo_t* inCairo, const VColor& inColor, const VDocPageBox& inBox)
{
	cairo_save(inCairo);
	cairo_set_source_rgba(inCairo, inColor.fRed / 255.0, inColor.fGreen / 255.0, inColor.fBlue / 255.0, inColor.fAlpha / 255.0);
	cairo_rectangle(inCairo, inBox.fLeft, inBox.fTop, inBox.fWidth, inBox.fHeight);
	cairo_fill(inCairo);
	cairo_restore(inCairo);
}

// The list styles: 1 disc, 2 circle, 3 square, 4 decimal, 5 and 6 lower and upper letters,
// 7 and 8 lower and upper roman numerals.
enum : int { kListNone = 0, kListDisc, kListCircle, kListSquare, kListDecimal, kListLowerAlpha, kListUpperAlpha, kListLowerRoman, kListUpperRoman, kListLast = kListUpperRoman };

// Takes the largest value that still fits, again and again; this works because the table descends
// and holds the subtractive pairs as entries of their own. 1994 gives m, cm, xc, iv. Zero or less
// gives an empty text, which ListMarkerOf avoids by its range check.
std::string RomanOf(long inNumber)
{
	static const std::pair<long, const char*> kDigits[] = { { 1000, "m" }, { 900, "cm" }, { 500, "d" }, { 400, "cd" }, { 100, "c" }, { 90, "xc" }, { 50, "l" }, { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" }, { 4, "iv" }, { 1, "i" } };
	std::string out;
	for (const auto& [value, digits] : kDigits)
		for (; inNumber >= value; inNumber -= value)
			out += digits;
	return out;
}

// "a" to "z", then "aa"...
std::string LettersOf(long inNumber)
{
	std::string out;
	// Letters have no zero digit, hence the 1 taken off at each step. For 28, 27 % 26 is 1, giving
	// "b", then 27 / 26 is 1, giving "a" in front: "ab".
	for (; inNumber > 0; inNumber = (inNumber - 1) / 26)
		out.insert(out.begin(), char('a' + (inNumber - 1) % 26));
	return out;
}

// A list item's marker: the style's bullet or the number in its style, put in the format in
// place of its "#" (a number alone ends with "."); numbers outside 1 to 3999 are decimal.
std::string ListMarkerOf(int inStyle, long inNumber, const std::string& inFormat)
{
	std::string shown;
	// Relies on the order of the enum: bullets come before kListDecimal, numbered styles from it
	// on.
	const bool numbered = inStyle >= kListDecimal;
	const bool inRange = inNumber >= 1 && inNumber <= 3999;
	switch (inStyle) {
	case kListDisc: shown = "\u2022"; break;
	case kListCircle: shown = "\u25E6"; break;
	case kListSquare: shown = "\u25AA"; break;
	case kListLowerAlpha: case kListUpperAlpha: shown = inRange ? LettersOf(inNumber) : std::to_string(inNumber); break;
	case kListLowerRoman: case kListUpperRoman: shown = inRange ? RomanOf(inNumber) : std::to_string(inNumber); break;
	default: shown = std::to_string(inNumber); break;
	}
	// Done on the finished text; digits from the decimal fallback pass through unchanged.
	if (inStyle == kListUpperAlpha || inStyle == kListUpperRoman)
		std::transform(shown.begin(), shown.end(), shown.begin(), [](char c) { return char(std::toupper(uBYTE(c))); });
	// Number 4 in upper roman gives "IV." without a format and "(IV)" with "(#)". Every "#" is
	// replaced, and a format without one shows the same text for each item. Going byte by byte is
	// right for UTF-8, since "#" cannot occur inside a longer character.
	const std::string format = inFormat.empty() ? (numbered ? "#." : "#") : inFormat;
	std::string out;
	for (const char c : format)
		out += c == '#' ? shown : std::string(1, c);
	return out;
}

// A section's page: its size, body, header and footer boxes and its columns.
struct PageGeometry {
	// Sizes and boxes are in points from the page's top left corner.
	double fWidth = kDocDefaultPageWidth, fHeight = kDocDefaultPageHeight;
	VDocPageBox fBody, fHeader, fFooter;
	int fColumns = 1;
	double fColumnWidth = 0, fColumnSpacing = kDocDefaultColumnSpacing;
};

// Page width comes from the document's attributes, the rest from the section's. A section number
// past the last uses the last one's attributes, which needs at least one section to exist, as the
// count less 1 would wrap round at zero. Every value is clamped, so odd attributes still give a
// page with a body of positive size.
PageGeometry GeometryOf(const VDocText& inDocument, size_t inSection, double inWidth, double inHeight)
{
	const VDocAttributeMap& section = inDocument.GetSectionAttributes().Get(std::min(inSection, inDocument.GetSectionAttributes().GetCount() - 1));
	PageGeometry page;
	page.fWidth = std::clamp(NumberOf(inDocument.GetDocumentAttributes(), kDocAttrPageWidth, kDocDefaultPageWidth), 36.0, 14400.0);
	page.fHeight = std::clamp(NumberOf(section, kDocAttrPageHeight, kDocDefaultPageHeight), 36.0, 14400.0);
	// Turns only a page taller than wide; one already wide stays as it is.
	if (NumberOf(section, kDocAttrPageOrientation, 0) == 1 && page.fHeight > page.fWidth)
		std::swap(page.fWidth, page.fHeight);
	// A size given by the caller counts only when both numbers are positive. It comes after the
	// orientation swap, so it is taken as given and not turned.
	if (inWidth > 0 && inHeight > 0) {
		page.fWidth = std::clamp(inWidth, 36.0, 14400.0);
		page.fHeight = std::clamp(inHeight, 36.0, 14400.0);
	}
	// No margin may pass a third of the page, so the body keeps at least a third each way: on a
	// page 600 wide, a margin of 300 becomes 200.
	auto margin = [&](int inNumber, double inLimit) { return std::clamp(NumberOf(section, inNumber, kDocDefaultPageMargin), 0.0, inLimit); };
	const double left = margin(kDocAttrPageMarginLeft, page.fWidth / 3), right = margin(kDocAttrPageMarginRight, page.fWidth / 3);
	const double top = margin(kDocAttrPageMarginTop, page.fHeight / 3), bottom = margin(kDocAttrPageMarginBottom, page.fHeight / 3);
	page.fBody = { left, top, page.fWidth - left - right, page.fHeight - top - bottom };
	const double header = std::clamp(NumberOf(section, kDocAttrHeaderHeight, kDocDefaultHeaderHeight), 0.0, top);
	const double footer = std::clamp(NumberOf(section, kDocAttrFooterHeight, kDocDefaultHeaderHeight), 0.0, bottom);
	// Centred in the top margin: with a margin of 72 and a header of 36 the box starts at 18. The
	// footer is centred in the bottom margin in the same way.
	page.fHeader = { left, (top - header) / 2, page.fBody.fWidth, header };
	page.fFooter = { left, page.fHeight - bottom + (bottom - footer) / 2, page.fBody.fWidth, footer };
	page.fColumns = int(std::clamp(NumberOf(section, kDocAttrColumnCount, 1), 1.0, 20.0));
	// The limit keeps the column width above zero: a body of 400 with 4 columns allows a spacing
	// of at most 100, which leaves (400 - 300) / 4 = 25 a column.
	page.fColumnSpacing = std::clamp(NumberOf(section, kDocAttrColumnSpacing, kDocDefaultColumnSpacing), 0.0, page.fBody.fWidth / page.fColumns);
	page.fColumnWidth = (page.fBody.fWidth - page.fColumnSpacing * (page.fColumns - 1)) / page.fColumns;
	return page;
}

// A stretch of the text in UTF-8 for Pango, with the UTF-16 index of each byte.
struct UTF8Text {
	std::string fBytes;
	// One entry a byte, never decreasing, plus a last one for the end of the text. "aé" gives 0,
	// 1, 1, 2.
	std::vector<size_t> fUnitOfByte;
};

UTF8Text ToUTF8(std::u16string_view inText)
{
	UTF8Text out;
	for (size_t i = 0; i < inText.size(); ++i) {
		char32_t c = inText[i];
		// Taken before a low surrogate is consumed, so all four bytes of a pair answer the index
		// of its first unit.
		const size_t unit = i;
		// A pair becomes one character; a lone surrogate becomes U+FFFD, since Pango needs valid
		// UTF-8. That replacement still stands for one UTF-16 unit, which keeps the later counting
		// of units in step.
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < inText.size() && inText[i + 1] >= 0xDC00 && inText[i + 1] < 0xE000)
			c = 0x10000 + ((c - 0xD800) << 10) + (inText[++i] - 0xDC00);
		else if (c >= 0xD800 && c < 0xE000)
			c = 0xFFFD;
		char bytes[4];
		size_t count = 0;
		if (c < 0x80) {
			bytes[count++] = char(c);
		} else if (c < 0x800) {
			bytes[count++] = char(0xC0 | (c >> 6));
			bytes[count++] = char(0x80 | (c & 0x3F));
		} else if (c < 0x10000) {
			bytes[count++] = char(0xE0 | (c >> 12));
			bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
			bytes[count++] = char(0x80 | (c & 0x3F));
		} else {
			bytes[count++] = char(0xF0 | (c >> 18));
			bytes[count++] = char(0x80 | ((c >> 12) & 0x3F));
			bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
			bytes[count++] = char(0x80 | (c & 0x3F));
		}
		for (size_t b = 0; b < count; ++b) {
			out.fBytes += bytes[b];
			out.fUnitOfByte.push_back(unit);
		}
	}
	// Lets the end of the text be looked up like any other index, in both directions.
	out.fUnitOfByte.push_back(inText.size());
	return out;
}

// The byte index of a UTF-16 index of the text.
guint ByteOfUnit(const UTF8Text& inText, size_t inUnit)
{
	// The entries are sorted, so the first one not below the unit marks where its character
	// begins: in "aéb" unit 2 is byte 3. An index in the middle of a surrogate pair gives the byte
	// after the pair.
	const auto at = std::lower_bound(inText.fUnitOfByte.begin(), inText.fUnitOfByte.end(), inUnit);
	return guint(at - inText.fUnitOfByte.begin());
}

// The pixels of a picture the document holds; null for bytes that do not decode.
VRefPtr<VImage> PixelsOf(const VDocImage& inImage)
{
	if (!inImage.fBytes || inImage.fBytes->empty())
		return nullptr;
	VPicture picture;
	picture.EncapsulateBlob(inImage.fBytes->data(), inImage.fBytes->size());
	VRefPtr<VImage> pixels;
	// A picture without width or height is refused here because PaintPixels divides by both.
	if (picture.GetImage(pixels) != VE_OK || !pixels || pixels->GetWidth() <= 0 || pixels->GetHeight() <= 0)
		return nullptr;
	return pixels;
}

// The pixels painted scaled into the box.
void PaintPixels(cairo_t* inCairo, VImage& inPixels, const VDocPageBox& inBox)
{
	cairo_save(inCairo);
	// The move comes before the scaling, so the box's corner is in page units. Then 200 pixels in
	// a box 50 wide are scaled by 0.25.
	cairo_translate(inCairo, inBox.fLeft, inBox.fTop);
	cairo_scale(inCairo, inBox.fWidth / inPixels.GetWidth(), inBox.fHeight / inPixels.GetHeight());
	cairo_set_source_surface(inCairo, inPixels.GetCairoSurface(), 0, 0);
	cairo_paint(inCairo);
	cairo_restore(inCairo);
}

// The size an inline picture takes, in points (a pixel a point), made no wider than inWidth;
// false for bytes that are no picture.
bool InlinePictureSize(const VDocImage& inImage, double inWidth, double& outWidth, double& outHeight)
{
	if (!inImage.fBytes || inImage.fBytes->empty())
		return false;
	VPicture picture;
	picture.EncapsulateBlob(inImage.fBytes->data(), inImage.fBytes->size());
	// Written as "not greater than zero" so that NaN is refused too. The outputs may have been
	// written although the answer is false.
	if (!picture.GetNaturalSize(outWidth, outHeight) || !(outWidth > 0) || !(outHeight > 0) || !std::isfinite(outWidth) || !std::isfinite(outHeight))
		return false;
	if (inWidth > 0 && outWidth > inWidth) {
		// The height goes first because it needs the width before the change: 800 by 400 in a room
		// of 200 becomes 200 by 100. A smaller picture is not enlarged.
		outHeight *= inWidth / outWidth;
		outWidth = inWidth;
	}
	return true;
}

// A Pango layout of a stretch of the body [inFrom, inTo) (UTF-16), in its runs' styles; with a
// document, each inline picture its own size (the character standing for it shaped so).
// The stretch's text as laid out: a picture's character is the object replacement character,
// which its shape stands for.
std::u16string StretchText(const VDocParagraph& inBody, size_t inFrom, size_t inTo, const std::vector<VDocStyleRun>& inRuns, const VDocText* inDocument)
{
	// The runs must come from GetRunsIn for this same stretch, as their positions count from
	// inFrom. Units are replaced one for one, so the length stays the same and indices into the
	// body remain valid.
	std::u16string text(inBody.GetText().View().substr(inFrom, inTo - inFrom));
	for (const VDocStyleRun& run : inRuns)
		if (inDocument && run.fStyle.fSpanRef && run.fStyle.fSpanRef->GetKind() == kSpanTextRef_Image)
			std::fill(text.begin() + run.fStart, text.begin() + run.fEnd, u'\uFFFC');
	return text;
}

// The caller owns the returned layout and must hold the paint lock. outText receives the very text
// given to Pango, with the map needed to turn its byte indices back into units. Without
// inParagraph, as for table cells, alignment, indent and line spacing stay at Pango's defaults.
PangoLayout* NewStretchLayout(const VDocParagraph& inBody, size_t inFrom, size_t inTo, double inWidth, const VDocAttributeMap* inParagraph, UTF8Text& outText, const VDocText* inDocument = nullptr)
{
	const std::vector<VDocStyleRun> runs = inBody.GetRunsIn(sLONG(inFrom), sLONG(inTo));
	outText = ToUTF8(StretchText(inBody, inFrom, inTo, runs, inDocument));
	PangoLayout* layout = pango_layout_new(GetMeasuringPangoContext());
	pango_layout_set_text(layout, outText.fBytes.data(), int(outText.fBytes.size()));
	PangoFontDescription* base = pango_font_description_from_string("Sans");
	pango_font_description_set_absolute_size(base, kDefaultFontSize * PANGO_SCALE);
	pango_layout_set_font_description(layout, base);
	pango_font_description_free(base);
	// Pango takes a negative width as "do not wrap", so margins wider than the column must not
	// bring it below zero.
	pango_layout_set_width(layout, int(std::max(inWidth, 1.0) * PANGO_SCALE));
	// Lines break between words, and inside a word that is too long for a line by itself.
	pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
	PangoAttrList* attributes = pango_attr_list_new();
	for (const VDocStyleRun& run : runs) {
		const guint start = ByteOfUnit(outText, size_t(run.fStart)), end = ByteOfUnit(outText, size_t(run.fEnd));
		// A new attribute covers the whole text, so it is limited to the run's bytes before the
		// list takes ownership of it.
		auto add = [&](PangoAttribute* inAttribute) {
			inAttribute->start_index = start;
			inAttribute->end_index = end;
			pango_attr_list_insert(attributes, inAttribute);
		};
		const VDocCharacterStyle& style = run.fStyle;
		if (style.fFontName)
			add(pango_attr_family_new(style.fFontName->ToUTF8().c_str()));
		if (style.fFontSize)
			add(pango_attr_size_new_absolute(int(std::clamp(*style.fFontSize, 1.0, 1000.0) * PANGO_SCALE)));
		// An unset style adds nothing and leaves the base font in force, while a set false asks
		// for normal weight explicitly. Italic and underline work the same way.
		if (style.fBold)
			add(pango_attr_weight_new(*style.fBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL));
		if (style.fItalic)
			add(pango_attr_style_new(*style.fItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL));
		if (style.fUnderline)
			add(pango_attr_underline_new(*style.fUnderline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE));
		if (style.fStrikeout)
			add(pango_attr_strikethrough_new(*style.fStrikeout));
		// Pango's channels have 16 bits: 255 * 257 is 65535, so full intensity stays full.
		if (style.fColor)
			add(pango_attr_foreground_new(guint16(style.fColor->fRed * 257), guint16(style.fColor->fGreen * 257), guint16(style.fColor->fBlue * 257)));
		double width = 0, height = 0;
		if (const VDocImage* image = inDocument && style.fSpanRef && style.fSpanRef->GetKind() == kSpanTextRef_Image ? inDocument->GetImage(style.fSpanRef->GetReference()) : nullptr;
			image && InlinePictureSize(*image, inWidth, width, height)) {
			// Standing on the baseline.
			const PangoRectangle box{ 0, -int(height * PANGO_SCALE), int(width * PANGO_SCALE), int(height * PANGO_SCALE) };
			// The same box serves as ink and logical extent, so the line grows to the picture's
			// height. This only reserves the room; the pixels are painted later by
			// PrintInlinePictures or PrintCellPictures.
			add(pango_attr_shape_new(&box, &box));
		}
	}
	// The layout takes its own reference to the list, so the one held here is given up right
	// after.
	pango_layout_set_attributes(layout, attributes);
	pango_attr_list_unref(attributes);
	if (inParagraph) {
		const double align = NumberOf(*inParagraph, kDocAttrTextAlign, 0);
		// 1 is centred, 2 right, 3 justified, and any other number left.
		pango_layout_set_alignment(layout, align == 1 ? PANGO_ALIGN_CENTER : align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
		pango_layout_set_justify(layout, align == 3);
		pango_layout_set_indent(layout, int(NumberOf(*inParagraph, kDocAttrTextIndent, 0) * PANGO_SCALE));
		const double lineHeight = NumberOf(*inParagraph, kDocAttrLineHeight, 0);
		if (lineHeight > 0)
			pango_layout_set_spacing(layout, int(lineHeight * PANGO_SCALE));
	}
	return layout;
}

// Hands the layout's reference to a shared pointer that unreferences it. Clearing the list may
// therefore destroy Pango objects, so it is done under the paint lock.
std::shared_ptr<void> Keep(PangoLayout* inLayout)
{
	return std::shared_ptr<void>(inLayout, [](void* inObject) { g_object_unref(inObject); });
}

// The marks that cut a paragraph into pieces. The paragraph end is not among them, because
// LayOutPass has already split the text there.
bool IsBreak(char16_t inCharacter)
{
	return inCharacter == kDocPageBreak || inCharacter == kDocColumnBreak || inCharacter == kDocSectionBreak;
}

// --- Metrics objects

VJSONValue BoxValue(const VDocPageBox& inBox)
{
	VRefPtr<VJSONObject> box(new VJSONObject(), false);
	box->SetProperty(VString("left"), VJSONValue(Real(inBox.fLeft)));
	box->SetProperty(VString("top"), VJSONValue(Real(inBox.fTop)));
	box->SetProperty(VString("width"), VJSONValue(Real(inBox.fWidth)));
	box->SetProperty(VString("height"), VJSONValue(Real(inBox.fHeight)));
	return VJSONValue(box.Get());
}

// The same value, compared as JSON (objects by their names whatever their order), no deeper
// than inDepth.
bool SameJSON(const VJSONValue& inFirst, const VJSONValue& inSecond, int inDepth)
{
	// Running out of depth answers false even for equal values, which ends the recursion on very
	// deep ones.
	if (inFirst.GetType() != inSecond.GetType() || inDepth < 0)
		return false;
	if (inFirst.IsNumber())
		return inFirst.GetNumber() == inSecond.GetNumber();
	if (inFirst.IsString())
		return inFirst.GetString() == inSecond.GetString();
	if (const VJSONArray* first = inFirst.GetArray()) {
		const VJSONArray* second = inSecond.GetArray();
		if (!second || first->GetCount() != second->GetCount())
			return false;
		// Array elements are compared in order, unlike an object's members.
		for (VSize i = 0; i < first->GetCount(); ++i)
			if (!SameJSON((*first)[i], (*second)[i], inDepth - 1))
				return false;
		return true;
	}
	if (const VJSONObject* first = inFirst.GetObject()) {
		const VJSONObject* second = inSecond.GetObject();
		std::vector<VString> names, otherNames;
		first->GetPropertyNames(names);
		if (second)
			second->GetPropertyNames(otherNames);
		if (!second || names.size() != otherNames.size())
			return false;
		for (const VString& name : names)
			if (!SameJSON(first->GetProperty(name), second->GetProperty(name), inDepth - 1))
				return false;
		return true;
	}
	return true; // null, booleans of the same type
}

// A metrics object: a page mode and a list of pages that are objects with a size.
bool IsMetricsObject(const VJSONObject& inObject)
{
	// An empty list of pages passes. Members other than the mode and the sizes are not looked at
	// here; SameJSON compares them.
	const VJSONValue mode = inObject.GetProperty(VString("pageMode"));
	const VJSONValue pages = inObject.GetProperty(VString("pages"));
	if (!mode.IsNumber() || !pages.IsArray())
		return false;
	const VJSONArray& list = *pages.GetArray();
	for (VSize i = 0; i < list.GetCount(); ++i) {
		const VJSONObject* page = list[i].GetObject();
		if (!page || !page->GetProperty(VString("width")).IsNumber() || !page->GetProperty(VString("height")).IsNumber())
			return false;
	}
	return true;
}

// The index of the line that holds the position: the last one starting at or before it.
size_t LineOf(const std::vector<VDocLayoutLine>& inLines, sLONG inPosition)
{
	// A binary search, so the lines must be in text order. With lines starting at 0, 10 and 20,
	// position 10 gives index 1. A position before the first line gives 0, and so does an empty
	// list, so callers test for that first.
	const auto after = std::upper_bound(inLines.begin(), inLines.end(), inPosition, [](sLONG inAt, const VDocLayoutLine& inLine) { return inAt < inLine.fStart; });
	return after == inLines.begin() ? 0 : size_t(after - inLines.begin() - 1);
}

} // namespace

namespace {

// The document a layout keeps: a first base, so made before the layout and gone after it.
struct VKeptDocument {
	explicit VKeptDocument(VDocText inDocument)
		: fKept(std::move(inDocument))
	{}
	VDocText fKept;
};

// Bases are built in the order of this line, whatever the order of the initialiser list, so
// VKeptDocument has to stay first for fKept to exist when the layout is bound to it.
class VKeptDocumentLayout final : private VKeptDocument, public VDocTextLayout {
public:
	explicit VKeptDocumentLayout(VDocText inDocument)
		: VKeptDocument(std::move(inDocument))
		, VDocTextLayout(fKept)
	{}
};

} // namespace

// For a document that may change or go away after the call: the layout works on its own copy and
// releases it when it goes.
VRefPtr<VDocTextLayout> VDocTextLayout::NewLayoutOfCopy(VDocText inDocument)
{
	return VRefPtr<VDocTextLayout>(new VKeptDocumentLayout(std::move(inDocument)), false);
}

// Keeps no copy, so the document must outlive the layout. Later changes to it are noticed through
// its revision.
VDocTextLayout::VDocTextLayout(const VDocText& inDocument)
	: fDocument(inDocument)
{}

VDocTextLayout::~VDocTextLayout()
{
	// The layouts are cleared here and not left to the members' own destruction, which runs after
	// this body, when the lock is already released.
	auto lock = LockPaintText();
	fLayouts.clear();
}

void VDocTextLayout::SetPageMode(int inMode)
{
	// Mode 0 is the embedded form, one page as tall as its text; 1 and 2 both break the text into
	// pages.
	const int mode = std::clamp(inMode, 0, 2);
	// An unchanged setting keeps the layout, a changed one drops it, and a layout already out of
	// date is not made current. The two setters below do the same.
	fLaidOut = fLaidOut && mode == fPageMode;
	fPageMode = mode;
}

void VDocTextLayout::SetPageSize(double inWidth, double inHeight)
{
	// The numbers are stored as given; GeometryOf limits them, and ignores them unless both are
	// positive.
	fLaidOut = fLaidOut && inWidth == fPageWidth && inHeight == fPageHeight;
	fPageWidth = inWidth;
	fPageHeight = inHeight;
}

void VDocTextLayout::SetFrameWidth(double inWidth)
{
	// 0 means no frame. A positive width makes LayOutPass drop margins, columns and the header and
	// footer boxes, and fill that width with text.
	const double width = std::max(0.0, inWidth);
	fLaidOut = fLaidOut && width == fFrameWidth;
	fFrameWidth = width;
}

// The list is cleared and refilled by the next layout, so references into it must not be kept
// across a change of the document or of the page settings.
const std::vector<VDocLayoutPage>& VDocTextLayout::GetPages() const
{
	Layout();
	return fPages;
}

const std::vector<VDocLayoutLine>& VDocTextLayout::GetLines() const
{
	Layout();
	return fLines;
}

void VDocTextLayout::Layout() const
{
	const uint64_t revision = fDocument.GetRevision();
	if (fLaidOut && revision == fLaidOutRevision)
		return;
	// Set before the passes, since they call GetPageNumberFromPageIndex, which calls Layout again:
	// with the flag still false that would recurse without end.
	fLaidOut = true;
	fLaidOutRevision = revision;
	auto lock = LockPaintText();
	// Drops the body copy holding page numbers from the last layout, so that the first pass starts
	// from the document's own text.
	fPagedBody.reset();
	LayOutPass();
	// A page number's width can move text to another page, and its number with it: a few
	// passes, the last one's values kept should they never settle.
	constexpr int kMostPagingPasses = 4;
	// Stops as soon as a pass shows the numbers it was laid out with. With the first pass that
	// makes at most five.
	for (int pass = 0; pass < kMostPagingPasses && EvalDirtyPagingExpressions(); ++pass)
		LayOutPass();
}

// Puts current page numbers and the page count into a copy of the body, and answers whether any
// shown value changed, that is, whether another pass is needed. In mode 0 nothing is replaced: a
// header's or footer's expressions depend on the page that shows it and are filled in by
// PrintPageParts.
bool VDocTextLayout::EvalDirtyPagingExpressions() const
{
	if (fPageMode == 0 || fLines.empty())
		return false;
	const std::u16string_view number(kDocPagingPageNumber), count(kDocPagingPageCount);
	auto shown = std::make_unique<VSpanTextContent>(Body());
	const bool changed = shown->ShowExpressionValues([&](const VString& inSource, sLONG inPosition) -> std::optional<VString> {
		if (inSource.View() == count)
			return VString(std::to_string(fPages.size()));
		// No value means that the expression is not a paging one and keeps what it shows.
		if (inSource.View() != number)
			return std::nullopt;
		// The position can be looked up in the lines of the last pass because a reference is one
		// uniform position, however long its value.
		return VString(std::to_string(GetPageNumberFromPageIndex(sLONG(fLines[LineOf(fLines, inPosition)].fPage))));
	});
	if (changed)
		fPagedBody = std::move(shown);
	return changed;
}

// One walk over the text: y, the column and the section are where the next line goes, and block
// counts paragraphs, with a table as one. It runs under the lock taken by Layout and may run
// several times in a row, so it begins by emptying what the last pass left.
void VDocTextLayout::LayOutPass() const
{
	fPages.clear();
	fLines.clear();
	fLayouts.clear();
	fLayoutLefts.clear();
	fPartLayouts.clear();
	fListMarkers.clear();

	const VSpanTextContent& content = Body();
	const VDocParagraph& body = content.GetParagraph();
	const std::u16string_view text = body.GetText().View();
	const bool paged = fPageMode != 0;

	size_t section = 0, column = 0;
	auto geometryOf = [&](size_t inSection) {
		PageGeometry page = GeometryOf(fDocument, inSection, fPageWidth, fPageHeight);
		// A frame replaces the width and body of the section's page and leaves no header or footer
		// box, as a header or footer has none of its own.
		if (fFrameWidth > 0) {
			page.fWidth = fFrameWidth;
			page.fBody = { 0, 0, fFrameWidth, page.fHeight };
			page.fHeader = page.fFooter = VDocPageBox();
			page.fColumns = 1;
			page.fColumnWidth = fFrameWidth;
		}
		return page;
	};
	PageGeometry geometry = geometryOf(section);
	double y = 0;
	// Reads the current section and geometry, so both have to be updated before it is called.
	auto newPage = [&]() {
		VDocLayoutPage page;
		page.fSection = section;
		page.fWidth = geometry.fWidth;
		page.fHeight = geometry.fHeight;
		page.fBody = geometry.fBody;
		page.fHeader = geometry.fHeader;
		page.fFooter = geometry.fFooter;
		fPages.push_back(page);
		column = 0;
		y = geometry.fBody.fTop;
	};
	auto nextColumn = [&]() {
		// Columns are counted from 0: with 2 columns, column 0 moves to 1, and column 1 opens a
		// new page.
		if (column + 1 < size_t(geometry.fColumns)) {
			++column;
			y = geometry.fBody.fTop;
		} else {
			newPage();
		}
	};
	// Opened before any text is read, so there is a page even for an empty document and the index
	// of the last page is valid.
	newPage();
	// Room for a line of that height, moving on when the column has none (a first line always
	// stays, however tall).
	auto place = [&](double inHeight) {
		// Without this test a line taller than the column would be moved on from page to page
		// forever.
		const bool columnEmpty = y <= geometry.fBody.fTop;
		if (paged && !columnEmpty && y + inHeight > geometry.fBody.fTop + geometry.fBody.fHeight)
			nextColumn();
	};
	auto columnLeft = [&]() { return geometry.fBody.fLeft + double(column) * (geometry.fColumnWidth + geometry.fColumnSpacing); };

	size_t block = 0;
	size_t at = 0;
	int listStyle = kListNone;
	long listNumber = 0;
	// Equality is included so that the text after a last paragraph end, though empty, is a
	// paragraph too: "ab" and CR give [0, 2) and the empty [3, 3). An empty document has one
	// paragraph for the same reason.
	while (at <= text.size()) {
		const size_t end = std::min(text.find(kDocParagraphBreak, at), text.size());
		const VDocAttributeMap& paragraph = fDocument.GetParagraphAttributes().Get(std::min(block, fDocument.GetParagraphAttributes().GetCount() - 1));
		// A table is recognised by the row end that closes it; the first test keeps the index from
		// going before the paragraph.
		const bool table = end > at && text[end - 1] == kDocRowEnd;
		// A list item: numbered on from the item before it of the same style, else from its
		// start number; its text moved right for its marker.
		const double styleNumber = table ? 0 : NumberOf(paragraph, kDocAttrListStyleType, 0);
		const int style = styleNumber >= 1 && styleNumber <= double(kListLast) ? int(styleNumber) : int(kListNone);
		// Items starting at 5 number 5, 6, 7; the start numbers of the later items are not read. A
		// plain paragraph, a table or another style in between ends the run, and the next item
		// begins from its own start number.
		listNumber = style != kListNone && style == listStyle ? listNumber + 1 : long(std::clamp(NumberOf(paragraph, kDocAttrListStartNumber, 1), -1e9, 1e9));
		listStyle = style;
		if (style != kListNone) {
			const auto format = paragraph.find(kDocAttrListStringFormat);
			const VString* text = format == paragraph.end() ? nullptr : std::get_if<VString>(&format->second);
			fListMarkers[block] = ListMarkerOf(style, listNumber, text ? text->ToUTF8() : std::string());
		}
		// Tables ignore both side margins and take the whole column.
		const double marginLeft = table ? 0 : std::max(0.0, NumberOf(paragraph, kDocAttrMarginLeft, 0)) + (style != kListNone ? kListIndent : 0);
		const double marginRight = table ? 0 : std::max(0.0, NumberOf(paragraph, kDocAttrMarginRight, 0));
		// Nothing is done at the top of the body, where a new page would leave an empty one
		// behind.
		if (paged && FlagOf(paragraph, kDocAttrPageBreakBefore) && y > geometry.fBody.fTop)
			newPage();
		y += std::max(0.0, NumberOf(paragraph, kDocAttrMarginTop, 0));
		if (table) {
			// Each row whole: its cells side by side, as tall as its tallest cell.
			size_t row = at;
			while (row < end) {
				// Found for sure: the table's last character is a row end, and row is still before
				// the paragraph's end.
				const size_t rowEnd = text.find(kDocRowEnd, row);
				std::vector<std::pair<size_t, size_t>> cells;
				// The row's last cell is closed by the row end itself. For "a", cell end, "b", row
				// end the cells are [0, 1) and [2, 3). Equality lets an empty last cell count, and
				// gives each row at least one cell to divide the width by.
				for (size_t cell = row; cell <= rowEnd;) {
					const size_t cellEnd = std::min(text.find(kDocCellEnd, cell), rowEnd);
					cells.emplace_back(cell, cellEnd);
					cell = cellEnd + 1;
				}
				const double cellWidth = geometry.fColumnWidth / double(cells.size());
				double height = 0;
				const size_t first = fLayouts.size();
				for (const auto& [from, to] : cells) {
					UTF8Text utf8;
					PangoLayout* layout = NewStretchLayout(body, from, to, cellWidth - 2 * kCellPadding, nullptr, utf8, &fDocument);
					int width = 0, cellHeight = 0;
					pango_layout_get_size(layout, &width, &cellHeight);
					height = std::max(height, double(cellHeight) / PANGO_SCALE + 2 * kCellPadding);
					fLayouts.push_back(Keep(layout));
				}
				// The height of the tallest cell has to be known first, as a row is not split
				// between columns or pages.
				place(height);
				// Computed after place, which may have moved the row to another column or page.
				for (size_t i = 0; i < cells.size(); ++i)
					fLayoutLefts.push_back(columnLeft() + cellWidth * double(i));
				VDocLayoutLine line;
				line.fStart = content.CharPosToUniform(sLONG(row));
				line.fEnd = content.CharPosToUniform(sLONG(rowEnd + 1));
				line.fLeft = columnLeft();
				line.fWidth = geometry.fColumnWidth;
				line.fTop = y;
				line.fHeight = height;
				line.fBaseline = y + kCellPadding;
				line.fPage = fPages.size() - 1;
				line.fColumn = column;
				line.fSection = section;
				line.fBlock = block;
				// In a table row these two fields have another meaning: fLayout is the first
				// cell's layout, the other cells following it in the list, and fLayoutLine is the
				// number of cells. Code reading a line must test fTableRow first.
				line.fLayout = first;
				line.fLayoutLine = int(cells.size());
				line.fTableRow = true;
				fLines.push_back(line);
				y += height;
				row = rowEnd + 1;
			}
		} else {
			// The paragraph's pieces between breaks, each laid out on its own.
			size_t piece = at;
			// Runs at least once, so an empty paragraph still gets a layout with one empty line
			// for the caret to stand on.
			while (true) {
				size_t pieceEnd = piece;
				while (pieceEnd < end && !IsBreak(text[pieceEnd]))
					++pieceEnd;
				UTF8Text utf8;
				PangoLayout* layout = NewStretchLayout(body, piece, pieceEnd, geometry.fColumnWidth - marginLeft - marginRight, &paragraph, utf8, &fDocument);
				const size_t index = fLayouts.size();
				fLayouts.push_back(Keep(layout));
				// Keeps the two lists parallel; the value is filled in when the piece's lines are
				// placed.
				fLayoutLefts.push_back(0);
				PangoLayoutIter* iter = pango_layout_get_iter(layout);
				int lineIndex = 0;
				double previousBottom = 0;
				do {
					PangoRectangle logical;
					pango_layout_iter_get_line_extents(iter, nullptr, &logical);
					// Measured from the top of the piece's own layout. Only height and gaps are
					// taken from it, since the lines may end up on different pages.
					const double top = double(logical.y) / PANGO_SCALE, height = double(logical.height) / PANGO_SCALE;
					const double baseline = double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
					const PangoLayoutLine* pangoLine = pango_layout_iter_get_line_readonly(iter);
					// Pango's byte index goes through the map to a unit of the piece, then to one
					// of the body. The map has one entry more than there are bytes, so the end of
					// the text is a valid index.
					const size_t unitStart = piece + utf8.fUnitOfByte[std::min(size_t(pangoLine->start_index), utf8.fBytes.size())];
					const size_t unitEnd = piece + utf8.fUnitOfByte[std::min(size_t(pangoLine->start_index + pangoLine->length), utf8.fBytes.size())];
					y += lineIndex == 0 ? 0 : std::max(0.0, top - previousBottom); // the layout's spacing between lines
					place(height);
					VDocLayoutLine line;
					line.fStart = content.CharPosToUniform(sLONG(unitStart));
					const bool last = pango_layout_iter_at_last_line(iter);
					// The last line holds the piece's end: its break, or the paragraph's end.
					line.fEnd = content.CharPosToUniform(sLONG(last ? std::min(pieceEnd + 1, text.size()) : unitEnd));
					// The extents' x carries the shift from alignment and first line indent.
					line.fLeft = columnLeft() + marginLeft + double(logical.x) / PANGO_SCALE;
					line.fTop = y;
					line.fHeight = height;
					// Moves the baseline from the layout to the page: a line at 30 with its
					// baseline at 42, placed at y 200, has it at 212.
					line.fBaseline = y + baseline - top;
					line.fPage = fPages.size() - 1;
					line.fColumn = column;
					line.fSection = section;
					line.fBlock = block;
					line.fLayout = index;
					line.fLayoutLine = lineIndex++;
					fLines.push_back(line);
					fLayoutLefts[index] = columnLeft() + marginLeft;
					y += height;
					previousBottom = top + height;
				} while (pango_layout_iter_next_line(iter));
				pango_layout_iter_free(iter);
				// A break just before the paragraph's end does not stop here: it is followed by
				// one more, empty piece, which gives the new page its line.
				if (pieceEnd >= end)
					break;
				const char16_t mark = text[pieceEnd];
				// Section and geometry change before newPage, so that the new page takes the size
				// and margins of the section it begins.
				if (mark == kDocSectionBreak) {
					++section;
					geometry = geometryOf(section);
				}
				// Page and section breaks open a page, a column break only when no column is left.
				// Without pages the next piece simply goes on below.
				if (paged && mark == kDocColumnBreak)
					nextColumn();
				else if (paged)
					newPage();
				piece = pieceEnd + 1;
			}
		}
		y += std::max(0.0, NumberOf(paragraph, kDocAttrMarginBottom, 0));
		++block;
		at = end + 1;
	}

	for (VDocLayoutPage& page : fPages) {
		page.fFirst = page.fLast = -1;
		page.fLineCount = 0;
	}
	// Lines are in text order, so the first one met sets the page's first position and each later
	// one moves its last.
	for (const VDocLayoutLine& line : fLines) {
		VDocLayoutPage& page = fPages[line.fPage];
		if (page.fFirst < 0)
			page.fFirst = line.fStart;
		// fLast is the last position on the page, not the one after it. The maximum serves an
		// empty line at the end of the text, whose start and end are equal.
		page.fLast = std::max(line.fStart, line.fEnd - 1);
		++page.fLineCount;
	}
	// A page left empty by a break at the end of the text still counts; an embedded page is as
	// tall as its text.
	for (VDocLayoutPage& page : fPages)
		if (page.fFirst < 0)
			page.fFirst = page.fLast = fDocument.GetLength();
	// An unpaged layout has exactly one page, as every later call of newPage requires pages.
	if (!paged && !fLines.empty()) {
		fPages.front().fBody.fHeight = std::max(0.0, fLines.back().fTop + fLines.back().fHeight - fPages.front().fBody.fTop);
		fPages.front().fHeight = fPages.front().fBody.fTop + fPages.front().fBody.fHeight;
	}
	// The header and footer each page shows, each laid out once at its box's width.
	if (!paged || fDocument.GetPageParts().empty())
		return;
	for (size_t i = 0; i < fPages.size(); ++i) {
		VDocLayoutPage& page = fPages[i];
		// A section's first page is told by the page before it belonging to another section.
		const bool first = i == 0 || fPages[i - 1].fSection != page.fSection;
		// Left and right pages go by the number shown, not by the index: a section numbered from 3
		// begins with an odd page.
		const bool even = GetPageNumberFromPageIndex(sLONG(i)) % 2 == 0;
		for (const bool footer : { false, true }) {
			const int subsection = fDocument.GetShownSubsection(footer, page.fSection, first, even);
			(footer ? page.fFooterSubsection : page.fHeaderSubsection) = subsection;
			const VDocPagePartKey key{ footer, page.fSection, subsection };
			// Pages of a section that show the same subsection share one layout. The part is sure
			// to exist, as GetShownSubsection answers -1 when there is none.
			if (subsection < 0 || fPartLayouts.count(key))
				continue;
			auto part = std::make_unique<VDocTextLayout>(*fDocument.GetPagePart(key));
			part->SetPageMode(0);
			part->SetFrameWidth((footer ? page.fFooter : page.fHeader).fWidth);
			fPartLayouts.emplace(key, std::move(part));
		}
	}
}

// Null when no page shows that part, which includes layouts without pages. The pointer lasts until
// the next layout pass.
const VDocTextLayout* VDocTextLayout::GetPagePartLayout(const VDocPagePartKey& inKey) const
{
	Layout();
	const auto found = fPartLayouts.find(inKey);
	return found == fPartLayouts.end() ? nullptr : found->second.get();
}

// -1 when no page belongs to that section. Without pages only section 0 is found, since the single
// page is made before any section break is read.
sLONG VDocTextLayout::GetFirstPageOfSection(size_t inSection) const
{
	Layout();
	const auto found = std::find_if(fPages.begin(), fPages.end(), [&](const VDocLayoutPage& inPage) { return inPage.fSection == inSection; });
	return found == fPages.end() ? -1 : sLONG(found - fPages.begin());
}

sLONG VDocTextLayout::GetNumPage() const
{
	Layout();
	return sLONG(fPages.size());
}

// All answers count from 0. The line is counted from the top of its page, through all its columns,
// not from the paragraph's start.
bool VDocTextLayout::GetPositionFromCharPos(sLONG inPosition, sLONG& outSection, sLONG& outPage, sLONG& outColumn, sLONG& outLine, sLONG& outInLine) const
{
	Layout();
	outSection = outPage = outColumn = outLine = outInLine = 0;
	if (fLines.empty())
		return false;
	const size_t index = LineOf(fLines, inPosition);
	const VDocLayoutLine& line = fLines[index];
	outSection = sLONG(line.fSection);
	outPage = sLONG(line.fPage);
	outColumn = sLONG(line.fColumn);
	size_t first = index;
	while (first > 0 && fLines[first - 1].fPage == line.fPage)
		--first;
	outLine = sLONG(index - first);
	// A position past the end of the line is held to the line's length.
	outInLine = std::clamp(inPosition - line.fStart, sLONG(0), std::max(sLONG(0), line.fEnd - line.fStart));
	return true;
}

namespace {

// The UTF-16 index in the body of a line's first character.
sLONG LineCharStart(const VSpanTextContent& inContent, const VDocLayoutLine& inLine)
{
	// The two counts differ after a reference, which is one uniform position but as many
	// characters as its value shows: a line after a leading "2024" reference starts at uniform 1
	// and character 4.
	return inContent.UniformToCharPos(inLine.fStart);
}

} // namespace

sLONG VDocTextLayout::GetCharPosFromPoint(sLONG inPage, double inX, double inY) const
{
	Layout();
	const VDocLayoutLine* nearest = nullptr;
	double distance = 0;
	for (const VDocLayoutLine& line : fLines) {
		if (line.fPage != size_t(inPage))
			continue;
		// Vertical distance, 0 inside the line. The small addition makes a shared edge belong to
		// the lower line: at y 112, the line from 100 to 112 is 0.001 away and the one from 112 to
		// 124 is 0.
		const double away = inY < line.fTop ? line.fTop - inY : inY >= line.fTop + line.fHeight ? inY - (line.fTop + line.fHeight) + 0.001 : 0;
		if (!nearest || away < distance) {
			nearest = &line;
			distance = away;
		}
	}
	// No line on that page: a negative index answers the start of the text, a page past the last
	// one the end.
	if (!nearest)
		return inPage <= 0 ? 0 : fDocument.GetLength();
	// A row is one line whose layouts are its cells, so the answer is the row's start, whichever
	// cell the point is in.
	if (nearest->fTableRow)
		return nearest->fStart;
	auto lock = LockPaintText();
	PangoLayout* layout = static_cast<PangoLayout*>(fLayouts[nearest->fLayout].get());
	PangoLayoutLine* pangoLine = pango_layout_get_line_readonly(layout, nearest->fLayoutLine);
	if (!pangoLine)
		return nearest->fStart;
	int index = 0, trailing = 0;
	(void)pango_layout_line_x_to_index(pangoLine, int((inX - fLayoutLefts[nearest->fLayout]) * PANGO_SCALE), &index, &trailing);
	// Back from the layout's bytes to the body's UTF-16 units: the line's first character plus
	// the characters before the index.
	const char* text = pango_layout_get_text(layout);
	const sLONG lineStart = LineCharStart(Body(), *nearest);
	sLONG units = 0;
	// Characters above U+FFFF are two UTF-16 units, so an emoji of four bytes counts as 2.
	for (int byte = pangoLine->start_index; byte < index; byte = int(g_utf8_next_char(text + byte) - text))
		units += g_utf8_get_char(text + byte) >= 0x10000 ? 2 : 1;
	const char* at = text + index;
	// trailing is a number of characters, not of bytes; it is above 0 when the point is nearer the
	// far edge of the character hit.
	for (int i = 0; i < trailing && *at; ++i, at = g_utf8_next_char(at))
		units += g_utf8_get_char(at) >= 0x10000 ? 2 : 1;
	const sLONG position = Body().CharPosToUniform(lineStart + units);
	// Never past the line's last position (its break or paragraph end); the text's last line
	// ends at the end of the text.
	const sLONG last = nearest->fEnd >= fDocument.GetLength() ? nearest->fEnd : nearest->fEnd - 1;
	return std::clamp(position, nearest->fStart, std::max(nearest->fStart, last));
}

bool VDocTextLayout::GetCaretBox(sLONG inPosition, sLONG& outPage, double& outX, double& outTop, double& outHeight) const
{
	Layout();
	outPage = 0;
	outX = outTop = outHeight = 0;
	if (fLines.empty())
		return false;
	const VDocLayoutLine& line = fLines[LineOf(fLines, inPosition)];
	outPage = sLONG(line.fPage);
	outTop = line.fTop;
	outHeight = line.fHeight;
	outX = line.fLeft;
	if (line.fTableRow)
		return true;
	auto lock = LockPaintText();
	PangoLayout* layout = static_cast<PangoLayout*>(fLayouts[line.fLayout].get());
	PangoLayoutLine* pangoLine = pango_layout_get_line_readonly(layout, line.fLayoutLine);
	if (!pangoLine)
		return true;
	// The UTF-16 units from the line's start, as bytes of the layout's text.
	const char* text = pango_layout_get_text(layout);
	// Held to the line, then taken as units from its first character, since a uniform position
	// cannot be compared with Pango's indices.
	const sLONG wanted = Body().UniformToCharPos(std::clamp(inPosition, line.fStart, std::max(line.fStart, line.fEnd))) - LineCharStart(Body(), line);
	int byte = pangoLine->start_index;
	// Stops at the end of the line's text. A break or paragraph end is not part of that text, so a
	// caret on it stands after the last character.
	for (sLONG units = 0; units < wanted && byte < pangoLine->start_index + pangoLine->length; byte = int(g_utf8_next_char(text + byte) - text))
		units += g_utf8_get_char(text + byte) >= 0x10000 ? 2 : 1;
	int x = 0;
	pango_layout_line_index_to_x(pangoLine, byte, false, &x);
	outX = fLayoutLefts[line.fLayout] + double(x) / PANGO_SCALE;
	return true;
}

void VDocTextLayout::GetPageRangeFromCharRange(sLONG inStart, sLONG inEnd, sLONG& outFirst, sLONG& outLast) const
{
	Layout();
	outFirst = outLast = 0;
	if (fLines.empty())
		return;
	outFirst = sLONG(fLines[LineOf(fLines, inStart)].fPage);
	// The end is exclusive: for 10 to 20, position 19 decides the last page. An empty range uses
	// its start for both.
	outLast = sLONG(fLines[LineOf(fLines, std::max(inStart, inEnd - 1))].fPage);
}

sLONG VDocTextLayout::GetSectionIndexFromCharPos(sLONG inPosition) const
{
	Layout();
	return fLines.empty() ? 0 : sLONG(fLines[LineOf(fLines, inPosition)].fSection);
}

// Counted from the paragraph's first line, even when that is on an earlier page; a table's rows
// count as its lines. Unlike in GetPositionFromCharPos, the offset has no upper limit.
sLONG VDocTextLayout::GetLineIndexFromCharPos(sLONG inPosition, sLONG& outInLine) const
{
	Layout();
	outInLine = 0;
	if (fLines.empty())
		return 0;
	const size_t index = LineOf(fLines, inPosition);
	size_t first = index;
	while (first > 0 && fLines[first - 1].fBlock == fLines[index].fBlock)
		--first;
	outInLine = std::max(sLONG(0), inPosition - fLines[index].fStart);
	return sLONG(index - first);
}

// Counts back to the section's first page and adds the distance to its start number: a section
// starting at index 3 with number 5 shows 6 at index 4. The index is clamped to the pages there
// are. The layout passes call it too, so it must need no more than fPages.
sLONG VDocTextLayout::GetPageNumberFromPageIndex(sLONG inPage) const
{
	Layout();
	if (fPages.empty())
		return 1;
	const size_t page = size_t(std::clamp(inPage, sLONG(0), sLONG(fPages.size()) - 1));
	size_t first = page;
	while (first > 0 && fPages[first - 1].fSection == fPages[page].fSection)
		--first;
	const VDocAttributeMap& section = fDocument.GetSectionAttributes().Get(std::min(fPages[page].fSection, fDocument.GetSectionAttributes().GetCount() - 1));
	return sLONG(NumberOf(section, 61, 1)) + sLONG(page - first);
}

// The order of painting is the order of overlap: backgrounds and borders first, then text with its
// pictures, then header and footer, and anchored pictures on top. An index out of range paints
// nothing.
void VDocTextLayout::PrintPage(cairo_t* inCairo, sLONG inPage) const
{
	Layout();
	if (inPage < 0 || size_t(inPage) >= fPages.size())
		return;
	auto lock = LockPaintText();
	cairo_save(inCairo);
	PrintDecorations(inCairo, inPage);
	// The colour for text whose runs set none.
	cairo_set_source_rgb(inCairo, 0, 0, 0);
	for (const VDocLayoutLine& line : fLines) {
		if (line.fPage != size_t(inPage))
			continue;
		if (line.fTableRow) {
			const VDocAttributeMap& table = fDocument.GetParagraphAttributes().Get(std::min(line.fBlock, fDocument.GetParagraphAttributes().GetCount() - 1));
			VColor border, background;
			if (!ColorOf(table, kDocAttrCellBorderColor, border))
				border = VColor();
			const bool filled = ColorOf(table, kDocAttrCellBackColor, background);
			// Tables have a border of 1 unless told otherwise; a width of 0 removes it.
			const double borderWidth = std::clamp(NumberOf(table, kDocAttrCellBorderWidth, 1), 0.0, 100.0);
			for (int cell = 0; cell < line.fLayoutLine; ++cell) {
				const size_t index = line.fLayout + size_t(cell);
				const VDocPageBox box{ fLayoutLefts[index], line.fTop, line.fWidth / line.fLayoutLine, line.fHeight };
				if (filled)
					FillBox(inCairo, background, box);
				if (borderWidth > 0) {
					cairo_set_source_rgba(inCairo, border.fRed / 255.0, border.fGreen / 255.0, border.fBlue / 255.0, border.fAlpha / 255.0);
					cairo_rectangle(inCairo, box.fLeft, box.fTop, box.fWidth, box.fHeight);
					cairo_set_line_width(inCairo, borderWidth);
					cairo_stroke(inCairo);
				}
				// The border has changed the source colour, so black is set again before the text
				// of each cell.
				cairo_set_source_rgb(inCairo, 0, 0, 0);
				cairo_move_to(inCairo, box.fLeft + kCellPadding, line.fTop + kCellPadding);
				pango_cairo_show_layout(inCairo, static_cast<PangoLayout*>(fLayouts[index].get()));
			}
			// The text layout has only left room for pictures, so they are painted as a second
			// step.
			PrintCellPictures(inCairo, line);
			continue;
		}
		PangoLayout* layout = static_cast<PangoLayout*>(fLayouts[line.fLayout].get());
		PangoRectangle logical;
		if (fLineFrames) {
			cairo_rectangle(inCairo, fLayoutLefts[line.fLayout], line.fTop, fPages[line.fPage].fBody.fWidth, line.fHeight);
			cairo_set_line_width(inCairo, 0.5);
			cairo_stroke(inCairo);
		}
		PangoLayoutLine* pangoLine = pango_layout_get_line_readonly(layout, line.fLayoutLine);
		if (!pangoLine)
			continue;
		pango_layout_line_get_extents(pangoLine, nullptr, &logical);
		cairo_move_to(inCairo, line.fLeft - double(logical.x) / PANGO_SCALE, line.fBaseline);
		pango_cairo_show_layout_line(inCairo, pangoLine);
		PrintInlinePictures(inCairo, line);
		if (const auto marker = fListMarkers.find(line.fBlock); marker != fListMarkers.end() && line.fLayoutLine == 0 && (&line == &fLines.front() || (&line - 1)->fBlock != line.fBlock))
			PrintListMarker(inCairo, line, marker->second);
	}
	PrintPageParts(inCairo, inPage);
	PrintAnchoredPictures(inCairo, inPage);
	cairo_restore(inCairo);
}

// Called before any text is drawn, so fills stay behind it. The background covers the whole page,
// margins included, while the border follows the body box.
void VDocTextLayout::PrintDecorations(cairo_t* inCairo, sLONG inPage) const
{
	const VDocLayoutPage& page = fPages[size_t(inPage)];
	const VDocAttributeMap& section = fDocument.GetSectionAttributes().Get(std::min(page.fSection, fDocument.GetSectionAttributes().GetCount() - 1));
	VColor color;
	if (ColorOf(section, kDocAttrPageBackColor, color))
		FillBox(inCairo, color, { 0, 0, page.fWidth, page.fHeight });
	StrokeBorder(inCairo, section, kDocAttrPageBorderStyle, kDocAttrPageBorderWidth, kDocAttrPageBorderColor, page.fBody);
	// Each paragraph's band in each column of the page: from its first line's top to its last
	// line's bottom, as wide as its lines may be.
	for (size_t i = 0; i < fLines.size(); ++i) {
		const VDocLayoutLine& first = fLines[i];
		if (first.fPage != size_t(inPage) || first.fTableRow)
			continue;
		size_t last = i;
		// Stops at a change of page, column or paragraph, so a paragraph going over to another
		// column gets a band in each.
		while (last + 1 < fLines.size() && fLines[last + 1].fPage == first.fPage && fLines[last + 1].fColumn == first.fColumn && fLines[last + 1].fBlock == first.fBlock)
			++last;
		const VDocAttributeMap& paragraph = fDocument.GetParagraphAttributes().Get(std::min(first.fBlock, fDocument.GetParagraphAttributes().GetCount() - 1));
		PangoLayout* layout = static_cast<PangoLayout*>(fLayouts[first.fLayout].get());
		const VDocPageBox band{ fLayoutLefts[first.fLayout], first.fTop, double(pango_layout_get_width(layout)) / PANGO_SCALE, fLines[last].fTop + fLines[last].fHeight - first.fTop };
		if (ColorOf(paragraph, kDocAttrParagraphBackColor, color))
			FillBox(inCairo, color, band);
		StrokeBorder(inCairo, paragraph, kDocAttrBorderStyle, kDocAttrBorderWidth, kDocAttrBorderColor, band);
		// Goes on after the band, so that it is not painted again for each of its lines.
		i = last;
	}
}

const std::string* VDocTextLayout::GetListMarker(size_t inParagraph) const
{
	Layout();
	const auto found = fListMarkers.find(inParagraph);
	return found == fListMarkers.end() ? nullptr : &found->second;
}

// The marker is not part of the document's text: it gets a small layout of its own, measured to
// find where it starts. Its size is the default one, whatever the item's text uses.
void VDocTextLayout::PrintListMarker(cairo_t* inCairo, const VDocLayoutLine& inLine, const std::string& inMarker) const
{
	const VDocAttributeMap& paragraph = fDocument.GetParagraphAttributes().Get(std::min(inLine.fBlock, fDocument.GetParagraphAttributes().GetCount() - 1));
	const auto font = paragraph.find(kDocAttrListFont);
	const VString* family = font == paragraph.end() ? nullptr : std::get_if<VString>(&font->second);
	PangoLayout* marker = pango_layout_new(GetMeasuringPangoContext());
	PangoFontDescription* description = pango_font_description_from_string(family && !family->IsEmpty() ? family->ToUTF8().c_str() : "Sans");
	pango_font_description_set_absolute_size(description, kDefaultFontSize * PANGO_SCALE);
	pango_layout_set_font_description(marker, description);
	pango_font_description_free(description);
	pango_layout_set_text(marker, inMarker.data(), int(inMarker.size()));
	int width = 0, height = 0;
	pango_layout_get_size(marker, &width, &height);
	// Right-aligned before the text, on the first line's baseline.
	cairo_move_to(inCairo, fLayoutLefts[inLine.fLayout] - kListMarkerGap - double(width) / PANGO_SCALE, inLine.fBaseline - double(pango_layout_get_baseline(marker)) / PANGO_SCALE);
	pango_cairo_show_layout(inCairo, marker);
	g_object_unref(marker);
}

void VDocTextLayout::PrintInlinePictures(cairo_t* inCairo, const VDocLayoutLine& inLine) const
{
	const VSpanTextContent& content = Body();
	const sLONG from = content.UniformToCharPos(inLine.fStart), to = content.UniformToCharPos(inLine.fEnd);
	for (VDocStyleRun run : content.GetParagraph().GetRunsIn(from, to)) {
		// Runs count from the start of the line; this makes the position one of the body, as
		// GetCaretBox needs after conversion.
		run.fStart += from;
		const VSpanTextRef* reference = run.fStyle.fSpanRef.get();
		const VDocImage* image = reference && reference->GetKind() == kSpanTextRef_Image ? fDocument.GetImage(reference->GetReference()) : nullptr;
		double width = 0, height = 0, x = 0, top = 0, lineHeight = 0;
		sLONG page = 0;
		// GetCaretBox takes the paint lock that PrintPage already holds, so that lock has to allow
		// being taken again by the same thread.
		if (!image || !InlinePictureSize(*image, fPages[inLine.fPage].fBody.fWidth, width, height) || !GetCaretBox(content.CharPosToUniform(run.fStart), page, x, top, lineHeight))
			continue;
		if (const VRefPtr<VImage> pixels = PixelsOf(*image))
			PaintPixels(inCairo, *pixels, { x, inLine.fBaseline - height, width, height });
	}
}

// Lines inside a cell are not in fLines, so GetCaretBox cannot place these pictures. The row's
// cells are walked by their end marks, in step with their layouts, and each position is asked of
// the cell's own layout.
void VDocTextLayout::PrintCellPictures(cairo_t* inCairo, const VDocLayoutLine& inRow) const
{
	const VDocParagraph& body = Body().GetParagraph();
	const std::u16string_view text = body.GetText().View();
	size_t cell = size_t(Body().UniformToCharPos(inRow.fStart));
	for (int i = 0; i < inRow.fLayoutLine && cell < text.size(); ++i) {
		size_t cellEnd = cell;
		while (cellEnd < text.size() && text[cellEnd] != kDocCellEnd && text[cellEnd] != kDocRowEnd)
			++cellEnd;
		const size_t index = inRow.fLayout + size_t(i);
		PangoLayout* layout = static_cast<PangoLayout*>(fLayouts[index].get());
		const std::vector<VDocStyleRun> runs = body.GetRunsIn(sLONG(cell), sLONG(cellEnd));
		// Rebuilt exactly as NewStretchLayout built it: a picture's character takes three bytes
		// there, and other text would shift the byte indices.
		const UTF8Text utf8 = ToUTF8(StretchText(body, cell, cellEnd, runs, &fDocument));
		for (const VDocStyleRun& run : runs) {
			const VSpanTextRef* reference = run.fStyle.fSpanRef.get();
			const VDocImage* image = reference && reference->GetKind() == kSpanTextRef_Image ? fDocument.GetImage(reference->GetReference()) : nullptr;
			double width = 0, height = 0;
			// The width limit is the one the cell was laid out with, so the picture fits the room
			// left for it.
			if (!image || !InlinePictureSize(*image, inRow.fWidth / inRow.fLayoutLine - 2 * kCellPadding, width, height))
				continue;
			const VRefPtr<VImage> pixels = PixelsOf(*image);
			if (!pixels)
				continue;
			// Standing on the baseline of its line in the cell.
			int lineIndex = 0, x = 0;
			pango_layout_index_to_line_x(layout, int(ByteOfUnit(utf8, size_t(run.fStart))), FALSE, &lineIndex, &x);
			PangoLayoutIter* iter = pango_layout_get_iter(layout);
			for (int at = 0; at < lineIndex; ++at)
				(void)pango_layout_iter_next_line(iter);
			const double baseline = double(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
			pango_layout_iter_free(iter);
			const double left = fLayoutLefts[index] + kCellPadding + double(x) / PANGO_SCALE;
			PaintPixels(inCairo, *pixels, { left, inRow.fTop + kCellPadding + baseline - height, width, height });
		}
		cell = cellEnd + 1;
	}
}

// The part is printed as page 0 of its own layout, with the origin moved to its box. The layout
// shared between pages serves when the part shows no value that differs from page to page.
void VDocTextLayout::PrintPageParts(cairo_t* inCairo, sLONG inPage) const
{
	const VDocLayoutPage& page = fPages[size_t(inPage)];
	for (const bool footer : { false, true }) {
		const int subsection = footer ? page.fFooterSubsection : page.fHeaderSubsection;
		const auto found = fPartLayouts.find({ footer, page.fSection, subsection });
		if (subsection < 0 || found == fPartLayouts.end())
			continue;
		const VDocPageBox& box = footer ? page.fFooter : page.fHeader;
		cairo_save(inCairo);
		cairo_translate(inCairo, box.fLeft, box.fTop);
		// Its paging expressions show this page's number and the page count: a copy showing
		// them is laid out for the page.
		const std::shared_ptr<VDocText> part = fDocument.GetPagePart({ footer, page.fSection, subsection });
		VSpanTextContent body = part->GetBody();
		const std::map<std::u16string, VString> values{ { kDocPagingPageNumber, VString(std::to_string(GetPageNumberFromPageIndex(inPage))) },
			{ kDocPagingPageCount, VString(std::to_string(fPages.size())) } };
		// True when a shown value changed. Then this page's copy, with its own numbers, is laid
		// out and painted, and the document's part stays untouched.
		if (body.ShowExpressionValues(values)) {
			VDocText paged = *part;
			paged.SetBody(body);
			// Refers to the copy declared just above, which is destroyed after it.
			VDocTextLayout layout(paged);
			layout.SetPageMode(0);
			layout.SetFrameWidth(box.fWidth);
			layout.PrintPage(inCairo, 0);
		} else {
			found->second->PrintPage(inCairo, 0);
		}
		cairo_restore(inCairo);
	}
}

void VDocTextLayout::PrintAnchoredPictures(cairo_t* inCairo, sLONG inPage) const
{
	const std::vector<VString>& anchored = fDocument.GetAnchoredImages();
	for (size_t i = 0; i < anchored.size(); ++i) {
		const VDocAttributeMap& attributes = fDocument.GetAnchoredAttributes(i);
		const VDocImage* image = fDocument.GetImage(anchored[i]);
		// Pages are numbered from 1 in the attribute and from 0 here: 3 means index 2. Without the
		// attribute the picture is on the first page.
		if (!image || !image->fBytes || sLONG(NumberOf(attributes, kDocAttrAnchorPage, 1)) - 1 != inPage)
			continue;
		const VRefPtr<VImage> pixels = PixelsOf(*image);
		if (!pixels)
			continue;
		// At its natural size (a pixel a point) unless a width or height is set.
		const double width = NumberOf(attributes, kDocAttrWidth, 0) > 0 ? NumberOf(attributes, kDocAttrWidth, 0) : double(pixels->GetWidth());
		// Width and height are taken independently, so setting one of them alone stretches the
		// picture.
		const double height = NumberOf(attributes, kDocAttrImageHeight, 0) > 0 ? NumberOf(attributes, kDocAttrImageHeight, 0) : double(pixels->GetHeight());
		// Offsets are from the page's top left corner, not from the body's.
		PaintPixels(inCairo, *pixels, { NumberOf(attributes, kDocAttrAnchorHorizontal, 0), NumberOf(attributes, kDocAttrAnchorVertical, 0), width, height });
	}
}

// The caller owns the returned object. The positions are uniform ones, and "last" is the last
// position on the page itself, so a layout can be compared later without the document.
VJSONObject* VDocTextLayout::CreateJSONObjectFromLayoutMetrics() const
{
	Layout();
	VJSONObject* metrics = new VJSONObject();
	metrics->SetProperty(VString("pageMode"), VJSONValue(sLONG(fPageMode)));
	VRefPtr<VJSONArray> pages(new VJSONArray(), false);
	for (const VDocLayoutPage& page : fPages) {
		VRefPtr<VJSONObject> item(new VJSONObject(), false);
		item->SetProperty(VString("width"), VJSONValue(Real(page.fWidth)));
		item->SetProperty(VString("height"), VJSONValue(Real(page.fHeight)));
		item->SetProperty(VString("body"), BoxValue(page.fBody));
		item->SetProperty(VString("header"), BoxValue(page.fHeader));
		item->SetProperty(VString("footer"), BoxValue(page.fFooter));
		item->SetProperty(VString("section"), VJSONValue(sLONG(page.fSection)));
		item->SetProperty(VString("first"), VJSONValue(page.fFirst));
		item->SetProperty(VString("last"), VJSONValue(page.fLast));
		item->SetProperty(VString("lines"), VJSONValue(sLONG(page.fLineCount)));
		pages->Push(VJSONValue(item.Get()));
	}
	metrics->SetProperty(VString("pages"), VJSONValue(pages.Get()));
	return metrics;
}

// Two objects that are equal but are no metrics objects still answer false, as does a null on
// either side.
bool VDocTextLayout::CompareJSONObjectLayoutMetrics(const VJSONObject* inFirst, const VJSONObject* inSecond)
{
	if (!inFirst || !inSecond || !IsMetricsObject(*inFirst) || !IsMetricsObject(*inSecond))
		return false;
	// The casts serve the value's constructor; SameJSON only reads.
	return SameJSON(VJSONValue(const_cast<VJSONObject*>(inFirst)), VJSONValue(const_cast<VJSONObject*>(inSecond)), kMaxMetricsDepth);
}
