// The XML form of value bags: the writer, and the reader's checks before the text goes to the
// plain reader (VPlainXMLReader.h) or, when it is not plain, to the parser module (VXMLParsers.h).

#include "platform/base/VValueBag.h"
#include "platform/base/VPlainXMLReader.h"
#include "platform/base/VUnicodeScan.h"
#include "platform/base/VXMLParsers.h"

#include <unicode/utf16.h>

#include <iterator>
#include <memory>
#include <unordered_map>
#include <algorithm>
#include <string>
#include <vector>

namespace ulmo {

namespace {

// Nesting accepted when reading, and indented when writing.
constexpr sLONG kMaxXMLDepth = 256;

// --- Writing

bool IsXMLChar(char32_t c)
{
	return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Escapes text for an attribute value or element content. White space other than the space
// is written as character references in attributes (so that attribute normalisation keeps it),
// and CR everywhere (so that end-of-line handling keeps it). Characters XML cannot carry at
// all (control characters, unpaired surrogates) are dropped.
void AppendEscaped(VString& ioXML, const VString& inText, bool inAttribute)
{
	const UniChar* p = inText.GetCPointer();
	VIndex n = inText.GetLength();
	VIndex runStart = 0;
	auto flush = [&](VIndex end) {
		if (end > runStart)
			ioXML.AppendUniChars(p + runStart, end - runStart);
	};
	for (VIndex i = 0; i < n; ++i) {
		UniChar c = p[i];
		const char* entity = nullptr;
		switch (c) {
			case '&': entity = "&amp;"; break;
			case '<': entity = "&lt;"; break;
			case '>': entity = "&gt;"; break;
			case '"': entity = inAttribute ? "&quot;" : nullptr; break;
			case '\r': entity = "&#13;"; break;
			case '\n': entity = inAttribute ? "&#10;" : nullptr; break;
			case '\t': entity = inAttribute ? "&#9;" : nullptr; break;
			default: break;
		}
		if (entity) {
			flush(i);
			ioXML.AppendCString(entity);
			runStart = i + 1;
			continue;
		}
		if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(p[i + 1])) {
			++i;
			continue;
		}
		if (U16_IS_SURROGATE(c) || !IsXMLChar(c)) {
			flush(i);
			runStart = i + 1;
		}
	}
	flush(n);
}

bool IsNameStartByte(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameByte(unsigned char c)
{
	return IsNameStartByte(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A name as XML allows it: characters a name cannot hold become '_', so that no name (a bag
// read from a stream may hold any) can break the document's markup.
void AppendName(VString& ioXML, std::string_view inName)
{
	// Short ASCII names, the usual ones, are widened in place.
	UniChar units[64];
	if (!inName.empty() && inName.size() <= std::size(units)) {
		size_t i = 0;
		for (; i < inName.size(); ++i) {
			const unsigned char c = static_cast<unsigned char>(inName[i]);
			if (c >= 0x80)
				break;
			units[i] = (i == 0 ? IsNameStartByte(c) : IsNameByte(c)) ? UniChar(c) : UniChar('_');
		}
		if (i == inName.size()) {
			ioXML.AppendUniChars(units, VIndex(i));
			return;
		}
	}
	std::string name = inName.empty() ? std::string("_") : std::string(inName);
	for (size_t i = 0; i < name.size(); ++i) {
		unsigned char c = static_cast<unsigned char>(name[i]);
		if (i == 0 ? !IsNameStartByte(c) : !IsNameByte(c))
			name[i] = '_';
	}
	ioXML.AppendString(VString(std::string_view(name)));
}

void AppendIndent(VString& ioXML, sLONG inDepth)
{
	ioXML.AppendUniCharRepeat('\t', inDepth);
}

} // namespace

void VValueBag::DumpXML(VString& ioXML, const VString& inRootName, bool inWithIndentation) const
{
	// One entry per open element, so that a bag nested deeper than the stack allows is
	// written all the same.
	struct Open {
		const VValueBag* bag;
		const std::string* name;
		bool indent; // whether this element itself is indented
		bool indentChildren;
		size_t list = 0; // the next child: element list, then position in it
		VIndex position = 1;
	};
	std::string rootName = inRootName.ToUTF8();
	std::vector<Open> open;
	bool indentChildren = false;
	if (!DumpStartTag(ioXML, rootName, inWithIndentation, 0, indentChildren))
		return;
	open.push_back({ this, &rootName, inWithIndentation, indentChildren });
	while (!open.empty()) {
		Open& top = open.back();
		const VValueBag* child = nullptr;
		const std::string* childName = nullptr;
		while (top.list < top.bag->fElements.size()) {
			const ElementList& e = top.bag->fElements[top.list];
			if (top.position <= e.Count()) {
				child = e.Nth(top.position++);
				childName = &e.name;
				break;
			}
			++top.list;
			top.position = 1;
		}
		sLONG depth = sLONG(open.size() - 1);
		if (child) {
			bool indent = top.indentChildren;
			if (child->DumpStartTag(ioXML, *childName, indent, depth + 1, indentChildren))
				open.push_back({ child, childName, indent, indentChildren });
			continue;
		}
		if (top.indentChildren)
			AppendIndent(ioXML, depth);
		ioXML.AppendCString("</");
		AppendName(ioXML, *top.name);
		ioXML.AppendUniChar('>');
		if (top.indent && depth > 0)
			ioXML.AppendUniChar('\n');
		open.pop_back();
	}
}

bool VValueBag::DumpStartTag(VString& ioXML, const std::string& inName, bool inIndent, sLONG inDepth, bool& outIndentChildren) const
{
	if (inIndent)
		AppendIndent(ioXML, inDepth);
	ioXML.AppendUniChar('<');
	AppendName(ioXML, inName);
	const VValueSingle* cdata = nullptr;
	VString text;
	for (const Attribute& a : fAttributes) {
		if (std::string_view(a.name) == CDataAttributeName.GetKey()) {
			cdata = a.value.get();
			continue;
		}
		ioXML.AppendUniChar(' ');
		AppendName(ioXML, a.name);
		ioXML.AppendCString("=\"");
		a.value->GetString(text);
		AppendEscaped(ioXML, text, true);
		ioXML.AppendUniChar('"');
	}
	if (cdata)
		cdata->GetString(text);
	bool hasText = cdata && !text.IsEmpty();
	bool hasChildren = false;
	for (const ElementList& e : fElements)
		hasChildren = hasChildren || e.Count() > 0;
	if (!hasText && !hasChildren) {
		ioXML.AppendCString("/>");
		if (inIndent && inDepth > 0)
			ioXML.AppendUniChar('\n');
		return false;
	}
	ioXML.AppendUniChar('>');
	// With character data, indenting the children would add white space to the text.
	outIndentChildren = inIndent && !hasText && inDepth < kMaxXMLDepth;
	if (hasText)
		AppendEscaped(ioXML, text, false);
	if (outIndentChildren)
		ioXML.AppendUniChar('\n');
	return true;
}

// --- Reading

namespace {

// The parser takes a lone surrogate as it is; XML text cannot hold one.
bool IsWellFormedUTF16(const VString& inText)
{
	const UniChar* p = inText.GetCPointer();
	VIndex n = inText.GetLength();
	// Most texts hold no surrogate at all.
	if (!HasSurrogateUnit(p, size_t(n)))
		return true;
	for (VIndex i = 0; i < n; ++i) {
		if (U16_IS_LEAD(p[i]) && i + 1 < n && U16_IS_TRAIL(p[i + 1]))
			++i;
		else if (U16_IS_SURROGATE(p[i]))
			return false;
	}
	return true;
}

// --- Bounds on the document type declaration and on entity expansion
//
// The parser builds an entity's text, and an attribute value with its references, whole
// before handing them over, and it counts references rather than characters: a short
// document that refers to one large entity many times would cost gigabytes. The text is
// therefore measured before it is parsed: the declarations are read from the document type
// declaration, each entity's expanded length is computed, and the references in the whole
// text are summed. The count errs on the large side (references in entity values count both
// there and where the entity is used), never on the small one.

constexpr size_t kMaxDTDLength = 64 * 1024; // characters of the document type declaration
constexpr sLONG8 kMaxEntityExpansion = 1 << 20; // characters that references may add in all

using Text = std::u16string_view;

bool StartsWith(Text inText, size_t inPos, Text inPrefix)
{
	return inText.size() - std::min(inPos, inText.size()) >= inPrefix.size() && inText.compare(inPos, inPrefix.size(), inPrefix) == 0;
}

bool IsXMLSpace(char16_t c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsEntityNameChar(char16_t c)
{
	return !(IsXMLSpace(c) || c == ';' || c == '&' || c == '%' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '[' || c == ']');
}

// The end of the comment, processing instruction or CDATA section starting at inPos (npos when
// it is not closed), or inPos when none starts there.
size_t SkipOpaque(Text inText, size_t inPos)
{
	static constexpr struct {
		Text open, close;
	} kKinds[] = { { u"<!--", u"-->" }, { u"<?", u"?>" }, { u"<![CDATA[", u"]]>" } };
	for (const auto& kind : kKinds) {
		if (StartsWith(inText, inPos, kind.open)) {
			size_t end = inText.find(kind.close, inPos + kind.open.size());
			return end == Text::npos ? Text::npos : end + kind.close.size();
		}
	}
	return inPos;
}

// The span of the document type declaration, found after the XML declaration, comments and
// processing instructions that may come first; empty when there is none.
std::pair<size_t, size_t> FindDoctype(Text inText)
{
	size_t pos = 0;
	if (!inText.empty() && inText[0] == 0xFEFF)
		++pos;
	for (;;) {
		while (pos < inText.size() && IsXMLSpace(inText[pos]))
			++pos;
		size_t next = SkipOpaque(inText, pos);
		if (next == Text::npos)
			return { 0, 0 };
		if (next == pos)
			break;
		pos = next;
	}
	if (!StartsWith(inText, pos, u"<!DOCTYPE"))
		return { 0, 0 };
	// To the '>' that is outside quotes, comments and the internal subset's brackets.
	size_t start = pos;
	bool inSubset = false;
	pos += 9;
	while (pos < inText.size()) {
		char16_t c = inText[pos];
		if (c == '"' || c == '\'') {
			size_t close = inText.find(c, pos + 1);
			if (close == Text::npos)
				break;
			pos = close + 1;
		} else if (inSubset && c == '<') {
			size_t next = SkipOpaque(inText, pos);
			if (next == Text::npos)
				break;
			pos = next == pos ? pos + 1 : next;
		} else {
			if (c == '[')
				inSubset = true;
			else if (c == ']')
				inSubset = false;
			else if (c == '>' && !inSubset)
				return { start, pos + 1 };
			++pos;
		}
	}
	return { start, inText.size() };
}

class EntityBudget {
public:
	// Empty when the text is within the bounds, else what is wrong with it.
	VString Check(Text inText)
	{
		auto [start, end] = FindDoctype(inText);
		if (end - start > kMaxDTDLength)
			return VString::Printf("the document type declaration is longer than %d characters", int(kMaxDTDLength));
		if (end == start)
			return VString(); // nothing declared: references are the parser's errors
		ReadDeclarations(inText.substr(start, end - start), 0);
		sLONG8 total = 0;
		if (!SumReferences(inText, total) || total > kMaxEntityExpansion)
			return VString::Printf("entity references would add more than %lld characters", (long long)kMaxEntityExpansion);
		return VString();
	}

private:
	struct Entity {
		std::u16string text; // the replacement text
		sLONG8 length = -1; // expanded, once known
		bool visiting = false;
	};
	using Table = std::unordered_map<std::u16string, Entity>;

	Table fGeneral;
	Table fParameter;

	static size_t SkipSpace(Text inText, size_t inPos)
	{
		while (inPos < inText.size() && IsXMLSpace(inText[inPos]))
			++inPos;
		return inPos;
	}

	// The literal with its character references replaced, as a declaration stores it.
	static std::u16string Replacement(Text inLiteral)
	{
		std::u16string out;
		out.reserve(inLiteral.size());
		for (size_t i = 0; i < inLiteral.size(); ++i) {
			size_t semi;
			if (StartsWith(inLiteral, i, u"&#") && (semi = inLiteral.find(u';', i)) != Text::npos) {
				Text digits = inLiteral.substr(i + 2, semi - i - 2);
				bool hex = !digits.empty() && digits[0] == 'x';
				uint32_t code = 0;
				for (char16_t d : hex ? digits.substr(1) : digits) {
					uint32_t v = (d >= '0' && d <= '9') ? d - '0'
						: (hex && d >= 'a' && d <= 'f') ? d - 'a' + 10
						: (hex && d >= 'A' && d <= 'F') ? d - 'A' + 10
														: 0x110000;
					code = std::min<uint32_t>(code * (hex ? 16 : 10) + v, 0x110000);
				}
				if (code < 0x10000)
					out += char16_t(code);
				else
					out.append(u"\uFFFD\uFFFD"); // a pair or an error: two units either way
				i = semi;
				continue;
			}
			out += inLiteral[i];
		}
		return out;
	}

	// Every "<!ENTITY" in the text, and in the text of parameter entities, which a reference
	// in the subset turns into declarations.
	void ReadDeclarations(Text inText, int inNesting)
	{
		for (size_t pos = inText.find(u"<!ENTITY"); pos != Text::npos; pos = inText.find(u"<!ENTITY", pos + 1)) {
			size_t p = SkipSpace(inText, pos + 8);
			bool parameter = p < inText.size() && inText[p] == '%';
			if (parameter)
				p = SkipSpace(inText, p + 1);
			size_t nameStart = p;
			while (p < inText.size() && IsEntityNameChar(inText[p]))
				++p;
			if (p == nameStart)
				continue;
			std::u16string name(inText.substr(nameStart, p - nameStart));
			p = SkipSpace(inText, p);
			std::u16string text; // external entities read as nothing
			if (p < inText.size() && (inText[p] == '"' || inText[p] == '\'')) {
				size_t close = inText.find(inText[p], p + 1);
				if (close == Text::npos)
					close = inText.size();
				text = Replacement(inText.substr(p + 1, close - p - 1));
			}
			if (parameter && inNesting < 8)
				ReadDeclarations(text, inNesting + 1);
			// A name declared twice counts with its longer text.
			Entity& entity = (parameter ? fParameter : fGeneral)[name];
			if (text.size() >= entity.text.size())
				entity.text = std::move(text);
		}
	}

	// Calls inEach(table, name) for each reference in the text outside comments, processing
	// instructions and CDATA sections; stops when it answers false.
	template <typename Each>
	bool ForEachReference(Text inText, Each&& inEach)
	{
		for (size_t i = 0; i < inText.size(); ++i) {
			char16_t c = inText[i];
			if (c == '<') {
				size_t next = SkipOpaque(inText, i);
				if (next == Text::npos)
					return true;
				if (next != i)
					i = next - 1;
				continue;
			}
			if ((c != '&' && c != '%') || i + 1 >= inText.size() || inText[i + 1] == '#')
				continue;
			size_t end = i + 1;
			while (end < inText.size() && IsEntityNameChar(inText[end]))
				++end;
			if (end == i + 1 || end >= inText.size() || inText[end] != ';')
				continue;
			Table& table = c == '&' ? fGeneral : fParameter;
			auto it = table.find(std::u16string(inText.substr(i + 1, end - i - 1)));
			if (it != table.end() && !inEach(it->second))
				return false;
			i = end;
		}
		return true;
	}

	// The expanded length of each entity, without recursion (the chain of entities may be as
	// long as the declarations allow); false for a reference cycle.
	bool Measure(Entity& inEntity)
	{
		std::vector<Entity*> stack{ &inEntity };
		while (!stack.empty()) {
			Entity* e = stack.back();
			if (e->length >= 0) {
				stack.pop_back();
				continue;
			}
			e->visiting = true;
			sLONG8 length = sLONG8(e->text.size());
			bool ready = true, cycle = false;
			ForEachReference(e->text, [&](Entity& inRef) {
				if (inRef.length >= 0) {
					length = std::min(length + inRef.length, kMaxEntityExpansion + 1);
				} else if (inRef.visiting) {
					cycle = true;
					return false;
				} else {
					stack.push_back(&inRef);
					ready = false;
				}
				return true;
			});
			if (cycle)
				return false;
			if (ready) {
				e->length = length;
				e->visiting = false;
				stack.pop_back();
			}
		}
		return true;
	}

	bool SumReferences(Text inText, sLONG8& outTotal)
	{
		outTotal = 0;
		return ForEachReference(inText, [&](Entity& inEntity) {
			if (!Measure(inEntity))
				return false;
			outTotal = std::min(outTotal + inEntity.length, kMaxEntityExpansion + 1);
			return outTotal <= kMaxEntityExpansion;
		});
	}
};

} // namespace

VError VValueBag::LoadFromXML(const VString& inXML, const VString& inRootElementName, VString* outMessage)
{
	Destroy();
	if (outMessage)
		outMessage->Clear();
	if (!IsWellFormedUTF16(inXML)) {
		if (outMessage)
			*outMessage = "the text holds an unpaired surrogate";
		return VE_BAG_XML_MALFORMED;
	}

	VString refusal = EntityBudget().Check(inXML.View());
	if (!refusal.IsEmpty()) {
		if (outMessage)
			*outMessage = refusal;
		return VE_BAG_XML_MALFORMED;
	}

	// Plain documents, most of them, are read here: the parsers' module loads only for the rest.
	VValueBag read;
	if (ReadPlainXMLBag(inXML, inRootElementName, kMaxXMLDepth, read)) {
		TakeContent(read);
		return VE_OK;
	}
	read.Destroy();

	VString why;
	IXMLParsers* parsers = GetXMLParsers(&why);
	if (!parsers) {
		if (outMessage)
			*outMessage = why;
		return VE_BAG_XML_PARSER_UNAVAILABLE;
	}
	VString message;
	VError err = parsers->ReadBag(inXML, inRootElementName, kMaxXMLDepth, read, message);
	if (err != VE_OK) {
		if (outMessage)
			*outMessage = message;
		return err;
	}
	TakeContent(read);
	return VE_OK;
}

} // namespace ulmo
