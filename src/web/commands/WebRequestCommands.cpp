// The commands with which a method reads the web request it serves and answers it. The
// request is the exchange the web server attached to the process's language context; outside
// a web call there is none and the commands do nothing.

#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "web/commands/WebRequestCommands.h"

#include "language/datasources/VDataSource.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPHeader.h"
#include "platform/wire/http/VMIMEMessage.h"
#include "web/auth/ContentTypeClasses.h"
#include "web/server/ProcessPageTags.h"
#include "web/server/VWebSettings.h"
#include "web/tags/VQzTagsParser.h"

#include <filesystem>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// Turns command calls into reads and writes on the exchange held by the calling context. The
// reading bodies take the request through this helper, convert its bytes to texts with DecodeText
// and store them in the call's parameters. The sending bodies gather bytes and a type for
// SendWebResponseContent, which settles the charset, runs tags and fills the response, or for
// SendWebRawResponse, which lets ParseRawResponseHead take a status line and headers off the front
// first. The bodies share no state but the response itself, so a header set by one command is
// found there by the next. The table at the end ties command numbers to bodies.
VRefPtr<IHTTPResponse> CurrentWebRequest(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	// RetainWebRequest hands over a reference already counted; false makes the pointer adopt it
	// instead of counting it twice. The request is let go when the caller's pointer leaves scope.
	return VRefPtr<IHTTPResponse>(context ? context->RetainWebRequest() : nullptr, false);
}

std::string EncodeText(const VString& inText, CharSet inCharSet)
{
	if (inText.IsEmpty())
		return {};
	// Room for four bytes a character plus 16 spare, so 10 characters get 56 bytes. ToBlock tells
	// how many it wrote, and the string is cut to that, or the answer would carry trailing zero
	// bytes.
	std::string bytes(size_t(inText.GetLength()) * 4 + 16, '\0');
	VSize written = inText.ToBlock(bytes.data(), bytes.size(), inCharSet);
	bytes.resize(written);
	return bytes;
}

VString DecodeText(const std::string& inBytes, CharSet inCharSet)
{
	VString text;
	// Bytes that do not convert from the given charset are read as UTF-8 instead, so a wrongly
	// declared charset still yields a text. Empty input skips both and gives an empty text.
	if (!inBytes.empty() && !text.FromBlock(inBytes.data(), inBytes.size(), inCharSet))
		text.FromUTF8(inBytes);
	return text;
}

CharSet WebCharSet() { return VWebSettings::Get().GetCharacterSet(); }

// A text array parameter to append to or fill; null after the error was raised.
std::unique_ptr<VDataSource_array_link> TextArrayParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -2, lkTwoDimArray);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source);
	// The reference from GetParamDataSource is given back here, before the kind is checked, so the
	// exits below need no release of their own.
	source->Release();
	// The array kind follows the mode the calling code runs in. ReportDataSourceError returns
	// false when it had an error to report, and callers then see null and must stop.
	int32_t result = array->EnsureArrayKind(IsCommandUnicodeMode(ioBlock) ? lkUnicodeTextArray : lkTextArray);
	if (!ReportDataSourceError(ioBlock.frame, result, lkTwoDimArray))
		return nullptr;
	return array;
}

bool IsBlobParam(CommandCallBlock& ioBlock, int32_t inNumber) { return GetParamKind(ioBlock, inNumber) == lkBlob; }

// Bytes of a text or BLOB parameter; texts in the web character set.
std::string ParamBytes(CommandCallBlock& ioBlock, int32_t inNumber)
{
	if (IsBlobParam(ioBlock, inNumber)) {
		VMemoryBuffer<> buffer;
		// A BLOB that cannot be read gives the same empty string as an empty one; callers cannot
		// tell the two apart.
		if (!GetParamBlobToBuffer(ioBlock, inNumber, buffer))
			return {};
		return std::string(static_cast<const char*>(buffer.GetDataPtr()), buffer.GetDataSize());
	}
	VString text;
	GetParamString(ioBlock, inNumber, text);
	return EncodeText(text, WebCharSet());
}

