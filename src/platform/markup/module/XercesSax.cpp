// Documents written through Xerces-C's XMLFormatter and read with its SAX parser in
// progressive scan. The scanner reads only what its caller's source gives; unless the caller
// allows the library's own resolution, external entities and DTDs resolve to nothing, except
// local files while validating.

#include "platform/markup/module/XercesSax.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cctype>
#include <memory>
#include <string>

namespace ulmo {

namespace {

using namespace XERCES_CPP_NAMESPACE;

constexpr XMLSize_t kSaxEntityExpansionLimit = 10000;

std::u16string SaxChars(const VString& inText)
{
	// XMLCh and char16_t are both 16-bit units, so a cast is enough. The length comes from the
	// string, but a call that gets only c_str() stops at the first null character.
	return std::u16string(reinterpret_cast<const char16_t*>(inText.GetCPointer()), size_t(inText.GetLength()));
}

VString SaxText(const XMLCh* inChars)
{
	return inChars ? VString(std::u16string_view(reinterpret_cast<const char16_t*>(inChars))) : VString();
}

// --- Writing

struct SinkFailed {};

class SinkTarget final : public XMLFormatTarget {
public:
	explicit SinkTarget(IXMLByteSink* inSink)
		: fSink(inSink)
	{}

	void writeChars(const XMLByte* const inBytes, const XMLSize_t inCount, XMLFormatter* const) override
	{
		// writeChars returns nothing, so an exception has to tell that the sink refused the bytes;
		// it passes through formatBuf and becomes false in Write.
		if (!fSink->PutBytes(inBytes, size_t(inCount)))
			throw SinkFailed();
	}

private:
	IXMLByteSink* fSink;
};

class XercesSaxFormatter final : public IXMLSaxFormatter {
public:
	XercesSaxFormatter(const VString& inEncoding, IXMLByteSink* inSink)
		: fTarget(inSink)
	{
		static const XMLCh kVersion[] = { chDigit_1, chPeriod, chDigit_0, chNull };
		std::u16string encoding = SaxChars(inEncoding);
		// UnRep_CharRef writes a character the encoding lacks as a numeric reference. The
		// constructor throws when Xerces has no transcoder for the encoding, which
		// MakeXercesSaxFormatter turns into null.
		fFormatter = std::make_unique<XMLFormatter>(reinterpret_cast<const XMLCh*>(encoding.c_str()), kVersion, &fTarget, XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef);
	}

	bool Write(const VString& inText, bool inEscape) override
	{
		if (inText.IsEmpty())
			return true;
		std::u16string chars = SaxChars(inText);
		try {
			// StdEscapes replaces &, <, > and both quotes by references, so text that is already
			// markup must come with inEscape false. On failure the sink may already hold the first
			// part of the text.
			fFormatter->formatBuf(reinterpret_cast<const XMLCh*>(chars.c_str()), XMLSize_t(chars.size()), inEscape ? XMLFormatter::StdEscapes : XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef);
			return true;
		} catch (...) {
			return false;
		}
	}

private:
	SinkTarget fTarget;
	std::unique_ptr<XMLFormatter> fFormatter;
};

// --- Reading

class SourceStream final : public BinInputStream {
public:
	explicit SourceStream(IXMLByteSource* inSource)
		: fSource(inSource)
	{}

	XMLFilePos curPos() const override { return XMLFilePos(fSource->GetPosition()); }

	XMLSize_t readBytes(XMLByte* const outBuffer, const XMLSize_t inMax) override
	{
		size_t read = 0;
		// Xerces takes a count of 0 as the end of the input, so a failed read has to be thrown;
		// returned as 0, it would make a cut-off document look complete.
		if (!fSource->ReadBytes(outBuffer, size_t(inMax), read))
			ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotReadFromFile);
		return XMLSize_t(read);
	}

	const XMLCh* getContentType() const override { return nullptr; }

private:
	IXMLByteSource* fSource;
};

class SourceInput final : public InputSource {
public:
	SourceInput(IXMLByteSource* inSource, const VString& inSystemId)
		: fSource(inSource)
	{
		std::u16string systemId = SaxChars(inSystemId);
		setSystemId(reinterpret_cast<const XMLCh*>(systemId.c_str()));
	}

	BinInputStream* makeStream() const override { return new SourceStream(fSource); }

private:
	IXMLByteSource* fSource;
};

class EventsAdapter final : public XMLDocumentHandler, public ErrorHandler {
public:
	EventsAdapter(IXMLSaxEvents* inEvents, bool inQualifiedNames, bool inNamespaces)
		: fEvents(inEvents)
		, fQualifiedNames(inQualifiedNames)
		, fNamespaces(inNamespaces)
	{}

