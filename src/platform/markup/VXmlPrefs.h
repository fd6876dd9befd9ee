#pragma once

// Element paths, typed values and serialization over a DOM document of the XML module.

#include "platform/markup/IXMLDomWrapper.h"

#include <memory>
#include <string>
#include <vector>

namespace ulmo {

// A record kept as one element whose child elements are its fields (numbered from 1).
class VXmlComplexNode {
public:
	VXmlComplexNode(const VString& inElementName, sLONG inFieldCount)
		: fElementName(inElementName)
		, fFieldCount(inFieldCount)
	{}
	virtual ~VXmlComplexNode() = default;

	// A new, empty record of the same kind; the caller owns it.
	virtual VXmlComplexNode* Clone() const = 0;
	virtual bool GetFieldName(sLONG inIndex, VString& outName) const = 0;
	virtual bool GetFieldValue(sLONG inIndex, VString& outValue) const = 0;
	virtual bool SetFieldValue(sLONG inIndex, const VString& inValue) = 0;

	const VString& GetElementName() const { return fElementName; }
	sLONG GetFieldCount() const { return fFieldCount; }

private:
	VString fElementName;
	sLONG fFieldCount;
};

class VDuration;
class VTime;
class VValueSingle;

// A small XML document store read and written by element paths: "/Root/A/B[2]/C" names the
// root element, then children by name, "[n]" picking the n-th child of that name. Arrays are
// an "ItemsCount" element and "Item1".."ItemN"; records one element per field. Reads create
// nothing and fail without a document; writes create what the path misses, the document
// included (its root in the namespace URI, when one is set).
class VXmlPrefs {
public:
	VXmlPrefs() = default;
	VXmlPrefs(const VXmlPrefs&) = delete;
	VXmlPrefs& operator=(const VXmlPrefs&) = delete;
	virtual ~VXmlPrefs();

	// Binds the store to a document it does not own (null unbinds); an owned one is released.
	void SetDocument(IXMLDomDocument* inDocument);
	IXMLDomDocument* GetDocument() const { return fDocument; }

	// Parses the bytes into a document the store owns (what it held is released first). No
	// bytes: an empty store, true. inDTD allows a document type's internal subset; nothing
	// external is ever loaded. False, with GetLastError, when the text does not parse or has
	// no root element.
	virtual bool ParseBuffer(const void* inBytes, size_t inCount, bool inDTD);
	// The text up to its first zero byte.
	bool ParseText(const char* inText, bool inDTD);
	// Takes a document of the module (null: none); true when it has a root element.
	virtual bool AdoptDocument(IXMLDomDocument* inDocument);
	void ReleaseDocument();
	// Releases the document and the last serialization.
	void Clear();
	void SetNamespaceURI(const char* inURI);
	const VString& GetLastError() const { return fLastError; }

	// Reading. A missing document, element or unreadable value answers false.
	bool GetString(const VString& inPath, VString* outText);
	bool GetLong(const VString& inPath, sLONG& outValue);
	// "true" or "false" in any case; other texts fail and leave the output.
	bool GetBoolean(const VString& inPath, uBYTE& outValue);
	bool GetValue(const VString& inPath, VValueSingle& outValue);
	bool GetDuration(const VString& inPath, VDuration* outDuration);
	bool GetTimeOfDay(const VString& inPath, VTime& outTime);
	bool GetStringArray(const VString& inPath, std::vector<VString>* outArray);
	bool GetLongArray(const VString& inPath, std::vector<sLONG>& outArray);
	bool GetTimeArray(const VString& inPath, std::vector<VTime>& outArray);
	// True when at least one field was read.
	bool ReadComplexNode(const VString& inPath, VXmlComplexNode& ioNode);
	// inName[1], inName[2] ... under inParentPath, up to the first missing one.
	bool ReadComplexNodeArray(const VString& inParentPath, const VString& inName, const VXmlComplexNode& inPrototype, std::vector<std::unique_ptr<VXmlComplexNode>>& outNodes);

	// Writing: the element's content becomes one text node.
	bool SetString(const VString& inPath, const VString& inText);
	bool SetLong(const VString& inPath, sLONG inValue);
	bool SetBoolean(const VString& inPath, uBYTE inValue);
	bool SetValue(const VString& inPath, const VValueSingle& inValue);
	bool SetTime(const VString& inPath, const VTime& inTime);
	bool SetDuration(const VString& inPath, const VDuration& inDuration);
	// The surplus items of a longer array stored before are removed.
	bool SetStringArray(const VString& inPath, const std::vector<VString>& inArray);
	bool SetLongArray(const VString& inPath, const std::vector<sLONG>& inArray);
	bool SetTimeArray(const VString& inPath, const std::vector<VTime>& inArray);
	bool WriteComplexNode(const VString& inPath, const VXmlComplexNode& inNode);
	// Each record at inParentPath/name[i]; null entries skipped; surplus elements stay.
	bool WriteComplexNodeArray(const VString& inParentPath, const std::vector<const VXmlComplexNode*>& inNodes);
	// The element's one comment, first among its children.
	bool SetComment(const VString& inPath, const VString& inText);
	bool SetElementText(XMLDomNode inElement, const VString& inText);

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
	// An element's name as paths compare it: the local name for a segment without a prefix
	// when the element has one, else the qualified name.
	VString GetNodeName(XMLDomNode inElement, bool inSegmentHasPrefix);

	// The whole document when inNode is none or the document element (declaration included),
	// else the node alone; in inEncoding, else the document's declared one, else "UTF-8".
	// With outText the text has no byte order mark; else outBytes starts with the mark of
	// UTF-8, UTF-16 or UTF-32. False without a document or when the library fails.
	bool Serialize(bool inPrettyPrint, XMLDomNode inNode, VString* outText, const VString* inEncoding, std::string* outBytes);
	// Without outText the bytes, mark included, become the output kept by the store.
	bool Serialize(bool inPrettyPrint, XMLDomNode inNode, VString* outText, const VString* inEncoding);
	const std::string& GetOutput() const { return fOutput; }

private:
	XMLDomNode FindNodes(XMLDomNode inParent, const VString& inSegment, bool inCreate, std::vector<XMLDomNode>& ioList, bool inFirstSegment, bool inLastSegment, bool inFirstOnly, bool inAppend);
	XMLDomNode FindNode(XMLDomNode inParent, const VString& inSegment, bool inCreate);
	XMLDomNode Walk(XMLDomNode inStart, const VString& inPath, bool inCreate, std::vector<XMLDomNode>* outAll, bool inAppend);
	// The element at an absolute path (its first segment the root's name).
	XMLDomNode WalkPath(const VString& inPath, bool inCreate) { return Walk(nullptr, inPath, inCreate, nullptr, false); }
	bool CreateDocument(const VString& inRootName);

	IXMLDomDocument* fDocument = nullptr;
	bool fOwnsDocument = false;
	std::string fOutput;
	VString fLastError;
	VString fNamespaceURI;
	bool fHasNamespaceURI = false;
};

// Value bags to and from DOM elements.
class VValueBag;
// An element's attributes and children into the bag (its serialized text read as a bag).
bool ReadBagFromDomXML(VXmlPrefs& inPrefs, XMLDomNode inElement, VValueBag& ioBag);
// The bag's attributes and elements into the element, which keeps its name.
void WriteBagToDomXML(IXMLDomDocument* inDom, XMLDomNode inElement, const VValueBag& inBag);

} // namespace ulmo
