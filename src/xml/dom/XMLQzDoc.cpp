/*
 * Wraps one DOM document and gives its nodes numbers, so that language code can hold a node as 16
 * hexadecimal digits instead of a pointer. MakeNodeReference numbers a node and writes the text;
 * ResolveNodeReference goes back through the manager to the document and then to the node. Code
 * that removes or replaces nodes has to keep the number maps, the root pointer and the dirty flag
 * for ids in step, through ForgetSubtree, ReplaceNode and SetIdsDirty. The remaining functions
 * check element paths, create documents and move value bags in and out of elements.
 */
#include "xml/dom/XMLQzDoc.h"

#include "xml/dom/DOMQzImplErrorHandler.h"
#include "xml/dom/VXMLMgr.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

const char kNoXmlNodeReference[] = "0000000000000000";

XMLQzDoc::XMLQzDoc(uint32_t inIdentifier, IXMLDomDocument* inDocument, XMLDomNode inRootNode, DOMQzImplErrorHandler* inErrorHandler)
	: fIdentifier(inIdentifier)
	, fDomDocument(inDocument)
	, fRootNode(inRootNode)
	, fErrorHandler(inErrorHandler)
{
	fXmlPrefs.SetDocument(inDocument);
	XMLDomNode documentNode = inDocument->GetDocumentNode();
	for (XMLDomNode child = inDocument->GetFirstChild(documentNode); child; child = inDocument->GetNextSibling(child)) {
		if (inDocument->GetNodeType(child) == kXMLDocumentTypeNode) {
			fDoctypeName = inDocument->GetNodeName(child);
			inDocument->GetDocumentTypeIds(child, fDoctypePublicId, fDoctypeSystemId);
			break;
		}
	}
	VString encoding = inDocument->GetXmlEncoding();
	// A document that names no encoding keeps the default of the settings, UTF-8.
	if (!encoding.IsEmpty())
		fSettings.SetEncoding(encoding);
	fXmlVersion = inDocument->GetXmlVersion();
	fDocumentURI = inDocument->GetDocumentURI();
}

XMLQzDoc::~XMLQzDoc()
{
	fXmlPrefs.SetDocument(nullptr);
	fNodes.clear();
	fNumbers.clear();
}

void XMLQzDoc::SetDoctype(const VString& inName, const VString& inPublicId, const VString& inSystemId)
{
	fDoctypeName = inName;
	fDoctypePublicId = inPublicId;
	fDoctypeSystemId = inSystemId;
}

bool XMLQzDoc::SetEncoding(const VString& inEncoding)
{
	if (!XMLQzUtils::isSupportedEncoding(inEncoding))
		return false;
	fSettings.SetEncoding(inEncoding);
	return true;
}

void XMLQzDoc::BindContext(VDBLanguageContext* inContext)
{
	fBoundContext = inContext;
	if (fErrorHandler)
		fErrorHandler->SetContext(inContext);
}

// fNodes and fNumbers mirror each other, number to node and node to number. A node asked for twice
// gets its first number again, so its references compare equal as text.
uint32_t XMLQzDoc::RegisterNode(XMLDomNode inNode)
{
	if (!inNode)
		return 0;
	auto found = fNumbers.find(inNode);
	if (found != fNumbers.end())
		return found->second;
	uint32_t number = ++fLastNumber;
	if (number == 0)
		return 0; // the table is full: no more references
	fNodes[number] = inNode;
	fNumbers[inNode] = number;
	return number;
}

XMLDomNode XMLQzDoc::FindNode(uint32_t inNumber) const
{
	auto found = fNodes.find(inNumber);
	return found == fNodes.end() ? nullptr : found->second;
}

