#pragma once

// A client's side of client-to-client calls: it registers with the server under a name and
// runs a process of its own (the registration process) that fetches the calls the server
// queued for it, each time the server says one waits, and runs them in its language context.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <mutex>

class VDBLanguageContext;
class VQzTask;

// The registration process's kind.
constexpr ulmo::sLONG kClientToClientProcessType = -14;

class VClientToClientRemote : public ulmo::IRefCountable {
public:
	// The one object of the program.
	static VClientToClientRemote& Get();

	// Starts the registration process under the name (the login user name when none is
	// given; "$" before it when local). False when it runs already, the name is empty or
	// the process cannot start.
	bool Register(const ulmo::VString* inName, bool inLocal);
	// Stops the registration process and waits for its end; false when none ran.
	bool Unregister();
	// The server told that a call waits (any task may call it).
	void NotifyMethodToExecute();
	// Takes one notification; false when there was none.
	bool ConsumePendingNotification();
	// The registration process's number, -1 when none runs.
	ulmo::sLONG GetProcessNumber() const;

	// The registration process's loop: request 74, then a fetch (78) for each notification,
	// each call run by name, until the process is told to stop; request 75 then.
	void RunRegistrationLoop(VQzTask* inProcess, VDBLanguageContext* inContext);

private:
	VClientToClientRemote() = default;
	bool IsStopRequested() const;
	// Runs one fetched call; false when the fetch failed.
	bool FetchAndRunCall(VDBLanguageContext* inContext, const ulmo::VString& inUser, const ulmo::VString& inClient, const ulmo::VString& inHost);

	mutable std::mutex fMutex;
	ulmo::sWORD fPendingNotifications = 0;
	ulmo::sLONG fProcessNumber = -1;
	bool fStopRequested = false;
};

// The registration process's entry.
void ClientToClientProcessEntry(VQzTask* inProcess, ulmo::IRefCountable* inParameters);
