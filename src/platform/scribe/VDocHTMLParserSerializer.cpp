#include "platform/scribe/VDocHTMLParserSerializer.h"

#include "platform/scribe/VCSSColor.h"

#include <gumbo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using ulmo::sLONG;
using ulmo::uLONG;
using ulmo::VColor;
using ulmo::VString;
using ulmo::eSpanTextRef;
using ulmo::kSpanTextRef_Expression;
using ulmo::kSpanTextRef_Other;
using ulmo::kSpanTextRef_URL;
using ulmo::VSpanTextRef;

namespace {

// A link that would run a script when followed: its scheme, blanks and controls around and
// within it ignored as browsers ignore them, is javascript or vbscript. Such a link is
// read as its text alone.
bool IsScriptURL(std::string_view inURL)
{
	std::string scheme;
	for (const char c : inURL) {
		if (c == ':')
			return scheme == "javascript" || scheme == "vbscript";
		if (static_cast<unsigned char>(c) <= ' ')
			continue;
		scheme += char(std::tolower(static_cast<unsigned char>(c)));
		if (scheme.size() > 10)
			return false;
	}
	return false;
}

std::string Trimmed(std::string inText)
{
	size_t first = inText.find_first_not_of(" \t\r\n");
	if (first == std::string::npos)
		return std::string();
	size_t last = inText.find_last_not_of(" \t\r\n");
	return inText.substr(first, last - first + 1);
}

std::string Lowered(std::string inText)
{
	for (char& c : inText)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return inText;
}

// A CSS size in points: "12pt", "12px" (72 dpi), "12"; false otherwise.
bool ParsePoints(const std::string& inText, double& outPoints)
{
	char* end = nullptr;
	double value = std::strtod(inText.c_str(), &end);
	if (end == inText.c_str() || !(value > 0) || value > 10000)
		return false;
	std::string unit = Lowered(Trimmed(end));
	if (!unit.empty() && unit != "pt" && unit != "px")
		return false;
	outPoints = value;
	return true;
}

// The first family of a font-family list, quotes removed.
std::string FirstFamily(const std::string& inText)
{
	std::string family = Trimmed(inText.substr(0, inText.find(',')));
	if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"') && family.back() == family.front())
		family = family.substr(1, family.size() - 2);
	return family;
}

std::string ColorText(const VColor& inColor)
{
	if (inColor.IsTransparent())
		return "transparent";
	return inColor.ToText();
}

void AppendEscaped(std::u16string& ioOut, std::u16string_view inText)
{
	for (char16_t c : inText) {
		switch (c) {
		case u'&': ioOut += u"&amp;"; break;
		case u'<': ioOut += u"&lt;"; break;
		case u'>': ioOut += u"&gt;"; break;
		default: ioOut += c;
		}
	}
}

std::string EscapedAttribute(const std::string& inText)
{
	std::string out;
	for (char c : inText) {
		if (c == '"')
			out += "&quot;";
		else if (c == '&')
			out += "&amp;";
		else if (c == '<')
			out += "&lt;";
		else
			out += c;
	}
	return out;
}

// Reads the parsed tree without recursion, an explicit stack holding the open elements: a
// text nested deeper than the limit is refused rather than walked.
class SpanTextReader {
public:
	SpanTextReader(VDocParagraph& outParagraph, uLONG inMask)
		: fParagraph(outParagraph)
		, fMask(inMask)
	{}

	// False when an element has more ancestors than the limit.
	bool Read(const GumboNode* inRoot, const VDocCharacterStyle& inBase)
	{
		Visit(inRoot, inBase);
		while (!fOpen.empty()) {
			Frame& top = fOpen.back();
			const GumboVector& children = Children(top.fNode);
			if (top.fNext < children.length) {
				const GumboNode* child = static_cast<const GumboNode*>(children.data[top.fNext++]);
				// The child's ancestors below the root are the open frames but the root's.
				if (IsElement(child) && fOpen.size() - 1 > size_t(VDocHTMLParserSerializer::kMaxSpanTextDepth))
					return false;
				const VDocCharacterStyle style = top.fStyle;
				Visit(child, style);
				continue;
			}
			if (top.fBlock && fParagraph.GetLength() > 0 && !fParagraph.GetText().View().ends_with(u'\r'))
				fPendingBlockEnd = true;
			fOpen.pop_back();
		}
		return true;
	}

private:
	struct Frame {
		const GumboNode* fNode;
		VDocCharacterStyle fStyle; // what the children are read in
		bool fBlock;
		unsigned fNext = 0; // the next child to read
	};

