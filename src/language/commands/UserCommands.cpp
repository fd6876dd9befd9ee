// Users and groups: listing, reading, creating, changing and deleting them, membership
// tests, the current user and its password, password checks and hashes, and the users and
// groups moved between applications as a BLOB. The users and groups are the structure's
// security manager's; these bodies check who may do what, take its editing lock for a
// change and report the outcome.
//
// Index of this file (sections marked "// ---"):
//  - The manager, the current user and the editing lock
//  - Lists and properties
//  - Deletion and membership
//  - The current user
//  - Passwords and hashes
//  - Export and import

#include "database/application/ApplicationEvents.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/UserLoginDialog.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VPasswordHash.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/tasks/VQzTask.h"
#include "security/VSecurityManager.h"
#include "values/LanguageValue.h"

#include <memory>
#include <mutex>
#include <vector>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IUserLoginDialog, VNoUserLoginDialog, UserLoginDialogSlot);

namespace {

// The errors' message indexes.
constexpr sLONG kMessageChange = 106;
constexpr sLONG kMessageUser = 107;
constexpr sLONG kMessageGroup = 108;

// The id of "create in the first store" and "in the second".
constexpr sLONG kCreateInFirst = -1;
constexpr sLONG kCreateInSecond = -2;
// A process acting for no user: neither designer nor administrator nor any user's id.
constexpr sLONG kNoCurrentUser = INT32_MIN;

// --- The manager, the current user and the editing lock

VQzDatabase* DatabaseOf(const CommandCallBlock& inBlock)
{
	const VDBLanguageContext* context = GetCommandContext(inBlock);
	VQzDatabase* database = context && context->GetRoot() ? context->GetRoot()->GetDatabase() : nullptr;
	return database ? database : VQzDatabase::GetHostDatabase();
}

VSecurityManager* ManagerOf(const CommandCallBlock& inBlock)
{
	VQzDatabase* database = DatabaseOf(inBlock);
	return database ? database->GetSecurityManager() : nullptr;
}

// The user of the process's token. A process without one is the designer only while the
// designer has no password (outside processes: the application's own start).
sLONG CurrentUserID(VSecurityManager* inManager)
{
	VRefPtr<VSecurityToken> token(GetCurrentSecurityToken(), false);
	if (token)
		return token->GetUserID();
	if (!GetCurrentProcessContext())
		return kFirstUserID;
	return inManager && inManager->IsFirstUserPasswordEmpty() ? kFirstUserID : kNoCurrentUser;
}

bool IsDesigner(sLONG inUser) { return inUser == 0 || inUser == kFirstUserID; }
bool IsDesignerOrAdministrator(sLONG inUser) { return inUser >= 0 && inUser <= kSecondUserID; }

// The users and groups' editing lock, held by the calling process for one change.
class StUsersEditLock {
public:
	StUsersEditLock(VSecurityManager* inManager, const CommandCallBlock& inBlock)
	{
		VQzDatabase* database = DatabaseOf(inBlock);
		if (inManager && database)
			fLock = VRefPtr<VQzUserLock>(inManager->LockForEditing(database->GetUserLockManager(), 0, nullptr), false);
	}
	explicit operator bool() const { return bool(fLock); }

private:
	VRefPtr<VQzUserLock> fLock;
};

// The array of parameter N emptied as an array of the kind; null when it cannot be.
std::unique_ptr<VDataSource_array_link> OpenEmptyArray(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE inKind, std::vector<VRefPtr<VDataSource>>& ioSources)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source)
		return nullptr;
	auto array = std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock);
	if (!array->ResizeChecked(0, inKind))
		return nullptr;
	ioSources.push_back(source);
	return array;
}

// The longs of the array of parameter N; false when it is no long array (nothing raised).
bool ReadLongArray(CommandCallBlock& ioBlock, int32_t inNumber, std::vector<sLONG>& outValues)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, true), false);
	if (!source)
		return false;
	VDataSource_array_link array(source.Get(), nullptr);
	if (!array.CheckElementKind(lkLongInteger))
		return false;
	for (int32_t i = 1, count = array.GetArraySize(); i <= count; ++i) {
		int32_t value = 0;
		if (array.GetElementLong(i, &value) == 0)
			outValues.push_back(value);
	}
	return true;
}

void WriteLongArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<sLONG>& inValues)
{
	std::vector<VRefPtr<VDataSource>> sources;
	if (std::unique_ptr<VDataSource_array_link> array = OpenEmptyArray(ioBlock, inNumber, lkLongInteger, sources))
		for (sLONG value : inValues)
			(void)array->AppendNumber(value);
}

bool IsNumericParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	const uint8_t kind = GetParamKind(ioBlock, inNumber);
	return kind == lkReal || kind == lkInteger || kind == lkLongInteger;
}

// The user of parameter N, a name (first store, then second) or an id; 0 for none. outName
// names the user for the login failures of a name no user has.
sLONG ReadUserParam(CommandCallBlock& ioBlock, int32_t inNumber, VSecurityManager* inManager, VString& outName)
{
	if (IsNumericParam(ioBlock, inNumber)) {
		const sLONG id = GetParamLong(ioBlock, inNumber);
		outName.FromLong(id);
		return inManager->GetUserByID(id) ? id : 0;
	}
	if (!GetParamStringIfText(ioBlock, inNumber, outName))
		return 0;
	return inManager->GetUserIDByName(outName);
}

// After a refused password of a name no user has (a known user's refusal already waited in
// the manager): the failures count per name, the third within 10 s waits 10 s, yielding.
void DelayAfterLoginFailure(VSecurityManager* inManager, const VString& inName)
{
	inManager->DelayUnknownLogin(inName);
}

// --- Lists and properties

// 609 and 610: the names and ids of both stores, the first store's first.
template <class Lister>
void ListItems(CommandCallBlock& ioBlock, Lister inLister)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	std::vector<VRefPtr<VDataSource>> sources;
	std::unique_ptr<VDataSource_array_link> names = OpenEmptyArray(ioBlock, 1, lkUnicodeText, sources);
	std::unique_ptr<VDataSource_array_link> ids = names ? OpenEmptyArray(ioBlock, 2, lkLongInteger, sources) : nullptr;
	if (!ids || !manager)
		return;
	manager->ReloadChangedParts();
	for (sLONG kind : { 0, 1 }) {
		std::vector<VSecurityID> items;
		(void)inLister(*manager, kind, items);
		for (const VSecurityID& item : items) {
			(void)names->AppendString(item.fName);
			(void)ids->AppendNumber(item.fID);
		}
	}
}

void GetUserList(CommandCallBlock& ioBlock)
{
	ListItems(ioBlock, [](VSecurityManager& ioManager, sLONG inKind, std::vector<VSecurityID>& ioItems) { return ioManager.GetUserList(inKind, ioItems); });
}

void GetGroupList(CommandCallBlock& ioBlock)
{
	ListItems(ioBlock, [](VSecurityManager& ioManager, sLONG inKind, std::vector<VSecurityID>& ioItems) { return ioManager.GetItemList(inKind, ioItems); });
}

// 611: never the password, which stays empty.
void GetUserProperties(CommandCallBlock& ioBlock)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	const sLONG id = GetParamLong(ioBlock, 1);
	VString name, startup, password;
	sLONG logins = 0;
	sLONG defaultOwner = 0;
	VTime lastUse;
	std::vector<sLONG> groups;
	bool known = false;
	if (manager) {
		manager->ReloadChangedParts();
		known = IsUserID(id) && manager->GetUserProperties(id, name, startup, password, logins, lastUse, &defaultOwner, nullptr);
	}
	if (known && ioBlock.count >= 7) {
		for (sLONG kind : { 0, 1 }) {
			std::vector<VSecurityID> list;
			(void)manager->GetItemList(kind, list);
			for (const VSecurityID& group : list)
				if (manager->IsMemberOfGroup(group.fID, id))
					groups.push_back(group.fID);
		}
	}
	if (!known) {
		name.Clear();
		startup.Clear();
		logins = defaultOwner = 0;
		lastUse = VTime();
	}
	SetParamString(ioBlock, 2, name);
	SetParamString(ioBlock, 3, startup);
	SetParamString(ioBlock, 4, VString());
	SetParamLong(ioBlock, 5, logins);
	SetParamDateFromTime(ioBlock, 6, lastUse);
	if (ioBlock.count >= 7)
		WriteLongArray(ioBlock, 7, groups);
	if (ioBlock.count >= 8)
		SetParamLong(ioBlock, 8, defaultOwner);
	if (!known)
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageUser, kErrorUserUnknown);
}