// "%XX" for what a URL may not hold as it stands: controls, spaces, non-ASCII bytes and the
// characters that would end a header.
std::string EncodeRedirectURL(const std::string& inURL)
{
	static const char* const kHex = "0123456789ABCDEF";
	std::string out;
	// The loop variable is unsigned so that bytes from 0x80 up compare and shift as positive
	// numbers. "é" in UTF-8 is C3 A9: 0xC3 >> 4 is 12, "C", and 0xC3 & 15 is 3, "3", giving
	// "%C3%A9".
	for (unsigned char c : inURL) {
		// "%" is not in the list, so a URL encoded beforehand keeps its escapes: "a%20b" stays as
		// it is, while "a b" becomes "a%20b".
		if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
			out += '%';
			out += kHex[c >> 4];
			out += kHex[c & 15];
		} else {
			out += char(c);
		}
	}
	return out;
}

// --- Reading the request

void GetWebRequestBody(CommandCallBlock& ioBlock)
{
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	if (!request)
		return;
	const std::string& body = request->GetRequest().GetBody();
	// A BLOB gets the body byte for byte, with no charset involved. An empty body writes nothing,
	// so the BLOB keeps what it held.
	if (IsBlobParam(ioBlock, 1)) {
		if (!body.empty())
			(void)SetParamBlobBytes(ioBlock, 1, body.data(), int32_t(body.size()));
		return;
	}
	VString type;
	CharSet charSet = VTC_UNKNOWN;
	request->GetRequest().GetContentType(type, charSet);
	// The charset named in the request's Content-Type comes first; the web character set stands in
	// when none is named or it is not known.
	SetParamString(ioBlock, 1, DecodeText(body, charSet != VTC_UNKNOWN ? charSet : WebCharSet()));
}

void GetWebRequestHeaders(CommandCallBlock& ioBlock)
{
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	// With one parameter the whole head goes into a text: request line, line end, then the header
	// fields. Outside a web call that text is set empty rather than left alone.
	if (ioBlock.count < 2) {
		VString text;
		if (request) {
			const IHTTPRequest& r = request->GetRequest();
			std::string head = r.GetRequestMethodName().ToUTF8() + " " + r.GetURL().ToUTF8() + " " + r.GetHTTPVersionText().ToUTF8() + "\r\n" + r.GetHTTPHeaders().ToString();
			text.FromUTF8(head);
		}
		SetParamString(ioBlock, 1, text);
		return;
	}
	auto names = TextArrayParam(ioBlock, 1);
	// Each array is emptied as soon as it is checked and before the request is tested, so outside
	// a web call both arrays come back empty. A wrong second parameter still leaves the first one
	// emptied.
	if (!names || !ReportDataSourceError(ioBlock.frame, names->Resize(0), lkTwoDimArray))
		return;
	auto values = TextArrayParam(ioBlock, 2);
	if (!values || !ReportDataSourceError(ioBlock.frame, values->Resize(0), lkTwoDimArray) || !request)
		return;
	const IHTTPRequest& r = request->GetRequest();
	// Three made-up names carry the request line, so the real header fields start at element 4.
	// Every name is appended together with its value, which keeps the two arrays matched by index.
	const std::pair<const char*, VString> first[] = { { "X-METHOD", r.GetRequestMethodName() }, { "X-URL", r.GetURL() }, { "X-VERSION", r.GetHTTPVersionText() } };
	for (const auto& [name, value] : first) {
		names->AppendString(VString(name));
		values->AppendString(value);
	}
	for (const VHTTPHeader::Field& field : r.GetHTTPHeaders().GetFields()) {
		VString name, value;
		name.FromUTF8(field.first);
		value.FromUTF8(field.second);
		names->AppendString(name);
		values->AppendString(value);
	}
}

