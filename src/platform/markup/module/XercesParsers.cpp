// The module of the XML parsers over Xerces-C, loaded by the runtime library at its first
// parse (VXMLParsers.h). Neither parser fetches anything: external entities and DTDs resolve to
// nothing, and entity expansion is bounded.

#include "platform/base/VErrorCodes.h"
#include "platform/base/VValueBag.h"
#include "platform/base/VXMLParsers.h"
#include "platform/markup/VXMLElementTree.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <string_view>
#include <vector>

namespace ulmo {

namespace {

using namespace XERCES_CPP_NAMESPACE;

// XMLCh text is viewed as UniChar through casts, and buffer sizes are counted in UniChar, so the
// two types must have the same width.
static_assert(sizeof(XMLCh) == sizeof(UniChar));

constexpr XMLSize_t kEntityExpansionLimit = 10000;

VString FromXMLCh(const XMLCh* inChars)
{
	// A null pointer becomes an empty string; building the view from null would be undefined.
	return inChars ? VString(std::u16string_view(inChars)) : VString();
}

VString FromXMLCh(const XMLCh* inChars, XMLSize_t inLength)
{
	// The count decides where the text ends, so no terminator is expected.
	return VString(reinterpret_cast<const UniChar*>(inChars), VIndex(inLength));
}

// Only XML's own four white space characters count, so a no-break space is data. An empty string
// gives true.
bool IsWhiteSpaceOnly(const VString& inText)
{
	for (VIndex i = 0; i < inText.GetLength(); ++i) {
		UniChar c = inText[i];
		if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
			return false;
	}
	return true;
}

// --- Value bags, over the SAX2 reader

class BagBuilder : public DefaultHandler {
public:
	BagBuilder(VValueBag& ioRoot, const VString& inRootName, sLONG inMaxDepth)
		: fRoot(ioRoot)
		, fRootName(inRootName)
		, fMaxDepth(inMaxDepth)
	{}

	VError fError = VE_OK;
	VString fMessage;
	bool fSawRoot = false;

	void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const inQName, const Attributes& inAttributes) override
	{
		VString name = FromXMLCh(inQName);
		VValueBag* bag;
		if (fOpen.empty()) {
			// An empty fRootName accepts any root. The root's name is only checked, not stored in
			// the bag.
			if (!fRootName.IsEmpty() && name != fRootName) {
				fError = VE_BAG_XML_WRONG_ROOT;
				fMessage = VString("the root element is \"") + name + VString("\", not \"") + fRootName + VString("\"");
				throw StopParsing();
			}
			bag = &fRoot;
			fSawRoot = true;
		} else {
			// The open elements are the new one's ancestors, so their count is its depth, the root
			// being 0. With fMaxDepth 2 a grandchild passes (2 > 2 is false) and its child is
			// refused (3 > 2).
			if (sLONG(fOpen.size()) > fMaxDepth) {
				fError = VE_BAG_XML_MALFORMED;
				fMessage = "elements are nested too deeply";
				throw StopParsing();
			}
			Open& parent = fOpen.back();
			// The text before this child is settled now, while parent is still valid: the
			// push_back below may move the entries of fOpen.
			CloseSegment(parent, true);
			parent.hasChildren = true;
			bag = parent.bag->AddNewElement(name);
		}
		for (XMLSize_t i = 0; i < inAttributes.getLength(); ++i)
			bag->SetString(FromXMLCh(inAttributes.getQName(i)), FromXMLCh(inAttributes.getValue(i)));
		// The raw pointer is held until the end tag. Meanwhile only this element's own bag gains
		// elements, not the one that contains it.
		fOpen.push_back({ bag });
	}

	void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
	{
		Open& open = fOpen.back();
		// The last run is judged by what came before it: in <a> </a> the blank is kept as data, in
		// <a><b/> </a> it is dropped.
		CloseSegment(open, open.hasChildren);
		// An element without text gets no character data at all, rather than an empty string.
		if (!open.text.IsEmpty())
			open.bag->SetCData(open.text);
		fOpen.pop_back();
	}

	void characters(const XMLCh* const inChars, const XMLSize_t inLength) override
	{
		// The parser may deliver one run of text in several calls, so pieces are only gathered
		// here; whether the run is blank can be told only once it is complete.
		if (!fOpen.empty())
			fOpen.back().segment.AppendString(FromXMLCh(inChars, inLength));
	}

	void fatalError(const SAXParseException& inError) override { Fail(inError); }
	void error(const SAXParseException& inError) override { Fail(inError); }

	// External entities and DTDs resolve to nothing: the parser never reads a file or the network.
	InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
	{
		// Static because the source does not adopt the buffer, and the parser reads and deletes
		// the source after this method has returned.
		static const XMLByte kNothing[1] = { 0 };
		return new MemBufInputSource(kNothing, 0, "", false);
	}

