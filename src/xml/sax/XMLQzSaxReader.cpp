/*
 * Feeds an open document to a progressive XML scanner and queues what it finds as nodes for later
 * commands. Open checks the document and makes the scanner; each ParseStep then pulls bytes
 * through ReadBytes and pushes events into the handler, which appends them to its queue. Bind must
 * precede the steps of a command, because it looks the document up again and tells both reader and
 * handler where to raise errors. Problems are raised on the bound context and are not queued.
 */
#include "xml/sax/XMLQzSaxReader.h"

#include "language/context/LanguageServices.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VFileDesc.h"
#include "platform/markup/IXMLDomWrapper.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "xml/dom/VXMLMgr.h"

using namespace ulmo;

namespace {

// The "file://" URL of a native path, its bytes outside the unreserved ones and "/" escaped.
VString SaxFileURL(const VString& inPath)
{
	static const char kHex[] = "0123456789ABCDEF";
	std::string url = "file://";
	// Escaping works on UTF-8 bytes, not on characters: a space (0x20) becomes "%20" and "é" (0xC3
	// 0xA9) becomes "%C3%A9".
	for (unsigned char c : inPath.ToUTF8()) {
		if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
			url += char(c);
		} else {
			url += '%';
			url += kHex[c >> 4];
			url += kHex[c & 15];
		}
	}
	VString result;
	result.FromUTF8(url);
	return result;
}

} // namespace

void SAXQzDocumentHandler::QueueEvent(int16_t inKind, const VString& inFirst, const VString& inSecond, const VString& inThird)
{
	SAXQzNode node;
	node.fKind = inKind;
	node.fFirst = inFirst;
	node.fSecond = inSecond;
	node.fThird = inThird;
	fQueue.push_back(std::move(node));
}

void SAXQzDocumentHandler::QueueText(int16_t inKind, const UniChar* inChars, size_t inLength)
{
	VString chunk(inChars, VIndex(inLength));
	// Text may arrive in pieces: "ab" followed by "cd" gives one node "abcd" while the first is
	// still last in the queue. A CDATA section gets a node of its own and is not joined to its
	// neighbours.
	if (inKind == kSaxCharacters && !fQueue.empty() && fQueue.back().fKind == kSaxCharacters)
		fQueue.back().fFirst += chunk;
	else
		QueueEvent(inKind, chunk);
}

void SAXQzDocumentHandler::XmlDeclaration(const VString& inVersion, const VString& inEncoding, const VString& inStandalone)
{
	// The encoding is stored first and the version second, unlike the order of the parameters.
	QueueEvent(kSaxDeclaration, inEncoding, inVersion, inStandalone);
}

void SAXQzDocumentHandler::Comment(const VString& inText)
{
	QueueEvent(kSaxComment, inText);
}

void SAXQzDocumentHandler::ProcessingInstruction(const VString& inTarget, const VString& inData)
{
	QueueEvent(kSaxProcessingInstruction, inTarget, inData);
}

void SAXQzDocumentHandler::StartElement(const VString& inLocalName, const VString& inPrefix, const std::vector<VString>& inAttributeNames, const std::vector<VString>& inAttributeValues, bool inEmpty)
{
	// The attributes go to the node at the back of the queue, so they must be set before the end
	// node of an empty element is added. "<a/>" thus gives the same two nodes as "<a></a>".
	QueueEvent(kSaxStartElement, inLocalName, inPrefix);
	fQueue.back().fAttributeNames = inAttributeNames;
	fQueue.back().fAttributeValues = inAttributeValues;
	if (inEmpty)
		QueueEvent(kSaxEndElement, inLocalName, inPrefix);
}

void SAXQzDocumentHandler::EndElement(const VString& inLocalName, const VString& inPrefix)
{
	QueueEvent(kSaxEndElement, inLocalName, inPrefix);
}

void SAXQzDocumentHandler::Characters(const UniChar* inChars, size_t inLength, bool inCData)
{
	QueueText(inCData ? kSaxCData : kSaxCharacters, inChars, inLength);
}

void SAXQzDocumentHandler::EndEntityReference(const VString& inName, const VString& inValue, const VString& inNotation)
{
	QueueEvent(kSaxEntityEnd, inName, inValue, inNotation);
}

void SAXQzDocumentHandler::EndDocument()
{
	// The scan that stops at a fatal problem ends as a failure (9 with success false).
	if (!fFatal)
		QueueEvent(kSaxDocumentEnd);
}

