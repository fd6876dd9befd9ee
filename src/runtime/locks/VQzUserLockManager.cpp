/*
 * Grants exclusive locks on kinds of objects or on single objects by id. The methods for each kind
 * go through LockObject, which builds a request bag; LockWithDialog adds the locker's description,
 * calls Lock, and on a conflict waits, shows a dialog or gives up. A grant comes back as a
 * VQzUserLock, whose destructor unlocks it. VQzUserLockManager_local keeps the granted locks in
 * memory as paths, under one mutex, and grants a request whole or not at all.
 */
#include "runtime/locks/VQzUserLockManager.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "runtime/dialogs/LockDialogs.h"

using namespace ulmo;

namespace {

// Layout of a request bag: one "locker" element and one "object" element per object, each with its
// kind and an optional id. The object name is an attribute of the request itself.
constexpr const char* kObject = "object";
constexpr const char* kLocker = "locker";
constexpr const char* kObjectKind = "object_kind";
constexpr const char* kObjectID = "object_id";
constexpr const char* kObjectName = "object_name";

void AddLockObject(VValueBag& ioRequest, const char* inKind, sLONG inID)
{
	VRefPtr<VValueBag> object(new VValueBag, false);
	object->SetString(kObjectKind, VString(inKind));
	// Id 0 stands for the whole kind and is left out, which gives the shorter path in
	// BuildLockPath.
	if (inID != 0)
		object->SetLong(kObjectID, inID);
	ioRequest.AddElement(kObject, object.Get());
}

void SetUnlessDefault(VValueBag& ioBag, const char* inName, const VString& inValue)
{
	// Removing the attribute keeps a bag that is used again from showing an earlier value.
	if (inValue.IsEmpty())
		ioBag.RemoveAttribute(inName);
	else
		ioBag.SetString(inName, inValue);
}

bool BeginsWith(const std::u16string& inText, const std::u16string& inPrefix)
{
	// A text shorter than the prefix compares as different, so the result is false without a
	// length test.
	return inText.compare(0, inPrefix.size(), inPrefix) == 0;
}

} // namespace

// Kind "form" with id 12 gives "form/12/", without id "form/". The closing slash matters to the
// prefix test: without it "form/1" would match "form/12", and "method" would match "method_list".
VString BuildLockPath(const VValueBag& inObject)
{
	VString path = inObject.GetStringOrDefault(kObjectKind, VString());
	path.AppendCString("/");
	sLONG id = 0;
	if (inObject.GetLong(kObjectID, id) && id != 0) {
		path.AppendCString(std::to_string(id).c_str());
		path.AppendCString("/");
	}
	return path;
}

// Describes the current user, host and task; the caller owns the bag. On a conflict, this is what
// the other side receives as the holder.
VValueBag* MakeLockerBag()
{
	VValueBag* locker = new VValueBag;
	VString user, host, task;
	VSystem::GetLoginUserName(user);
	VSystem::GetHostName(host);
	VTask::GetCurrent()->GetName(task);
	SetUnlessDefault(*locker, "user_name", user);
	SetUnlessDefault(*locker, "host_name", host);
	SetUnlessDefault(*locker, "task_name", task);
	sLONG id = sLONG(VTask::GetCurrentID());
	if (id != 0)
		locker->SetLong("task_id", id);
	return locker;
}

// --- The lock operations

VQzUserLock* VQzUserLockManager::LockObject(const char* inKind, sLONG inID, VQzUserLock* inExisting, const char* inFirstKey, const char* inSecondKey, const VString* inObjectName, sLONG inFlags)
{
	// A lock already held is shared by retaining it. Asking the table again would fail, since it
	// refuses any overlap without looking at who the holder is.
	if (inExisting && inExisting->Covers(inKind, inID)) {
		inExisting->Retain();
		return inExisting;
	}
	VRefPtr<VValueBag> request(new VValueBag, false);
	AddLockObject(*request, inKind, inID);
	return LockWithDialog(request.Get(), inFirstKey, inSecondKey, inObjectName, inFlags);
}

// All the objects go into one request. They must not overlap: the local table enters each before
// testing the next, so "form/" followed by "form/12/" is refused.
VQzUserLock* VQzUserLockManager::LockObjects(const LockObjectList& inObjects, const char* inFirstKey, const char* inSecondKey, const VString* inObjectName, sLONG inFlags)
{
	if (inObjects.empty())
		return nullptr;
	VRefPtr<VValueBag> request(new VValueBag, false);
	for (const auto& [kind, id] : inObjects)
		AddLockObject(*request, kind.c_str(), id);
	return LockWithDialog(request.Get(), inFirstKey, inSecondKey, inObjectName, inFlags);
}