// 612: the user's id, 0 after an error.
void SetUserProperties(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	VSecurityManager* manager = ManagerOf(ioBlock);
	sLONG id = GetParamLong(ioBlock, 1);
	VString name, startup, password;
	GetParamString(ioBlock, 2, name);
	GetParamString(ioBlock, 3, startup);
	GetParamString(ioBlock, 4, password);
	const sLONG logins = GetParamLong(ioBlock, 5);
	VTime lastUse;
	GetParamDateAsTime(ioBlock, 6, lastUse);
	std::vector<sLONG> groups;
	const bool withGroups = ioBlock.count >= 7 && ReadLongArray(ioBlock, 7, groups);
	sLONG defaultOwner = 0;
	const bool withOwner = ioBlock.count >= 8;
	if (withOwner)
		defaultOwner = GetParamLong(ioBlock, 8);
	if (HasPendingLanguageError(ioBlock) || !manager)
		return;
	const sLONG current = CurrentUserID(manager);
	const bool creating = id == kCreateInFirst || id == kCreateInSecond;
	// A user changing itself keeps its groups and default owner: it would otherwise put itself
	// in any group.
	const bool manages = IsDesigner(current) || (id != kFirstUserID && IsDesignerOrAdministrator(current));
	const bool allowed = manages || (!creating && id == current && !withGroups && !withOwner);
	if (!allowed) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserNotAllowed);
		return;
	}
	StUsersEditLock lock(manager, ioBlock);
	if (!lock) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserNotAllowed);
		return;
	}
	if (creating)
		id = manager->CreateUser(id == kCreateInFirst ? 0 : 1, name);
	const bool keepPassword = password == VString("*");
	const bool done = id != 0 && IsUserID(id)
		&& manager->SetUserProperties(id, name, startup, keepPassword ? nullptr : &password, logins, lastUse, withOwner ? &defaultOwner : nullptr, withGroups ? &groups : nullptr)
		&& manager->RefreshModifiedParts();
	if (!done) {
		if (creating && id != 0)
			(void)manager->DeleteItem(id);
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserUnknown);
		return;
	}
	SetResultLong(ioBlock, id);
}

// 613
void GetGroupProperties(CommandCallBlock& ioBlock)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	const sLONG id = GetParamLong(ioBlock, 1);
	VRefPtr<VGroup> group;
	if (manager && IsGroupID(id)) {
		manager->ReloadChangedParts();
		group = manager->GetGroupByID(id);
	}
	std::vector<sLONG> members;
	if (group && ioBlock.count >= 4) {
		std::set<sLONG> ids;
		(void)manager->GetGroupMembers(id, ids);
		for (sLONG member : ids)
			if (manager->ItemExists(member))
				members.push_back(member);
	}
	SetParamString(ioBlock, 2, group ? group->GetName() : VString());
	SetParamLong(ioBlock, 3, group ? group->GetOwner() : 0);
	if (ioBlock.count >= 4)
		WriteLongArray(ioBlock, 4, members);
	if (!group)
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageGroup, kErrorUserUnknown);
}

