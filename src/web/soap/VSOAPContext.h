#pragma once

// One SOAP message read event by event: the SOAP 1.1 or 1.2 envelope, the fault of an
// answer, the method element and up to 100 arguments with their names, kinds, values, array
// items and references. Arguments are scalars or one-dimensional arrays; anything nested
// deeper ends the parse as unsupported, except inside raw XML arguments, taken whole. On the
// server the same context carries the fault the method asks to send back.

#include "language/context/LanguageServices.h"
#include "platform/base/VString.h"
#include "platform/markup/IXMLSaxStreams.h"
#include "web/soap/StStringBuffer.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class VDBLanguageContext;
class VProcInfoCell;

constexpr ulmo::sLONG kSOAPArgumentSlots = 100;
// The raw XML kind of an argument (its value is the element's XML).
constexpr ulmo::uBYTE kSOAPKindXMLText = 36;
// An argument bound to an XML element reference.
constexpr ulmo::uBYTE kSOAPKindXMLElement = 37;

struct VSOAPArgument {
	ulmo::uBYTE fKind = 5;
	ulmo::VString fName;
	bool fArray = false;
	bool fHasValue = false;
	ulmo::VString fValue;
	std::vector<ulmo::VString> fItems;

	void Reset() { *this = VSOAPArgument(); }
	// The value, made empty first with inCreate when there is none.
	ulmo::VString* GetValue(bool inCreate);
};

struct VSOAPParsingResult {
	ulmo::sLONG fFaultCode = 0; // 0 none, 1 to 5 as the fault kinds, 5 unknown encoding
	ulmo::VString fFaultString;
	std::vector<VSOAPArgument> fArguments = std::vector<VSOAPArgument>(kSOAPArgumentSlots);
	// "invalid vector<T> subscript" beyond the slots.
	VSOAPArgument& GetArgument(ulmo::sLONG inIndex);
};

class VSOAPContext : public VSOAPRequestContext, private ulmo::IXMLSaxEvents {
public:
	enum EErrorState : ulmo::sLONG { kNoError = 0, kXMLError = 1, kUnsupported = 2 };

	VSOAPContext() = default;
	~VSOAPContext() override = default;

	// Runs the scan over the bytes; the context records what it found. inRefuseDocumentType:
	// a document type declaration is a fatal error (SOAP forbids them).
	void Parse(const void* inBytes, size_t inLength, bool inRefuseDocumentType = true);

	void SetSOAPVersion(ulmo::sLONG inVersion) { fSOAPVersion = inVersion; }
	ulmo::sLONG GetSOAPVersion() const { return fSOAPVersion; }
	bool IsSOAP12() const { return fSOAPVersion == 1; }

	// Both texts non-empty, else nothing changes.
	void SetFault(const ulmo::VString& inCode, const ulmo::VString& inString);
	// 1 gives the client kind, any other number the server kind; an empty text changes nothing.
	void SetFaultKind(ulmo::sLONG inKind, const ulmo::VString& inString);
	const ulmo::VString& GetFaultCodeToSend() const { return fFaultCodeToSend; }
	const ulmo::VString& GetFaultStringToSend() const { return fFaultStringToSend; }

	const ulmo::VString& GetMethodName() const { return fMethodName; }
	// A document-style call of a method without inputs has an empty body: its SOAP action
	// ("service#method") names the method.
	void NameMethodBySOAPAction(const ulmo::VString& inAction);
	const ulmo::VString& GetMethodNamespace() const { return fMethodNamespace; }
	ulmo::sLONG GetErrorState() const { return fErrorState; }
	const StStringBuffer& GetErrorText() const { return fErrorText; }
	ulmo::sLONG GetArgumentCount() const { return fArgumentCount; }
	VSOAPArgument& GetArgument(ulmo::sLONG inIndex) { return fResult.GetArgument(inIndex); }
	const VSOAPParsingResult& GetResult() const { return fResult; }
	// Raw XML arguments met: slot index to the qualified name of their element.
	const std::map<ulmo::sLONG, ulmo::VString>& GetComplexArguments() const { return fComplexArguments; }
	// The second pass, for the raw XML arguments the scan met (run when there are some and no
	// error is recorded): over a DOM of the same bytes, each one's element becomes its value,
	// as XML text (kind 36) or as a reference into inContext's XML documents (kind 37: the
	// document stays there); a kind the published method declares for the input decides, any
	// other kind empties the value. A parse error is recorded like the scan's.
	void ParseComplexArguments(const void* inBytes, size_t inLength, VDBLanguageContext* inContext);
	// Entity references the reader reported (none for a message it refused).
	ulmo::sLONG GetEntityEventCount() const { return fEntityEvents; }

