// The module of the XSLT processor over Xalan-C, loaded by the runtime library at its first
// transformation (IXSLTProcessor.h). Sources are parsed here, with entity expansion bounded;
// unless a processor is allowed external reads, external entities, external DTDs and the
// documents of document() read as nothing.

#include "platform/markup/IXSLTProcessor.h"

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/PlatformSupport/XSLException.hpp>
#include <xalanc/XPath/Function.hpp>
#include <xalanc/XPath/XObjectFactory.hpp>
#include <xalanc/XPath/XPathExecutionContext.hpp>
#include <xalanc/XPath/XalanXPathException.hpp>
#include <xalanc/XSLT/ProblemListener.hpp>
#include <xalanc/XSLT/XSLTInputSource.hpp>
#include <xalanc/XSLT/XSLTResultTarget.hpp>
#include <xalanc/XalanTransformer/XalanCompiledStylesheet.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace ulmo {

namespace {

using namespace XERCES_CPP_NAMESPACE;
using namespace XALAN_CPP_NAMESPACE;

// The casts between XMLCh and UniChar text below need units of the same size.
static_assert(sizeof(XMLCh) == sizeof(UniChar));

// Counts entity expansions in the scan that Transform runs over its source; it is not a size in
// bytes.
constexpr XMLSize_t kXsltEntityExpansionLimit = 10000;

VString TextOf(const XMLCh* inChars)
{
	// A null text becomes an empty string, since a string view cannot be built from a null
	// pointer.
	return inChars ? VString(std::u16string_view(inChars)) : VString();
}

VString TextOf(const XalanDOMString& inText)
{
	// The length is passed along, so the text is not searched for its terminating zero.
	return VString(reinterpret_cast<const UniChar*>(inText.c_str()), VIndex(inText.length()));
}

// Turns UTF-8 paths into the UTF-16 system ids that the library takes.
std::u16string UTF16Of(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8.data(), inUTF8.size());
	return std::u16string(text.GetCPointer(), size_t(text.GetLength()));
}

// Reading a file by a UTF-8 path (the library's own opening goes through the locale's code page).
bool ReadWholeFile(const std::string& inPath, std::string& outBytes)
{
	// Binary mode keeps the bytes as stored, so the parser sees the file's own encoding and line
	// ends.
	std::ifstream in(inPath, std::ios::binary);
	if (!in)
		return false;
	outBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return !in.bad();
}

// Every external resource reads as nothing, unless allowed.
class ClosedResolver final : public EntityResolver {
public:
	// The parsers hold a pointer to this resolver, so a change here counts from the next resource
	// on, without a new transformer.
	bool fAllow = false;
	InputSource* resolveEntity(const XMLCh* const, const XMLCh* const inSystemId) override
	{
		// Null hands the resource back to the library, which then opens it by itself.
		if (fAllow)
			return nullptr;
		static const XMLByte kNothing[1] = { 0 };
		// The parser deletes the returned source. The static buffer is not adopted, so it stays
		// valid for any number of them.
		return new MemBufInputSource(kNothing, 0, inSystemId ? inSystemId : u"", false);
	}
};

class Processor;

// The extension functions, over the processor's formats.
class ExtensionFunction final : public Function {
public:
	enum Kind {
		kFormatNumber,
		kFormatDate,
		kCopy
	};
	ExtensionFunction(Kind inKind, IXSLTExtensions* const* inExtensions)
		: fKind(inKind)
		, fExtensions(inExtensions)
	{
	}

