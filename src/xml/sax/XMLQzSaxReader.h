#pragma once

// A document read event by event: the XML module's progressive scanner over the open document
// of a language reference, its events queued until the reading commands take them.

#include "platform/markup/IXMLSaxStreams.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class VDBLanguageContext;

namespace ulmo {
class VFileDesc;
}

// Event kinds.
enum : int16_t {
	kSaxDeclaration = 1,
	kSaxComment = 2,
	kSaxProcessingInstruction = 3,
	kSaxStartElement = 4,
	kSaxEndElement = 5,
	kSaxCharacters = 6,
	kSaxCData = 7,
	kSaxEntityEnd = 8,
	kSaxDocumentEnd = 9
};

struct SAXQzNode {
	int16_t fKind = 0;
	ulmo::VString fFirst, fSecond, fThird;
	bool fDelivered = false;
	std::vector<ulmo::VString> fAttributeNames, fAttributeValues;
};

// The scanner's events as queued nodes; its problems go to the bound command's context.
class SAXQzDocumentHandler final : public ulmo::IXMLSaxEvents {
public:
	std::deque<SAXQzNode>& GetQueue() { return fQueue; }
	void Bind(VDBLanguageContext* inContext) { fContext = inContext; }

	void QueueEvent(int16_t inKind, const ulmo::VString& inFirst = ulmo::VString(), const ulmo::VString& inSecond = ulmo::VString(), const ulmo::VString& inThird = ulmo::VString());
	// Plain character data joins a character node at the end of the queue.
	void QueueText(int16_t inKind, const ulmo::UniChar* inChars, size_t inLength);

	void XmlDeclaration(const ulmo::VString& inVersion, const ulmo::VString& inEncoding, const ulmo::VString& inStandalone) override;
	void Comment(const ulmo::VString& inText) override;
	void ProcessingInstruction(const ulmo::VString& inTarget, const ulmo::VString& inData) override;
	void StartElement(const ulmo::VString& inLocalName, const ulmo::VString& inPrefix, const std::vector<ulmo::VString>& inAttributeNames, const std::vector<ulmo::VString>& inAttributeValues, bool inEmpty) override;
	void EndElement(const ulmo::VString& inLocalName, const ulmo::VString& inPrefix) override;
	void Characters(const ulmo::UniChar* inChars, size_t inLength, bool inCData) override;
	void EndEntityReference(const ulmo::VString& inName, const ulmo::VString& inValue, const ulmo::VString& inNotation) override;
	void EndDocument() override;
	void Problem(int32_t inSeverity, const ulmo::VString& inMessage, uint64_t inLine, uint64_t inColumn) override;

private:
	std::deque<SAXQzNode> fQueue;
	VDBLanguageContext* fContext = nullptr;
	bool fFatal = false; // a document ended by a fatal problem has no end of document
};

class XMLQzSaxReader : private ulmo::IXMLByteSource {
public:
	explicit XMLQzSaxReader(int32_t inDocumentRef);
	~XMLQzSaxReader() override;
	XMLQzSaxReader(const XMLQzSaxReader&) = delete;
	XMLQzSaxReader& operator=(const XMLQzSaxReader&) = delete;

	int32_t GetDocumentRef() const { return fDocumentRef; }
	// Prepares the scan of the open document: 0, -9915 (no such document or file) or -1.
	int32_t Open(VDBLanguageContext* inContext, bool inResolveExternalEntities);
	// The running command's context (none: unbound); problems are pushed on it. False when the
	// document is no longer open in that context.
	bool Bind(VDBLanguageContext* inContext);
	// One scan step; false when the scan cannot go on (a library exception pushes -9937).
	bool ParseStep();

	std::deque<SAXQzNode>& GetQueue() { return fHandler.GetQueue(); }
	bool IsAtEnd() const { return fAtEnd; }
	void SetAtEnd() { fAtEnd = true; }

private:
	bool ReadBytes(void* outBuffer, size_t inMax, size_t& outRead) override;
	uint64_t GetPosition() const override;

	int32_t fDocumentRef;
	ulmo::VFileDesc* fDocument = nullptr;
	int64_t fSize = 0;
	SAXQzDocumentHandler fHandler;
	std::unique_ptr<ulmo::IXMLSaxScanner> fScanner;
	VDBLanguageContext* fContext = nullptr;
	bool fAtEnd = false;
};
