/*
 * Looks up, edits, exports and imports users and groups, which live in two providers: an id picks
 * its provider by its sign, while a name is searched in provider 0 and then in provider 1. Edits
 * change items in memory and mark the provider modified; RefreshModifiedParts then writes them, at
 * once for passwords, remember tokens and imports, otherwise when it is next called, at the latest
 * in Close. Public operations call each other with the lock already held, which works because it
 * is re-entrant. For a structure served elsewhere, a listener marks the changed parts, and
 * LockForEditing reads them again once the editing lock is granted.
 */
#include "security/VSecurityManager.h"

#include "security/VSecurityConversion.h"

#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace ulmo;

namespace {

// The managers of structures served elsewhere, told when the server changed one of their parts.
std::mutex& ListeningMutex()
{
	// A function-local static is built on first use, so the mutex exists for the first manager
	// that needs it, whatever the order in which the program's other static objects start.
	// ListeningManagers relies on the same rule.
	static std::mutex sMutex;
	return sMutex;
}

std::vector<VSecurityManager*>& ListeningManagers()
{
	// Touched only with ListeningMutex held: the listener walks the list while constructors and
	// destructors change it. The pointers own nothing, so each manager must take itself out before
	// it goes.
	static std::vector<VSecurityManager*> sManagers;
	return sManagers;
}

// Filters the notices down to replaced data of the four parts, ids 0 to 3. It does not know which
// structure a notice is about, so each listed manager gets the bit.
void SecurityPartChanged(ResType inType, sLONG inID, int16_t inAction)
{
	if (inType != kSecurityPartType || inAction != kResActionDataReplaced || inID < 0 || inID > 3)
		return;
	// Held for the whole walk, so a manager cannot finish its destructor while its bit is being
	// set. The mutex is not re-entrant: nothing called from the loop may create or destroy a
	// manager of a structure served elsewhere.
	std::lock_guard<std::mutex> guard(ListeningMutex());
	for (VSecurityManager* manager : ListeningManagers())
		manager->SetChangedBit(inID);
}

} // namespace

// Without a container, or with a read-only one, the manager is not writable. Only a manager that
// is not local joins the listeners.
VSecurityManager::VSecurityManager(CPseudoResContainer* inContainer, bool inIsLocal)
	: fContainer(inContainer)
	, fIsLocal(inIsLocal)
	, fWritable(inContainer && !inContainer->IsReadOnly())
{
	if (fIsLocal)
		return;
	// Told in the main task, which outlives every process that opens a structure.
	RegisterMainTaskResourceTypeListener(kSecurityPartType, &SecurityPartChanged);
	std::lock_guard<std::mutex> guard(ListeningMutex());
	ListeningManagers().push_back(this);
}

VSecurityManager::~VSecurityManager()
{
	// Leaves the list before anything is released, so a notice arriving meanwhile finds either a
	// whole manager or none. The condition mirrors the constructor's; fIsLocal is const, so the
	// two cannot disagree.
	if (!fIsLocal) {
		std::lock_guard<std::mutex> guard(ListeningMutex());
		std::erase(ListeningManagers(), this);
	}
	ReleaseAll();
}

void VSecurityManager::ReadSettings(const VValueBag* inSettings)
{
	StLocker<VCriticalSection> lock(fLock);
	// Reset first, so null settings or a missing element give no group, no default user and no
	// empty passwords, rather than what an earlier call read.
	fDesignAccessGroup = fDefaultUser = 0;
	fAcceptEmptyPasswords = false;
	if (!inSettings)
		return;
	if (const VValueBag* developer = inSettings->GetUniqueElementByPath(VString("com.qz/interface/developper")))
		fDesignAccessGroup = developer->GetLongOrDefault("design_acces", 0);
	if (const VValueBag* user = inSettings->GetUniqueElementByPath(VString("com.qz/interface/user"))) {
		fDefaultUser = user->GetLongOrDefault("default_user", 0);
		fAcceptEmptyPasswords = user->GetBoolOrDefault("accept_empty_passwords", false);
	}
}

