/*
 * Holds the fixed table of document attributes and answers three questions from it: the entry of a
 * number, the number of a name and the default value of an entry. A name is resolved in two steps,
 * first to its number and then to its entry, and the 0 for an unknown name leads to a null entry.
 * The table is constant and built at compile time, so the lookups share no state that changes and
 * need no set-up call.
 */
#include "document/VQuillonAttributes.h"

#include <array>

namespace {

// A row holds number, name, kind, level, default number and default text. The kind decides which
// default counts: 12 for "font_size", "Sans" for "font_name"; the other column is then not read.
// The position of a row matters, since FindDocAttribute goes by index, so a new attribute belongs
// at the end, with kDocAttributeCount raised. The level cannot be told from a range of numbers: 44
// to 67 are section attributes, but 68 to 81 are paragraph attributes again, and 111 and 112 stand
// between picture attributes with a level of their own.
constexpr std::array<VDocAttributeInfo, kDocAttributeCount> kAttributes = { {
	{ 1, "font_name", kDocKindText, kDocLevelCharacter, 0, "Sans" },
	{ 2, "font_size", kDocKindReal, kDocLevelCharacter, 12, nullptr },
	{ 3, "bold", kDocKindBoolean, kDocLevelCharacter, 0, nullptr },
	{ 4, "italic", kDocKindBoolean, kDocLevelCharacter, 0, nullptr },
	{ 5, "underline", kDocKindBoolean, kDocLevelCharacter, 0, nullptr },
	{ 6, "strikeout", kDocKindBoolean, kDocLevelCharacter, 0, nullptr },
	{ 7, "text_color", kDocKindColor, kDocLevelCharacter, 0, "#000000" },
	{ 8, "background_color", kDocKindColor, kDocLevelCharacter, 0, "transparent" },
	{ 9, "text_align", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 10, "vertical_align", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 11, "margin_left", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 12, "margin_right", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 13, "margin_top", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 14, "margin_bottom", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 15, "text_indent", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 16, "line_height", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 17, "paragraph_background_color", kDocKindColor, kDocLevelParagraph, 0, "transparent" },
	{ 18, "paragraph_background_image", kDocKindPicture, kDocLevelParagraph, 0, nullptr },
	{ 19, "paragraph_background_image_url", kDocKindPictureURL, kDocLevelParagraph, 0, nullptr },
	{ 20, "border_style", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 21, "border_width", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 22, "border_color", kDocKindColor, kDocLevelParagraph, 0, "#000000" },
	{ 23, "border_radius", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 24, "padding_left", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 25, "padding_right", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 26, "padding_top", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 27, "padding_bottom", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 28, "tab_stops", kDocKindNumbers, kDocLevelParagraph, 0, nullptr },
	{ 29, "tab_stop_kinds", kDocKindTexts, kDocLevelParagraph, 0, nullptr },
	{ 30, "keep_with_next", kDocKindBoolean, kDocLevelParagraph, 0, nullptr },
	{ 31, "keep_lines_together", kDocKindBoolean, kDocLevelParagraph, 0, nullptr },
	{ 32, "widows_and_orphans", kDocKindLong, kDocLevelParagraph, 2, nullptr },
	{ 33, "page_break_before", kDocKindBoolean, kDocLevelParagraph, 0, nullptr },
	{ 34, "direction", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 35, "list_style_type", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 36, "list_start_number", kDocKindLong, kDocLevelParagraph, 1, nullptr },
	{ 37, "list_string_format", kDocKindText, kDocLevelParagraph, 0, nullptr },
	{ 38, "list_font", kDocKindText, kDocLevelParagraph, 0, nullptr },
	{ 39, "paragraph_style_name", kDocKindText, kDocLevelParagraph, 0, nullptr },
	{ 40, "hidden", kDocKindBoolean, kDocLevelParagraph, 0, nullptr },
	{ 41, "letter_spacing", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 42, "min_height", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 43, "avoid_page_break_inside", kDocKindBoolean, kDocLevelParagraph, 0, nullptr },
	{ 44, "page_height", kDocKindReal, kDocLevelSection, kDocDefaultPageHeight, nullptr },
	{ 45, "page_orientation", kDocKindLong, kDocLevelSection, 0, nullptr },
	{ 46, "page_margin_left", kDocKindReal, kDocLevelSection, kDocDefaultPageMargin, nullptr },
	{ 47, "page_margin_right", kDocKindReal, kDocLevelSection, kDocDefaultPageMargin, nullptr },
	{ 48, "page_margin_top", kDocKindReal, kDocLevelSection, kDocDefaultPageMargin, nullptr },
	{ 49, "page_margin_bottom", kDocKindReal, kDocLevelSection, kDocDefaultPageMargin, nullptr },
	{ 50, "column_count", kDocKindLong, kDocLevelSection, 1, nullptr },
	{ 51, "column_spacing", kDocKindReal, kDocLevelSection, kDocDefaultColumnSpacing, nullptr },
	{ 52, "column_rule", kDocKindBoolean, kDocLevelSection, 0, nullptr },
	{ 53, "header_height", kDocKindReal, kDocLevelSection, kDocDefaultHeaderHeight, nullptr },
	{ 54, "footer_height", kDocKindReal, kDocLevelSection, kDocDefaultHeaderHeight, nullptr },
	{ 55, "different_first_page", kDocKindBoolean, kDocLevelSection, 0, nullptr },
	{ 56, "different_left_right", kDocKindBoolean, kDocLevelSection, 0, nullptr },
	{ 57, "section_name", kDocKindText, kDocLevelSection, 0, nullptr },
	{ 58, "page_background_color", kDocKindColor, kDocLevelSection, 0, "transparent" },
	{ 59, "page_background_image", kDocKindPicture, kDocLevelSection, 0, nullptr },
	{ 60, "page_background_image_url", kDocKindPictureURL, kDocLevelSection, 0, nullptr },
	{ 61, "page_number_start", kDocKindLong, kDocLevelSection, 1, nullptr },
	{ 62, "page_number_format", kDocKindLong, kDocLevelSection, 0, nullptr },
	{ 63, "page_border_style", kDocKindLong, kDocLevelSection, 0, nullptr },
	{ 64, "page_border_width", kDocKindReal, kDocLevelSection, 0, nullptr },
	{ 65, "page_border_color", kDocKindColor, kDocLevelSection, 0, "#000000" },
	{ 66, "column_widths", kDocKindNumbers, kDocLevelSection, 0, nullptr },
	{ 67, "page_vertical_align", kDocKindLong, kDocLevelSection, 0, nullptr },
	{ 68, "table_align", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 69, "table_column_widths", kDocKindNumbers, kDocLevelParagraph, 0, nullptr },
	{ 70, "table_header_rows", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 71, "table_border_collapse", kDocKindBoolean, kDocLevelParagraph, 1, nullptr },
	{ 72, "cell_padding", kDocKindReal, kDocLevelParagraph, 2, nullptr },
	{ 73, "cell_spacing", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 74, "cell_vertical_align", kDocKindLong, kDocLevelParagraph, 0, nullptr },
	{ 75, "cell_background_color", kDocKindColor, kDocLevelParagraph, 0, "transparent" },
	{ 76, "cell_border_width", kDocKindReal, kDocLevelParagraph, 1, nullptr },
	{ 77, "cell_border_color", kDocKindColor, kDocLevelParagraph, 0, "#000000" },
	{ 78, "row_height", kDocKindReal, kDocLevelParagraph, 0, nullptr },
	{ 79, "row_keep_together", kDocKindBoolean, kDocLevelParagraph, 0, nullptr },
	{ 80, "table_repeat_header", kDocKindBoolean, kDocLevelParagraph, 0, nullptr },
	{ 81, "table_break_rows", kDocKindBoolean, kDocLevelParagraph, 1, nullptr },
	{ 82, "page_width", kDocKindReal, kDocLevelDocument, kDocDefaultPageWidth, nullptr },
	{ 83, "page_mode", kDocKindLong, kDocLevelDocument, 1, nullptr },
	{ 84, "layout_dpi", kDocKindLong, kDocLevelDocument, 72, nullptr },
	{ 85, "zoom", kDocKindReal, kDocLevelDocument, 1, nullptr },
	{ 86, "default_tab_width", kDocKindReal, kDocLevelDocument, 36, nullptr },
	{ 87, "title", kDocKindText, kDocLevelDocument, 0, nullptr },
	{ 88, "subject", kDocKindText, kDocLevelDocument, 0, nullptr },
	{ 89, "author", kDocKindText, kDocLevelDocument, 0, nullptr },
	{ 90, "company", kDocKindText, kDocLevelDocument, 0, nullptr },
	{ 91, "notes", kDocKindText, kDocLevelDocument, 0, nullptr },
	{ 92, "keywords", kDocKindTexts, kDocLevelDocument, 0, nullptr },
	{ 93, "language", kDocKindText, kDocLevelDocument, 0, nullptr },
	{ 94, "version", kDocKindLong, kDocLevelDocument, 1, nullptr },
	{ 95, "date_created", kDocKindDate, kDocLevelDocument, 0, nullptr },
	{ 96, "date_modified", kDocKindDate, kDocLevelDocument, 0, nullptr },
	{ 97, "show_hidden", kDocKindBoolean, kDocLevelDocument, 0, nullptr },
	{ 98, "show_page_frames", kDocKindBoolean, kDocLevelDocument, 1, nullptr },
	{ 99, "show_references", kDocKindLong, kDocLevelDocument, 0, nullptr },
	{ 100, "image", kDocKindPicture, kDocLevelPicture, 0, nullptr },
	{ 101, "image_url", kDocKindPictureURL, kDocLevelPicture, 0, nullptr },
	{ 102, "image_alt_text", kDocKindText, kDocLevelPicture, 0, nullptr },
	{ 103, "document", kDocKindObject, kDocLevelObject, 0, nullptr },
	{ 104, "anchor_horizontal", kDocKindReal, kDocLevelPicture, 0, nullptr },
	{ 105, "anchor_vertical", kDocKindReal, kDocLevelPicture, 0, nullptr },
	{ 106, "anchor_page", kDocKindLong, kDocLevelPicture, 1, nullptr },
	{ 107, "anchor_layout", kDocKindLong, kDocLevelPicture, 0, nullptr },
	{ 108, "image_height", kDocKindReal, kDocLevelPicture, 0, nullptr },
	{ 109, "image_display_mode", kDocKindLong, kDocLevelPicture, 0, nullptr },
	{ 110, "image_vertical_align", kDocKindLong, kDocLevelPicture, 0, nullptr },
	{ 111, "height", kDocKindReal, kDocLevelElement, 0, nullptr },
	{ 112, "width", kDocKindReal, kDocLevelElement, 0, nullptr },
	{ 113, "image_horizontal_align", kDocKindLong, kDocLevelPicture, 0, nullptr },
	{ 114, "image_opacity", kDocKindReal, kDocLevelPicture, 1, nullptr },
	{ 115, "image_keep_ratio", kDocKindBoolean, kDocLevelPicture, 1, nullptr },
	{ 116, "image_border_width", kDocKindReal, kDocLevelPicture, 0, nullptr },
} };

// Compares the number written in each row with its position plus 1: row 0 has to hold 1 and row
// 115 has to hold 116. Being constexpr, it can be run by the compiler and costs nothing when the
// program runs.
constexpr bool NumbersFollowTheIndexes()
{
	for (size_t i = 0; i < kAttributes.size(); ++i)
		if (kAttributes[i].fNumber != int(i + 1))
			return false;
	return true;
}
// Stops the build when a row is missing, doubled or out of order, which would otherwise make
// FindDocAttribute answer the wrong attribute. It also catches a kDocAttributeCount larger than
// the rows written: the rows left over are filled with zeros, and 0 is no valid number.
static_assert(NumbersFollowTheIndexes());

} // namespace

