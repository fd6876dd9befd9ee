#include "document/VQuillonComponent.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "platform/scribe/VDocHTMLParserSerializer.h"
#include "platform/scribe/VDocRTF.h"

#include <atomic>

using namespace ulmo;

namespace {

// Markup begins: "<" then a letter, "/" or "!".
bool HasMarkup(std::u16string_view inText)
{
	for (size_t at = inText.find(u'<'); at != std::u16string_view::npos && at + 1 < inText.size(); at = inText.find(u'<', at + 1)) {
		const char16_t next = inText[at + 1];
		if ((next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z') || next == u'/' || next == u'!')
			return true;
	}
	return false;
}

std::atomic<sLONG> sDebugFlags{ 0 };

} // namespace

void VQuillonComponent::SetDebugFlags(sLONG inFlags)
{
	sDebugFlags = inFlags;
}

sLONG VQuillonComponent::GetDebugFlags()
{
	return sDebugFlags;
}

VError VQuillonComponent::PushError(sLONG inNumber, OsType inSignature, const char* inParameterName, const VString& inParameterValue)
{
	if (!inParameterName)
		return vThrowError(MakeVError(inSignature, inNumber));
	VValueBag bag;
	bag.SetString(inParameterName, inParameterValue);
	return vThrowError(MakeVError(inSignature, inNumber), bag);
}

void VQuillonComponent::ImportText(VDocText& ioDocument, const VString& inText)
{
	VDocParagraph content;
	if (VDocRTF::IsRTF(inText)) {
		(void)VDocRTF::ReadRTF(inText, content);
	} else if (HasMarkup(inText.View())) {
		(void)VDocHTMLParserSerializer::ParseSpanText(inText, content);
	} else {
		std::u16string text(inText.View());
		std::u16string normal;
		normal.reserve(text.size());
		for (size_t i = 0; i < text.size(); ++i) {
			if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
				continue;
			normal += text[i] == u'\n' ? u'\r' : text[i];
		}
		content.SetText(VString(std::u16string_view(normal)));
	}
	ioDocument.SetContent(content);
}
