#include "security/VSecurityItem.h"

#include "platform/base/VChecksum.h"
#include "platform/base/VPasswordHash.h"

#include <sys/random.h>

#include <cstring>
#include <memory>

using namespace ulmo;

namespace {

constexpr const char* kPassword = "password";
constexpr const char* kClearPassword = "clear_password";
constexpr const char* kRememberToken = "remember_token";
constexpr const char* kMember = "member";

sLONG IDOfBag(const VValueBag* inBag) { return inBag ? inBag->GetLongOrDefault("id", 0) : 0; }

VValueBag* NewItemBag(sLONG inID, const VString& inName)
{
	VValueBag* bag = new VValueBag;
	bag->SetLong("id", inID);
	bag->SetString("name", inName);
	return bag;
}

std::string Hexadecimal(const uBYTE* inBytes, size_t inCount)
{
	static const char kDigits[] = "0123456789abcdef";
	std::string text;
	for (size_t i = 0; i < inCount; ++i) {
		text += kDigits[inBytes[i] >> 4];
		text += kDigits[inBytes[i] & 15];
	}
	return text;
}

std::string TokenDigest(const std::string& inToken) { return GetChecksumHexa(eChecksumSHA256, inToken.data(), inToken.size()); }

} // namespace

VSecurityItem::VSecurityItem(sLONG inID, const VString& inName)
	: fID(inID)
	, fBag(NewItemBag(inID, inName), false)
{}

VSecurityItem::VSecurityItem(VValueBag* inBag)
	: fID(IDOfBag(inBag))
	, fBag(inBag ? VRefPtr<VValueBag>(inBag) : VRefPtr<VValueBag>(new VValueBag, false))
{}

VSecurityItem::VSecurityItem(const VSecurityItem& inOther)
	: IRefCountable()
	, fID(inOther.fID)
	, fBag(inOther.fBag->Clone(), false)
{}

bool VSecurityItem::GetName(VString& outName) const { return GetStringAttribute("name", outName); }

VString VSecurityItem::GetName() const
{
	VString name;
	(void)GetName(name);
	return name;
}

void VSecurityItem::SetName(const VString& inName) { fBag->SetString("name", inName); }

void VSecurityItem::SetLastUseDate(sLONG inYear, sLONG inMonth, sLONG inDay)
{
	VTime time;
	if (time.FromUTCTime(inYear, inMonth, inDay))
		SetLastUseTime(time);
}

VValueBag* VSecurityItem::GetExtraProperties()
{
	VValueBag* extra = fBag->RetainUniqueElement("extra_properties");
	if (!extra) {
		extra = new VValueBag;
		fBag->ReplaceElement("extra_properties", extra);
	}
	return extra;
}

bool VSecurityItem::GetBoolAttribute(const char* inKey) const { return fBag->GetBoolOrDefault(inKey, false); }

sLONG VSecurityItem::GetLongAttribute(const char* inKey) const { return fBag->GetLongOrDefault(inKey, 0); }

bool VSecurityItem::GetStringAttribute(const char* inKey, VString& outValue) const
{
	outValue.Clear();
	(void)fBag->GetString(inKey, outValue);
	return !outValue.IsEmpty();
}

bool VSecurityItem::GetTimeAttribute(const char* inKey, VTime& outValue) const { return fBag->GetTime(inKey, outValue); }

bool VSecurityItem::SetBoolAttribute(const char* inKey, bool inValue)
{
	if (GetBoolAttribute(inKey) == inValue && (inValue || !fBag->AttributeExists(inKey)))
		return false;
	fBag->SetBool(inKey, inValue);
	return true;
}

bool VSecurityItem::SetLongAttribute(const char* inKey, sLONG inValue)
{
	if (GetLongAttribute(inKey) == inValue)
		return false;
	fBag->SetLong(inKey, inValue);
	return true;
}

bool VSecurityItem::SetStringAttribute(const char* inKey, const VString& inValue)
{
	VString stored;
	(void)fBag->GetString(inKey, stored);
	if (fBag->AttributeExists(inKey) && stored.EqualToStringRaw(inValue))
		return false;
	fBag->SetString(inKey, inValue);
	return true;
}