// 614: the group's id, 0 after an error.
void SetGroupProperties(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, 0);
	VSecurityManager* manager = ManagerOf(ioBlock);
	sLONG id = GetParamLong(ioBlock, 1);
	VString name;
	GetParamString(ioBlock, 2, name);
	const sLONG owner = GetParamLong(ioBlock, 3);
	std::vector<sLONG> members;
	const bool withMembers = ioBlock.count >= 4 && ReadLongArray(ioBlock, 4, members);
	if (HasPendingLanguageError(ioBlock) || !manager)
		return;
	// Only the designer and the administrator change groups (owners of a group included).
	StUsersEditLock lock(manager, ioBlock);
	if (!lock || !IsDesignerOrAdministrator(CurrentUserID(manager))) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserNotAllowed);
		return;
	}
	const bool creating = id == kCreateInFirst || id == kCreateInSecond;
	if (creating) {
		id = manager->CreateGroup(id == kCreateInFirst ? 0 : 1, name);
		if (id == 0) {
			(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserUnknown);
			return;
		}
	} else if (!IsGroupID(id) || !manager->GetGroupByID(id)) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserUnknown);
		return;
	}
	if (!manager->SetGroupProperties(id, name, owner, withMembers ? &members : nullptr) || !manager->RefreshModifiedParts()) {
		if (creating)
			(void)manager->DeleteItem(id);
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserUnknown);
		return;
	}
	SetResultLong(ioBlock, id);
}

// --- Deletion and membership

// 615
void DeleteUserOrGroup(CommandCallBlock& ioBlock)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	const sLONG id = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock) || !manager)
		return;
	const sLONG current = CurrentUserID(manager);
	if (!IsDesignerOrAdministrator(current)) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserDeleteNotAllowed);
		return;
	}
	StUsersEditLock lock(manager, ioBlock);
	if (!lock)
		return;
	if (id == kFirstUserID || id == kSecondUserID || (id >= kFirstUserID && IsUserID(id) && !IsDesigner(current))) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserNotAllowed);
		return;
	}
	if (!manager->ItemExists(id)) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorUserUnknown);
		return;
	}
	(void)manager->DeleteItem(id);
	(void)manager->RefreshModifiedParts();
}

// 616
void IsUserOrGroupDeleted(CommandCallBlock& ioBlock)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	const sLONG id = GetParamLong(ioBlock, 1);
	if (manager)
		manager->ReloadChangedParts();
	SetResultBoolean(ioBlock, !manager || !manager->ItemExists(id));
}

// 338: through nested groups.
void IsUserInGroup(CommandCallBlock& ioBlock)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	VString userName, groupName;
	GetParamString(ioBlock, 1, userName);
	GetParamString(ioBlock, 2, groupName);
	bool member = false;
	if (manager) {
		manager->ReloadChangedParts();
		const sLONG user = manager->GetUserIDByName(userName);
		const sLONG group = manager->GetGroupIDByName(groupName);
		member = user != 0 && group != 0 && manager->IsMemberOfGroup(group, user);
	}
	SetResultBoolean(ioBlock, member);
}

// --- The current user

// Whole user changes, one at a time.
std::mutex& UserSwitchLock()
{
	static std::mutex lock;
	return lock;
}

// A process serving a web request changes its user only for a synchronisation request.
bool MayChangeUserInProcess(VDBLanguageContext* inContext)
{
	VRefPtr<IHTTPResponse> request(inContext ? inContext->RetainWebRequest() : nullptr, false);
	return !request || request->GetRequest().GetURLPath().ToUTF8().rfind("/QzSync/", 0) == 0;
}

