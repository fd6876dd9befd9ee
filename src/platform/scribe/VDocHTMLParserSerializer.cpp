#include "platform/scribe/VDocHTMLParserSerializer.h"

#include "platform/base/RuntimeModules.h"
#include "platform/scribe/VCSSColor.h"

#include <gumbo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using ulmo::ResolveLibraryFunction;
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

// gumbo, opened at the first text read as HTML rather than by every program at its start.
struct GumboFunctions {
	decltype(&::gumbo_get_attribute) fGetAttribute = nullptr;
	decltype(&::gumbo_parse_with_options) fParseWithOptions = nullptr;
	decltype(&::gumbo_destroy_output) fDestroyOutput = nullptr;
	const GumboOptions* fDefaultOptions = nullptr;
};

const GumboFunctions* OpenGumboFunctions()
{
	static GumboFunctions library;
	void* handle = ::dlopen("libgumbo.so.1", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	library.fDefaultOptions = static_cast<const GumboOptions*>(::dlsym(handle, "kGumboDefaultOptions"));
	const bool bound = library.fDefaultOptions && ResolveLibraryFunction(handle, "gumbo_get_attribute", library.fGetAttribute)
		&& ResolveLibraryFunction(handle, "gumbo_parse_with_options", library.fParseWithOptions)
		&& ResolveLibraryFunction(handle, "gumbo_destroy_output", library.fDestroyOutput);
	return bound ? &library : nullptr;
}

// Null when the library or one of its functions is missing.
const GumboFunctions* GetGumboFunctions()
{
	static const GumboFunctions* sLibrary = OpenGumboFunctions();
	return sLibrary;
}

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

// Builds the paragraph from what a reader meets in document order: texts, line breaks and the
// elements around them, each giving its content a style.
class SpanTextBuilder {
public:
	SpanTextBuilder(VDocParagraph& outParagraph, uLONG inMask)
		: fParagraph(outParagraph)
		, fMask(inMask)
	{}

	// What an element's attributes say (null: absent), UTF-8.
	struct Attributes {
		const char* fStyle = nullptr;
		const char* fReference = nullptr;
		const char* fReferenceType = nullptr;
	};
	enum class Opened { kSkipped, kDone, kChildren };
	// The element opened in inStyle: its content's style in ioStyle and whether it is a block.
	// Skipped: nothing of it is read; done: it stood for itself (a line break, a reference showing
	// nothing); children: its content is read in ioStyle. inElementText gives the text of its
	// descendants, asked for a reference only.
	template <class ElementText>
	Opened OpenElement(GumboTag inTag, const Attributes& inAttributes, VDocCharacterStyle& ioStyle, bool& outBlock, ElementText&& inElementText)
	{
		outBlock = false;
		const VDocCharacterStyle parent = ioStyle;
		switch (inTag) {
		case GUMBO_TAG_HEAD:
		case GUMBO_TAG_SCRIPT:
		case GUMBO_TAG_STYLE:
		case GUMBO_TAG_TITLE:
			return Opened::kSkipped;
		case GUMBO_TAG_BR:
			AppendText(u"\r", parent);
			return Opened::kDone;
		case GUMBO_TAG_B:
		case GUMBO_TAG_STRONG:
			ioStyle.fBold = true;
			break;
		case GUMBO_TAG_I:
		case GUMBO_TAG_EM:
			ioStyle.fItalic = true;
			break;
		case GUMBO_TAG_U:
			ioStyle.fUnderline = true;
			break;
		case GUMBO_TAG_S:
		case GUMBO_TAG_STRIKE:
		case GUMBO_TAG_DEL:
			ioStyle.fStrikeout = true;
			break;
		default:
			break;
		}
		if (inAttributes.fStyle) {
			VString declarations;
			declarations.FromUTF8(inAttributes.fStyle);
			VDocHTMLParserSerializer::CSSToStyle(declarations, ioStyle);
		}
		if (inAttributes.fReference) {
			const int kind = inAttributes.fReferenceType ? std::atoi(inAttributes.fReferenceType) : 0;
			if (kind >= kSpanTextRef_Expression && kind <= kSpanTextRef_Other && !(kind == kSpanTextRef_URL && IsScriptURL(inAttributes.fReference))) {
				VString source, value;
				source.FromUTF8(inAttributes.fReference);
				value.FromUTF8(inElementText());
				ioStyle.fSpanRef = std::make_shared<const VSpanTextRef>(eSpanTextRef(kind), source, value);
				// A reference showing nothing keeps a zero-width character to stand on.
				if (value.IsEmpty()) {
					Append(u"\u200B", ioStyle);
					return Opened::kDone;
				}
			}
		}
		outBlock = inTag == GUMBO_TAG_P || inTag == GUMBO_TAG_DIV;
		if (outBlock && !EndsParagraph())
			AppendText(u"\r", parent);
		return Opened::kChildren;
	}

	// After a block's content, the next text starts a paragraph.
	void CloseElement(bool inBlock)
	{
		if (inBlock && !EndsParagraph())
			fPendingBlockEnd = true;
	}

	// A text in the style, line feeds made paragraph ends.
	void AppendText(std::u16string_view inText, const VDocCharacterStyle& inStyle)
	{
		if (inText.empty())
			return;
		if (fPendingBlockEnd) {
			fPendingBlockEnd = false;
			if (inText.front() != u'\r' && inText.front() != u'\n')
				Append(u"\r", inStyle);
		}
		Append(inText, inStyle);
	}

private:
	bool EndsParagraph() const { return fParagraph.GetLength() == 0 || fParagraph.GetText().View().ends_with(u'\r'); }

	void Append(std::u16string_view inText, const VDocCharacterStyle& inStyle)
	{
		std::u16string chars(inText);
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
};

// Reads the parsed tree without recursion, an explicit stack holding the open elements: a
// text nested deeper than the limit is refused rather than walked.
class SpanTextReader {
public:
	SpanTextReader(VDocParagraph& outParagraph, uLONG inMask)
		: fBuilder(outParagraph, inMask)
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
			fBuilder.CloseElement(top.fBlock);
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
		case GUMBO_NODE_CDATA: {
			VString text;
			text.FromUTF8(inNode->v.text.text);
			fBuilder.AppendText(text.View(), inStyle);
			return;
		}
		case GUMBO_NODE_DOCUMENT:
			fOpen.push_back(Frame{ inNode, inStyle, false });
			return;
		case GUMBO_NODE_ELEMENT:
		case GUMBO_NODE_TEMPLATE: {
			const GumboElement& element = inNode->v.element;
			auto value = [&](const char* inName) {
				const GumboAttribute* attribute = GetGumboFunctions()->fGetAttribute(&element.attributes, inName);
				return attribute ? attribute->value : nullptr;
			};
			const SpanTextBuilder::Attributes attributes{ value("style"), value("qz-ref"), value("qz-ref-type") };
			VDocCharacterStyle style = inStyle;
			bool block = false;
			if (fBuilder.OpenElement(element.tag, attributes, style, block, [&] { return ElementText(inNode); }) == SpanTextBuilder::Opened::kChildren)
				fOpen.push_back(Frame{ inNode, std::move(style), block });
			return;
		}
		default:
			return;
		}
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

	SpanTextBuilder fBuilder;
	std::vector<Frame> fOpen;
};

// Reads span text made only of what the markup parser reads plainly: the elements the span text
// knows, properly nested, their attributes quoted, the character references of the markup's
// own five names, &nbsp; and numbers. Whatever else it meets (comments, other elements, an end
// tag that closes no element, a block inside an open paragraph...) it declines, leaving the
// text to the markup parser, so that both read it alike.
class MarkupSubsetReader {
public:
	MarkupSubsetReader(VDocParagraph& outParagraph, uLONG inMask)
		: fBuilder(outParagraph, inMask)
	{}

	bool Read(std::u16string_view inText, const VDocCharacterStyle& inBase)
	{
		fText = inText;
		fOpen.push_back({ GUMBO_TAG_UNKNOWN, inBase, false });
		while (fPos < fText.size()) {
			const size_t tag = fText.find(u'<', fPos);
			const size_t end = tag == std::u16string_view::npos ? fText.size() : tag;
			if (end > fPos) {
				if (!DecodeText(fText.substr(fPos, end - fPos), fDecoded))
					return false;
				fBuilder.AppendText(fDecoded, fOpen.back().fStyle);
				fPos = end;
			}
			if (fPos < fText.size() && !ReadTag())
				return false;
		}
		return true;
	}

private:
	struct Frame {
		GumboTag fTag;
		VDocCharacterStyle fStyle;
		bool fBlock;
	};

	static bool IsBlank(char16_t inChar) { return inChar == u' ' || inChar == u'\t' || inChar == u'\n' || inChar == u'\r' || inChar == u'\f'; }
	static bool IsAlpha(char16_t inChar) { return (inChar >= u'a' && inChar <= u'z') || (inChar >= u'A' && inChar <= u'Z'); }

	// The elements read here.
	static GumboTag KnownTag(std::u16string_view inName)
	{
		if (inName.size() > 6)
			return GUMBO_TAG_UNKNOWN;
		std::string name;
		for (char16_t c : inName) {
			if (!IsAlpha(c))
				return GUMBO_TAG_UNKNOWN;
			name += char(std::tolower(int(c)));
		}
		static const std::pair<const char*, GumboTag> kTags[] = { { "span", GUMBO_TAG_SPAN }, { "b", GUMBO_TAG_B }, { "strong", GUMBO_TAG_STRONG },
			{ "i", GUMBO_TAG_I }, { "em", GUMBO_TAG_EM }, { "u", GUMBO_TAG_U }, { "s", GUMBO_TAG_S }, { "strike", GUMBO_TAG_STRIKE },
			{ "del", GUMBO_TAG_DEL }, { "br", GUMBO_TAG_BR }, { "p", GUMBO_TAG_P }, { "div", GUMBO_TAG_DIV } };
		for (const auto& [known, tag] : kTags)
			if (name == known)
				return tag;
		return GUMBO_TAG_UNKNOWN;
	}

	// A text with its references decoded, line ends as the markup parser leaves them (CR LF and
	// CR as LF); false for what is left to it (another reference, a control, a byte-order mark).
	static bool DecodeText(std::u16string_view inText, std::u16string& outText)
	{
		outText.clear();
		for (size_t i = 0; i < inText.size(); ++i) {
			const char16_t c = inText[i];
			// Of the controls, the blanks and the document's own marks (breaks, cell and row ends,
			// which the markup parser would turn into replacement characters) are text.
			const bool mark = c == u'\v' || (c >= 0x1C && c <= 0x1F);
			if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && !mark) || (c >= 0x7F && c < 0xA0) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF)
				return false;
			// Surrogates only in pairs.
			if (c >= 0xD800 && c < 0xE000) {
				if (c >= 0xDC00 || i + 1 >= inText.size() || inText[i + 1] < 0xDC00 || inText[i + 1] >= 0xE000)
					return false;
				outText += c;
				outText += inText[++i];
				continue;
			}
			if (c == u'\r') {
				outText += u'\n';
				if (i + 1 < inText.size() && inText[i + 1] == u'\n')
					++i;
				continue;
			}
			if (c != u'&') {
				outText += c;
				continue;
			}
			const size_t semicolon = inText.find(u';', i);
			if (semicolon == std::u16string_view::npos || semicolon - i > 10)
				return false;
			if (!DecodeReference(inText.substr(i + 1, semicolon - i - 1), outText))
				return false;
			i = semicolon;
		}
		return true;
	}

	static bool DecodeReference(std::u16string_view inName, std::u16string& ioText)
	{
		static const std::pair<std::u16string_view, char16_t> kNamed[] = { { u"amp", u'&' }, { u"lt", u'<' }, { u"gt", u'>' }, { u"quot", u'"' },
			{ u"apos", u'\'' }, { u"nbsp", u'\u00A0' } };
		for (const auto& [name, c] : kNamed)
			if (inName == name) {
				ioText += c;
				return true;
			}
		if (inName.size() < 2 || inName[0] != u'#')
			return false;
		const bool hex = inName[1] == u'x' || inName[1] == u'X';
		const std::u16string_view digits = inName.substr(hex ? 2 : 1);
		if (digits.empty() || digits.size() > 6)
			return false;
		uint32_t code = 0;
		for (char16_t d : digits) {
			int value = -1;
			if (d >= u'0' && d <= u'9')
				value = d - u'0';
			else if (hex && d >= u'a' && d <= u'f')
				value = d - u'a' + 10;
			else if (hex && d >= u'A' && d <= u'F')
				value = d - u'A' + 10;
			if (value < 0)
				return false;
			code = code * (hex ? 16 : 10) + uint32_t(value);
		}
		// Controls, the C1 range the parser maps to other characters, surrogates and what lies
		// past Unicode are left to the parser.
		if ((code < 0x20 && code != 9 && code != 10) || (code >= 0x7F && code < 0xA0) || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF
			|| (code & 0xFFFE) == 0xFFFE || (code >= 0xFDD0 && code <= 0xFDEF))
			return false;
		if (code >= 0x10000) {
			code -= 0x10000;
			ioText += char16_t(0xD800 + (code >> 10));
			ioText += char16_t(0xDC00 + (code & 0x3FF));
		} else {
			ioText += char16_t(code);
		}
		return true;
	}

	// A tag at fPos ('<'); false when declined.
	bool ReadTag()
	{
		size_t p = fPos + 1;
		const bool closing = p < fText.size() && fText[p] == u'/';
		if (closing)
			++p;
		const size_t nameStart = p;
		while (p < fText.size() && IsAlpha(fText[p]))
			++p;
		const GumboTag tag = KnownTag(fText.substr(nameStart, p - nameStart));
		// The name ends at a blank, the tag's end or a slash (else it is a longer name).
		if (tag == GUMBO_TAG_UNKNOWN || p >= fText.size() || !(IsBlank(fText[p]) || fText[p] == u'>' || fText[p] == u'/'))
			return false;
		if (closing) {
			while (p < fText.size() && IsBlank(fText[p]))
				++p;
			// Only the end of the innermost open element (never of a line break).
			if (p >= fText.size() || fText[p] != u'>' || tag == GUMBO_TAG_BR || fOpen.size() < 2 || fOpen.back().fTag != tag)
				return false;
			fBuilder.CloseElement(fOpen.back().fBlock);
			fOpen.pop_back();
			fPos = p + 1;
			return true;
		}
		std::string style, reference, referenceType;
		bool hasStyle = false, hasReference = false, hasType = false, selfClosing = false;
		for (;;) {
			while (p < fText.size() && IsBlank(fText[p]))
				++p;
			if (p >= fText.size())
				return false;
			if (fText[p] == u'>')
				break;
			if (fText[p] == u'/' && p + 1 < fText.size() && fText[p + 1] == u'>') {
				selfClosing = true;
				++p;
				break;
			}
			const size_t attributeStart = p;
			while (p < fText.size() && (IsAlpha(fText[p]) || fText[p] == u'-'))
				++p;
			if (p == attributeStart)
				return false;
			std::string name;
			for (size_t i = attributeStart; i < p; ++i)
				name += char(std::tolower(int(fText[i])));
			std::u16string value;
			while (p < fText.size() && IsBlank(fText[p]))
				++p;
			if (p < fText.size() && fText[p] == u'=') {
				++p;
				while (p < fText.size() && IsBlank(fText[p]))
					++p;
				if (p >= fText.size() || (fText[p] != u'"' && fText[p] != u'\''))
					return false;
				const size_t close = fText.find(fText[p], p + 1);
				if (close == std::u16string_view::npos || !DecodeText(fText.substr(p + 1, close - p - 1), value))
					return false;
				p = close + 1;
				if (p < fText.size() && !IsBlank(fText[p]) && fText[p] != u'>' && fText[p] != u'/')
					return false;
			}
			// The first of an attribute given twice counts.
			auto keep = [&](bool& ioSeen, std::string& outValue) {
				if (!ioSeen)
					outValue = VString(std::u16string_view(value)).ToUTF8();
				ioSeen = true;
			};
			if (name == "style")
				keep(hasStyle, style);
			else if (name == "qz-ref")
				keep(hasReference, reference);
			else if (name == "qz-ref-type")
				keep(hasType, referenceType);
		}
		fPos = p + 1;
		// A slash closes only a line break; a paragraph or block inside an open paragraph, or
		// an element past the depth the parser's reader takes, is the parser's.
		if ((selfClosing && tag != GUMBO_TAG_BR) || fOpen.size() > size_t(VDocHTMLParserSerializer::kMaxSpanTextDepth))
			return false;
		if (tag == GUMBO_TAG_P || tag == GUMBO_TAG_DIV)
			for (const Frame& open : fOpen)
				if (open.fTag == GUMBO_TAG_P)
					return false;
		// A reference's text is its content, which must be text alone.
		std::string elementText;
		if (hasReference) {
			const size_t contentEnd = fText.find(u'<', fPos);
			std::u16string content;
			if (contentEnd == std::u16string_view::npos || !DecodeText(fText.substr(fPos, contentEnd - fPos), content) || !IsEndTagAt(contentEnd, tag))
				return false;
			elementText = VString(std::u16string_view(content)).ToUTF8();
		}
		const SpanTextBuilder::Attributes attributes{ hasStyle ? style.c_str() : nullptr, hasReference ? reference.c_str() : nullptr,
			hasType ? referenceType.c_str() : nullptr };
		VDocCharacterStyle contentStyle = fOpen.back().fStyle;
		bool block = false;
		switch (fBuilder.OpenElement(tag, attributes, contentStyle, block, [&] { return elementText; })) {
		case SpanTextBuilder::Opened::kChildren:
			if (tag != GUMBO_TAG_BR)
				fOpen.push_back({ tag, std::move(contentStyle), block });
			return true;
		case SpanTextBuilder::Opened::kDone:
			// A reference showing nothing: its (empty) content and end tag are passed over.
			if (hasReference && tag != GUMBO_TAG_BR)
				return SkipEndTag(tag);
			return true;
		default:
			return false;
		}
	}

	// The position past an end tag of the element at inPos; 0 for none there.
	size_t EndTagAt(size_t inPos, GumboTag inTag) const
	{
		size_t p = inPos;
		if (p + 1 >= fText.size() || fText[p] != u'<' || fText[p + 1] != u'/')
			return 0;
		p += 2;
		const size_t nameStart = p;
		while (p < fText.size() && IsAlpha(fText[p]))
			++p;
		if (KnownTag(fText.substr(nameStart, p - nameStart)) != inTag)
			return 0;
		while (p < fText.size() && IsBlank(fText[p]))
			++p;
		return p < fText.size() && fText[p] == u'>' ? p + 1 : 0;
	}
	bool IsEndTagAt(size_t inPos, GumboTag inTag) const { return EndTagAt(inPos, inTag) != 0; }

	// The end tag of the element just opened, right at fPos, passed over.
	bool SkipEndTag(GumboTag inTag)
	{
		const size_t past = EndTagAt(fPos, inTag);
		if (past == 0)
			return false;
		fPos = past;
		return true;
	}

	SpanTextBuilder fBuilder;
	std::u16string_view fText;
	size_t fPos = 0;
	std::vector<Frame> fOpen;
	std::u16string fDecoded;
};

} // namespace

