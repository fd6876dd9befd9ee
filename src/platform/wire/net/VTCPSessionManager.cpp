#include "platform/wire/net/VTCPSessionManager.h"

#include "platform/wire/net/VTCPEndPoint.h"

#include <algorithm>

namespace ulmo {

void VTCPSessionManager::Add(VTCPEndPoint& inEndPoint)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fEndPoints.emplace_back(&inEndPoint);
}

void VTCPSessionManager::Remove(VTCPEndPoint& inEndPoint)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fEndPoints.erase(std::remove_if(fEndPoints.begin(), fEndPoints.end(), [&](const VRefPtr<VTCPEndPoint>& inKept) { return inKept.Get() == &inEndPoint; }), fEndPoints.end());
}

size_t VTCPSessionManager::GetCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fEndPoints.size();
}

void VTCPSessionManager::AbortAll()
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (const VRefPtr<VTCPEndPoint>& endPoint : fEndPoints)
		endPoint->Abort();
}

} // namespace ulmo
