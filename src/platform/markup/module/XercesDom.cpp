// The DOM documents of the module over Xerces-C's load-save parser and serializer. Every
// external resource goes through the caller's resolver (an empty resource when it has none),
// so the parser never opens a file or a connection of its own; entity expansion is bounded.

#include "platform/markup/IXMLDomWrapper.h"
#include "platform/markup/module/XercesSax.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/DOMLSParserImpl.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLDOMMsg.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

namespace ulmo {
class IXMLParsers;
}
extern "C" ulmo::IXMLParsers* QzXMLParsers();

namespace ulmo {

namespace {

using namespace XERCES_CPP_NAMESPACE;

// Bounds the number of expansions; LocatingLSParser bounds the bytes they make.
constexpr XMLSize_t kDomEntityExpansionLimit = 10000;

// A handle is a DOMNode pointer and nothing else. It stays valid only as long as its document
// keeps the node.
DOMNode* N(XMLDomNode inNode)
{
	return reinterpret_cast<DOMNode*>(inNode);
}

// The parameter type matters: a DOMDocument has several base classes, so its pointer must first
// become a DOMNode pointer for N to get the same address back.
XMLDomNode H(DOMNode* inNode)
{
	return reinterpret_cast<XMLDomNode>(inNode);
}

// A VString as a zero-terminated XMLCh text.
class X {
public:
	// Copies the text. The pointer it converts to dies with this object, so a temporary serves
	// within one call, while longer use needs a named local.
	explicit X(const VString& inText)
		: fText(reinterpret_cast<const char16_t*>(inText.GetCPointer()), size_t(inText.GetLength()))
	{}
	operator const XMLCh*() const { return reinterpret_cast<const XMLCh*>(fText.c_str()); }

private:
	std::u16string fText;
};

VString V(const XMLCh* inChars)
{
	// A missing text and an empty one both come out as an empty string.
	return inChars ? VString(std::u16string_view(reinterpret_cast<const char16_t*>(inChars))) : VString();
}

// Runs a library call, answering inFailed when it throws.
template <class T, class F>
T Guard(T inFailed, F&& inCall)
{
	// Only exceptions are caught. A none handle is dereferenced by the calls that use this, so the
	// caller must pass a real node.
	try {
		return inCall();
	} catch (...) {
		return inFailed;
	}
}

MemBufInputSource* MakeBytesSource(const void* inBytes, size_t inLength, const XMLCh* inSystemId, bool inCopy)
{
	// Without a copy the source only points at the caller's bytes, which must stay until the parse
	// is over.
	if (!inCopy)
		return new MemBufInputSource(static_cast<const XMLByte*>(inBytes), XMLSize_t(inLength), inSystemId, false);
	// At least one byte is allocated, so an empty input still has a buffer of its own; the source
	// deletes it, as it adopts the copy.
	XMLByte* copy = new XMLByte[inLength ? inLength : 1];
	if (inLength)
		std::memcpy(copy, inBytes, inLength);
	return new MemBufInputSource(copy, XMLSize_t(inLength), inSystemId, true);
}

MemBufInputSource* MakeTextSource(const VString& inText, const VString& inSystemId)
{
	X systemId(inSystemId);
	// The length is in bytes: 3 UTF-16 units give 6. The text is copied because the source may be
	// read after inText is gone.
	MemBufInputSource* source = MakeBytesSource(inText.GetCPointer(), size_t(inText.GetLength()) * sizeof(UniChar), systemId, true);
	// Setting the encoding makes the parser ignore the one named in the text's XML declaration,
	// which no longer describes these units.
	source->setEncoding(XMLUni::fgUTF16LEncodingString);
	return source;
}

InputSource* MakeSource(const VXMLInput& inInput)
{
	X systemId(inInput.fSystemId);
	switch (inInput.fKind) {
	case VXMLInput::kBytes:
		return MakeBytesSource(inInput.fBytes.data(), inInput.fBytes.size(), systemId, true);
	// The file's own path becomes its system id here; fSystemId is not used.
	case VXMLInput::kFile: {
		VString path;
		path.FromUTF8(inInput.fPath);
		return new LocalFileInputSource(X(path));
	}
	case VXMLInput::kText:
		return MakeTextSource(inInput.fText, inInput.fSystemId);
	case VXMLInput::kNone:
		break;
	}
	// kNone, and a kind not handled above, give a resource of zero bytes that still carries its
	// system id.
	static const XMLByte kNothing[1] = { 0 };
	return new MemBufInputSource(kNothing, 0, systemId, false);
}

// Every resource through the caller's resolver; without one, an empty resource.
class ResolverAdapter final : public DOMLSResourceResolver {
public:
	explicit ResolverAdapter(IXMLResourceResolver* inResolver)
		: fResolver(inResolver)
	{}

