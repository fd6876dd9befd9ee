#include "network/client/VQzNetworkManager.h"

#include "network/client/ServerLogin.h"
#include "network/client/VQzClientRequest.h"
#include "platform/base/VPtrStream.h"

using namespace ulmo;

VError VQzNetworkManager::SendEngineRequest(int16_t inCode, const std::vector<uBYTE>& inBody, std::vector<uBYTE>& outReply)
{
	outReply.clear();
	// One exchange at a time on the connection.
	std::lock_guard<std::mutex> lock(fMutex);
	++fRequests;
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