void VSecurityManager::Close()
{
	// Modified parts are saved before the providers are released, since the changes exist only in
	// those objects. A failed save does not stop the closing.
	StLocker<VCriticalSection> lock(fLock);
	(void)RefreshModifiedParts();
	ReleaseAll();
}

void VSecurityManager::ReleaseAll()
{
	ReleaseTokens();
	fProvider0 = VRefPtr<VSecurityProvider>();
	fProvider1 = VRefPtr<VSecurityProvider>();
}

void VSecurityManager::ReleaseTokens() { fTokens.clear(); }

// The provider's own kind chooses the slot: 0 for the first, anything else for the second. Null is
// ignored, so this cannot empty a slot; ReleaseAll does that. The pointer is wrapped without the
// false that goes with newly made objects, so the slot takes its own reference and the caller
// keeps its one.
void VSecurityManager::SetProvider(VSecurityProvider* inProvider)
{
	if (!inProvider)
		return;
	VRefPtr<VSecurityProvider>& slot = inProvider->GetKind() == 0 ? fProvider0 : fProvider1;
	if (slot.Get() != inProvider)
		slot = VRefPtr<VSecurityProvider>(inProvider);
}

// Refuses only a practically empty provider that would replace a filled one. Kind 0 has two
// built-in users, which do not count as content. With 5 users and 3 groups installed, a new kind 0
// provider of 2 users and no groups gives false; with 3 users, or with one group, it gives true.
// An installed provider without groups may be replaced whatever its users.
bool VSecurityManager::IsReplacementSafe(VSecurityProvider* inProvider) const
{
	if (!inProvider)
		return true;
	const sLONG builtIn = inProvider->GetKind() == 0 ? 2 : 0;
	const VSecurityProvider* installed = GetProvider(inProvider->GetKind());
	const bool emptyNew = inProvider->CountGroups() == 0 && inProvider->CountUsers() <= builtIn;
	return !(emptyNew && installed && installed != inProvider && installed->CountGroups() > 0 && installed->CountUsers() != inProvider->CountUsers() && installed->CountUsers() > builtIn);
}

// --- Lookups

ulmo::sLONG VSecurityManager::GetUserIDByName(const VString& inName)
{
	// 0 stands for no such user, as in the other functions that return an id.
	VRefPtr<VUser> user = FindUserByName(inName);
	return user ? user->GetID() : 0;
}

ulmo::sLONG VSecurityManager::GetGroupIDByName(const VString& inName)
{
	VRefPtr<VGroup> group = FindGroupByName(inName);
	return group ? group->GetID() : 0;
}

// Provider 0 comes first and wins if both hold the name. CreateUser and the renames use this
// search to keep a user name unique over both providers.
VRefPtr<VUser> VSecurityManager::FindUserByName(const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	for (VSecurityProvider* provider : { fProvider0.Get(), fProvider1.Get() })
		if (provider)
			if (VRefPtr<VUser> user = provider->FindUserByName(inName))
				return user;
	return VRefPtr<VUser>();
}

VRefPtr<VGroup> VSecurityManager::FindGroupByName(const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	for (VSecurityProvider* provider : { fProvider0.Get(), fProvider1.Get() })
		if (provider)
			if (VRefPtr<VGroup> group = provider->FindGroupByName(inName))
				return group;
	return VRefPtr<VGroup>();
}

VRefPtr<VUser> VSecurityManager::GetUserByID(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	// The provider may be missing, and it is tested before use. The kind of the id is checked too,
	// so a group's id gives null here even when the group exists, and GetGroupByID likewise gives
	// null for a user's.
	VSecurityProvider* provider = GetProviderForID(inID);
	return provider && IsUserID(inID) ? provider->GetUserByID(inID) : VRefPtr<VUser>();
}

VRefPtr<VGroup> VSecurityManager::GetGroupByID(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	VSecurityProvider* provider = GetProviderForID(inID);
	return provider && IsGroupID(inID) ? provider->GetGroupByID(inID) : VRefPtr<VGroup>();
}

bool VSecurityManager::ItemExists(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	VSecurityProvider* provider = GetProviderForID(inID);
	return provider && provider->Exists(inID);
}

