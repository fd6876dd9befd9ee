#include "platform/base/VPlainXMLReader.h"

#include "platform/base/VValueBag.h"

#include <cctype>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ulmo {

namespace {

using Text = std::u16string_view;

bool IsSpace(char16_t c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameStart(char16_t c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool IsNameChar(char16_t c)
{
	return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A code unit XML text may hold (surrogates come in pairs: the caller checked).
bool IsCharUnit(char16_t c)
{
	return c >= 0x20 ? c < 0xFFFE : (c == '\t' || c == '\n' || c == '\r');
}

bool IsChar(char32_t c)
{
	return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool AllCharUnits(Text inText)
{
	for (char16_t c : inText)
		if (!IsCharUnit(c))
			return false;
	return true;
}

bool IsReservedTarget(Text inName)
{
	return inName.size() == 3 && (inName[0] | 0x20) == 'x' && (inName[1] | 0x20) == 'm' && (inName[2] | 0x20) == 'l';
}

// Reads one document; any answer false means "not plain", never a verdict on the document.
class Reader {
public:
	Reader(Text inText, IPlainXMLHandler& ioHandler, bool inFromUTF8)
		: fText(inText)
		, fHandler(ioHandler)
		, fFromUTF8(inFromUTF8)
	{}

	bool Read()
	{
		if (StartsWith(u"<?xml") && fText.size() > 5 && (IsSpace(fText[5]) || fText[5] == '?') && !XMLDeclaration())
			return false;
		if (!Misc())
			return false;
		if (StartsWith(u"<!DOCTYPE") && (!DocumentType() || !Misc()))
			return false;
		if (!StartsWith(u"<") || !Element())
			return false;
		return Misc() && fPos == fText.size();
	}

private:
	bool StartsWith(Text inPrefix) const { return fText.substr(fPos, inPrefix.size()) == inPrefix; }
	bool AtEnd() const { return fPos >= fText.size(); }
	bool SkipSpaces()
	{
		size_t start = fPos;
		while (!AtEnd() && IsSpace(fText[fPos]))
			++fPos;
		return fPos > start;
	}
	bool Expect(char16_t c)
	{
		if (AtEnd() || fText[fPos] != c)
			return false;
		++fPos;
		return true;
	}
	bool Name(Text& outName)
	{
		size_t start = fPos;
		if (AtEnd() || !IsNameStart(fText[fPos]))
			return false;
		while (!AtEnd() && IsNameChar(fText[fPos]))
			++fPos;
		outName = fText.substr(start, fPos - start);
		return true;
	}
	// The text up to inClose, which is passed; false when it never comes.
	bool Until(Text inClose, Text& outText)
	{
		size_t end = fText.find(inClose, fPos);
		if (end == Text::npos)
			return false;
		outText = fText.substr(fPos, end - fPos);
		fPos = end + inClose.size();
		return true;
	}

	// version "1.0", then encoding and standalone in that order, each optional.
	bool XMLDeclaration()
	{
		fPos = 5;
		enum {
			kAbsent,
			kRead,
			kMalformed
		};
		auto pseudoAttribute = [this](Text inName, Text& outValue) {
			size_t start = fPos;
			Text name;
			if (!SkipSpaces() || !Name(name) || name != inName) {
				fPos = start;
				return kAbsent;
			}
			SkipSpaces();
			if (!Expect('='))
				return kMalformed;
			SkipSpaces();
			if (AtEnd() || (fText[fPos] != '"' && fText[fPos] != '\''))
				return kMalformed;
			char16_t quote = fText[fPos++];
			size_t end = fText.find(quote, fPos);
			if (end == Text::npos)
				return kMalformed;
			outValue = fText.substr(fPos, end - fPos);
			fPos = end + 1;
			return kRead;
		};
		Text value;
		if (pseudoAttribute(u"version", value) != kRead || value != u"1.0")
			return false;
		switch (pseudoAttribute(u"encoding", value)) {
			case kMalformed: return false;
			case kAbsent: break;
			default:
				if (value.empty() || !((value[0] | 0x20) >= 'a' && (value[0] | 0x20) <= 'z'))
					return false;
				for (char16_t c : value)
					if (!(IsNameChar(c) && c != ':'))
						return false;
				// Bytes read as UTF-8 must say so (the full parser follows what they say).
				if (fFromUTF8 && !(value.size() == 5 && (value[0] | 0x20) == 'u' && (value[1] | 0x20) == 't' && (value[2] | 0x20) == 'f' && value[3] == '-' && value[4] == '8'))
					return false;
		}
		switch (pseudoAttribute(u"standalone", value)) {
			case kMalformed: return false;
			case kAbsent: break;
			default:
				if (value != u"yes" && value != u"no")
					return false;
		}
		SkipSpaces();
		if (!StartsWith(u"?>"))
			return false;
		fPos += 2;
		return true;
	}

	bool Comment()
	{
		fPos += 4;
		Text body;
		if (!Until(u"--", body) || !Expect('>'))
			return false;
		return AllCharUnits(body);
	}

	bool ProcessingInstruction()
	{
		fPos += 2;
		Text target;
		if (!Name(target) || IsReservedTarget(target))
			return false;
		if (StartsWith(u"?>")) {
			fPos += 2;
			return true;
		}
		Text body;
		return SkipSpaces() && Until(u"?>", body) && AllCharUnits(body);
	}

	// Comments, processing instructions and white space, before and after the root.
	bool Misc()
	{
		for (;;) {
			SkipSpaces();
			if (StartsWith(u"<!--")) {
				if (!Comment())
					return false;
			} else if (StartsWith(u"<?")) {
				if (!ProcessingInstruction())
					return false;
			} else
				return true;
		}
	}

	// A document type declaration that names an external one (never read) and declares nothing
	// itself: no internal subset.
	bool DocumentType()
	{
		fPos += 9;
		Text name;
		if (!SkipSpaces() || !Name(name))
			return false;
		bool spaced = SkipSpaces();
		auto literal = [this](bool inPublic) {
			if (AtEnd() || (fText[fPos] != '"' && fText[fPos] != '\''))
				return false;
			char16_t quote = fText[fPos++];
			size_t end = fText.find(quote, fPos);
			if (end == Text::npos)
				return false;
			for (char16_t c : fText.substr(fPos, end - fPos)) {
				bool allowed = inPublic ? (c < 128 && (std::isalnum(c) || std::string_view(" \n-'()+,./:=?;!*#@$_%").find(char(c)) != std::string_view::npos)) : IsCharUnit(c);
				if (!allowed)
					return false;
			}
			fPos = end + 1;
			return true;
		};
		if (spaced && StartsWith(u"SYSTEM")) {
			fPos += 6;
			if (!SkipSpaces() || !literal(false))
				return false;
		} else if (spaced && StartsWith(u"PUBLIC")) {
			fPos += 6;
			if (!SkipSpaces() || !literal(true) || !SkipSpaces() || !literal(false))
				return false;
		}
		SkipSpaces();
		return Expect('>');
	}

	// A reference after its '&', appended to ioText.
	bool Reference(std::u16string& ioText)
	{
		++fPos;
		if (Expect('#')) {
			bool hex = Expect('x');
			char32_t code = 0;
			size_t digits = 0;
			for (; !AtEnd() && fText[fPos] != ';'; ++fPos, ++digits) {
				char16_t c = fText[fPos];
				int digit = c >= '0' && c <= '9'                    ? c - '0'
					: hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10
																	: -1;
				if (digit < 0 || code > 0x10FFFF)
					return false;
				code = code * (hex ? 16 : 10) + char32_t(digit);
			}
			if (digits == 0 || !Expect(';') || !IsChar(code))
				return false;
			if (code >= 0x10000) {
				ioText += char16_t(0xD800 + ((code - 0x10000) >> 10));
				ioText += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
			} else
				ioText += char16_t(code);
			return true;
		}
		Text name;
		if (!Name(name) || !Expect(';'))
			return false;
		static constexpr struct {
			Text name;
			char16_t c;
		} kEntities[] = { { u"lt", '<' }, { u"gt", '>' }, { u"amp", '&' }, { u"apos", '\'' }, { u"quot", '"' } };
		for (const auto& entity : kEntities) {
			if (entity.name == name) {
				ioText += entity.c;
				return true;
			}
		}
		return false;
	}

	// The value with its references replaced and each white space character made a space, as
	// an attribute without a declared type is normalized.
	bool AttributeValue(std::u16string& outValue)
	{
		if (AtEnd() || (fText[fPos] != '"' && fText[fPos] != '\''))
			return false;
		char16_t quote = fText[fPos++];
		for (;;) {
			if (AtEnd())
				return false;
			char16_t c = fText[fPos];
			if (c == quote) {
				++fPos;
				return true;
			}
			if (c == '<' || !IsCharUnit(c))
				return false;
			if (c == '&') {
				if (!Reference(outValue))
					return false;
				continue;
			}
			outValue += IsSpace(c) ? u' ' : c;
			++fPos;
		}
	}

	// A start tag's attributes, and whether the element is empty.
	bool StartTag(std::vector<VPlainXMLAttribute>& outAttributes, bool& outEmpty)
	{
		outAttributes.clear();
		for (;;) {
			bool spaced = SkipSpaces();
			if (StartsWith(u"/>")) {
				fPos += 2;
				outEmpty = true;
				return true;
			}
			if (Expect('>')) {
				outEmpty = false;
				return true;
			}
			Text name;
			if (!spaced || !Name(name))
				return false;
			for (const VPlainXMLAttribute& seen : outAttributes)
				if (seen.fName == name)
					return false;
			SkipSpaces();
			if (!Expect('='))
				return false;
			SkipSpaces();
			std::u16string value;
			if (!AttributeValue(value))
				return false;
			outAttributes.push_back({ name, std::move(value) });
		}
	}

	// The root element and everything in it, handed to the handler.
	bool Element()
	{
		// The root's start tag comes first: an end tag, a section or markup declaration there
		// is no document.
		if (!StartsWith(u"<") || StartsWith(u"</") || StartsWith(u"<!") || StartsWith(u"<?"))
			return false;
		std::vector<Text> open;
		std::vector<VPlainXMLAttribute> attributes;
		do {
			if (AtEnd())
				return false;
			char16_t c = fText[fPos];
			if (c == '&') {
				std::u16string text;
				if (!Reference(text))
					return false;
				fHandler.Characters(text);
			} else if (c != '<') {
				size_t end = fText.find_first_of(u"<&", fPos);
				if (end == Text::npos)
					return false;
				Text run = fText.substr(fPos, end - fPos);
				if (!AllCharUnits(run) || run.find(u"]]>") != Text::npos)
					return false;
				fHandler.Characters(run);
				fPos = end;
			} else if (StartsWith(u"</")) {
				fPos += 2;
				Text name;
				if (!Name(name) || name != open.back())
					return false;
				SkipSpaces();
				if (!Expect('>'))
					return false;
				open.pop_back();
				fHandler.EndElement();
			} else if (StartsWith(u"<!--")) {
				if (!Comment())
					return false;
				fHandler.Boundary();
			} else if (StartsWith(u"<![CDATA[")) {
				fPos += 9;
				Text body;
				if (!Until(u"]]>", body) || !AllCharUnits(body) || !fHandler.CDataSection(body))
					return false;
			} else if (StartsWith(u"<?")) {
				if (!ProcessingInstruction())
					return false;
				fHandler.Boundary();
			} else {
				++fPos;
				Text name;
				bool empty = false;
				if (!Name(name) || !StartTag(attributes, empty) || !fHandler.StartElement(name, attributes, open.size()))
					return false;
				if (empty)
					fHandler.EndElement();
				else
					open.push_back(name);
			}
		} while (!open.empty());
		return true;
	}

	Text fText;
	size_t fPos = 0;
	IPlainXMLHandler& fHandler;
	bool fFromUTF8;
};

// The bag the full parser's bag builder makes: attributes, elements, and the character data
// of each element, white space between its children left out.
class BagBuilder final : public IPlainXMLHandler {
public:
	BagBuilder(const VString& inRootName, sLONG inMaxDepth, VValueBag& outRoot)
		: fRootName(inRootName)
		, fMaxDepth(inMaxDepth)
		, fRoot(outRoot)
	{}

	bool StartElement(Text inName, const std::vector<VPlainXMLAttribute>& inAttributes, size_t inDepth) override
	{
		VValueBag* bag;
		if (fOpen.empty()) {
			if (!fRootName.IsEmpty() && VString(inName) != fRootName)
				return false;
			bag = &fRoot;
		} else {
			if (sLONG(inDepth) > fMaxDepth)
				return false;
			Open& parent = fOpen.back();
			CloseSegment(parent, true);
			parent.hasChildren = true;
			// Room for the attributes: the bag, its attributes and their strings in one block.
			bag = parent.bag->AddNewElement(Key(inName), inAttributes.size());
		}
		// The value's text goes into the bag as it was read: one string made, not copied.
		for (const VPlainXMLAttribute& attribute : inAttributes)
			bag->SetString(Key(attribute.fName), VString(std::u16string_view(attribute.fValue)));
		fOpen.push_back({ bag });
		return true;
	}
	void Characters(Text inText) override { fOpen.back().segment += inText; }
	bool CDataSection(Text inText) override
	{
		fOpen.back().segment += inText;
		return true;
	}
	void Boundary() override {}
	void EndElement() override
	{
		Open& open = fOpen.back();
		CloseSegment(open, open.hasChildren);
		if (!open.text.empty())
			open.bag->SetCData(VString(open.text));
		fOpen.pop_back();
	}

private:
	// The key of a name, made once per name of the document (a document uses few): names of
	// a plain document are ASCII, so its UTF-8 is its code units narrowed.
	const VValueBag::StKey& Key(Text inName)
	{
		if (auto found = fKeys.find(inName); found != fKeys.end())
			return found->second;
		std::string utf8(inName.size(), '\0');
		for (size_t i = 0; i < inName.size(); ++i)
			utf8[i] = char(inName[i]);
		const std::u16string& name = fNames.emplace_back(inName);
		return fKeys.emplace(Text(name), VValueBag::StKey(std::move(utf8))).first->second;
	}

	struct Open {
		VValueBag* bag;
		std::u16string text; // character data gathered so far
		std::u16string segment; // text since the last child element
		bool hasChildren = false;
	};

	// An element with children drops its text runs that are only white space: they are layout.
	static void CloseSegment(Open& ioOpen, bool inHasChildren)
	{
		if (ioOpen.segment.empty())
			return;
		bool blank = true;
		for (char16_t c : ioOpen.segment)
			if (!IsSpace(c)) {
				blank = false;
				break;
			}
		if (!(inHasChildren && blank))
			ioOpen.text += ioOpen.segment;
		ioOpen.segment.clear();
	}

	VString fRootName;
	sLONG fMaxDepth;
	VValueBag& fRoot;
	std::vector<Open> fOpen;
	std::deque<std::u16string> fNames; // the keys' names, in place as it grows
	std::unordered_map<Text, VValueBag::StKey> fKeys;
};

} // namespace

bool ScanPlainXML(const VString& inXML, IPlainXMLHandler& ioHandler, bool inFromUTF8)
{
	Text text = inXML.View();
	if (!text.empty() && text[0] == 0xFEFF)
		return false;
	// Line ends are read as XML reads them: CR LF and a lone CR become LF.
	std::u16string normalized;
	if (text.find(u'\r') != Text::npos) {
		normalized.reserve(text.size());
		for (size_t i = 0; i < text.size(); ++i) {
			if (text[i] == '\r') {
				normalized += u'\n';
				if (i + 1 < text.size() && text[i + 1] == '\n')
					++i;
			} else
				normalized += text[i];
		}
		text = normalized;
	}
	return Reader(text, ioHandler, inFromUTF8).Read();
}

bool ReadPlainXMLBag(const VString& inXML, const VString& inRootName, sLONG inMaxDepth, VValueBag& outBag)
{
	BagBuilder builder(inRootName, inMaxDepth, outBag);
	return ScanPlainXML(inXML, builder, false);
}

} // namespace ulmo