// Goes straight to the row without a search. The pointer leads into the constant table, so it
// stays valid for the whole run and the caller must not free it.
const VDocAttributeInfo* FindDocAttribute(int inNumber)
{
	// The range is tested before the index is formed: 1 gives row 0 and 116 gives row 115, while
	// 0, 117 and negative numbers give null.
	return inNumber >= 1 && inNumber <= kDocAttributeCount ? &kAttributes[size_t(inNumber - 1)] : nullptr;
}

// Searches the rows from the first on and answers the number of the first equal name. The
// comparison is exact, so "Bold" does not find "bold", and a name with a space before or after it
// is not found either.
int FindDocAttributeNumber(const ulmo::VString& inName)
{
	// The table's names are plain char strings, so the name asked for is converted once, before
	// the loop, and not again for each row.
	const std::string name = inName.ToUTF8();
	for (const VDocAttributeInfo& info : kAttributes)
		if (name == info.fName)
			return info.fNumber;
	// 0 is free to mean "not found" because the numbers start at 1; passed on to FindDocAttribute
	// it gives null.
	return 0;
}

// The value's type follows the attribute's kind, so a caller can tell from the type it gets
// whether there is a default to use. It reads only the entry passed in, not the table.
VDocAttributeValue GetDocAttributeDefault(const VDocAttributeInfo& inInfo)
{
	switch (inInfo.fKind) {
	case kDocKindLong:
	case kDocKindReal:
		// Whole-number and real kinds return the same member unconverted, so both arrive as the
		// same type in the value: "layout_dpi" gives 72 and "font_size" gives 12 in the same form.
		return inInfo.fDefaultNumber;
	case kDocKindBoolean:
		// The comparison turns the number into a real boolean, so that the value does not hold a
		// number: "table_border_collapse" has 1 and gives true, "bold" has 0 and gives false.
		return inInfo.fDefaultNumber != 0;
	case kDocKindText:
	case kDocKindColor:
		// A text or color attribute without a default text gives an empty string and not an empty
		// value: "list_string_format" gives an empty text, "text_color" gives "#000000". The test
		// also keeps the null pointer away from the string's constructor.
		return inInfo.fDefaultText ? VDocAttributeValue(ulmo::VString(inInfo.fDefaultText)) : VDocAttributeValue(ulmo::VString());
	default:
		// Pictures, picture URLs, lists of numbers or texts, dates and objects end here, for
		// example "tab_stops" and "date_created". The empty value says that there is no default;
		// the 0 in their rows is not used. A kind added later also ends here until it gets a case
		// of its own.
		return std::monostate();
	}
}
