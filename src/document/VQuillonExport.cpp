// The styled documents written as text, HTML and MHTML.

#include "document/VQuillonComponent.h"

#include "platform/scribe/VDocHTMLParserSerializer.h"

#include <algorithm>
#include <cctype>

using namespace ulmo;

namespace {

void AppendEscaped(std::string& ioOut, std::string_view inUTF8)
{
	for (const char c : inUTF8) {
		switch (c) {
		case '&':
			ioOut += "&amp;";
			break;
		case '<':
			ioOut += "&lt;";
			break;
		case '>':
			ioOut += "&gt;";
			break;
		case '"':
			ioOut += "&quot;";
			break;
		case '\'':
			ioOut += "&#39;";
			break;
		default:
			ioOut += c;
			break;
		}
	}
}

// A link target written as an anchor: http, https and mailto only (no script URLs).
bool IsSafeLink(const VString& inURL)
{
	std::string url = inURL.ToUTF8();
	url.erase(url.begin(), std::find_if(url.begin(), url.end(), [](unsigned char c) { return c > ' '; }));
	std::string scheme = url.substr(0, url.find(':'));
	std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return url.find(':') != std::string::npos && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

// One paragraph's runs as HTML.
void AppendParagraphHTML(std::string& ioOut, const VDocParagraph& inParagraph)
{
	const std::u16string_view text = inParagraph.GetText().View();
	auto appendText = [&](size_t inFrom, size_t inTo) {
		if (inTo > inFrom)
			AppendEscaped(ioOut, VString(text.substr(inFrom, inTo - inFrom)).ToUTF8());
	};
	size_t at = 0;
	std::shared_ptr<const VSpanTextRef> lastRef;
	for (const VDocStyleRun& run : inParagraph.GetRuns()) {
		appendText(at, size_t(run.fStart));
		at = size_t(run.fEnd);
		const VSpanTextRef* reference = run.fStyle.fSpanRef.get();
		if (reference && run.fStyle.fSpanRef == lastRef)
			continue; // a reference is written once
		lastRef = run.fStyle.fSpanRef;
		const std::string css = VDocHTMLParserSerializer::StyleToCSS(run.fStyle).ToUTF8();
		const bool link = reference && reference->GetKind() == kSpanTextRef_URL && IsSafeLink(reference->GetReference());
		if (link) {
			ioOut += "<a href=\"";
			AppendEscaped(ioOut, reference->GetReference().ToUTF8());
			ioOut += "\">";
		}
		if (!css.empty()) {
			ioOut += "<span style=\"";
			AppendEscaped(ioOut, css);
			ioOut += "\">";
		}
		if (reference)
			AppendEscaped(ioOut, reference->GetValue().ToUTF8());
		else
			appendText(size_t(run.fStart), size_t(run.fEnd));
		if (!css.empty())
			ioOut += "</span>";
		if (link)
			ioOut += "</a>";
	}
	appendText(at, text.size());
}

} // namespace

VString VQuillonComponent::ExportToText(const VDocText& inDocument)
{
	return inDocument.GetText(0, -1);
}

std::string VQuillonComponent::ExportToHTML(const VDocText& inDocument)
{
	std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title></title></head><body>\n";
	for (const auto& [start, end] : inDocument.GetParagraphRanges()) {
		out += "<p>";
		AppendParagraphHTML(out, inDocument.CreateFragment(start, end));
		out += "</p>\n";
	}
	out += "</body></html>\n";
	return out;
}

std::string VQuillonComponent::ExportToMHTML(const VDocText& inDocument)
{
	const std::string page = ExportToHTML(inDocument);
	VString encoded;
	encoded.EncodeBase64(page.data(), page.size());
	const std::string base64 = encoded.ToUTF8();
	const std::string boundary = "----=_qz_styled_document_part";
	std::string out = "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"" + boundary + "\"; type=\"text/html\"\r\n\r\n";
	out += "--" + boundary + "\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\nContent-Location: document.html\r\n\r\n";
	// Base64 in lines of 76 characters.
	for (size_t at = 0; at < base64.size(); at += 76)
		out += base64.substr(at, 76) + "\r\n";
	out += "--" + boundary + "--\r\n";
	return out;
}
