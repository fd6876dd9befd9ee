#pragma once

// What the DOM command files share: the node parameter resolved in the process's XML manager
// with its document bound to the command, and the XML error forms of the results.

#include "language/commands/CommandBodies.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "xml/dom/XMLQzDoc.h"

#include <vector>

class VXMLMgr;

VXMLMgr* GetCommandXMLManager(CommandCallBlock& ioBlock);

// Holds the document of a node parameter bound to the command's context until the command
// ends.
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

private:
	XMLQzDoc* fDocument = nullptr;
	ulmo::XMLDomNode fNode = nullptr;
};

// -9926 (or inCode), the no-node text result when inReferenceResult, success false.
void FailXmlCommand(CommandCallBlock& ioBlock, bool inReferenceResult, int32_t inCode = -9926);
void RaiseXmlCommandError(CommandCallBlock& ioBlock, int32_t inCode, int32_t inDescriptionIndex = 2);

// Attribute name and value pairs from parameter inFirst on; a name with "/" names the
// element (below the current one) that takes this attribute and the following ones.
bool SetAttributesFromParams(CommandCallBlock& ioBlock, XMLQzDoc* inDocument, ulmo::XMLDomNode inElement, int32_t inFirst);

// The node's character data and, when outCData, its CDATA sections'.
bool CollectNodeText(ulmo::IXMLDomDocument* inDom, ulmo::XMLDomNode inNode, ulmo::VString& outText, ulmo::VString* outCData);
