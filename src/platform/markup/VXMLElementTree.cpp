#include "platform/markup/VXMLElementTree.h"

#include "platform/base/VXercesSupport.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>

namespace ulmo {

namespace {

using namespace XERCES_CPP_NAMESPACE;

constexpr size_t kMaxDepth = 256;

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
		if (!fFailed) {
			fFailed = true;
			fMessage = FromXMLCh(inError.getMessage());
		}
		throw inError;
	}
};

bool Convert(const DOMElement* inElement, bool inNamespaces, size_t inDepth, VXMLElement& outElement)
{
	if (inDepth > kMaxDepth)
		return false;
	const XMLCh* name = inNamespaces && inElement->getLocalName() ? inElement->getLocalName() : inElement->getTagName();
	outElement.fName = FromXMLCh(name);
	if (const DOMNamedNodeMap* attributes = inElement->getAttributes()) {
		for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
			const DOMNode* attribute = attributes->item(i);
			const XMLCh* attributeName = inNamespaces && attribute->getLocalName() ? attribute->getLocalName() : attribute->getNodeName();
			outElement.fAttributes.emplace_back(FromXMLCh(attributeName), FromXMLCh(attribute->getNodeValue()));
		}
	}
	bool first = true;
	for (const DOMNode* child = inElement->getFirstChild(); child; child = child->getNextSibling()) {
		const auto kind = child->getNodeType();
		if (kind == DOMNode::TEXT_NODE || kind == DOMNode::CDATA_SECTION_NODE) {
			VString text = FromXMLCh(child->getNodeValue());
			if (first) {
				outElement.fFirstChildIsText = true;
				outElement.fFirstText = text;
			}
			outElement.fText += text;
		} else if (kind == DOMNode::ELEMENT_NODE) {
			outElement.fChildren.emplace_back();
			if (!Convert(static_cast<const DOMElement*>(child), inNamespaces, inDepth + 1, outElement.fChildren.back()))
				return false;
		}
		first = false;
	}
	return true;
}

}	// namespace

bool VXMLElement::GetAttribute(const char* inName, VString& outValue) const
{
	for (const auto& [name, value] : fAttributes) {
		if (name.EqualToUSASCIICString(inName)) {
			outValue = value;
			return true;
		}
	}
	outValue.Clear();
	return false;
}

bool ReadXMLElementTree(const VFilePath& inFile, VXMLElement& outRoot, bool inNamespaces, VString* outMessage)
{
	outRoot = VXMLElement();
	auto fail = [&](const VString& inMessage) {
		if (outMessage)
			*outMessage = inMessage;
		return false;
	};
	if (!EnsureXerces())
		return fail(VString("the XML parser could not start"));
	XercesDOMParser parser;
	parser.setValidationScheme(XercesDOMParser::Val_Never);
	parser.setDoNamespaces(inNamespaces);
	parser.setDoSchema(false);
	parser.setLoadExternalDTD(false);
	parser.setDisableDefaultEntityResolution(true);
	parser.setCreateEntityReferenceNodes(false);
	SecurityManager security;
	security.setEntityExpansionLimit(10000);
	parser.setSecurityManager(&security);
	FirstError errors;
	parser.setErrorHandler(&errors);
	std::string path = inFile.GetNativePath();
	try {
		parser.parse(path.c_str());
	} catch (const SAXParseException&) {
	} catch (const XMLException& e) {
		return fail(FromXMLCh(e.getMessage()));
	} catch (const DOMException& e) {
		return fail(FromXMLCh(e.getMessage()));
	} catch (const std::bad_alloc&) {
		return fail(VString("out of memory"));
	} catch (...) {
		return fail(VString("the file could not be read"));
	}
	if (errors.fFailed)
		return fail(errors.fMessage);
	const DOMDocument* document = parser.getDocument();
	const DOMElement* root = document ? document->getDocumentElement() : nullptr;
	if (!root)
		return fail(VString("no document element"));
	if (!Convert(root, inNamespaces, 0, outRoot)) {
		outRoot = VXMLElement();
		return fail(VString("elements nested too deep"));
	}
	return true;
}

}	// namespace ulmo
