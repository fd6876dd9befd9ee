#include "language/context/VClientToClientRemote.h"

#include "database/application/ApplicationEvents.h"
#include "database/application/ServerRequests.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/objects/VariableReferenceCells.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VStream.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VUUID.h"
#include "runtime/tasks/VQzTask.h"
#include "values/VLanguageParameterList.h"

#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kRequestRegisterClient = 74;
constexpr int32_t kRequestUnregisterClient = 75;
constexpr int32_t kRequestFetchClientCall = 78;
constexpr sLONG kWaitForCallsMs = 2000;
constexpr sLONG kWaitForDeathMs = 1000;

bool IsQuitting()
{
	return ApplicationEventsSlot().Get().IsApplicationQuitting();
}

// Sends a request of the user, client and host names; its reply, or null when it failed.
VStream* SendNamesRequest(VRefPtr<VQzRequest>& outRequest, VDBLanguageContext* inContext, int32_t inCode, const VString& inUser, const VString& inClient, const VString& inHost)
{
	outRequest = VRefPtr<VQzRequest>(MakeServerRequest(inContext, inCode), false);
	VStream* output = outRequest ? outRequest->GetOutputStream() : nullptr;
	if (!output)
		return nullptr;
	(void)output->PutValue(inUser, false);
	(void)output->PutValue(inClient, false);
	(void)output->PutValue(inHost, false);
	if (output->GetLastError() != VE_OK)
		return nullptr;
	outRequest->Send();
	return outRequest->GetErrorCode() == 0 ? outRequest->GetReplyStream() : nullptr;
}

// A project method this client's user may run: no database or compiler method, whatever
// the caller asked.
bool MayRunHere(VDBLanguageContext* inContext, const VString& inMethod)
{
	VQzDatabase* database = inContext ? inContext->GetDatabase() : nullptr;
	VRefPtr<VMethodInfo_resource> method(database ? database->FindOwnMethodByName(inMethod) : nullptr, false);
	return method && !method->IsCompilerMethod() && method->UserMayAccess();
}

} // namespace

VClientToClientRemote& VClientToClientRemote::Get()
{
	static VClientToClientRemote* sRemote = new VClientToClientRemote;
	return *sRemote;
}

bool VClientToClientRemote::Register(const VString* inName, bool inLocal)
{
	if ((inName && inName->IsEmpty()) || GetProcessNumber() != -1)
		return false;
	VString login;
	VSystem::GetLoginUserName(login);
	if (login.IsEmpty())
		return false;
	VString name = inName ? *inName : login;
	if (inLocal)
		name = VString("$") + name;
	if (VQzDatabase* database = VQzDatabase::GetHostDatabase())
		database->SetRegisteredClientName(name);
	const sLONG options = kProcessOwnWindow | kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart | (inLocal ? 0 : kProcessEngineContextOption);
	const sLONG number = NewLanguageProcess(&ClientToClientProcessEntry, 0, name, kClientToClientProcessType, options, nullptr);
	if (number <= 0) {
		if (VQzDatabase* database = VQzDatabase::GetHostDatabase())
			database->SetRegisteredClientName(VString());
	}
	return number > 0;
}

bool VClientToClientRemote::Unregister()
{
	sLONG number = -1;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		number = fProcessNumber;
		if (number == -1)
			return false;
		fStopRequested = true;
	}
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	VTask* task = process ? process->GetTask() : nullptr;
	if (!task)
		return true;
	task->SetMessageQueueEvent();
	while (!task->WaitForDeath(kWaitForDeathMs)) {
	}
	return true;
}

void VClientToClientRemote::NotifyMethodToExecute()
{
	sLONG number = -1;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		++fPendingNotifications;
		number = fProcessNumber;
	}
	if (number == -1)
		return;
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	if (VTask* task = process ? process->GetTask() : nullptr)
		task->SetMessageQueueEvent();
}

bool VClientToClientRemote::ConsumePendingNotification()
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fPendingNotifications <= 0)
		return false;
	--fPendingNotifications;
	return true;
}

