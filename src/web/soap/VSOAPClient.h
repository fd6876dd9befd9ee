#pragma once

// The SOAP client of a language process: parameters, credentials and options gathered by the
// commands, one call to a web service (SOAP 1.1 or 1.2, encoded arguments or raw XML, the
// answer read into results or kept as XML), then the results and the outcome read back.
// One client per root language context; its HTTP client is its own, kept between calls to
// one host while the keep-alive setting holds. The exchange runs on the HTTP client's
// transfer thread while the calling process waits (a cooperative one yields meanwhile).

#include "language/context/LanguageServices.h"
#include "language/registry/CommandCallBlock.h"
#include "platform/base/VString.h"
#include "platform/wire/client/VAuthInfos.h"
#include "web/soap/SOAPConversions.h"
#include "web/soap/StStringBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace ulmo {
class VHTTPClient;
}
class VDBLanguageContext;
class VXMLMgr;

// A parameter of the next call or a result of the last one.
struct SOAPArgumentNode {
	ulmo::VString fName;
	ulmo::VString fTypeName; // written after "xsd:" when fHasTypeName
	bool fHasTypeName = false;
	ulmo::uBYTE fKind = 0;
	bool fArray = false;
	SOAPTextOrBlob fValue; // a single value
	std::vector<ulmo::VString> fItems; // an array's item texts
};
using SOAPArgumentList = std::vector<SOAPArgumentNode>;

// The error numbers of the client (the message numbers of localized list 94 go with them).
enum ESOAPClientError : ulmo::sLONG {
	kSOAPClientFault = 9910,
	kSOAPClientAnswerUnreadable = 9911,
	kSOAPClientBadAnswer = 9912,
	kSOAPClientNotSent = 9913,
	kSOAPClientValue = 9914
};

class VSOAPClient : public VSOAPClientObject {
public:
	// Results kept from one answer, at most.
	static constexpr size_t kMostResults = 100;
	static constexpr ulmo::sLONG kDefaultTimeout = 180;

	VSOAPClient();
	~VSOAPClient() override;

	// The client of the context's root (retained), made and attached at first use; null
	// without a context.
	static ulmo::VRefPtr<VSOAPClient> GetOrCreateSOAPClient(VDBLanguageContext* inContext);

	// Parameter inNumber of the command, a variable or a method parameter, by its value: 0
	// added, 1 nothing added (an expression, a value that cannot be read).
	ulmo::sLONG AddParameter(CommandCallBlock& ioBlock, const ulmo::VString& inName, int32_t inNumber, const ulmo::VString* inTypeName);
	// The kind and the value (or the array's item texts) of the command's parameter inNumber;
	// false for an expression or a value that cannot be read.
	bool BuildParameterNode(CommandCallBlock& ioBlock, int32_t inNumber, SOAPArgumentNode& ioNode);
	// A parameter made by the caller (the envelope tests, and AddParameter).
	void AppendParameter(SOAPArgumentNode&& inNode) { fParameters.push_back(std::move(inNode)); }
	void SetCredentials(const ulmo::VString& inUser, const ulmo::VString& inPassword, ulmo::sLONG inMethod, bool inProxy);
	// A header entry: the text of an XML element reference.
	void AddSOAPHeader(const ulmo::VString& inReference);
	void SetTimeout(ulmo::sLONG inSeconds) { fTimeout = inSeconds; }
	void SetSOAPVersion(ulmo::uLONG inVersion) { fSOAPVersion = inVersion; }
	ulmo::uLONG GetSOAPVersion() const { return fSOAPVersion; }
	void SetShowDialog(bool inShow) { fShowDialog = inShow; }
	void SetResetCredentials(bool inReset) { fResetCredentials = inReset; }
	void SetCompression(bool inCompress) { fCompression = inCompress; }
	void SetMode(ulmo::sLONG inMode) { fMode = inMode >= 1 && inMode <= 3 ? inMode : 0; }

	// The call: 0, else nonzero with the error recorded (GetInfo). Parameters and header
	// entries are consumed whatever the outcome.
	ulmo::sLONG Call(VDBLanguageContext* inContext, const ulmo::VString& inURL, const ulmo::VString& inSOAPAction, const ulmo::VString& inMethodName, const ulmo::VString& inNamespace, ulmo::sLONG inMode, bool inKeepAlive);
	// The request body of the parameters and header entries as they stand (inManager resolves
	// XML element references; null resolves none).
	void WriteRequestEnvelope(StStringBuffer& ioBuffer, const ulmo::VString& inMethodName, const ulmo::VString& inNamespace, VXMLMgr* inManager);

	// The result named inName (any letter case of A-Z; the first one without a name) into
	// the command's parameter inTarget; with inRelease the results are let go afterwards.
	void GetResult(CommandCallBlock& ioBlock, int32_t inTarget, const ulmo::VString* inName, bool inRelease);
	// 0 the error number, 1 the error text (the fault string after a fault), 2 the HTTP
	// status, 3 the fault's kind name; true when the text is not empty.
	bool GetInfo(ulmo::sLONG inNumber, ulmo::VString& outText) const;
	ulmo::VString GetRawAnswer() const { return fRawAnswer.ToVString(); }

