/*
 * Checks logins, slows down repeated failures and hands out one shared token per user. A login by
 * name or id runs CheckPasswordInProvider and MakeToken under fLock, carries the delay out in a
 * local variable, and waits only after the lock is released. Failures of known users are kept as
 * time stamps in the user's bag and saved with the provider; those of unknown names live in
 * fUnknownFailures. ChangeCurrentUser then puts a token on one process or on many.
 */
#include "security/VSecurityManager.h"

#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

using namespace ulmo;

namespace {

constexpr const char* kLoginFailures = "login_failures";

// A name no user has is checked against this hash, so that its refusal takes as long.
const std::string& DummyHash()
{
	// The hash is computed once, at the first call, and reused afterwards.
	static const std::string hash = HashPassword(VString("no user has this password"));
	return hash;
}

sLONG8 NowMilliseconds() { return VTime::Now().GetMillisecondsSince1970(); }

// The stamps are stored as one text separated by spaces: "1000 2000" gives 1000 and 2000. Extra
// spaces are skipped, and a missing attribute gives an empty list.
std::vector<sLONG8> ReadFailures(VUser& inUser)
{
	std::vector<sLONG8> failures;
	VRefPtr<VValueBag> extra(inUser.GetBag()->RetainUniqueElement("extra_properties"), false);
	VString text;
	if (!extra || !extra->GetString(kLoginFailures, text))
		return failures;
	const std::string stamps = text.ToUTF8();
	size_t at = 0;
	while (at < stamps.size()) {
		const size_t end = stamps.find(' ', at);
		const std::string one = stamps.substr(at, end == std::string::npos ? std::string::npos : end - at);
		if (!one.empty())
			failures.push_back(std::strtoll(one.c_str(), nullptr, 10));
		at = end == std::string::npos ? stamps.size() : end + 1;
	}
	return failures;
}

// Whether the bag changed.
bool WriteFailures(VUser& inUser, const std::vector<sLONG8>& inFailures)
{
	VRefPtr<VValueBag> extra(inUser.GetExtraProperties(), false);
	if (inFailures.empty()) {
		// Looked up before the removal, so a login without earlier failures reports no change and
		// causes no save.
		const bool had = extra->AttributeExists(kLoginFailures);
		extra->RemoveAttribute(kLoginFailures);
		return had;
	}
	std::string text;
	for (sLONG8 stamp : inFailures)
		text += (text.empty() ? "" : " ") + std::to_string(stamp);
	extra->SetString(kLoginFailures, VString(text.c_str()));
	return true;
}

} // namespace

sLONG8 VLoginFailures::NoteFailure(std::vector<sLONG8>& ioFailures, sLONG8 inNow)
{
	// Only the failures that still count are kept.
	std::erase_if(ioFailures, [inNow](sLONG8 inStamp) { return inStamp > inNow || inNow - inStamp > kLockWindow; });
	// The new failure is added before the count, so it counts itself: two earlier ones within
	// kBurstWindow plus this one make 3 and bring kBurstDelay.
	ioFailures.push_back(inNow);
	const auto recent = std::count_if(ioFailures.begin(), ioFailures.end(), [inNow](sLONG8 inStamp) { return inNow - inStamp <= kBurstWindow; });
	return recent >= 3 ? kBurstDelay : kRefusalDelay;
}

// Locked when at least kLockCount failures lie within kLockWindow and the newest stamp is less
// than kLockDuration old.
bool VLoginFailures::IsLocked(const std::vector<sLONG8>& inFailures, sLONG8 inNow)
{
	const auto inWindow = std::count_if(inFailures.begin(), inFailures.end(), [inNow](sLONG8 inStamp) { return inStamp <= inNow && inNow - inStamp <= kLockWindow; });
	if (size_t(inWindow) < kLockCount)
		return false;
	return inNow - *std::max_element(inFailures.begin(), inFailures.end()) < kLockDuration;
}

// Call this without fLock, since a sleep under the lock would hold up each thread that needs the
// manager. A set fRefusalWait takes the place of the sleep.
void VSecurityManager::WaitBeforeRefusal(sLONG8 inMilliseconds)
{
	if (inMilliseconds <= 0)
		return;
	if (fRefusalWait)
		fRefusalWait(inMilliseconds);
	else
		VTask::Sleep(sLONG(inMilliseconds));
}

