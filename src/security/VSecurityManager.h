#pragma once

// The users, groups and grants of one open structure, kept in its resources as four parts
// ('PAQz' 0: provider 0, 1: provider 1, 2: access granters, 3: schema granters), each a bag
// in the bag stream form. Every public operation holds the manager's (re-entrant) lock.
// Passwords are kept only as salted hashes; logins by name refuse a user without password
// unless the settings accept empty passwords, and repeated failures of a name are slowed and
// then locked out for a while.

#include "security/VSecurityProvider.h"

#include "platform/base/VCriticalSection.h"
#include "platform/link/VSignal.h"
#include "runtime/tasks/VSecurityToken.h"

#include <functional>
#include <map>
#include <memory>

class CPseudoResContainer;
class VQzTask;
class VQzUserLock;
class VQzUserLockManager;

constexpr ulmo::uLONG kSecurityPartType = ulmo::MakeOsType("PAQz");
constexpr ulmo::sLONG kAccessGranterFirstID = 3000;
constexpr ulmo::sLONG kDefaultSchemaID = 1;

// Results of OpenTokenForUserName.
enum : ulmo::sLONG {
	kLoginAccepted = 0,
	kLoginUnknownUser = 1,
	kLoginRefusedPassword = 2
};

// One entry of a verify run: its number in list 8020, whether it was repaired, the names.
struct VSecurityVerifyEntry {
	ulmo::sLONG fMessage = 0;
	bool fRepaired = false;
	ulmo::VString fName;
	ulmo::VString fName2;
};
// Where a verify run writes its entries (the structure's verify log, a tool's output).
class ISecurityVerifyLog {
public:
	virtual void WriteEntry(const VSecurityVerifyEntry& inEntry) = 0;

protected:
	~ISecurityVerifyLog() = default;
};

// The failures of logins by name: the third of a name within 10 s waits 10 s; 10 within 15
// minutes lock the name for 5 minutes. Times in milliseconds since 1970.
class VLoginFailures {
public:
	static constexpr ulmo::sLONG8 kBurstWindow = 10 * 1000;
	static constexpr ulmo::sLONG8 kBurstDelay = 10 * 1000;
	static constexpr ulmo::sLONG8 kLockWindow = 15 * 60 * 1000;
	static constexpr ulmo::sLONG8 kLockDuration = 5 * 60 * 1000;
	static constexpr size_t kLockCount = 10;
	static constexpr ulmo::sLONG8 kRefusalDelay = 500;

	// The failure noted; the wait (ms) before the refusal is answered.
	static ulmo::sLONG8 NoteFailure(std::vector<ulmo::sLONG8>& ioFailures, ulmo::sLONG8 inNow);
	static bool IsLocked(const std::vector<ulmo::sLONG8>& inFailures, ulmo::sLONG8 inNow);
};

class VSecurityManager : public ISecurityTokenIssuer {
public:
	// Over the structure's resources (null for none); inIsLocal false for a structure served
	// by another machine, whose parts the server's change notices mark to be read again.
	VSecurityManager(CPseudoResContainer* inContainer, bool inIsLocal = true);

	// "design_acces" ("com.qz/interface/developper"), "default_user" and
	// "accept_empty_passwords" ("com.qz/interface/user").
	void ReadSettings(const ulmo::VValueBag* inSettings);
	void Close();
	void ReleaseAll();
	void ReleaseTokens();

	// --- Providers.
	VSecurityProvider* GetProvider(ulmo::sLONG inKind) const { return inKind == 0 ? fProvider0.Get() : fProvider1.Get(); }
	VSecurityProvider* GetProviderForID(ulmo::sLONG inID) const { return GetProvider(IsPositiveID(inID) ? 0 : 1); }
	void SetProvider(VSecurityProvider* inProvider);
	bool IsReplacementSafe(VSecurityProvider* inProvider) const;