	XObjectPtr execute(XPathExecutionContext& ioContext, XalanNode*, const XObjectArgVectorType& inArguments, const Locator* inLocator) const override
	{
		// copy takes one argument; format-number and format-date take the value first and the
		// format second.
		const size_t wanted = fKind == kCopy ? 1 : 2;
		if (inArguments.size() != wanted)
			Fail(ioContext, inLocator, fKind == kCopy ? "copy() takes one argument" : "the function takes two arguments");
		// copy needs no formats, so it is answered before the check for them and works without any
		// extensions set.
		if (fKind == kCopy)
			return ioContext.getXObjectFactory().createString(inArguments[0]->str(ioContext));
		// The slot is read at each call, so a SetExtensions made after the function was installed
		// is seen here.
		IXSLTExtensions* extensions = *fExtensions;
		if (!extensions)
			Fail(ioContext, inLocator, "no formats for the extension function");
		const VString format = TextOf(inArguments[1]->str(ioContext));
		VString text;
		if (fKind == kFormatNumber) {
			// The XPath conversion gives NaN for a text that is no number, so FormatNumber must be
			// ready to receive one.
			text = extensions->FormatNumber(inArguments[0]->num(ioContext), format);
		} else if (!extensions->FormatDateTime(TextOf(inArguments[0]->str(ioContext)), format, text)) {
			Fail(ioContext, inLocator, "invalid date time string !");
		}
		// A copy with a terminating zero, which the XalanDOMString constructor needs to find the
		// end of the text.
		const std::u16string units(text.GetCPointer(), size_t(text.GetLength()));
		return ioContext.getXObjectFactory().createString(XalanDOMString(units.c_str(), ioContext.getMemoryManager()));
	}
	using Function::execute;

	// The transformer keeps clones of the installed functions. Each clone copies the pointer to
	// the slot, not the extensions it holds at that time.
	Function* clone(MemoryManager& inManager) const override { return XalanCopyConstruct(inManager, *this); }

protected:
	const XalanDOMString& getError(XalanDOMString& outText) const override
	{
		outText = "the extension function was called with the wrong arguments";
		return outText;
	}

private:
	[[noreturn]] static void Fail(XPathExecutionContext& ioContext, const Locator* inLocator, const char* inMessage)
	{
		// Being noreturn, a failed check in execute cannot run on with a null extensions pointer
		// or a missing argument.
		throw XalanXPathException(XalanDOMString(inMessage, ioContext.getMemoryManager()), ioContext.getMemoryManager(), inLocator);
	}

	Kind fKind;
	IXSLTExtensions* const* fExtensions; // the processor's slot, which outlives its transformers
};

// Errors of the XSL processor and XPath (messages and warnings are not reported).
class Listener final : public ProblemListener {
public:
	explicit Listener(Processor& inOwner)
		: fOwner(inOwner)
	{
	}
	void setPrintWriter(PrintWriter*) override {}
	void problem(eSource inSource, eClassification inClass, const XalanDOMString& inMessage, const Locator* inLocator, const XalanNode*) override;
	void problem(eSource inSource, eClassification inClass, const XalanDOMString& inMessage, const XalanNode*) override;
	void problem(eSource inSource, eClassification inClass, const XalanNode*, const ElemTemplateElement*, const XalanDOMString& inMessage, const XalanDOMChar*, XalanFileLoc inLine, XalanFileLoc inOffset) override;

private:
	// The listener is a member of this processor, so the reference cannot outlive it.
	Processor& fOwner;
};

// Errors of the parsers (warnings are not reported).
class ParseErrors final : public ErrorHandler {
public:
	explicit ParseErrors(Processor& inOwner)
		: fOwner(inOwner)
	{
	}
	void warning(const SAXParseException&) override {}
	void error(const SAXParseException& inError) override;
	void fatalError(const SAXParseException& inError) override;
	void resetErrors() override {}

private:
	Processor& fOwner;
};

class Processor final : public IXSLTProcessor {
public:
	Processor()
		: fListener(*this)
		, fErrors(*this)
	{
		// Runs in the body because Make passes the addresses of the listener, the error handler,
		// the resolver and the extensions slot, all of which are constructed by then.
		Make();
	}

	void Report(int32_t inSource, const VString& inMessage, int64_t inLine, int64_t inColumn)
	{
		// Without a receiver the problem is dropped; the false or null result and fLastError still
		// tell of a failure.
		if (fProblems)
			fProblems->HandleProblem(inSource, inMessage, inLine, inColumn);
	}