	DOMLSInput* resolveResource(const XMLCh* const inResourceType, const XMLCh* const, const XMLCh* const inPublicId, const XMLCh* const inSystemId, const XMLCh* const inBaseURI) override
	{
		VXMLInput input;
		// Filled before the resolver is asked, so a resolver that leaves it alone still gives a
		// source with an id for messages.
		input.fSystemId = V(inSystemId);
		if (fResolver) {
			// Tells schemas from the other resources, such as DTDs and external entities; a
			// missing type counts as not a schema.
			bool schema = inResourceType && XMLString::equals(inResourceType, XMLUni::fgDOMXMLSchemaType);
			fResolver->ResolveResource(schema, V(inPublicId), V(inSystemId), V(inBaseURI), input);
		}
		// Never null, which would let the parser fetch the resource itself. The wrapper adopts the
		// source, and the parser deletes the wrapper.
		return new Wrapper4InputSource(MakeSource(input));
	}

private:
	IXMLResourceResolver* fResolver;
};

class ProblemsAdapter final : public DOMErrorHandler {
public:
	explicit ProblemsAdapter(IXMLParseProblems* inProblems)
		: fProblems(inProblems)
	{}

	bool handleError(const DOMError& inError) override
	{
		// 1 is a warning, 2 an error, 3 a fatal error, the number that ReportFatal uses as well.
		int32_t severity = inError.getSeverity() == DOMError::DOM_SEVERITY_WARNING ? 1 : inError.getSeverity() == DOMError::DOM_SEVERITY_ERROR ? 2 : 3;
		// Recorded whatever the receiver answers, so a receiver that lets the parse go on after an
		// error does not hide it.
		if (severity > 1)
			fFailed = true;
		// The answer tells the parser whether to go on: without a receiver, after warnings only.
		if (!fProblems)
			return severity == 1;
		int64_t line = 0, column = 0;
		if (DOMLocator* where = inError.getLocation()) {
			line = int64_t(where->getLineNumber());
			column = int64_t(where->getColumnNumber());
		}
		return fProblems->HandleProblem(severity, V(inError.getMessage()), line, column);
	}

	// LocatingLSParser holds a reference to this flag, so the limits it reports fail the parse in
	// the same way.
	bool fFailed = false;

private:
	IXMLParseProblems* fProblems;
};

DOMImplementation* LSImplementation()
{
	// LS is the DOM feature name for load and save, the part that makes parsers and serializers.
	static const XMLCh kLS[] = { chLatin_L, chLatin_S, chNull };
	return DOMImplementationRegistry::getDOMImplementation(kLS);
}

void SetIfAccepted(DOMConfiguration* ioConfig, const XMLCh* inName, bool inValue)
{
	// setParameter throws for a name or value the library does not support, so optional settings
	// are asked about first.
	if (ioConfig->canSetParameter(inName, inValue))
		ioConfig->setParameter(inName, inValue);
}

// The settings that make a parser safe: nothing resolved but through the resolver, entity
// expansion bounded.
void ConfigureSafely(DOMConfiguration* ioConfig, bool inResolveExternal, DOMLSResourceResolver* inResolver, SecurityManager* inSecurity)
{
	ioConfig->setParameter(XMLUni::fgDOMNamespaces, true);
	ioConfig->setParameter(XMLUni::fgDOMEntities, true);
	// The parse stops at the first fatal error instead of building a tree from what follows it.
	ioConfig->setParameter(XMLUni::fgXercesContinueAfterFatalError, false);
	ioConfig->setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, !inResolveExternal);
	// The parameter is an untyped pointer that the library casts back to DOMLSResourceResolver, so
	// it must be passed as exactly that type and not as a derived one.
	ioConfig->setParameter(XMLUni::fgDOMResourceResolver, static_cast<const void*>(inResolver));
	inSecurity->setEntityExpansionLimit(kDomEntityExpansionLimit);
	// The parser keeps the pointer only; the manager must live as long as the parser may use it.
	ioConfig->setParameter(XMLUni::fgXercesSecurityManager, static_cast<void*>(inSecurity));
}

// Wraps a Xerces document behind opaque node handles and turns the library's exceptions into none,
// false or empty answers. A parsed document also owns its parser, the security manager and the
// memory it was built in; a created one has the document alone.
class XercesDomDocument final : public IXMLDomDocument {
public:
	// The memory, when given, is the parser's and the document's; it outlives both.
	XercesDomDocument(DOMLSParser* inParser, DOMDocument* inDocument, std::unique_ptr<SecurityManager> inSecurity, std::unique_ptr<MemoryManager> inMemory = nullptr)
		: fParser(inParser)
		, fDocument(inDocument)
		, fSecurity(std::move(inSecurity))
		, fMemory(std::move(inMemory))
	{}

	~XercesDomDocument() override
	{
		// The body runs before the members are destroyed, so the parser and its tree give their
		// blocks back while fMemory still exists.
		try {
			if (fParser)
				fParser->release(); // frees the document with it
			else if (fDocument)
				fDocument->release();
		} catch (...) {
		}
	}

