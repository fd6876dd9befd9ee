#include "platform/wire/http/VHTTPResponse.h"

#include "platform/wire/http/HTTPDigest.h"

#include "platform/base/VTextConverters.h"
#include "platform/wire/http/HTTPErrors.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

namespace ulmo {

namespace {

VString ExchangeText(std::string_view inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

// A target in absolute form ("http://host:port/path?query", RFC 9112 section 3.2.2, which a
// server must accept) as the origin form it names ("/path?query", "/" for an empty path) and
// its authority, which stands for the Host field. False for any other form.
bool SplitAbsoluteTarget(std::string_view inTarget, std::string& outOrigin, std::string& outAuthority)
{
	const size_t scheme = inTarget.find("://");
	if (scheme == std::string_view::npos || !(EqualsNoCase(inTarget.substr(0, scheme), "http") || EqualsNoCase(inTarget.substr(0, scheme), "https")))
		return false;
	const std::string_view rest = inTarget.substr(scheme + 3);
	const size_t end = rest.find_first_of("/?#");
	std::string_view authority = rest.substr(0, end);
	// User information has no place in a request; the host follows it.
	if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
		authority = authority.substr(at + 1);
	if (authority.empty())
		return false;
	std::string_view tail = end == std::string_view::npos ? std::string_view() : rest.substr(end);
	tail = tail.substr(0, tail.find('#'));
	outOrigin = tail.empty() || tail.front() != '/' ? "/" + std::string(tail) : std::string(tail);
	outAuthority = std::string(authority);
	return true;
}

// host [":" port]: a host named, or an IPv6 literal in its brackets, and a port of digits (none
// for the scheme's default) up to 65535.
bool IsWellFormedAuthority(std::string_view inAuthority, bool inPortRequired)
{
	std::string_view port;
	if (!inAuthority.empty() && inAuthority.front() == '[') {
		const size_t close = inAuthority.find(']');
		if (close == std::string_view::npos || close == 1)
			return false;
		const std::string_view after = inAuthority.substr(close + 1);
		if (!after.empty() && after.front() != ':')
			return false;
		if (!after.empty())
			port = after.substr(1);
		else if (inPortRequired)
			return false;
	} else {
		const size_t colon = inAuthority.rfind(':');
		const std::string_view host = inAuthority.substr(0, colon);
		if (host.empty() || host.find_first_of("[]:") != std::string_view::npos)
			return false;
		if (colon != std::string_view::npos)
			port = inAuthority.substr(colon + 1);
		else if (inPortRequired)
			return false;
	}
	if (inPortRequired && port.empty())
		return false;
	unsigned long value = 0;
	for (const char c : port) {
		if (c < '0' || c > '9')
			return false;
		value = value * 10 + unsigned(c - '0');
		if (value > 65535)
			return false;
	}
	return true;
}

} // namespace

bool IsWellFormedRequestTarget(std::string_view inMethod, std::string_view inTarget)
{
	if (inTarget.empty())
		return false;
	if (inTarget == "*")
		return inMethod == "OPTIONS";
	if (inTarget.front() == '/')
		return true;
	if (inMethod == "CONNECT")
		return IsWellFormedAuthority(inTarget, true);
	// scheme ":" ..., the scheme a letter and then letters, digits, "+", "-" or ".".
	const size_t colon = inTarget.find(':');
	if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(inTarget.front())))
		return false;
	const std::string_view scheme = inTarget.substr(0, colon);
	for (const char c : scheme)
		if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
			return false;
	if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
		return true;
	// An "http" URI has an authority and its host is never empty (RFC 9110 section 4.2.1).
	const std::string_view rest = inTarget.substr(colon + 1);
	if (rest.substr(0, 2) != "//")
		return false;
	std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
	if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
		authority = authority.substr(at + 1);
	return IsWellFormedAuthority(authority, false);
}

