#include "web/soap/VSOAPClient.h"

#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/ParameterGetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VTask.h"
#include "platform/wire/client/VHTTPClient.h"
#include "resources/TextNoCase.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "values/LanguageArray.h"
#include "web/auth/ContentTypeClasses.h"
#include "web/client/HTTPClientServices.h"
#include "web/server/VWebSettings.h"
#include "web/soap/SOAPRawXML.h"
#include "web/soap/SOAPTypes.h"
#include "web/soap/VSOAPContext.h"
#include "xml/dom/ProcessXMLObjects.h"

#include <cstring>

using namespace ulmo;

namespace {

constexpr sLONG kMessagesList = 94;
// Localized list 94: what each message names.
enum ESOAPClientMessage : sLONG {
	kMessageArrayIntoParameter = 1,
	kMessageNotStored = 2,
	kMessageNoSuchResult = 3,
	kMessageNotSent = 5,
	kMessageRedirected = 6,
	kMessageBadAnswer = 7,
	kMessageFault = 8,
	kMessageUnreadable = 9,
	kMessageTimedOut = 10,
	kMessageNoTypeName = 11
};
// A send the network library ends without a report.
constexpr sLONG kSendCancelled = -69;
// An element reference of the XML documents is this long.
constexpr VIndex kReferenceLength = 16;

// The bytes of a single value as the raw XML modes write them: a text's UTF-8, a BLOB's bytes.
const std::string RawBytesOf(const SOAPArgumentNode& inNode)
{
	return inNode.fValue.fIsBlob ? inNode.fValue.fBytes : inNode.fValue.fText.ToUTF8();
}

// The XML of an element reference held by the value, its declaration removed; false when the
// value is no reference of the manager's documents.
bool SerializeXMLReference(const std::string& inBytes, VXMLMgr* inManager, VString& outXML)
{
	if (inBytes.size() != size_t(kReferenceLength) || !inManager)
		return false;
	VString reference;
	reference.FromUTF8(inBytes);
	return GetXMLOfElementReference(reference, outXML, true, inManager);
}

} // namespace

size_t SkipXMLDeclaration(const char* inBytes, size_t inLength)
{
	const std::string_view bytes(inBytes, inLength);
	const size_t declaration = bytes.find("<?xml");
	if (declaration == std::string_view::npos)
		return 0;
	const size_t close = bytes.find('>', declaration + 5);
	return close == std::string_view::npos ? 0 : close + 1;
}

VSOAPClient::VSOAPClient()
	: fRawAnswer(VTC_UTF_8)
{}

VSOAPClient::~VSOAPClient() = default;

VRefPtr<VSOAPClient> VSOAPClient::GetOrCreateSOAPClient(VDBLanguageContext* inContext)
{
	if (!inContext)
		return VRefPtr<VSOAPClient>();
	VRefPtr<VSOAPClientObject> attached(inContext->GetSoapClient(), false);
	if (auto* client = dynamic_cast<VSOAPClient*>(attached.Get()))
		return VRefPtr<VSOAPClient>(client);
	VRefPtr<VSOAPClient> client(new VSOAPClient, false);
	inContext->SetSoapClient(client.Get());
	return client;
}

// --- State

void VSOAPClient::ResetError()
{
	fSuccess = true;
	fErrorNumber = 0;
	fErrorText.Clear();
}

void VSOAPClient::ClearResults()
{
	fFaultCode = 0;
	fFaultString.Clear();
	fHasFaultString = false;
	fResults.clear();
}

void VSOAPClient::ClearCredentials()
{
	fHTTPCredentials.Clear();
	fProxyCredentials.Clear();
	fSavedHTTPCredentials.Clear();
	fSavedProxyCredentials.Clear();
}

void VSOAPClient::ApplySavedCredentials(VHTTPClient& ioClient) const
{
	if (fSavedHTTPCredentials.IsValid())
		ioClient.SetSavedHTTPAuthenticationInfos(fSavedHTTPCredentials);
	if (fSavedProxyCredentials.IsValid())
		ioClient.SetSavedProxyAuthenticationInfos(fSavedProxyCredentials);
}