void XMLQzDoc::ForgetOne(XMLDomNode inNode)
{
	// A document whose root element leaves it has no root any more (it can no longer be
	// closed by reference).
	if (inNode == fRootNode)
		fRootNode = nullptr;
	auto found = fNumbers.find(inNode);
	if (found != fNumbers.end()) {
		// The number is read through the iterator, so this erase has to come before the one that
		// invalidates it.
		fNodes.erase(found->second);
		fNumbers.erase(found);
	}
	if (fDomDocument->GetNodeType(inNode) == kXMLElementNode) {
		if (fDomDocument->FindAttributeNode(inNode, VString("id")))
			fDomDocument->RemoveAttribute(inNode, VString("id"));
		else if (fDomDocument->FindAttributeNode(inNode, VString("xml:id")))
			fDomDocument->RemoveAttribute(inNode, VString("xml:id"));
	}
}

// Call this while the nodes are still linked into the tree: the walk follows child, sibling and
// parent links, and ForgetOne queries the node itself.
void XMLQzDoc::ForgetSubtree(XMLDomNode inNode, bool inWithDescendants)
{
	if (!inNode || !fDomDocument)
		return;
	if (inWithDescendants) {
		// Depth first, without recursion: deep documents do not exhaust the stack.
		XMLDomNode node = inNode;
		while (node) {
			ForgetOne(node);
			XMLDomNode next = fDomDocument->GetFirstChild(node);
			if (!next) {
				// Climbs until an ancestor has a next sibling. If a holds b and c, and b holds d,
				// then after d the climb reaches b and moves on to c; after c it reaches a, the
				// start, and ends, so siblings of a are untouched.
				while (node && node != inNode && !(next = fDomDocument->GetNextSibling(node)))
					node = fDomDocument->GetParent(node);
				if (node == inNode)
					next = nullptr;
			}
			node = next;
		}
	} else
		ForgetOne(inNode);
	fIdsDirty = true;
}

void XMLQzDoc::ReplaceNode(XMLDomNode inOld, XMLDomNode inNew)
{
	if (inOld == inNew)
		return;
	if (inOld == fRootNode)
		fRootNode = inNew;
	auto found = fNumbers.find(inOld);
	if (found == fNumbers.end())
		return;
	// The new node inherits the number, so references already handed out for the old node now
	// resolve to the new one.
	uint32_t number = found->second;
	fNumbers.erase(found);
	fNodes[number] = inNew;
	fNumbers[inNew] = number;
}

// Runs a full walk only when something has marked the ids dirty, so repeated lookups on an
// unchanged tree cost no extra pass. An id attribute takes precedence over xml:id on the same
// element.
void XMLQzDoc::RefreshIdAttributes()
{
	if (!fIdsDirty)
		return;
	IXMLDomDocument* dom = fDomDocument.get();
	XMLDomNode node = fRootNode ? dom->GetFirstChild(fRootNode) : nullptr;
	while (node) {
		if (dom->GetNodeType(node) == kXMLElementNode) {
			if (dom->FindAttributeNode(node, VString("id")))
				dom->DeclareIdAttribute(node, VString("id"));
			else if (dom->FindAttributeNode(node, VString("xml:id")))
				dom->DeclareIdAttribute(node, VString("xml:id"));
		}
		XMLDomNode next = dom->GetNodeType(node) == kXMLElementNode ? dom->GetFirstChild(node) : nullptr;
		if (!next) {
			while (node && node != fRootNode && !(next = dom->GetNextSibling(node)))
				node = dom->GetParent(node);
			if (node == fRootNode)
				next = nullptr;
		}
		node = next;
	}
	fIdsDirty = false;
}

XMLDomNode XMLQzDoc::FindElementById(const VString& inId)
{
	if (!fDomDocument)
		return nullptr;
	RefreshIdAttributes();
	XMLDomNode found = fDomDocument->GetElementById(inId);
	// An element without a parent is no longer in the tree and counts as not found.
	return found && fDomDocument->GetParent(found) ? found : nullptr;
}