	XMLDomNode GetDocumentNode() override { return H(fDocument); }
	XMLDomNode GetDocumentElement() override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->getDocumentElement()); });
	}
	int32_t GetNodeType(XMLDomNode inNode) override
	{
		// DOM node types start at 1, so 0 can stand for a failure.
		return Guard<int32_t>(0, [&] { return int32_t(N(inNode)->getNodeType()); });
	}
	XMLDomNode GetParent(XMLDomNode inNode) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(N(inNode)->getParentNode()); });
	}
	XMLDomNode GetFirstChild(XMLDomNode inNode) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(N(inNode)->getFirstChild()); });
	}
	XMLDomNode GetLastChild(XMLDomNode inNode) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(N(inNode)->getLastChild()); });
	}
	XMLDomNode GetNextSibling(XMLDomNode inNode) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(N(inNode)->getNextSibling()); });
	}
	XMLDomNode GetPreviousSibling(XMLDomNode inNode) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(N(inNode)->getPreviousSibling()); });
	}
	VString GetNodeName(XMLDomNode inNode) override
	{
		return Guard<VString>(VString(), [&] { return V(N(inNode)->getNodeName()); });
	}
	VString GetLocalName(XMLDomNode inNode) override
	{
		// Empty for nodes made without namespace support, such as an element that CreateElement
		// makes for an undeclared prefix.
		return Guard<VString>(VString(), [&] { return V(N(inNode)->getLocalName()); });
	}
	bool IsElementNamed(XMLDomNode inNode, const VString& inName, bool inWholeName) override
	{
		return Guard<bool>(false, [&] {
			const DOMNode* node = N(inNode);
			if (node->getNodeType() != DOMNode::ELEMENT_NODE)
				return false;
			// The local name is null for nodes made without namespaces, so the comparison falls
			// back to the full name.
			const XMLCh* name = inWholeName ? nullptr : node->getLocalName();
			if (!name || !*name)
				name = node->getNodeName();
			const std::u16string_view wanted = inName.View();
			const size_t length = name ? XMLString::stringLen(name) : 0;
			// The lengths are compared first, so the character comparison cannot run past the end
			// of the node's name.
			return length == wanted.size() && std::equal(wanted.begin(), wanted.end(), name, [](char16_t inA, XMLCh inB) { return inA == char16_t(inB); });
		});
	}
	VString GetNodeValue(XMLDomNode inNode) override
	{
		// Elements have no value of their own in the DOM and give an empty string; their text is
		// in child nodes.
		return Guard<VString>(VString(), [&] { return V(N(inNode)->getNodeValue()); });
	}
	VString GetProcessingTarget(XMLDomNode inNode) override
	{
		return Guard<VString>(VString(), [&] {
			DOMNode* node = N(inNode);
			return node->getNodeType() == DOMNode::PROCESSING_INSTRUCTION_NODE ? V(static_cast<DOMProcessingInstruction*>(node)->getTarget()) : VString();
		});
	}
	void GetDocumentTypeIds(XMLDomNode inNode, VString& outPublicId, VString& outSystemId) override
	{
		// Cleared first, so a node of another type or a failure leaves both ids empty.
		outPublicId.Clear();
		outSystemId.Clear();
		try {
			if (N(inNode)->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE) {
				auto* type = static_cast<DOMDocumentType*>(N(inNode));
				outPublicId = V(type->getPublicId());
				outSystemId = V(type->getSystemId());
			}
		} catch (...) {
		}
	}

	int32_t CountAttributes(XMLDomNode inNode) override
	{
		return Guard<int32_t>(-1, [&] {
			DOMNamedNodeMap* map = N(inNode)->getAttributes();
			// -1 marks a node that cannot have attributes, which tells it from an element with
			// none, which gives 0.
			return map ? int32_t(map->getLength()) : -1;
		});
	}
	XMLDomNode GetAttributeNode(XMLDomNode inNode, int32_t inIndex) override
	{
		return Guard<XMLDomNode>(nullptr, [&] {
			DOMNamedNodeMap* map = N(inNode)->getAttributes();
			// A negative index is refused before the cast, which would turn it into a huge
			// unsigned one; an index past the end gives none.
			return map && inIndex >= 0 ? H(map->item(XMLSize_t(inIndex))) : nullptr;
		});
	}
	XMLDomNode FindAttributeNode(XMLDomNode inElement, const VString& inName) override
	{
		return Guard<XMLDomNode>(nullptr, [&] {
			DOMNamedNodeMap* map = N(inElement)->getAttributes();
			// Looks up the qualified name, prefix included, as it is written in the document.
			return map ? H(map->getNamedItem(X(inName))) : nullptr;
		});
	}
	bool SetNodeElementAttribute(XMLDomNode inElement, const VString& inName, const VString& inValue, bool& outIdentifierChanged) override
	{
		outIdentifierChanged = false;
		return Guard<bool>(false, [&] {
			DOMNode* node = N(inElement);
			if (node->getNodeType() != DOMNode::ELEMENT_NODE)
				return false;
			auto* element = static_cast<DOMElement*>(node);
			X name(inName);
			VIndex colon = inName.FindUniChar(':');
			// Declarations must sit in the xmlns namespace, for lookupNamespaceURI finds only
			// those when a later name uses the prefix.
			if (inName.BeginsWith(VString("xmlns:")) || inName == VString("xmlns"))
				element->setAttributeNS(XMLUni::fgXMLNSURIName, name, X(inValue));
			else if (colon > 0) {
				// Positions count from 1: in xlink:href the colon is at 6, so the prefix is the 5
				// characters from 1.
				VString prefix;
				inName.GetSubString(1, colon - 1, prefix);
				// The xml prefix is bound without any declaration, so it is not looked up.
				const XMLCh* space = prefix == VString("xml") ? XMLUni::fgXMLURIName : element->lookupNamespaceURI(X(prefix));
				// A prefix that is declared nowhere around the element leaves a plain attribute
				// with the colon in its name.
				if (space)
					element->setAttributeNS(space, name, X(inValue));
				else
					element->setAttribute(name, X(inValue));
			} else
				element->setAttribute(name, X(inValue));
			// Tells the caller that an identifier was written. GetElementById finds only
			// attributes marked as ids, which is what DeclareIdAttribute does.
			outIdentifierChanged = inName == VString("id") || inName == VString("xml:id");
			return true;
		});
	}
	bool RemoveAttribute(XMLDomNode inElement, const VString& inName) override
	{
		return Guard<bool>(false, [&] {
			DOMNode* node = N(inElement);
			if (node->getNodeType() != DOMNode::ELEMENT_NODE)
				return false;
			auto* element = static_cast<DOMElement*>(node);
			DOMAttr* attribute = element->getAttributeNode(X(inName));
			if (!attribute)
				return false;
			// Removing only detaches the attribute; the release gives its memory back to the
			// document for reuse.
			element->removeAttributeNode(attribute)->release();
			return true;
		});
	}
	void DeclareIdAttribute(XMLDomNode inElement, const VString& inName) override
	{
		try {
			// The cast is unchecked, so the node must be an element.
			auto* element = static_cast<DOMElement*>(N(inElement));
			// SetNodeElementAttribute stores xml:id with the XML namespace, so it has to be named
			// here by namespace and local name. If the attribute is absent the library throws, and
			// nothing changes.
			if (inName == VString("xml:id"))
				element->setIdAttributeNS(XMLUni::fgXMLURIName, X(VString("id")), true);
			else
				element->setIdAttribute(X(inName), true);
		} catch (...) {
		}
	}
	XMLDomNode GetElementById(const VString& inId) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->getElementById(X(inId))); });
	}

	XMLDomNode CreateElement(XMLDomNode inParent, const VString& inName) override
	{
		return Guard<XMLDomNode>(nullptr, [&]() -> XMLDomNode {
			// The parent serves only to look up namespaces. The new element is not inserted; the
			// caller does that with InsertBefore.
			DOMNode* parent = inParent ? N(inParent) : fDocument;
			X name(inName);
			VIndex colon = inName.FindUniChar(':');
			const XMLCh* space = nullptr;
			if (colon > 0) {
				VString prefix;
				inName.GetSubString(1, colon - 1, prefix);
				space = parent->lookupNamespaceURI(X(prefix));
				// An undeclared prefix gives an element without a namespace or local name, its
				// colon kept in the name.
				if (!space)
					return H(fDocument->createElement(name));
			} else
				space = parent->lookupNamespaceURI(nullptr);
			// Under a parent that declares prefix a, the name a:b gets the namespace of a; a plain
			// b gets the default namespace, or none when space is null.
			return H(fDocument->createElementNS(space, name));
		});
	}
	XMLDomNode CreateTextNode(const VString& inText) override
	{
		// Like the other created nodes, it belongs to the document but has no parent until
		// InsertBefore places it.
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->createTextNode(X(inText))); });
	}
	XMLDomNode CreateCDataSection(const VString& inText) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->createCDATASection(X(inText))); });
	}
	XMLDomNode CreateComment(const VString& inText) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->createComment(X(inText))); });
	}
	XMLDomNode CreateProcessingInstruction(const VString& inTarget, const VString& inData) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->createProcessingInstruction(X(inTarget), X(inData))); });
	}
	XMLDomNode CreateDocumentType(const VString& inName, const VString& inPublicId, const VString& inSystemId) override
	{
		return Guard<XMLDomNode>(nullptr, [&] {
			X publicId(inPublicId), systemId(inSystemId);
			// Empty ids are passed as null, meaning absent, so the serialized type does not carry
			// empty identifiers.
			return H(fDocument->getImplementation()->createDocumentType(X(inName), inPublicId.IsEmpty() ? nullptr : (const XMLCh*)publicId, inSystemId.IsEmpty() ? nullptr : (const XMLCh*)systemId));
		});
	}
	XMLDomNode CloneNode(XMLDomNode inNode, bool inDeep) override
	{
		return Guard<XMLDomNode>(nullptr, [&] { return H(N(inNode)->cloneNode(inDeep)); });
	}
	XMLDomNode ImportNode(XMLDomNode inForeignNode) override
	{
		// The copy is deep and the foreign node stays where it is. A DOM refuses nodes of another
		// document, so they must pass through here before InsertBefore.
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->importNode(N(inForeignNode), true)); });
	}

	bool InsertBefore(XMLDomNode inParent, XMLDomNode inChild, XMLDomNode inBefore) override
	{
		return Guard<bool>(false, [&] {
			// Without inBefore the child goes last. A child that already has a parent is moved,
			// and a place the DOM forbids answers false.
			N(inParent)->insertBefore(N(inChild), inBefore ? N(inBefore) : nullptr);
			return true;
		});
	}
	bool RemoveChild(XMLDomNode inParent, XMLDomNode inChild) override
	{
		return Guard<bool>(false, [&] {
			// The child is detached, not freed: it can be inserted again or given to ReleaseNode.
			N(inParent)->removeChild(N(inChild));
			return true;
		});
	}
	void ReleaseNode(XMLDomNode inNode) override
	{
		try {
			// The library refuses to release a node that still has a parent; the exception is
			// swallowed and the node stays in the tree.
			if (inNode)
				N(inNode)->release();
		} catch (...) {
		}
	}
	XMLDomNode RenameNode(XMLDomNode inNode, const VString& inName) override
	{
		// The renamed node has no namespace. The library may replace the node to rename it, so the
		// caller must go on with the returned handle.
		return Guard<XMLDomNode>(nullptr, [&] { return H(fDocument->renameNode(N(inNode), nullptr, X(inName))); });
	}
	bool InsertFragment(XMLDomNode inParent, XMLDomNode inBefore, const VString& inText) override;

	VString GetXmlEncoding() override
	{
		return Guard<VString>(VString(), [&] { return V(fDocument->getXmlEncoding()); });
	}
	VString GetXmlVersion() override
	{
		return Guard<VString>(VString(), [&] { return V(fDocument->getXmlVersion()); });
	}
	VString GetDocumentURI() override
	{
		return Guard<VString>(VString(), [&] { return V(fDocument->getDocumentURI()); });
	}
	void SetStandalone(bool inStandalone) override
	{
		try {
			fDocument->setXmlStandalone(inStandalone);
		} catch (...) {
		}
	}
	bool Serialize(XMLDomNode inNode, const VString& inEncoding, bool inPrettyPrint, bool inMark, std::string& outBytes) override;

