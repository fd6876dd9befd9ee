#include "web/processes/VQzWebSessionManager.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VMessage.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VTask.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "runtime/tasks/VQzTask.h"
#include "web/processes/VSecurityManager.h"
#include "web/server/VWebSettings.h"

#include <chrono>

using namespace ulmo;

namespace {

// How long the main task may take to make the process.
constexpr sLONG kCreateTimeout = 15000;
constexpr sLONG kPollInterval = 250;
constexpr sLONG kWebProcessOptions = kProcessDatabaseContext | kProcessLanguageContext;

// What the new process is started with: the message, and the event told once it answered.
class VWebProcessStart : public IRefCountable {
public:
	explicit VWebProcessStart(VMessage* inMessage)
		: fMessage(inMessage)
	{}
	const VRefPtr<VMessage> fMessage;
	VSyncEvent fDone;
};

void RunWebProcess(VQzTask*, IRefCountable* inParameters)
{
	auto* start = dynamic_cast<VWebProcessStart*>(inParameters);
	if (!start)
		return;
	start->fMessage->Execute();
	start->fDone.Unlock();
}

} // namespace

VQzWebProcess::VQzWebProcess(const VString& inName, const VUUID& inUserUUID)
	: fName(inName.IsEmpty() ? VString("Web Process") : inName)
	, fUserUUID(inUserUUID)
{}

VError VQzWebProcess::Execute(VMessage* inMessage)
{
	if (!inMessage)
		return VE_INDEX_OUT_OF_RANGE;
	VRefPtr<VWebProcessStart> start(new VWebProcessStart(inMessage), false);
	sLONG number = -1;
	sLONG uniqueID = 0;
	VString name = fName;
	VUUID user = fUserUUID;
	auto create = [&] {
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kWebProcessOptions, VQzDatabase::GetHostDatabase(), VUUID(true), user), false);
		// A web process never runs without a token: the web guest until the request's user
		// is known.
		VRefPtr<VQzSecurityToken> guest(new VQzSecurityToken(kWebGuestUserNumber), false);
		number = NewProcessWithOptions(&RunWebProcess, 0, name, kWebProcessType, options.Get(), guest.Get(), start.Get(), &uniqueID);
	};
	VRefPtr<VFunctionMessage<decltype(create)>> message(new VFunctionMessage<decltype(create)>(create), false);
	if (message->SendTo(VTask::GetMain(), kCreateTimeout) != VE_OK || number < 0)
		return VE_HTTP_SERVICE_UNAVAILABLE;

	const sLONG timeout = std::max<sLONG>(300, VWebSettings::Get().GetInactiveProcessTimeout());
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
	while (!start->fDone.Lock(kPollInterval)) {
		VRefPtr<VQzTask> running(FindRunningProcess(number, uniqueID), false);
		if ((!running && !start->fDone.Lock(0)) || std::chrono::steady_clock::now() > deadline)
			return start->fDone.Lock(0) ? VE_OK : VE_HTTP_SERVICE_UNAVAILABLE;
	}
	return VE_OK;
}

VQzWebSessionManager& VQzWebSessionManager::Get()
{
	static VQzWebSessionManager manager;
	return manager;
}

VError VQzWebSessionManager::GetWebSession(IHTTPResponse* inResponse, VQzWebSession** outSession)
{
	if (!outSession)
		return VE_INDEX_OUT_OF_RANGE;
	*outSession = nullptr;
	if (!inResponse)
		return VE_HTTP_INTERNAL_ERROR;
	*outSession = new VQzWebSession(VString("Web Process"), inResponse->GetRequest().GetClientUUID());
	return VE_OK;
}

void VQzWebSessionManager::EndSessionRequest(VQzWebSession* inSession)
{
	if (inSession)
		inSession->Release();
}

VQzWebProcess* VQzWebSessionManager::AcquireWebProcess(sLONG, const VString& inName, const VUUID& inUserUUID, bool)
{
	return new VQzWebProcess(inName, inUserUUID);
}

void VQzWebSessionManager::ReleaseWebProcess(VQzWebProcess* inProcess)
{
	if (inProcess)
		inProcess->Release();
}
