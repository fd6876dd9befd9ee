/*
 * Turns span text or RTF into plain text, and moves style attributes between a record of optional
 * pointers and a VDocCharacterStyle. The conversion parses the markup into a paragraph, evaluates
 * its expressions when there is a language context, and takes the text that remains. In an
 * attribute record a null pointer leaves that attribute alone in both directions, and one table of
 * faces drives the test for emptiness, the reading and the applying.
 */
#include "resources/VStyledTextHelpers.h"

#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocParagraph.h"
#include "platform/scribe/VDocRTF.h"
#include "platform/scribe/VSpanTextContent.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <optional>

using namespace ulmo;

namespace {

// Span text or RTF into the paragraph; false when the markup cannot be read.
bool ReadStyledText(const VString& inText, VDocParagraph& outParagraph)
{
	if (VDocRTF::IsRTF(inText))
		return VDocRTF::ReadRTF(inText, outParagraph);
	return VDocHTMLParserSerializer::ParseSpanText(inText, outParagraph);
}

// The faces of a record, with the style's attribute and the bit of each.
struct FaceOfRecord {
	// The member is itself a pointer, so applying this to a record gives the caller's pointer,
	// which may be null.
	ulmo::sLONG* TextStyleAttributes::*fValue;
	std::optional<bool> VDocCharacterStyle::*fStyle;
	uLONG fBit;
};

// A face without a row here is neither read nor applied, and a record that sets it alone counts as
// empty, so SetSpanTextStyleAttributes refuses it.
constexpr FaceOfRecord kFacesOfRecord[] = {
	{ &TextStyleAttributes::fBold, &VDocCharacterStyle::fBold, kDocStyleBold },
	{ &TextStyleAttributes::fItalic, &VDocCharacterStyle::fItalic, kDocStyleItalic },
	{ &TextStyleAttributes::fUnderline, &VDocCharacterStyle::fUnderline, kDocStyleUnderline },
	{ &TextStyleAttributes::fStrikeout, &VDocCharacterStyle::fStrikeout, kDocStyleStrikeout },
};

constexpr double kUnsetFontSize = 12;

} // namespace

bool TextStyleAttributes::IsEmpty() const
{
	for (const FaceOfRecord& face : kFacesOfRecord)
		if (this->*face.fValue)
			return false;
	return !fFontName && !fFontSize && !fForeColor && !fBackColor;
}

void ReadTextStyleAttributes(TextStyleAttributes& ioAttributes, const VDocCharacterStyle& inStyle, uLONG inMixed)
{
	if (ioAttributes.fFontName)
		*ioAttributes.fFontName = (inMixed & kDocStyleFontName) ? VString() : inStyle.fFontName.value_or(VString());
	if (ioAttributes.fFontSize)
		*ioAttributes.fFontSize = (inMixed & kDocStyleFontSize) ? -1 : inStyle.fFontSize.value_or(kUnsetFontSize);
	for (const FaceOfRecord& face : kFacesOfRecord)
		if (sLONG* value = ioAttributes.*face.fValue)
			*value = (inMixed & face.fBit) ? 2 : (inStyle.*face.fStyle).value_or(false) ? 1 : 0;
	if (ioAttributes.fForeColor)
		*ioAttributes.fForeColor = (inMixed & kDocStyleColor) ? kBlackColor : inStyle.fColor.value_or(kBlackColor);
	if (ioAttributes.fBackColor)
		*ioAttributes.fBackColor = (inMixed & kDocStyleBackColor) ? kWhiteColor : inStyle.fBackColor.value_or(kWhiteColor);
}

// Values read from a varying range are not neutral here: a face of 2 turns on, and a size of -1 or
// an empty font name is stored as it is. To keep an attribute, leave its pointer null.
void ApplyTextStyleAttributes(VDocCharacterStyle& ioStyle, const TextStyleAttributes& inAttributes)
{
	if (inAttributes.fFontName)
		ioStyle.fFontName = *inAttributes.fFontName;
	if (inAttributes.fFontSize)
		ioStyle.fFontSize = *inAttributes.fFontSize;
	for (const FaceOfRecord& face : kFacesOfRecord)
		if (const sLONG* value = inAttributes.*face.fValue)
			ioStyle.*face.fStyle = *value != 0;
	if (inAttributes.fForeColor)
		ioStyle.fColor = *inAttributes.fForeColor;
	if (inAttributes.fBackColor)
		ioStyle.fBackColor = *inAttributes.fBackColor;
}

VDocCharacterStyle NewTextStyleFromAttributes(const TextStyleAttributes& inAttributes)
{
	VDocCharacterStyle style;
	ApplyTextStyleAttributes(style, inAttributes);
	return style;
}

void GetSpanTextStyleAttributes(const VSpanTextContent& inContent, TextStyleAttributes& ioAttributes, sLONG inStart, sLONG inEnd)
{
	inContent.ClampRange(inStart, inEnd);
	uLONG mixed = 0;
	const VDocCharacterStyle style = inContent.GetStyleOfRange(inStart, inEnd, mixed);
	ReadTextStyleAttributes(ioAttributes, style, mixed);
}

bool SetSpanTextStyleAttributes(VSpanTextContent& ioContent, const TextStyleAttributes& inAttributes, sLONG inStart, sLONG inEnd)
{
	// With a start of 5, an end of 3 is refused and an end of 5 accepted; a negative end skips the
	// order test and reaches ApplyStyle unchanged.
	if (inAttributes.IsEmpty() || (inEnd >= 0 && inEnd < inStart))
		return false;
	const VDocCharacterStyle style = NewTextStyleFromAttributes(inAttributes);
	ioContent.ApplyStyle(inStart, inEnd, style, style.Mask());
	return true;
}

void ConvertSpanTextToPlainText(const VString& inText, VString& outPlain, VDBLanguageContext* inContext)
{
	VDocParagraph content;
	if (!ReadStyledText(inText, content)) {
		outPlain = inText;
		return;
	}
	if (inContext) {
		// The view serves just to evaluate, and must do so before the text is taken, or the stored
		// values would show.
		VStyledTextEditView evaluator;
		evaluator.SetDBLanguageContext(inContext);
		evaluator.EvalExpressionsIn(content);
	}
	outPlain = content.GetText();
}

bool ConvertTextArrayToPlainText(const LanguageValue& inValue, LanguageValue& outValue, VDBLanguageContext* inContext)
{
	if (!IsTextArrayKind(inValue.fKind))
		return DeepCopyLanguageValue(inValue, outValue, 0);
	const int32_t count = GetLanguageArraySize(inValue);
	// The fixed-length kind needs its width, the stride less one: a stride of 32 gives 31. Other
	// kinds pass 0.
	const int32_t width = inValue.fKind == lkFixedTextArray ? GetFixedTextStride(inValue) - 1 : 0;
	if (MakeLanguageArrayValue(outValue, inValue.fKind, width, count) != 0)
		return false;
	// Element 0 exists beside the counted ones, so the loop runs count + 1 times, once even for a
	// size of 0. A failure midway leaves outValue partly filled.
	for (int32_t index = 0; index <= count; ++index) {
		VString text;
		VString plain;
		if (GetTextArrayElement(inValue, index, text) != 0)
			return false;
		ConvertSpanTextToPlainText(text, plain, inContext);
		if (SetTextArrayElement(outValue, index, plain) != 0)
			return false;
	}
	return true;
}