private:
	// Null for a created document, which is then released by itself.
	DOMLSParser* fParser;
	DOMDocument* fDocument;
	std::unique_ptr<SecurityManager> fSecurity;
	std::unique_ptr<MemoryManager> fMemory;
};

bool XercesDomDocument::InsertFragment(XMLDomNode inParent, XMLDomNode inBefore, const VString& inText)
{
	// Parses the text apart, wrapped in a root element, and inserts copies of that root's
	// children. The wrapper allows several top-level nodes: a, an element b and c become three
	// children. Namespace declarations around inParent are not seen by this parse.
	if (inText.IsEmpty())
		return false;
	try {
		DOMImplementation* implementation = LSImplementation();
		DOMLSParser* parser = static_cast<DOMImplementationLS*>(implementation)->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr);
		std::unique_ptr<DOMLSParser, void (*)(DOMLSParser*)> holder(parser, [](DOMLSParser* p) { p->release(); });
		SecurityManager security;
		// With no resolver behind it, whatever the fragment refers to outside itself reads as
		// empty.
		ResolverAdapter nothing(nullptr);
		DOMConfiguration* config = parser->getDomConfig();
		ConfigureSafely(config, false, &nothing, &security);
		config->setParameter(XMLUni::fgDOMValidate, false);
		config->setParameter(XMLUni::fgXercesLoadExternalDTD, false);
		config->setParameter(XMLUni::fgXercesValidationErrorAsFatal, false);
		ProblemsAdapter problems(nullptr);
		config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&problems));
		VString wrapped = VString("<root>") + inText + VString("</root>");
		Wrapper4InputSource input(MakeTextSource(wrapped, VString("Blob")), true);
		DOMDocument* fragment = nullptr;
		try {
			fragment = parser->parse(&input);
		} catch (...) {
			return false;
		}
		// The parser can return a document even after errors, so the flag is checked as well
		// before anything is inserted.
		DOMElement* root = fragment && !problems.fFailed ? fragment->getDocumentElement() : nullptr;
		if (!root || !root->getFirstChild())
			return false;
		DOMNode* parent = N(inParent);
		// Each copy goes before the same inBefore, which keeps the order: a and b before x give a,
		// b, x. The fragment's nodes are not moved, so the sibling walk stays valid.
		for (DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling())
			parent->insertBefore(fDocument->importNode(child, true), inBefore ? N(inBefore) : nullptr);
		return true;
	} catch (...) {
		return false;
	}
}

