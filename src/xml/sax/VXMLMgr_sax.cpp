// The SAX writers and readers of the XML manager.

#include "xml/dom/VXMLMgr.h"

#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VFileDesc.h"
#include "xml/sax/XMLQzSaxReader.h"
#include "xml/sax/XMLQzSaxWriter.h"

using namespace ulmo;

namespace {

// A missing context, a missing file manager or a reference of zero or less gives null, which both
// creators below report as a failure.
VFileDesc* FindSaxDocument(VDBLanguageContext* inContext, int32_t inDocumentRef)
{
	VQzFileManager* files = inContext ? inContext->GetFileManager() : nullptr;
	return files && inDocumentRef > 0 ? files->FindFileDesc(inDocumentRef) : nullptr;
}

} // namespace

// Writing can start only at position 0, because the byte order mark and the declaration must come
// first. A failure returns null with -9915 (document not open), -9921 (position not 0), -9919 (no
// formatter for the encoding) or -108 (the writer could not be stored).
XMLQzSaxWriter* VXMLMgr::CreateSaxWriter(VDBLanguageContext* inContext, int32_t inDocumentRef, const VXMLSettings& inSettings, int32_t& outError)
{
	VFileDesc* document = FindSaxDocument(inContext, inDocumentRef);
	if (!document) {
		outError = -9915;
		return nullptr;
	}
	if (document->GetPos() != 0) {
		outError = -9921;
		return nullptr;
	}
	auto writer = std::make_unique<XMLQzSaxWriter>(inDocumentRef, inSettings);
	if (!writer->IsOk()) {
		outError = -9919;
		return nullptr;
	}
	try {
		// The pointer is taken before the move, which empties the local owner. Assigning to the
		// map destroys a writer already kept for this reference.
		XMLQzSaxWriter* result = writer.get();
		fSaxWriters[inDocumentRef] = std::move(writer);
		outError = 0;
		return result;
	} catch (...) {
		outError = -108;
		return nullptr;
	}
}

// The encoding counts only when a writer is made here; an existing writer keeps its own settings.
XMLQzSaxWriter* VXMLMgr::GetOrCreateSaxWriter(VDBLanguageContext* inContext, int32_t inDocumentRef, const VString& inEncoding, int32_t& outError)
{
	outError = 0;
	if (XMLQzSaxWriter* existing = FindSaxWriter(inDocumentRef))
		return existing;
	VXMLSettings settings;
	settings.SetEncoding(inEncoding);
	XMLQzSaxWriter* writer = CreateSaxWriter(inContext, inDocumentRef, settings, outError);
	if (writer) {
		// The declaration needs a bound context, since bytes written while unbound are dropped.
		writer->Bind(inContext);
		writer->WriteDeclaration();
		writer->Bind(nullptr);
	}
	return writer;
}

XMLQzSaxWriter* VXMLMgr::FindSaxWriter(int32_t inDocumentRef) const
{
	auto found = fSaxWriters.find(inDocumentRef);
	return found == fSaxWriters.end() ? nullptr : found->second.get();
}

XMLQzSaxReader* VXMLMgr::CreateSaxReader(VDBLanguageContext* inContext, int32_t inDocumentRef)
{
	auto reader = std::make_unique<XMLQzSaxReader>(inDocumentRef);
	// Every Open error becomes null here, so the caller can't tell the causes apart.
	if (reader->Open(inContext, fResolveExternalEntities) != 0)
		return nullptr;
	try {
		XMLQzSaxReader* result = reader.get();
		fSaxReaders[inDocumentRef] = std::move(reader);
		return result;
	} catch (...) {
		return nullptr;
	}
}

XMLQzSaxReader* VXMLMgr::FindSaxReader(int32_t inDocumentRef) const
{
	auto found = fSaxReaders.find(inDocumentRef);
	return found == fSaxReaders.end() ? nullptr : found->second.get();
}

void VXMLMgr::CloseSaxWriter(int32_t inDocumentRef)
{
	fSaxWriters.erase(inDocumentRef);
}

void VXMLMgr::CloseSaxReader(int32_t inDocumentRef)
{
	fSaxReaders.erase(inDocumentRef);
}