void GetWebFormParts(CommandCallBlock& ioBlock)
{
	auto names = TextArrayParam(ioBlock, 1);
	if (!names)
		return;
	// Unlike in GetWebRequestHeaders, the arrays are not emptied here: the parts are appended
	// after the elements already present.
	auto values = TextArrayParam(ioBlock, 2);
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	if (!values || !request)
		return;
	const VMIMEMessage* parts = request->GetRequest().GetFormParts();
	for (size_t i = 0; parts && i < parts->CountParts(); ++i) {
		const VMIMEMessagePart* part = parts->GetPart(i);
		names->AppendString(part->GetName());
		// A part that is not text still adds an empty value, since leaving it out would shift the
		// later values against their names. Text parts that declare no charset are read as UTF-8
		// here, whereas GetWebFormPart falls back to the web character set.
		if (IsTextLikeContentType(part->GetMediaType()) == kContentTypeTextLike)
			values->AppendString(DecodeText(part->GetData(), part->GetCharSet() != VTC_UNKNOWN ? part->GetCharSet() : VTC_UTF_8));
		else
			values->AppendString(VString());
	}
}

void CountWebFormParts(CommandCallBlock& ioBlock)
{
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	const VMIMEMessage* parts = request ? request->GetRequest().GetFormParts() : nullptr;
	// Gives 0 outside a web call and for a request without form parts. The count is also the
	// highest part number GetWebFormPart accepts.
	SetResultLong(ioBlock, parts ? int32_t(parts->CountParts()) : 0);
}

void GetWebFormPart(CommandCallBlock& ioBlock)
{
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	const VMIMEMessage* parts = request ? request->GetRequest().GetFormParts() : nullptr;
	if (!parts)
		return;
	int32_t number = GetParamLong(ioBlock, 1);
	// Part numbers start at 1 and GetPart's indexes at 0: with 3 parts, 1 to 3 are taken and
	// become 0 to 2. The lower bound must be tested before the subtraction, since 0 would wrap to
	// a huge unsigned index. A number out of range leaves the parameters untouched.
	if (number < 1 || size_t(number) > parts->CountParts())
		return;
	const VMIMEMessagePart* part = parts->GetPart(size_t(number - 1));
	// The kind of the receiving parameter decides: anything but a text gets the raw bytes,
	// whatever the part's type. A text accepts just parts of a text-like type; others raise an
	// error.
	if (!IsTextKind(GetParamKind(ioBlock, 2))) {
		(void)SetParamBlobBytes(ioBlock, 2, part->GetData().data(), int32_t(part->GetData().size()));
	} else if (IsTextLikeContentType(part->GetMediaType()) == kContentTypeTextLike) {
		SetParamString(ioBlock, 2, DecodeText(part->GetData(), part->GetCharSet() != VTC_UNKNOWN ? part->GetCharSet() : WebCharSet()));
	} else {
		RaiseCommandError(kErrorWrongKind, ioBlock);
	}
	// Reached after a kind error too, so the caller still learns the part's name and, when
	// parameters 4 and 5 are given, its media type and file name.
	SetParamString(ioBlock, 3, part->GetName());
	if (ioBlock.count > 3) {
		SetParamString(ioBlock, 4, part->GetMediaType());
		if (ioBlock.count > 4)
			SetParamString(ioBlock, 5, part->GetFileName());
	}
}

void IsWebRequestSecure(CommandCallBlock& ioBlock)
{
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	SetResultBoolean(ioBlock, request && request->IsSecure());
}

// --- Answering the request

void SendWebBlob(CommandCallBlock& ioBlock)
{
	VString type;
	if (ioBlock.count >= 2)
		GetParamString(ioBlock, 2, type);
	if (ioBlock.count == 3)
		(void)GetParamBoolean(ioBlock, 3); // read, without effect
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	if (IsBlobParam(ioBlock, 1) && request) {
		std::string bytes = ParamBytes(ioBlock, 1);
		// The charset of a BLOB's bytes is not known here, so VTC_UNKNOWN leaves it to
		// SendWebResponseContent to look for one on the response or in the type. A parameter that
		// is not a BLOB sends nothing.
		SendWebResponseContent(GetCommandContext(ioBlock), request.Get(), bytes.data(), bytes.size(), type, VTC_UNKNOWN, true);
	}
	SetSuccessFlag(ioBlock, 0);
}

