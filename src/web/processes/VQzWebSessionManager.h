#pragma once

// Web processes and web sessions. A web process is a cooperative language process whose task
// only waits for web messages, executes them in its language context and answers them; the
// pool hands processes to requests and takes them back. A web session keeps one such process
// for one client across requests, found again by its session cookie.
// Locks: the sessions lock before the processes lock; a queue's own lock inside either; a
// process's use lock only after both are released. Process side in VQzWebSessionManager.cpp,
// session side in VQzWebSessionManager_sessions.cpp.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"
#include "platform/base/VUUID.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace ulmo {
class IHTTPResponse;
class VMessage;
}
class VDBLanguageContext;

// Language process kinds of a web process: serving a request, waiting in the pool.
constexpr ulmo::sLONG kWebProcessType = -3;
constexpr ulmo::sLONG kPooledWebProcessType = -32;
// Database method slot run when a session (or a context process) ends.
constexpr ulmo::sLONG kOnWebSessionSuspendMethod = 13;

// Milliseconds of the steady clock: the time base of the expiries.
ulmo::sLONG8 GetWebProcessClock();

class VQzWebProcess : public ulmo::IRefCountable {
public:
	// inTimeout in seconds: -1 unlimited, 0 one request only. A null inIdentifier gives a new
	// identifier.
	VQzWebProcess(ulmo::sLONG inTimeout, const ulmo::VString& inName, const ulmo::VUUID& inContextUUID, const ulmo::VUUID& inIdentifier, const ulmo::VUUID& inUserUUID, bool inCooperative);

	// Sends the message to the process's task and waits for its answer, at most
	// max(300 s, the inactive process time-out): 3 'ulmo' for a null message, 500 'HTTP' without
	// a task or with a dying one, 503 'HTTP' when not answered in time; else the message's code.
	[[nodiscard]] virtual ulmo::VError Execute(ulmo::VMessage* inMessage);
	// The task left its loop (called in the process's task).
	virtual void OnTaskEnded(VDBLanguageContext* inContext);
	// Expiry := now + time-out, unless the time-out is negative.
	virtual void TouchExpiry();

	// A negative time-out is stored as 1 second.
	void SetTimeout(ulmo::sLONG inSeconds);
	ulmo::sLONG GetTimeout() const { return fTimeout.load(); }
	bool IsExpired() const;
	bool IsAlive() const;
	bool IsInUse() const { return fInUse.load() && fUseCount.load() != 0; }
	bool HasPendingMessage() const;
	// Milliseconds of GetWebProcessClock.
	ulmo::sLONG8 GetExpiry() const { return fExpiry.load(); }
	// When a request last began to use it (milliseconds since 1970); 0 before.
	ulmo::sLONG8 GetLastUse() const { return fLastUse.load(); }

	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VString& GetIdentifier() const { return fIdentifier; }
	const ulmo::VUUID& GetContextUUID() const { return fContextUUID; }
	bool IsCooperative() const { return fCooperative; }
	ulmo::VUUID GetUserUUID() const;
	void SetUserUUID(const ulmo::VUUID& inUUID);
	// The language process number; 0 before the task attached itself.
	ulmo::sLONG GetProcessNumber() const { return fProcessNumber.load(); }
	// Retained; null before the task attached itself.
	ulmo::VTask* RetainTask() const;

	void BeginUse();
	// BeginUse when no other request uses it now; false, and nothing begun, otherwise.
	bool TryBeginUse();
	void EndUse();
	void IncrementUseCount() { ++fUseCount; }
	void DecrementUseCount() { --fUseCount; }

	// Starts the task, which takes messages once made (it attaches itself at its first run):
	// 100 'ulmo' when it cannot be made.
	[[nodiscard]] ulmo::VError StartTask();
	[[nodiscard]] ulmo::VError StartTaskWithDefaultName();
	// -3 while serving, -32 while pooled.
	void SetProcessKind(ulmo::sLONG inKind);

	// The task routine's steps.
	void AttachTask(ulmo::VTask* inTask, ulmo::sLONG inProcessNumber);
	void RunLoop(VDBLanguageContext* inContext);

protected:
	~VQzWebProcess() override;
	// Runs "onWebSessionSuspend" in the context, as a top-level call.
	static void RunSessionSuspendMethod(VDBLanguageContext* inContext);

	mutable ulmo::VCriticalSection fProcessLock;

private:
	ulmo::VRefPtr<ulmo::VTask> fTask;
	ulmo::VString fName;
	std::atomic<ulmo::sLONG> fTimeout;
	std::atomic<ulmo::sLONG8> fExpiry{ 0 };
	std::atomic<ulmo::sLONG8> fLastUse{ 0 };
	std::atomic<bool> fCutShort{ false }; // SetTimeout was called
	ulmo::VString fIdentifier;
	const ulmo::VUUID fContextUUID;
	ulmo::VCriticalSection fUseLock;
	std::atomic<ulmo::sLONG> fUseCount{ 0 };
	std::atomic<bool> fInUse{ false };
	ulmo::VUUID fUserUUID;
	const bool fCooperative;
	std::atomic<ulmo::sLONG> fProcessNumber{ 0 };
};