	// The receivers are borrowed: the processor never deletes them, so the caller keeps them alive
	// while it transforms or compiles.
	void SetProblems(IXSLTProblems* inProblems) override { fProblems = inProblems; }
	void SetExtensions(IXSLTExtensions* inExtensions) override { fExtensions = inExtensions; }
	void SetAllowExternal(bool inAllow) override { fResolver.fAllow = inAllow; }

	XSLTStylesheet Compile(const std::string& inPath) override
	{
		// Null when Make failed, in the constructor or in Rebuild.
		if (!fTransformer)
			return nullptr;
		try {
			std::string bytes;
			if (!ReadWholeFile(inPath, bytes)) {
				fLastError = VString("the stylesheet cannot be read: ") + VString(inPath.c_str());
				return nullptr;
			}
			std::istringstream stream(bytes);
			XSLTInputSource source(&stream);
			const std::u16string id = UTF16Of(inPath);
			// The system id is the base against which relative xsl:import and xsl:include
			// references are resolved.
			source.setSystemId(id.c_str());
			const XalanCompiledStylesheet* compiled = nullptr;
			if (fTransformer->compileStylesheet(source, compiled) != 0 || !compiled) {
				fLastError = VString(fTransformer->getLastError());
				return nullptr;
			}
			// The handle is the library's own pointer. The transformer owns the stylesheet, so the
			// handle ends with Destroy or with a Rebuild, whichever comes first.
			return reinterpret_cast<XSLTStylesheet>(compiled);
		} catch (...) {
			// A Rebuild drops the stylesheets compiled earlier too; the caller learns of it from
			// GetGeneration.
			Rebuild();
			return nullptr;
		}
	}

	bool Destroy(XSLTStylesheet inStylesheet) override
	{
		if (!fTransformer || !inStylesheet)
			return false;
		try {
			return fTransformer->destroyStylesheet(reinterpret_cast<const XalanCompiledStylesheet*>(inStylesheet)) == 0;
		} catch (...) {
			return false;
		}
	}

	bool SetParameter(const VString& inName, const VString& inValue) override
	{
		if (!fTransformer)
			return false;
		try {
			const std::u16string name(inName.GetCPointer(), size_t(inName.GetLength()));
			const std::u16string value(inValue.GetCPointer(), size_t(inValue.GetLength()));
			// The library evaluates the value as an XPath expression, so a literal string must
			// come with its quotes: 'abc' in quotes is text, while a bare abc selects child
			// elements of that name.
			fTransformer->setStylesheetParam(XalanDOMString(name.c_str()), XalanDOMString(value.c_str()));
			return true;
		} catch (...) {
			return false;
		}
	}

