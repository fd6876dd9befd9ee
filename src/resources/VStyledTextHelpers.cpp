#include "resources/VStyledTextHelpers.h"

#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocParagraph.h"
#include "platform/scribe/VDocRTF.h"

using namespace ulmo;

namespace {

// Span text or RTF into the paragraph; false when the markup cannot be read.
bool ReadStyledText(const VString& inText, VDocParagraph& outParagraph)
{
	if (VDocRTF::IsRTF(inText))
		return VDocRTF::ReadRTF(inText, outParagraph);
	return VDocHTMLParserSerializer::ParseSpanText(inText, outParagraph);
}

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
		evaluator.SetDBLanguageContext(inContext);
		evaluator.EvalExpressionsIn(content);
	}
	outPlain = content.GetText();
}
