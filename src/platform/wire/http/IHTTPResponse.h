#pragma once

// One exchange of the HTTP server: the request as it was read and the response being made.
// Handlers, the language's web commands and the web messages reach both through these
// interfaces; the server owns the object (reference counted) while the exchange lasts.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"
#include "platform/wire/http/VHTTPHeader.h"

#include <string>

namespace ulmo {

class VMIMEMessage;
class IVirtualHost;

// Credentials the request carried.
class IHTTPAuthenticationInfos {
public:
	enum Method : sLONG {
		kAuthNone = 0,
		kAuthBasic = 2,
		kAuthDigest = 3
	};
	virtual ~IHTTPAuthenticationInfos() = default;
	virtual sLONG GetAuthenticationMethod() const = 0;
	virtual const VString& GetUserName() const = 0;
	// Basic: the password sent; Digest: empty (the client sends a response, not a password).
	virtual const VString& GetPassword() const = 0;
};

class IHTTPRequest {
public:
	virtual ~IHTTPRequest() = default;
	virtual const VString& GetRequestMethodName() const = 0;
	// The request target as received ("/a/b?x=1").
	virtual const VString& GetURL() const = 0;
	// The target before "?", not decoded.
	virtual const VString& GetURLPath() const = 0;
	// After "?", not decoded; empty without one.
	virtual const VString& GetURLQuery() const = 0;
	virtual const VString& GetHost() const = 0;
	// "HTTP/1.1".
	virtual const VString& GetHTTPVersionText() const = 0;
	// "GET /a HTTP/1.1".
	virtual const VString& GetRequestLine() const = 0;
	virtual const VHTTPHeader& GetHTTPHeaders() const = 0;
	virtual const std::string& GetBody() const = 0;
	// The media type of the body without parameters, and the charset its Content-Type names
	// (0 when none).
	virtual void GetContentType(VString& outMediaType, CharSet& outCharSet) const = 0;
	virtual const IHTTPAuthenticationInfos& GetAuthenticationInfos() const = 0;
	// The body's form parts, parsed at the first call; an empty message for another body.
	virtual const VMIMEMessage* GetFormParts() const = 0;
	virtual const VString& GetLocalIP() const = 0;
	virtual const VString& GetPeerIP() const = 0;
	// One per connection: the requests of one connection share it.
	virtual const VUUID& GetClientUUID() const = 0;
	// The value of a cookie the request sent; false without one.
	virtual bool GetCookie(const VString& inName, VString& outValue) const = 0;
};

class IHTTPResponse : public IRefCountable {
public:
	virtual const IHTTPRequest& GetRequest() const = 0;

	// 0 until a status is set.
	virtual sLONG GetResponseStatus() const = 0;
	virtual void SetResponseStatus(sLONG inStatus) = 0;
	virtual VHTTPHeader& GetResponseHeaders() = 0;
	// Header fields through the checked setter: false for a name or value holding CR, LF or NUL.
	virtual bool SetResponseHeader(const VString& inName, const VString& inValue, bool inReplace = true) = 0;
	virtual bool IsResponseHeaderSet(const char* inName) const = 0;
	virtual void RemoveResponseHeader(const char* inName) = 0;

	virtual std::string& GetResponseBody() = 0;
	virtual void SetResponseBody(const void* inBytes, VSize inSize) = 0;
	// The Content-Type field from a media type and a charset (0: none written).
	virtual void SetContentTypeHeader(const VString& inMediaType, CharSet inCharSet) = 0;
	// False without a Content-Type field.
	virtual bool GetContentTypeHeader(VString& outMediaType, CharSet& outCharSet) const = 0;
	// Expires (and Cache-Control) so that the answer expires at once.
	virtual void SetExpiresNow() = 0;
	// The answer may be compressed for the client within the size bounds (-1: the project's).
	virtual void AllowCompression(bool inAllow, sLONG inMinSize = -1, sLONG inMaxSize = -1) = 0;
	// Whether the server's page cache may keep the answer.
	virtual void SetCacheable(bool inCacheable) = 0;
	// 1 for HTTP/1.0, 2 for HTTP/1.1.
	virtual void SetHTTPVersion(sLONG inVersion) = 0;
	// A 401 challenge: method 2 Basic, 3 Digest.
	virtual void AddAuthenticationChallenge(sLONG inMethod, const VString& inRealm) = 0;
	virtual void SetWantsToCloseConnection(bool inClose) = 0;
	// Status, an empty body and the status text as the only content.
	virtual void ReplyWithStatusCode(sLONG inStatus) = 0;
	// The answer is complete and is sent as it stands (a redirect, raw data).
	virtual void SetAnswerFinal() = 0;
	virtual bool IsAnswerFinal() const = 0;
	// Raw bytes appended to the body; with inChunk the answer stays open for more.
	[[nodiscard]] virtual VError SendRawData(const void* inBytes, VSize inSize, bool inChunk) = 0;
	// Whether raw chunks were already sent.
	virtual bool IsStreaming() const = 0;
	// The file's bytes as the body: 404 'HTTP' when it cannot be read.
	[[nodiscard]] virtual VError SendFile(const std::string& inNativePath) = 0;

	// A Set-Cookie field. The name and value are written as given when they hold only cookie
	// characters (false otherwise, nothing added); a domain or path with ";" is left out.
	// SameSite=Lax always, Secure when asked or on a TLS exchange; HttpOnly when asked. With
	// inBrowserFlag (an old browser that ignores Max-Age) an Expires date is written as well.
	virtual bool AddCookie(const VString& inName, const VString& inValue, const VString& inComment, const VString& inDomain, const VString& inPath, bool inSecure, bool inHTTPOnly, sLONG inMaxAge, bool inBrowserFlag) = 0;
	// Whether a Set-Cookie field of that name is set.
	virtual bool HasCookie(const VString& inName) const = 0;

	virtual IVirtualHost* GetVirtualHost() const = 0;
	virtual bool IsSecure() const = 0;
};

} // namespace ulmo
