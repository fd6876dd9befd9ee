/*
 * Keeps a process's open DOM documents in a map keyed by identifier and owns them until they are
 * closed or the manager is destroyed. A document enters through RegisterDocument, is looked up by
 * identifier or root node, and leaves through CloseDocument. The free functions at the end hand
 * errors to the runtime and XML checks to the DOM wrapper.
 */
#include "xml/dom/VXMLMgr.h"

#include "platform/markup/IXMLDomWrapper.h"
#include "runtime/errors/ErrorRaisers.h"
#include "xml/dom/DOMQzImplErrorHandler.h"
#include "xml/dom/XMLQzDoc.h"
#include "xml/sax/XMLQzSaxReader.h"
#include "xml/sax/XMLQzSaxWriter.h"
#include "xml/xslt/XSLTCommands.h"

#include <atomic>

using namespace ulmo;

namespace {

// Identifiers are unique in the whole program, so a reference of one process never names a
// document of another.
std::atomic<uint32_t> sLastDocumentIdentifier{ 0 };

constexpr sLONG kXmlErrorDescriptions = 93;

} // namespace

VXMLMgr::VXMLMgr() = default;

VXMLMgr::~VXMLMgr()
{
	fDocuments.clear();
	fSaxWriters.clear();
	fSaxReaders.clear();
	fXsltEngine.reset();
}

XSLTCommands* VXMLMgr::GetXsltEngine()
{
	if (!fXsltEngine)
		fXsltEngine = std::make_unique<XSLTCommands>();
	return fXsltEngine.get();
}

XMLQzDoc* VXMLMgr::RegisterDocument(IXMLDomDocument* inDocument, XMLDomNode inRootNode, DOMQzImplErrorHandler* inErrorHandler)
{
	// The error handler is taken over even without a document to attach it to, so it is deleted
	// here and the caller must not use it afterwards.
	if (!inDocument) {
		delete inErrorHandler;
		return nullptr;
	}
	uint32_t identifier = ++sLastDocumentIdentifier;
	// Zero is skipped when the 32-bit counter wraps: after 4294967295 the increment yields 0, and
	// the next one gives 1.
	if (identifier == 0)
		identifier = ++sLastDocumentIdentifier;
	auto document = std::make_unique<XMLQzDoc>(identifier, inDocument, inRootNode, inErrorHandler);
	XMLQzDoc* result = document.get();
	fDocuments[identifier] = std::move(document);
	return result;
}

bool VXMLMgr::HasDocument(const XMLQzDoc* inDocument) const
{
	if (!inDocument)
		return false;
	// The stored pointer must match as well as the identifier, so a document held by a different
	// manager is refused.
	auto found = fDocuments.find(inDocument->GetIdentifier());
	return found != fDocuments.end() && found->second.get() == inDocument;
}

XMLQzDoc* VXMLMgr::FindDocument(uint32_t inIdentifier) const
{
	auto found = fDocuments.find(inIdentifier);
	return found == fDocuments.end() ? nullptr : found->second.get();
}

void VXMLMgr::CloseDocument(XMLQzDoc* inDocument)
{
	if (HasDocument(inDocument))
		fDocuments.erase(inDocument->GetIdentifier());
}

XMLQzDoc* VXMLMgr::FindDocumentByRoot(XMLDomNode inRootNode) const
{
	// A null root matches nothing, even though a document that lost its root element also holds
	// null.
	for (const auto& entry : fDocuments)
		if (inRootNode && entry.second->GetRootNode() == inRootNode)
			return entry.second.get();
	return nullptr;
}

void RaiseXmlError(VDBLanguageContext* inContext, int32_t inDescriptionIndex, int32_t inCode, const VString& inDetail)
{
	ThrowLocalizedError(inContext, inCode, kXmlErrorDescriptions, inDescriptionIndex, &inDetail);
}

bool IsValidXmlName(const VString& inText)
{
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	return dom && dom->IsValidXmlName(inText);
}

bool XMLQzUtils::isSupportedEncoding(const VString& inEncoding)
{
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	return dom && dom->IsSupportedEncoding(inEncoding);
}
