#pragma once

// The server's exchange: the request read from a connection and the response the handlers
// make, written back by the server once they are done.

#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VMIMEMessage.h"

#include <memory>
#include <mutex>
#include <string_view>

namespace ulmo {

class VHTTPAuthenticationInfos : public IHTTPAuthenticationInfos {
public:
	sLONG GetAuthenticationMethod() const override { return fMethod; }
	const VString& GetUserName() const override { return fUserName; }
	const VString& GetPassword() const override { return fPassword; }
	// Reads the Authorization field: Basic user and password, Digest user name.
	void FromAuthorizationHeader(const std::string& inValue);

	sLONG fMethod = kAuthNone;
	VString fUserName;
	VString fPassword;
};

class VHTTPRequest : public IHTTPRequest {
public:
	// What the connection read; the URL is split and the credentials are read here.
	VHTTPRequest(const std::string& inMethod, const std::string& inTarget, sLONG inVersion, VHTTPHeader&& inHeaders, std::string&& inBody);

	const VString& GetRequestMethodName() const override { return fMethod; }
	const VString& GetURL() const override { return fURL; }
	const VString& GetURLPath() const override { return fPath; }
	const VString& GetURLQuery() const override { return fQuery; }
	const VString& GetHost() const override { return fHost; }
	const VString& GetHTTPVersionText() const override { return fVersionText; }
	const VString& GetRequestLine() const override { return fRequestLine; }
	const VHTTPHeader& GetHTTPHeaders() const override { return fHeaders; }
	const std::string& GetBody() const override { return fBody; }
	void GetContentType(VString& outMediaType, CharSet& outCharSet) const override;
	const IHTTPAuthenticationInfos& GetAuthenticationInfos() const override { return fAuth; }
	const VMIMEMessage* GetFormParts() const override;
	const VString& GetLocalIP() const override { return fLocalIP; }
	const VString& GetPeerIP() const override { return fPeerIP; }
	const VUUID& GetClientUUID() const override { return fClientUUID; }
	bool GetCookie(const VString& inName, VString& outValue) const override;

	sLONG GetVersion() const { return fVersion; } // 10 or 11
	void SetEndPoints(const VString& inLocalIP, const VString& inPeerIP, const VUUID& inClientUUID);

private:
	VString fMethod, fURL, fPath, fQuery, fHost, fVersionText, fRequestLine;
	sLONG fVersion;
	VHTTPHeader fHeaders;
	std::string fBody;
	VHTTPAuthenticationInfos fAuth;
	VString fLocalIP, fPeerIP;
	VUUID fClientUUID;
	mutable std::once_flag fPartsOnce;
	mutable VRefPtr<VMIMEMessage> fParts;
};

class VHTTPResponse : public IHTTPResponse {
public:
	VHTTPResponse(std::unique_ptr<VHTTPRequest> inRequest, IVirtualHost* inHost);

	const IHTTPRequest& GetRequest() const override { return *fRequest; }
	VHTTPRequest& GetOwnRequest() { return *fRequest; }
	sLONG GetResponseStatus() const override { return fStatus; }
	void SetResponseStatus(sLONG inStatus) override { fStatus = inStatus; }
	VHTTPHeader& GetResponseHeaders() override { return fHeaders; }
	bool SetResponseHeader(const VString& inName, const VString& inValue, bool inReplace = true) override;
	bool IsResponseHeaderSet(const char* inName) const override { return fHeaders.IsHeaderSet(inName); }
	void RemoveResponseHeader(const char* inName) override { fHeaders.RemoveHeader(inName); }
	std::string& GetResponseBody() override { return fBody; }
	void SetResponseBody(const void* inBytes, VSize inSize) override;
	void SetContentTypeHeader(const VString& inMediaType, CharSet inCharSet) override;
	bool GetContentTypeHeader(VString& outMediaType, CharSet& outCharSet) const override;
	void SetExpiresNow() override;
	void AllowCompression(bool inAllow, sLONG inMinSize = -1, sLONG inMaxSize = -1) override;
	void SetCacheable(bool inCacheable) override { fCacheable = inCacheable; }
	void SetHTTPVersion(sLONG inVersion) override { fVersion = inVersion; }
	void AddAuthenticationChallenge(sLONG inMethod, const VString& inRealm) override;
	void SetWantsToCloseConnection(bool inClose) override { fClose = inClose; }
	void ReplyWithStatusCode(sLONG inStatus) override;
	void SetAnswerFinal() override { fFinal = true; }
	bool IsAnswerFinal() const override { return fFinal; }
	VError SendRawData(const void* inBytes, VSize inSize, bool inChunk) override;
	bool IsStreaming() const override { return fStreaming; }
	VError SendFile(const std::string& inNativePath) override;
	bool AddCookie(const VString& inName, const VString& inValue, const VString& inComment, const VString& inDomain, const VString& inPath, bool inSecure, bool inHTTPOnly, sLONG inMaxAge, bool inBrowserFlag) override;
	bool HasCookie(const VString& inName) const override;
	IVirtualHost* GetVirtualHost() const override { return fHost.Get(); }
	bool IsSecure() const override { return fSecure; }

	// --- The server's side
	bool IsCompressionAllowed() const { return fCompressionAllowed; }
	sLONG GetCompressionMinSize() const { return fCompressionMin; }
	sLONG GetCompressionMaxSize() const { return fCompressionMax; }
	bool IsCacheable() const { return fCacheable; }
	bool WantsToCloseConnection() const { return fClose; }
	// 0 (the request's), 1 or 2.
	sLONG GetHTTPVersion() const { return fVersion; }
	// The error's answer: its status, and nothing of the body made so far.
	void ReplyWithError(VError inError);
	// The exchange came over TLS.
	void SetSecure(bool inSecure) { fSecure = inSecure; }

protected:
	~VHTTPResponse() override = default;

private:
	std::unique_ptr<VHTTPRequest> fRequest;
	VRefPtr<IVirtualHost> fHost;
	sLONG fStatus = 0;
	VHTTPHeader fHeaders;
	std::string fBody;
	bool fCompressionAllowed = false;
	sLONG fCompressionMin = -1;
	sLONG fCompressionMax = -1;
	bool fCacheable = true;
	bool fClose = false;
	bool fFinal = false;
	bool fStreaming = false;
	bool fSecure = false;
	sLONG fVersion = 0;
};

// The request target has one of the forms RFC 9112 section 3.2 gives: origin ("/path"),
// absolute ("http://host:port/path", an "http" or "https" one with a host and a port of at
// most 65535), authority ("host:port") for CONNECT only, asterisk ("*") for OPTIONS only.
// A request with any other target is answered 400.
bool IsWellFormedRequestTarget(std::string_view inMethod, std::string_view inTarget);

// "Not Found" for 404 ...; "" for a status without a text.
const char* GetHTTPStatusText(sLONG inStatus);
// The time in RFC 1123 form ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string FormatHTTPDate(std::time_t inTime);

} // namespace ulmo
