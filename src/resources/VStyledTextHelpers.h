#pragma once

// Styled text (span text, or RTF taken as span text) made plain, and its character styles
// read and set over a range as a record of optional attributes. RTF and span text convert
// each way with ConvertRTFToSpanText and ConvertSpanTextToRTF (platform/scribe/VDocRTF.h).

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/scribe/VDocParagraph.h"
#include "values/LanguageValue.h"

class VDBLanguageContext;

// Bold, italic, underline and strike-through as read: off, on, or not the same over the range.
// Set, "mixed" leaves the attribute as the text has it.
enum : ulmo::sLONG { kTextStyleOff = 0, kTextStyleOn = 1, kTextStyleMixed = 2 };

// Each attribute the caller is interested in points to where it is read from or written to;
// a null one is left alone.
struct TextStyleAttributes {
	ulmo::VString* fFontName = nullptr;
	double* fFontSize = nullptr;
	ulmo::sLONG* fBold = nullptr;
	ulmo::sLONG* fItalic = nullptr;
	ulmo::sLONG* fUnderline = nullptr;
	ulmo::sLONG* fStrikeout = nullptr;
	ulmo::VColor* fForeColor = nullptr;
	ulmo::VColor* fBackColor = nullptr;

	bool IsEmpty() const { return !fFontName && !fFontSize && !fBold && !fItalic && !fUnderline && !fStrikeout && !fForeColor && !fBackColor; }
};

// The text of span text (RTF read first), its expressions evaluated in the language context
// (none: they show the values stored with them). A text whose markup cannot be read stays
// as it is.
void ConvertSpanTextToPlainText(const ulmo::VString& inText, ulmo::VString& outPlain, VDBLanguageContext* inContext);
// A text array (kinds 18, 21 and 34) as a new array of its kind holding each element made
// plain; any other value is copied as it is (a copy of its own). outValue is overwritten: it
// holds nothing of its own. The language's status.
int32_t ConvertTextArrayToPlainText(const LanguageValue& inValue, LanguageValue& outValue, VDBLanguageContext* inContext);

// The style over [inStart, inEnd) of span text (or RTF), the positions clamped to its plain
// text; an attribute not the same over the range reads as kTextStyleMixed. Colours not given
// read as opaque black text on opaque white.
void GetSpanTextStyleAttributes(const ulmo::VString& inText, TextStyleAttributes& ioAttributes, ulmo::sLONG inStart, ulmo::sLONG inEnd);
// The attributes given applied to [inStart, inEnd) (an end before the start changes nothing);
// the text becomes span text (RTF is converted).
void SetSpanTextStyleAttributes(ulmo::VString& ioText, const TextStyleAttributes& inAttributes, ulmo::sLONG inStart, ulmo::sLONG inEnd);

// A style into the record: inMixed holds the kDocStyle bits of what is not uniform.
void ReadTextStyleAttributes(TextStyleAttributes& ioAttributes, const VDocCharacterStyle& inStyle, ulmo::uLONG inMixed);
// The record's attributes set on the style; the answer is the kDocStyle mask of what was set.
ulmo::uLONG ApplyTextStyleAttributes(VDocCharacterStyle& ioStyle, const TextStyleAttributes& inAttributes);
VDocCharacterStyle NewTextStyleFromAttributes(const TextStyleAttributes& inAttributes);