void SendWebText(CommandCallBlock& ioBlock)
{
	VString text, type;
	GetParamString(ioBlock, 1, text);
	if (ioBlock.count >= 2)
		GetParamString(ioBlock, 2, type);
	// Covers both a missing type and one given as an empty text.
	if (type.IsEmpty())
		type = VString("text/html");
	if (VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock)) {
		// The same charset encodes the text and is passed on for the Content-Type, so that the
		// bytes and the charset announced for them agree.
		CharSet charSet = WebCharSet();
		std::string bytes = EncodeText(text, charSet);
		SendWebResponseContent(GetCommandContext(ioBlock), request.Get(), bytes.data(), bytes.size(), type, charSet, true);
	}
	SetSuccessFlag(ioBlock, 0);
}

void SendWebFile(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	if (!request)
		return;
	IVirtualHost* host = request->GetVirtualHost();
	// Without a virtual host there is no web folder to resolve against; the client gets a 404 and
	// the success flag stays 0. Past this point the flag is 1, even when the answer turns out to
	// be an error status.
	if (!host) {
		request->ReplyWithStatusCode(404);
		return;
	}
	SetSuccessFlag(ioBlock, 1);
	VString path;
	GetParamString(ioBlock, 1, path);
	std::string text = path.ToUTF8();
	std::string file;
	// Starts as not found so that a path the host refuses to resolve, which skips the sending
	// block below, is answered with 404.
	VError err = VE_HTTP_NOT_FOUND;
	bool valid = false;
	// A path that starts with "/" and exists on disk is taken as a file path as it stands.
	// Everything else is a document path: "docs/a.html" becomes "/docs/a.html" and goes to the
	// host, and so does "/logo.png" when the disk has no such file at its root.
	if (text.empty() || text.front() != '/' || !std::filesystem::exists(text)) {
		// A document path relative to the web folder, checked to stay inside it.
		if (text.empty() || text.front() != '/')
			text.insert(text.begin(), '/');
		VString urlPath;
		urlPath.FromUTF8(text);
		valid = host->ResolveURLPath(urlPath, file);
	} else {
		file = text;
		valid = true;
	}
	if (valid) {
		VString extension, type;
		extension.FromUTF8(std::filesystem::path(file).extension().string());
		bool tagProcessed = false;
		// The extension is looked up with its dot, as in ".html". The same call tells whether the
		// type is run through the tag parser, which is why the flag starts as false.
		GetHTTPServerComponent()->GetMIMETypeFromExtension(extension, type, nullptr, &tagProcessed);
		request->SetContentTypeHeader(type, VTC_UNKNOWN);
		std::error_code ec;
		// Passing an error code makes the test return false on a failure rather than throw. A
		// folder is not a regular file and so ends as 404.
		err = std::filesystem::is_regular_file(file, ec) ? request->SendFile(file) : VE_HTTP_NOT_FOUND;
		// A page of a tag-processed type is sent through the tag parser.
		if (err == VE_OK && tagProcessed && ProcessPageTags(GetCommandContext(ioBlock), request.Get(), VString(file.c_str()), true, 0) != VE_OK)
			err = VE_HTTP_INTERNAL_ERROR;
	}
	// Any error other than not found becomes a 500, including a tag run that failed after SendFile
	// had succeeded.
	if (err == VE_OK)
		request->SetResponseStatus(200);
	else if (err == VE_HTTP_NOT_FOUND)
		request->ReplyWithStatusCode(404);
	else
		request->ReplyWithStatusCode(500);
}

void SendWebRawData(CommandCallBlock& ioBlock)
{
	// A star as parameter 2 marks the bytes as a chunk of a longer answer, to be followed by more
	// calls.
	bool chunk = IsStarParam(ioBlock, 2);
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	if (!request) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	std::string bytes = ParamBytes(ioBlock, 1);
	SetSuccessFlag(ioBlock, SendWebRawResponse(request.Get(), bytes.data(), bytes.size(), chunk) == VE_OK ? 1 : 0);
}

