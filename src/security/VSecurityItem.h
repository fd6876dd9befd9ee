#pragma once

// The records of a users-and-groups store: users, groups, access granters and schema
// granters. Each is a counted object over a value bag that is also its stored form (the bag
// sits in its part's element array, so a change through an item changes the part).
// Identifiers: users 1 to 15000 (provider 0) and -11 to -15000 (provider 1), groups above
// 15000 and below -15000, 0 for no item.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"

#include <set>
#include <cstdint>
#include <string>
#include <vector>

constexpr ulmo::sLONG kMaxUserMagnitude = 15000;
constexpr ulmo::sLONG kFirstUserID = 1;
constexpr ulmo::sLONG kSecondUserID = 2;

// The most negative id (from outside data) counts as the largest magnitude, not an overflow.
inline ulmo::sLONG IDMagnitude(ulmo::sLONG inID) { return inID < 0 ? (inID == INT32_MIN ? INT32_MAX : -inID) : inID; }
inline bool IsGroupID(ulmo::sLONG inID) { return IDMagnitude(inID) > kMaxUserMagnitude; }
inline bool IsUserID(ulmo::sLONG inID) { return IDMagnitude(inID) <= kMaxUserMagnitude; }
inline bool IsNegativeID(ulmo::sLONG inID) { return inID <= 0; }
inline bool IsPositiveID(ulmo::sLONG inID) { return inID > 0; }

class VSecurityItem : public ulmo::IRefCountable {
public:
	VSecurityItem(ulmo::sLONG inID, const ulmo::VString& inName);
	// Over the bag (retained, not copied); the id is the bag's "id". Null makes an empty bag.
	explicit VSecurityItem(ulmo::VValueBag* inBag);
	// The same id over a deep copy of the other's bag.
	VSecurityItem(const VSecurityItem& inOther);
	VSecurityItem& operator=(const VSecurityItem&) = delete;

	ulmo::sLONG GetID() const { return fID; }
	bool GetName(ulmo::VString& outName) const;
	ulmo::VString GetName() const;
	void SetName(const ulmo::VString& inName);

	ulmo::sLONG GetOwner() const { return GetLongAttribute("owner"); }
	ulmo::sLONG GetDefaultOwner() const { return GetLongAttribute("default_owner"); }
	ulmo::sLONG GetGroupID() const { return GetLongAttribute("group_id"); }
	ulmo::sLONG GetUseCount() const { return GetLongAttribute("use_count"); }
	bool SetDefaultOwner(ulmo::sLONG inValue) { return SetLongAttribute("default_owner", inValue); }
	bool SetGroupID(ulmo::sLONG inValue) { return SetLongAttribute("group_id", inValue); }
	bool SetUseCount(ulmo::sLONG inValue) { return SetLongAttribute("use_count", inValue); }
	bool GetStartupMethod(ulmo::VString& outName) const { return GetStringAttribute("startup_method", outName); }
	void SetStartupMethod(const ulmo::VString& inName) { SetStringAttribute("startup_method", inName); }
	bool GetLastUseTime(ulmo::VTime& outTime) const { return GetTimeAttribute("last_use_time", outTime); }
	void SetLastUseTime(const ulmo::VTime& inTime) { SetTimeAttribute("last_use_time", inTime); }
	void SetLastUseDate(ulmo::sLONG inYear, ulmo::sLONG inMonth, ulmo::sLONG inDay);
	// The "extra_properties" sub-bag, retained; made empty when absent.
	ulmo::VValueBag* GetExtraProperties();

	bool GetBoolAttribute(const char* inKey) const;
	ulmo::sLONG GetLongAttribute(const char* inKey) const;
	bool GetStringAttribute(const char* inKey, ulmo::VString& outValue) const;
	bool GetTimeAttribute(const char* inKey, ulmo::VTime& outValue) const;
	bool SetBoolAttribute(const char* inKey, bool inValue);
	// Writes only when the value differs (absent counts as 0); whether it wrote.
	bool SetLongAttribute(const char* inKey, ulmo::sLONG inValue);
	bool SetStringAttribute(const char* inKey, const ulmo::VString& inValue);
	bool SetTimeAttribute(const char* inKey, const ulmo::VTime& inValue);

