/*
 * Sends engine requests and gathers their replies over one of two routes: a connection kept for
 * the current process, or the session's shared connection. SendEngineRequest asks NewClientRequest
 * for the first route, and a null answer means it must take the second, between BeginExchange and
 * EndExchange. The turn is a flag under fMutex, which is held just long enough to read or change
 * the flag and not during network traffic.
 */
#include "network/client/VQzNetworkManager.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzClientRequest.h"
#include "network/client/VQzConnection.h"
#include "runtime/tasks/VQzTask.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTask.h"

using namespace ulmo;

namespace {

// A process's own connection as the process keeps it: closed (woken first when it sleeps)
// when the process ends.
class VProcessConnection final : public IRefCountable {
public:
	// Takes the reference.
	explicit VProcessConnection(VQzConnection* inConnection)
		: fConnection(inConnection)
	{}
	VQzConnection* GetConnection() const { return fConnection; }

protected:
	// Runs when the last reference goes, so a holder of a reference keeps the connection open.
	~VProcessConnection() override { CloseConnection(fConnection); }

private:
	VQzConnection* const fConnection;
};

} // namespace

void VQzNetworkManager::BeginExchange()
{
	std::unique_lock<std::mutex> lock(fMutex);
	// The turn is not reentrant: a caller that already holds it would wait here for itself.
	while (fBusy) {
		VTask* task = VTask::GetCurrent();
		if (task && task->IsCooperative()) {
			// The holder needs fMutex in EndExchange, so it must be free while this task yields.
			lock.unlock();
			VTask::YieldNow();
			lock.lock();
		} else {
			fFree.wait(lock);
		}
	}
	fBusy = true;
	++fRequests;
}

void VQzNetworkManager::EndExchange()
{
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fBusy = false;
	}
	fFree.notify_all();
}

std::unique_ptr<VQzClientRequest> VQzNetworkManager::NewClientRequest(int16_t inCode)
{
	VQzTask* process = GetCurrentProcessContext();
	if (!process || fSession.IsPostponed() || UsesLegacyNetworkLayer())
		return nullptr;
	VRefPtr<IRefCountable> active(process->GetActiveConnection());
	// An active connection of another type casts to null, which counts as having none; a newly
	// opened one then takes its place.
	auto* own = dynamic_cast<VProcessConnection*>(active.Get());
	VQzConnection* connection = own ? own->GetConnection() : nullptr;
	if (!connection) {
		{
			std::lock_guard<std::mutex> lock(fMutex);
			if (fRefusedProcesses.count(process->GetUniqueID()) != 0)
				return nullptr;
		}
		VString name;
		process->GetName(name);
		if (fSession.OpenProcessConnection(name.ToUTF8(), &connection, VUUID::Generate()) != 0) {
			std::lock_guard<std::mutex> lock(fMutex);
			fRefusedProcesses.insert(process->GetUniqueID());
			return nullptr;
		}
		VRefPtr<IRefCountable> kept(new VProcessConnection(connection), false);
		process->SetActiveConnection(kept.Get());
	}
	return std::make_unique<VQzClientRequest>(connection, inCode, false, true);
}

VError VQzNetworkManager::SendEngineRequest(int16_t inCode, const std::vector<uBYTE>& inBody, std::vector<uBYTE>& outReply)
{
	outReply.clear();
	std::unique_ptr<VQzClientRequest> request = NewClientRequest(inCode);
	// Only the session's connection is shared: its exchanges take turns.
	const bool shared = !request;
	if (shared)
		BeginExchange();
	struct StEnd {
		VQzNetworkManager& fManager;
		bool fShared;
		~StEnd()
		{
			if (fShared)
				fManager.EndExchange();
		}
	} end{ *this, shared };
	// BeginExchange has already counted a shared request, so the counter is raised here for the
	// other route alone.
	if (shared)
		request = fSession.MakeRequest(inCode);
	else
		++fRequests;
	if (!inBody.empty()) {
		VError error = request->GetOutputStream()->PutData(inBody.data(), VSize(inBody.size()));
		if (error != VE_OK)
			return error;
	}
	VError error = request->SendRequest();
	if (error != VE_OK)
		return error;
	const auto* reply = static_cast<const VPtrStream*>(request->GetReplyStream());
	const uBYTE* data = static_cast<const uBYTE*>(reply->GetDataPtr());
	if (data)
		outReply.assign(data, data + reply->GetDataSize());
	return VE_OK;
}