// 289: a user name or id and its password; without them the login dialog asks (its
// cancel is no error).
void SwitchCurrentUser(CommandCallBlock& ioBlock)
{
	std::lock_guard<std::mutex> serialised(UserSwitchLock());
	SetSuccessFlag(ioBlock, 0);
	VSecurityManager* manager = ManagerOf(ioBlock);
	if (!manager || !MayChangeUserInProcess(GetCommandContext(ioBlock)))
		return;
	if (ioBlock.count < 2) {
		const int32_t status = UserLoginDialogSlot().Get().RunUserLoginDialog(DatabaseOf(ioBlock));
		if (status != 0 && status != kLoginDialogCancelled)
			(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, status);
		SetSuccessFlag(ioBlock, status == 0 ? 1 : 0);
		return;
	}
	VString name, password;
	const bool numeric = IsNumericParam(ioBlock, 1);
	const bool text = !numeric && GetParamStringIfText(ioBlock, 1, name);
	GetParamString(ioBlock, 2, password);
	if (HasPendingLanguageError(ioBlock))
		return;
	VRefPtr<VSecurityToken> token;
	if (numeric) {
		const sLONG id = GetParamLong(ioBlock, 1);
		name.FromLong(id);
		if (!manager->GetUserByID(id))
			DelayAfterLoginFailure(manager, name);
		else
			token = VRefPtr<VSecurityToken>(manager->OpenTokenForUserID(id, password, false), false);
	} else if (text) {
		token = VRefPtr<VSecurityToken>(manager->OpenTokenForUserName(name, password, false, nullptr), false);
	}
	if (!token || !manager->ChangeCurrentUser(token.Get(), 1)) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageChange, kErrorLoginFailed);
		return;
	}
	SetSuccessFlag(ioBlock, 1);
}

// 182
void GetCurrentUserName(CommandCallBlock& ioBlock)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	VString name;
	const sLONG id = CurrentUserID(manager);
	if (VRefPtr<VSecurityToken> token(GetCurrentSecurityToken(), false); token)
		name = token->GetUserName();
	else if (manager && id != kNoCurrentUser)
		(void)manager->GetUserName(id, name);
	SetResultString(ioBlock, name);
}

// 826: 0 once the preference's user is gone.
void GetDefaultUser(CommandCallBlock& ioBlock)
{
	VSecurityManager* manager = ManagerOf(ioBlock);
	sLONG id = manager ? manager->GetDefaultUser() : 0;
	if (id != 0 && !manager->GetUserByID(id))
		id = 0;
	SetResultLong(ioBlock, id);
}

// 186
void ChangeOwnPassword(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VSecurityManager* manager = ManagerOf(ioBlock);
	VString password;
	GetParamString(ioBlock, 1, password);
	VRefPtr<VSecurityToken> token(GetCurrentSecurityToken(), false);
	if (HasPendingLanguageError(ioBlock) || !manager || !token)
		return;
	StUsersEditLock lock(manager, ioBlock);
	if (lock && manager->SetUserPassword(token->GetUserID(), password))
		SetSuccessFlag(ioBlock, 1);
}

// 637: the application asked to update itself, for the designer and the administrator only
// (this edition serves no remote clients, so the database never runs as a server here).
void PostQzUpCommand(CommandCallBlock& ioBlock)
{
	constexpr OsType kUpdateRequestCommand = MakeOsType("qZUp");
	constexpr sLONG kDefaultProcess = -1;
	if (IsDesignerOrAdministrator(CurrentUserID(ManagerOf(ioBlock))))
		(void)ApplicationEventsSlot().Get().PostApplicationCommand(kDefaultProcess, kUpdateRequestCommand);
}

// --- Passwords and hashes

// 638: with the digest flag the text must be a remember token of the user (no stored hash
// is a password). A refusal waits as a failed login does.
void ValidateUserPassword(CommandCallBlock& ioBlock)
{
	SetResultBoolean(ioBlock, false);
	VSecurityManager* manager = ManagerOf(ioBlock);
	if (!manager)
		return;
	manager->ReloadChangedParts();
	VString name, password;
	const sLONG id = ReadUserParam(ioBlock, 1, manager, name);
	GetParamString(ioBlock, 2, password);
	bool digest = false;
	if (ioBlock.count >= 3)
		digest = GetParamBoolean(ioBlock, 3);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (id == 0) {
		DelayAfterLoginFailure(manager, name);
		return;
	}
	SetResultBoolean(ioBlock, manager->CheckUserPassword(id, password, digest));
}