bool VSecurityItem::SetTimeAttribute(const char* inKey, const VTime& inValue)
{
	VTime stored;
	if (fBag->GetTime(inKey, stored) && stored.GetStamp() == inValue.GetStamp() && stored.IsNull() == inValue.IsNull())
		return false;
	fBag->SetTime(inKey, inValue);
	return true;
}

VValueBag* VSecurityItem::RetainBag() const { return RetainRefCountable(fBag.Get()); }

bool VSecurityItem::HasCurrentGroupID() const
{
	const sLONG group = GetGroupID();
	return group == 0 || IsGroupID(group);
}

// --- VUser

bool VUser::HashClearPassword()
{
	VString clear;
	if (!fBag->AttributeExists(kClearPassword))
		return false;
	(void)fBag->GetString(kClearPassword, clear);
	VString stored;
	(void)fBag->GetString(kPassword, stored);
	if (stored.IsEmpty() && !clear.IsEmpty()) {
		const std::string hash = HashPassword(clear);
		if (hash.empty())
			return false; // kept until a hash can be made
		fBag->SetString(kPassword, VString(hash.c_str()));
	}
	fBag->RemoveAttribute(kClearPassword);
	return true;
}

bool VUser::GetPassword(std::string& outHash)
{
	(void)HashClearPassword();
	VString stored;
	(void)fBag->GetString(kPassword, stored);
	outHash = stored.ToUTF8();
	return !outHash.empty();
}

bool VUser::HasPassword() const
{
	VString stored;
	(void)fBag->GetString(kPassword, stored);
	if (stored.IsEmpty())
		(void)fBag->GetString(kClearPassword, stored);
	return !stored.IsEmpty();
}

bool VUser::SetPassword(const VString& inClearText)
{
	std::string hash;
	if (!inClearText.IsEmpty()) {
		hash = HashPassword(inClearText);
		if (hash.empty())
			return false;
	}
	fBag->SetString(kPassword, VString(hash.c_str()));
	fBag->RemoveAttribute(kClearPassword);
	if (VRefPtr<VValueBag> extra(fBag->RetainUniqueElement("extra_properties"), false); extra)
		extra->RemoveAttribute(kRememberToken);
	return true;
}

bool VUser::CheckPassword(const VString& inClearText)
{
	std::string stored;
	if (!GetPassword(stored))
		return inClearText.IsEmpty();
	if (IsModularCryptHash(stored))
		return VerifyPasswordHash(inClearText, stored);
	// An older store's digest: right once, then replaced by a salted hash.
	if (!ComparePasswordDigest(OldPasswordDigest(inClearText), stored))
		return false;
	(void)SetPassword(inClearText);
	return true;
}

void VUser::GetLastUseDate(sLONG& outYear, sLONG& outMonth, sLONG& outDay) const
{
	VTime time;
	outYear = outMonth = outDay = 0;
	if (!GetLastUseTime(time) || time.IsNull())
		return;
	sWORD y, m, d, h, mi, s, ms;
	time.GetUTCTime(y, m, d, h, mi, s, ms);
	outYear = y;
	outMonth = m;
	outDay = d;
}

std::string VUser::IssueRememberToken()
{
	uBYTE bytes[32];
	size_t done = 0;
	while (done < sizeof(bytes)) {
		const ssize_t got = ::getrandom(bytes + done, sizeof(bytes) - done, 0);
		if (got <= 0)
			return std::string();
		done += size_t(got);
	}
	const std::string token = Hexadecimal(bytes, sizeof(bytes));
	VRefPtr<VValueBag> extra(GetExtraProperties(), false);
	extra->SetString(kRememberToken, VString(TokenDigest(token).c_str()));
	return token;
}

bool VUser::CheckRememberToken(const std::string& inToken) const
{
	if (inToken.size() != 64)
		return false;
	VRefPtr<VValueBag> extra(fBag->RetainUniqueElement("extra_properties"), false);
	VString stored;
	if (!extra || !extra->GetString(kRememberToken, stored) || stored.IsEmpty())
		return false;
	return ComparePasswordDigest(TokenDigest(inToken), stored.ToUTF8());
}

