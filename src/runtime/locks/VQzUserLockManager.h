#pragma once

// Locks on design objects (forms, methods, lists, settings ...) so that one editor at a time
// changes each. A request bag names the objects ("object" elements: "object_kind" and
// "object_id", 0 for every object of the kind) and who asks ("locker"); it is granted whole
// or not at all. Objects conflict when the path of one ("kind/" or "kind/id/") begins with
// the other's. A granted request is held as a VQzUserLock and given back with its last
// reference.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class VQzDatabase;
class VQzUserLock;

// Flags of the lock operations.
constexpr ulmo::sLONG kLockShowDialog = 1; // tell who holds the object (and offer Retry)
constexpr ulmo::sLONG kLockWaitAndRetry = 2; // retry while another editor holds it
// How long kLockWaitAndRetry retries unless the caller says otherwise.
constexpr ulmo::sLONG kDefaultLockRetryLimit = 30000; // ms

using LockObjectList = std::vector<std::pair<std::string, ulmo::sLONG>>;

class VQzUserLockManager : public ulmo::IRefCountable {
public:
	explicit VQzUserLockManager(VQzDatabase* inDatabase)
		: fDatabase(inDatabase)
	{}

	VQzDatabase* GetDatabase() const { return fDatabase; }

	// Grants the whole request (outID: its identifier) or nothing; on a conflict outHolder
	// (optional) gets the holder's "locker" element and outID the held identifier.
	virtual bool Lock(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID) = 0;
	virtual bool Unlock(const ulmo::VUUID& inID) = 0;
	// Whether Lock would grant the request now; nothing is locked.
	virtual bool TestLock(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID) = 0;

	// --- Lock operations: a new lock (one reference for the caller) or null when refused.
	// One object; an existing lock that covers it is handed back with one more reference.
	VQzUserLock* LockObject(const char* inKind, ulmo::sLONG inID, VQzUserLock* inExisting, const char* inFirstKey, const char* inSecondKey, const ulmo::VString* inObjectName, ulmo::sLONG inFlags);
	// The objects of the list in one request; null for an empty list.
	VQzUserLock* LockObjects(const LockObjectList& inObjects, const char* inFirstKey, const char* inSecondKey, const ulmo::VString* inObjectName, ulmo::sLONG inFlags);
	// Adds the "locker" and the object name to the request, then asks as the flags say. With
	// kLockWaitAndRetry, retries after 500 ms, then every second, while another editor holds
	// an object and the time limit (ms) is not over; a refusal that is no conflict ends at
	// once. With kLockShowDialog and the lock dialogs installed, a conflict shows who holds
	// the objects ("alreadyedit"), which tries again at Retry (or, with kLockWaitAndRetry,
	// every second, offering no Retry) until the lock is granted or the user closes it;
	// headless, a refusal is told once through the alert sink.
	VQzUserLock* LockWithDialog(ulmo::VValueBag* inRequest, const char* inFirstKey, const char* inSecondKey, const ulmo::VString* inObjectName, ulmo::sLONG inFlags);
	void SetRetryLimit(ulmo::sLONG inMilliseconds) { fRetryLimit = inMilliseconds; }

	VQzUserLock* LockForm(ulmo::sLONG inFormID, const ulmo::VString& inName, ulmo::sLONG inFlags, VQzUserLock* inExisting, const char* inSecondKey);
	VQzUserLock* LockMethod(ulmo::sLONG inMethodID, const ulmo::VString& inName, ulmo::sLONG inFlags, VQzUserLock* inExisting, const char* inSecondKey);
	VQzUserLock* LockProjectMethodList(ulmo::sLONG inID, ulmo::sLONG inFlags, VQzUserLock* inExisting);
	VQzUserLock* LockDatabaseMethodList(ulmo::sLONG inFlags, VQzUserLock* inExisting);
	VQzUserLock* LockDatabaseSettings(ulmo::sLONG inFlags, VQzUserLock* inExisting);
	// The design lock on every menu and menu bar.
	VQzUserLock* LockMenus(ulmo::sLONG inFlags, VQzUserLock* inExisting);
	// The design lock on the named entry filters.
	VQzUserLock* LockFilters(ulmo::sLONG inFlags, VQzUserLock* inExisting);
	// The design lock on every choice list ("enumerations").
	VQzUserLock* LockChoiceLists(ulmo::sLONG inFlags, VQzUserLock* inExisting);
	// The design lock on the style sheets.
	VQzUserLock* LockStyleSheets(ulmo::sLONG inFlags, VQzUserLock* inExisting);
	// The editing lock of the users and groups (asked of the server by a client's manager).
	VQzUserLock* LockUsersAndGroups(ulmo::sLONG inFlags, VQzUserLock* inExisting);

protected:
	~VQzUserLockManager() override = default;

private:
	VQzDatabase* const fDatabase; // the owner
	ulmo::sLONG fRetryLimit = kDefaultLockRetryLimit;
};

