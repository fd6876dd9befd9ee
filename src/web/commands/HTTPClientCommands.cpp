// The HTTP client commands: a GET and a request of any method with a body, the client's
// options, credentials for the server or a proxy, and the web server's root folder. Each
// process keeps one client in its language context; a request waits for its answer while the
// other processes run (VHTTPClient).

#include "language/commands/CommandBodies.h"
#include "web/commands/HTTPClientCommands.h"
#include "language/commands/TextCommandBodies.h"

#include "language/datasources/VDataSource.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValueJSON.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/wire/client/VHTTPClient.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "web/auth/ContentTypeClasses.h"
#include "web/client/HTTPClientServices.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

using namespace ulmo;

namespace {

// Message list 94: item 5 an exchange that failed, item 10 a time-out.
constexpr sLONG kHTTPFailedItem = 5;
constexpr sLONG kHTTPTimeoutItem = 10;
constexpr const char* kAcceptedPictureTypes = "image/png;image/jpeg;image/gif";

// Lets the other cooperative processes run while the transfer goes on.
void YieldDuringTransfer(void*, int64_t, int64_t) { VTask::Yield(); }

bool IsStarAt(const CommandCallBlock& inBlock, int32_t inNumber) { return inNumber <= inBlock.count && IsStarParam(inBlock, inNumber); }

// A variable not typed yet takes a text, as an assignment would type it.
bool IsTextOrUntyped(uBYTE inKind) { return IsTextKind(inKind) || inKind == lkUndefined; }

bool IsBodyKind(uBYTE inKind) { return IsTextOrUntyped(inKind) || inKind == lkPicture || inKind == lkBlob || inKind == lkObject || inKind == lkCollection; }

// A text array of the process's text mode.
bool IsHeaderArrayParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	uBYTE kind = GetParamKind(ioBlock, inNumber);
	if (IsCommandUnicodeMode(ioBlock))
		return kind == lkUnicodeTextArray;
	return kind == lkTextArray || kind == lkFixedTextArray;
}

std::unique_ptr<VDataSource_array_link> HeaderArray(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -2, lkTwoDimArray);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source);
	source->Release();
	return array;
}

// Adds each pair of equal index whose name and value are both non-empty. Error 74 for arrays of
// different sizes, 54 for a name that is no token or a value that would break the header;
// either way nothing is added.
bool AddRequestHeaders(CommandCallBlock& ioBlock, VHTTPClient& ioClient, int32_t inNames)
{
	auto names = HeaderArray(ioBlock, inNames);
	auto values = names ? HeaderArray(ioBlock, inNames + 1) : nullptr;
	if (!names || !values)
		return false;
	int32_t count = names->GetArraySize();
	if (count != values->GetArraySize()) {
		RaiseCommandError(kErrorArraySizesDiffer, ioBlock);
		return false;
	}
	VHTTPHeader checked;
	for (int32_t i = 1; i <= count; ++i) {
		VString name, value;
		names->GetElementString(i, name);
		values->GetElementString(i, value);
		if (name.IsEmpty() || value.IsEmpty())
			continue;
		std::string utf8Name = name.ToUTF8(), utf8Value = value.ToUTF8();
		if (!VHTTPClient::IsToken(utf8Name) || !checked.SetHeaderValue(utf8Name, utf8Value, false)) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return false;
		}
	}
	for (const VHTTPHeader::Field& field : checked.GetFields()) {
		VString name, value;
		name.FromUTF8(field.first);
		value.FromUTF8(field.second);
		(void)ioClient.AddHeader(name, value);
	}
	return true;
}

void ClearHeaderArrays(CommandCallBlock& ioBlock, int32_t inNames)
{
	for (int32_t n = inNames; n <= inNames + 1; ++n)
		if (auto array = HeaderArray(ioBlock, n))
			(void)array->Resize(0);
}