void RedirectWebClient(CommandCallBlock& ioBlock)
{
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	if (!request)
		return;
	VString url;
	GetParamString(ioBlock, 1, url);
	std::string text = url.ToUTF8();
	// With the star the URL goes out unencoded. An empty URL leaves the response as it was.
	if (!IsStarParam(ioBlock, 2))
		text = EncodeRedirectURL(text);
	if (text.empty())
		return;
	request->SetResponseStatus(302);
	// The Location field refuses a text that would end it (a URL sent as it is, with *).
	if (!request->GetResponseHeaders().SetHeaderValue("Location", text, true))
		request->SetResponseStatus(500);
	// Content placed by earlier commands is dropped so that it does not go out with the redirect,
	// or with the 500 that replaces it.
	request->GetResponseBody().clear();
	request->SetAnswerFinal();
}

void SetWebResponseHeaders(CommandCallBlock& ioBlock)
{
	VRefPtr<IHTTPResponse> request = CurrentWebRequest(ioBlock);
	if (!request)
		return;
	if (ioBlock.count < 2) {
		VString text;
		GetParamString(ioBlock, 1, text);
		// Each field replaces the one of its name, but cookies, which add up.
		VHTTPHeader parsed;
		// Text that does not parse as a header block changes nothing. The last argument says
		// whether to replace: it is false for Set-Cookie alone, so two cookies both stay while a
		// second Cache-Control takes the place of the first.
		if (parsed.FromString(text.ToUTF8()))
			for (const VHTTPHeader::Field& field : parsed.GetFields())
				(void)request->GetResponseHeaders().SetHeaderValue(field.first, field.second, !EqualsNoCase(field.first, "Set-Cookie"));
		return;
	}
	auto names = TextArrayParam(ioBlock, 1);
	if (!names)
		return;
	auto values = TextArrayParam(ioBlock, 2);
	if (!values)
		return;
	int32_t count = names->GetArraySize();
	// The sizes are compared before the first field is written, so a mismatch raises the error
	// with the response's headers unchanged.
	if (count != values->GetArraySize()) {
		RaiseCommandError(kErrorArraySizesDiffer, ioBlock);
		return;
	}
	for (int32_t i = 1; i <= count; ++i) {
		VString name, value;
		(void)names->GetElementString(i, name);
		(void)values->GetElementString(i, value);
		// Pairs with an empty name or value are passed over; an empty value therefore does not
		// remove a header set earlier.
		if (name.IsEmpty() || value.IsEmpty())
			continue;
		bool cookie = EqualsNoCase(name.ToUTF8(), "SET-COOKIE");
		(void)request->GetResponseHeaders().SetHeaderValue(name.ToUTF8(), value.ToUTF8(), !cookie);
	}
}

void RaiseObsoleteCommandError(CommandCallBlock& ioBlock)
{
	RaiseCommandError(kErrorUnknownCommand, ioBlock);
	// Of the numbers routed here, 657 alone also gets a result, false, besides the error.
	if (ioBlock.commandNumber == 657)
		SetResultBoolean(ioBlock, false);
}

} // namespace