	void docCharacters(const XMLCh* const inChars, const XMLSize_t inLength, const bool inCData) override
	{
		// The characters are passed on without a copy, straight from the scanner's buffer, so the
		// receiver may use the pointer only during the call.
		fEvents->Characters(reinterpret_cast<const UniChar*>(inChars), size_t(inLength), inCData);
	}
	void docComment(const XMLCh* const inComment) override { fEvents->Comment(SaxText(inComment)); }
	void docPI(const XMLCh* const inTarget, const XMLCh* const inData) override { fEvents->ProcessingInstruction(SaxText(inTarget), SaxText(inData)); }
	void endDocument() override { fEvents->EndDocument(); }
	void endElement(const XMLElementDecl& inDecl, const unsigned int, const bool, const XMLCh* const inPrefix) override
	{
		fEvents->EndElement(NameOf(inDecl), SaxText(inPrefix));
	}
	void endEntityReference(const XMLEntityDecl& inDecl) override
	{
		fEvents->EndEntityReference(SaxText(inDecl.getName()), SaxText(inDecl.getValue()), SaxText(inDecl.getNotationName()));
	}
	// While validating, whitespace between elements whose declared content allows no text comes
	// here instead of to docCharacters, and is dropped.
	void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
	void resetDocument() override {}
	void startDocument() override {}
	// Xerces sends no endElement to this kind of handler for an empty element, so inEmpty is the
	// receiver's sign that the element has also ended.
	void startElement(const XMLElementDecl& inDecl, const unsigned int, const XMLCh* const inPrefix, const RefVectorOf<XMLAttr>& inAttributes, const XMLSize_t inCount, const bool inEmpty, const bool) override
	{
		fNames.clear();
		fValues.clear();
		// inAttributes can be longer than this element's attribute list, because the scanner
		// reuses its entries, so inCount is the bound and not the vector's size.
		for (XMLSize_t i = 0; i < inCount; ++i) {
			const XMLAttr* attribute = inAttributes.elementAt(i);
			fNames.push_back(SaxText(fQualifiedNames ? attribute->getQName() : attribute->getName()));
			fValues.push_back(SaxText(attribute->getValue()));
		}
		fEvents->StartElement(NameOf(inDecl), SaxText(inPrefix), fNames, fValues, inEmpty);
	}
	void startEntityReference(const XMLEntityDecl&) override {}
	void XMLDecl(const XMLCh* const inVersion, const XMLCh* const inEncoding, const XMLCh* const inStandalone, const XMLCh* const) override
	{
		fEvents->XmlDeclaration(SaxText(inVersion), SaxText(inEncoding), SaxText(inStandalone));
	}

	void warning(const SAXParseException& inProblem) override { Report(1, inProblem); }
	void error(const SAXParseException& inProblem) override { Report(2, inProblem); }
	void fatalError(const SAXParseException& inProblem) override { Report(3, inProblem); }
	void resetErrors() override {}

	bool SawFatalError() const { return fSawFatal; }

private:
	// With namespaces on, x:item gives item here and x in the prefix argument; with them off, the
	// whole x:item is the name.
	VString NameOf(const XMLElementDecl& inDecl) const { return SaxText(fNamespaces ? inDecl.getBaseName() : inDecl.getFullName()); }

	void Report(int32_t inSeverity, const SAXParseException& inProblem)
	{
		// Xerces can end a scan on a fatal error by returning false, without an exception. This
		// flag stays set so that the destructor still knows not to keep the parser.
		fSawFatal = fSawFatal || inSeverity == 3;
		fEvents->Problem(inSeverity, SaxText(inProblem.getMessage()), uint64_t(inProblem.getLineNumber()), uint64_t(inProblem.getColumnNumber()));
	}

