#pragma once

// The DOM documents of one language process, by identifier, its SAX writers and readers, by
// document reference, and its permission to resolve external entities; used only by the
// process's own commands.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <memory>

class VDBLanguageContext;
class XMLQzDoc;
class DOMQzImplErrorHandler;
class VXMLSettings;
class XMLQzSaxReader;
class XMLQzSaxWriter;
class XSLTCommands;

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

	// A writer with a copy of the settings over the open document of the reference, which must
	// be at its first byte; none with outError -9915 (no such document), -9921 (not at its
	// first byte), -9919 (the encoding cannot be written) or -108.
	XMLQzSaxWriter* CreateSaxWriter(VDBLanguageContext* inContext, int32_t inDocumentRef, const VXMLSettings& inSettings, int32_t& outError);
	// The reference's writer; a new one (default settings but the encoding) has written its
	// byte order mark and declaration for the command of inContext.
	XMLQzSaxWriter* GetOrCreateSaxWriter(VDBLanguageContext* inContext, int32_t inDocumentRef, const ulmo::VString& inEncoding, int32_t& outError);
	XMLQzSaxWriter* FindSaxWriter(int32_t inDocumentRef) const;
	// A reader opened on the reference's document; none when it cannot be opened.
	XMLQzSaxReader* CreateSaxReader(VDBLanguageContext* inContext, int32_t inDocumentRef);
	XMLQzSaxReader* FindSaxReader(int32_t inDocumentRef) const;
	void CloseSaxWriter(int32_t inDocumentRef);
	void CloseSaxReader(int32_t inDocumentRef);

	bool GetResolveExternalEntities() const { return fResolveExternalEntities; }
	void SetResolveExternalEntities(bool inValue) { fResolveExternalEntities = inValue; }

	// The XSLT engine, made at the first call.
	XSLTCommands* GetXsltEngine();
	bool HasXsltEngine() const { return fXsltEngine != nullptr; }

protected:
	~VXMLMgr() override;

private:
	std::map<uint32_t, std::unique_ptr<XMLQzDoc>> fDocuments;
	std::map<int32_t, std::unique_ptr<XMLQzSaxWriter>> fSaxWriters;
	std::map<int32_t, std::unique_ptr<XMLQzSaxReader>> fSaxReaders;
	bool fResolveExternalEntities = false;
	std::unique_ptr<XSLTCommands> fXsltEngine;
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