// --- VGroup

bool VGroup::AddMember(sLONG inID)
{
	if (HasMember(inID))
		return false;
	fBag->AddNewElement(kMember)->SetLong("id", inID);
	return true;
}

bool VGroup::HasMember(sLONG inID) const
{
	for (VIndex i = 1, n = fBag->GetElementsCount(kMember); i <= n; ++i)
		if (IDOfBag(fBag->GetNthElement(kMember, i)) == inID)
			return true;
	return false;
}

bool VGroup::RemoveMember(sLONG inID)
{
	for (VIndex i = fBag->GetElementsCount(kMember); i >= 1; --i)
		if (IDOfBag(fBag->GetNthElement(kMember, i)) == inID)
			return fBag->RemoveNthElement(kMember, i);
	return false;
}

void VGroup::RemoveAllMembers() { fBag->RemoveElements(kMember); }

sLONG VGroup::GetMemberIDs(std::set<sLONG>& outIDs) const
{
	outIDs.clear();
	for (VIndex i = 1, n = fBag->GetElementsCount(kMember); i <= n; ++i)
		outIDs.insert(IDOfBag(fBag->GetNthElement(kMember, i)));
	return sLONG(outIDs.size());
}

bool VGroup::FindMemberOrSubgroups(sLONG inID, std::vector<sLONG>& outGroups) const
{
	// The keys hashed once: membership checks run this for every group they visit.
	static const StPackedDictionaryKey kMemberKey(kMember);
	static const StPackedDictionaryKey kIDKey("id");
	std::vector<sLONG> groups;
	if (const VBagArray* members = fBag->GetElements(kMemberKey))
		for (VIndex i = members->GetCount(); i >= 1; --i) {
			const sLONG id = members->GetNth(i)->GetLongOrDefault(kIDKey, 0);
			if (id == inID)
				return true;
			if (IsGroupID(id))
				groups.push_back(id);
		}
	outGroups = std::move(groups);
	return false;
}

// --- VSchemaGranter

namespace {
const char* SchemaGroupKey(sLONG inType)
{
	switch (inType) {
	case kSchemaReadOnly: return "ro_group";
	case kSchemaReadWrite: return "rw_group";
	case kSchemaFull: return "all_group";
	default: return nullptr;
	}
}
} // namespace

sLONG VSchemaGranter::GetGroup(sLONG inType) const
{
	const char* key = SchemaGroupKey(inType);
	return key ? fBag->GetLongOrDefault(key, 1) : 1;
}

void VSchemaGranter::SetGroup(sLONG inType, sLONG inGroup)
{
	if (const char* key = SchemaGroupKey(inType))
		fBag->SetLong(key, inGroup);
}

// --- Passwords

std::string HashPassword(const VString& inClearText)
{
	if (inClearText.IsEmpty())
		return std::string();
	std::string password = inClearText.ToUTF8();
	std::string hash = MakeYescryptHash(password);
	explicit_bzero(password.data(), password.size());
	return hash;
}

bool VerifyPasswordHash(const VString& inClearText, const std::string& inHash)
{
	std::string password = inClearText.ToUTF8();
	const bool accepted = VerifyCryptHash(password, inHash);
	explicit_bzero(password.data(), password.size());
	return accepted;
}

bool ComparePasswordDigest(const std::string& inGiven, const std::string& inStored)
{
	return EqualInConstantTime(inGiven, inStored);
}

std::string OldPasswordDigest(const VString& inClearText)
{
	if (inClearText.IsEmpty())
		return std::string();
	std::string bytes = inClearText.ToUTF8();
	bytes.push_back('\0');
	bytes.push_back('\0');
	const std::string hexa = GetChecksumHexa(eChecksumMD5, bytes.data(), bytes.size());
	explicit_bzero(bytes.data(), bytes.size());
	if (hexa.size() != 32)
		return std::string();
	uBYTE digest[16];
	for (size_t i = 0; i < 16; ++i)
		digest[i] = uBYTE(std::stoi(hexa.substr(i * 2, 2), nullptr, 16));
	VString text;
	text.EncodeBase64(digest, sizeof(digest));
	return text.ToUTF8();
}
