#pragma once

// Documents written and read one event at a time by the XML module: a formatter that
// transcodes texts into an encoding for a byte sink, and a progressive scanner that reads a
// byte source only as far as each step needs.

#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ulmo {

// Where a formatter puts its bytes.
class IXMLByteSink {
public:
	virtual ~IXMLByteSink() = default;
	// False when the bytes could not be written.
	virtual bool PutBytes(const void* inBytes, size_t inCount) = 0;
};

class IXMLSaxFormatter {
public:
	virtual ~IXMLSaxFormatter() = default;
	// The text in the formatter's encoding, characters it cannot encode as character
	// references; with inEscape & < > and both quotes as character references too. False when
	// the library or the sink fails.
	virtual bool Write(const VString& inText, bool inEscape) = 0;
};

// What a scanner reads.
class IXMLByteSource {
public:
	virtual ~IXMLByteSource() = default;
	// Up to inMax bytes; false on a read error.
	virtual bool ReadBytes(void* outBuffer, size_t inMax, size_t& outRead) = 0;
	virtual uint64_t GetPosition() const = 0;
};

// The events of a scan, as the scanner meets them.
class IXMLSaxEvents {
public:
	virtual ~IXMLSaxEvents() = default;
	virtual void XmlDeclaration(const VString& inVersion, const VString& inEncoding, const VString& inStandalone) = 0;
	virtual void Comment(const VString& inText) = 0;
	virtual void ProcessingInstruction(const VString& inTarget, const VString& inData) = 0;
	// Attribute names are local names; inEmpty for an empty-element tag (no end follows).
	virtual void StartElement(const VString& inLocalName, const VString& inPrefix, const std::vector<VString>& inAttributeNames, const std::vector<VString>& inAttributeValues, bool inEmpty) = 0;
	virtual void EndElement(const VString& inLocalName, const VString& inPrefix) = 0;
	virtual void Characters(const UniChar* inChars, size_t inLength, bool inCData) = 0;
	virtual void EndEntityReference(const VString& inName, const VString& inValue, const VString& inNotation) = 0;
	virtual void EndDocument() = 0;
	// inSeverity: 1 warning, 2 error, 3 fatal error.
	virtual void Problem(int32_t inSeverity, const VString& inMessage, uint64_t inLine, uint64_t inColumn) = 0;
};

struct VXMLSaxScanRequest {
	VString fSystemId; // the document's absolute URL
	IXMLByteSource* fSource = nullptr;
	IXMLSaxEvents* fEvents = nullptr;
	// The library's own resolution of external entities; without it nothing external is read.
	bool fResolveExternalEntities = false;
	// Attribute names as written (prefix included) instead of local names.
	bool fQualifiedAttributeNames = false;
	// A document type declaration is a fatal error: no DTD, internal or external, is read.
	bool fRefuseDocumentType = false;
	// Element names as written (prefix and colon included) in the local name, no namespace
	// processing.
	bool fNamespaces = true;
	// Validation against the document's DTD. The DTD and external entities are then read from
	// local files only (relative ones beside the document); any other location gives nothing.
	bool fValidate = false;
	// With fValidate: every external DTD or entity asked for is this local file instead.
	VString fAlternateDTD;
};

class IXMLSaxScanner {
public:
	virtual ~IXMLSaxScanner() = default;
	// One step of the scan (the first starts it); its events reach the handler inside the
	// step. False when the scan cannot go on; outException then tells the library threw,
	// with its message.
	virtual bool ScanStep(bool& outException, VString& outMessage) = 0;
};

} // namespace ulmo