bool XercesDomDocument::Serialize(XMLDomNode inNode, const VString& inEncoding, bool inPrettyPrint, bool inMark, std::string& outBytes)
{
	outBytes.clear();
	try {
		auto* implementation = static_cast<DOMImplementationLS*>(LSImplementation());
		DOMLSSerializer* serializer = implementation->createLSSerializer();
		std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> holder(serializer, [](DOMLSSerializer* s) { s->release(); });
		DOMLSOutput* output = implementation->createLSOutput();
		std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> outputHolder(output, [](DOMLSOutput* o) { o->release(); });
		DOMConfiguration* config = serializer->getDomConfig();
		SetIfAccepted(config, XMLUni::fgDOMWRTFormatPrettyPrint, inPrettyPrint);
		// The library's own variant puts blank lines between the elements.
		SetIfAccepted(config, XMLUni::fgDOMWRTXercesPrettyPrint, false);
		// inMark asks for a byte order mark at the start of the output.
		SetIfAccepted(config, XMLUni::fgDOMWRTBOM, inMark);
		// Fixes the line end to a line feed rather than leaving the choice to the library.
		static const XMLCh kLineFeed[] = { chLF, chNull };
		serializer->setNewLine(kLineFeed);
		// 1023 is only the starting capacity; the target grows with the output.
		MemBufFormatTarget target(1023);
		// A named local, so the characters of the encoding are still there when write uses them.
		X encoding(inEncoding);
		output->setEncoding(encoding);
		output->setByteStream(&target);
		if (!serializer->write(N(inNode), output))
			return false;
		// Taken with its length, since UTF-16 and UTF-32 output contains zero bytes.
		outBytes.assign(reinterpret_cast<const char*>(target.getRawBuffer()), size_t(target.getLen()));
		return true;
	} catch (...) {
		outBytes.clear();
		return false;
	}
}