void VSOAPClient::KeepSavedCredentials(const VHTTPClient& inClient)
{
	if (inClient.GetSavedHTTPAuthenticationInfos().IsValid())
		fSavedHTTPCredentials = inClient.GetSavedHTTPAuthenticationInfos();
	if (inClient.GetSavedProxyAuthenticationInfos().IsValid())
		fSavedProxyCredentials = inClient.GetSavedProxyAuthenticationInfos();
}

VString PushSOAPClientError(sLONG inNumber, sLONG inMessage, const VString& inDetail)
{
	VString message;
	(void)GetListStringOrDefault(kMessagesList, inMessage, message, "");
	VString extra = message;
	extra.AppendString(VString(" : "));
	extra.AppendString(inDetail);
	VTask::GetCurrent()->PushRetainedError(VErrorQz_generic::MakeNumbered(inNumber, message, extra));
	return extra;
}

void VSOAPClient::ReportError(sLONG inNumber, sLONG inMessage, const VString& inDetail)
{
	const VString extra = PushSOAPClientError(inNumber, inMessage, inDetail);
	fErrorNumber = inNumber;
	fErrorText = inMessage == kMessageRedirected ? inDetail : extra;
	fSuccess = false;
}

// --- Parameters, credentials, headers

sLONG VSOAPClient::AddParameter(CommandCallBlock& ioBlock, const VString& inName, int32_t inNumber, const VString* inTypeName)
{
	ResetError();
	SOAPArgumentNode node;
	node.fName = inName;
	if (inTypeName) {
		node.fTypeName = *inTypeName;
		node.fHasTypeName = true;
	}
	if (!BuildParameterNode(ioBlock, inNumber, node))
		return 1;
	fParameters.push_back(std::move(node));
	return 0;
}

bool VSOAPClient::BuildParameterNode(CommandCallBlock& ioBlock, int32_t inNumber, SOAPArgumentNode& ioNode)
{
	if (inNumber < 1 || inNumber > ioBlock.count || !ioBlock.params || !ioBlock.params[inNumber - 1])
		return false;
	const LanguageValue& given = *ioBlock.params[inNumber - 1];
	// Only a variable or a parameter of the running method: an expression adds nothing.
	if (!IsReferenceCell(given) || (given.fKind != kLocalVariableReference && given.fKind != kVariableReference && given.fKind != kMethodParameterReference))
		return false;
	StLanguageValue value;
	GetParamValue(ioBlock, inNumber, value.Get());
	if (value->fKind == lkUndefined)
		return false;
	ioNode.fKind = value->fKind;
	if (IsArrayKind(value->fKind)) {
		ioNode.fArray = true;
		const int32_t count = GetArrayCount(value.Get());
		ioNode.fItems.reserve(size_t(std::max(count, 0)));
		for (int32_t i = 1; i <= count; ++i) {
			SOAPTextOrBlob item;
			SOAPTextFromArrayElement(value.Get(), i, item);
			ioNode.fItems.push_back(item.fText);
		}
	} else {
		SOAPTextFromValue(value.Get(), ioNode.fValue);
	}
	return true;
}

void VSOAPClient::SetCredentials(const VString& inUser, const VString& inPassword, sLONG inMethod, bool inProxy)
{
	VAuthInfos& infos = inProxy ? fProxyCredentials : fHTTPCredentials;
	infos.SetUserName(inUser);
	infos.SetPassword(inPassword);
	infos.SetAuthenticationMethod(inMethod);
}

void VSOAPClient::AddSOAPHeader(const VString& inReference)
{
	if (!fHeaders)
		fHeaders = std::make_unique<std::vector<VString>>();
	fHeaders->push_back(inReference);
}

// --- The request envelope

VString VSOAPClient::TypeNameOf(const SOAPArgumentNode& inNode)
{
	if (inNode.fHasTypeName)
		return inNode.fTypeName;
	const uBYTE kind = inNode.fArray ? GetSOAPArrayElementKind(inNode.fKind) : inNode.fKind;
	if (const char* name = GetSOAPTypeName(kind, 1))
		return VString(name);
	ReportError(kSOAPClientValue, kMessageNoTypeName, VString());
	return VString();
}