	static bool IsElement(const GumboNode* inNode)
	{
		return inNode->type == GUMBO_NODE_ELEMENT || inNode->type == GUMBO_NODE_TEMPLATE;
	}

	static const GumboVector& Children(const GumboNode* inNode)
	{
		return inNode->type == GUMBO_NODE_DOCUMENT ? inNode->v.document.children : inNode->v.element.children;
	}

	// Reads a text at once; opens a frame for a node whose children are read.
	void Visit(const GumboNode* inNode, const VDocCharacterStyle& inStyle)
	{
		switch (inNode->type) {
		case GUMBO_NODE_TEXT:
		case GUMBO_NODE_WHITESPACE:
		case GUMBO_NODE_CDATA:
			AppendText(inNode->v.text.text, inStyle);
			return;
		case GUMBO_NODE_DOCUMENT:
			fOpen.push_back(Frame{ inNode, inStyle, false });
			return;
		case GUMBO_NODE_ELEMENT:
		case GUMBO_NODE_TEMPLATE:
			OpenElement(inNode, inStyle);
			return;
		default:
			return;
		}
	}

	void OpenElement(const GumboNode* inNode, const VDocCharacterStyle& inStyle)
	{
		const GumboElement& element = inNode->v.element;
		VDocCharacterStyle style = inStyle;
		switch (element.tag) {
		case GUMBO_TAG_HEAD:
		case GUMBO_TAG_SCRIPT:
		case GUMBO_TAG_STYLE:
		case GUMBO_TAG_TITLE:
			return;
		case GUMBO_TAG_BR:
			AppendText("\r", inStyle);
			return;
		case GUMBO_TAG_B:
		case GUMBO_TAG_STRONG:
			style.fBold = true;
			break;
		case GUMBO_TAG_I:
		case GUMBO_TAG_EM:
			style.fItalic = true;
			break;
		case GUMBO_TAG_U:
			style.fUnderline = true;
			break;
		case GUMBO_TAG_S:
		case GUMBO_TAG_STRIKE:
		case GUMBO_TAG_DEL:
			style.fStrikeout = true;
			break;
		default:
			break;
		}
		if (const GumboAttribute* css = gumbo_get_attribute(&element.attributes, "style")) {
			VString declarations;
			declarations.FromUTF8(css->value);
			VDocHTMLParserSerializer::CSSToStyle(declarations, style);
		}
		if (const GumboAttribute* reference = gumbo_get_attribute(&element.attributes, "qz-ref")) {
			const GumboAttribute* type = gumbo_get_attribute(&element.attributes, "qz-ref-type");
			const int kind = type ? std::atoi(type->value) : 0;
			if (kind >= kSpanTextRef_Expression && kind <= kSpanTextRef_Other && !(kind == kSpanTextRef_URL && IsScriptURL(reference->value))) {
				VString source, value;
				source.FromUTF8(reference->value);
				value.FromUTF8(ElementText(inNode));
				style.fSpanRef = std::make_shared<const VSpanTextRef>(eSpanTextRef(kind), source, value);
				// A reference showing nothing keeps a zero-width character to stand on.
				if (value.IsEmpty()) {
					Append(VString(u"\u200B"), style);
					return;
				}
			}
		}
		const bool block = element.tag == GUMBO_TAG_P || element.tag == GUMBO_TAG_DIV;
		if (block && fParagraph.GetLength() > 0 && !fParagraph.GetText().View().ends_with(u'\r'))
			AppendText("\r", inStyle);
		fOpen.push_back(Frame{ inNode, std::move(style), block });
	}

	// The text of an element's descendants in document order, markup left out.
	static std::string ElementText(const GumboNode* inNode)
	{
		std::string text;
		std::vector<const GumboNode*> pending{ inNode };
		while (!pending.empty()) {
			const GumboNode* node = pending.back();
			pending.pop_back();
			if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA)
				text += node->v.text.text;
			else if (IsElement(node))
				for (unsigned i = node->v.element.children.length; i > 0; --i)
					pending.push_back(static_cast<const GumboNode*>(node->v.element.children.data[i - 1]));
		}
		return text;
	}