bool VDocHTMLParserSerializer::ReadMarkupSubset(const VString& inSpanText, VDocParagraph& outParagraph, const VDocCharacterStyle* inBase, uLONG inMask)
{
	outParagraph.SetText(VString());
	MarkupSubsetReader reader(outParagraph, inMask);
	if (reader.Read(inSpanText.View(), inBase ? *inBase : VDocCharacterStyle()))
		return true;
	outParagraph.SetText(VString());
	return false;
}

bool VDocHTMLParserSerializer::ParseHTML(const VString& inSpanText, VDocParagraph& outParagraph, const VDocCharacterStyle* inBase, uLONG inMask)
{
	outParagraph.SetText(VString());
	const std::string utf8 = inSpanText.ToUTF8();
	const GumboFunctions* gumbo = GetGumboFunctions();
	if (!gumbo)
		return false;
	GumboOptions options = *gumbo->fDefaultOptions;
	options.fragment_context = GUMBO_TAG_BODY;
	options.fragment_namespace = GUMBO_NAMESPACE_HTML;
	// No parse error kept: each would copy the stack of open elements, quadratic in the depth
	// of a text whose elements are left open.
	options.max_errors = 0;
	GumboOutput* output = gumbo->fParseWithOptions(&options, utf8.data(), utf8.size());
	if (!output)
		return false;
	SpanTextReader reader(outParagraph, inMask);
	const bool read = reader.Read(output->root, inBase ? *inBase : VDocCharacterStyle());
	gumbo->fDestroyOutput(&options, output);
	if (!read)
		outParagraph.SetText(VString());
	return read;
}

bool VDocHTMLParserSerializer::ParseSpanText(const VString& inSpanText, VDocParagraph& outParagraph, const VDocCharacterStyle* inBase, uLONG inMask)
{
	return ReadMarkupSubset(inSpanText, outParagraph, inBase, inMask) || ParseHTML(inSpanText, outParagraph, inBase, inMask);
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