const char* GetHTTPStatusText(sLONG inStatus)
{
	switch (inStatus) {
		case 200: return "OK";
		case 201: return "Created";
		case 204: return "No Content";
		case 301: return "Moved Permanently";
		case 302: return "Found";
		case 303: return "See Other";
		case 304: return "Not Modified";
		case 307: return "Temporary Redirect";
		case 400: return "Bad Request";
		case 401: return "Unauthorized";
		case 403: return "Forbidden";
		case 404: return "Not Found";
		case 405: return "Method Not Allowed";
		case 413: return "Payload Too Large";
		case 500: return "Internal Server Error";
		case 501: return "Not Implemented";
		case 503: return "Service Unavailable";
		default: return "";
	}
}

std::string FormatHTTPDate(std::time_t inTime)
{
	// Every answer asks for the time of now, most often the second before: kept per thread.
	thread_local std::time_t lastTime = -1;
	thread_local std::string lastText;
	if (inTime == lastTime)
		return lastText;
	std::tm parts {};
	gmtime_r(&inTime, &parts);
	// The English names whatever the process's locale.
	static constexpr const char* kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
	static constexpr const char* kMonths[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
	char text[64];
	std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[unsigned(parts.tm_wday) % 7], parts.tm_mday, kMonths[unsigned(parts.tm_mon) % 12], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
	lastTime = inTime;
	lastText = text;
	return lastText;
}

void VHTTPAuthenticationInfos::FromAuthorizationHeader(const std::string& inValue)
{
	std::string_view value = TrimSpaces(inValue);
	if (BeginsWithNoCase(value, "Basic ")) {
		VString encoded = ExchangeText(TrimSpaces(value.substr(6)));
		std::vector<uBYTE> bytes;
		if (!encoded.DecodeBase64(bytes))
			return;
		std::string pair(bytes.begin(), bytes.end());
		size_t colon = pair.find(':');
		if (colon == std::string::npos)
			return;
		fMethod = kAuthBasic;
		fUserName = ExchangeText(std::string_view(pair).substr(0, colon));
		fPassword = ExchangeText(std::string_view(pair).substr(colon + 1));
	} else if (BeginsWithNoCase(value, "Digest ")) {
		fMethod = kAuthDigest;
		// Digest parameters are separated by commas.
		std::string params(value.substr(7));
		for (char& c : params)
			if (c == ',')
				c = ';';
		std::string user;
		if (GetHeaderParameter(";" + params, "username", user))
			fUserName = ExchangeText(user);
	}
}

VHTTPRequest::VHTTPRequest(const std::string& inMethod, const std::string& inTarget, sLONG inVersion, VHTTPHeader&& inHeaders, std::string&& inBody)
	: fMethod(ExchangeText(inMethod))
	, fVersion(inVersion)
	, fHeaders(std::move(inHeaders))
	, fBody(std::move(inBody))
{
	// An absolute target is served as its origin form, its host standing for the Host field
	// received.
	std::string origin, authority;
	const bool absolute = SplitAbsoluteTarget(inTarget, origin, authority);
	const std::string& target = absolute ? origin : inTarget;
	fURL = ExchangeText(target);
	size_t question = target.find('?');
	fPath = ExchangeText(std::string_view(target).substr(0, question));
	if (question != std::string::npos)
		fQuery = ExchangeText(std::string_view(target).substr(question + 1));
	std::string version = inVersion == 10 ? "HTTP/1.0" : "HTTP/1.1";
	fVersionText = ExchangeText(version);
	fRequestLine = ExchangeText(inMethod + " " + inTarget + " " + version);
	std::string value;
	if (absolute)
		(void)fHeaders.SetHeaderValue("Host", authority, true);
	if (fHeaders.GetHeaderValue("Host", value))
		fHost = ExchangeText(value);
	if (fHeaders.GetHeaderValue("Authorization", value))
		fAuth.FromAuthorizationHeader(value);
}

void VHTTPRequest::SetEndPoints(const VString& inLocalIP, const VString& inPeerIP, const VUUID& inClientUUID)
{
	fLocalIP = inLocalIP;
	fPeerIP = inPeerIP;
	fClientUUID = inClientUUID;
}

void VHTTPRequest::GetContentType(VString& outMediaType, CharSet& outCharSet) const
{
	outMediaType.Clear();
	outCharSet = CharSet(0);
	std::string value;
	if (!fHeaders.GetHeaderValue("Content-Type", value))
		return;
	outMediaType = ExchangeText(TrimSpaces(std::string_view(value).substr(0, value.find(';'))));
	std::string charset;
	if (GetHeaderParameter(value, "charset", charset))
		outCharSet = VTextConverters::GetCharSetFromName(ExchangeText(charset));
}

const VMIMEMessage* VHTTPRequest::GetFormParts() const
{
	std::call_once(fPartsOnce, [this] {
		fParts.Adopt(new VMIMEMessage);
		std::string type;
		fHeaders.GetHeaderValue("Content-Type", type);
		(void)fParts->Load(type, fBody);
	});
	return fParts.Get();
}

bool VHTTPRequest::GetCookie(const VString& inName, VString& outValue) const
{
	const std::string name = inName.ToUTF8();
	for (const VHTTPHeader::Field& field : fHeaders.GetFields()) {
		if (!EqualsNoCase(field.first, "Cookie"))
			continue;
		std::string_view rest = field.second;
		while (!rest.empty()) {
			size_t end = rest.find(';');
			std::string_view item = TrimSpaces(rest.substr(0, end));
			rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
			size_t equal = item.find('=');
			if (equal != std::string_view::npos && item.substr(0, equal) == name) {
				outValue = ExchangeText(item.substr(equal + 1));
				return true;
			}
		}
	}
	return false;
}

VHTTPResponse::VHTTPResponse(std::unique_ptr<VHTTPRequest> inRequest, IVirtualHost* inHost)
	: fRequest(std::move(inRequest))
	, fHost(inHost)
{}

bool VHTTPResponse::SetResponseHeader(const VString& inName, const VString& inValue, bool inReplace)
{
	return fHeaders.SetHeaderValue(inName.ToUTF8(), inValue.ToUTF8(), inReplace);
}

void VHTTPResponse::SetResponseBody(const void* inBytes, VSize inSize)
{
	if (inBytes && inSize > 0)
		fBody.assign(static_cast<const char*>(inBytes), inSize);
	else
		fBody.clear();
}

void VHTTPResponse::SetContentTypeHeader(const VString& inMediaType, CharSet inCharSet)
{
	std::string value = inMediaType.ToUTF8();
	VString name;
	if (inCharSet != 0 && VTextConverters::GetNameFromCharSet(inCharSet, name))
		value += "; charset=" + name.ToUTF8();
	(void)fHeaders.SetHeaderValue("Content-Type", value, true);
}

bool VHTTPResponse::GetContentTypeHeader(VString& outMediaType, CharSet& outCharSet) const
{
	std::string value;
	outCharSet = CharSet(0);
	if (!fHeaders.GetHeaderValue("Content-Type", value))
		return false;
	outMediaType = ExchangeText(TrimSpaces(std::string_view(value).substr(0, value.find(';'))));
	std::string charset;
	if (GetHeaderParameter(value, "charset", charset))
		outCharSet = VTextConverters::GetCharSetFromName(ExchangeText(charset));
	return true;
}

void VHTTPResponse::SetExpiresNow()
{
	(void)fHeaders.SetHeaderValue("Expires", FormatHTTPDate(std::time(nullptr)), true);
}

void VHTTPResponse::AllowCompression(bool inAllow, sLONG inMinSize, sLONG inMaxSize)
{
	fCompressionAllowed = inAllow;
	fCompressionMin = inMinSize;
	fCompressionMax = inMaxSize;
}

void VHTTPResponse::AddAuthenticationChallenge(sLONG inMethod, const VString& inRealm)
{
	std::string realm = inRealm.ToUTF8();
	std::string quoted;
	for (char c : realm)
		if (c != '"' && c != '\\')
			quoted += c;
	if (inMethod == IHTTPAuthenticationInfos::kAuthDigest) {
		(void)fHeaders.SetHeaderValue("WWW-Authenticate", "Digest realm=\"" + quoted + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + MakeChallengeNonce() + "\"", true);
	} else {
		(void)fHeaders.SetHeaderValue("WWW-Authenticate", "Basic realm=\"" + quoted + "\"", true);
	}
}

namespace {

// RFC 6265 cookie-octets (also used for the name, which additionally excludes "=").
bool IsCookieText(std::string_view inText, bool inName)
{
	for (unsigned char c : inText) {
		if (c <= 0x20 || c >= 0x7F || c == '"' || c == ',' || c == ';' || c == '\\')
			return false;
		if (inName && (c == '=' || c == '(' || c == ')' || c == '<' || c == '>' || c == '@' || c == ':' || c == '/' || c == '[' || c == ']' || c == '?' || c == '{' || c == '}'))
			return false;
	}
	return true;
}

bool IsAttributeText(std::string_view inText)
{
	for (unsigned char c : inText)
		if (c < 0x20 || c == 0x7F || c == ';')
			return false;
	return true;
}

} // namespace

bool VHTTPResponse::AddCookie(const VString& inName, const VString& inValue, const VString&, const VString& inDomain, const VString& inPath, bool inSecure, bool inHTTPOnly, sLONG inMaxAge, bool inBrowserFlag)
{
	const std::string name = inName.ToUTF8(), value = inValue.ToUTF8();
	if (name.empty() || !IsCookieText(name, true) || !IsCookieText(value, false))
		return false;
	std::string cookie = name + "=" + value;
	if (const std::string domain = inDomain.ToUTF8(); !domain.empty() && IsAttributeText(domain))
		cookie += "; Domain=" + domain;
	const std::string path = inPath.ToUTF8();
	cookie += "; Path=" + (path.empty() || !IsAttributeText(path) ? std::string("/") : path);
	if (inMaxAge >= 0) {
		cookie += "; Max-Age=" + std::to_string(inMaxAge);
		if (inBrowserFlag)
			cookie += "; Expires=" + FormatHTTPDate(inMaxAge == 0 ? std::time_t(0) : std::time(nullptr) + inMaxAge);
	}
	if (inHTTPOnly)
		cookie += "; HttpOnly";
	if (inSecure || IsSecure())
		cookie += "; Secure";
	cookie += "; SameSite=Lax";
	return fHeaders.SetHeaderValue("Set-Cookie", cookie, false);
}

bool VHTTPResponse::HasCookie(const VString& inName) const
{
	const std::string prefix = inName.ToUTF8() + "=";
	for (const VHTTPHeader::Field& field : fHeaders.GetFields())
		if (EqualsNoCase(field.first, "Set-Cookie") && TrimSpaces(field.second).substr(0, prefix.size()) == prefix)
			return true;
	return false;
}

void VHTTPResponse::ReplyWithStatusCode(sLONG inStatus)
{
	fStatus = inStatus;
	fBody.clear();
	fFinal = true;
}

void VHTTPResponse::ReplyWithError(VError inError)
{
	fStatus = HTTPStatusOfError(inError);
	fBody.clear();
	fHeaders.RemoveHeader("Content-Type");
	fHeaders.RemoveHeader("Content-Encoding");
}

VError VHTTPResponse::SendRawData(const void* inBytes, VSize inSize, bool inChunk)
{
	if (!fStreaming)
		fBody.clear();
	if (inBytes && inSize > 0)
		fBody.append(static_cast<const char*>(inBytes), inSize);
	fStreaming = inChunk;
	fFinal = true;
	if (fStatus == 0)
		fStatus = 200;
	return VE_OK;
}

VError VHTTPResponse::SendFile(const std::string& inNativePath)
{
	std::ifstream file(inNativePath, std::ios::binary);
	if (!file)
		return VE_HTTP_NOT_FOUND;
	std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	if (file.bad())
		return VE_HTTP_INTERNAL_ERROR;
	fBody = std::move(bytes);
	if (fStatus == 0)
		fStatus = 200;
	return VE_OK;
}

} // namespace ulmo