bool VSecurityManager::GetNameOfID(sLONG inID, VString& outName)
{
	VRefPtr<VGroup> group = GetGroupByID(inID);
	outName.Clear();
	return group && group->GetName(outName);
}

bool VSecurityManager::GetUserName(sLONG inID, VString& outName)
{
	VRefPtr<VUser> user = GetUserByID(inID);
	outName.Clear();
	return user && user->GetName(outName);
}

bool VSecurityManager::GetUserNameAndPassword(sLONG inID, VString& outName, std::string& outToken)
{
	// One lock spans the search, the new token and the save, so no other thread can replace the
	// user in between.
	StLocker<VCriticalSection> lock(fLock);
	VRefPtr<VUser> user = GetUserByID(inID);
	outName.Clear();
	if (!user)
		return false;
	(void)user->GetName(outName);
	outToken = user->IssueRememberToken();
	// Issuing the token changed the user, so its provider must be marked or the refresh would have
	// nothing to save. The result tells that the user exists, not that the save succeeded.
	GetProviderForID(inID)->SetModified();
	(void)RefreshModifiedParts();
	return true;
}

bool VSecurityManager::GetUserStartupMethod(sLONG inID, VString& outName)
{
	VRefPtr<VUser> user = GetUserByID(inID);
	outName.Clear();
	// The comma makes the result true for any existing user, so a user without a startup method
	// gives true and whatever GetStartupMethod left in the name.
	return user && (user->GetStartupMethod(outName), true);
}

ulmo::sLONG VSecurityManager::GetGroupOwner(sLONG inID)
{
	VRefPtr<VGroup> group = GetGroupByID(inID);
	return group ? group->GetOwner() : 0;
}

ulmo::sLONG VSecurityManager::CountUsers(sLONG inKind)
{
	StLocker<VCriticalSection> lock(fLock);
	// GetProvider takes any kind but 0 as provider 1, so other kinds are sorted out here; without
	// the test, kind 2 would count the users of provider 1.
	VSecurityProvider* provider = inKind == 0 || inKind == 1 ? GetProvider(inKind) : nullptr;
	return provider ? provider->CountUsers() : 0;
}

ulmo::sLONG VSecurityManager::CountGroups(sLONG inKind)
{
	StLocker<VCriticalSection> lock(fLock);
	VSecurityProvider* provider = inKind == 0 || inKind == 1 ? GetProvider(inKind) : nullptr;
	return provider ? provider->CountGroups() : 0;
}

ulmo::sLONG VSecurityManager::GetGroupNames(sLONG inKind, std::set<VString>& ioNames)
{
	StLocker<VCriticalSection> lock(fLock);
	VSecurityProvider* provider = inKind == 0 || inKind == 1 ? GetProvider(inKind) : nullptr;
	// Names are added to those already in the set, so two calls can gather both kinds. Without a
	// provider the set stays as it is and its size is returned: 4 names in, 4 as the result.
	return provider ? provider->Groups().GetNames(ioNames) : sLONG(ioNames.size());
}

ulmo::sLONG VSecurityManager::GetItemList(sLONG inKind, std::vector<VSecurityID>& ioList)
{
	StLocker<VCriticalSection> lock(fLock);
	VSecurityProvider* provider = inKind == 0 || inKind == 1 ? GetProvider(inKind) : nullptr;
	return provider ? provider->Groups().GetIDList(ioList) : sLONG(ioList.size());
}

ulmo::sLONG VSecurityManager::GetUserList(sLONG inKind, std::vector<VSecurityID>& ioList, sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	// Kind 2 lists nothing: it leaves ioList alone and returns 0, and is called for its effect on
	// the granter.
	if (inKind == 2) {
		(void)FindOrCreateAccessGranter(inID, nullptr, true);
		return 0;
	}
	VSecurityProvider* provider = inKind == 0 || inKind == 1 ? GetProvider(inKind) : nullptr;
	return provider ? provider->Users().GetIDList(ioList) : 0;
}

