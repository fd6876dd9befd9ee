// The XML form of value bags: the writer, and the reader over Xerces-C's SAX2 parser.

#include "platform/base/VValueBag.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <unicode/utf16.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ulmo {

namespace {

static_assert(sizeof(XMLCh) == sizeof(UniChar));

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
void AppendName(VString& ioXML, const std::string& inName)
{
	std::string name = inName.empty() ? std::string("_") : inName;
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

}	// namespace

void VValueBag::DumpXML(VString& ioXML, const VString& inRootName, bool inWithIndentation) const
{
	DumpElement(ioXML, inRootName.ToUTF8(), inWithIndentation, 0);
}

void VValueBag::DumpElement(VString& ioXML, const std::string& inName, bool inIndent, sLONG inDepth) const
{
	if (inIndent)
		AppendIndent(ioXML, inDepth);
	ioXML.AppendUniChar('<');
	AppendName(ioXML, inName);
	const VValueSingle* cdata = nullptr;
	VString text;
	for (const Attribute& a : fAttributes) {
		if (a.name == CDataAttributeName.GetKey()) {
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
		hasChildren = hasChildren || e.bags->GetCount() > 0;
	if (!hasText && !hasChildren) {
		ioXML.AppendCString("/>");
		if (inIndent && inDepth > 0)
			ioXML.AppendUniChar('\n');
		return;
	}
	ioXML.AppendUniChar('>');
	// With character data, indenting the children would add white space to the text.
	bool indentChildren = inIndent && !hasText && inDepth < kMaxXMLDepth;
	if (hasText)
		AppendEscaped(ioXML, text, false);
	if (indentChildren)
		ioXML.AppendUniChar('\n');
	for (const ElementList& e : fElements)
		for (VIndex i = 1; i <= e.bags->GetCount(); ++i)
			e.bags->GetNth(i)->DumpElement(ioXML, e.name, indentChildren, inDepth + 1);
	if (indentChildren)
		AppendIndent(ioXML, inDepth);
	ioXML.AppendCString("</");
	AppendName(ioXML, inName);
	ioXML.AppendUniChar('>');
	if (inIndent && inDepth > 0)
		ioXML.AppendUniChar('\n');
}

// --- Reading

namespace {

using namespace XERCES_CPP_NAMESPACE;

// Xerces needs one initialisation per process; it is never terminated, since other users of
// the parser may still be running.
bool EnsureXerces()
{
	static std::once_flag sOnce;
	static bool sReady = false;
	std::call_once(sOnce, [] {
		try {
			XMLPlatformUtils::Initialize();
			sReady = true;
		} catch (const XMLException&) {
			sReady = false;
		}
	});
	return sReady;
}

VString FromXMLCh(const XMLCh* inChars)
{
	return inChars ? VString(std::u16string_view(inChars)) : VString();
}

VString FromXMLCh(const XMLCh* inChars, XMLSize_t inLength)
{
	return VString(reinterpret_cast<const UniChar*>(inChars), VIndex(inLength));
}

// The parser takes a lone surrogate as it is; XML text cannot hold one.
bool IsWellFormedUTF16(const VString& inText)
{
	const UniChar* p = inText.GetCPointer();
	VIndex n = inText.GetLength();
	for (VIndex i = 0; i < n; ++i) {
		if (U16_IS_LEAD(p[i]) && i + 1 < n && U16_IS_TRAIL(p[i + 1]))
			++i;
		else if (U16_IS_SURROGATE(p[i]))
			return false;
	}
	return true;
}

bool IsWhiteSpaceOnly(const VString& inText)
{
	for (VIndex i = 0; i < inText.GetLength(); ++i) {
		UniChar c = inText[i];
		if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
			return false;
	}
	return true;
}

class BagBuilder : public DefaultHandler {
public:
	BagBuilder(VValueBag& ioRoot, const VString& inRootName, sLONG inMaxDepth) : fRoot(ioRoot), fRootName(inRootName), fMaxDepth(inMaxDepth) {}

	VError fError = VE_OK;
	VString fMessage;
	bool fSawRoot = false;

	void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const inQName, const Attributes& inAttributes) override
	{
		VString name = FromXMLCh(inQName);
		VValueBag* bag;
		if (fOpen.empty()) {
			if (!fRootName.IsEmpty() && name != fRootName) {
				fError = VE_BAG_XML_WRONG_ROOT;
				fMessage = VString("the root element is \"") + name + VString("\", not \"") + fRootName + VString("\"");
				throw StopParsing();
			}
			bag = &fRoot;
			fSawRoot = true;
		} else {
			if (sLONG(fOpen.size()) > fMaxDepth) {
				fError = VE_BAG_XML_MALFORMED;
				fMessage = "elements are nested too deeply";
				throw StopParsing();
			}
			Open& parent = fOpen.back();
			CloseSegment(parent, true);
			parent.hasChildren = true;
			bag = parent.bag->AddNewElement(name);
		}
		for (XMLSize_t i = 0; i < inAttributes.getLength(); ++i)
			bag->SetString(FromXMLCh(inAttributes.getQName(i)), FromXMLCh(inAttributes.getValue(i)));
		fOpen.push_back({ bag });
	}

	void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
	{
		Open& open = fOpen.back();
		CloseSegment(open, open.hasChildren);
		if (!open.text.IsEmpty())
			open.bag->SetCData(open.text);
		fOpen.pop_back();
	}

	void characters(const XMLCh* const inChars, const XMLSize_t inLength) override
	{
		if (!fOpen.empty())
			fOpen.back().segment.AppendString(FromXMLCh(inChars, inLength));
	}

	void fatalError(const SAXParseException& inError) override { Fail(inError); }
	void error(const SAXParseException& inError) override { Fail(inError); }

	// External entities and DTDs resolve to nothing: the parser never reads a file or the network.
	InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
	{
		static const XMLByte kNothing[1] = { 0 };
		return new MemBufInputSource(kNothing, 0, "", false);
	}

	struct StopParsing {};

private:
	struct Open {
		VValueBag* bag;
		VString text;	// character data gathered so far
		VString segment;	// text since the last child element
		bool hasChildren = false;
	};

	// White space between child elements is layout, not data: an element with children drops
	// its text runs that are only white space.
	static void CloseSegment(Open& ioOpen, bool inHasChildren)
	{
		if (ioOpen.segment.IsEmpty())
			return;
		if (!(inHasChildren && IsWhiteSpaceOnly(ioOpen.segment)))
			ioOpen.text.AppendString(ioOpen.segment);
		ioOpen.segment.Clear();
	}

	void Fail(const SAXParseException& inError)
	{
		fError = VE_BAG_XML_MALFORMED;
		fMessage = VString::Printf("line %llu, column %llu: ", (unsigned long long)inError.getLineNumber(), (unsigned long long)inError.getColumnNumber()) + FromXMLCh(inError.getMessage());
		throw StopParsing();
	}

	VValueBag& fRoot;
	VString fRootName;
	sLONG fMaxDepth;
	std::vector<Open> fOpen;
};

}	// namespace

VError VValueBag::LoadFromXML(const VString& inXML, const VString& inRootElementName, VString* outMessage)
{
	Destroy();
	if (outMessage)
		outMessage->Clear();
	if (!EnsureXerces()) {
		if (outMessage)
			*outMessage = "the XML parser could not start";
		return VE_BAG_XML_PARSER_UNAVAILABLE;
	}

	if (!IsWellFormedUTF16(inXML)) {
		if (outMessage)
			*outMessage = "the text holds an unpaired surrogate";
		return VE_BAG_XML_MALFORMED;
	}

	VValueBag read;
	BagBuilder builder(read, inRootElementName, kMaxXMLDepth);
	std::unique_ptr<SAX2XMLReader> parser(XMLReaderFactory::createXMLReader());
	// Names are taken as written ("zq:groupName"), without namespace processing.
	parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
	parser->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
	parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
	parser->setFeature(XMLUni::fgXercesSchema, false);
	parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
	parser->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
	// Bounds the expansion of internal entities ("billion laughs").
	SecurityManager security;
	security.setEntityExpansionLimit(10000);
	parser->setProperty(XMLUni::fgXercesSecurityManager, &security);
	parser->setContentHandler(&builder);
	parser->setErrorHandler(&builder);
	parser->setEntityResolver(&builder);

	// The text is already UTF-16: the parser reads it as such, whatever its declaration says.
	MemBufInputSource source(reinterpret_cast<const XMLByte*>(inXML.GetCPointer()), XMLSize_t(inXML.GetLength()) * sizeof(UniChar), "bag", false);
	source.setEncoding(XMLUni::fgUTF16LEncodingString);

	VError err = VE_OK;
	VString message;
	try {
		parser->parse(source);
		err = builder.fError;
		message = builder.fMessage;
	} catch (const BagBuilder::StopParsing&) {
		err = builder.fError;
		message = builder.fMessage;
	} catch (const SAXParseException& e) {
		err = VE_BAG_XML_MALFORMED;
		message = FromXMLCh(e.getMessage());
	} catch (const XMLException& e) {
		err = VE_BAG_XML_MALFORMED;
		message = FromXMLCh(e.getMessage());
	} catch (const std::bad_alloc&) {
		err = VE_MEMORY_FULL;
	} catch (...) {
		err = VE_BAG_XML_MALFORMED;
	}
	if (err == VE_OK && !builder.fSawRoot) {
		err = VE_BAG_XML_MALFORMED;
		message = "no root element";
	}
	if (err != VE_OK) {
		if (outMessage)
			*outMessage = message;
		return err;
	}
	TakeContent(read);
	return VE_OK;
}

}	// namespace ulmo
