#pragma once

// A DOM document of the language, held by its process's XML manager, and the 16-character
// references that name one of its nodes: 8 upper-case hexadecimal digits of the document's
// identifier, then 8 of the node's number in the document's table of handed-out nodes. Both
// are handles, never addresses: a reference resolves only through that table, so a forged,
// stale or foreign one finds nothing.

#include "platform/markup/IXMLDomWrapper.h"
#include "platform/markup/VXmlPrefs.h"
#include "xml/dom/VXMLSettings.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class VDBLanguageContext;
class VXMLMgr;
class DOMQzImplErrorHandler;

namespace ulmo {
class VValueBag;
}

// The reference of no node.
extern const char kNoXmlNodeReference[];

class XMLQzDoc {
public:
	XMLQzDoc(uint32_t inIdentifier, ulmo::IXMLDomDocument* inDocument, ulmo::XMLDomNode inRootNode, DOMQzImplErrorHandler* inErrorHandler);
	virtual ~XMLQzDoc();
	XMLQzDoc(const XMLQzDoc&) = delete;
	XMLQzDoc& operator=(const XMLQzDoc&) = delete;

	uint32_t GetIdentifier() const { return fIdentifier; }
	ulmo::IXMLDomDocument* GetDomDocument() const { return fDomDocument.get(); }
	ulmo::XMLDomNode GetRootNode() const { return fRootNode; }
	VXMLSettings& GetSettings() { return fSettings; }
	ulmo::VXmlPrefs& GetXmlPrefs() { return fXmlPrefs; }
	DOMQzImplErrorHandler* GetErrorHandler() const { return fErrorHandler.get(); }

	const ulmo::VString& GetDoctypePublicId() const { return fDoctypePublicId; }
	const ulmo::VString& GetDoctypeSystemId() const { return fDoctypeSystemId; }
	const ulmo::VString& GetDoctypeName() const { return fDoctypeName; }
	void SetDoctype(const ulmo::VString& inName, const ulmo::VString& inPublicId, const ulmo::VString& inSystemId);
	const ulmo::VString& GetXmlVersion() const { return fXmlVersion; }
	const ulmo::VString& GetDocumentURI() const { return fDocumentURI; }
	// Only an encoding the library supports replaces the current one.
	bool SetEncoding(const ulmo::VString& inEncoding);

	VDBLanguageContext* GetBoundContext() const { return fBoundContext; }
	void BindContext(VDBLanguageContext* inContext);

	// The node's number, registering it first; 0 for none.
	uint32_t RegisterNode(ulmo::XMLDomNode inNode);
	// The node under a number; none when it was never handed out or is forgotten.
	ulmo::XMLDomNode FindNode(uint32_t inNumber) const;
	bool IsHandedOut(ulmo::XMLDomNode inNode) const { return fNumbers.count(inNode) != 0; }
	// Forgets the node (and its descendants) before it leaves the tree: their references
	// fail from then on, and their identifier attributes are dropped.
	void ForgetSubtree(ulmo::XMLDomNode inNode, bool inWithDescendants);
	// A renamed node that the library replaced keeps its number.
	void ReplaceNode(ulmo::XMLDomNode inOld, ulmo::XMLDomNode inNew);
	void SetIdsDirty() { fIdsDirty = true; }
	void RefreshIdAttributes();
	ulmo::XMLDomNode FindElementById(const ulmo::VString& inId);
	// Hands the DOM document (with its parser) to the caller, who owns it from now on; the
	// document object keeps no root and no handed-out node.
	ulmo::IXMLDomDocument* DetachDocument();

private:
	void ForgetOne(ulmo::XMLDomNode inNode);

	uint32_t fIdentifier;
	VXMLSettings fSettings;
	ulmo::VString fDoctypePublicId;
	ulmo::VString fDoctypeSystemId;
	ulmo::VString fDoctypeName;
	ulmo::VString fXmlVersion;
	ulmo::VString fDocumentURI;
	std::unique_ptr<ulmo::IXMLDomDocument> fDomDocument;
	ulmo::XMLDomNode fRootNode;
	ulmo::VXmlPrefs fXmlPrefs;
	std::unique_ptr<DOMQzImplErrorHandler> fErrorHandler;
	std::unordered_map<uint32_t, ulmo::XMLDomNode> fNodes;
	std::unordered_map<ulmo::XMLDomNode, uint32_t> fNumbers;
	uint32_t fLastNumber = 0;
	VDBLanguageContext* fBoundContext = nullptr;
	bool fIdsDirty = true;
};

// The reference text of a node (registering it); the no-node text without document or node.
ulmo::VString MakeNodeReference(XMLQzDoc* inDocument, ulmo::XMLDomNode inNode);
// Resolves a reference in the manager: none for both outputs on any failure. With
// inDocumentToRoot a document node gives its document element; without, the node type must
// be 1 to 12.
void ResolveNodeReference(const ulmo::VString& inText, XMLQzDoc*& outDocument, ulmo::XMLDomNode& outNode, bool inDocumentToRoot, VXMLMgr* inManager);
bool IsValidNodeReference(const ulmo::VString& inText, VXMLMgr* inManager);

// A plain name (no "/", no "[") is valid with outIsPath false; else every segment must be an
// XML name with an optional "[n]", n at least 1.
bool ValidateElementPath(const ulmo::VString& inPath, bool& outIsPath);

// For other subsystems: the element of a reference as a new bag (one reference; none when the
// reference does not resolve), and a bag written as the element's content (its children
// replaced); false when the reference does not resolve.
ulmo::VValueBag* ReadBagFromReference(const ulmo::VString& inText, VXMLMgr* inManager);
bool WriteBagToReference(const ulmo::VString& inText, const ulmo::VValueBag* inBag, VXMLMgr* inManager);

// For other subsystems: a new document (registered in inManager when inRegister and it has
// an element; the manager owns it then); none for an invalid root name.
XMLQzDoc* CreateXmlDocument(const ulmo::VString& inRootName, const ulmo::VString& inNamespaceURI, bool inRegister, const VXMLSettings* inSettings, VXMLMgr* inManager, ulmo::IXMLDomDocument** outUnregistered = nullptr);
