#pragma once

// DOM documents of the XML library, seen from above the platform: the library lives in the
// parsers' module (loaded at the first use), and nodes are opaque handles that only the
// document they belong to interprets. Every operation catches the library's exceptions and
// answers none or false instead.

#include "platform/base/VString.h"
#include "platform/markup/IXMLSaxStreams.h"

#include <cstdint>
#include <string>

namespace ulmo {

struct XMLDomNodeTag;
using XMLDomNode = XMLDomNodeTag*;

// DOM node types.
enum : int32_t {
	kXMLElementNode = 1,
	kXMLAttributeNode = 2,
	kXMLTextNode = 3,
	kXMLCDataNode = 4,
	kXMLEntityReferenceNode = 5,
	kXMLEntityNode = 6,
	kXMLProcessingInstructionNode = 7,
	kXMLCommentNode = 8,
	kXMLDocumentNode = 9,
	kXMLDocumentTypeNode = 10,
	kXMLDocumentFragmentNode = 11,
	kXMLNotationNode = 12
};

// Problems of a parse as they are met; the answer says whether the parse goes on.
class IXMLParseProblems {
public:
	virtual ~IXMLParseProblems() = default;
	// inSeverity: 1 warning, 2 error, 3 fatal error.
	virtual bool HandleProblem(int32_t inSeverity, const VString& inMessage, int64_t inLine, int64_t inColumn) = 0;
};

// What a resolver hands the parser for an external resource.
struct VXMLInput {
	enum Kind { kNone, kBytes, kFile, kText };
	Kind fKind = kNone; // none: an empty resource
	std::string fBytes; // kBytes
	std::string fPath; // kFile: a native path
	VString fText; // kText: XML content as UTF-16
	VString fSystemId; // the identifier the input reports (relative references resolve against it)
};

// Locates the external resources (DTDs, entities, schemas) a parse asks for.
class IXMLResourceResolver {
public:
	virtual ~IXMLResourceResolver() = default;
	virtual void ResolveResource(bool inSchema, const VString& inPublicId, const VString& inSystemId, const VString& inBaseURI, VXMLInput& outInput) = 0;
};

// The most ancestors an element of a parsed document may have.
constexpr int32_t kMaxXmlParseDepth = 256;
// The most bytes (UTF-16) of replacement text the entity references of a parse may expand to.
constexpr uint64_t kMaxXmlEntityExpansionBytes = uint64_t(8) << 20;

struct VXMLParseRequest {
	enum Source { kURI, kBytes, kText };
	Source fSource = kText;
	std::string fURI; // kURI: an absolute path or URL
	const void* fBytes = nullptr; // kBytes, system identifier "Blob"
	size_t fLength = 0;
	VString fText; // kText: parsed as UTF-16, system identifier "Blob"
	bool fValidate = false;
	bool fLoadExternalDTD = false;
	bool fSchema = false; // schema processing
	bool fValidateIfSchema = false; // validate only when a schema is present
	bool fSkipDTDValidation = false;
	bool fUseCachedGrammar = false;
	std::string fSchemaToLoad; // a schema loaded into the grammar cache before the parse
	bool fResolveExternalEntities = false; // the library's own resolution of external entities
	IXMLResourceResolver* fResolver = nullptr; // always asked first; null: none
	IXMLParseProblems* fProblems = nullptr;
	// An element with more ancestors stops the parse with a fatal problem (xmllint's default
	// limit); 0: no limit.
	int32_t fMaxDepth = kMaxXmlParseDepth;
	// Entity references expanding to more stop the parse with a fatal problem (the library
	// bounds their number only). The memory the parse may hold follows from it and from the
	// source's size (entities in attribute values are seen only there); 0: neither is bounded.
	uint64_t fMaxEntityExpansionBytes = kMaxXmlEntityExpansionBytes;
};

// One DOM document with the parser that built it, if any; destroying it frees both.
class IXMLDomDocument {
public:
	virtual ~IXMLDomDocument() = default;

	virtual XMLDomNode GetDocumentNode() = 0;
	virtual XMLDomNode GetDocumentElement() = 0;
	// 0 when the library fails.
	virtual int32_t GetNodeType(XMLDomNode inNode) = 0;
	virtual XMLDomNode GetParent(XMLDomNode inNode) = 0;
	virtual XMLDomNode GetFirstChild(XMLDomNode inNode) = 0;
	virtual XMLDomNode GetLastChild(XMLDomNode inNode) = 0;
	virtual XMLDomNode GetNextSibling(XMLDomNode inNode) = 0;
	virtual XMLDomNode GetPreviousSibling(XMLDomNode inNode) = 0;
	virtual VString GetNodeName(XMLDomNode inNode) = 0;
	// The name without its prefix for a node of a namespace-aware parse; empty otherwise.
	virtual VString GetLocalName(XMLDomNode inNode) = 0;
	// Whether the node is an element whose local name (its name when it has none), or with
	// inWholeName its whole name, is inName; compared without making a string of the node's.
	virtual bool IsElementNamed(XMLDomNode inNode, const VString& inName, bool inWholeName) = 0;
	// Texts, CDATA sections, comments, attributes and instructions (their data).
	virtual VString GetNodeValue(XMLDomNode inNode) = 0;
	virtual VString GetProcessingTarget(XMLDomNode inNode) = 0;
	// A document type node's identifiers.
	virtual void GetDocumentTypeIds(XMLDomNode inNode, VString& outPublicId, VString& outSystemId) = 0;

