// The language calling out to a web service: its parameters (777), credentials (786) and
// options (901), the call (778), then its results (779) and what came of it (780). Each
// command works on the SOAP client of the process's root language context.

#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "web/soap/VSOAPClient.h"

using namespace ulmo;

namespace {

// The options of 901.
enum ESOAPClientOption : int32_t {
	kOptionTimeout = 1,
	kOptionHeader = 2,
	kOptionVersion = 3,
	kOptionDialog = 4,
	kOptionResetCredentials = 5,
	kOptionCompression = 6
};
// An option's header entry is read as a length-prefixed text.
constexpr VIndex kMostHeaderLength = 255;

VRefPtr<VSOAPClient> GetContextSOAPClient(CommandCallBlock& ioBlock) { return VSOAPClient::GetOrCreateSOAPClient(GetCommandContext(ioBlock)); }

bool IsStarAt(const CommandCallBlock& inBlock, int32_t inNumber) { return inNumber <= inBlock.count && IsStarParam(inBlock, inNumber); }

void SetWebServiceParameter(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPClient> client = GetContextSOAPClient(ioBlock);
	if (!client)
		return;
	VString name, type;
	GetParamString(ioBlock, 1, name);
	const bool typed = ioBlock.count >= 3 && IsTextKind(GetParamKind(ioBlock, 3)) && GetParamString(ioBlock, 3, type);
	(void)client->AddParameter(ioBlock, name, 2, typed ? &type : nullptr);
	SetSuccessFlag(ioBlock, client->GetSuccess() ? 1 : 0);
}

void CallWebService(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPClient> client = GetContextSOAPClient(ioBlock);
	if (!client)
		return;
	VString url, action, method, space;
	GetParamString(ioBlock, 1, url);
	GetParamString(ioBlock, 2, action);
	GetParamString(ioBlock, 3, method);
	GetParamString(ioBlock, 4, space);
	const bool keepAlive = IsStarAt(ioBlock, 5) || IsStarAt(ioBlock, 6);
	const sLONG mode = ioBlock.count >= 5 && !IsStarAt(ioBlock, 5) ? GetParamLong(ioBlock, 5) : 0;
	const sLONG result = client->Call(GetCommandContext(ioBlock), url, action, method, space, mode, keepAlive);
	client->SetCompression(false);
	SetSuccessFlag(ioBlock, result == 0 ? 1 : 0);
}

void GetWebServiceResult(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPClient> client = GetContextSOAPClient(ioBlock);
	if (!client)
		return;
	VString name;
	const bool named = ioBlock.count >= 2 && IsTextKind(GetParamKind(ioBlock, 2)) && GetParamString(ioBlock, 2, name);
	const bool release = !named || IsStarAt(ioBlock, 3);
	client->GetResult(ioBlock, 1, named ? &name : nullptr, release);
	SetSuccessFlag(ioBlock, client->GetSuccess() ? 1 : 0);
}

void GetWebServiceInfo(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPClient> client = GetContextSOAPClient(ioBlock);
	VString text;
	if (client)
		(void)client->GetInfo(GetParamLong(ioBlock, 1), text);
	SetResultString(ioBlock, text);
}

void SetWebServiceAuthentication(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPClient> client = GetContextSOAPClient(ioBlock);
	if (!client)
		return;
	VString user, password;
	GetParamString(ioBlock, 1, user);
	GetParamString(ioBlock, 2, password);
	const bool proxy = IsStarAt(ioBlock, ioBlock.count);
	const sLONG method = ioBlock.count >= 3 && !IsStarAt(ioBlock, 3) ? GetParamLong(ioBlock, 3) : 0;
	client->SetCredentials(user, password, method, proxy);
}

void SetWebServiceOption(CommandCallBlock& ioBlock)
{
	VRefPtr<VSOAPClient> client = GetContextSOAPClient(ioBlock);
	if (!client)
		return;
	switch (GetParamLong(ioBlock, 1)) {
		case kOptionTimeout: client->SetTimeout(GetParamLong(ioBlock, 2)); break;
		case kOptionHeader: {
			VString reference;
			GetParamString(ioBlock, 2, reference);
			if (reference.GetLength() > kMostHeaderLength)
				reference.Truncate(kMostHeaderLength);
			client->AddSOAPHeader(reference);
			break;
		}
		case kOptionVersion: client->SetSOAPVersion(uLONG(GetParamLong(ioBlock, 2))); break;
		case kOptionDialog: client->SetShowDialog(GetParamLong(ioBlock, 2) > 0); break;
		case kOptionResetCredentials: client->SetResetCredentials(GetParamLong(ioBlock, 2) > 0); break;
		case kOptionCompression: client->SetCompression(GetParamLong(ioBlock, 2) > 0); break;
		default: break;
	}
}

} // namespace

const CommandRow kSOAPClientRows[] = {
	{ 777, &SetWebServiceParameter, 0 },
	{ 778, &CallWebService, 0 },
	{ 779, &GetWebServiceResult, 0 },
	{ 780, &GetWebServiceInfo, 0 },
	{ 786, &SetWebServiceAuthentication, 0 },
	{ 901, &SetWebServiceOption, 0 },
};

QZ_REGISTER_COMMAND_ROWS(SOAPClientCommands, kSOAPClientRows);
