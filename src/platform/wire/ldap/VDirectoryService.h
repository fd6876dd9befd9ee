#pragma once

// The directory component: connections to an LDAP server over OpenLDAP's client library,
// opened at first use. A blocking exchange runs on a thread of its own while the calling
// task waits (cooperative tasks meanwhile run). Failures are "LDQz" errors numbered 2000
// plus the LDAP result code, raised with the server's message; a failure of the component
// itself is 2000 + LDAP_OTHER.
//
// Passwords travel in clear only over ldapi:// or to a loopback address: elsewhere StartTLS
// (the certificate and the host name checked) comes first, or the login fails; a digest
// login refuses the loopback cleartext bind too. The copy of a password is wiped once bound.

#include "platform/base/VErrorBase.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ulmo {

class VJSONObject;

constexpr OsType kDirectorySignature = MakeOsType("LDQz");
constexpr sLONG kDirectoryResultBase = 2000;
constexpr VError MakeDirectoryError(sLONG inNumber) { return MakeVError(kDirectorySignature, inNumber); }

// The directory commands' own errors.
enum : sLONG {
	kDirectoryAlreadyLoggedIn = 1001,
	kDirectoryNoComponent = 1002,
	kDirectoryNotLoggedIn = 1003,
	kDirectoryUnknownScope = 1004, // the scope text
	kDirectoryLoginParameter = 1005, // "url", "dn", "password" or "digest"
	kDirectoryFlagCount = 1006
};

// Raises the directory error with its description and its parameter ("p1"); answers it.
VError ThrowDirectoryError(sLONG inNumber, const VString& inDescription, const VString& inParameter = VString());

// The limits of one search: past any, its result is dropped and an error raised (the
// server's time limit, or LDAP_SIZELIMIT_EXCEEDED).
constexpr sLONG kDirectorySearchSeconds = 30;
constexpr sLONG kDirectoryMaxEntries = 100000;
constexpr size_t kDirectoryMaxValueBytes = size_t(256) << 20;

// A search's entries and value bytes counted against the limits: each count answers false
// once past its limit, and stays past it.
class VDirectorySearchTally {
public:
	explicit VDirectorySearchTally(sLONG inMaxEntries = kDirectoryMaxEntries, size_t inMaxValueBytes = kDirectoryMaxValueBytes)
		: fMaxEntries(inMaxEntries)
		, fMaxValueBytes(inMaxValueBytes)
	{}
	bool AddEntry()
	{
		if (fEntries >= fMaxEntries)
			return false;
		++fEntries;
		return true;
	}
	// The sum never wraps: a value larger than what the limit leaves is past it.
	bool AddValueBytes(size_t inBytes)
	{
		if (fPastBytes || inBytes > fMaxValueBytes - fBytes) {
			fPastBytes = true;
			return false;
		}
		fBytes += inBytes;
		return true;
	}

private:
	const sLONG fMaxEntries;
	const size_t fMaxValueBytes;
	sLONG fEntries = 0;
	size_t fBytes = 0;
	bool fPastBytes = false;
};

enum EDirectoryScope : sLONG {
	kDirectoryScopeBase = 0,
	kDirectoryScopeOne = 1,
	kDirectoryScopeSub = 2
};

// One entry found: its attributes in the server's order, each with its values as texts
// (values that are not UTF-8, pictures and binary ids, as Base64).
class VDirectoryEntry : public IRefCountable {
public:
	using Attribute = std::pair<VString, std::vector<VString>>;
	explicit VDirectoryEntry(std::vector<Attribute>&& inAttributes)
		: fAttributes(std::move(inAttributes))
	{}

	sLONG CountAttributes() const { return sLONG(fAttributes.size()); }
	// The name of attribute inIndex (from 1); false past the last.
	bool GetAttributeName(sLONG inIndex, VString& outName) const;
	// The number of values of the attribute (names compared without case), 0 for none.
	sLONG CountValues(const VString& inName) const;
	// Value inIndex (from 1) of the attribute; empty past the last.
	VString GetValue(const VString& inName, sLONG inIndex) const;

private:
	const Attribute* Find(const VString& inName) const;

	std::vector<Attribute> fAttributes;
};

using VDirectoryEntries = std::vector<VRefPtr<VDirectoryEntry>>;

class VDirectoryConnection_ldap : public IRefCountable {
public:
	// Binds as the dn; 0 on success, else the error (raised).
	VError Login(const VString& inDN, const VString& inPassword);
	// The entries under the base that match the filter, their attributes limited to the names
	// (all without names); 0 on success, else the error (raised) and no entries.
	VError Search(const VString& inBaseDN, const VString& inFilter, sLONG inScope, const std::vector<VString>& inNames, VDirectoryEntries& outEntries);

	struct Session;

protected:
	~VDirectoryConnection_ldap() override;

private:
	friend VDirectoryConnection_ldap* CreateConnection(const VJSONObject& inOptions);
	VDirectoryConnection_ldap(std::unique_ptr<Session> inSession, bool inDigest);

	std::unique_ptr<Session> fSession;
	const bool fDigest;
};

// A connection to the options' "url" (ldap://, ldaps:// or ldapi://); "digest": true asks
// that the password never travel in clear. Null (the error raised) for a URL it cannot use
// or without the client library. Nothing goes to the server before the login.
VDirectoryConnection_ldap* CreateConnection(const VJSONObject& inOptions);

// Whether the client library could be opened.
bool IsDirectoryServiceAvailable();

// Whether the bytes are valid UTF-8 (no overlong forms, no surrogates).
bool IsValidUTF8(const char* inBytes, size_t inLength);
// Whether a URL host is a loopback address ("localhost", 127.0.0.0/8, ::1).
bool IsLoopbackHost(const std::string& inHost);

} // namespace ulmo