// Works in a fixed order: media type, charset, tag run, body, and last the headers. The later
// steps need the earlier ones, as the tag run needs a charset to decode with and the lookups need
// a bare media type.
void SendWebResponseContent(VDBLanguageContext* inContext, IHTTPResponse* inResponse, const void* inBytes, VSize inLength, const VString& inType, CharSet inCharSet, bool inProcessTags)
{
	if (!inResponse)
		return;
	IHTTPServerComponent* component = GetHTTPServerComponent();
	std::string type = inType.ToUTF8();
	VString mediaType = inType;
	size_t dot = type.rfind('.');
	// A last dot at position 0 means a file extension: ".jpg" is mapped to its type.
	// "application/vnd.ms-excel" has its dot further in and is kept as the type it is.
	if (dot != std::string::npos && dot == 0)
		component->GetMIMETypeFromExtension(inType, mediaType);
	CharSet charSet = inCharSet;
	if (charSet == VTC_UNKNOWN) {
		VString setType;
		CharSet setCharSet = VTC_UNKNOWN;
		// A charset already on the response wins over one named in the type, and an explicit
		// argument over both.
		if (inResponse->GetContentTypeHeader(setType, setCharSet) && setCharSet != VTC_UNKNOWN) {
			charSet = setCharSet;
		} else {
			std::string text = mediaType.ToUTF8();
			std::string name;
			// For "text/html; charset=utf-8" the name is "utf-8" and the type is cut at the
			// semicolon to "text/html", because SetContentTypeHeader is given the charset
			// separately and the lookups below take the type alone.
			if (GetHeaderParameter(text, "charset", name)) {
				VString charSetName;
				charSetName.FromUTF8(name);
				charSet = VTextConverters::GetCharSetFromName(charSetName);
				mediaType.FromUTF8(TrimSpaces(std::string_view(text).substr(0, text.find(';'))));
			}
		}
	}
	bool compressible = component->IsMIMETypeCompressible(mediaType);
	if (inContext && inProcessTags && component->IsMIMETypeTagProcessed(mediaType)) {
		// Decoding needs a definite charset. The one chosen is kept, so the output is encoded with
		// it and the Content-Type names it too.
		if (charSet == VTC_UNKNOWN)
			charSet = WebCharSet();
		VString input, output;
		(void)VTextConverters::ConvertToString(inBytes, inLength, charSet, input);
		VQzTagsParser parser(inContext, {}, false, nullptr);
		if (parser.ProcessTagsInText(input, output) != VE_OK) {
			// A failed run sends none of the text, its code included.
			inResponse->GetResponseBody().clear();
			inResponse->ReplyWithStatusCode(500);
			// Leaving here matters: the code below would set the status back to 200.
			return;
		}
		// When the parser succeeds but gives no output for a text that was not empty, the bytes
		// received are sent unchanged.
		if (input.IsEmpty() || !output.IsEmpty()) {
			std::string bytes = EncodeText(output, charSet);
			inResponse->SetResponseBody(bytes.data(), bytes.size());
		} else {
			inResponse->SetResponseBody(inBytes, inLength);
		}
	} else {
		inResponse->SetResponseBody(inBytes, inLength);
	}
	inResponse->SetResponseStatus(200);
	// Expires and Content-Type are filled in just when absent, so values a method set with
	// SetWebResponseHeaders before sending are kept.
	if (!inResponse->IsResponseHeaderSet("Expires"))
		inResponse->SetExpiresNow();
	if (!inResponse->IsResponseHeaderSet("Content-Type"))
		inResponse->SetContentTypeHeader(mediaType, charSet);
	inResponse->AllowCompression(compressible);
}