void VSOAPClient::WriteEncodedParameter(StStringBuffer& ioBuffer, const SOAPArgumentNode& inNode)
{
	const VString type = TypeNameOf(inNode);
	ioBuffer.AppendCString("<");
	ioBuffer.AppendXMLEscaped(inNode.fName);
	if (inNode.fArray) {
		if (fSOAPVersion == 1) {
			ioBuffer.AppendCString(" SOAP-ENC:itemType=\"xsd:");
			ioBuffer.AppendString(type);
			ioBuffer.AppendCString("\" SOAP-ENC:arraySize=\"");
			ioBuffer.AppendLong(sLONG(inNode.fItems.size()));
			ioBuffer.AppendCString("\">\n");
		} else {
			ioBuffer.AppendCString(" SOAP-ENC:arrayType=\"xsd:");
			ioBuffer.AppendString(type);
			ioBuffer.AppendCString("[");
			ioBuffer.AppendLong(sLONG(inNode.fItems.size()));
			ioBuffer.AppendCString("]\">\n");
		}
		sLONG number = 0;
		for (const VString& item : inNode.fItems) {
			++number;
			ioBuffer.AppendCString("\t<item");
			if (fSOAPVersion == 0)
				ioBuffer.AppendLong(number);
			ioBuffer.AppendCString(">");
			ioBuffer.AppendXMLEscaped(item);
			ioBuffer.AppendCString("</item");
			if (fSOAPVersion == 0)
				ioBuffer.AppendLong(number);
			ioBuffer.AppendCString(">\n");
		}
	} else {
		ioBuffer.AppendCString(" xsi:type=\"xsd:");
		ioBuffer.AppendString(type);
		ioBuffer.AppendCString("\">");
		if (inNode.fKind == lkBlob) {
			if (!inNode.fValue.fBytes.empty())
				ioBuffer.AppendBase64(inNode.fValue.fBytes.data(), inNode.fValue.fBytes.size());
		} else if (inNode.fHasTypeName && inNode.fTypeName.Find(VString("anyType")) > 0) {
			VString text = inNode.fValue.fText;
			StripXMLDeclaration(text);
			ioBuffer.AppendString(text);
		} else {
			ioBuffer.AppendXMLEscaped(inNode.fValue.fText);
		}
	}
	ioBuffer.AppendCString("</");
	ioBuffer.AppendXMLEscaped(inNode.fName);
	ioBuffer.AppendCString(">\n");
}

void VSOAPClient::WriteRawParameter(StStringBuffer& ioBuffer, const SOAPArgumentNode& inNode, VXMLMgr* inManager)
{
	if (inNode.fArray)
		return;
	const std::string bytes = RawBytesOf(inNode);
	if (bytes.empty())
		return;
	VString xml;
	if (SerializeXMLReference(bytes, inManager, xml)) {
		ioBuffer.AppendString(xml);
		return;
	}
	const size_t from = inNode.fValue.fIsBlob ? SkipXMLDeclaration(bytes.data(), bytes.size()) : 0;
	ioBuffer.AppendBytes(bytes.data() + from, bytes.size() - from);
}