class VQzWebSession : public VQzWebProcess {
public:
	VQzWebSession(ulmo::sLONG inSessionTimeout, ulmo::sLONG inProcessTimeout, const ulmo::VString& inClientAddress, const ulmo::VUUID& inClientUUID);

	[[nodiscard]] ulmo::VError Execute(ulmo::VMessage* inMessage) override;
	// Counts a request of the session; inResponse (null: the current one) closes its
	// connection once the pool is stopped. Requests answered without a message to the
	// process count here too.
	void CountRequestAnswered(ulmo::IHTTPResponse* inResponse);
	void OnTaskEnded(VDBLanguageContext* inContext) override;
	void TouchExpiry() override;

	// The request being answered, held for the caller; null between requests.
	ulmo::VRefPtr<ulmo::IHTTPResponse> GetCurrentResponse() const;
	void SetCurrentResponse(ulmo::IHTTPResponse* inResponse);
	bool MatchesClientAddress(const ulmo::VString& inAddress) const;
	ulmo::sLONG GetRequestCount() const { return fRequestCount.load(); }
	bool IsReusable() const { return fReusable; }
	void SetReusable(bool inReusable) { fReusable = inReusable; }
	ulmo::sLONG GetSessionTimeout() const { return fSessionTimeout; }
	// Milliseconds since 1970 (UTC); 0 without a session time-out.
	ulmo::sLONG8 GetSessionExpiry() const { return fSessionExpiry.load(); }
	// Milliseconds of GetWebProcessClock, for the eviction order.
	ulmo::sLONG8 GetSessionExpiryClock() const { return fSessionExpiryClock.load(); }

protected:
	~VQzWebSession() override = default;

private:
	const ulmo::sLONG fSessionTimeout;
	std::atomic<ulmo::sLONG8> fSessionExpiry{ 0 };
	std::atomic<ulmo::sLONG8> fSessionExpiryClock{ 0 };
	const ulmo::VString fClientAddress;
	std::atomic<ulmo::sLONG> fRequestCount{ 0 };
	ulmo::VRefPtr<ulmo::IHTTPResponse> fCurrentResponse;
	bool fReusable = false;
};

// A queue of pointers under its own lock; it holds no references (the lists do).
template <class T>
class VQueue : public std::deque<T*> {
public:
	virtual ~VQueue() = default;
	void Push(T* inItem)
	{
		ulmo::StLocker<ulmo::VCriticalSection> lock(fLock);
		this->push_back(inItem);
	}
	T* PopFront()
	{
		ulmo::StLocker<ulmo::VCriticalSection> lock(fLock);
		if (this->empty())
			return nullptr;
		T* item = this->front();
		this->pop_front();
		return item;
	}
	void Remove(T* inItem)
	{
		ulmo::StLocker<ulmo::VCriticalSection> lock(fLock);
		for (auto it = this->begin(); it != this->end(); ++it)
			if (*it == inItem) {
				this->erase(it);
				return;
			}
	}
	ulmo::VCriticalSection& GetLock() { return fLock; }

private:
	ulmo::VCriticalSection fLock;
};

class VQzWebSessionManager {
public:
	static VQzWebSessionManager& Get();
	~VQzWebSessionManager();

	// --- Process side
	// Retained, in use, marked serving; null when none can be had (callers answer 503).
	VQzWebProcess* AcquireWebProcess(ulmo::sLONG inTimeout, const ulmo::VString& inName, const ulmo::VUUID& inUserUUID, bool inCooperative);
	VQzWebProcess* AcquireContextProcess(const ulmo::VUUID& inContextUUID, ulmo::sLONG inTimeout, const ulmo::VString& inName, const ulmo::VUUID& inIdentifier);
	// Ends the use of an acquisition; null is ignored.
	void ReleaseWebProcess(VQzWebProcess* inProcess);
	// Exact comparison of identifiers; an empty one finds nothing.
	VQzWebProcess* FindProcessByID(const ulmo::VString& inIdentifier);
	ulmo::sLONG CountProcessesByID(const ulmo::VString& inIdentifier);
	void ExpireProcessesByID(const ulmo::VString& inIdentifier);
	bool AbortProcessByNumber(ulmo::sLONG inNumber);
	// Idle pooled processes: their task IDs, identifiers and expiries (milliseconds since 1970).
	// Every web process whose task is alive: task, identifier and expiry (milliseconds since
	// 1970), in the order they started.
	void ListWebProcesses(std::vector<ulmo::VTaskID>& outTaskIDs, std::vector<ulmo::VString>& outIdentifiers, std::vector<ulmo::sLONG8>& outExpiries);
	void ListPooledProcesses(std::vector<ulmo::VTaskID>& outTaskIDs, std::vector<ulmo::VString>& outIdentifiers, std::vector<ulmo::sLONG8>& outExpiries);
	void RemoveProcess(VQzWebProcess* inProcess);
	// The session or web process that the task runs (retained), null for another task.
	VQzWebProcess* RetainProcessOfTask(ulmo::VTask* inTask);