	bool Transform(const VXSLTInput& inSource, XSLTStylesheet inCompiled, const VXSLTInput& inStylesheet, std::string& outResult) override
	{
		// The result is filled only at the end, so a false answer leaves it empty and never half
		// written.
		outResult.clear();
		if (!fTransformer)
			return false;
		try {
			std::string sourceBytes;
			const void* bytes = inSource.fBytes;
			size_t length = inSource.fLength;
			// A null pointer, not a zero length, selects the path: an empty buffer with a real
			// pointer is parsed as it is.
			if (!bytes) {
				if (!ReadWholeFile(inSource.fPath, sourceBytes)) {
					fLastError = VString("the source cannot be read: ") + VString(inSource.fPath.c_str());
					return false;
				}
				bytes = sourceBytes.data();
				length = sourceBytes.size();
			}
			// Input from memory has no path, so this fixed name serves as its system id in
			// messages.
			const std::u16string sourceId = inSource.fBytes ? std::u16string(u"Blob") : UTF16Of(inSource.fPath);
			// The source is scanned first, bounded and closed as the DOM parsers are; the
			// transformer then builds its own tree of it, which it walks much faster than a DOM.
			{
				// The block ends the scan's objects before the transformer parses the same bytes
				// again. No content handler is set, since only the error count matters.
				std::unique_ptr<SAX2XMLReader> scanner(XMLReaderFactory::createXMLReader());
				SecurityManager security;
				security.setEntityExpansionLimit(kXsltEntityExpansionLimit);
				scanner->setProperty(XMLUni::fgXercesSecurityManager, &security);
				scanner->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
				scanner->setFeature(XMLUni::fgSAX2CoreValidation, false);
				scanner->setFeature(XMLUni::fgXercesLoadExternalDTD, fResolver.fAllow);
				scanner->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, !fResolver.fAllow);
				scanner->setEntityResolver(&fResolver);
				scanner->setErrorHandler(&fErrors);
				MemBufInputSource input(static_cast<const XMLByte*>(bytes), XMLSize_t(length), sourceId.c_str(), false);
				scanner->parse(input);
				// The details went to fErrors during the parse. The transformer has not been
				// touched yet, so no Rebuild is needed.
				if (scanner->getErrorCount() != 0) {
					fLastError = VString("the source is not well-formed");
					return false;
				}
			}
			// The stream copies the bytes, and it must live until transform returns, because the
			// input source keeps only a pointer to it.
			std::istringstream sourceStream(std::string(static_cast<const char*>(bytes), length));
			XSLTInputSource parsed(&sourceStream);
			parsed.setSystemId(sourceId.c_str());

			std::ostringstream out;
			XSLTResultTarget target(out);
			int status;
			// A compiled stylesheet wins: inStylesheet is then not looked at.
			if (inCompiled) {
				status = fTransformer->transform(parsed, reinterpret_cast<const XalanCompiledStylesheet*>(inCompiled), target);
			} else {
				std::string sheetBytes;
				const void* sheet = inStylesheet.fBytes;
				size_t sheetLength = inStylesheet.fLength;
				if (!sheet) {
					if (!ReadWholeFile(inStylesheet.fPath, sheetBytes)) {
						fLastError = VString("the stylesheet cannot be read: ") + VString(inStylesheet.fPath.c_str());
						return false;
					}
					sheet = sheetBytes.data();
					sheetLength = sheetBytes.size();
				}
				std::istringstream sheetStream(std::string(static_cast<const char*>(sheet), sheetLength));
				XSLTInputSource sheetSource(&sheetStream);
				const std::u16string sheetId = inStylesheet.fBytes ? std::u16string(u"Blob") : UTF16Of(inStylesheet.fPath);
				sheetSource.setSystemId(sheetId.c_str());
				status = fTransformer->transform(parsed, sheetSource, target);
			}
			// A status is an orderly failure which leaves the transformer in use, unlike an
			// exception, which ends in Rebuild.
			if (status != 0) {
				fLastError = VString(fTransformer->getLastError());
				return false;
			}
			outResult = out.str();
			return true;
		} catch (const XMLException& e) {
			// The message is copied before Rebuild, as the library's exception ends with its
			// handler.
			fLastError = TextOf(e.getMessage());
		} catch (const XSLException& e) {
			fLastError = TextOf(e.getMessage());
		} catch (const std::bad_alloc&) {
			fLastError = VString("out of memory");
		} catch (...) {
			fLastError = VString("the transformation failed");
		}
		Rebuild();
		return false;
	}

	VString GetLastError() override { return fLastError; }
	uint64_t GetGeneration() const override { return fGeneration; }