	// Attributes: -1 when the node has no attribute map.
	virtual int32_t CountAttributes(XMLDomNode inNode) = 0;
	virtual XMLDomNode GetAttributeNode(XMLDomNode inNode, int32_t inIndex) = 0;
	virtual XMLDomNode FindAttributeNode(XMLDomNode inElement, const VString& inName) = 0;
	virtual bool SetNodeElementAttribute(XMLDomNode inElement, const VString& inName, const VString& inValue, bool& outIdentifierChanged) = 0;
	virtual bool RemoveAttribute(XMLDomNode inElement, const VString& inName) = 0;
	virtual void DeclareIdAttribute(XMLDomNode inElement, const VString& inName) = 0;
	virtual XMLDomNode GetElementById(const VString& inId) = 0;

	// New nodes of this document, not yet in the tree. An element's prefix takes the
	// namespace it has at inParent (none: no namespace).
	virtual XMLDomNode CreateElement(XMLDomNode inParent, const VString& inName) = 0;
	virtual XMLDomNode CreateTextNode(const VString& inText) = 0;
	virtual XMLDomNode CreateCDataSection(const VString& inText) = 0;
	virtual XMLDomNode CreateComment(const VString& inText) = 0;
	virtual XMLDomNode CreateProcessingInstruction(const VString& inTarget, const VString& inData) = 0;
	virtual XMLDomNode CreateDocumentType(const VString& inName, const VString& inPublicId, const VString& inSystemId) = 0;
	virtual XMLDomNode CloneNode(XMLDomNode inNode, bool inDeep) = 0;
	// A deep copy, in this document, of a node of another document of the module.
	virtual XMLDomNode ImportNode(XMLDomNode inForeignNode) = 0;

	// Inserts before inBefore (null: at the end); takes the child out of its former place.
	virtual bool InsertBefore(XMLDomNode inParent, XMLDomNode inChild, XMLDomNode inBefore) = 0;
	virtual bool RemoveChild(XMLDomNode inParent, XMLDomNode inChild) = 0;
	// Frees a node that is out of the tree.
	virtual void ReleaseNode(XMLDomNode inNode) = 0;
	// The renamed node (the library may replace the node by a new one); none on failure.
	virtual XMLDomNode RenameNode(XMLDomNode inNode, const VString& inName) = 0;
	// Parses "<root>" + text + "</root>" with nothing external resolved and inserts the
	// root's children before inBefore; false when it does not parse or is empty.
	virtual bool InsertFragment(XMLDomNode inParent, XMLDomNode inBefore, const VString& inText) = 0;

	virtual VString GetXmlEncoding() = 0;
	virtual VString GetXmlVersion() = 0;
	virtual VString GetDocumentURI() = 0;
	virtual void SetStandalone(bool inStandalone) = 0;

	// The node in the encoding (a document node with its declaration), with the library's
	// byte order mark when inMark; false when the library fails.
	virtual bool Serialize(XMLDomNode inNode, const VString& inEncoding, bool inPrettyPrint, bool inMark, std::string& outBytes) = 0;
};

class IXMLDomWrapper {
public:
	virtual ~IXMLDomWrapper() = default;
	// A document whose root is inRootName (in inNamespaceURI when not empty); an empty name
	// gives a document without element. Null when the library refuses.
	virtual IXMLDomDocument* CreateDocument(const VString& inRootName, const VString& inNamespaceURI) = 0;
	// The document the parse built, even a partial one; null when none was built.
	virtual IXMLDomDocument* Parse(const VXMLParseRequest& inRequest) = 0;
	// The Name production of XML 1.0.
	virtual bool IsValidXmlName(const VString& inName) = 0;
	virtual bool IsSupportedEncoding(const VString& inEncoding) = 0;
	// A formatter into the encoding for the sink (which it does not own); null when the
	// library cannot write the encoding.
	virtual IXMLSaxFormatter* CreateSaxFormatter(const VString& inEncoding, IXMLByteSink* inSink) = 0;
	// A scanner over the request's source and events (it owns neither); null when the library
	// refuses.
	virtual IXMLSaxScanner* CreateSaxScanner(const VXMLSaxScanRequest& inRequest) = 0;
};

// The DOM of the parsers' module, loaded once; null when it cannot be loaded.
IXMLDomWrapper* GetXMLDomWrapper(VString* outWhy = nullptr);

constexpr const char* kXMLDomEntry = "QzXMLDom";

} // namespace ulmo
