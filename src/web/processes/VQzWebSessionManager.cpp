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

#include <atomic>
#include <chrono>

using namespace ulmo;

namespace {

// How long the main task may take to make the process.
constexpr sLONG kCreateTimeout = 15000;
constexpr sLONG kPollInterval = 250;
constexpr sLONG kWebProcessOptions = kProcessDatabaseContext | kProcessLanguageContext;

// What the new process is started with: the message, the event told once it answered, and
// the process made for it (set on the main task, read by the sender).
class VWebProcessStart : public IRefCountable {
public:
	VWebProcessStart(VMessage* inMessage, const VString& inName, const VUUID& inUserUUID)
		: fMessage(inMessage)
		, fName(inName)
		, fUserUUID(inUserUUID)
	{}
	const VRefPtr<VMessage> fMessage;
	const VString fName;
	const VUUID fUserUUID;
	VSyncEvent fDone;
	std::atomic<sLONG> fNumber{ -1 };
	std::atomic<sLONG> fUniqueID{ 0 };
};

// Makes the process on the main task, which owns the creation of processes. The start holds
// everything it writes, so a sender that stopped waiting leaves nothing dangling.
class VCreateWebProcessMessage : public VMessage {
public:
	explicit VCreateWebProcessMessage(VWebProcessStart* inStart)
		: fStart(inStart)
	{}

protected:
	void DoExecute() override;

private:
	const VRefPtr<VWebProcessStart> fStart;
};

void RunWebProcess(VQzTask*, IRefCountable* inParameters)
{
	auto* start = dynamic_cast<VWebProcessStart*>(inParameters);
	if (!start)
		return;
	start->fMessage->Execute();
	start->fDone.Unlock();
}

void VCreateWebProcessMessage::DoExecute()
{
	VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(kWebProcessOptions, VQzDatabase::GetHostDatabase(), VUUID(true), fStart->fUserUUID), false);
	// A web process never runs without a token: the web guest until the request's user is known.
	VRefPtr<VQzSecurityToken> guest(new VQzSecurityToken(kWebGuestUserNumber), false);
	sLONG uniqueID = 0;
	sLONG number = NewProcessWithOptions(&RunWebProcess, 0, fStart->fName, kWebProcessType, options.Get(), guest.Get(), fStart.Get(), &uniqueID);
	fStart->fUniqueID.store(uniqueID);
	fStart->fNumber.store(number);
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
	VRefPtr<VWebProcessStart> start(new VWebProcessStart(inMessage, fName, fUserUUID), false);
	VRefPtr<VCreateWebProcessMessage> create(new VCreateWebProcessMessage(start.Get()), false);
	if (create->SendTo(VTask::GetMain(), kCreateTimeout) != VE_OK || start->fNumber.load() < 0)
		return VE_HTTP_SERVICE_UNAVAILABLE;
	const sLONG number = start->fNumber.load();
	const sLONG uniqueID = start->fUniqueID.load();

	const sLONG timeout = std::max<sLONG>(300, VWebSettings::Get().GetInactiveProcessTimeout());
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
	while (!start->fDone.Lock(kPollInterval)) {
		// A process still starting serves; one that failed to start or ended never answers.
		VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
		bool serves = process && process->GetUniqueID() == uniqueID && process->GetStartState() != kProcessStartFailed && process->GetTask()->GetState() != TS_DEAD;
		if (!serves || std::chrono::steady_clock::now() > deadline)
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
