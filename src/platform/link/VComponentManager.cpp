/*
 * Keeps two process-wide lists, library folders and component kinds, behind one mutex that each
 * method holds for its whole body. Both are searched linearly, and registration adds an entry only
 * when it is not there yet. Nothing is loaded here; the lists just record what was registered.
 */
#include "platform/link/VComponentManager.h"

#include <algorithm>
#include <mutex>

namespace ulmo {

namespace {

std::mutex sLock;
std::vector<VFilePath> sLibraries;
std::vector<OsType> sKinds;

} // namespace

void VComponentManager::RegisterComponentLibrary(const VFilePath& inFolder)
{
	std::lock_guard<std::mutex> lock(sLock);
	if (std::find(sLibraries.begin(), sLibraries.end(), inFolder) == sLibraries.end())
		sLibraries.push_back(inFolder);
}

std::vector<VFilePath> VComponentManager::GetRegisteredLibraries()
{
	std::lock_guard<std::mutex> lock(sLock);
	// The copy is made under the lock, so the caller can walk it while other threads register.
	return sLibraries;
}

void VComponentManager::UnregisterAllLibraries()
{
	std::lock_guard<std::mutex> lock(sLock);
	sLibraries.clear();
}

void VComponentManager::RegisterComponentKind(OsType inKind)
{
	std::lock_guard<std::mutex> lock(sLock);
	if (std::find(sKinds.begin(), sKinds.end(), inKind) == sKinds.end())
		sKinds.push_back(inKind);
}

void VComponentManager::UnregisterComponentKind(OsType inKind)
{
	std::lock_guard<std::mutex> lock(sLock);
	sKinds.erase(std::remove(sKinds.begin(), sKinds.end(), inKind), sKinds.end());
}

bool VComponentManager::HasComponent(OsType inKind)
{
	std::lock_guard<std::mutex> lock(sLock);
	return std::find(sKinds.begin(), sKinds.end(), inKind) != sKinds.end();
}

} // namespace ulmo