	void AppendText(const char* inUTF8, const VDocCharacterStyle& inStyle)
	{
		VString text;
		text.FromUTF8(inUTF8);
		if (text.IsEmpty())
			return;
		if (fPendingBlockEnd) {
			fPendingBlockEnd = false;
			if (!text.View().starts_with(u'\r') && !text.View().starts_with(u'\n'))
				Append(VString("\r"), inStyle);
		}
		Append(text, inStyle);
	}

	void Append(const VString& inText, const VDocCharacterStyle& inStyle)
	{
		std::u16string chars(inText.View());
		for (char16_t& c : chars)
			if (c == u'\n')
				c = u'\r';
		VDocCharacterStyle kept;
		kept.Merge(inStyle, fMask);
		fParagraph.AppendText(VString(std::u16string_view(chars)), kept);
	}

	VDocParagraph& fParagraph;
	const uLONG fMask;
	bool fPendingBlockEnd = false;
	std::vector<Frame> fOpen;
};

} // namespace

bool VDocHTMLParserSerializer::ParseSpanText(const VString& inSpanText, VDocParagraph& outParagraph, const VDocCharacterStyle* inBase, uLONG inMask)
{
	outParagraph.SetText(VString());
	const std::string utf8 = inSpanText.ToUTF8();
	GumboOptions options = kGumboDefaultOptions;
	options.fragment_context = GUMBO_TAG_BODY;
	options.fragment_namespace = GUMBO_NAMESPACE_HTML;
	// No parse error kept: each would copy the stack of open elements, quadratic in the depth
	// of a text whose elements are left open.
	options.max_errors = 0;
	GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
	if (!output)
		return false;
	SpanTextReader reader(outParagraph, inMask);
	const bool read = reader.Read(output->root, inBase ? *inBase : VDocCharacterStyle());
	gumbo_destroy_output(&options, output);
	if (!read)
		outParagraph.SetText(VString());
	return read;
}

VString VDocHTMLParserSerializer::StyleToCSS(const VDocCharacterStyle& inStyle)
{
	std::string css;
	auto add = [&css](const std::string& inDeclaration) {
		if (!css.empty())
			css += ";";
		css += inDeclaration;
	};
	if (inStyle.fFontName)
		add("font-family:'" + inStyle.fFontName->ToUTF8() + "'");
	if (inStyle.fFontSize) {
		char size[32];
		std::snprintf(size, sizeof(size), "%gpt", *inStyle.fFontSize);
		add(std::string("font-size:") + size);
	}
	if (inStyle.fBold)
		add(*inStyle.fBold ? "font-weight:bold" : "font-weight:normal");
	if (inStyle.fItalic)
		add(*inStyle.fItalic ? "font-style:italic" : "font-style:normal");
	if (inStyle.fUnderline || inStyle.fStrikeout) {
		std::string lines;
		if (inStyle.fUnderline.value_or(false))
			lines = "underline";
		if (inStyle.fStrikeout.value_or(false))
			lines += lines.empty() ? "line-through" : " line-through";
		add("text-decoration:" + (lines.empty() ? std::string("none") : lines));
	}
	if (inStyle.fColor)
		add("color:" + ColorText(*inStyle.fColor));
	if (inStyle.fBackColor)
		add("background-color:" + ColorText(*inStyle.fBackColor));
	VString out;
	out.FromUTF8(css);
	return out;
}