void VSOAPClient::WriteRequestEnvelope(StStringBuffer& ioBuffer, const VString& inMethodName, const VString& inNamespace, VXMLMgr* inManager)
{
	const sLONG version = fSOAPVersion == 1 ? 1 : 0;
	ioBuffer.AppendCString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope");
	if (fSOAPVersion == 0) {
		ioBuffer.AppendCString(" SOAP-ENV:encodingStyle=\"");
		ioBuffer.AppendCString(SOAPNamespace(0, 1));
		ioBuffer.AppendCString("\"");
	}
	ioBuffer.AppendCString(" xmlns:SOAP-ENV=\"");
	ioBuffer.AppendCString(SOAPNamespace(version, 0));
	ioBuffer.AppendCString("\" xmlns:SOAP-ENC=\"");
	ioBuffer.AppendCString(SOAPNamespace(version, 1));
	ioBuffer.AppendCString("\" xmlns:xsd=\"");
	ioBuffer.AppendCString(kXMLSchemaNamespace);
	ioBuffer.AppendCString("\" xmlns:xsi=\"");
	ioBuffer.AppendCString(kXMLSchemaInstanceNamespace);
	ioBuffer.AppendCString("\">\n");
	if (fHeaders) {
		ioBuffer.AppendCString("<SOAP-ENV:Header>\n");
		for (const VString& entry : *fHeaders) {
			VString xml;
			if (SerializeXMLReference(entry.ToUTF8(), inManager, xml))
				ioBuffer.AppendString(xml);
		}
		ioBuffer.AppendCString("</SOAP-ENV:Header>\n");
	}
	ioBuffer.AppendCString("<SOAP-ENV:Body>\n");
	if (fMode == 1 || fMode == 3) {
		for (const SOAPArgumentNode& node : fParameters)
			WriteRawParameter(ioBuffer, node, inManager);
	} else {
		ioBuffer.AppendCString("<mns:");
		ioBuffer.AppendString(inMethodName);
		if (fSOAPVersion == 1) {
			ioBuffer.AppendCString(" SOAP-ENV:encodingStyle=\"");
			ioBuffer.AppendCString(SOAPNamespace(1, 1));
			ioBuffer.AppendCString("\"");
		}
		ioBuffer.AppendCString(" xmlns:mns=\"");
		ioBuffer.AppendString(inNamespace);
		ioBuffer.AppendCString("\">\n");
		for (const SOAPArgumentNode& node : fParameters)
			WriteEncodedParameter(ioBuffer, node);
		ioBuffer.AppendCString("</mns:");
		ioBuffer.AppendString(inMethodName);
		ioBuffer.AppendCString(">\n");
	}
	ioBuffer.AppendCString("</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
}

// --- The call

VHTTPClient* VSOAPClient::PrepareHTTPClient(const VString& inURL, const VString& inContentType, bool inKeepAlive, std::unique_ptr<VHTTPClient>& outOwned)
{
	VWebSettings& settings = VWebSettings::Get();
	settings.SetSOAPClientKeepConnection(inKeepAlive);
	const bool keep = settings.GetSOAPClientKeepConnection();
	VString host;
	sLONG port = 0;
	const bool parsed = VHTTPClient::ParseURL(inURL, host, port);
	if (keep && fHTTPClient && parsed && (!EqualStringsNoCase(host, fKeptHost) || port != fKeptPort)) {
		// Another server: its connection and every credential go.
		fHTTPClient.reset();
		ClearCredentials();
	}
	VHTTPClient* client = fHTTPClient.get();
	if (keep && !client) {
		fHTTPClient = std::make_unique<VHTTPClient>();
		fKeptHost = host;
		fKeptPort = port;
		client = fHTTPClient.get();
	} else if (!client) {
		outOwned = std::make_unique<VHTTPClient>();
		client = outOwned.get();
	}
	client->Init(inURL, VString(), inKeepAlive, true);
	client->SetConnectionKeepAlive(inKeepAlive);
	client->SetContentType(inContentType);
	// A redirection is the caller's to see (error 9912 with the location).
	client->SetFollowRedirect(false);
	return client;
}

sLONG VSOAPClient::PrepareRequest(VHTTPClient& ioClient, const VString& inSOAPAction, const StStringBuffer& inBody, const VString& inContentType)
{
	if (fSOAPVersion == 0) {
		VString quoted("\"");
		quoted.AppendString(inSOAPAction);
		quoted.AppendString(VString("\""));
		if (!ioClient.AddHeader(VString("SoapAction"), quoted))
			return 1;
	}
	if (!fResetCredentials)
		ApplySavedCredentials(ioClient);
	ioClient.SetShowAuthenticationDialog(fShowDialog && !(fHTTPCredentials.IsValid() && fProxyCredentials.IsValid()));
	// Option 4: a refusal asks the user for credentials, as the HTTP client commands do.
	ioClient.SetAuthenticationDialogCallBack(ioClient.GetShowAuthenticationDialog() ? HTTPAuthenticationDialogCallback : nullptr, nullptr);
	if (ioClient.GetShowAuthenticationDialog())
		ioClient.SetUseAuthentication(true);
	for (bool proxy : { false, true }) {
		const VAuthInfos& infos = proxy ? fProxyCredentials : fHTTPCredentials;
		if (!infos.IsValid())
			continue;
		ioClient.SetUseAuthentication(true);
		ioClient.SetAuthenticationValues(infos.GetUserName(), infos.GetPassword(), infos.GetAuthenticationMethod(), proxy);
		if (infos.GetAuthenticationMethod() == VAuthInfos::kAuthBasic && !ioClient.AddAuthorizationHeader(infos, 2, proxy))
			return 1;
	}
	ioClient.AppendToRequestBody(inBody.GetBytes().data(), inBody.GetLength());
	if (fCompression) {
		VWebSettings& settings = VWebSettings::Get();
		ioClient.SetUseHTTPCompression(true);
		if (sLONG8(inBody.GetLength()) > sLONG8(settings.GetHTTPCompressionThreshold()) && IsTextLikeContentType(inContentType) == 2 && ioClient.CompressRequestBody(settings.GetHTTPCompressionLevel()))
			(void)ioClient.GetRequestHTTPHeaders().SetHeaderValue("Content-Encoding", "deflate", true);
	}
	ioClient.SetConnectionTimeout(fTimeout);
	ioClient.SetReadWriteTimeout(fTimeout);
	return 0;
}

void VSOAPClient::KeepRawAnswer(const std::string& inBody)
{
	// The content of the Body element of the envelope, whatever its prefix.
	fRawAnswer.Clear();
	const std::string_view body(inBody);
	size_t open = std::string_view::npos;
	for (size_t at = body.find('<'); at != std::string_view::npos; at = body.find('<', at + 1)) {
		const size_t end = body.find_first_of(" \t\r\n/>", at + 1);
		const std::string_view name = body.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
		const size_t colon = name.find(':');
		if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == "Body") {
			open = body.find('>', at);
			break;
		}
	}
	if (open == std::string_view::npos)
		return;
	size_t close = std::string_view::npos;
	for (size_t at = body.rfind("</"); at != std::string_view::npos && at > open; at = at == 0 ? std::string_view::npos : body.rfind("</", at - 1)) {
		const size_t end = body.find('>', at);
		std::string_view name = body.substr(at + 2, end == std::string_view::npos ? std::string_view::npos : end - at - 2);
		const size_t colon = name.find(':');
		if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == "Body") {
			close = at;
			break;
		}
	}
	if (close == std::string_view::npos)
		return;
	fRawAnswer.AppendBytes(body.data() + open + 1, close - open - 1);
}