// The lock table kept in memory: a single-user run, and the server for its clients.
class VQzUserLockManager_local : public VQzUserLockManager {
public:
	explicit VQzUserLockManager_local(VQzDatabase* inDatabase)
		: VQzUserLockManager(inDatabase)
	{}

	bool Lock(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID) override;
	bool Unlock(const ulmo::VUUID& inID) override;
	bool TestLock(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID) override;
	// Objects held (one entry each), for tests and diagnostics.
	size_t CountLockedObjects() const;

private:
	struct LockInfo {
		std::u16string fPath;
		ulmo::VRefPtr<ulmo::VValueBag> fObject;
		ulmo::VRefPtr<ulmo::VValueBag> fLocker;
	};
	bool LockOrTest(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID, bool inLock);

	mutable std::mutex fLock;
	std::map<ulmo::VUUID, LockInfo> fLocks;
	std::map<ulmo::VUUID, std::vector<ulmo::VUUID>> fGroups;
};

// Client requests of the design locks.
constexpr int32_t kRequestDesignLock = 86; // 1 byte (1 lock, 0 test), the request bag
constexpr int32_t kRequestDesignUnlock = 87; // the lock identifier
// How long a granted lock waits for the server's messages up to its stamp.
constexpr ulmo::sLONG kLockStampWait = 3000; // ms

// The client's side of the server's messages: whether those up to a stamp have arrived,
// waiting at most the time given (ms). Installed by the client/server layer.
class IServerMessageStamps {
public:
	virtual ~IServerMessageStamps() = default;
	virtual bool WaitForStamp(ulmo::sLONG inStamp, ulmo::sLONG inTimeout) = 0;
};
void SetServerMessageStamps(IServerMessageStamps* inStamps);
IServerMessageStamps* GetServerMessageStamps();

// The locks of a database opened as a client: each request goes to the server, whose
// database answers from its local manager. A lost connection fails every lock without a
// request and lets every unlock succeed (the server releases the client's locks when it
// detaches).
class VQzUserLockManager_proxy : public VQzUserLockManager {
public:
	explicit VQzUserLockManager_proxy(VQzDatabase* inDatabase)
		: VQzUserLockManager(inDatabase)
	{}

	// Once granted, waits for the server's messages up to the reply's stamp so that the
	// object's latest version is here before it is edited; when they do not come the lock is
	// given back and the answer is false.
	bool Lock(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID) override;
	bool Unlock(const ulmo::VUUID& inID) override;
	bool TestLock(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID) override;

	// Request 86. Status 0 grants; -1 is a conflict whose holder goes to outHolder; any other
	// status, a send or a read failure refuses without holder.
	bool SendLockRequest(ulmo::VValueBag* inRequest, ulmo::VRefPtr<ulmo::VValueBag>* outHolder, ulmo::VUUID& outID, ulmo::sLONG* outStamp, bool inLock);
	// Request 87: true when the server released it.
	bool SendUnlockRequest(const ulmo::VUUID& inID);

protected:
	~VQzUserLockManager_proxy() override = default;
};

// The manager of a database: a proxy for a database opened as a client, else a local table.
// One reference.
VQzUserLockManager* CreateUserLockManager(VQzDatabase* inDatabase);

class VQzUserLock : public ulmo::IRefCountable {
public:
	VQzUserLock(VQzUserLockManager* inManager, ulmo::VValueBag* inRequest, const ulmo::VUUID& inID);

	const ulmo::VUUID& GetID() const { return fID; }
	const ulmo::VValueBag* GetRequest() const { return fRequest.Get(); }
	// One object of the lock has the kind and the id, or the kind with id 0.
	bool Covers(const char* inKind, ulmo::sLONG inID) const;

protected:
	~VQzUserLock() override;

private:
	const ulmo::VUUID fID;
	VQzUserLockManager* const fManager; // outlives its locks
	ulmo::VRefPtr<ulmo::VValueBag> fRequest;
};

// "kind/" or "kind/id/" of an "object" element.
ulmo::VString BuildLockPath(const ulmo::VValueBag& inObject);
// Who asks: the user names, the host, the current task; defaults left out.
ulmo::VValueBag* MakeLockerBag();