void SAXQzDocumentHandler::Problem(int32_t inSeverity, const VString& inMessage, uint64_t inLine, uint64_t inColumn)
{
	// The flag is set before the context is tested, so a fatal problem suppresses the end of
	// document event even when no command is bound.
	if (inSeverity == 3)
		fFatal = true;
	if (!fContext)
		return;
	VString line, column;
	GetListStringOrId(440, 9, line);
	GetListStringOrId(440, 14, column);
	VString detail = inMessage + VString(" : ") + line + VString(" ") + VString::Printf("%u", unsigned(uint32_t(inLine))) + VString(",") + column + VString(" ") + VString::Printf("%u", unsigned(uint32_t(inColumn))) + VString(".");
	// Severity 1 gives -9935, 2 gives -9933 and the rest, fatal ones included, -9934.
	const int32_t code = inSeverity == 1 ? -9935 : inSeverity == 2 ? -9933 : -9934;
	RaiseXmlError(fContext, 1, code, detail);
}

XMLQzSaxReader::XMLQzSaxReader(int32_t inDocumentRef)
	: fDocumentRef(inDocumentRef)
{}

XMLQzSaxReader::~XMLQzSaxReader() = default;

int32_t XMLQzSaxReader::Open(VDBLanguageContext* inContext, bool inResolveExternalEntities)
{
	VQzFileManager* files = inContext ? inContext->GetFileManager() : nullptr;
	fDocument = files && fDocumentRef > 0 ? files->FindFileDesc(fDocumentRef) : nullptr;
	VFile* file = fDocument ? fDocument->GetParentVFile() : nullptr;
	if (!file)
		return -9915;
	try {
		// The size is read once, and ReadBytes does not go past it, so bytes added to the document
		// later are not scanned.
		fSize = fDocument->GetSize();
		VString path;
		file->GetPath(path);
		const VString systemId = SaxFileURL(path);
		IXMLDomWrapper* dom = GetXMLDomWrapper();
		VXMLSaxScanRequest request;
		request.fSystemId = systemId;
		// The request carries plain pointers to this reader and its handler. The scanner is
		// declared after the handler, so it is destroyed first.
		request.fSource = this;
		request.fEvents = &fHandler;
		request.fResolveExternalEntities = inResolveExternalEntities;
		fScanner.reset(dom ? dom->CreateSaxScanner(request) : nullptr);
		return fScanner ? 0 : -1;
	} catch (...) {
		return -1;
	}
}

bool XMLQzSaxReader::Bind(VDBLanguageContext* inContext)
{
	fContext = inContext;
	fHandler.Bind(inContext);
	// Unbinding clears the context but leaves fDocument as it is; the next bind with a context
	// replaces it.
	if (!inContext)
		return true;
	VQzFileManager* files = inContext->GetFileManager();
	fDocument = files && fDocumentRef > 0 ? files->FindFileDesc(fDocumentRef) : nullptr;
	return fDocument != nullptr;
}

bool XMLQzSaxReader::ParseStep()
{
	if (!fScanner)
		return false;
	bool exception = false;
	VString message;
	// The events of the step reach the queue during this call, so nodes may have been added even
	// when the result is false.
	bool going = fScanner->ScanStep(exception, message);
	if (exception && fContext)
		RaiseXmlError(fContext, 2, -9937);
	return going && !exception;
}

bool XMLQzSaxReader::ReadBytes(void* outBuffer, size_t inMax, size_t& outRead)
{
	outRead = 0;
	if (!fDocument)
		return false;
	const int64_t position = fDocument->GetPos();
	int64_t count = int64_t(inMax);
	// The request is cut to what is left: with a size of 1000 and a position of 900, asking for
	// 256 reads 100. At or past the end the count is 0, and the call succeeds with nothing read,
	// unlike the failure without a document.
	if (position + count > fSize)
		count = fSize > position ? fSize - position : 0;
	if (count == 0)
		return true;
	VSize read = 0;
	VError err = fDocument->GetDataAtPos(outBuffer, VSize(count), -1, &read);
	outRead = size_t(read);
	return err == VE_OK || err == VE_STREAM_EOF;
}

uint64_t XMLQzSaxReader::GetPosition() const
{
	return fDocument ? uint64_t(fDocument->GetPos()) : 0;
}
