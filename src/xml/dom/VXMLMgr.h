#pragma once

// The DOM documents of one language process, by identifier, and its permission to resolve
// external entities; used only by the process's own commands.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <memory>

class VDBLanguageContext;
class XMLQzDoc;
class DOMQzImplErrorHandler;

namespace ulmo {
class IXMLDomDocument;
struct XMLDomNodeTag;
}

class VXMLMgr : public ulmo::IRefCountable {
public:
	VXMLMgr();

	// The manager owns the document from now on; none when the DOM document is missing.
	XMLQzDoc* RegisterDocument(ulmo::IXMLDomDocument* inDocument, ulmo::XMLDomNodeTag* inRootNode, DOMQzImplErrorHandler* inErrorHandler);
	bool HasDocument(const XMLQzDoc* inDocument) const;
	XMLQzDoc* FindDocument(uint32_t inIdentifier) const;
	// Destroys the document when it is this manager's; else nothing.
	void CloseDocument(XMLQzDoc* inDocument);
	// The document whose root node is inRootNode; none when no document has it.
	XMLQzDoc* FindDocumentByRoot(ulmo::XMLDomNodeTag* inRootNode) const;
	size_t CountDocuments() const { return fDocuments.size(); }

	bool GetResolveExternalEntities() const { return fResolveExternalEntities; }
	void SetResolveExternalEntities(bool inValue) { fResolveExternalEntities = inValue; }

protected:
	~VXMLMgr() override;

private:
	std::map<uint32_t, std::unique_ptr<XMLQzDoc>> fDocuments;
	bool fResolveExternalEntities = false;
};

// Pushes an XML command error: list 93's description at inDescriptionIndex (1 parse
// problems, 2 the other commands) with the detail.
void RaiseXmlError(VDBLanguageContext* inContext, int32_t inDescriptionIndex, int32_t inCode, const ulmo::VString& inDetail = ulmo::VString());

// The Name production of XML 1.0; false when the XML module cannot be loaded.
bool IsValidXmlName(const ulmo::VString& inText);
struct XMLQzUtils {
	// Whether the XML library writes and reads the encoding.
	static bool isSupportedEncoding(const ulmo::VString& inEncoding);
};