sLONG VSOAPClient::ReadAnswer(VHTTPClient& ioClient, VDBLanguageContext* inContext)
{
	fHTTPStatus = ioClient.GetHTTPStatusCode();
	const std::string& body = ioClient.GetResponseBody();
	VString bodyText;
	bodyText.FromUTF8(body);
	if (fHTTPStatus >= 301 && fHTTPStatus <= 399) {
		VString location;
		if (ioClient.GetResponseHeaderValue(VString("Location"), location) && !location.IsEmpty())
			ReportError(kSOAPClientBadAnswer, kMessageRedirected, location);
		return 1;
	}
	if (fHTTPStatus != 200 && fHTTPStatus != 500) {
		ReportError(kSOAPClientBadAnswer, kMessageBadAnswer, ioClient.GetStatusLineString());
		return 1;
	}
	// A server error without a body is no success, whatever it did not say.
	if (body.empty() && fHTTPStatus == 500) {
		ReportError(kSOAPClientBadAnswer, kMessageBadAnswer, ioClient.GetStatusLineString());
		return 1;
	}
	if (body.empty())
		return 0;
	VRefPtr<VSOAPContext> answer = ParseSOAPMessage(body.data(), body.size());
	if (answer->GetErrorState() == VSOAPContext::kNoError && !answer->GetComplexArguments().empty())
		answer->ParseComplexArguments(body.data(), body.size(), inContext);
	const VSOAPParsingResult& parsed = answer->GetResult();
	if (fHTTPStatus == 500 || parsed.fFaultCode != 0) {
		if (answer->GetErrorState() != VSOAPContext::kNoError || parsed.fFaultCode == 0) {
			ReportError(kSOAPClientBadAnswer, kMessageBadAnswer, bodyText);
			return 1;
		}
		if (fMode >= 2)
			KeepRawAnswer(body);
		if (parsed.fFaultString.IsEmpty()) {
			ReportError(kSOAPClientBadAnswer, kMessageBadAnswer, bodyText);
			return 1;
		}
		ReportError(kSOAPClientFault, kMessageFault, parsed.fFaultString);
		fFaultCode = parsed.fFaultCode;
		fFaultString = parsed.fFaultString;
		fHasFaultString = true;
		return 1;
	}
	if (answer->GetErrorState() == VSOAPContext::kXMLError) {
		ReportError(kSOAPClientAnswerUnreadable, kMessageUnreadable, answer->GetErrorText().ToVString());
		return 1;
	}
	if (fMode >= 2) {
		KeepRawAnswer(body);
		return 0;
	}
	if (answer->GetErrorState() != VSOAPContext::kNoError) {
		ReportError(kSOAPClientAnswerUnreadable, kMessageUnreadable, answer->GetErrorText().ToVString());
		return 1;
	}
	const sLONG count = std::min<sLONG>(answer->GetArgumentCount(), sLONG(kMostResults));
	for (sLONG i = 0; i < count; ++i) {
		const VSOAPArgument& argument = parsed.fArguments[size_t(i)];
		SOAPArgumentNode result;
		result.fName = argument.fName;
		result.fKind = argument.fKind;
		result.fArray = argument.fArray;
		if (argument.fArray)
			result.fItems = argument.fItems;
		else
			result.fValue.fText = argument.fValue;
		fResults.push_back(std::move(result));
	}
	return 0;
}

