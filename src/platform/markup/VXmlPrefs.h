#pragma once

// Element paths and serialization over a DOM document of the XML module: "a/b[2]/c" walks
// from an element by names, "[n]" picking the n-th child of that name.

#include "platform/markup/IXMLDomWrapper.h"

#include <string>
#include <vector>

namespace ulmo {

class VXmlPrefs {
public:
	// Binds the store to a document it does not own (null unbinds).
	void SetDocument(IXMLDomDocument* inDocument) { fDocument = inDocument; }
	IXMLDomDocument* GetDocument() const { return fDocument; }

	// The element at the end of the path. The walk starts at inStart (none: the document
	// element) and its first segment names the start element itself; with inAppend, a path
	// without "/" is one child name under inStart. inCreate makes missing elements (with
	// inAppend, the last segment is always a new element). None when a segment is missing.
	XMLDomNode GetElement(XMLDomNode inStart, const VString& inPath, bool inCreate, bool inAppend);
	// The same, the last segment collecting every matching child into outNodes (emptied
	// first); answers the first.
	XMLDomNode GetElements(XMLDomNode inStart, const VString& inPath, bool inCreate, std::vector<XMLDomNode>& outNodes, bool inAppend);
	// The names the other subsystems call these by.
	XMLDomNode FindElementByPath(XMLDomNode inStart, const VString& inPath, bool inCreate, bool inAppend) { return GetElement(inStart, inPath, inCreate, inAppend); }
	XMLDomNode FindElementsByPath(XMLDomNode inStart, const VString& inPath, std::vector<XMLDomNode>& outNodes, bool inAppend) { return GetElements(inStart, inPath, false, outNodes, inAppend); }

	// The whole document when inNode is none or the document element (declaration included),
	// else the node alone; in inEncoding, else the document's declared one, else "UTF-8".
	// With outText the text has no byte order mark; else outBytes starts with the mark of
	// UTF-8, UTF-16 or UTF-32. False without a document or when the library fails.
	bool Serialize(bool inPrettyPrint, XMLDomNode inNode, VString* outText, const VString* inEncoding, std::string* outBytes);

private:
	XMLDomNode FindNodes(XMLDomNode inParent, const VString& inSegment, bool inCreate, std::vector<XMLDomNode>& ioList, bool inFirstSegment, bool inLastSegment, bool inFirstOnly, bool inAppend);
	XMLDomNode Walk(XMLDomNode inStart, const VString& inPath, bool inCreate, std::vector<XMLDomNode>* outAll, bool inAppend);

	IXMLDomDocument* fDocument = nullptr;
};

// Value bags to and from DOM elements.
class VValueBag;
// An element's attributes and children into the bag (its serialized text read as a bag).
bool ReadBagFromDomXML(VXmlPrefs& inPrefs, XMLDomNode inElement, VValueBag& ioBag);
// The bag's attributes and elements into the element, which keeps its name.
void WriteBagToDomXML(IXMLDomDocument* inDom, XMLDomNode inElement, const VValueBag& inBag);

} // namespace ulmo