// Ownership of the DOM document passes to the caller. The maps and the root are emptied because
// their node pointers belong to that document; afterwards ForgetSubtree does nothing and
// FindElementById finds nothing.
IXMLDomDocument* XMLQzDoc::DetachDocument()
{
	fXmlPrefs.SetDocument(nullptr);
	fNodes.clear();
	fNumbers.clear();
	fRootNode = nullptr;
	return fDomDocument.release();
}

// --- References

namespace {

void AppendHex(VString& ioText, uint32_t inValue)
{
	// Eight digits, highest four bits first, with leading zeros kept: 31 becomes 0000001F.
	// ResolveNodeReference relies on this fixed width.
	static const char kDigits[] = "0123456789ABCDEF";
	for (int shift = 28; shift >= 0; shift -= 4)
		ioText.AppendUniChar(UniChar(kDigits[(inValue >> shift) & 0xF]));
}

// Upper-case hexadecimal digits count; any other character is skipped.
uint32_t ReadHex(const VString& inText, VIndex inFirst)
{
	uint32_t value = 0;
	for (VIndex i = inFirst; i < inFirst + 8; ++i) {
		UniChar c = inText[i];
		if (c >= '0' && c <= '9')
			value = (value << 4) | uint32_t(c - '0');
		else if (c >= 'A' && c <= 'F')
			value = (value << 4) | uint32_t(c - 'A' + 10);
	}
	return value;
}

} // namespace

VString MakeNodeReference(XMLQzDoc* inDocument, XMLDomNode inNode)
{
	uint32_t number = inDocument && inNode ? inDocument->RegisterNode(inNode) : 0;
	if (!number)
		return VString(kNoXmlNodeReference);
	// Document 5 and node number 26 give 000000050000001A.
	VString text;
	AppendHex(text, inDocument->GetIdentifier());
	AppendHex(text, number);
	return text;
}

// Both outputs are set together or both stay null, so callers need to test just one of them.
void ResolveNodeReference(const VString& inText, XMLQzDoc*& outDocument, XMLDomNode& outNode, bool inDocumentToRoot, VXMLMgr* inManager)
{
	outDocument = nullptr;
	outNode = nullptr;
	if (!inManager || inText.GetLength() != 16)
		return;
	XMLQzDoc* document = inManager->FindDocument(ReadHex(inText, 0));
	uint32_t number = ReadHex(inText, 8);
	XMLDomNode node = document && number ? document->FindNode(number) : nullptr;
	if (!node)
		return;
	// With inDocumentToRoot a document node is swapped for its root element, which may be absent;
	// then nothing is returned. Otherwise the type must be one of the DOM node types, 1 to 12.
	int32_t type = document->GetDomDocument()->GetNodeType(node);
	if (inDocumentToRoot && type == kXMLDocumentNode)
		node = document->GetDomDocument()->GetDocumentElement();
	else if (type < 1 || type > 12)
		return;
	if (!node)
		return;
	outDocument = document;
	outNode = node;
}

bool IsValidNodeReference(const VString& inText, VXMLMgr* inManager)
{
	XMLQzDoc* document;
	XMLDomNode node;
	ResolveNodeReference(inText, document, node, true, inManager);
	return node != nullptr;
}