	// The published method of the call, and the request's headers the method may read.
	void SetPublishedMethod(const std::shared_ptr<const VProcInfoCell>& inCell) { fPublishedMethod = inCell; }
	const std::shared_ptr<const VProcInfoCell>& GetPublishedMethod() const { return fPublishedMethod; }
	void SetRequestHeaders(const ulmo::VString& inSOAPAction, const ulmo::VString& inContentType)
	{
		fSOAPActionHeader = inSOAPAction;
		fContentTypeHeader = inContentType;
	}
	const ulmo::VString& GetSOAPActionHeader() const { return fSOAPActionHeader; }
	const ulmo::VString& GetContentTypeHeader() const { return fContentTypeHeader; }

private:
	enum EState : ulmo::sLONG {
		kOutside = 0,
		kInEnvelope = 1,
		kInHeader = 2,
		kInBody = 3,
		kInFault = 4,
		kInFaultCode = 5,
		kInFaultCodeValue = 6,
		kInFaultString = 7,
		kInMethod = 8,
		kInArgument = 9,
		kInReferenced = 10,
		kInReferencedChild = 11,
		kInArgumentChild = 12,
		kInXMLArgument = 15
	};
	using Declarations = std::vector<std::pair<ulmo::VString, ulmo::VString>>;

	// The events of the reader.
	void XmlDeclaration(const ulmo::VString&, const ulmo::VString&, const ulmo::VString&) override {}
	void Comment(const ulmo::VString&) override {}
	void ProcessingInstruction(const ulmo::VString&, const ulmo::VString&) override {}
	void StartElement(const ulmo::VString& inLocalName, const ulmo::VString& inPrefix, const std::vector<ulmo::VString>& inNames, const std::vector<ulmo::VString>& inValues, bool inEmpty) override;
	void EndElement(const ulmo::VString& inLocalName, const ulmo::VString& inPrefix) override;
	void Characters(const ulmo::UniChar* inChars, size_t inLength, bool inCData) override;
	void EndEntityReference(const ulmo::VString&, const ulmo::VString&, const ulmo::VString&) override { ++fEntityEvents; }
	void EndDocument() override {}
	void Problem(int32_t inSeverity, const ulmo::VString& inMessage, uint64_t inLine, uint64_t inColumn) override;

	void ElementStarted(const ulmo::VString& inURI, const ulmo::VString& inLocalName, const ulmo::VString& inQName, const std::vector<ulmo::VString>& inNames, const std::vector<ulmo::VString>& inValues);
	void ElementEnded(const ulmo::VString& inURI, const ulmo::VString& inLocalName, const ulmo::VString& inQName);
	ulmo::VString NamespaceOf(const ulmo::VString& inPrefix) const;
	const char* EnvelopeNamespace() const;
	void MakeArray(VSOAPArgument& ioSlot, const ulmo::VString& inDeclaredSize);
	void NextArgument();
	// The kind the published method of the message declares for an input, 5 without one.
	ulmo::uBYTE DeclaredInputKind(const ulmo::VString& inArgument) const;
	void RecordUnsupported(const char* inMessage);

	StStringBuffer fErrorText;
	ulmo::VString fMethodName;
	ulmo::VString fMethodNamespace;
	VSOAPParsingResult fResult;
	ulmo::VString fSavedElementName;
	ulmo::VString fArgumentElementName; // qualified name of the argument being read
	std::map<ulmo::sLONG, ulmo::VString> fComplexArguments;
	bool fOverflow = false;
	ulmo::sLONG fSOAPVersion = 0;
	std::shared_ptr<const VProcInfoCell> fPublishedMethod;
	ulmo::sLONG fErrorState = kNoError;
	ulmo::VString fFaultStringToSend;
	ulmo::VString fFaultCodeToSend;
	ulmo::sLONG fState = kOutside;
	ulmo::sLONG fCurrentArgument = 0;
	ulmo::sLONG fArgumentCount = 0;
	ulmo::sLONG fCurrentItem = 0;
	// Reference entry N belongs to slot N: the slot's name and the id it refers to.
	std::vector<std::pair<ulmo::VString, ulmo::VString>> fReferences = std::vector<std::pair<ulmo::VString, ulmo::VString>>(kSOAPArgumentSlots);
	// The namespace declarations in scope, one entry per open element.
	std::vector<Declarations> fScopes;
	// Pre-made array items are bounded by what the message's bytes can hold.
	size_t fMessageLength = 0;
	ulmo::sLONG fEntityEvents = 0;
	ulmo::VString fSOAPActionHeader;
	ulmo::VString fContentTypeHeader;
};

// A new context for the message, parsed.
ulmo::VRefPtr<VSOAPContext> ParseSOAPMessage(const void* inBytes, size_t inLength);