bool IsHeaderBlockText(const std::string& inText)
{
	if (inText.empty())
		return false;
	// One LF anywhere makes LF the separator. "A: 1\r\nB: 2" splits into "A: 1\r" and "B: 2", and
	// the CR is then taken off the first.
	char separator = inText.find('\n') != std::string::npos ? '\n' : '\r';
	size_t start = 0;
	while (start < inText.size()) {
		size_t end = inText.find(separator, start);
		std::string line = inText.substr(start, end == std::string::npos ? std::string::npos : end - start);
		if (separator == '\n' && !line.empty() && line.back() == '\r')
			line.pop_back();
		// An empty line has no colon either, so a blank line inside the block makes the answer
		// false. A separator at the very end starts no further line and is accepted.
		if (line.find(':') == std::string::npos)
			return false;
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return true;
}

bool ParseRawResponseHead(IHTTPResponse* inResponse, const char* inBytes, size_t inLength, size_t* outConsumed)
{
	*outConsumed = 0;
	if (!inResponse || !inBytes)
		return false;
	std::string_view data(inBytes, inLength);
	size_t position = 0;
	// Needs at least nine bytes, so the three version characters at offset 5 are within the data.
	if (data.size() > 8 && BeginsWithNoCase(data, "HTTP/")) {
		std::string_view version = data.substr(5, 3);
		if (version == "1.1" || version == "1.0") {
			inResponse->SetHTTPVersion(version == "1.1" ? 2 : 1);
			position = 8;
		}
		while (position < data.size() && (data[position] == ' ' || data[position] == '\t'))
			++position;
		// In "HTTP/1.0 404 Not Found" the digits start at 9: 4 * 100 + 0 * 10 + 4 is 404. Without
		// three digits there the status is left as it was. The cast keeps isdigit from being given
		// a negative value.
		if (position + 3 < data.size() && std::isdigit(uBYTE(data[position])) && std::isdigit(uBYTE(data[position + 1])) && std::isdigit(uBYTE(data[position + 2])))
			inResponse->SetResponseStatus((data[position] - '0') * 100 + (data[position + 1] - '0') * 10 + (data[position + 2] - '0'));
		size_t lineEnd = data.find("\r\n", position);
		if (lineEnd != std::string_view::npos)
			position = lineEnd + 2;
		*outConsumed = position;
	}
	size_t blockEnd = data.find("\r\n\r\n", position);
	if (blockEnd != std::string_view::npos) {
		std::string block(data.substr(position, blockEnd - position));
		VHTTPHeader parsed;
		// The check keeps body text from being taken for headers: in "Hello\r\n\r\nworld" the line
		// "Hello" has no colon, so nothing is consumed. For "HTTP/1.0 200 OK\r\nA: 1\r\n\r\nbody"
		// the block starts at 17 and ends at 21, and 25 bytes are used.
		if (IsHeaderBlockText(block) && parsed.FromString(block)) {
			for (const VHTTPHeader::Field& field : parsed.GetFields())
				(void)inResponse->GetResponseHeaders().SetHeaderValue(field.first, field.second, !EqualsNoCase(field.first, "Set-Cookie"));
			*outConsumed = blockEnd + 4;
		}
	}
	return *outConsumed > 0;
}

VError SendWebRawResponse(IHTTPResponse* inResponse, const void* inBytes, VSize inLength, bool inChunk)
{
	if (!inResponse)
		return VE_INDEX_OUT_OF_RANGE;
	const char* bytes = static_cast<const char*>(inBytes);
	// Once streaming has begun the head is gone, so later bytes are sent whole, even if they look
	// like a header block. The yield lets other tasks run between chunks.
	if (inResponse->IsStreaming()) {
		VTask::YieldNow();
		return inResponse->SendRawData(bytes, inLength, inChunk);
	}
	size_t consumed = 0;
	(void)ParseRawResponseHead(inResponse, bytes, inLength, &consumed);
	// Skips just what the head used: with 25 of 29 bytes consumed, the last 4 are the body. With
	// no head found, consumed is 0 and everything is body.
	return inResponse->SendRawData(bytes + consumed, inLength - consumed, inChunk);
}

// Each row binds a command number to its body and its flags. Four numbers share
// RaiseObsoleteCommandError, which tells 657 from the others by the number in the call block.
const CommandRow kWebRequestRows[] = {
	{ 814, &GetWebRequestBody, kCommandPreemptive },
	{ 697, &GetWebRequestHeaders, kCommandPreemptive },
	{ 683, &GetWebFormParts, kCommandPreemptive },
	{ 1212, &GetWebFormPart, kCommandPreemptive },
	{ 1211, &CountWebFormParts, kCommandPreemptive },
	{ 698, &IsWebRequestSecure, kCommandPreemptive },
	{ 654, &SendWebBlob, kCommandPreemptive },
	{ 677, &SendWebText, kCommandPreemptive },
	{ 619, &SendWebFile, kCommandPreemptive },
	{ 815, &SendWebRawData, kCommandPreemptive },
	{ 659, &RedirectWebClient, kCommandPreemptive },
	{ 660, &SetWebResponseHeaders, kCommandPreemptive },
	{ 813, &RaiseObsoleteCommandError, 0 },
	{ 620, &RaiseObsoleteCommandError, 0 },
	{ 622, &RaiseObsoleteCommandError, 0 },
	{ 657, &RaiseObsoleteCommandError, 0 },
};

QZ_REGISTER_COMMAND_ROWS(WebRequestCommands, kWebRequestRows);
