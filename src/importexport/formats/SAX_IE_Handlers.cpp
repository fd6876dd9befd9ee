#include "importexport/formats/SAX_IE_Handlers.h"

#include "importexport/formats/XML_IE.h"
#include "platform/markup/IXMLDomWrapper.h"

#include <cctype>
#include <filesystem>

using namespace ulmo;

namespace {

// A file URL of a path, every byte outside the unreserved ones escaped.
VString FileURLOf(const std::string& inPath)
{
	if (inPath.empty())
		return VString();
	std::error_code ec;
	std::string path = std::filesystem::absolute(inPath, ec).string();
	std::string url = "file://";
	static const char kHex[] = "0123456789ABCDEF";
	for (unsigned char c : path) {
		if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
			url.push_back(char(c));
		} else {
			url.push_back('%');
			url.push_back(kHex[c >> 4]);
			url.push_back(kHex[c & 15]);
		}
	}
	VString text;
	text.FromUTF8(url);
	return text;
}

// The value of one element: the character data directly inside it.
class ValueText {
public:
	void Add(const UniChar* inChars, size_t inLength) { fText.AppendUniChars(inChars, VIndex(inLength)); }
	const VString& Get() const { return fText; }

private:
	VString fText;
};

class field_Handlers : public XML_Handlers {};

class build_field_Handlers : public XML_Handlers {
public:
	build_field_Handlers(XML_IE& inEngine, const VString& inName)
		: fEngine(inEngine)
		, fName(inName)
	{
	}
	void AddCharacters(const UniChar* inChars, size_t inLength) override { fText.Add(inChars, inLength); }
	void EndOfElement() override { fEngine.AddAnalysedColumn(fName, fText.Get()); }

private:
	XML_IE& fEngine;
	VString fName;
	ValueText fText;
};

class import_field_Handlers : public XML_Handlers {
public:
	explicit import_field_Handlers(XML_IE& inEngine)
		: fEngine(inEngine)
	{
	}
	void AddCharacters(const UniChar* inChars, size_t inLength) override { fText.Add(inChars, inLength); }
	void EndOfElement() override { fEngine.TakeValue(fText.Get()); }

private:
	XML_IE& fEngine;
	ValueText fText;
};

class record_Handlers : public XML_Handlers {
public:
	explicit record_Handlers(const SAX_IE_Handlers& inHandlers)
		: fHandlers(inHandlers)
	{
	}
	XML_Handlers* StartChild(const VString& inName) override
	{
		switch (fHandlers.GetMode()) {
			case kSAXModeAnalysis: return new build_field_Handlers(fHandlers.GetEngine(), inName);
			case kSAXModeImport: return new import_field_Handlers(fHandlers.GetEngine());
			default: return new field_Handlers;
		}
	}
	void EndOfElement() override { fHandlers.GetEngine().EndRecordElement(); }

private:
	const SAX_IE_Handlers& fHandlers;
};

class data_Handlers : public XML_Handlers {
public:
	data_Handlers(const SAX_IE_Handlers& inHandlers, const VString& inName)
		: fHandlers(inHandlers)
		, fRows(inName.EqualToString(VString("FMPDSORESULT"), true))
	{
	}
	XML_Handlers* StartChild(const VString& inName) override
	{
		if (fRows && !inName.EqualToString(VString("ROW"), true))
			return nullptr;
		if (fHandlers.GetMode() != kSAXModeCounting)
			fHandlers.GetEngine().StartRecordElement();
		else
			fHandlers.GetEngine().CountRecordElement();
		return new record_Handlers(fHandlers);
	}

private:
	const SAX_IE_Handlers& fHandlers;
	const bool fRows;
};

class doc_Handlers : public XML_Handlers {
public:
	explicit doc_Handlers(const SAX_IE_Handlers& inHandlers)
		: fHandlers(inHandlers)
	{
	}
	XML_Handlers* StartChild(const VString& inName) override { return new data_Handlers(fHandlers, inName); }

private:
	const SAX_IE_Handlers& fHandlers;
};

// The engine's input stream read from its start.
class EngineSource final : public IXMLByteSource {
public:
	explicit EngineSource(IE& inEngine)
		: fEngine(inEngine)
	{
	}
	bool ReadBytes(void* outBuffer, size_t inMax, size_t& outRead) override
	{
		outRead = fEngine.ReadRaw(outBuffer, inMax);
		return true;
	}
	uint64_t GetPosition() const override { return uint64_t(fEngine.GetStreamPos()); }

private:
	IE& fEngine;
};

} // namespace

SAX_IE_Parser::SAX_IE_Parser(IE& inEngine)
	: fEngine(inEngine)
	, fSource(std::make_unique<EngineSource>(inEngine))
{
}

SAX_IE_Parser::~SAX_IE_Parser() = default;

void SAX_IE_Parser::SetValidation(bool inValidate, const VString& inAlternateDTD)
{
	fValidate = inValidate;
	fAlternateDTD = inValidate ? inAlternateDTD : VString();
}

void SAX_IE_Parser::ParseReset()
{
	fScanner.reset();
	fThrew = false;
}

bool SAX_IE_Parser::ParseFirst(IXMLSaxEvents* inEvents)
{
	ParseReset();
	fSawDeclaration = false;
	fCharSet = VTC_UNKNOWN;
	(void)fEngine.SetStreamPos(0);
	IXMLDomWrapper* dom = GetXMLDomWrapper();
	if (!dom)
		return false;
	VXMLSaxScanRequest request;
	request.fSystemId = FileURLOf(fEngine.GetSettings().GetFilePath());
	request.fSource = fSource.get();
	request.fEvents = inEvents;
	request.fNamespaces = false;
	request.fValidate = fValidate;
	request.fAlternateDTD = fAlternateDTD;
	fScanner.reset(dom->CreateSaxScanner(request));
	return ParseNext();
}

bool SAX_IE_Parser::ParseNext()
{
	if (!fScanner)
		return false;
	bool exception = false;
	VString message;
	bool going = fScanner->ScanStep(exception, message);
	fThrew = fThrew || exception;
	return going;
}

void SAX_IE_Parser::XMLDecl(const VString& inEncoding)
{
	fSawDeclaration = true;
	if (!inEncoding.IsEmpty())
		fCharSet = VTextConverters::GetCharSetFromName(inEncoding);
}

sLONG ErrorKindOfSeverity(int32_t inSeverity)
{
	switch (inSeverity) {
		case 1: return 3;
		case 2: return 1;
		default: return 2;
	}
}

SAX_IE_Handlers::SAX_IE_Handlers(XML_IE& inEngine, SAX_IE_Parser& inParser)
	: SAX_Handlers(new doc_Handlers(*this))
	, fEngine(inEngine)
	, fParser(inParser)
{
}

void SAX_IE_Handlers::XmlDeclaration(const VString&, const VString& inEncoding, const VString&)
{
	fParser.XMLDecl(inEncoding);
}

void SAX_IE_Handlers::Problem(int32_t inSeverity, const VString& inMessage, uint64_t inLine, uint64_t inColumn)
{
	fEngine.SetParseError(ErrorKindOfSeverity(inSeverity), XML_IE::FormatParseMessage(inMessage, inLine, inColumn), true);
}

void SAX_IE_Validator_Handlers::Problem(int32_t inSeverity, const VString& inMessage, uint64_t inLine, uint64_t inColumn)
{
	if (inLine <= 1)
		fEngine.SetParseError(ErrorKindOfSeverity(inSeverity), VString(), false);
	else
		fEngine.SetParseError(1, XML_IE::FormatParseMessage(inMessage, inLine, inColumn), true);
}