	// --- Lookups.
	ulmo::sLONG GetUserIDByName(const ulmo::VString& inName);
	ulmo::sLONG GetGroupIDByName(const ulmo::VString& inName);
	ulmo::VRefPtr<VUser> FindUserByName(const ulmo::VString& inName);
	ulmo::VRefPtr<VGroup> FindGroupByName(const ulmo::VString& inName);
	ulmo::VRefPtr<VUser> GetUserByID(ulmo::sLONG inID);
	ulmo::VRefPtr<VGroup> GetGroupByID(ulmo::sLONG inID);
	bool ItemExists(ulmo::sLONG inID);
	// The name of the group of the id (only groups are searched).
	bool GetNameOfID(ulmo::sLONG inID, ulmo::VString& outName);
	bool GetUserName(ulmo::sLONG inID, ulmo::VString& outName);
	// The user's name and a remember token for a login to keep: a fresh random token, kept
	// hashed by the user, that opens only as a digest login (no hash is handed out).
	bool GetUserNameAndPassword(ulmo::sLONG inID, ulmo::VString& outName, std::string& outToken);
	bool GetUserStartupMethod(ulmo::sLONG inID, ulmo::VString& outName);
	ulmo::sLONG GetGroupOwner(ulmo::sLONG inID) override;
	ulmo::sLONG CountUsers(ulmo::sLONG inKind);
	ulmo::sLONG CountGroups(ulmo::sLONG inKind);
	ulmo::sLONG GetGroupNames(ulmo::sLONG inKind, std::set<ulmo::VString>& ioNames);
	// The groups of the provider of the kind, in allocation order.
	ulmo::sLONG GetItemList(ulmo::sLONG inKind, std::vector<VSecurityID>& ioList);
	// Kinds 0 and 1: the users of the provider; kind 2 makes access granter inID exist.
	ulmo::sLONG GetUserList(ulmo::sLONG inKind, std::vector<VSecurityID>& ioList, ulmo::sLONG inID = 0);
	ulmo::sLONG GetGroupMembers(ulmo::sLONG inID, std::set<ulmo::sLONG>& outIDs);
	// Never the password: outPassword is always empty. outGroups (when given): the groups
	// that have the user as a direct member.
	bool GetUserProperties(ulmo::sLONG inID, ulmo::VString& outName, ulmo::VString& outStartupMethod, ulmo::VString& outPassword, ulmo::sLONG& outUseCount, ulmo::VTime& outLastUse, ulmo::sLONG* outDefaultOwner = nullptr, std::vector<ulmo::sLONG>* outGroups = nullptr);
	ulmo::sLONG GetDefaultUser();
	ulmo::sLONG GetDesignAccessGroup();
	bool IsMemberOfGroup(ulmo::sLONG inGroup, ulmo::sLONG inID) override;
	bool IsDatabaseLocal() const { return fIsLocal; }
	bool IsDatabaseRemote() const { return !fIsLocal; }
	bool IsWritable() const { return fWritable; }
	CPseudoResContainer* GetResourceContainer() const { return fContainer; }
	bool AcceptsEmptyPasswords() const { return fAcceptEmptyPasswords; }

	// --- Changes.
	// The new id; 0 for an empty name or a name a user (group) has in either provider.
	ulmo::sLONG CreateUser(ulmo::sLONG inKind, const ulmo::VString& inName);
	ulmo::sLONG CreateGroup(ulmo::sLONG inKind, const ulmo::VString& inName);
	// Whether the password was set and stored.
	bool SetUserPassword(ulmo::sLONG inID, const ulmo::VString& inClearPassword);
	bool SetUserStartupMethod(ulmo::sLONG inID, const ulmo::VString& inName);
	bool SetUserProperties(ulmo::sLONG inID, const ulmo::VString& inName, const ulmo::VString& inStartupMethod, const ulmo::VString* inPassword, ulmo::sLONG inUseCount, const ulmo::VTime& inLastUse, const ulmo::sLONG* inDefaultOwner, const std::vector<ulmo::sLONG>* inGroups);
	bool SetGroupProperties(ulmo::sLONG inID, const ulmo::VString& inName, ulmo::sLONG inOwner, const std::vector<ulmo::sLONG>* inMembers);
	// Whether an item of the id went.
	bool DeleteItem(ulmo::sLONG inID);
	void RemoveFromAllGroups(ulmo::sLONG inID);
	// The editing lock of the users and groups from the database's lock manager; once granted
	// the parts changed elsewhere are read again. Null when refused or without locks.
	VQzUserLock* LockForEditing(VQzUserLockManager* inLocks, ulmo::sLONG inFlags, VQzUserLock* inExisting);
	// Adds (or with inRemove takes out) a member of a group; false when either is missing
	// or nothing changed.
	bool SetGroupMember(ulmo::sLONG inGroup, ulmo::sLONG inMember, bool inRemove);

	// --- Export and import.
	// The users' bags without their password hashes, for descriptions others read.
	void AddUsersToBag(ulmo::VValueBag& ioBag);
	void AddGroupsToBag(ulmo::VValueBag& ioBag);
	void AddAccessGrantersToBag(ulmo::VValueBag& ioBag);
	void AddSchemaGrantersToBag(ulmo::VValueBag& ioBag);
	// Provider 1 in the bag stream form (with inWithProvider0, provider 0's after it).
	bool GetUsersAndGroupsBytes(bool inWithProvider0, std::vector<ulmo::uBYTE>& outBytes);
	// A bag stream ("GABV"), or the older file form, becomes provider 1 when it reads whole
	// and verifies; otherwise it is refused and the previous provider kept.
	bool ImportUsersAndGroups(const void* inData, size_t inLength);