	ulmo::VValueBag* GetBag() const { return fBag.Get(); }
	ulmo::VValueBag* RetainBag() const;
	// False for a "group_id" of the older numbering (non-zero, magnitude 15000 or below).
	bool HasCurrentGroupID() const;

protected:
	~VSecurityItem() override = default;

	const ulmo::sLONG fID;
	const ulmo::VRefPtr<ulmo::VValueBag> fBag;
};

// A password is kept as a salted hash in modular crypt form (yescrypt; bcrypt is read too).
class VUser : public VSecurityItem {
public:
	using VSecurityItem::VSecurityItem;
	// The stored hash; whether the user has a password. A "clear_password" of an older store
	// is hashed into "password" first.
	bool GetPassword(std::string& outHash);
	bool HasPassword() const;
	// Stores the hash of the text (none for an empty text), drops "clear_password" and any
	// remember token; false when hashing failed (nothing then changes).
	bool SetPassword(const ulmo::VString& inClearText);
	// Whether the text is the password. A user without password takes only the empty text.
	// An older store's MD5 digest verifies once and is replaced by a salted hash.
	bool CheckPassword(const ulmo::VString& inClearText);
	void GetLastUseDate(ulmo::sLONG& outYear, ulmo::sLONG& outMonth, ulmo::sLONG& outDay) const;

	// A login remembered: a fresh random token (hexadecimal, 64 digits), kept only hashed.
	std::string IssueRememberToken();
	bool CheckRememberToken(const std::string& inToken) const;

	// Makes the "clear_password" of an older store a hash, never kept in clear; whether the
	// bag changed.
	bool HashClearPassword();
};

class VGroup : public VSecurityItem {
public:
	using VSecurityItem::VSecurityItem;
	bool AddMember(ulmo::sLONG inID);
	bool HasMember(ulmo::sLONG inID) const;
	// Removes the last entry of the id.
	bool RemoveMember(ulmo::sLONG inID);
	void RemoveAllMembers();
	ulmo::sLONG GetMemberIDs(std::set<ulmo::sLONG>& outIDs) const;
	// True for a direct member (the list untouched); otherwise the member groups, last
	// entry first, replace the list.
	bool FindMemberOrSubgroups(ulmo::sLONG inID, std::vector<ulmo::sLONG>& outGroups) const;
	void SetOwner(ulmo::sLONG inID) { SetLongAttribute("owner", inID); }
};

class VSecurityGranter : public VSecurityItem {
public:
	using VSecurityItem::VSecurityItem;
	void ClearGroup() { SetLongAttribute("group_id", 0); }
};

enum ESchemaAccess : ulmo::sLONG {
	kSchemaReadOnly = 1,
	kSchemaReadWrite = 2,
	kSchemaFull = 3
};

class VSchemaGranter : public VSecurityItem {
public:
	using VSecurityItem::VSecurityItem;
	// The group of the access type, 1 when absent or for another type.
	ulmo::sLONG GetGroup(ulmo::sLONG inType) const;
	void SetGroup(ulmo::sLONG inType, ulmo::sLONG inGroup);
};

struct VSecurityID {
	ulmo::sLONG fID = 0;
	ulmo::VString fName;
};

// --- Passwords.
// The salted hash (yescrypt, "$y$") of the text; empty for an empty text or when hashing failed.
std::string HashPassword(const ulmo::VString& inClearText);
// Whether the text hashes to the stored hash ("$y$", "$2b$", "$2y$", "$2a$"), compared in
// constant time; false for any other stored form.
bool VerifyPasswordHash(const ulmo::VString& inClearText, const std::string& inHash);
// Equality of two digests in a time that depends on their lengths only; two empty digests are
// equal, one empty is not.
bool ComparePasswordDigest(const std::string& inGiven, const std::string& inStored);
// The older stores' unsalted digest: Base64 of the MD5 of the text's UTF-8 bytes and a
// two-byte terminator; verified once at a login, never made for storing.
std::string OldPasswordDigest(const ulmo::VString& inClearText);
