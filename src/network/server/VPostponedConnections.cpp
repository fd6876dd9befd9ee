/*
 * Parks a server process whose client has postponed its connection until a new connection or an
 * ending state arrives. The waiting thread sits in WaitForResume, and the thread that brings the
 * new connection sits in ResumePostponedConnection until ReleaseConnection is called. An entry
 * moves from fEntries to fHanded when its process takes the connection, and leaves fHanded when
 * that connection is released. fMutex guards both lists and the fields of their entries.
 */
#include "network/server/VPostponedConnections.h"

#include "network/client/NetworkLog.h"

#include <algorithm>

using namespace ulmo;

void VPostponedConnections::SetState(Entry& ioEntry, VError inState)
{
	ioEntry.fState = inState;
	ioEntry.fChanged.notify_all();
}

VRefPtr<VQzConnection> VPostponedConnections::WaitForResume(const VUUID& inClientUUID, const VUUID& inConnectionUUID, VTaskID inTaskID, bool inIsMainTask, VError& outError, const std::function<void()>& inRunMessages)
{
	// Shared, because the resuming thread still waits on this entry's condition after it has left
	// both lists.
	auto entry = std::make_shared<Entry>();
	entry->fConnectionUUID = inConnectionUUID;
	entry->fClientUUID = inClientUUID;
	entry->fTaskID = inTaskID;
	entry->fIsMainTask = inIsMainTask;
	std::unique_lock<std::mutex> lock(fMutex);
	fEntries.push_back(entry);
	for (;;) {
		entry->fChanged.wait(lock, [&] { return entry->fState != kPostponeWaiting; });
		if (entry->fState != kPostponeRunMessages)
			break;
		// Reset before the messages run, so that a connection or state set meanwhile is kept: the
		// next wait then sees it and returns at once.
		entry->fState = kPostponeWaiting;
		// The process's messages run without the list's lock.
		lock.unlock();
		if (inRunMessages)
			inRunMessages();
		lock.lock();
	}
	fEntries.erase(std::remove(fEntries.begin(), fEntries.end(), entry), fEntries.end());
	outError = entry->fState;
	VRefPtr<VQzConnection> connection = entry->fConnection;
	if (connection)
		fHanded.push_back(entry);
	return connection;
}

bool VPostponedConnections::ResumePostponedConnection(VQzConnection& inConnection)
{
	std::unique_lock<std::mutex> lock(fMutex);
	auto found = std::find_if(fEntries.begin(), fEntries.end(), [&](const std::shared_ptr<Entry>& inEntry) {
		// An entry that already has a connection or another state is passed over, so one wait
		// cannot be given two connections.
		return inEntry->fConnectionUUID == inConnection.GetConnectionUUID() && inEntry->fClientUUID == inConnection.GetClientUUID() && !inEntry->fConnection && inEntry->fState == kPostponeWaiting;
	});
	if (found == fEntries.end()) {
		lock.unlock();
		LogNetworkEvent(4, "Error : Coming back from postpone failed. Client disconnected", VE_OK, &inConnection);
		return false;
	}
	std::shared_ptr<Entry> entry = *found;
	// The connection is stored before the state: the woken process reads both, and VE_OK with no
	// connection would look like a wait that ended empty.
	entry->fConnection = VRefPtr<VQzConnection>(&inConnection);
	SetState(*entry, VE_OK);
	// The connection's end point lives as long as this call: it waits for the process.
	entry->fChanged.wait(lock, [&] { return entry->fReleased; });
	return true;
}

void VPostponedConnections::ReleaseConnection(const VQzConnection* inConnection)
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = std::find_if(fHanded.begin(), fHanded.end(), [&](const std::shared_ptr<Entry>& inEntry) { return inEntry->fConnection.Get() == inConnection; });
	if (found == fHanded.end())
		return;
	(*found)->fConnection = nullptr;
	(*found)->fReleased = true;
	(*found)->fChanged.notify_all();
	fHanded.erase(found);
}

void VPostponedConnections::ResumeAllPostponed(VError inState)
{
	std::lock_guard<std::mutex> lock(fMutex);
	LogNetworkEvent(4, "Qz application, resume all, " + std::to_string(fEntries.size()) + " connection(s) to resume");
	for (const std::shared_ptr<Entry>& entry : fEntries) {
		// A wait already answered with a connection keeps its VE_OK; overwriting it would report
		// an error together with a good connection.
		if (entry->fConnection)
			continue;
		SetState(*entry, inState);
	}
}

void VPostponedConnections::SetPostponedState(const VUUID& inClientUUID, VError inState, bool inOnlyMainTask)
{
	std::lock_guard<std::mutex> lock(fMutex);
	for (const std::shared_ptr<Entry>& entry : fEntries) {
		if (entry->fClientUUID != inClientUUID || (inOnlyMainTask && !entry->fIsMainTask))
			continue;
		if (entry->fState != kPostponeWaiting && inState == kPostponeRunMessages)
			return;
		if (entry->fConnection)
			continue;
		SetState(*entry, inState);
	}
}

bool VPostponedConnections::IsTaskAwaitingResume(VTaskID inTaskID) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return std::any_of(fEntries.begin(), fEntries.end(), [&](const std::shared_ptr<Entry>& inEntry) { return inEntry->fTaskID == inTaskID; });
}

size_t VPostponedConnections::GetCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fEntries.size();
}