VQzUserLock* VQzUserLockManager::LockWithDialog(VValueBag* inRequest, const char* inFirstKey, const char* inSecondKey, const VString* inObjectName, sLONG inFlags)
{
	if (!inRequest)
		return nullptr;
	VRefPtr<VValueBag> locker(MakeLockerBag(), false);
	// Replaces an earlier locker, as LockOrTest reads a single one from the request.
	inRequest->ReplaceElement(kLocker, locker.Get());
	if (inObjectName)
		SetUnlessDefault(*inRequest, kObjectName, *inObjectName);
	// Retries are bounded: a holder that never lets go ends the wait with a refusal.
	const uLONG start = VSystem::GetTickCount();
	sLONG delay = 500;
	VUUID id;
	const VString firstKey(inFirstKey ? inFirstKey : ""), secondKey(inSecondKey ? inSecondKey : "");
	const bool wait = (inFlags & kLockWaitAndRetry) != 0;
	while (true) {
		VRefPtr<VValueBag> holder;
		if (Lock(inRequest, &holder, id))
			return new VQzUserLock(this, inRequest, id);
		// A refusal without a holder, such as for a request with no objects, is no conflict: it
		// ends at once, without dialog or retry.
		bool conflict = holder.Get() != nullptr;
		if ((inFlags & kLockShowDialog) && conflict && LockDialogsSlot().IsInstalled()) {
			// The dialog tells who holds the objects and tries again at Retry (or every second
			// when waiting) until the lock is granted or the user gives up.
			const LockRetry retry = [&](VRefPtr<VValueBag>& ioHolder) { return Lock(inRequest, &ioHolder, id); };
			// The retry function writes to id by reference, so after a success id is that of the
			// lock just granted.
			if (LockDialogsSlot().Get().RunLockDialog(*inRequest, holder.Get(), firstKey, secondKey, !wait, wait, retry))
				return new VQzUserLock(this, inRequest, id);
			return nullptr;
		}
		// Counts the coming delay too, so no sleep starts that would end past the limit. With a
		// limit of 3000, the tries come at about 0, 500, 1500 and 2500. The unsigned subtraction
		// stays right when the tick counter wraps round.
		bool timeLeft = sLONG(VSystem::GetTickCount() - start) + delay <= fRetryLimit;
		if (!wait || !conflict || !timeLeft) {
			if ((inFlags & kLockShowDialog) && conflict)
				(void)LockDialogsSlot().Get().RunLockDialog(*inRequest, holder.Get(), firstKey, secondKey, false, false, LockRetry());
			return nullptr;
		}
		VTask::Sleep(delay);
		delay = 1000;
	}
}

VQzUserLock* VQzUserLockManager::LockForm(sLONG inFormID, const VString& inName, sLONG inFlags, VQzUserLock* inExisting, const char* inSecondKey)
{
	return LockObject("form", inFormID, inExisting, "LOCKED_CS_Form", inSecondKey, &inName, inFlags);
}

VQzUserLock* VQzUserLockManager::LockMethod(sLONG inMethodID, const VString& inName, sLONG inFlags, VQzUserLock* inExisting, const char* inSecondKey)
{
	return LockObject("method", inMethodID, inExisting, "LOCKED_CS_Method", inSecondKey, &inName, inFlags);
}

// The list is a kind of its own: "method_list/" and "method/12/" are not prefixes of each other,
// so locking the list leaves single methods free, and the reverse.
VQzUserLock* VQzUserLockManager::LockProjectMethodList(sLONG inID, sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("method_list", inID, inExisting, "LOCKED_CS_ProjectMethodList", "LOCKED_CS_ExplainCantEdit", nullptr, inFlags);
}

// Id 0, here and in the methods below, locks the kind as a whole.
VQzUserLock* VQzUserLockManager::LockDatabaseMethodList(sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("database_method_list", 0, inExisting, "LOCKED_CS_DatabaseMethodList", "LOCKED_CS_ExplainCantEdit", nullptr, inFlags);
}

VQzUserLock* VQzUserLockManager::LockDatabaseSettings(sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("database_settings", 0, inExisting, "LOCKED_CS_DatabaseSettings", "LOCKED_CS_ExplainRetryLater", nullptr, inFlags);
}

VQzUserLock* VQzUserLockManager::LockMenus(sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("menu", 0, inExisting, "LOCKED_CS_Menus", "LOCKED_CS_ExplainCantEdit", nullptr, inFlags);
}

VQzUserLock* VQzUserLockManager::LockFilters(sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("filters", 0, inExisting, "LOCKED_CS_Filters", "LOCKED_CS_ExplainCantEdit", nullptr, inFlags);
}

VQzUserLock* VQzUserLockManager::LockStyleSheets(sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("style_sheets", 0, inExisting, "LOCKED_CS_StyleSheets", "LOCKED_CS_ExplainCantEdit", nullptr, inFlags);
}

VQzUserLock* VQzUserLockManager::LockUsersAndGroups(sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("users_and_groups", 0, inExisting, "LOCKED_CS_UsersAndGroups", "LOCKED_CS_ExplainCantEdit", nullptr, inFlags);
}

