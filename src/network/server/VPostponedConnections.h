#pragma once

// The server's processes that wait for their client to come back: a client going to sleep
// postpones its connection (requests 97 and 98), its process waits here, and a connection
// that the handshake marks as a resume of the same connection UUID (and carries the user's
// resume secret) is handed to it. The wait ends with the new connection, or with a state: give
// up (the process ends), or any error.

#include "network/client/VQzConnection.h"
#include "platform/base/VTask.h"
#include "platform/base/VTypes.h"
#include "platform/base/VUUID.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The states of a wait, an error code of the component "PSTP".
constexpr ulmo::OsType kCOMPONENT_PSTP = ulmo::MakeOsType("PSTP");
constexpr ulmo::VError kPostponeWaiting = ulmo::MakeVError(kCOMPONENT_PSTP, 1);
constexpr ulmo::VError kPostponeGiveUp = ulmo::MakeVError(kCOMPONENT_PSTP, 2);
constexpr ulmo::VError kPostponeRunMessages = ulmo::MakeVError(kCOMPONENT_PSTP, 3);

class VPostponedConnections {
public:
	// Blocks until the client comes back (the new connection, the error VE_OK) or the wait is
	// ended (null, the state that ended it). inRunMessages runs when the state asks for the
	// process's messages, and the wait goes on.
	ulmo::VRefPtr<VQzConnection> WaitForResume(const ulmo::VUUID& inClientUUID, const ulmo::VUUID& inConnectionUUID, ulmo::VTaskID inTaskID, bool inIsMainTask, ulmo::VError& outError, const std::function<void()>& inRunMessages = {});
	// Hands the connection to the process waiting for its connection UUID and client UUID:
	// false when none waits (the connection is then the caller's to drop). On true the call
	// returns once the process is done with the connection, which the caller may then close.
	bool ResumePostponedConnection(VQzConnection& inConnection);
	// The process that WaitForResume gave the connection is done with it.
	void ReleaseConnection(const VQzConnection* inConnection);
	// Ends every wait with the state and no connection.
	void ResumeAllPostponed(ulmo::VError inState);
	// Sets the state of the client's waits (only its main task's with inOnlyMainTask). A run
	// of messages asked of an entry that no longer waits stops the scan.
	void SetPostponedState(const ulmo::VUUID& inClientUUID, ulmo::VError inState, bool inOnlyMainTask);
	// Whether the toolkit task waits here for its client's connection to come back.
	bool IsTaskAwaitingResume(ulmo::VTaskID inTaskID) const;
	size_t GetCount() const;

private:
	struct Entry {
		ulmo::VUUID fConnectionUUID;
		ulmo::VUUID fClientUUID;
		// The toolkit task that waits.
		ulmo::VTaskID fTaskID = 0;
		bool fIsMainTask = false;
		ulmo::VError fState = kPostponeWaiting;
		ulmo::VRefPtr<VQzConnection> fConnection;
		// Set by the waiting process when it no longer uses the handed connection.
		bool fReleased = false;
		std::condition_variable fChanged;
	};

	// Under the lock: the entry's state changes and its process is woken.
	static void SetState(Entry& ioEntry, ulmo::VError inState);

	mutable std::mutex fMutex;
	std::vector<std::shared_ptr<Entry>> fEntries;
	// Entries whose process took the connection and still serves it.
	std::vector<std::shared_ptr<Entry>> fHanded;
};
