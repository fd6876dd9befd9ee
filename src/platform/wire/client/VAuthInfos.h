#pragma once

// Credentials for an HTTP server or a proxy: a user name, a password and the authentication
// method to use. Valid once a user name is set. Never written to a log: nothing here formats
// the password.

#include "platform/base/VString.h"

namespace ulmo {

class VAuthInfos {
public:
	// Authentication methods: any the server's challenge offers (Basic or Digest), or one alone.
	enum EMethod : sLONG {
		kAuthAny = 0,
		kAuthBasic = 1,
		kAuthDigest = 2,
		kAuthNTLM = 3
	};

	VAuthInfos() = default;
	VAuthInfos(const VAuthInfos&) = default;
	VAuthInfos& operator=(const VAuthInfos&) = default;

	bool IsValid() const { return !fUserName.IsEmpty(); }
	const VString& GetUserName() const { return fUserName; }
	const VString& GetPassword() const { return fPassword; }
	sLONG GetAuthenticationMethod() const { return fMethod; }
	void SetUserName(const VString& inName) { fUserName = inName; }
	void SetPassword(const VString& inPassword) { fPassword = inPassword; }
	// A number outside the methods above becomes kAuthAny.
	void SetAuthenticationMethod(sLONG inMethod);
	// The realm and the domain of the server's challenge, for the credentials dialog.
	const VString& GetRealm() const { return fRealm; }
	const VString& GetDomain() const { return fDomain; }
	void SetRealm(const VString& inRealm) { fRealm = inRealm; }
	void SetDomain(const VString& inDomain) { fDomain = inDomain; }
	// Forgets the user name and the password.
	void Clear();

private:
	VString fUserName;
	VString fPassword;
	VString fRealm;
	VString fDomain;
	sLONG fMethod = kAuthAny;
};

} // namespace ulmo