ulmo::sLONG VSecurityManager::GetGroupMembers(sLONG inID, std::set<sLONG>& outIDs)
{
	outIDs.clear();
	VRefPtr<VGroup> group = GetGroupByID(inID);
	return group ? group->GetMemberIDs(outIDs) : 0;
}

bool VSecurityManager::GetUserProperties(sLONG inID, VString& outName, VString& outStartupMethod, VString& outPassword, sLONG& outUseCount, VTime& outLastUse, sLONG* outDefaultOwner, std::vector<sLONG>* outGroups)
{
	StLocker<VCriticalSection> lock(fLock);
	VRefPtr<VUser> user = GetUserByID(inID);
	// All outputs are emptied before the user is tested, so a false result leaves no values of an
	// earlier call behind.
	outPassword.Clear();
	outName.Clear();
	outStartupMethod.Clear();
	outUseCount = 0;
	outLastUse.Clear();
	if (outDefaultOwner)
		*outDefaultOwner = 0;
	if (outGroups)
		outGroups->clear();
	if (!user)
		return false;
	(void)user->GetName(outName);
	(void)user->GetStartupMethod(outStartupMethod);
	outUseCount = user->GetUseCount();
	(void)user->GetLastUseTime(outLastUse);
	if (outDefaultOwner)
		*outDefaultOwner = user->GetDefaultOwner();
	// Groups of both providers are searched, because a group may hold members of the other
	// provider. The cost grows with the number of groups, so callers that do not need the list
	// pass null.
	if (outGroups)
		for (VSecurityProvider* provider : { fProvider0.Get(), fProvider1.Get() })
			if (provider) {
				std::vector<VSecurityID> groups;
				provider->Groups().GetIDList(groups);
				// The ids come from this provider's own list, read under the same lock; the loop
				// relies on each of them having a group.
				for (const VSecurityID& entry : groups)
					if (provider->GetGroupByID(entry.fID)->HasMember(inID))
						outGroups->push_back(entry.fID);
			}
	return true;
}

ulmo::sLONG VSecurityManager::GetDefaultUser()
{
	if (fDefaultUser == 0)
		return 0;
	StLocker<VCriticalSection> lock(fLock);
	// A setting whose item is gone is dropped in memory, and later calls return 0 until
	// ReadSettings runs again. The providers must therefore be in place before the first call:
	// without them ItemExists is false and the setting is lost. GetDesignAccessGroup works the
	// same way.
	if (!ItemExists(fDefaultUser))
		fDefaultUser = 0;
	return fDefaultUser;
}

ulmo::sLONG VSecurityManager::GetDesignAccessGroup()
{
	if (fDesignAccessGroup == 0)
		return 0;
	StLocker<VCriticalSection> lock(fLock);
	if (!ItemExists(fDesignAccessGroup))
		fDesignAccessGroup = 0;
	return fDesignAccessGroup;
}

bool VSecurityManager::IsMemberOfGroup(sLONG inGroup, sLONG inID)
{
	// Group 0 means no restriction, so any id passes, whereas a group id that no longer exists
	// admits nobody.
	if (inGroup == 0)
		return true;
	StLocker<VCriticalSection> lock(fLock);
	VRefPtr<VGroup> group = GetGroupByID(inGroup);
	if (!group)
		return false;
	// The starting group counts as visited. If G holds H and H holds G, H is entered once, G is
	// then refused by the set, and the search ends with false instead of recursing forever.
	std::set<sLONG> visited { inGroup };
	return IsMemberRecursive(visited, group.Get(), inID);
}

bool VSecurityManager::IsMemberRecursive(std::set<sLONG>& ioVisited, VGroup* inGroup, sLONG inID)
{
	// Direct members are tested first, and the subgroups are entered only when that fails. The
	// caller holds the lock and has already put inGroup into ioVisited.
	std::vector<sLONG> subgroups;
	if (inGroup->FindMemberOrSubgroups(inID, subgroups))
		return true;
	for (sLONG id : subgroups) {
		// insert tells through second whether the id is new; a group reached by two paths is
		// searched once.
		if (!ioVisited.insert(id).second)
			continue;
		// Chosen anew for each subgroup, since it may belong to the other provider than its
		// parent. A subgroup that no longer exists is passed over.
		VSecurityProvider* provider = GetProviderForID(id);
		VRefPtr<VGroup> group = provider ? provider->GetGroupByID(id) : VRefPtr<VGroup>();
		if (group && IsMemberRecursive(ioVisited, group.Get(), inID))
			return true;
	}
	return false;
}