// Callers hold fLock. outWait is 0 after an accepted login and otherwise the delay the caller has
// to wait after unlocking.
bool VSecurityManager::CheckPasswordInProvider(VUser* inUser, const VString& inPassword, bool inIsDigest, sLONG8& outWait)
{
	outWait = 0;
	const sLONG8 now = NowMilliseconds();
	std::vector<sLONG8> failures = ReadFailures(*inUser);
	bool accepted = false;
	// While the user is locked even the right password is not looked at. The attempt is still
	// noted as a failure below, so trying again prolongs the lock.
	if (!VLoginFailures::IsLocked(failures, now)) {
		// A digest is compared with the remember token, whether or not the user has a password. A
		// user without a password gets in only with an empty one, and only if
		// fAcceptEmptyPasswords is set.
		if (inIsDigest)
			accepted = inUser->CheckRememberToken(inPassword.ToUTF8());
		else if (!inUser->HasPassword())
			accepted = inPassword.IsEmpty() && fAcceptEmptyPasswords;
		else
			accepted = inUser->CheckPassword(inPassword); // an older digest becomes a hash here
	}
	VSecurityProvider* provider = GetProviderForID(inUser->GetID());
	if (accepted) {
		if (WriteFailures(*inUser, {}))
			provider->SetModified();
	} else {
		outWait = VLoginFailures::NoteFailure(failures, now);
		(void)WriteFailures(*inUser, failures);
		// The stamps were written straight into the user's bag, so the provider has to be marked
		// by hand.
		provider->SetModified();
	}
	// Saved at once instead of at a later refresh, so that the failures of a writable store
	// outlast this process.
	if (provider->IsModified())
		(void)RefreshModifiedParts();
	return accepted;
}

// The token comes with a reference of its own, which the caller must release; null when the user
// has none open.
VSecurityToken* VSecurityManager::FindOpenToken(sLONG inID)
{
	for (const VRefPtr<VSecurityToken>& token : fTokens)
		if (token->GetUserID() == inID)
			return RetainRefCountable(token.Get());
	return nullptr;
}

// Callers hold fLock. An open token of the user is shared instead of making a second one. The
// result carries a reference for the caller besides the one in fTokens.
VSecurityToken* VSecurityManager::MakeToken(sLONG inID)
{
	VRefPtr<VUser> user = GetUserByID(inID);
	if (!user)
		return nullptr;
	if (VSecurityToken* open = FindOpenToken(inID))
		return open;
	VRefPtr<VSecurityToken> token(new VSecurityToken(this, inID, user->GetName()), false);
	fTokens.push_back(token);
	return RetainRefCountable(token.Get());
}

VSecurityToken* VSecurityManager::MakeTokenWithPassword(VUser* inUser, const VString& inPassword, bool inIsDigest, sLONG8& outWait)
{
	return CheckPasswordInProvider(inUser, inPassword, inIsDigest, outWait) ? MakeToken(inUser->GetID()) : nullptr;
}

VSecurityToken* VSecurityManager::OpenTokenForUserName(const VString& inName, const VString& inPassword, bool inIsDigest, sLONG* outResult)
{
	sLONG8 wait = 0;
	sLONG result = kLoginAccepted;
	VSecurityToken* token = nullptr;
	{
		StLocker<VCriticalSection> lock(fLock);
		VRefPtr<VUser> user = FindUserByName(inName);
		// A user with id 0 is handled as an unknown name.
		if (!user || user->GetID() == 0) {
			(void)VerifyPasswordHash(inPassword, DummyHash());
			wait = NoteUnknownFailure(inName);
			result = kLoginUnknownUser;
		} else {
			token = MakeTokenWithPassword(user.Get(), inPassword, inIsDigest, wait);
			// A locked user gets the same result as a wrong password.
			result = token ? kLoginAccepted : kLoginRefusedPassword;
		}
	}
	// The block above has ended and released fLock, so other logins go on during the wait.
	if (!token)
		WaitBeforeRefusal(wait);
	if (outResult)
		*outResult = result;
	return token;
}

sLONG8 VSecurityManager::NoteUnknownFailure(const VString& inName)
{
	// The first failure of a name creates its empty list here. Callers hold fLock, as the map is
	// shared.
	return VLoginFailures::NoteFailure(fUnknownFailures[inName], NowMilliseconds());
}

