#pragma once

// The login at start-up: a structure with users asks who works, in "PassBootList" (the users
// listed, a password entry, a box to remember the login), unless a remembered login still
// opens. The remembered digest is a password equivalent: it is kept only in an owner-only
// file of an owner-only folder under the user's configuration, and a file others may read is
// ignored. Passwords are checked, never kept.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <string>
#include <vector>

// What the login asks of the users (the security manager, installed by the application).
class ILoginUsers {
public:
	virtual std::vector<ulmo::VString> ListUserNames() const = 0;
	// The user's number when the password (with inIsDigest, the remembered digest) is right;
	// 0 otherwise.
	virtual ulmo::sLONG CheckLogin(const ulmo::VString& inName, const ulmo::VString& inPassword, bool inIsDigest) const = 0;
	// The digest a login may remember for the user; empty for an unknown user.
	virtual std::string GetDigest(const ulmo::VString& inName) const = 0;

protected:
	~ILoginUsers() = default;
};

// --- The remembered login: "name", then the digest, one line each.
// Its file for the structure, in "qz/Logins/" of the user's configuration folder.
std::string GetRememberedLoginPath(const ulmo::VString& inStructurePath);
// False when there is none, it is empty, or others may read or write the file or its folder.
bool ReadRememberedLogin(const std::string& inPath, ulmo::VString& outName, std::string& outDigest);
// The folder made owner-only (0700), the file written owner-only (0600).
bool WriteRememberedLogin(const std::string& inPath, const ulmo::VString& inName, const std::string& inDigest);
// The entry emptied.
void ForgetRememberedLogin(const std::string& inPath);

// "listpass" the users (the first selected), "password" the entry, "cbRememberPassword" the
// box, "vError" why a login was refused. Accepting checks the password: a wrong one keeps the
// dialog. The password variable is cleared as the dialog closes.
class VLoginDelegate : public IQzDialogDelegate {
public:
	VLoginDelegate(const ILoginUsers& inUsers, const ulmo::VString& inUserName);
	ulmo::sLONG GetUser() const { return fUser; }
	const ulmo::VString& GetUserName() const { return fUserName; }
	bool GetRemember() const { return fRemember; }

	void OnDialogShown(VQzDialog* inDialog) override;
	bool CanAccept(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;

private:
	const ILoginUsers& fUsers;
	std::vector<ulmo::VString> fNames;
	ulmo::VString fUserName;
	ulmo::sLONG fUser = 0;
	bool fRemember = false;
};

// The user who works: the remembered login's when it still opens, else (when inCanAsk) the
// dialog's, which then remembers the login or forgets it as its box says. 0 when no one
// logged in.
ulmo::sLONG LoginAtStartup(const ILoginUsers& inUsers, const std::string& inRememberedPath, bool inCanAsk);