// --- Changes

ulmo::sLONG VSecurityManager::CreateUser(sLONG inKind, const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	// The name must be free in both providers, not just in the one that gets the user. Users and
	// groups are compared separately, so a user and a group may share a name.
	if (inName.IsEmpty() || FindUserByName(inName))
		return 0;
	// Unlike the counts and lists, which reject unknown kinds, creation sends every kind but 0 to
	// provider 1. CreateGroup does the same.
	VSecurityProvider* provider = GetProvider(inKind == 0 ? 0 : 1);
	VRefPtr<VUser> user = provider ? provider->NewUser(inName) : VRefPtr<VUser>();
	return user ? user->GetID() : 0;
}

ulmo::sLONG VSecurityManager::CreateGroup(sLONG inKind, const VString& inName)
{
	StLocker<VCriticalSection> lock(fLock);
	if (inName.IsEmpty() || FindGroupByName(inName))
		return 0;
	VSecurityProvider* provider = GetProvider(inKind == 0 ? 0 : 1);
	VRefPtr<VGroup> group = provider ? provider->NewGroup(inName) : VRefPtr<VGroup>();
	return group ? group->GetID() : 0;
}

bool VSecurityManager::SetUserPassword(sLONG inID, const VString& inClearPassword)
{
	StLocker<VCriticalSection> lock(fLock);
	VRefPtr<VUser> user = GetUserByID(inID);
	if (!user || !user->SetPassword(inClearPassword))
		return false;
	// Marked before the refresh, which saves modified parts only. False can thus also mean that
	// the password was changed in memory but a part could not be saved.
	GetProviderForID(inID)->SetModified();
	return RefreshModifiedParts();
}

bool VSecurityManager::SetUserStartupMethod(sLONG inID, const VString& inName)
{
	VRefPtr<VUser> user = GetUserByID(inID);
	if (!user)
		return false;
	user->SetStartupMethod(inName);
	return true;
}

namespace {

// The item itself when its name stays, a copy with the new name when no other item of its kind
// has that name, else null; outIsNew tells which names were compared.
template <class T>
VRefPtr<T> PrepareForRename(const VRefPtr<T>& inItem, const VRefPtr<T>& inNamed, const VString& inName, bool& outIsNew)
{
	outIsNew = false;
	if (inName.IsEmpty() || !inItem)
		return VRefPtr<T>();
	if (inItem->GetName().EqualToStringRaw(inName))
		return inItem;
	outIsNew = true;
	// The search may return the item itself although the raw comparison saw a difference; the same
	// id lets the rename go on, another id means the name is taken. outIsNew is already true by
	// then, so callers must test the returned item first.
	if (inNamed && inNamed->GetID() != inItem->GetID())
		return VRefPtr<T>();
	// The new object comes with its first reference, which false hands to the smart pointer
	// without adding another. The caller must pass the copy to the provider's AddItem for the new
	// name to take effect.
	VRefPtr<T> copy(new T(*inItem), false);
	copy->SetName(inName);
	return copy;
}

} // namespace

VRefPtr<VUser> VSecurityManager::PrepareUserForRename(sLONG inID, const VString& inName, bool& outIsNew)
{
	return PrepareForRename(GetUserByID(inID), FindUserByName(inName), inName, outIsNew);
}

VRefPtr<VGroup> VSecurityManager::PrepareGroupForRename(sLONG inID, const VString& inName, bool& outIsNew)
{
	return PrepareForRename(GetGroupByID(inID), FindGroupByName(inName), inName, outIsNew);
}