// Gives a caller without a user to check the same hash work, noted failure and wait as an unknown
// name in OpenTokenForUserName.
void VSecurityManager::DelayUnknownLogin(const VString& inName)
{
	sLONG8 wait = 0;
	{
		StLocker<VCriticalSection> lock(fLock);
		(void)VerifyPasswordHash(VString(), DummyHash());
		wait = NoteUnknownFailure(inName);
	}
	WaitBeforeRefusal(wait);
}

bool VSecurityManager::CheckUserWithWait(sLONG inID, const VString& inPassword, bool inIsDigest, VSecurityToken** outToken)
{
	sLONG8 wait = 0;
	bool accepted = false;
	{
		StLocker<VCriticalSection> lock(fLock);
		VRefPtr<VUser> user = GetUserByID(inID);
		if (!user)
			return false;
		accepted = CheckPasswordInProvider(user.Get(), inPassword, inIsDigest, wait);
		// outToken is written only after acceptance, so callers set it to null beforehand.
		if (accepted && outToken)
			*outToken = MakeToken(inID);
	}
	if (!accepted)
		WaitBeforeRefusal(wait);
	return accepted;
}

VSecurityToken* VSecurityManager::OpenTokenForUserID(sLONG inID, const VString& inPassword, bool inIsDigest)
{
	VSecurityToken* token = nullptr;
	return CheckUserWithWait(inID, inPassword, inIsDigest, &token) ? token : nullptr;
}

// No password is asked for: the id alone decides, and an unknown one gives null.
VSecurityToken* VSecurityManager::GetTokenForUserID(sLONG inID)
{
	StLocker<VCriticalSection> lock(fLock);
	return MakeToken(inID);
}

VSecurityToken* VSecurityManager::GetWebToken(sLONG inWebUserID)
{
	StLocker<VCriticalSection> lock(fLock);
	// Parts marked as changed are read again first, so the id is looked up among the current
	// users.
	ReloadChangedParts();
	return MakeToken(inWebUserID);
}

bool VSecurityManager::CheckUserPassword(sLONG inID, const VString& inPassword, bool inIsDigest)
{
	return CheckUserWithWait(inID, inPassword, inIsDigest, nullptr);
}

bool VSecurityManager::IsFirstUserPasswordEmpty()
{
	VRefPtr<VUser> user = GetUserByID(kFirstUserID);
	// A missing first user counts as having no password.
	return !user || !user->HasPassword();
}

bool VSecurityManager::ChangeCurrentUser(VSecurityToken* inToken, sLONG inMode)
{
	if (!inToken || !GetUserByID(inToken->GetUserID()))
		return false;
	VQzTask* current = GetCurrentProcessContext();
	SetProcessToken(current, inToken);
	if (inMode == 1) {
		// In mode 1 only processes whose type is listed here get the token; others keep theirs.
		static const sLONG kUserProcessKinds[] = { 2, 3, 4, 5, -6, -7, -8, -9, -1, -2 };
		VQzTaskIterator processes;
		while (processes.Next() > 0 && processes.GetCurrentTask()) {
			VQzTask* process = processes.GetCurrentTask();
			if (process == current)
				continue;
			if (std::find(std::begin(kUserProcessKinds), std::end(kUserProcessKinds), process->GetType()) != std::end(kUserProcessKinds))
				SetProcessToken(process, inToken);
		}
		GetCurrentUserChangedSignal().Trigger();
	}
	if (IsDatabaseLocal() && fWritable) {
		StLocker<VCriticalSection> lock(fLock);
		// The user is looked up again under the lock, since it may have been removed after the
		// check at the top.
		if (VRefPtr<VUser> user = GetUserByID(inToken->GetUserID())) {
			user->SetLastUseTime(VTime::Now());
			(void)user->SetUseCount(user->GetUseCount() + 1);
			GetProviderForID(user->GetID())->SetModified();
			(void)RefreshModifiedParts();
		}
	}
	return true;
}

VSignalT_0& VSecurityManager::GetCurrentUserChangedSignal()
{
	// Created at the first call and not deleted, so references to it stay valid until the process
	// ends.
	static auto* sSignal = new VSignalT_0(VSignal::ESM_Asynchronous);
	return *sSignal;
}

void SetProcessToken(VQzTask* inProcess, VSecurityToken* inToken)
{
	// A null process is ignored, so callers can pass the current context unchecked.
	if (inProcess)
		inProcess->SetSecurityToken(inToken);
}

void ClearCurrentProcessToken() { SetProcessToken(GetCurrentProcessContext(), nullptr); }
