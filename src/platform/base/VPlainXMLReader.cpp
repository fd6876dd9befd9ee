#include "platform/base/VPlainXMLReader.h"

#include "platform/base/VValueBag.h"

#include <string>
#include <string_view>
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
	explicit Reader(Text inText) : fText(inText) {}

	bool Read(const VString& inRootName, sLONG inMaxDepth, VValueBag& outRoot)
	{
		if (StartsWith(u"<?xml") && fText.size() > 5 && (IsSpace(fText[5]) || fText[5] == '?') && !XMLDeclaration())
			return false;
		if (!Misc() || !StartsWith(u"<") || !Element(inRootName, inMaxDepth, outRoot))
			return false;
		return Misc() && fPos == fText.size();
	}

private:
	struct Open {
		VValueBag* bag;
		Text name;
		std::u16string text;	// character data gathered so far
		std::u16string segment;	// text since the last child element
		bool hasChildren = false;
	};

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
		enum { kAbsent, kRead, kMalformed };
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
				int digit = c >= '0' && c <= '9' ? c - '0' : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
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

	// A start tag: the element, open unless it is empty.
	bool StartTag(VValueBag& ioBag, bool& outEmpty)
	{
		std::vector<Text> names;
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
			for (Text seen : names)
				if (seen == name)
					return false;
			names.push_back(name);
			SkipSpaces();
			if (!Expect('='))
				return false;
			SkipSpaces();
			std::u16string value;
			if (!AttributeValue(value))
				return false;
			ioBag.SetString(VString(name), VString(value));
		}
	}

	// White space between child elements is layout, not data: an element with children drops
	// its text runs that are only white space (as the full parser's bag builder does).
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

	void Close()
	{
		Open& open = fOpen.back();
		CloseSegment(open, open.hasChildren);
		if (!open.text.empty())
			open.bag->SetCData(VString(open.text));
		fOpen.pop_back();
	}

	bool Element(const VString& inRootName, sLONG inMaxDepth, VValueBag& outRoot)
	{
		++fPos;
		Text rootName;
		if (!Name(rootName) || (!inRootName.IsEmpty() && VString(rootName) != inRootName))
			return false;
		bool empty = false;
		if (!StartTag(outRoot, empty))
			return false;
		if (empty)
			return true;
		fOpen.push_back({ &outRoot, rootName });
		while (!fOpen.empty()) {
			if (AtEnd())
				return false;
			char16_t c = fText[fPos];
			if (c == '&') {
				if (!Reference(fOpen.back().segment))
					return false;
			} else if (c != '<') {
				size_t end = fText.find_first_of(u"<&", fPos);
				if (end == Text::npos)
					return false;
				Text run = fText.substr(fPos, end - fPos);
				if (!AllCharUnits(run) || run.find(u"]]>") != Text::npos)
					return false;
				fOpen.back().segment += run;
				fPos = end;
			} else if (StartsWith(u"</")) {
				fPos += 2;
				Text name;
				if (!Name(name) || name != fOpen.back().name)
					return false;
				SkipSpaces();
				if (!Expect('>'))
					return false;
				Close();
			} else if (StartsWith(u"<!--")) {
				if (!Comment())
					return false;
			} else if (StartsWith(u"<![CDATA[")) {
				fPos += 9;
				Text body;
				if (!Until(u"]]>", body) || !AllCharUnits(body))
					return false;
				fOpen.back().segment += body;
			} else if (StartsWith(u"<?")) {
				if (!ProcessingInstruction())
					return false;
			} else {
				++fPos;
				Text name;
				if (!Name(name) || sLONG(fOpen.size()) > inMaxDepth)
					return false;
				Open& parent = fOpen.back();
				CloseSegment(parent, true);
				parent.hasChildren = true;
				VValueBag* bag = parent.bag->AddNewElement(VString(name));
				if (!StartTag(*bag, empty))
					return false;
				if (!empty)
					fOpen.push_back({ bag, name });
			}
		}
		return true;
	}

	Text fText;
	size_t fPos = 0;
	std::vector<Open> fOpen;
};

}	// namespace

bool ReadPlainXMLBag(const VString& inXML, const VString& inRootName, sLONG inMaxDepth, VValueBag& outBag)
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
	return Reader(text).Read(inRootName, inMaxDepth, outBag);
}

}	// namespace ulmo
