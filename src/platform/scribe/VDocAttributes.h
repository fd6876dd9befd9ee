#pragma once

// Attributes of a styled document beyond its characters' styles, by number (1 to 116; the
// names, kinds and defaults are the document component's table). Paragraph attributes are
// kept per paragraph, section attributes per section, document attributes once; each
// stretch's attributes follow the text as it is edited (VDocBlockAttributes).

#include "platform/base/VString.h"

#include <map>
#include <string_view>
#include <variant>
#include <vector>

// The numbers the model itself reads (laying out, writing out).
enum eDocAttribute : int {
	kDocAttrFontName = 1,
	kDocAttrFontSize = 2,
	kDocAttrBold = 3,
	kDocAttrItalic = 4,
	kDocAttrUnderline = 5,
	kDocAttrStrikeout = 6,
	kDocAttrTextColor = 7,
	kDocAttrBackColor = 8,
	kDocAttrTextAlign = 9,
	kDocAttrMarginLeft = 11,
	kDocAttrMarginRight = 12,
	kDocAttrMarginTop = 13,
	kDocAttrMarginBottom = 14,
	kDocAttrTextIndent = 15,
	kDocAttrLineHeight = 16,
	kDocAttrParagraphBackColor = 17,
	kDocAttrParagraphImage = 18,
	kDocAttrParagraphImageURL = 19,
	kDocAttrBorderStyle = 20,
	kDocAttrBorderWidth = 21,
	kDocAttrBorderColor = 22,
	kDocAttrPageBreakBefore = 33,
	kDocAttrListStyleType = 35,
	kDocAttrListStartNumber = 36,
	kDocAttrListStringFormat = 37,
	kDocAttrListFont = 38,
	kDocAttrPageHeight = 44,
	kDocAttrPageOrientation = 45,
	kDocAttrPageMarginLeft = 46,
	kDocAttrPageMarginRight = 47,
	kDocAttrPageMarginTop = 48,
	kDocAttrPageMarginBottom = 49,
	kDocAttrColumnCount = 50,
	kDocAttrColumnSpacing = 51,
	kDocAttrHeaderHeight = 53,
	kDocAttrFooterHeight = 54,
	kDocAttrDifferentFirstPage = 55,
	kDocAttrDifferentLeftRight = 56,
	kDocAttrPageImage = 59,
	kDocAttrPageBackColor = 58,
	kDocAttrPageImageURL = 60,
	kDocAttrPageBorderStyle = 63,
	kDocAttrPageBorderWidth = 64,
	kDocAttrPageBorderColor = 65,
	kDocAttrCellBackColor = 75,
	kDocAttrCellBorderWidth = 76,
	kDocAttrCellBorderColor = 77,
	kDocAttrPageWidth = 82,
	kDocAttrPageMode = 83,
	kDocAttrDateCreated = 95,
	kDocAttrDateModified = 96,
	kDocAttrImage = 100,
	kDocAttrImageURL = 101,
	kDocAttrDocument = 103,
	kDocAttrAnchorHorizontal = 104,
	kDocAttrAnchorVertical = 105,
	kDocAttrAnchorPage = 106,
	kDocAttrImageHeight = 108,
	kDocAttrHeight = 111,
	kDocAttrWidth = 112,
};

constexpr int kDocAttributeCount = 116;

// The defaults of the page's geometry, in points: A4, margins of an inch.
constexpr double kDocDefaultPageWidth = 595;
constexpr double kDocDefaultPageHeight = 842;
constexpr double kDocDefaultPageMargin = 72;
constexpr double kDocDefaultHeaderHeight = 36;
constexpr double kDocDefaultColumnSpacing = 18;

// A value: a number, a boolean, a text (colours, names, picture addresses, dates as XML
// date-time texts), a list of numbers or of texts. The monostate is "none".
using VDocAttributeValue = std::variant<std::monostate, double, bool, ulmo::VString, std::vector<double>, std::vector<ulmo::VString>>;
using VDocAttributeMap = std::map<int, VDocAttributeValue>;

// Attributes of the stretches a separator character cuts the text into: stretch k is the
// text after the k-th separator up to and with the next. There is always one more stretch
// than separators.
class VDocBlockAttributes {
public:
	explicit VDocBlockAttributes(char16_t inSeparator)
		: fSeparator(inSeparator)
		, fBlocks(1)
	{}

	// After the text changed from inBefore to inAfter: the stretches a change joined keep the
	// first one's attributes, those it made take those of the stretch they were cut from.
	void Follow(std::u16string_view inBefore, std::u16string_view inAfter);
	// Every stretch of the text plain.
	void Reset(std::u16string_view inText);
	size_t GetCount() const { return fBlocks.size(); }
	const VDocAttributeMap& Get(size_t inBlock) const { return fBlocks[inBlock]; }
	VDocAttributeMap& Get(size_t inBlock) { return fBlocks[inBlock]; }
	// The stretch a UTF-16 position lies in.
	size_t GetBlockAt(std::u16string_view inText, size_t inCharPos) const;
	// The first and last stretch a range of UTF-16 positions meets.
	std::pair<size_t, size_t> GetBlocksOf(std::u16string_view inText, size_t inStart, size_t inEnd) const;

private:
	char16_t fSeparator;
	std::vector<VDocAttributeMap> fBlocks;
};