void CopyResponseHeaders(CommandCallBlock& ioBlock, const VHTTPClient& inClient, int32_t inNames)
{
	auto names = HeaderArray(ioBlock, inNames);
	auto values = HeaderArray(ioBlock, inNames + 1);
	if (!names || !values)
		return;
	(void)names->Resize(0);
	(void)values->Resize(0);
	for (const VHTTPHeader::Field& field : inClient.GetResponseHeaders()) {
		VString name, value;
		name.FromUTF8(field.first);
		value.FromUTF8(field.second);
		names->AppendString(name);
		values->AppendString(value);
	}
}

std::string EncodeBodyText(const VString& inText, CharSet inCharSet)
{
	if (inText.IsEmpty())
		return {};
	std::string bytes(size_t(inText.GetLength()) * 4 + 16, '\0');
	VSize written = inText.ToBlock(bytes.data(), bytes.size(), inCharSet);
	bytes.resize(written);
	return bytes;
}

// The picture's type by the signature of its bytes; empty for another type.
const char* PictureMediaType(const std::vector<uBYTE>& inBytes)
{
	if (inBytes.size() >= 8 && std::memcmp(inBytes.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
		return "image/png";
	if (inBytes.size() >= 3 && std::memcmp(inBytes.data(), "\xFF\xD8\xFF", 3) == 0)
		return "image/jpeg";
	if (inBytes.size() >= 6 && (std::memcmp(inBytes.data(), "GIF87a", 6) == 0 || std::memcmp(inBytes.data(), "GIF89a", 6) == 0))
		return "image/gif";
	return "";
}

bool ListHasType(const std::string& inList, std::string_view inType)
{
	size_t start = 0;
	while (start <= inList.size()) {
		size_t end = inList.find_first_of(";,", start);
		std::string_view item = TrimSpaces(std::string_view(inList).substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (EqualsNoCase(item, inType))
			return true;
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return false;
}

// The accepted types in their order.
std::vector<std::string> TypeListItems(const std::string& inList)
{
	std::vector<std::string> items;
	size_t start = 0;
	while (start <= inList.size()) {
		size_t end = inList.find_first_of(";,", start);
		std::string_view item = TrimSpaces(std::string_view(inList).substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (!item.empty())
			items.emplace_back(item);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	return items;
}

// The best accepted type for the picture: its own when accepted (its bytes unchanged), else
// the first accepted type a codec writes. False when no accepted type can be produced.
bool EncodePictureForTypes(const VPicture& inPicture, const std::string& inAccepted, std::vector<uBYTE>& outBytes, std::string& outType)
{
	const std::vector<uBYTE> none;
	const std::vector<uBYTE>& own = inPicture.GetComposition() == PC_NONE && inPicture.GetData() ? inPicture.GetData()->GetBytes() : none;
	std::string ownType = PictureMediaType(own);
	if (!ownType.empty() && ListHasType(inAccepted, ownType)) {
		outBytes = own;
		outType = ownType;
		return true;
	}
	for (const std::string& type : TypeListItems(inAccepted)) {
		const VPictureCodec* codec = EqualsNoCase(type, "image/png") ? &VPictureCodec::GetPNGCodec()
			: EqualsNoCase(type, "image/jpeg") ? &VPictureCodec::GetJPEGCodec()
											   : nullptr;
		if (!codec)
			continue;
		StErrorContextInstaller quiet(false);
		if (inPicture.EncodeWith(*codec, outBytes) != VE_OK || outBytes.empty())
			return false;
		outType = std::string(codec->GetMIMEType());
		return true;
	}
	return false;
}

} // namespace

// --- Shared by the two request commands

// The process's client, cleared for a new request; made on first use with its read/write
// time-out equal to its connection time-out and a progress callback that yields. Null without
// a language context.
VHTTPClient* GetProcessHTTPClient(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return nullptr;
	if (VHTTPClient* client = context->GetHTTPClient()) {
		client->Clear();
		return client;
	}
	auto* client = new VHTTPClient;
	client->SetReadWriteTimeout(client->GetConnectionTimeout());
	client->SetProgressCallBack(YieldDuringTransfer, nullptr);
	context->SetHTTPClient(client);
	return client;
}

// "get" 0 ... "options" 6 in any letter case; -1 for any other name.
sLONG HTTPMethodFromName(const VString& inName)
{
	std::string name = inName.ToUTF8();
	for (sLONG method = HTTP_GET; method <= HTTP_OPTIONS; ++method)
		if (EqualsNoCase(name, VHTTPClient::GetMethodName(method)))
			return method;
	return HTTP_CUSTOM;
}

// The media type of a Content-Type value and the charset its parameter names (VTC_UNKNOWN when
// none or unknown).
void ParseHTTPContentType(const VString& inValue, VString& outMediaType, CharSet& outCharSet)
{
	std::string value = inValue.ToUTF8();
	std::string_view view(value);
	outMediaType.FromUTF8(TrimSpaces(view.substr(0, view.find(';'))));
	outCharSet = VTC_UNKNOWN;
	std::string name;
	if (GetHeaderParameter(value, "charset", name) && !name.empty())
		outCharSet = VTextConverters::GetCharSetFromName(VString(name.c_str()));
}

// The request body from the parameter, by its kind, with a Content-Type when the request set
// none. False when an error was raised.
bool SetHTTPRequestBodyFromParam(CommandCallBlock& ioBlock, VHTTPClient& ioClient, int32_t inNumber)
{
	uBYTE kind = GetParamKind(ioBlock, inNumber);
	VString mediaType, charSetName;
	bool hasType = ioClient.GetContentType(mediaType, charSetName);
	CharSet declared = charSetName.IsEmpty() ? VTC_UNKNOWN : VTextConverters::GetCharSetFromName(charSetName);
	if (IsTextOrUntyped(kind)) {
		VString text;
		if (kind != lkUndefined)
			GetParamString(ioBlock, inNumber, text);
		if (text.IsEmpty())
			return true;
		CharSet charSet = declared;
		if (charSet == VTC_UNKNOWN) {
			std::string utf8 = text.ToUTF8();
			charSet = DetectCharSetFromBytes(utf8.data(), utf8.size());
			if (charSet == VTC_UNKNOWN)
				charSet = VTC_UTF_8;
		}
		std::string bytes = EncodeBodyText(text, charSet);
		ioClient.SetRequestBody(bytes.data(), bytes.size());
		if (!hasType) {
			VString name;
			VTextConverters::GetNameFromCharSet(charSet, name);
			VString type("text/plain; charset=");
			type.AppendString(name);
			ioClient.SetContentType(type);
		}
		return true;
	}
	if (kind == lkPicture) {
		VPicture picture;
		if (!GetParamPicture(ioBlock, inNumber, picture))
			return !HasPendingLanguageError(ioBlock);
		if (picture.IsEmpty())
			return true;
		// The request's Content-Type is the list of the types it accepts.
		std::string accepted;
		if (!hasType || !ioClient.GetRequestHTTPHeaders().GetHeaderValue("Content-Type", accepted))
			accepted = kAcceptedPictureTypes;
		std::vector<uBYTE> bytes;
		std::string chosen;
		if (!EncodePictureForTypes(picture, accepted, bytes, chosen)) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return false;
		}
		ioClient.SetRequestBody(bytes.data(), bytes.size());
		if (accepted != chosen)
			ioClient.SetContentType(VString(chosen.c_str()));
		return true;
	}
	if (kind == lkObject || kind == lkCollection) {
		StParamValue value(ioBlock, inNumber);
		VJSONWriterQz writer(GetCommandContext(ioBlock), JSON_WRITER_STANDARD | JSON_WRITER_INDENT);
		VString text;
		if (writer.StringifyValue(value.Get(), text) != VE_OK)
			text.Clear();
		std::string bytes = EncodeBodyText(text, declared != VTC_UNKNOWN ? declared : VTC_UTF_8);
		ioClient.SetRequestBody(bytes.data(), bytes.size());
		if (!hasType)
			ioClient.SetContentType(VString("application/json"));
		return true;
	}
	VMemoryBuffer<> buffer;
	if (!GetParamBlobToBuffer(ioBlock, inNumber, buffer))
		return !HasPendingLanguageError(ioBlock);
	if (buffer.GetDataSize() == 0)
		return true;
	ioClient.SetRequestBody(buffer.GetDataPtr(), buffer.GetDataSize());
	if (!hasType)
		ioClient.SetContentType(VString("application/octet-stream"));
	return true;
}

// The response body into the parameter, by its kind. False when an error was raised.
bool ReadHTTPResponseBodyIntoParam(CommandCallBlock& ioBlock, const VHTTPClient& inClient, int32_t inNumber)
{
	const std::string& body = inClient.GetResponseBody();
	VString headerValue, mediaType;
	CharSet charSet = VTC_UNKNOWN;
	inClient.GetResponseHeaderValue(VString("Content-Type"), headerValue);
	ParseHTTPContentType(headerValue, mediaType, charSet);
	sLONG typeClass = IsTextLikeContentType(mediaType);
	uBYTE kind = GetParamKind(ioBlock, inNumber);
	auto decode = [&] {
		CharSet used = charSet;
		if (used == VTC_UNKNOWN)
			used = DetectCharSetFromBytes(body.data(), body.size());
		if (used == VTC_UNKNOWN)
			used = VTC_UTF_8;
		std::string_view bytes(body);
		// A byte-order mark of the charset is no part of the text.
		std::string bom = VTextConverters::GetBOMForCharSet(used);
		if (!bom.empty() && bytes.substr(0, bom.size()) == bom)
			bytes.remove_prefix(bom.size());
		VString text;
		if (!bytes.empty() && !text.FromBlock(bytes.data(), bytes.size(), used))
			text.FromUTF8(bytes);
		return text;
	};
	if (IsTextOrUntyped(kind)) {
		if (!body.empty() && typeClass != kContentTypeTextLike) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return false;
		}
		SetParamString(ioBlock, inNumber, decode());
		return true;
	}
	if (kind == lkPicture) {
		if (!body.empty() && typeClass != kContentTypeImage) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return false;
		}
		VPicture picture;
		picture.EncapsulateBlob(body.data(), body.size());
		return SetParamPicture(ioBlock, inNumber, picture);
	}
	if (kind == lkBlob) {
		return SetParamBlobBytes(ioBlock, inNumber, body.data(), int32_t(body.size()));
	}
	if (kind == lkObject || kind == lkCollection) {
		if (typeClass != kContentTypeTextLike) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return false;
		}
		if (body.empty())
			return true;
		VJSONValue value;
		// A body that is no JSON writes nothing and raises nothing.
		if (VJSONImporter::ParseString(decode(), value, JSON_IMPORT_SKIP_BOM) != VE_OK)
			return true;
		if (kind == lkObject ? !value.IsObject() : !value.IsArray())
			return true;
		VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
		if (!source)
			return false;
		int32_t result = source->SetJSONValue(value, kind);
		source->Release();
		return ReportDataSourceError(ioBlock.frame, result, kind);
	}
	RaiseCommandError(kErrorWrongKind, ioBlock);
	return false;
}

// Pushes the error of a failed exchange: the time-out message, the status line of a refusal,
// or the failure message; the request's host follows all but the refusal.
void RaiseHTTPClientError(CommandCallBlock& ioBlock, const VHTTPClient& inClient, sLONG inError)
{
	VString text;
	bool withDomain = true;
	if (uint16_t(inError) == 55515) {
		GetListStringOrId(kDataMessagesList, kHTTPTimeoutItem, text);
	} else if (inError >= 401 && inError <= 598) {
		text = inClient.GetStatusLineString();
		withDomain = false;
	} else {
		GetListStringOrId(kDataMessagesList, kHTTPFailedItem, text);
		std::u16string replaced(text.View());
		for (size_t at = replaced.find(u"SOAP"); at != std::u16string::npos; at = replaced.find(u"SOAP", at + 4))
			replaced.replace(at, 4, u"HTTP");
		text = VString(replaced);
	}
	if (withDomain) {
		text.AppendCString(": ");
		text.AppendString(inClient.GetDomain());
	}
	// The text is the error's detail too, so that the error stack shows it.
	auto* error = new (std::nothrow) VErrorQz_generic(MakeLanguageError(inError), text, text);
	if (error)
		(void)PushRuntimeError(GetCommandContext(ioBlock), error, false);
}

namespace {

// Hands the process's credentials to the client; the authentication flag is forced on when
// either set is valid.
void InitHTTPClient(CommandCallBlock& ioBlock, VHTTPClient& ioClient, const VString& inURL, bool inKeepAlive)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VAuthInfos* server = context->GetHTTPAuthInfos();
	VAuthInfos* proxy = context->GetHTTPProxyAuthInfos();
	bool useAuthentication = ioClient.GetShowAuthenticationDialog() || server->IsValid() || proxy->IsValid();
	ioClient.Init(inURL, VString(), inKeepAlive, useAuthentication);
	ioClient.SetMayUsePreAuthentication(true);
	if (server->IsValid())
		ioClient.SetAuthenticationValues(server->GetUserName(), server->GetPassword(), server->GetAuthenticationMethod(), false);
	if (proxy->IsValid())
		ioClient.SetAuthenticationValues(proxy->GetUserName(), proxy->GetPassword(), proxy->GetAuthenticationMethod(), true);
}

void FinishHTTPRequest(CommandCallBlock& ioBlock, VHTTPClient& ioClient, bool inReset, bool inKeepAlive, bool inSucceeded)
{
	if (inReset) {
		VDBLanguageContext* context = GetCommandContext(ioBlock);
		context->GetHTTPAuthInfos()->Clear();
		context->GetHTTPProxyAuthInfos()->Clear();
	}
	if (!inKeepAlive || !inSucceeded)
		ioClient.CloseConnection();
}

void SendHTTPGet(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	VString url;
	GetParamString(ioBlock, 1, url);
	bool arrays = ioBlock.count > 3;
	if (arrays && (!IsHeaderArrayParam(ioBlock, 3) || !IsHeaderArrayParam(ioBlock, 4))) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	bool keepAlive = IsStarAt(ioBlock, arrays ? 5 : 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	VHTTPClient* client = GetProcessHTTPClient(ioBlock);
	if (!client)
		return;
	bool reset = client->GetResetAuthenticationInfos();
	InitHTTPClient(ioBlock, *client, url, keepAlive);
	if (arrays && !AddRequestHeaders(ioBlock, *client, 3))
		return;
	sLONG error = client->Send(HTTP_GET);
	if (error != 0) {
		if (arrays)
			ClearHeaderArrays(ioBlock, 3);
		RaiseHTTPClientError(ioBlock, *client, error);
	} else {
		SetResultLong(ioBlock, client->GetHTTPStatusCode());
		if (arrays)
			CopyResponseHeaders(ioBlock, *client, 3);
		(void)ReadHTTPResponseBodyIntoParam(ioBlock, *client, 2);
	}
	FinishHTTPRequest(ioBlock, *client, reset, keepAlive, error == 0);
}

void SendHTTPRequest(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	VString methodName, url;
	GetParamString(ioBlock, 1, methodName);
	GetParamString(ioBlock, 2, url);
	if (!IsBodyKind(GetParamKind(ioBlock, 3)) || !IsBodyKind(GetParamKind(ioBlock, 4))) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	bool arrays = ioBlock.count > 5;
	if (arrays && (!IsHeaderArrayParam(ioBlock, 5) || !IsHeaderArrayParam(ioBlock, 6))) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	bool keepAlive = IsStarAt(ioBlock, arrays ? 7 : 5);
	if (HasPendingLanguageError(ioBlock))
		return;
	VHTTPClient* client = GetProcessHTTPClient(ioBlock);
	if (!client)
		return;
	bool reset = client->GetResetAuthenticationInfos();
	InitHTTPClient(ioBlock, *client, url, keepAlive);
	sLONG method = HTTPMethodFromName(methodName);
	// A custom method goes out as written, so it must be a token: nothing else is sent.
	if (method == HTTP_CUSTOM && !client->SetCustomRequestMethod(methodName)) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	if (arrays && !AddRequestHeaders(ioBlock, *client, 5))
		return;
	if (!SetHTTPRequestBodyFromParam(ioBlock, *client, 3))
		return;
	sLONG error = client->Send(method);
	SetResultLong(ioBlock, client->GetHTTPStatusCode());
	if (error != 0) {
		RaiseHTTPClientError(ioBlock, *client, error);
	} else {
		if (arrays)
			CopyResponseHeaders(ioBlock, *client, 5);
		(void)ReadHTTPResponseBodyIntoParam(ioBlock, *client, 4);
	}
	FinishHTTPRequest(ioBlock, *client, reset, keepAlive, error == 0);
}

// The client the options apply to, made when the process has none yet; null without a context.
VHTTPClient* OptionsClient(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context)
		return nullptr;
	return context->GetHTTPClient() ? context->GetHTTPClient() : GetProcessHTTPClient(ioBlock);
}

void GetHTTPClientOption(CommandCallBlock& ioBlock)
{
	int32_t option = GetParamLong(ioBlock, 1);
	VHTTPClient* client = OptionsClient(ioBlock);
	if (!client)
		return;
	int32_t value = 0;
	switch (option) {
		case 1:
			value = client->GetConnectionTimeout();
			break;
		case 2:
			value = client->GetFollowRedirect() ? 1 : 0;
			break;
		case 3:
			value = client->GetMaxRedirections();
			break;
		case 4:
			value = client->GetShowAuthenticationDialog() ? 1 : 0;
			break;
		case 5:
			value = client->GetResetAuthenticationInfos() ? 1 : 0;
			break;
		case 6:
			value = client->GetUseHTTPCompression() ? 1 : 0;
			break;
		default:
			break;
	}
	SetParamLong(ioBlock, 2, value);
}

void SetHTTPClientOption(CommandCallBlock& ioBlock)
{
	int32_t option = GetParamLong(ioBlock, 1);
	int32_t value = GetParamLong(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	VHTTPClient* client = OptionsClient(ioBlock);
	if (!client)
		return;
	switch (option) {
		case 1:
			client->SetConnectionTimeout(value);
			client->SetReadWriteTimeout(value);
			break;
		case 2:
			client->SetFollowRedirect(value == 1);
			break;
		case 3:
			client->SetMaxRedirections(value);
			break;
		case 4:
			client->SetShowAuthenticationDialog(value == 1);
			client->SetUseAuthentication(value == 1);
			client->SetAuthenticationDialogCallBack(value == 1 ? HTTPAuthenticationDialogCallback : nullptr, nullptr);
			break;
		case 5:
			client->SetResetAuthenticationInfos(value == 1);
			break;
		case 6:
			client->SetUseHTTPCompression(value == 1);
			break;
		default:
			break;
	}
}

void SetHTTPCredentials(CommandCallBlock& ioBlock)
{
	VString user, password;
	GetParamString(ioBlock, 1, user);
	GetParamString(ioBlock, 2, password);
	int32_t method = 0;
	bool hasMethod = GetOptionalParamLong(ioBlock, 3, method);
	bool proxy = IsStarAt(ioBlock, hasMethod ? 4 : 3);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!context || HasPendingLanguageError(ioBlock))
		return;
	VAuthInfos* infos = proxy ? context->GetHTTPProxyAuthInfos() : context->GetHTTPAuthInfos();
	infos->SetUserName(user);
	infos->SetPassword(password);
	infos->SetAuthenticationMethod(method);
}

void SetWebRootFolderPath(CommandCallBlock& ioBlock)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	VFilePath folder;
	if (HasPendingLanguageError(ioBlock) || !ResolvePathText(ioBlock, text, folder, true))
		return;
	SetWebRootFolder(folder.GetPath());
}

void GetWebRootFolderPath(CommandCallBlock& ioBlock) { SetResultString(ioBlock, GetWebRootFolder()); }

const CommandRow kHTTPClientRows[] = {
	{ 1157, SendHTTPGet, kCommandPreemptive },
	{ 1158, SendHTTPRequest, kCommandPreemptive },
	{ 1159, GetHTTPClientOption, kCommandPreemptive },
	{ 1160, SetHTTPClientOption, kCommandPreemptive },
	{ 1161, SetHTTPCredentials, kCommandPreemptive },
	{ 1306, SetWebRootFolderPath, kCommandPreemptive },
	{ 1307, GetWebRootFolderPath, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(HTTPClientCommands, kHTTPClientRows);
