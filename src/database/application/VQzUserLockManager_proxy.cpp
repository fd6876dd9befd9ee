#include "runtime/locks/VQzUserLockManager.h"

#include "database/application/VQzDatabase.h"
#include "database/application/ServerRequests.h"
#include "platform/base/VStream.h"
#include "runtime/RuntimeHooks.h"

#include <atomic>

using namespace ulmo;

namespace {

std::atomic<IServerMessageStamps*> sMessageStamps{ nullptr };

constexpr sLONG kStatusGranted = 0;
constexpr sLONG kStatusConflict = -1;

VQzRequest* MakeRequest(int32_t inCode)
{
	return MakeServerRequest(GetRuntimeLanguage().GetCurrentDatabaseContext(), inCode);
}

// Writes, sends and answers the reply stream; null on any failure.
VStream* Exchange(VQzRequest& ioRequest, const std::function<VError(VStream&)>& inWrite)
{
	VStream* output = ioRequest.GetOutputStream();
	if (!output || inWrite(*output) != VE_OK || output->GetLastError() != VE_OK)
		return nullptr;
	ioRequest.Send();
	if (ioRequest.GetErrorCode() != 0)
		return nullptr;
	return ioRequest.GetReplyStream();
}

} // namespace

void SetServerMessageStamps(IServerMessageStamps* inStamps)
{
	sMessageStamps.store(inStamps);
}

IServerMessageStamps* GetServerMessageStamps()
{
	return sMessageStamps.load();
}

VQzUserLockManager* CreateUserLockManager(VQzDatabase* inDatabase)
{
	if (inDatabase && inDatabase->IsApplicationRemote())
		return new VQzUserLockManager_proxy(inDatabase);
	return new VQzUserLockManager_local(inDatabase);
}

bool VQzUserLockManager_proxy::Lock(VValueBag* inRequest, VRefPtr<VValueBag>* outHolder, VUUID& outID)
{
	sLONG stamp = 0;
	if (!SendLockRequest(inRequest, outHolder, outID, &stamp, true))
		return false;
	// Without the client/server layer no server message is awaited.
	IServerMessageStamps* stamps = GetServerMessageStamps();
	if (!stamps || stamps->WaitForStamp(stamp, kLockStampWait))
		return true;
	(void)SendUnlockRequest(outID);
	outID = VUUID();
	return false;
}

bool VQzUserLockManager_proxy::TestLock(VValueBag* inRequest, VRefPtr<VValueBag>* outHolder, VUUID& outID)
{
	return SendLockRequest(inRequest, outHolder, outID, nullptr, false);
}

bool VQzUserLockManager_proxy::Unlock(const VUUID& inID)
{
	return SendUnlockRequest(inID);
}

bool VQzUserLockManager_proxy::SendLockRequest(VValueBag* inRequest, VRefPtr<VValueBag>* outHolder, VUUID& outID, sLONG* outStamp, bool inLock)
{
	outID = VUUID();
	if (outHolder)
		*outHolder = VRefPtr<VValueBag>();
	VQzDatabase* database = GetDatabase();
	if (!inRequest || (database && database->IsConnectionLost()))
		return false;
	VRefPtr<VQzRequest> request(MakeRequest(kRequestDesignLock), false);
	if (!request)
		return false;
	VStream* reply = Exchange(*request, [&](VStream& ioStream) {
		ioStream.PutByte(inLock ? 1 : 0);
		return ioStream.PutValue(*inRequest);
	});
	if (!reply)
		return false;
	// GetLong swaps as the reply stream says.
	sLONG status = reply->GetLong();
	VUUID id;
	(void)reply->GetValue(id);
	VRefPtr<VValueBag> holder;
	if (status == kStatusConflict) {
		holder = VRefPtr<VValueBag>(new VValueBag, false);
		(void)reply->GetValue(*holder);
	}
	sLONG stamp = reply->GetLong();
	if (reply->GetLastError() != VE_OK)
		return false;
	if (outStamp)
		*outStamp = stamp;
	if (status == kStatusConflict) {
		outID = id;
		if (outHolder)
			*outHolder = holder;
		return false;
	}
	if (status != kStatusGranted)
		return false;
	outID = id;
	return true;
}

bool VQzUserLockManager_proxy::SendUnlockRequest(const VUUID& inID)
{
	VQzDatabase* database = GetDatabase();
	if (database && database->IsConnectionLost())
		return true;
	VRefPtr<VQzRequest> request(MakeRequest(kRequestDesignUnlock), false);
	if (!request)
		return false;
	VStream* reply = Exchange(*request, [&](VStream& ioStream) { return ioStream.PutValue(inID, false); });
	if (!reply)
		return false;
	sLONG status = reply->GetLong();
	return reply->GetLastError() == VE_OK && status == kStatusGranted;
}
