#include "platform/link/VComponentManager.h"

#include <algorithm>
#include <mutex>

namespace ulmo {

namespace {

std::mutex sLock;
std::vector<VFilePath> sLibraries;

}	// namespace

void VComponentManager::RegisterComponentLibrary(const VFilePath& inFolder)
{
	std::lock_guard<std::mutex> lock(sLock);
	if (std::find(sLibraries.begin(), sLibraries.end(), inFolder) == sLibraries.end())
		sLibraries.push_back(inFolder);
}

std::vector<VFilePath> VComponentManager::GetRegisteredLibraries()
{
	std::lock_guard<std::mutex> lock(sLock);
	return sLibraries;
}

void VComponentManager::UnregisterAllLibraries()
{
	std::lock_guard<std::mutex> lock(sLock);
	sLibraries.clear();
}

}	// namespace ulmo