sLONG VClientToClientRemote::GetProcessNumber() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fProcessNumber;
}

bool VClientToClientRemote::IsStopRequested() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fStopRequested;
}

void VClientToClientRemote::RunRegistrationLoop(VQzTask* inProcess, VDBLanguageContext* inContext)
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fProcessNumber = inProcess->GetNumber();
	}
	VTask::YieldNow();
	VTask* task = inProcess->GetTask();
	VString user, host, client;
	VSystem::GetLoginUserName(user);
	VSystem::GetHostName(host);
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	bool registered = false;
	if (!task->IsDying() && !IsQuitting()) {
		if (database)
			database->GetRegisteredClientName(client);
		VRefPtr<VQzRequest> request;
		registered = SendNamesRequest(request, inContext, kRequestRegisterClient, user, client, host) != nullptr;
	}
	while (registered && !task->IsDying() && !IsQuitting()) {
		(void)task->WaitAndExecuteMessages(kWaitForCallsMs);
		if (IsStopRequested() && !IsQuitting()) {
			VRefPtr<VQzRequest> request(MakeServerRequest(inContext, kRequestUnregisterClient), false);
			if (request)
				request->Send();
			task->Kill();
			break;
		}
		bool failed = false;
		while (!task->IsDying() && !IsQuitting() && ConsumePendingNotification()) {
			if (!FetchAndRunCall(inContext, user, client, host)) {
				failed = true;
				break;
			}
		}
		if (failed)
			break;
	}
	if (inContext)
		inContext->EndTopLevelExecution(1);
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fProcessNumber = -1;
		fPendingNotifications = 0;
		fStopRequested = false;
	}
	if (database)
		database->SetRegisteredClientName(VString());
}

bool VClientToClientRemote::FetchAndRunCall(VDBLanguageContext* inContext, const VString& inUser, const VString& inClient, const VString& inHost)
{
	VRefPtr<VQzRequest> request;
	VStream* reply = SendNamesRequest(request, inContext, kRequestFetchClientCall, inUser, inClient, inHost);
	if (!reply)
		return false;
	if (reply->GetByte() != 1)
		return true;
	VString method, origin, address;
	sLONG count = 0, size = 0;
	VUUID caller(false);
	if (reply->GetValue(method) != VE_OK || reply->GetLong(count) != VE_OK || reply->GetLong(size) != VE_OK)
		return true;
	// A parameter takes ten bytes at least: the counts are bounded by the reply.
	if (count < 0 || size < 0 || sLONG8(size) > reply->GetAvailableBytes() || sLONG8(count) * 10 > sLONG8(size))
		return true;
	std::vector<uBYTE> block(size_t(size), 0);
	if ((size > 0 && reply->GetData(block.data(), VSize(size)) != VE_OK) || reply->GetValue(caller) != VE_OK || reply->GetValue(origin) != VE_OK || reply->GetValue(address) != VE_OK)
		return true;
	if (!MayRunHere(inContext, method))
		return true;
	VLanguageParameterList cells(count + 1, lkUndefined);
	if (cells.GetCount() != count + 1)
		return true;
	VConstPtrStream parameters(block.data(), block.size());
	(void)parameters.OpenReading();
	for (sLONG n = 1; n <= count; ++n) {
		VariableDescriptor descriptor;
		StLanguageValue value;
		if (!ReadParameterFromHandleStream(parameters, descriptor, &value.Get(), inContext) || descriptor.fScope != kAnonymousValueRecord)
			return true;
		cells.SetValue(n, *value);
		value->fKind = lkUndefined; // the list took it over
	}
	(void)inContext->ExecuteMethodByName(method, count, reinterpret_cast<LanguageValue**>(cells.GetCells()), nullptr, nullptr, 0, 0);
	return true;
}

void ClientToClientProcessEntry(VQzTask* inProcess, IRefCountable*)
{
	if (inProcess)
		VClientToClientRemote::Get().RunRegistrationLoop(inProcess, inProcess->GetLanguageContext());
}
