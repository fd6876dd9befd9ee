#pragma once

// The XML reader of the import: a progressive scan of the engine's input (SAX_IE_Parser) and
// the handler stack it feeds (SAX_IE_Handlers). Every child of the root element is a record,
// every child of a record a value; under a root "FMPDSORESULT" only the "ROW" children are
// records. The handlers count, build the import columns from the first record, or hand the
// values to the columns, by the mode.

#include "platform/base/VTextConverters.h"
#include "platform/markup/SAX_Handlers.h"

#include <memory>

class IE;
class XML_IE;

enum : ulmo::sLONG { kSAXModeCounting = 0, kSAXModeAnalysis = 1, kSAXModeImport = 3 };

class SAX_IE_Parser {
public:
	explicit SAX_IE_Parser(IE& inEngine);
	~SAX_IE_Parser();

	// The next scans validate against the document's DTD, or against the alternate one when
	// it is not empty (local files only).
	void SetValidation(bool inValidate, const ulmo::VString& inAlternateDTD);
	// The scan restarted at the input's start, through the prolog to the root element's
	// start; false when it cannot go on.
	bool ParseFirst(ulmo::IXMLSaxEvents* inEvents);
	// One step further; false when the document has ended or the scan failed.
	bool ParseNext();
	void ParseReset();
	// Whether the last step failed by the library throwing (not a reported problem).
	bool Threw() const { return fThrew; }

	// The XML declaration seen, and the character set its encoding names.
	void XMLDecl(const ulmo::VString& inEncoding);
	bool SawDeclaration() const { return fSawDeclaration; }
	ulmo::CharSet GetDeclaredCharSet() const { return fCharSet; }

private:
	IE& fEngine;
	std::unique_ptr<ulmo::IXMLByteSource> fSource;
	std::unique_ptr<ulmo::IXMLSaxScanner> fScanner;
	bool fValidate = false;
	ulmo::VString fAlternateDTD;
	bool fThrew = false;
	bool fSawDeclaration = false;
	ulmo::CharSet fCharSet = ulmo::VTC_UNKNOWN;
};

class SAX_IE_Handlers : public ulmo::SAX_Handlers {
public:
	SAX_IE_Handlers(XML_IE& inEngine, SAX_IE_Parser& inParser);

	void SetMode(ulmo::sLONG inMode) { fMode = inMode; }
	ulmo::sLONG GetMode() const { return fMode; }
	XML_IE& GetEngine() const { return fEngine; }

	void XmlDeclaration(const ulmo::VString& inVersion, const ulmo::VString& inEncoding, const ulmo::VString& inStandalone) override;
	// Warnings, errors and fatal errors set the engine's error kind (3, 1, 2) and are reported.
	void Problem(int32_t inSeverity, const ulmo::VString& inMessage, uint64_t inLine, uint64_t inColumn) override;

protected:
	XML_IE& fEngine;
	SAX_IE_Parser& fParser;
	ulmo::sLONG fMode = kSAXModeCounting;
};

// The handlers of the probe: a problem on the first line only sets the error kind, so that a
// file that is no XML at all is refused without a message.
class SAX_IE_Validator_Handlers : public SAX_IE_Handlers {
public:
	using SAX_IE_Handlers::SAX_IE_Handlers;
	void Problem(int32_t inSeverity, const ulmo::VString& inMessage, uint64_t inLine, uint64_t inColumn) override;
};

// The error kind of a scan problem's severity (1 warning, 2 error, 3 fatal): 3, 1, 2.
ulmo::sLONG ErrorKindOfSeverity(int32_t inSeverity);
