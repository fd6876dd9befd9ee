#pragma once

// Styled text (span text, or RTF taken as span text) made plain. RTF and span text convert
// each way with ConvertRTFToSpanText and ConvertSpanTextToRTF (platform/scribe/VDocRTF.h).

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"

class VDBLanguageContext;
class VDocCharacterStyle;
class VSpanTextContent;
struct LanguageValue;

// The text of span text (RTF read first), its expressions evaluated in the language context
// (none: they show the values stored with them). A text whose markup cannot be read stays
// as it is.
void ConvertSpanTextToPlainText(const ulmo::VString& inText, ulmo::VString& outPlain, VDBLanguageContext* inContext);
// A text array (kinds 18, 21, 34) as a new array of its kind whose elements are made plain
// so; any other value is copied as it is. False when the copy could not be made.
bool ConvertTextArrayToPlainText(const LanguageValue& inValue, LanguageValue& outValue, VDBLanguageContext* inContext);

// Attributes of a stretch of styled text, each read or written only where its pointer is set
// (a record with none set is empty). A face is 0 off, 1 on, and reads 2 where it varies.
struct TextStyleAttributes {
	ulmo::VString* fFontName = nullptr;
	double* fFontSize = nullptr;
	ulmo::sLONG* fBold = nullptr;
	ulmo::sLONG* fItalic = nullptr;
	ulmo::sLONG* fUnderline = nullptr;
	ulmo::sLONG* fStrikeout = nullptr;
	ulmo::VColor* fForeColor = nullptr;
	ulmo::VColor* fBackColor = nullptr;

	bool IsEmpty() const;
};

// The record filled from the style of a range and the bits of what varies over it: a face
// that varies reads 2, a font name that varies empty, a size that varies -1 (one not set 12);
// a colour that varies or is not set reads opaque black text on white.
void ReadTextStyleAttributes(TextStyleAttributes& ioAttributes, const VDocCharacterStyle& inStyle, ulmo::uLONG inMixed);
// The record's attributes set on the style (a face on when its value is not 0).
void ApplyTextStyleAttributes(VDocCharacterStyle& ioStyle, const TextStyleAttributes& inAttributes);
// A style holding the record's attributes only.
VDocCharacterStyle NewTextStyleFromAttributes(const TextStyleAttributes& inAttributes);

// Over span text read (VSpanTextContent), uniform positions: the range's attributes, the
// range clamped to the text.
void GetSpanTextStyleAttributes(const VSpanTextContent& inContent, TextStyleAttributes& ioAttributes, ulmo::sLONG inStart, ulmo::sLONG inEnd);
// The record's attributes applied to the range (an empty range too); false, and nothing
// changed, for an empty record or an end before the start.
bool SetSpanTextStyleAttributes(VSpanTextContent& ioContent, const TextStyleAttributes& inAttributes, ulmo::sLONG inStart, ulmo::sLONG inEnd);