void VSOAPClient::FinishHTTPClient(VHTTPClient* inClient, std::unique_ptr<VHTTPClient>& ioOwned)
{
	if (inClient && !fResetCredentials)
		KeepSavedCredentials(*inClient);
	if (fHTTPClient && VWebSettings::Get().GetSOAPClientKeepConnection()) {
		fHTTPClient->Clear();
		return;
	}
	if (inClient && fResetCredentials)
		ClearCredentials();
	ioOwned.reset();
	fHTTPClient.reset();
}

sLONG VSOAPClient::Call(VDBLanguageContext* inContext, const VString& inURL, const VString& inSOAPAction, const VString& inMethodName, const VString& inNamespace, sLONG inMode, bool inKeepAlive)
{
	SetMode(inMode);
	fHTTPStatus = 0;
	ResetError();
	ClearResults();
	fRawAnswer.Clear();

	VString contentType(fSOAPVersion != 0 ? "application/soap+xml" : "text/xml");
	if (fSOAPVersion != 0 && !inSOAPAction.IsEmpty()) {
		contentType.AppendString(VString("; action=\""));
		contentType.AppendString(inSOAPAction);
		contentType.AppendString(VString("\""));
	}
	contentType.AppendString(VString("; charset=UTF-8"));

	std::unique_ptr<VHTTPClient> owned;
	VHTTPClient* client = PrepareHTTPClient(inURL, contentType, inKeepAlive, owned);
	StStringBuffer body(VTC_UTF_8);
	WriteRequestEnvelope(body, inMethodName, inNamespace, inContext ? GetXMLManager(*inContext) : nullptr);
	sLONG result = PrepareRequest(*client, inSOAPAction, body, contentType);
	if (result == 0)
		result = client->Send(HTTP_POST);
	if (result == 0) {
		result = ReadAnswer(*client, inContext);
	} else if (result != kSendCancelled) {
		VWebSettings::Get().SetSOAPClientKeepConnection(false);
		ReportError(kSOAPClientNotSent, result == kHTTPClientErrorTimeout ? kMessageTimedOut : kMessageNotSent, client->GetDomain());
	}
	FinishHTTPClient(client, owned);
	fHeaders.reset();
	fParameters.clear();
	return result;
}

// --- Results

bool VSOAPClient::AssignResult(CommandCallBlock& ioBlock, int32_t inTarget, uBYTE inKind, const SOAPTextOrBlob& inValue, bool inBase64)
{
	VDataSource* source = GetParamDataSource(ioBlock, inTarget, false);
	if (!source)
		return true;
	StLanguageValue cell;
	const uBYTE kind = source->GetKind(nullptr);
	(void)InitLanguageValue(kind == lkUndefined ? inKind : kind, 0, cell.Get());
	bool failed = false;
	if (inBase64) {
		std::vector<uBYTE> bytes;
		if (!inValue.fText.IsEmpty() && !inValue.fText.DecodeBase64(bytes)) {
			ReportError(kSOAPClientValue, kMessageNotStored, VString());
			failed = true;
		} else if (cell->fKind == lkBlob) {
			SetBlobCellFromBuffer(bytes.data(), bytes.size(), cell.Get());
		}
	} else {
		ValueFromSOAPText(inValue.fText, cell.Get());
	}
	if (!failed && source->SetValue(cell.Get(), VDataSource::kNotify | VDataSource::kConvert) != 0) {
		ReportError(kSOAPClientValue, kMessageNotStored, VString());
		failed = true;
	}
	source->Release();
	return failed;
}

