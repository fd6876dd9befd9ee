#include "resources/VStyledTextHelpers.h"

#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"
#include "values/LanguageArray.h"

using namespace ulmo;

namespace {

// Span text or RTF into the paragraph; false when the markup cannot be read.
bool ReadStyledText(const VString& inText, VDocParagraph& outParagraph)
{
	if (VDocRTF::IsRTF(inText))
		return VDocRTF::ReadRTF(inText, outParagraph);
	return VDocHTMLParserSerializer::ParseSpanText(inText, outParagraph);
}

struct FaceAttribute {
	sLONG* TextStyleAttributes::*fField;
	std::optional<bool> VDocCharacterStyle::*fStyle;
	uLONG fBit;
};

constexpr FaceAttribute kFaceAttributes[] = {
	{ &TextStyleAttributes::fBold, &VDocCharacterStyle::fBold, kDocStyleBold },
	{ &TextStyleAttributes::fItalic, &VDocCharacterStyle::fItalic, kDocStyleItalic },
	{ &TextStyleAttributes::fUnderline, &VDocCharacterStyle::fUnderline, kDocStyleUnderline },
	{ &TextStyleAttributes::fStrikeout, &VDocCharacterStyle::fStrikeout, kDocStyleStrikeout },
};

} // namespace

void ConvertSpanTextToPlainText(const VString& inText, VString& outPlain, VDBLanguageContext* inContext)
{
	VDocParagraph content;
	if (!ReadStyledText(inText, content)) {
		outPlain = inText;
		return;
	}
	if (inContext) {
		VStyledTextEditView evaluator;
		evaluator.SetLanguageContext(inContext);
		evaluator.EvalExpressionsIn(content);
	}
	outPlain = content.GetText();
}

int32_t ConvertTextArrayToPlainText(const LanguageValue& inValue, LanguageValue& outValue, VDBLanguageContext* inContext)
{
	const uBYTE kind = inValue.fKind;
	if (kind != lkTextArray && kind != lkFixedTextArray && kind != lkUnicodeTextArray) {
		outValue.fKind = lkUndefined;
		return AssignLanguageValue(inValue, outValue) ? kLvOK : kLvNoMemory;
	}
	const int32_t count = GetLanguageArraySize(inValue);
	// A fixed-width array keeps its width: a plain text is never longer than its styled one.
	const int32_t width = kind == lkFixedTextArray ? GetFixedTextStride(inValue) - 1 : 0;
	if (const int32_t made = MakeLanguageArrayValue(outValue, kind, width, count); made != kLvOK)
		return made;
	for (int32_t i = 0; i <= count; ++i) {
		VString text, plain;
		if (const int32_t read = GetTextArrayElement(inValue, i, text); read != kLvOK)
			return read;
		ConvertSpanTextToPlainText(text, plain, inContext);
		if (const int32_t written = SetTextArrayElement(outValue, i, plain); written != kLvOK)
			return written;
	}
	SetArrayCurrentElement(outValue, GetArrayCurrentElement(inValue));
	return kLvOK;
}

void ReadTextStyleAttributes(TextStyleAttributes& ioAttributes, const VDocCharacterStyle& inStyle, uLONG inMixed)
{
	if (ioAttributes.fFontName)
		*ioAttributes.fFontName = inStyle.fFontName.value_or(VString());
	if (ioAttributes.fFontSize)
		*ioAttributes.fFontSize = inStyle.fFontSize.value_or(0);
	for (const FaceAttribute& face : kFaceAttributes)
		if (sLONG* value = ioAttributes.*face.fField)
			*value = (inMixed & face.fBit) != 0 ? kTextStyleMixed : (inStyle.*face.fStyle).value_or(false) ? kTextStyleOn : kTextStyleOff;
	if (ioAttributes.fForeColor)
		*ioAttributes.fForeColor = inStyle.fColor.value_or(kBlackColor);
	if (ioAttributes.fBackColor)
		*ioAttributes.fBackColor = inStyle.fBackColor.value_or(kWhiteColor);
}

uLONG ApplyTextStyleAttributes(VDocCharacterStyle& ioStyle, const TextStyleAttributes& inAttributes)
{
	uLONG mask = 0;
	if (inAttributes.fFontName) {
		ioStyle.fFontName = *inAttributes.fFontName;
		mask |= kDocStyleFontName;
	}
	if (inAttributes.fFontSize) {
		ioStyle.fFontSize = *inAttributes.fFontSize;
		mask |= kDocStyleFontSize;
	}
	for (const FaceAttribute& face : kFaceAttributes)
		if (const sLONG* value = inAttributes.*face.fField; value && *value != kTextStyleMixed) {
			ioStyle.*face.fStyle = *value != kTextStyleOff;
			mask |= face.fBit;
		}
	if (inAttributes.fForeColor) {
		ioStyle.fColor = *inAttributes.fForeColor;
		mask |= kDocStyleColor;
	}
	if (inAttributes.fBackColor) {
		ioStyle.fBackColor = *inAttributes.fBackColor;
		mask |= kDocStyleBackColor;
	}
	return mask;
}

VDocCharacterStyle NewTextStyleFromAttributes(const TextStyleAttributes& inAttributes)
{
	VDocCharacterStyle style;
	(void)ApplyTextStyleAttributes(style, inAttributes);
	return style;
}

void GetSpanTextStyleAttributes(const VString& inText, TextStyleAttributes& ioAttributes, sLONG inStart, sLONG inEnd)
{
	// A text without styles (or that does not read) gives the empty style.
	VDocParagraph content;
	(void)ReadStyledText(inText, content);
	uLONG mixed = 0;
	const VDocCharacterStyle style = content.GetStyleOfRange(inStart, inEnd, mixed);
	ReadTextStyleAttributes(ioAttributes, style, mixed);
}

void SetSpanTextStyleAttributes(VString& ioText, const TextStyleAttributes& inAttributes, sLONG inStart, sLONG inEnd)
{
	ConvertRTFToSpanText(ioText);
	if (inEnd < inStart)
		return;
	VDocParagraph content;
	if (!VDocHTMLParserSerializer::ParseSpanText(ioText, content))
		return;
	VDocCharacterStyle style;
	const uLONG mask = ApplyTextStyleAttributes(style, inAttributes);
	if (mask == 0)
		return;
	content.ApplyStyle(inStart, inEnd, style, mask);
	VDocHTMLParserSerializer::SerializeSpanText(content, ioText);
}