// A text with neither a slash nor a bracket is reported as no path and returns true without its
// name being checked, so callers must look at outIsPath too.
bool ValidateElementPath(const VString& inPath, bool& outIsPath)
{
	outIsPath = inPath.FindUniChar('/') > 0 || inPath.FindUniChar('[') > 0;
	if (!outIsPath)
		return true;
	VString rest = inPath;
	if (!rest.IsEmpty() && rest[0] == '/')
		rest.Remove(1, 1);
	while (!rest.IsEmpty()) {
		VString segment;
		VIndex slash = rest.FindUniChar('/');
		// FindUniChar, GetSubString and Remove count from 1, while the [] operator counts from 0.
		// For a/b[12] the slash is at 2: the segment is a, and removing two characters leaves
		// b[12].
		if (slash > 0) {
			rest.GetSubString(1, slash - 1, segment);
			rest.Remove(1, slash);
		} else {
			segment = rest;
			rest.Clear();
		}
		VIndex open = segment.FindUniChar('[');
		VString name = segment;
		if (open > 0) {
			if (segment[segment.GetLength() - 1] != ']')
				return false;
			VString digits;
			segment.GetSubString(open + 1, segment.GetLength() - open - 1, digits);
			if (digits.IsEmpty())
				return false;
			sLONG8 index = 0;
			for (VIndex i = 0; i < digits.GetLength(); ++i) {
				if (digits[i] < '0' || digits[i] > '9')
					return false;
				// Accumulation stops once the value reaches 1000000000, so a very long index
				// cannot overflow, yet its remaining characters are still checked as digits. 007
				// counts as 7, and 0 is refused below.
				if (index < 1000000000)
					index = index * 10 + (digits[i] - '0');
			}
			if (index < 1)
				return false;
			segment.GetSubString(1, open - 1, name);
		}
		if (!IsValidXmlName(name))
			return false;
	}
	return true;
}

XMLQzDoc* CreateXmlDocument(const VString& inRootName, const VString& inNamespaceURI, bool inRegister, const VXMLSettings* inSettings, VXMLMgr* inManager, IXMLDomDocument** outUnregistered)
{
	if (outUnregistered)
		*outUnregistered = nullptr;
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	if (!dom || (!inRootName.IsEmpty() && !dom->IsValidXmlName(inRootName)))
		return nullptr;
	IXMLDomDocument* document = dom->CreateDocument(inRootName, inNamespaceURI);
	if (!document)
		return nullptr;
	XMLDomNode root = document->GetDocumentElement();
	// A null result does not always mean failure: a document that is not registered goes to the
	// caller through outUnregistered, who then owns it, or is deleted when there is nowhere to put
	// it.
	if (!inRegister || !root || !inManager) {
		if (outUnregistered)
			*outUnregistered = document;
		else
			delete document;
		return nullptr;
	}
	XMLQzDoc* registered = inManager->RegisterDocument(document, root, nullptr);
	if (registered) {
		// An unsupported encoding is ignored here, and the document keeps the one it had.
		if (inSettings)
			registered->SetEncoding(inSettings->GetEncoding());
		registered->RegisterNode(root);
	}
	return registered;
}

VValueBag* ReadBagFromReference(const VString& inText, VXMLMgr* inManager)
{
	XMLQzDoc* document;
	XMLDomNode node;
	ResolveNodeReference(inText, document, node, true, inManager);
	if (!node || document->GetDomDocument()->GetNodeType(node) != kXMLElementNode)
		return nullptr;
	// The smart pointer releases the bag if reading fails; on success Forget passes the reference
	// to the caller.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (!ReadBagFromDomXML(document->GetXmlPrefs(), node, *bag))
		return nullptr;
	return bag.Forget();
}

bool WriteBagToReference(const VString& inText, const VValueBag* inBag, VXMLMgr* inManager)
{
	XMLQzDoc* document;
	XMLDomNode element;
	ResolveNodeReference(inText, document, element, true, inManager);
	if (!element)
		return false;
	IXMLDomDocument* dom = document->GetDomDocument();
	while (XMLDomNode child = dom->GetFirstChild(element)) {
		// Numbers are dropped before the child is unlinked and released, so no reference can lead
		// to a freed node.
		document->ForgetSubtree(child, true);
		if (!dom->RemoveChild(element, child))
			return true;
		dom->ReleaseNode(child);
	}
	// Set here as well because an element without children never reached ForgetSubtree, and the
	// content written next may carry ids. A null bag just leaves the element emptied.
	document->SetIdsDirty();
	if (inBag)
		WriteBagToDomXML(dom, element, *inBag);
	return true;
}