	// --- Stored parts.
	bool LoadPart(ulmo::sLONG inPart);
	bool CreateEmptyPart(ulmo::sLONG inPart);
	bool SavePart(ulmo::sLONG inPart, bool inForce);
	bool LoadAll();
	bool InitEmpty();
	// Saves each modified part; false when one could not be saved.
	bool RefreshModifiedParts();
	void ReloadChangedParts();
	void SetChangedBit(ulmo::sLONG inPart);
	void ClearChangedBit(ulmo::sLONG inPart);
	bool IsChangedBitSet(ulmo::sLONG inPart) const;
	bool IsComplete() const { return fComplete; }
	void EnsureBuiltInUsers();

	// --- Tokens and logins.
	// outResult: kLoginAccepted, kLoginUnknownUser or kLoginRefusedPassword (a locked-out name too).
	// With inIsDigest the text must be a remember token of the user. A refusal waits first
	// (VLoginFailures), yielding to the other processes.
	VSecurityToken* OpenTokenForUserName(const ulmo::VString& inName, const ulmo::VString& inPassword, bool inIsDigest, ulmo::sLONG* outResult);
	VSecurityToken* OpenTokenForUserID(ulmo::sLONG inID, const ulmo::VString& inPassword, bool inIsDigest);
	// The user's token without a password check (the local start's designer, a process's own
	// user); null for no such user.
	VSecurityToken* GetTokenForUserID(ulmo::sLONG inID);
	VSecurityToken* GetWebToken(ulmo::sLONG inWebUserID);
	bool CheckUserPassword(ulmo::sLONG inID, const ulmo::VString& inPassword, bool inIsDigest);
	// A refused login of a name (or an id's text) no user has: its failure noted for the
	// name and waited for as a user's refusal is.
	void DelayUnknownLogin(const ulmo::VString& inName);
	bool IsFirstUserPasswordEmpty();
	// The calling process (mode 1: every user process) acts for the token's user; its use
	// is counted. False for a null token or a user gone.
	bool ChangeCurrentUser(VSecurityToken* inToken, ulmo::sLONG inMode);
	// Told (asynchronously, in each receiver's task) after a change of the application's user
	// (mode 1 above: the user's processes took the new token).
	static ulmo::VSignalT_0& GetCurrentUserChangedSignal();
	// How refusals wait; the default sleeps the calling task (fibers run meanwhile).
	void SetRefusalWait(std::function<void(ulmo::sLONG8)> inWait) { fRefusalWait = std::move(inWait); }

	// --- Access and schema granters.
	VSecurityGranter* FindOrCreateAccessGranter(ulmo::sLONG inID, const ulmo::VString* inName, bool inCreate);
	ulmo::sLONG GetAccessGranterGroup(ulmo::sLONG inID, const ulmo::VString* inName);
	void SetAccessGranterGroup(ulmo::sLONG inID, ulmo::sLONG inGroup, const ulmo::VString* inName);
	void EnsureAccessGranterPart();
	ulmo::VError CreateSchemaGranter(ulmo::sLONG inID, const ulmo::VString& inName);
	ulmo::VError DeleteSchemaGranter(ulmo::sLONG inID);
	ulmo::VError RenameSchemaGranter(ulmo::sLONG inID, const ulmo::VString& inName);
	ulmo::VError RenameSchemaGranterByName(const ulmo::VString& inOldName, const ulmo::VString& inNewName);
	bool SchemaGranterExists(ulmo::sLONG inID);
	bool SchemaGranterExistsByName(const ulmo::VString& inName);
	ulmo::VError GetSchemaGroups(ulmo::sLONG inID, ulmo::sLONG* outReadOnly, ulmo::sLONG* outReadWrite, ulmo::sLONG* outFull);
	ulmo::VError SetSchemaGroup(ulmo::sLONG inType, ulmo::sLONG inID, ulmo::sLONG inGroup);
	ulmo::VError ResetSchemaGroup(ulmo::sLONG inType, ulmo::sLONG inID) { return SetSchemaGroup(inType, inID, 1); }
	bool CheckSchemaAccess(ulmo::sLONG inUserID, const std::set<ulmo::sLONG>& inRead, const std::set<ulmo::sLONG>& inWrite, const std::set<ulmo::sLONG>& inFull);
	void EnsureDefaultSchema();
	// Version 2: the settings' SQL access groups ("com.qz/sql/access") become the default
	// schema's.
	void UpgradeSecurityVersion(const ulmo::VValueBag* inSettings);