// The memory of one parse and of the document it builds. While bounded, the parse may hold no
// more than the limit: entities expanded in attribute values, which the scanner reports to no
// handler, stop there instead of exhausting memory.
class ParseMemory final : public MemoryManager {
public:
	// Exceptions are allocated from the global manager, so they can outlive this object and do not
	// count against its limit.
	MemoryManager* getExceptionMemoryManager() override { return XMLPlatformUtils::fgMemoryManager; }

	void* allocate(XMLSize_t inSize) override
	{
		// With a limit of 1000 and 900 bytes live, a request for 100 passes and one for 101
		// throws.
		if (fLimit > 0 && fLive + inSize > fLimit) {
			// What the unwinding may still allocate is given.
			fLimit = 0;
			// Lets Parse tell this limit from a machine that is really out of memory.
			fExceeded = true;
			throw OutOfMemoryException();
		}
		unsigned char* block;
		try {
			block = static_cast<unsigned char*>(::operator new(inSize + kHeader));
		} catch (const std::bad_alloc&) {
			// Xerces code expects its own exception type from a memory manager, not bad_alloc.
			throw OutOfMemoryException();
		}
		*reinterpret_cast<XMLSize_t*>(block) = inSize;
		// Counts the requested size without the header, the same number that deallocate subtracts.
		fLive += inSize;
		return block + kHeader;
	}

	void deallocate(void* inBlock) override
	{
		if (!inBlock)
			return;
		unsigned char* block = static_cast<unsigned char*>(inBlock) - kHeader;
		// deallocate is given no size, so it reads the one that allocate stored ahead of the
		// block.
		fLive -= *reinterpret_cast<XMLSize_t*>(block);
		::operator delete(block);
	}

	// 0: no bound (the document's later edits are not the parse's).
	void SetLimit(uint64_t inBytes) { fLimit = inBytes; }
	bool Exceeded() const { return fExceeded; }

private:
	// A header of the largest fundamental alignment holds the size and keeps the returned address
	// aligned for any ordinary type. Where that is 16, a request for 100 bytes takes 116.
	static constexpr size_t kHeader = alignof(std::max_align_t);
	uint64_t fLimit = 0;
	uint64_t fLive = 0;
	bool fExceeded = false;
};

// What a parse may hold: its source many times over (the tree of small elements takes tens of
// bytes for each byte of markup) and the entity allowance many times over, for the nodes its
// text makes and the grammars. 0 (no bound) without an entity limit, or for a URL, whose size
// is not known.
uint64_t ParseMemoryLimit(const VXMLParseRequest& inRequest)
{
	constexpr uint64_t kPerSourceByte = 64;
	constexpr uint64_t kPerEntityByte = 32;
	if (inRequest.fMaxEntityExpansionBytes == 0)
		return 0;
	uint64_t source = 0;
	switch (inRequest.fSource) {
	case VXMLParseRequest::kBytes:
		source = inRequest.fLength;
		break;
	case VXMLParseRequest::kText:
		// Counted in bytes, like the other sources: 3 units are 6 bytes.
		source = uint64_t(inRequest.fText.GetLength()) * sizeof(UniChar);
		break;
	case VXMLParseRequest::kURI: {
		if (inRequest.fURI.empty() || inRequest.fURI[0] != '/')
			return 0;
		std::error_code error;
		const auto size = std::filesystem::file_size(inRequest.fURI, error);
		// A file whose size cannot be read counts as 0, which leaves the entity part of the bound;
		// opening it is left to the parse.
		source = error ? 0 : uint64_t(size);
		break;
	}
	}
	// A source of 1000 bytes with 10000 entity bytes allowed may hold 1000 * 64 + 10000 * 32 =
	// 384000 bytes.
	return source * kPerSourceByte + inRequest.fMaxEntityExpansionBytes * kPerEntityByte;
}

// The library's load-save parser, telling where its scanner is: a problem found outside the
// scanner (the limits) keeps its line and column. It also bounds the replacement text its
// entity references expand to, which the library's security manager does only by count.
class LocatingLSParser final : public DOMLSParserImpl {
public:
	LocatingLSParser(MemoryManager* inMemory, IXMLParseProblems* inProblems, bool& ioFailed)
		: DOMLSParserImpl(nullptr, inMemory, nullptr)
		, fProblems(inProblems)
		, fFailed(ioFailed)
	{}

	// A fatal problem where the scanner is; the parse has failed.
	void ReportFatal(const VString& inMessage) const
	{
		// Set before the receiver is checked, so the parse counts as failed even when nobody
		// listens.
		fFailed = true;
		if (!fProblems)
			return;
		const XMLScanner* scanner = getScanner();
		const Locator* locator = scanner ? scanner->getLocator() : nullptr;
		fProblems->HandleProblem(3, inMessage, locator ? int64_t(locator->getLineNumber()) : 0, locator ? int64_t(locator->getColumnNumber()) : 0);
	}

	// 0: no bound.
	void SetMaxEntityExpansionBytes(uint64_t inBytes) { fMaxExpansionBytes = inBytes; }