	// Carries nothing: fError and fMessage must be set before it is thrown, as ReadBag reads them
	// from the builder when it catches it.
	struct StopParsing {};

private:
	// One entry per element whose end tag is still to come, the innermost last.
	struct Open {
		VValueBag* bag;
		VString text; // character data gathered so far
		VString segment; // text since the last child element
		bool hasChildren = false;
	};

	// White space between child elements is layout, not data: an element with children drops
	// its text runs that are only white space.
	static void CloseSegment(Open& ioOpen, bool inHasChildren)
	{
		if (ioOpen.segment.IsEmpty())
			return;
		// Runs are kept or dropped whole: "a <b/> c" gives "a  c" with both blanks, while a line
		// break alone between two children adds nothing.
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

// --- Element trees, over the DOM parser

// Remembers the first error; the parse stops at it.
class FirstError : public HandlerBase {
public:
	void error(const SAXParseException& inError) override { Keep(inError); }
	void fatalError(const SAXParseException& inError) override { Keep(inError); }
	void warning(const SAXParseException&) override {}

	bool fFailed = false;
	VString fMessage;

private:
	void Keep(const SAXParseException& inError)
	{
		// ReadElementTree decides by fFailed, not by the exception, so the flag and message are
		// stored before the throw that ends the parse.
		if (!fFailed) {
			fFailed = true;
			fMessage = FromXMLCh(inError.getMessage());
		}
		throw inError;
	}
};

// Copies one element and, by recursion, its descendants; inMaxDepth also bounds the recursion. On
// false outElement is left partly filled, and the caller has to discard it.
bool Convert(const DOMElement* inElement, bool inNamespaces, sLONG inDepth, sLONG inMaxDepth, VXMLElement& outElement)
{
	if (inDepth > inMaxDepth)
		return false;
	// The local name drops the prefix: "zq:item" becomes "item" with namespaces and stays
	// "zq:item" without. It can be null for nodes built without namespace processing, hence the
	// test.
	const XMLCh* name = inNamespaces && inElement->getLocalName() ? inElement->getLocalName() : inElement->getTagName();
	outElement.fName = FromXMLCh(name);
	if (const DOMNamedNodeMap* attributes = inElement->getAttributes()) {
		for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
			const DOMNode* attribute = attributes->item(i);
			const XMLCh* attributeName = inNamespaces && attribute->getLocalName() ? attribute->getLocalName() : attribute->getNodeName();
			// With namespaces on, a:id and b:id both arrive as "id", and both entries are added.
			outElement.fAttributes.emplace_back(FromXMLCh(attributeName), FromXMLCh(attribute->getNodeValue()));
		}
	}
	bool first = true;
	for (const DOMNode* child = inElement->getFirstChild(); child; child = child->getNextSibling()) {
		const auto kind = child->getNodeType();
		if (kind == DOMNode::TEXT_NODE || kind == DOMNode::CDATA_SECTION_NODE) {
			VString text = FromXMLCh(child->getNodeValue());
			// Only the very first node counts, and white space is text here: <a>x<b/>y</a> gives
			// fFirstText "x" and fText "xy", while <a><b/>y</a> leaves fFirstChildIsText unset. A
			// leading comment also ends the chance.
			if (first) {
				outElement.fFirstChildIsText = true;
				outElement.fFirstText = text;
			}
			outElement.fText += text;
		} else if (kind == DOMNode::ELEMENT_NODE) {
			outElement.fChildren.emplace_back();
			if (!Convert(static_cast<const DOMElement*>(child), inNamespaces, inDepth + 1, inMaxDepth, outElement.fChildren.back()))
				return false;
		}
		first = false;
	}
	return true;
}

// Holds no state: each call builds its own parser and handler, so one instance serves all callers.
class XercesParsers final : public IXMLParsers {
public:
	VError ReadBag(const VString& inXML, const VString& inRootName, sLONG inMaxDepth, VValueBag& outBag, VString& outMessage) override;
	bool ReadElementTree(const std::string& inPath, bool inNamespaces, sLONG inMaxDepth, VXMLElement& outRoot, VString& outMessage) override;
};

// Fills outBag while the parse runs, so after an error it still holds whatever was added up to
// that point.
VError XercesParsers::ReadBag(const VString& inXML, const VString& inRootName, sLONG inMaxDepth, VValueBag& outBag, VString& outMessage)
{
	outMessage.Clear();
	// Declared outside the try block so that the handlers below can still read its error and
	// message.
	BagBuilder builder(outBag, inRootName, inMaxDepth);
	VError err = VE_OK;
	try {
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
		security.setEntityExpansionLimit(kEntityExpansionLimit);
		parser->setProperty(XMLUni::fgXercesSecurityManager, &security);
		parser->setContentHandler(&builder);
		parser->setErrorHandler(&builder);
		parser->setEntityResolver(&builder);
		// The text is already UTF-16: the parser reads it as such, whatever its declaration says.
		MemBufInputSource source(reinterpret_cast<const XMLByte*>(inXML.GetCPointer()), XMLSize_t(inXML.GetLength()) * sizeof(UniChar), "bag", false);
		// The string's memory is handed over uncopied, so this name must match the byte order in
		// memory: little-endian.
		source.setEncoding(XMLUni::fgUTF16LEncodingString);
		parser->parse(source);
		err = builder.fError;
		outMessage = builder.fMessage;
	} catch (const BagBuilder::StopParsing&) {
		// The code comes from the builder because a wrong root must stay distinct from malformed
		// text; the catch-all below would merge the two.
		err = builder.fError;
		outMessage = builder.fMessage;
	} catch (const SAXParseException& e) {
		err = VE_BAG_XML_MALFORMED;
		outMessage = FromXMLCh(e.getMessage());
	} catch (const XMLException& e) {
		err = VE_BAG_XML_MALFORMED;
		outMessage = FromXMLCh(e.getMessage());
	} catch (const std::bad_alloc&) {
		// outMessage stays empty here; the error code alone tells the cause.
		err = VE_MEMORY_FULL;
	} catch (...) {
		err = VE_BAG_XML_MALFORMED;
	}
	if (err == VE_OK && !builder.fSawRoot) {
		err = VE_BAG_XML_MALFORMED;
		outMessage = "no root element";
	}
	return err;
}

bool XercesParsers::ReadElementTree(const std::string& inPath, bool inNamespaces, sLONG inMaxDepth, VXMLElement& outRoot, VString& outMessage)
{
	// Convert appends to the text and lists it is given, so leftovers from an earlier use would
	// mix with the new tree.
	outRoot = VXMLElement();
	outMessage.Clear();
	// Each failure leaves through here, so the caller gets an empty tree and not one that Convert
	// had half filled.
	auto fail = [&](const VString& inMessage) {
		outRoot = VXMLElement();
		outMessage = inMessage;
		return false;
	};
	try {
		XercesDOMParser parser;
		parser.setValidationScheme(XercesDOMParser::Val_Never);
		parser.setDoNamespaces(inNamespaces);
		parser.setDoSchema(false);
		parser.setLoadExternalDTD(false);
		parser.setDisableDefaultEntityResolution(true);
		// Entity text is placed inline. Convert passes over entity reference nodes, so text held
		// beneath them would be lost.
		parser.setCreateEntityReferenceNodes(false);
		SecurityManager security;
		security.setEntityExpansionLimit(kEntityExpansionLimit);
		parser.setSecurityManager(&security);
		FirstError errors;
		parser.setErrorHandler(&errors);
		try {
			// The handler's exception only ends the parse, hence the empty catch; errors already
			// has the message. Other exceptions go on to the outer handlers.
			parser.parse(inPath.c_str());
		} catch (const SAXParseException&) {
		}
		if (errors.fFailed)
			return fail(errors.fMessage);
		// The parser owns the document, so Convert must copy everything out before this block
		// ends.
		const DOMDocument* document = parser.getDocument();
		const DOMElement* root = document ? document->getDocumentElement() : nullptr;
		if (!root)
			return fail(VString("no document element"));
		if (!Convert(root, inNamespaces, 0, inMaxDepth, outRoot))
			return fail(VString("elements nested too deep"));
		return true;
	} catch (const XMLException& e) {
		return fail(FromXMLCh(e.getMessage()));
	} catch (const DOMException& e) {
		return fail(FromXMLCh(e.getMessage()));
	} catch (const std::bad_alloc&) {
		return fail(VString("out of memory"));
	} catch (...) {
		return fail(VString("the file could not be read"));
	}
}

} // namespace

} // namespace ulmo

// The module's one entry: its parsers, the parser library started once (it counts its
// initialisations and is never terminated, since readers may still run); null when the
// library cannot start.
extern "C" __attribute__((visibility("default"))) ulmo::IXMLParsers* QzXMLParsers()
{
	// Initialised once, even with concurrent first calls. A failed start is remembered too: later
	// calls return null without another try.
	static ulmo::IXMLParsers* sParsers = []() -> ulmo::IXMLParsers* {
		try {
			XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
		} catch (...) {
			return nullptr;
		}
		// Constructed only after the library has started. Callers share this object and must not
		// delete it.
		static ulmo::XercesParsers sInstance;
		return &sInstance;
	}();
	return sParsers;
}