	// --- Older data.
	// A group id of the older numbering in place (1 to G: groups of provider 0, past G: of
	// provider 1, negative: of provider 1); whether it applied.
	bool ConvertOldGroupID(ulmo::sLONG& ioID);
	// A group id of a method's older properties: the current id when its group exists, else 0.
	ulmo::sLONG UpgradeGroupID(ulmo::sLONG inID);

	// --- Verify and repair: -1 without provider 0, 1 when a fault was found, 0 otherwise.
	ulmo::sLONG VerifyAndRepair(bool inRepair, ISecurityVerifyLog* inLog);

	ulmo::VCriticalSection& GetLock() { return fLock; }

private:
	~VSecurityManager() override;

	bool IsMemberRecursive(std::set<ulmo::sLONG>& ioVisited, VGroup* inGroup, ulmo::sLONG inID);
	ulmo::VRefPtr<VUser> PrepareUserForRename(ulmo::sLONG inID, const ulmo::VString& inName, bool& outIsNew);
	ulmo::VRefPtr<VGroup> PrepareGroupForRename(ulmo::sLONG inID, const ulmo::VString& inName, bool& outIsNew);
	ulmo::VValueBag* GetPartBag(ulmo::sLONG inPart) const;
	bool IsPartModified(ulmo::sLONG inPart) const;
	void ClearPartModified(ulmo::sLONG inPart);
	// Under the lock: the password check of a login, its failure noted; outWait is how long
	// the refusal waits (the caller waits with the lock released).
	bool CheckPasswordInProvider(VUser* inUser, const ulmo::VString& inPassword, bool inIsDigest, ulmo::sLONG8& outWait);
	VSecurityToken* MakeTokenWithPassword(VUser* inUser, const ulmo::VString& inPassword, bool inIsDigest, ulmo::sLONG8& outWait);
	// The check of user inID, its refusal waited for with the lock released; on success
	// outToken (when given) gets the user's token.
	bool CheckUserWithWait(ulmo::sLONG inID, const ulmo::VString& inPassword, bool inIsDigest, VSecurityToken** outToken);
	VSecurityToken* FindOpenToken(ulmo::sLONG inID);
	VSecurityToken* MakeToken(ulmo::sLONG inID);
	void WaitBeforeRefusal(ulmo::sLONG8 inMilliseconds);
	// Under the lock: the failure of a name no user has noted; the wait before its refusal.
	ulmo::sLONG8 NoteUnknownFailure(const ulmo::VString& inName);

	mutable ulmo::VCriticalSection fLock;
	std::unique_ptr<VItemsIndex<VSecurityGranter>> fAccessGranters;
	ulmo::VRefPtr<ulmo::VValueBag> fAccessGranterBag;
	std::unique_ptr<VItemsIndex<VSchemaGranter>> fSchemaGranters;
	ulmo::VRefPtr<ulmo::VValueBag> fSchemaGranterBag;
	std::vector<ulmo::VRefPtr<VSecurityToken>> fTokens;
	ulmo::VRefPtr<VSecurityProvider> fProvider1;
	ulmo::VRefPtr<VSecurityProvider> fProvider0;
	CPseudoResContainer* const fContainer;
	const bool fIsLocal;
	const bool fWritable;
	bool fComplete = false;
	bool fAcceptEmptyPasswords = false;
	ulmo::uLONG fChangedBits = 0;
	ulmo::sLONG fDesignAccessGroup = 0;
	ulmo::sLONG fDefaultUser = 0;
	// Failures of names no user has, in memory only (a user's are in its bag).
	std::map<ulmo::VString, std::vector<ulmo::sLONG8>> fUnknownFailures;
	std::function<void(ulmo::sLONG8)> fRefusalWait;
};

// The localized name of built-in user 1 or 2 (lists 133 and 132), English without localization.
ulmo::VString GetBuiltInUserName(ulmo::sLONG inID);

// Verifies (and with inRepair repairs) the two providers; the result as VerifyAndRepair's.
ulmo::sLONG VerifySecurity(VSecurityProvider* inProvider0, VSecurityProvider* inProvider1, bool inRepair, ISecurityVerifyLog* inLog);

// A process acts for the token's user (null: none).
void SetProcessToken(VQzTask* inProcess, VSecurityToken* inToken);
void ClearCurrentProcessToken();