	bool GetSuccess() const { return fSuccess; }
	ulmo::sLONG GetErrorNumber() const { return fErrorNumber; }
	const ulmo::VString& GetErrorText() const { return fErrorText; }
	const SOAPArgumentList& GetResults() const { return fResults; }
	ulmo::sLONG GetHTTPStatus() const { return fHTTPStatus; }
	// Whether an HTTP client is kept for the next call.
	bool HasKeptHTTPClient() const { return fHTTPClient != nullptr; }

	void ResetError();
	void ClearResults();
	// The credentials set and those kept from earlier calls, of the server and of the proxy.
	void ClearCredentials();
	void ClearSOAPHeaders() { fHeaders.reset(); }

private:
	// Pushes the error with item inMessage of list 94 and the detail; the error text gets
	// the same (the location alone for message 6).
	void ReportError(ulmo::sLONG inNumber, ulmo::sLONG inMessage, const ulmo::VString& inDetail);
	// Steps of the call: its HTTP client (kept or made), the preparation (1 on failure), the
	// answer read.
	ulmo::VHTTPClient* PrepareHTTPClient(const ulmo::VString& inURL, const ulmo::VString& inContentType, bool inKeepAlive, std::unique_ptr<ulmo::VHTTPClient>& outOwned);
	ulmo::sLONG PrepareRequest(ulmo::VHTTPClient& ioClient, const ulmo::VString& inSOAPAction, const StStringBuffer& inBody, const ulmo::VString& inContentType);
	ulmo::sLONG ReadAnswer(ulmo::VHTTPClient& ioClient, VDBLanguageContext* inContext);
	void KeepRawAnswer(const std::string& inBody);
	// With the reset-credentials flag off: credentials the HTTP client of an earlier call saved
	// (what the dialog gave among them) serve the next calls.
	void ApplySavedCredentials(ulmo::VHTTPClient& ioClient) const;
	void KeepSavedCredentials(const ulmo::VHTTPClient& inClient);
	void FinishHTTPClient(ulmo::VHTTPClient* inClient, std::unique_ptr<ulmo::VHTTPClient>& ioOwned);
	void WriteEncodedParameter(StStringBuffer& ioBuffer, const SOAPArgumentNode& inNode);
	void WriteRawParameter(StStringBuffer& ioBuffer, const SOAPArgumentNode& inNode, VXMLMgr* inManager);
	// The parameter's type name after "xsd:", 9914 (message 11) recorded for a kind without one.
	ulmo::VString TypeNameOf(const SOAPArgumentNode& inNode);
	// Stores one value into the command's parameter; false on success.
	bool AssignResult(CommandCallBlock& ioBlock, int32_t inTarget, ulmo::uBYTE inKind, const SOAPTextOrBlob& inValue, bool inBase64);
	void AssignArrayResult(CommandCallBlock& ioBlock, int32_t inTarget, const SOAPArgumentNode& inResult);

	SOAPArgumentList fResults;
	ulmo::sLONG fFaultCode = 0;
	ulmo::VString fFaultString;
	bool fHasFaultString = false;
	SOAPArgumentList fParameters;
	ulmo::VAuthInfos fHTTPCredentials;
	ulmo::VAuthInfos fProxyCredentials;
	ulmo::VAuthInfos fSavedHTTPCredentials;
	ulmo::VAuthInfos fSavedProxyCredentials;
	bool fShowDialog = false;
	bool fResetCredentials = true;
	ulmo::sLONG fMode = 0;
	StStringBuffer fRawAnswer;
	ulmo::sLONG fTimeout = kDefaultTimeout;
	ulmo::uLONG fSOAPVersion = 0;
	std::unique_ptr<std::vector<ulmo::VString>> fHeaders;
	ulmo::sLONG fHTTPStatus = 0;
	ulmo::sLONG fErrorNumber = 0;
	ulmo::VString fErrorText;
	bool fSuccess = true;
	bool fCompression = false;
	// The HTTP client kept between calls (the keep-alive setting), with the host and port of
	// the URL it was made for.
	std::unique_ptr<ulmo::VHTTPClient> fHTTPClient;
	ulmo::VString fKeptHost;
	ulmo::sLONG fKeptPort = 0;
};

// Pushes the client's error: the number, item inMessage of localized list 94 as its
// description, that item, " : " and the detail as its text, which is answered.
ulmo::VString PushSOAPClientError(ulmo::sLONG inNumber, ulmo::sLONG inMessage, const ulmo::VString& inDetail);

// What follows an XML declaration: the offset just after the first ">" after the first
// "<?xml" of the bytes, 0 when there is none.
size_t SkipXMLDeclaration(const char* inBytes, size_t inLength);