bool VSecurityManager::SetUserProperties(sLONG inID, const VString& inName, const VString& inStartupMethod, const VString* inPassword, sLONG inUseCount, const VTime& inLastUse, const sLONG* inDefaultOwner, const std::vector<sLONG>* inGroups)
{
	StLocker<VCriticalSection> lock(fLock);
	bool isNew = false;
	VRefPtr<VUser> user = PrepareUserForRename(inID, inName, isNew);
	if (!user)
		return false;
	// Tried before the other fields, so a refused password returns before the startup method,
	// counters or groups are touched. A null password keeps the present one.
	if (inPassword && !user->SetPassword(*inPassword))
		return false;
	user->SetStartupMethod(inStartupMethod);
	(void)user->SetUseCount(inUseCount);
	user->SetLastUseTime(inLastUse);
	if (inDefaultOwner)
		(void)user->SetDefaultOwner(*inDefaultOwner);
	// Not null here: the user was found through this same provider, and the lock has been held
	// since.
	VSecurityProvider* provider = GetProviderForID(inID);
	// Null keeps the memberships, an empty list ends them all. Otherwise the list replaces them,
	// and ids without a group are skipped.
	if (inGroups) {
		RemoveFromAllGroups(inID);
		for (sLONG id : *inGroups) {
			VRefPtr<VGroup> group = GetGroupByID(id);
			// It is the group's provider that changed, which may not be the user's, so each is
			// marked by the group's id.
			if (group && group->AddMember(inID))
				GetProviderForID(id)->SetModified();
		}
	}
	// A renamed user is a copy that the provider does not hold yet, so AddItem has to take it and
	// gives the result. An unrenamed one was edited in place and only needs the mark.
	if (isNew)
		return provider->Users().AddItem(user.Get());
	provider->SetModified();
	return true;
}

bool VSecurityManager::SetGroupProperties(sLONG inID, const VString& inName, sLONG inOwner, const std::vector<sLONG>* inMembers)
{
	StLocker<VCriticalSection> lock(fLock);
	bool isNew = false;
	VRefPtr<VGroup> group = PrepareGroupForRename(inID, inName, isNew);
	if (!group)
		return false;
	group->SetOwner(inOwner);
	// As with a user's groups, null keeps the members and an empty list removes them. Ids that
	// name no item are left out, so the list cannot bring in members that do not exist.
	if (inMembers) {
		group->RemoveAllMembers();
		for (sLONG id : *inMembers)
			if (ItemExists(id))
				(void)group->AddMember(id);
	}
	VSecurityProvider* provider = GetProviderForID(inID);
	if (isNew)
		return provider->Groups().AddItem(group.Get());
	provider->SetModified();
	return true;
}

bool VSecurityManager::DeleteItem(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	if (!ItemExists(inID))
		return false;
	// Goes through both providers, while the Remove below reaches only the item's own; otherwise a
	// group of the other provider could keep an id that no longer has an item.
	RemoveFromAllGroups(inID);
	GetProviderForID(inID)->Remove(inID);
	return true;
}

void VSecurityManager::RemoveFromAllGroups(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	for (VSecurityProvider* provider : { fProvider0.Get(), fProvider1.Get() })
		if (provider)
			(void)provider->RemoveFromAllGroups(inID);
}

bool VSecurityManager::SetGroupMember(sLONG inGroup, sLONG inMember, bool inRemove)
{
	StLocker<VCriticalSection> lock(fLock);
	VRefPtr<VGroup> group = GetGroupByID(inGroup);
	// Only adding needs an existing member. Removal accepts any id, so one left behind by a
	// vanished item can still be taken out.
	if (!group || (!inRemove && !ItemExists(inMember)))
		return false;
	if (!(inRemove ? group->RemoveMember(inMember) : group->AddMember(inMember)))
		return false;
	GetProviderForID(inGroup)->SetModified();
	return true;
}

VQzUserLock* VSecurityManager::LockForEditing(VQzUserLockManager* inLocks, sLONG inFlags, VQzUserLock* inExisting)
{
	VQzUserLock* lock = inLocks ? inLocks->LockUsersAndGroups(inFlags, inExisting) : nullptr;
	// Read only after the lock is granted: parts read earlier could miss what the previous holder
	// changed while this caller waited.
	if (lock)
		ReloadChangedParts();
	return lock;
}