// The kind is "enumerations"; a request made through LockObjects has to use the same word to
// conflict with this lock.
VQzUserLock* VQzUserLockManager::LockChoiceLists(sLONG inFlags, VQzUserLock* inExisting)
{
	return LockObject("enumerations", 0, inExisting, "LOCKED_CS_Lists", "LOCKED_CS_ExplainCantEdit", nullptr, inFlags);
}

// --- The local table

bool VQzUserLockManager_local::LockOrTest(VValueBag* inRequest, VRefPtr<VValueBag>* outHolder, VUUID& outID, bool inLock)
{
	// Held from the first test to the last entry, so two threads cannot both be granted
	// overlapping objects.
	std::lock_guard<std::mutex> guard(fLock);
	if (outHolder)
		*outHolder = VRefPtr<VValueBag>();
	outID = VUUID();
	VRefPtr<VValueBag> locker(inRequest ? inRequest->RetainUniqueElement(kLocker) : nullptr, false);
	const VBagArray* objects = inRequest ? inRequest->GetElements(kObject) : nullptr;
	if (!locker || !objects || objects->GetCount() == 0)
		return !inLock; // nothing to lock: a test passes, a lock fails
	const VUUID* conflict = nullptr;
	std::vector<VUUID> granted;
	for (VIndex n = 1; n <= objects->GetCount() && !conflict; ++n) {
		VValueBag* object = objects->GetNth(n);
		std::u16string path(BuildLockPath(*object).View());
		for (const auto& [id, info] : fLocks) {
			// Tested both ways: a held "form/12/" refuses a request for "form/", and a held
			// "form/" refuses one for "form/12/".
			if (BeginsWith(info.fPath, path) || BeginsWith(path, info.fPath)) {
				if (outHolder)
					*outHolder = info.fLocker;
				conflict = &id;
				break;
			}
		}
		if (inLock && !conflict) {
			VUUID id(true);
			// Entered at once under an id of its own and noted in granted, so that a conflict on a
			// later object can undo it.
			fLocks.emplace(id, LockInfo{ path, VRefPtr<VValueBag>(object), locker });
			granted.push_back(id);
		}
	}
	if (conflict) {
		// Copied before the erasing below, because conflict points at a key inside the table.
		outID = *conflict;
		// Granted whole or not at all.
		for (const VUUID& id : granted)
			fLocks.erase(id);
		return false;
	}
	if (!inLock)
		return true;
	// A single object is known by its own lock id. Several get a group id that leads to theirs, so
	// the caller has one id to unlock in both cases.
	if (granted.size() == 1) {
		outID = granted.front();
	} else {
		outID = VUUID(true);
		fGroups.emplace(outID, std::move(granted));
	}
	return true;
}

bool VQzUserLockManager_local::Lock(VValueBag* inRequest, VRefPtr<VValueBag>* outHolder, VUUID& outID)
{
	return LockOrTest(inRequest, outHolder, outID, true);
}

bool VQzUserLockManager_local::TestLock(VValueBag* inRequest, VRefPtr<VValueBag>* outHolder, VUUID& outID)
{
	return LockOrTest(inRequest, outHolder, outID, false);
}

bool VQzUserLockManager_local::Unlock(const VUUID& inID)
{
	std::lock_guard<std::mutex> guard(fLock);
	// The id is tried as a single lock first, then as a group. Unlocking the same id again returns
	// false.
	if (fLocks.erase(inID))
		return true;
	auto group = fGroups.find(inID);
	if (group == fGroups.end())
		return false;
	for (const VUUID& id : group->second)
		fLocks.erase(id);
	fGroups.erase(group);
	return true;
}

size_t VQzUserLockManager_local::CountLockedObjects() const
{
	std::lock_guard<std::mutex> guard(fLock);
	// Counts objects, not requests: a group of three counts as 3.
	return fLocks.size();
}

// --- Locks held

VQzUserLock::VQzUserLock(VQzUserLockManager* inManager, VValueBag* inRequest, const VUUID& inID)
	: fID(inID)
	, fManager(inManager)
	, fRequest(inRequest)
{
}

// The lock lasts as long as this object, so it is given back when the last reference goes.
VQzUserLock::~VQzUserLock()
{
	if (fManager)
		(void)fManager->Unlock(fID);
}

bool VQzUserLock::Covers(const char* inKind, sLONG inID) const
{
	const VBagArray* objects = fRequest ? fRequest->GetElements(kObject) : nullptr;
	VString kind(inKind);
	for (VIndex n = 1; objects && n <= objects->GetCount(); ++n) {
		const VValueBag* object = objects->GetNth(n);
		sLONG id = 0;
		(void)object->GetLong(kObjectID, id);
		// A lock without id covers its whole kind: holding "form" covers form 12, but holding form
		// 12 does not cover a request for id 0.
		if (object->GetStringOrDefault(kObjectKind, VString()).EqualToStringRaw(kind) && (id == 0 || id == inID))
			return true;
	}
	return false;
}