	IXMLSaxEvents* fEvents;
	const bool fQualifiedNames;
	const bool fNamespaces;
	bool fSawFatal = false;
	std::vector<VString> fNames;
	std::vector<VString> fValues;
};

// A resolver that returns null hands the request back to Xerces' default handling; an empty source
// answers it. The false argument keeps Xerces from freeing the static buffer.
InputSource* NewEmptySource()
{
	static const XMLByte kNothing[1] = { 0 };
	return new MemBufInputSource(kNothing, 0, "", false);
}

// Every external entity and DTD resolves to an empty resource.
class NothingExternal final : public EntityResolver {
public:
	InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
	{
		return NewEmptySource();
	}
};

// The local path a system identifier names: a file URL, an absolute path, or a relative one
// beside its base; empty for any other scheme (nothing is fetched from the network).
std::string LocalPathOf(const std::string& inSystemId, const std::string& inBase)
{
	std::string id = inSystemId;
	if (id.rfind("file://", 0) == 0) {
		id.erase(0, 7);
		// For localhost/a.dtd, erasing 9 characters, one less than was matched, keeps the slash
		// and gives /a.dtd. Another host name leaves no leading slash and is refused below.
		if (id.rfind("localhost/", 0) == 0)
			id.erase(0, 9);
		if (id.empty() || id[0] != '/')
			return std::string();
		std::string path;
		for (size_t i = 0; i < id.size(); ++i) {
			// Both digits must lie inside the string: /a%20b becomes /a b, while a cut-off %2 at
			// the end stays as it is. The hex check also keeps stoi from throwing.
			if (id[i] == '%' && i + 2 < id.size() && std::isxdigit((unsigned char)id[i + 1]) && std::isxdigit((unsigned char)id[i + 2])) {
				path.push_back(char(std::stoi(id.substr(i + 1, 2), nullptr, 16)));
				i += 2;
			} else {
				path.push_back(id[i]);
			}
		}
		// %00 decodes to a null character, which would end the path early when it is used as a C
		// string, so such an identifier names no file.
		return path.find('\0') == std::string::npos ? path : std::string();
	}
	size_t colon = id.find(':');
	// A colon before the first slash marks a scheme, while dir/a:b.dtd is a path. Without a slash,
	// find returns npos, so a name like urn:x is refused too.
	if (colon != std::string::npos && colon < id.find('/'))
		return std::string(); // another scheme
	if (!id.empty() && id[0] == '/')
		return id;
	// The base is resolved with no base of its own, so the recursion ends after one level and a
	// relative base gives nothing. Base /docs/a.xml with a.dtd gives /docs/a.dtd.
	std::string base = inBase.empty() ? std::string() : LocalPathOf(inBase, std::string());
	size_t slash = base.rfind('/');
	return id.empty() || slash == std::string::npos ? std::string() : base.substr(0, slash + 1) + id;
}

// While validating: the DTD and external entities from local files only, or the alternate
// DTD for every request.
class LocalFilesOnly final : public XMLEntityResolver {
public:
	explicit LocalFilesOnly(const VString& inAlternate)
		: fAlternate(inAlternate.ToUTF8())
	{}

	InputSource* resolveEntity(XMLResourceIdentifier* inResource) override
	{
		std::string path = fAlternate;
		if (path.empty() && inResource)
			path = LocalPathOf(SaxText(inResource->getSystemId()).ToUTF8(), SaxText(inResource->getBaseURI()).ToUTF8());
		if (path.empty())
			return NewEmptySource();
		VString native;
		native.FromUTF8(path);
		std::u16string chars = SaxChars(native);
		return new LocalFileInputSource(reinterpret_cast<const XMLCh*>(chars.c_str()));
	}

private:
	std::string fAlternate;
};

// A parser whose scanner can be told that a document type declaration is a fatal error.
class DoctypeRefusingParser final : public SAXParser {
public:
	void SetRefuseDocumentType(bool inRefuse) { const_cast<XMLScanner&>(getScanner()).setDisallowDTD(inRefuse); }
};

// The parser a thread keeps between two scans that ended cleanly: making one builds its
// scanner, memory pools and grammar, which costs more than scanning a small message.
thread_local std::unique_ptr<DoctypeRefusingParser> tSpareParser;

// Runs one scan: the constructor takes the thread's spare parser or makes one and points it at
// this object's members, ScanStep drives it, and the destructor detaches it and may leave it as
// the spare. The parser keeps plain pointers to those members, so they must be uninstalled before
// it outlives this object.
class XercesSaxScanner final : public IXMLSaxScanner {
public:
	explicit XercesSaxScanner(const VXMLSaxScanRequest& inRequest)
		: fInput(inRequest.fSource, inRequest.fSystemId)
		, fAdapter(inRequest.fEvents, inRequest.fQualifiedAttributeNames, inRequest.fNamespaces)
		, fLocalFiles(inRequest.fAlternateDTD)
	{
		// A scan inside another one's events finds no spare and makes its own.
		fParser = tSpareParser ? std::move(tSpareParser) : std::make_unique<DoctypeRefusingParser>();
		fParser->installAdvDocHandler(&fAdapter);
		fParser->setErrorHandler(&fAdapter);
		// The options are written on each scan, since a spare parser still has those of the scan
		// before.
		fParser->setValidationScheme(inRequest.fValidate ? SAXParser::Val_Always : SAXParser::Val_Never);
		// Element names come as local name and prefix.
		fParser->setDoNamespaces(inRequest.fNamespaces);
		fParser->setLoadExternalDTD(inRequest.fValidate);
		// Xerces may open identifiers itself only when the caller allows external entities and the
		// scan isn't validating; otherwise the resolver set below answers.
		fParser->setDisableDefaultEntityResolution(!inRequest.fResolveExternalEntities || inRequest.fValidate);
		if (inRequest.fValidate)
			fParser->setXMLEntityResolver(&fLocalFiles);
		else
			fParser->setEntityResolver(inRequest.fResolveExternalEntities ? nullptr : &fNothing);
		fSecurity.setEntityExpansionLimit(kSaxEntityExpansionLimit);
		fParser->setSecurityManager(&fSecurity);
		fParser->SetRefuseDocumentType(inRequest.fRefuseDocumentType);
	}