	void startEntityReference(const XMLEntityDecl& inEntity) override
	{
		// Each reference adds its whole replacement text. With a limit of 5000 bytes, an entity of
		// 1000 units adds 2000 each time: the sums 2000 and 4000 pass, and the third, 6000, stops
		// the parse.
		fExpansionBytes += uint64_t(inEntity.getValueLen()) * sizeof(XMLCh);
		if (fMaxExpansionBytes > 0 && fExpansionBytes > fMaxExpansionBytes) {
			ReportFatal(VString::Printf("Excessive entity expansion in document: entity references expand to more than %llu bytes", static_cast<unsigned long long>(fMaxExpansionBytes)));
			// What an interrupting filter makes the parser throw: the parse ends here.
			throw DOMLSException(DOMLSException::PARSE_ERR, XMLDOMMsg::LSParser_ParsingAborted, getMemoryManager());
		}
		DOMLSParserImpl::startEntityReference(inEntity);
	}

private:
	IXMLParseProblems* fProblems;
	bool& fFailed;
	uint64_t fMaxExpansionBytes = 0;
	// Never reset: it sums over the parser's life, which suits Parse, where each parser reads one
	// document.
	uint64_t fExpansionBytes = 0;
};

// Stops the parse at an element with more ancestors than the limit: the library serializes, clones
// and releases trees recursively, so a deeper tree could exhaust a fiber's stack.
class DepthLimitFilter final : public DOMLSParserFilter {
public:
	DepthLimitFilter(const LocatingLSParser& inParser, int32_t inMaxDepth)
		: fParser(inParser)
		, fMaxDepth(inMaxDepth)
	{}

	// The count goes up at each start tag and down again in acceptNode when the element is
	// complete. With a limit of 2, elements that find fDepth at 0, 1 or 2 pass, and one that finds
	// 3 interrupts the parse.
	FilterAction startElement(DOMElement*) override
	{
		// fDepth counts the element's ancestors.
		if (fDepth++ <= fMaxDepth)
			return DOMLSParserFilter::FILTER_ACCEPT;
		fParser.ReportFatal(VString::Printf("Excessive depth in document: an element has more than %d ancestors", fMaxDepth));
		return DOMLSParserFilter::FILTER_INTERRUPT;
	}

	FilterAction acceptNode(DOMNode*) override
	{
		// Called once an element is finished, so siblings are counted at the same depth.
		--fDepth;
		return DOMLSParserFilter::FILTER_ACCEPT;
	}

	// Elements only: if text or comment nodes reached acceptNode, each would lower fDepth without
	// a startElement that raised it.
	DOMNodeFilter::ShowType getWhatToShow() const override { return DOMNodeFilter::SHOW_ELEMENT; }

private:
	const LocatingLSParser& fParser;
	int32_t fMaxDepth;
	int32_t fDepth = 0;
};

// Parses the request's source; what the library throws goes through.
DOMDocument* ParseSource(LocatingLSParser& ioParser, const VXMLParseRequest& inRequest)
{
	if (inRequest.fSource == VXMLParseRequest::kURI && !inRequest.fURI.empty() && inRequest.fURI[0] == '/') {
		// A path is a file, whatever characters a URL would read otherwise.
		VString path;
		// The request's path is UTF-8, while the library's file source takes UTF-16.
		path.FromUTF8(inRequest.fURI);
		Wrapper4InputSource input(new LocalFileInputSource(X(path)), true);
		return ioParser.parse(&input);
	}
	// Other URIs are opened by the library itself, as the main document does not go through the
	// resource resolver here.
	if (inRequest.fSource == VXMLParseRequest::kURI)
		return ioParser.parseURI(inRequest.fURI.c_str());
	// Bytes are borrowed, not copied, so the request's buffer must stay until this returns; text
	// is copied by MakeTextSource. The wrapper deletes either source.
	InputSource* source = inRequest.fSource == VXMLParseRequest::kBytes
		? static_cast<InputSource*>(MakeBytesSource(inRequest.fBytes, inRequest.fLength, X(VString("Blob")), false))
		: MakeTextSource(inRequest.fText, VString("Blob"));
	Wrapper4InputSource input(source, true);
	return ioParser.parse(&input);
}

class XercesDomWrapper final : public IXMLDomWrapper {
public:
	IXMLDomDocument* CreateDocument(const VString& inRootName, const VString& inNamespaceURI) override
	{
		try {
			static const XMLCh kCore[] = { chLatin_C, chLatin_o, chLatin_r, chLatin_e, chNull };
			DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(kCore);
			DOMDocument* document;
			// Without a root name the document starts empty, and the namespace is not used.
			if (inRootName.IsEmpty())
				document = implementation->createDocument();
			else
				document = implementation->createDocument(inNamespaceURI.IsEmpty() ? nullptr : (const XMLCh*)X(inNamespaceURI), X(inRootName), nullptr);
			// No parser, so the destructor releases the document directly.
			return new XercesDomDocument(nullptr, document, nullptr);
		} catch (...) {
			return nullptr;
		}
	}

