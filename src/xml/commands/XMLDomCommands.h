#pragma once

// What the DOM command files share: the node parameter resolved in the process's XML manager
// with its document bound to the command, and the XML error forms of the results.

#include "language/commands/CommandBodies.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "xml/dom/XMLQzDoc.h"

#include <vector>

class VXMLMgr;

VXMLMgr* GetCommandXMLManager(CommandCallBlock& ioBlock);

// Parameter N as a node reference of the process's manager; a document found is bound to the
// command's context until UnbindDocumentContext.
ulmo::XMLDomNode GetNodeParam(CommandCallBlock& ioBlock, int32_t inNumber, bool inDocumentToRoot, XMLQzDoc*& outDocument);
void UnbindDocumentContext(XMLQzDoc* inDocument);
// The node's reference as the text result.
void SetNodeReferenceResult(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, ulmo::XMLDomNode inNode);
// The nodes' references into the text array of parameter N.
bool SetReferenceArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, XMLQzDoc* inDocument, const std::vector<ulmo::XMLDomNode>& inNodes);
// The node's name into the text variable of parameter N.
void SetNodeNameParam(CommandCallBlock& ioBlock, ulmo::IXMLDomDocument* inDom, ulmo::XMLDomNode inNode, int32_t inNumber);
// Parses the text as a fragment and inserts its nodes into inParent before inBefore (none: at
// the end); false when it is empty or does not parse.
bool InsertXmlFragment(CommandCallBlock& ioBlock, const ulmo::VString& inText, XMLQzDoc* inDocument, ulmo::XMLDomNode inParent, ulmo::XMLDomNode inBefore);
// The element's attribute names and texts in map order.
void CollectAttributes(ulmo::IXMLDomDocument* inDom, ulmo::XMLDomNode inElement, std::vector<ulmo::VString>& outNames, std::vector<ulmo::VString>& outValues);
// The names into the text array of parameter inFirst and the values into the next one, when
// the command has them; false (error -9917) when an array cannot be written.
bool SetArrayParamsFromLists(CommandCallBlock& ioBlock, const std::vector<ulmo::VString>& inNames, const std::vector<ulmo::VString>& inValues, int32_t inFirst);

// Holds the document of a node parameter bound to the command's context until the command
// ends. The Require checks fail the command (FailXmlCommand, the no-node text result when
// inReferenceResult) when the node is not of the kind it needs.
class StXmlNodeParam {
public:
	StXmlNodeParam(CommandCallBlock& ioBlock, int32_t inNumber, bool inDocumentToRoot);
	~StXmlNodeParam();
	StXmlNodeParam(const StXmlNodeParam&) = delete;
	StXmlNodeParam& operator=(const StXmlNodeParam&) = delete;

	XMLQzDoc* GetDocument() const { return fDocument; }
	ulmo::XMLDomNode GetNode() const { return fNode; }
	ulmo::IXMLDomDocument* Dom() const { return fDocument ? fDocument->GetDomDocument() : nullptr; }
	int32_t GetType() const { return fNode ? Dom()->GetNodeType(fNode) : 0; }
	bool IsElement() const { return GetType() == ulmo::kXMLElementNode; }

	// Any node.
	bool RequireNode(bool inReferenceResult) const;
	bool RequireElement(bool inReferenceResult) const;
	// An element or a document node: a node that takes children.
	bool RequireParent(bool inReferenceResult) const;

private:
	bool Require(bool inFits, bool inReferenceResult) const;

	CommandCallBlock& fBlock;
	XMLQzDoc* fDocument = nullptr;
	ulmo::XMLDomNode fNode = nullptr;
};

// -9926 (or inCode), the no-node text result when inReferenceResult, success false.
void FailXmlCommand(CommandCallBlock& ioBlock, bool inReferenceResult, int32_t inCode = -9926);
void RaiseXmlCommandError(CommandCallBlock& ioBlock, int32_t inCode, int32_t inDescriptionIndex = 2);

// The element name or path of parameter N; false, the command failed (-9918, the no-node text
// result), when it is neither.
bool GetElementPathParam(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& outPath, bool& outIsPath);

// Attribute name and value pairs from parameter inFirst on; a name with "/" names the
// element (below the current one) that takes this attribute and the following ones.
bool SetAttributesFromParams(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, ulmo::XMLDomNode inElement, int32_t inFirst);
// Sets one attribute of ioElement; a name "path/name" first moves ioElement to the element at
// the path below it, when there is one. False when the attribute cannot be set: a name that
// is no XML name (a path that leads to no element) raises -9918.
bool SetAttributeByPath(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, ulmo::XMLDomNode& ioElement, ulmo::VString inName, const ulmo::VString& inValue);

// The node's character data and, when outCData, its CDATA sections'.
bool CollectNodeText(ulmo::IXMLDomDocument* inDom, ulmo::XMLDomNode inNode, ulmo::VString& outText, ulmo::VString* outCData);