	~XercesSaxScanner() override
	{
		try {
			// Still true only when the caller stops before the end; the open readers are then
			// released while fInput still exists.
			if (fScanning)
				fParser->parseReset(fToken);
			// What this scan installed goes with it; a parser that saw no failure is kept.
			fParser->removeAdvDocHandler(&fAdapter);
			fParser->setErrorHandler(nullptr);
			fParser->setEntityResolver(nullptr);
			fParser->setXMLEntityResolver(nullptr);
			fParser->setSecurityManager(nullptr);
			// The slot can already be full: a scanner made inside this scan's events and finished
			// earlier may have left its parser there. This one's parser is then destroyed by the
			// reset below.
			if (fEnded && !fFailed && !fAdapter.SawFatalError() && !tSpareParser)
				tSpareParser = std::move(fParser);
			fParser.reset();
		} catch (...) {
		}
	}

	bool ScanStep(bool& outException, VString& outMessage) override
	{
		outException = false;
		outMessage.Clear();
		// After the end, further calls return false with no exception and an empty message, so a
		// failure is reported by one call only.
		if (fEnded)
			return false;
		bool going = false;
		try {
			if (!fStarted) {
				fStarted = true;
				fScanning = true;
				going = fParser->parseFirst(fInput, fToken);
			} else {
				going = fParser->parseNext(fToken);
			}
		} catch (const XMLException& e) {
			outException = true;
			fFailed = true;
			outMessage = SaxText(e.getMessage());
		} catch (const SAXParseException& e) {
			// The error handler saw it first.
			fFailed = true;
			outMessage = SaxText(e.getMessage());
		} catch (...) {
			// Exceptions of other types, such as one thrown by fEvents, have no text known here,
			// so outMessage stays empty.
			outException = true;
			fFailed = true;
		}
		if (!going) {
			fEnded = true;
			fScanning = false;
		}
		return going;
	}

private:
	SourceInput fInput;
	EventsAdapter fAdapter;
	NothingExternal fNothing;
	LocalFilesOnly fLocalFiles;
	SecurityManager fSecurity;
	// Declared after the objects it points to, so it is destroyed before them even when the
	// destructor's clean-up threw.
	std::unique_ptr<DoctypeRefusingParser> fParser;
	XMLPScanToken fToken;
	bool fStarted = false;
	bool fScanning = false;
	bool fEnded = false;
	bool fFailed = false;
};

} // namespace

IXMLSaxFormatter* MakeXercesSaxFormatter(const VString& inEncoding, IXMLByteSink* inSink)
{
	if (inEncoding.IsEmpty() || !inSink)
		return nullptr;
	try {
		return new XercesSaxFormatter(inEncoding, inSink);
	} catch (...) {
		return nullptr;
	}
}

IXMLSaxScanner* MakeXercesSaxScanner(const VXMLSaxScanRequest& inRequest)
{
	if (!inRequest.fSource || !inRequest.fEvents)
		return nullptr;
	try {
		// The scanner keeps the source and events pointers without owning them, so both must
		// outlive it.
		return new XercesSaxScanner(inRequest);
	} catch (...) {
		return nullptr;
	}
}

} // namespace ulmo