private:
	void Make()
	{
		// Failure is kept as a null fTransformer, which the public methods test, so nothing is
		// thrown out of the constructor.
		try {
			fTransformer = std::make_unique<XalanTransformer>();
			fTransformer->setUseValidation(false);
			fTransformer->setProblemListener(&fListener);
			fTransformer->setErrorHandler(&fErrors);
			fTransformer->setEntityResolver(&fResolver);
			const XalanDOMString space(kXSLTExtensionNamespace);
			// The functions are bound to the extension namespace, so the standard format-number,
			// which has no prefix, stays as it is.
			fTransformer->installExternalFunction(space, XalanDOMString("format-number"), ExtensionFunction(ExtensionFunction::kFormatNumber, &fExtensions));
			fTransformer->installExternalFunction(space, XalanDOMString("format-date"), ExtensionFunction(ExtensionFunction::kFormatDate, &fExtensions));
			fTransformer->installExternalFunction(space, XalanDOMString("copy"), ExtensionFunction(ExtensionFunction::kCopy, &fExtensions));
		} catch (...) {
			fTransformer.reset();
		}
	}

	// After an exception the transformer is made afresh (its compiled stylesheets with it).
	void Rebuild()
	{
		// The old transformer goes first, so a failing Make leaves none rather than the broken
		// one. Parameters set on it are lost as well.
		fTransformer.reset();
		Make();
		// Counted even when Make failed, since the handles given out before are dead in either
		// case.
		++fGeneration;
	}

	std::unique_ptr<XalanTransformer> fTransformer;
	Listener fListener;
	ParseErrors fErrors;
	ClosedResolver fResolver;
	IXSLTProblems* fProblems = nullptr;
	IXSLTExtensions* fExtensions = nullptr;
	VString fLastError;
	uint64_t fGeneration = 0;
};

void Listener::problem(eSource inSource, eClassification inClass, const XalanDOMString& inMessage, const Locator* inLocator, const XalanNode*)
{
	if (inClass == eError)
		fOwner.Report(int32_t(inSource), TextOf(inMessage), inLocator ? int64_t(inLocator->getLineNumber()) : 0, inLocator ? int64_t(inLocator->getColumnNumber()) : 0);
}

void Listener::problem(eSource inSource, eClassification inClass, const XalanDOMString& inMessage, const XalanNode*)
{
	if (inClass == eError)
		fOwner.Report(int32_t(inSource), TextOf(inMessage), 0, 0);
}

void Listener::problem(eSource inSource, eClassification inClass, const XalanNode*, const ElemTemplateElement*, const XalanDOMString& inMessage, const XalanDOMChar*, XalanFileLoc inLine, XalanFileLoc inOffset)
{
	if (inClass == eError)
		fOwner.Report(int32_t(inSource), TextOf(inMessage), int64_t(inLine), int64_t(inOffset));
}

void ParseErrors::error(const SAXParseException& inError)
{
	// Xerces reports through the same receiver as Xalan; the source code tells the caller which of
	// them spoke.
	fOwner.Report(kXSLTFromXMLParser, TextOf(inError.getMessage()), int64_t(inError.getLineNumber()), int64_t(inError.getColumnNumber()));
}

void ParseErrors::fatalError(const SAXParseException& inError)
{
	error(inError);
}

class Library final : public IXSLTLibrary {
public:
	IXSLTProcessor* NewProcessor() override
	{
		try {
			// Make catches its own exceptions, so a processor without a transformer can still be
			// returned here; its Compile then answers null and its Transform false.
			return new Processor;
		} catch (...) {
			return nullptr;
		}
	}
};

} // namespace

} // namespace ulmo

// The module's one entry: the library, started once (Xerces counts its initialisations; neither
// is terminated, since processors may still run); null when it cannot start.
extern "C" __attribute__((visibility("default"))) ulmo::IXSLTLibrary* QzXSLTLibrary()
{
	// The initializer runs once, even with several threads calling. A failure is remembered as
	// null and is not tried again.
	static ulmo::IXSLTLibrary* sLibrary = []() -> ulmo::IXSLTLibrary* {
		try {
			// Xerces must be up before Xalan, whose initialization uses it.
			XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
			XALAN_CPP_NAMESPACE::XalanTransformer::initialize();
		} catch (...) {
			return nullptr;
		}
		static ulmo::Library sInstance;
		return &sInstance;
	}();
	return sLibrary;
}