// 1533: the options object is the caller's, completed in place.
void GeneratePasswordHash(CommandCallBlock& ioBlock)
{
	SetResultString(ioBlock, VString());
	VRefPtr<VJSONObject> options;
	bool makeHash = true;
	if (ioBlock.count >= 2) {
		options = VRefPtr<VJSONObject>(GetParamObject(ioBlock, 2, true), false);
		makeHash = bool(options);
	}
	if (!options)
		options = VRefPtr<VJSONObject>(new VJSONObject, false);
	const VString algorithmKey("algorithm");
	if (!options->HasProperty(algorithmKey))
		(void)options->SetPropertyAsString(algorithmKey, VString("bcrypt"));
	const VString costKey("cost");
	if (options->GetProperty(algorithmKey).GetString() == VString("bcrypt") && !options->GetProperty(costKey).IsNumber())
		(void)options->SetPropertyAsLong(costKey, kBcryptDefaultCost);
	VString password;
	if (!makeHash || !GetParamStringIfText(ioBlock, 1, password))
		return;
	VString hash;
	const EHashStatus status = HashGenerate(*options, password, hash);
	if (status == EHashStatus::kCostOutOfRange) {
		(void)RaiseCommandError(kErrorInvalidArgument, ioBlock);
		return;
	}
	SetResultString(ioBlock, hash);
}

// 1534
void VerifyPasswordHash(CommandCallBlock& ioBlock)
{
	VString password, hash;
	const bool texts = GetParamStringIfText(ioBlock, 1, password) && GetParamStringIfText(ioBlock, 2, hash);
	SetResultBoolean(ioBlock, texts && HashVerify(password, hash));
}

// --- Export and import

// 849: the hashes travel with the users, so only the designer and the administrator may.
void SaveUsersToBlob(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VSecurityManager* manager = ManagerOf(ioBlock);
	if (!manager)
		return;
	if (!IsDesignerOrAdministrator(CurrentUserID(manager))) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageGroup, kErrorUsersTransferNotAllowed);
		return;
	}
	manager->ReloadChangedParts();
	std::vector<uBYTE> bytes;
	if (!manager->GetUsersAndGroupsBytes(false, bytes) || bytes.size() > size_t(INT32_MAX)) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageGroup, kErrorMemoryFull);
		return;
	}
	SetSuccessFlag(ioBlock, SetParamBlobBytes(ioBlock, 1, bytes.data(), int32_t(bytes.size())) ? 1 : 0);
}

// 850
void LoadUsersFromBlob(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	VSecurityManager* manager = ManagerOf(ioBlock);
	if (!manager)
		return;
	if (!IsDesignerOrAdministrator(CurrentUserID(manager))) {
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kMessageGroup, kErrorUsersTransferNotAllowed);
		return;
	}
	VMemoryBuffer<> bytes;
	if (!GetParamBlobToBuffer(ioBlock, 1, bytes))
		return;
	StUsersEditLock lock(manager, ioBlock);
	if (lock && manager->ImportUsersAndGroups(bytes.GetDataPtr(), bytes.GetDataSize()))
		SetSuccessFlag(ioBlock, 1);
}

const CommandRow kUserCommandRows[] = {
	{ 182, &GetCurrentUserName, kCommandPreemptive | kCommandSideEffectFree },
	{ 186, &ChangeOwnPassword },
	{ 289, &SwitchCurrentUser },
	{ 338, &IsUserInGroup, kCommandSideEffectFree },
	{ 609, &GetUserList },
	{ 610, &GetGroupList },
	{ 611, &GetUserProperties },
	{ 612, &SetUserProperties },
	{ 613, &GetGroupProperties },
	{ 614, &SetGroupProperties },
	{ 615, &DeleteUserOrGroup },
	{ 616, &IsUserOrGroupDeleted, kCommandSideEffectFree },
	{ 637, &PostQzUpCommand },
	{ 638, &ValidateUserPassword },
	{ 826, &GetDefaultUser },
	{ 849, &SaveUsersToBlob },
	{ 850, &LoadUsersFromBlob },
	{ 1533, &GeneratePasswordHash, kCommandPreemptive },
	{ 1534, &VerifyPasswordHash, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(UserCommands, kUserCommandRows);