	IXMLDomDocument* Parse(const VXMLParseRequest& inRequest) override
	{
		// Memory, problems and parser are declared outside the try, so the outer catch can still
		// release the parser while the memory it came from exists.
		auto memory = std::make_unique<ParseMemory>();
		ProblemsAdapter problems(inRequest.fProblems);
		LocatingLSParser* parser = nullptr;
		try {
			// What the implementation's createLSParser makes (synchronous, the default pool).
			parser = new LocatingLSParser(memory.get(), inRequest.fProblems, problems.fFailed);
			auto security = std::make_unique<SecurityManager>();
			ResolverAdapter resolver(inRequest.fResolver);
			DepthLimitFilter depthLimit(*parser, inRequest.fMaxDepth);
			// A limit of 0 or less sets no filter, so the depth is unbounded.
			if (inRequest.fMaxDepth > 0)
				parser->setFilter(&depthLimit);
			parser->SetMaxEntityExpansionBytes(inRequest.fMaxEntityExpansionBytes);
			DOMConfiguration* config = parser->getDomConfig();
			ConfigureSafely(config, inRequest.fResolveExternalEntities, &resolver, security.get());
			// Passed as DOMErrorHandler for the same reason as the resolver: the library casts the
			// untyped pointer back to that type.
			config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&problems));
			config->setParameter(XMLUni::fgXercesValidationErrorAsFatal, true);
			// Each of the two switches sets the one validation scheme (false: never).
			if (inRequest.fValidate && inRequest.fValidateIfSchema)
				config->setParameter(XMLUni::fgDOMValidateIfSchema, true);
			else
				config->setParameter(XMLUni::fgDOMValidate, inRequest.fValidate);
			config->setParameter(XMLUni::fgXercesSchema, inRequest.fSchema);
			config->setParameter(XMLUni::fgXercesLoadExternalDTD, inRequest.fLoadExternalDTD);
			config->setParameter(XMLUni::fgXercesUseCachedGrammarInParse, inRequest.fUseCachedGrammar);
			SetIfAccepted(config, XMLUni::fgXercesSkipDTDValidation, inRequest.fSkipDTDValidation);
			const uint64_t memoryLimit = ParseMemoryLimit(inRequest);
			// Set last, just before anything is read. The blocks the parser already holds are in
			// fLive and count too.
			memory->SetLimit(memoryLimit);
			DOMDocument* document = nullptr;
			try {
				// The schema is loaded first and cached in the parser, where the parse can use it
				// if cached grammars are on. If it gives no grammar, the source is not parsed at
				// all.
				if (!inRequest.fSchemaToLoad.empty() && !parser->loadGrammar(inRequest.fSchemaToLoad.c_str(), Grammar::SchemaGrammarType, true))
					problems.fFailed = true;
				if (!problems.fFailed)
					document = ParseSource(*parser, inRequest);
			} catch (const DOMLSException&) {
				// A source that cannot be parsed is an ordinary outcome: it falls through to the
				// common cleanup below instead of the outer catch.
				document = nullptr;
			} catch (const XMLException&) {
				document = nullptr;
			} catch (const DOMException&) {
				document = nullptr;
			} catch (const OutOfMemoryException&) {
				document = nullptr;
				// Only the limit is reported as a problem of the document; a real lack of memory
				// just answers null.
				if (memory->Exceeded())
					parser->ReportFatal(VString::Printf("Excessive memory for document: its parse would hold more than %llu bytes", static_cast<unsigned long long>(memoryLimit)));
			}
			// The document goes on allocating from this memory for as long as it is edited, so the
			// bound is lifted.
			memory->SetLimit(0);
			// The parser lives on inside the returned document, while the resolver, the problems
			// adapter and the filter are locals of this call. Their pointers are cleared before
			// they go.
			config->setParameter(XMLUni::fgDOMResourceResolver, static_cast<const void*>(nullptr));
			config->setParameter(XMLUni::fgDOMErrorHandler, static_cast<const void*>(nullptr));
			parser->setFilter(nullptr);
			if (!document) {
				// Released here, before memory goes out of scope, since the parser's blocks come
				// from it.
				parser->release();
				return nullptr;
			}
			// From here on the document owns the parser, the security manager and the memory, and
			// releases the parser first.
			return new XercesDomDocument(parser, document, std::move(security), std::move(memory));
		} catch (...) {
			if (parser)
				parser->release();
			return nullptr;
		}
	}

	bool IsValidXmlName(const VString& inName) override
	{
		// Checks a full name, in which colons are allowed: a:b is valid, 1a is not, and an empty
		// name is refused first.
		return !inName.IsEmpty() && XMLChar1_0::isValidName(X(inName), XMLSize_t(inName.GetLength()));
	}

	bool IsSupportedEncoding(const VString& inEncoding) override
	{
		if (inEncoding.IsEmpty())
			return false;
		try {
			XMLTransService::Codes code;
			// A transcoder is made only to learn whether the library knows the encoding, and is
			// deleted at once.
			std::unique_ptr<XMLTranscoder> transcoder(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(X(inEncoding), code, 1024));
			return transcoder != nullptr && code == XMLTransService::Ok;
		} catch (...) {
			return false;
		}
	}

	IXMLSaxFormatter* CreateSaxFormatter(const VString& inEncoding, IXMLByteSink* inSink) override
	{
		return MakeXercesSaxFormatter(inEncoding, inSink);
	}

	IXMLSaxScanner* CreateSaxScanner(const VXMLSaxScanRequest& inRequest) override
	{
		return MakeXercesSaxScanner(inRequest);
	}
};

} // namespace

} // namespace ulmo

// The module's DOM entry, started with the parsers (the library is initialised there).
extern "C" __attribute__((visibility("default"))) ulmo::IXMLDomWrapper* QzXMLDom()
{
	// Asks for the parsers first, because that call starts the library; without it no DOM is
	// offered.
	if (!QzXMLParsers())
		return nullptr;
	// One shared wrapper without state of its own, built at the first call; the caller must not
	// delete it.
	static ulmo::XercesDomWrapper sWrapper;
	return &sWrapper;
}