	void Start();
	void Stop();
	bool IsStarted() const { return fStarted.load(); }
	void ClearAll();
	bool HasSessions();
	ulmo::sLONG CountSessions();
	const ulmo::VString& GetDefaultProcessName();
	// Web process tasks that attached themselves and have not ended: the quit waits for them.
	ulmo::sLONG CountLiveTasks();
	// Those of them that serve no request: once the pool is stopped they end by themselves
	// within about a second.
	ulmo::sLONG CountIdleLiveTasks();
	// Kills the live tasks (the quit, once the idle ones had their time): a request they
	// serve is cut short, its code stopped at its next yield. Answers the names of the
	// processes that were serving one.
	std::vector<ulmo::VString> KillLiveTasks();
	// The task routine's bounds: from the attachment to the end of OnTaskEnded, the process
	// is found by its task, also once the lists let it go.
	void AddLiveTask(ulmo::VTask* inTask, VQzWebProcess* inProcess);
	void RemoveLiveTask(ulmo::VTask* inTask);

	// --- Session side
	// The exchange's session: retained, in use, with the response as its current one.
	// 500 'HTTP' without response, 503 'HTTP' without room, 400 'HTTP' for a cookie of another
	// client (whose cookie is then expired).
	[[nodiscard]] ulmo::VError GetWebSession(ulmo::IHTTPResponse* inResponse, VQzWebSession** outSession);
	// GetWebSession for an exchange that must not wait: only the live session its cookie
	// names (automatic management), not in use by another request, of the same client. False,
	// and nothing held, otherwise: the exchange then takes GetWebSession's road.
	bool TryGetLiveWebSession(ulmo::IHTTPResponse* inResponse, VQzWebSession** outSession);
	// Ends the use GetWebSession began and clears the caller's pointer.
	void EndSessionRequest(VQzWebSession*& ioSession);
	// Letter case ignored; an empty identifier finds nothing. Retained.
	VQzWebSession* FindSessionByID(const ulmo::VString& inIdentifier);
	void RemoveSession(const ulmo::VString& inIdentifier);
	// Every session ends within about a second (automatic management turned off).
	void ExpireAllSessions();
	// Every session of that identifier ends within about a second.
	void ExpireSessionsByID(const ulmo::VString& inIdentifier);
	// 0, or 503 'HTTP' when no room can be made.
	[[nodiscard]] ulmo::VError MakeRoomForSession();
	VQzWebSession* CreateSession(const ulmo::VString& inClientAddress, const ulmo::VUUID& inClientUUID);
	VQzWebSession* FindOrCreateSession(ulmo::IHTTPResponse* inResponse, ulmo::VError& outError);
	VQzWebSession* RetainLiveSessionByID(const ulmo::VString& inIdentifier);
	VQzWebSession* PopReusableSession();
	void SetSessionCookie(ulmo::IHTTPResponse* inResponse, VQzWebSession* inSession);
	void ClearSessionCookie(ulmo::IHTTPResponse* inResponse);
	void DeleteSessionCookie(ulmo::IHTTPResponse* inResponse) { ClearSessionCookie(inResponse); }
	static void WriteSessionCookie(ulmo::IHTTPResponse* inResponse, const ulmo::VString& inName, const ulmo::VString& inValue, const ulmo::VString& inDomain, const ulmo::VString& inPath, ulmo::sLONG inMaxAge);
	// The session cookie's name: the setting, "QzSID" when it is empty.
	static ulmo::VString GetSessionCookieName();

private:
	VQzWebSessionManager() = default;
	// MakeRoomForSession and CreateSession as one step: the room made is kept for this
	// request (reserved) until its session is listed, so that other requests making room
	// meanwhile do not take it.
	[[nodiscard]] ulmo::VError MakeRoom(bool inReserve);
	VQzWebSession* CreateSessionIn(const ulmo::VString& inClientAddress, const ulmo::VUUID& inClientUUID, bool inReserved);
	// Under the sessions lock: the listed sessions and the places reserved.
	size_t CountTakenPlaces() const { return fSessions.size() + fReservedPlaces; }

	std::vector<ulmo::VRefPtr<VQzWebSession>> fSessions;
	size_t fReservedPlaces = 0; // under the sessions lock
	VQueue<VQzWebSession> fReusableSessions;
	ulmo::VCriticalSection fSessionsLock;
	std::vector<ulmo::VRefPtr<VQzWebProcess>> fProcesses;
	VQueue<VQzWebProcess> fIdleProcesses;
	ulmo::VCriticalSection fProcessesLock;
	std::atomic<bool> fStarted{ false };
	std::mutex fLiveTasksLock;
	std::vector<std::pair<ulmo::VTask*, ulmo::VRefPtr<VQzWebProcess>>> fLiveTasks;
	ulmo::VString fDefaultName;
	std::once_flag fNameOnce;
};