// --- Export and import

void VSecurityManager::AddUsersToBag(VValueBag& ioBag)
{
	StLocker<VCriticalSection> lock(fLock);
	for (VSecurityProvider* provider : { fProvider0.Get(), fProvider1.Get() })
		if (provider)
			for (const VRefPtr<VUser>& user : provider->Users().GetItems()) {
				// The attributes are removed from a clone; taking them from the user's own bag
				// would delete the stored password.
				VRefPtr<VValueBag> copy(user->GetBag()->Clone(), false);
				copy->RemoveAttribute("password");
				copy->RemoveAttribute("clear_password");
				copy->RemoveElements("extra_properties");
				ioBag.AddElement("user", copy.Get());
			}
}

void VSecurityManager::AddGroupsToBag(VValueBag& ioBag)
{
	StLocker<VCriticalSection> lock(fLock);
	for (VSecurityProvider* provider : { fProvider0.Get(), fProvider1.Get() })
		if (provider)
			provider->Groups().AddToBag(ioBag);
}

void VSecurityManager::AddAccessGrantersToBag(VValueBag& ioBag)
{
	StLocker<VCriticalSection> lock(fLock);
	// Null until the granters exist, in which case the bag gets nothing.
	if (fAccessGranters)
		fAccessGranters->AddToBag(ioBag);
}

void VSecurityManager::AddSchemaGrantersToBag(VValueBag& ioBag)
{
	StLocker<VCriticalSection> lock(fLock);
	if (fSchemaGranters)
		fSchemaGranters->AddToBag(ioBag);
}

bool VSecurityManager::GetUsersAndGroupsBytes(bool inWithProvider0, std::vector<uBYTE>& outBytes)
{
	StLocker<VCriticalSection> lock(fLock);
	outBytes.clear();
	// Provider 1 is required, provider 0 optional: without it the result is still true, with the
	// bytes of provider 1 alone.
	if (!fProvider1 || !fProvider1->WriteToBytes(outBytes))
		return false;
	// Provider 0 is written to a buffer of its own and appended only when complete, so a failed
	// write leaves no partial data after provider 1's.
	std::vector<uBYTE> more;
	if (inWithProvider0 && fProvider0 && fProvider0->WriteToBytes(more))
		outBytes.insert(outBytes.end(), more.begin(), more.end());
	return true;
}

bool VSecurityManager::ImportUsersAndGroups(const void* inData, size_t inLength)
{
	// The tag comparison reads 4 bytes, and a tag with nothing behind it is no import, so 5 bytes
	// are the least accepted.
	if (!inData || inLength <= 4)
		return false;
	StLocker<VCriticalSection> lock(fLock);
	// The import is built in a separate provider of kind 1, and fProvider1 is not touched until
	// reading and verification have succeeded, so each early return leaves the present users and
	// groups in use.
	VRefPtr<VSecurityProvider> provider;
	if (std::memcmp(inData, "GABV", 4) == 0) {
		VRefPtr<VValueBag> bag = ReadBagBytes(inData, inLength);
		if (!bag)
			return false;
		provider = VRefPtr<VSecurityProvider>(new VSecurityProvider(1, bag.Get()), false);
	} else {
		// The older file form: the packed block of the second provider, in the Mac order.
		provider = VRefPtr<VSecurityProvider>(new VSecurityProvider(1, nullptr), false);
		if (!ReadOldSecurityFile(inData, inLength, fProvider0.Get(), provider.Get()))
			return false;
	}
	// Checked against provider 0 without repairing. Any result but 0 refuses the data, including
	// the -1 given when there is no provider 0, so provider 0 must be loaded before an import.
	if (VerifySecurity(fProvider0.Get(), provider.Get(), false, nullptr) != 0)
		return false;
	provider->RebuildFreeIDs();
	// Marked before it is installed, so that the refresh writes it. The result is the save's: by
	// then the new provider is already in use.
	provider->SetModified();
	SetProvider(provider.Get());
	return RefreshModifiedParts();
}
