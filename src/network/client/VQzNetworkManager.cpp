#include "network/client/VQzNetworkManager.h"

#include "network/client/ServerLogin.h"
#include "network/client/VQzClientRequest.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTask.h"

using namespace ulmo;

void VQzNetworkManager::BeginExchange()
{
	std::unique_lock<std::mutex> lock(fMutex);
	while (fBusy) {
		VTask* task = VTask::GetCurrent();
		if (task && task->IsCooperative()) {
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

VError VQzNetworkManager::SendEngineRequest(int16_t inCode, const std::vector<uBYTE>& inBody, std::vector<uBYTE>& outReply)
{
	outReply.clear();
	BeginExchange();
	struct StEnd {
		VQzNetworkManager& fManager;
		~StEnd() { fManager.EndExchange(); }
	} end{ *this };
	std::unique_ptr<VQzClientRequest> request = fSession.MakeRequest(inCode);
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
