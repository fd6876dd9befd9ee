#include "platform/base/VProgressManager.h"

#include <algorithm>

namespace ulmo {

VProgressManager& VProgressManager::Get()
{
	// Never destroyed: indicators may end after the program's statics went.
	static VProgressManager* sManager = new VProgressManager;
	return *sManager;
}

void VProgressManager::Started(VProgressIndicator* inIndicator)
{
	StartObserver observer;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = std::find_if(fRunning.begin(), fRunning.end(), [inIndicator](const Running& inRunning) { return inRunning.fIndicator == inIndicator; });
		if (found != fRunning.end())
			return;
		fRunning.push_back({ inIndicator, std::chrono::steady_clock::now() });
		observer = fObserver;
	}
	if (observer)
		observer(inIndicator);
}

void VProgressManager::SetStartObserver(StartObserver inObserver)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fObserver = std::move(inObserver);
}

void VProgressManager::Ended(const VProgressIndicator* inIndicator)
{
	std::lock_guard<std::mutex> lock(fMutex);
	std::erase_if(fRunning, [inIndicator](const Running& inRunning) { return inRunning.fIndicator == inIndicator; });
}

// The manager's lock is held while the indicators are read: an indicator that ends or goes
// waits for it, so none is read after it went.
std::vector<VProgressOperationInfo> VProgressManager::GetAllProgressInfo() const
{
	std::vector<VProgressOperationInfo> operations;
	std::lock_guard<std::mutex> lock(fMutex);
	const auto now = std::chrono::steady_clock::now();
	for (const Running& running : fRunning) {
		VProgressOperationInfo info;
		if (!running.fIndicator->GetProgressInfo(info.fSession) || info.fSession.GetInfoCount() == 0)
			continue;
		info.fID = running.fIndicator->GetUUID();
		info.fDurationMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now - running.fStart).count();
		operations.push_back(std::move(info));
	}
	return operations;
}

} // namespace ulmo