void VDocHTMLParserSerializer::CSSToStyle(const VString& inCSS, VDocCharacterStyle& ioStyle)
{
	const std::string css = inCSS.ToUTF8();
	size_t at = 0;
	while (at <= css.size()) {
		size_t end = css.find(';', at);
		if (end == std::string::npos)
			end = css.size();
		std::string declaration = css.substr(at, end - at);
		at = end + 1;
		size_t colon = declaration.find(':');
		if (colon == std::string::npos)
			continue;
		const std::string name = Lowered(Trimmed(declaration.substr(0, colon)));
		const std::string value = Trimmed(declaration.substr(colon + 1));
		const std::string lowered = Lowered(value);
		if (name == "font-family") {
			std::string family = FirstFamily(value);
			if (!family.empty()) {
				VString text;
				text.FromUTF8(family);
				ioStyle.fFontName = text;
			}
		} else if (name == "font-size") {
			double points = 0;
			if (ParsePoints(value, points))
				ioStyle.fFontSize = points;
		} else if (name == "font-weight") {
			if (lowered == "bold" || lowered == "bolder")
				ioStyle.fBold = true;
			else if (lowered == "normal" || lowered == "lighter")
				ioStyle.fBold = false;
			else if (int weight = std::atoi(lowered.c_str()); weight > 0)
				ioStyle.fBold = weight >= 600;
		} else if (name == "font-style") {
			if (lowered == "italic" || lowered == "oblique")
				ioStyle.fItalic = true;
			else if (lowered == "normal")
				ioStyle.fItalic = false;
		} else if (name == "text-decoration" || name == "text-decoration-line") {
			if (lowered == "none") {
				ioStyle.fUnderline = false;
				ioStyle.fStrikeout = false;
			} else {
				ioStyle.fUnderline = lowered.find("underline") != std::string::npos;
				ioStyle.fStrikeout = lowered.find("line-through") != std::string::npos;
			}
		} else if (name == "color" || name == "background-color") {
			VString text;
			text.FromUTF8(value);
			VColor color;
			if (ParseCSSColor(text, name != "color", color)) {
				if (name == "color")
					ioStyle.fColor = color;
				else
					ioStyle.fBackColor = color;
			}
		}
	}
}

void VDocHTMLParserSerializer::SerializeSpanText(const VDocParagraph& inParagraph, VString& outSpanText, const VDocCharacterStyle* inBase, bool inWriteBase)
{
	std::u16string out;
	const std::u16string_view text = inParagraph.GetText().View();
	auto openSpan = [&out](const VDocCharacterStyle& inStyle) {
		const std::string css = StyleToCSS(inStyle).ToUTF8();
		std::string open = "<span";
		if (!css.empty() || !inStyle.fSpanRef)
			open += " style=\"" + EscapedAttribute(css) + "\"";
		if (inStyle.fSpanRef)
			open += " qz-ref-type=\"" + std::to_string(int(inStyle.fSpanRef->GetKind())) + "\" qz-ref=\"" + EscapedAttribute(inStyle.fSpanRef->GetReference().ToUTF8()) + "\"";
		open += ">";
		VString chars;
		chars.FromUTF8(open);
		out += chars.View();
	};
	if (inBase && inWriteBase && !inBase->IsEmpty())
		openSpan(*inBase);
	sLONG at = 0;
	std::shared_ptr<const VSpanTextRef> lastRef;
	for (const VDocStyleRun& run : inParagraph.GetRuns()) {
		if (at < run.fStart)
			AppendEscaped(out, text.substr(size_t(at), size_t(run.fStart - at)));
		VDocCharacterStyle style = run.fStyle;
		if (inBase)
			style.RemoveEqualTo(*inBase);
		if (style.IsEmpty()) {
			AppendEscaped(out, text.substr(size_t(run.fStart), size_t(run.fEnd - run.fStart)));
		} else if (style.fSpanRef) {
			// A reference is written once, with its value and the style of its first piece: a
			// span for each piece would read back as as many references.
			if (style.fSpanRef != lastRef || at != run.fStart) {
				openSpan(style);
				AppendEscaped(out, style.fSpanRef->GetValue().View());
				out += u"</span>";
			}
		} else {
			openSpan(style);
			AppendEscaped(out, text.substr(size_t(run.fStart), size_t(run.fEnd - run.fStart)));
			out += u"</span>";
		}
		lastRef = style.fSpanRef;
		at = run.fEnd;
	}
	if (size_t(at) < text.size())
		AppendEscaped(out, text.substr(size_t(at)));
	if (inBase && inWriteBase && !inBase->IsEmpty())
		out += u"</span>";
	outSpanText = VString(std::u16string_view(out));
}

VString VDocHTMLParserSerializer::GetPlainText(const VString& inSpanText)
{
	VDocParagraph paragraph;
	if (!ParseSpanText(inSpanText, paragraph))
		return VString();
	return paragraph.GetText();
}