void VSOAPClient::AssignArrayResult(CommandCallBlock& ioBlock, int32_t inTarget, const SOAPArgumentNode& inResult)
{
	const LanguageValue* target = inTarget >= 1 && inTarget <= ioBlock.count && ioBlock.params ? ioBlock.params[inTarget - 1] : nullptr;
	if (target && IsReferenceCell(*target) && target->fKind == kMethodParameterReference) {
		ReportError(kSOAPClientValue, kMessageArrayIntoParameter, VString());
		return;
	}
	VDataSource* source = GetParamDataSource(ioBlock, inTarget, false);
	if (!source)
		return;
	{
		// The items are converted to the kind of the target's elements: a text array result
		// read into a real array gives reals.
		VDataSource_array_link array(source, &ioBlock);
		const uBYTE targetKind = source->GetKind(nullptr);
		const uBYTE elementKind = IsArrayKind(targetKind) ? GetElementKindForArrayKind(targetKind) : GetSOAPArrayElementKind(inResult.fKind);
		if (!IsArrayKind(targetKind) || array.Resize(0) != 0) {
			ReportError(kSOAPClientValue, kMessageNotStored, VString());
		} else {
			for (const VString& item : inResult.fItems) {
				StLanguageValue cell;
				(void)InitLanguageValue(elementKind, 0, cell.Get());
				ValueFromSOAPText(item, cell.Get());
				if (array.AppendValue(cell.Get()) != 0)
					ReportError(kSOAPClientValue, kMessageNotStored, VString());
			}
		}
	}
	source->Release();
}

void VSOAPClient::GetResult(CommandCallBlock& ioBlock, int32_t inTarget, const VString* inName, bool inRelease)
{
	ResetError();
	if (fHasFaultString && fMode <= 1) {
		fErrorNumber = kSOAPClientFault;
	} else if (fMode >= 2) {
		SOAPTextOrBlob raw;
		raw.fText = GetRawAnswer();
		(void)AssignResult(ioBlock, inTarget, lkBlob, raw, false);
	} else {
		const SOAPArgumentNode* found = nullptr;
		for (const SOAPArgumentNode& result : fResults)
			if (!inName || inName->IsEmpty() || EqualStringsNoCase(result.fName, *inName)) {
				found = &result;
				break;
			}
		if (!found)
			ReportError(kSOAPClientValue, kMessageNoSuchResult, VString());
		else if (found->fArray)
			AssignArrayResult(ioBlock, inTarget, *found);
		else
			(void)AssignResult(ioBlock, inTarget, found->fKind, found->fValue, found->fKind == lkBlob);
	}
	if (inRelease)
		ClearResults();
}

bool VSOAPClient::GetInfo(sLONG inNumber, VString& outText) const
{
	outText.Clear();
	switch (inNumber) {
		case 0: outText.FromLong(fErrorNumber); break;
		case 1: outText = fErrorNumber == kSOAPClientFault ? fFaultString : fErrorText; break;
		case 2: outText.FromLong(fHTTPStatus); break;
		case 3:
			if (fErrorNumber == kSOAPClientFault) {
				const bool soap12 = fSOAPVersion != 0;
				switch (fFaultCode) {
					case 1: outText = VString("Version Mismatch"); break;
					case 2: outText = VString("Must Understand"); break;
					case 3: outText = VString(soap12 ? "Sender Fault" : "Client Fault"); break;
					case 4: outText = VString(soap12 ? "Receiver Fault" : "Server Fault"); break;
					case 5: outText = VString("Unknown Encoding"); break;
					default: break;
				}
			}
			break;
		default: break;
	}
	return !outText.IsEmpty();
}
