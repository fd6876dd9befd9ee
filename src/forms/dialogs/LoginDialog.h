#pragma once

// The login at start-up: a structure with users asks who works, in "PassBootList" (the users
// listed, a password entry, a box to remember the login) or, when the settings list no one,
// in "PassBootNoList" (a name entry in place of the list), unless a remembered login, or the
// default user without a password, still opens. The remembered digest is a password equivalent: it is kept only in an owner-only
// file of an owner-only folder under the user's configuration, and a file others may read is
// ignored. Passwords are checked, never kept.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VPicture.h"

#include <string>
#include <vector>

// What the login asks of the users (the security manager, installed by the application).
class ILoginUsers {
public:
	virtual std::vector<ulmo::VString> ListUserNames() const = 0;
	// The name of user n; empty for no such user.
	virtual ulmo::VString GetUserName(ulmo::sLONG inNumber) const = 0;
	// The user's number (negative for the second provider's users) when the password (with
	// inIsDigest, the remembered digest) is right; 0 otherwise.
	virtual ulmo::sLONG CheckLogin(const ulmo::VString& inName, const ulmo::VString& inPassword, bool inIsDigest) const = 0;
	// The digest a login may remember for the user; empty for an unknown user.
	virtual std::string GetDigest(const ulmo::VString& inName) const = 0;

protected:
	~ILoginUsers() = default;
};

class VQzDatabase;
struct CommandCallBlock;

// What the database's settings ("com.qz/security") and pictures say of the login.
struct VLoginSettings {
	bool fDisplayList = true; // "display_list": the users listed, else a name entry
	ulmo::sLONG fDefaultUser = 0; // "default_user": the name offered, and taken without a word
	bool fCanChangePassword = false; // "can_change_password": "bChange" shown
	bool fSortList = false; // "sort_list": the users listed in name order
	ulmo::VPicture fPicture; // the database's "LoginImage.png", in place of the application icon
};
VLoginSettings ReadLoginSettings(const VQzDatabase* inDatabase);

// --- The remembered login: "name", then the digest, one line each.
// Its file for the structure, in "qz/Logins/" of the user's configuration folder.
std::string GetRememberedLoginPath(const ulmo::VString& inStructurePath);
// False when there is none, it is empty, or others may read or write the file or its folder.
bool ReadRememberedLogin(const std::string& inPath, ulmo::VString& outName, std::string& outDigest);
// The folder made owner-only (0700), the file written owner-only (0600).
bool WriteRememberedLogin(const std::string& inPath, const ulmo::VString& inName, const std::string& inDigest);
// The entry emptied.
void ForgetRememberedLogin(const std::string& inPath);

// "listpass" the users (the one named, else the first, selected) or "username" the name
// entry, "password" the entry, "cbRememberPassword" the box, "vError" why a login was refused,
// "bChange" shown only when the settings allow it, the settings' picture in "Custom_Image"
// in place of "application.icon". Accepting checks the password: a wrong one keeps the
// dialog. The password variable is cleared as the dialog closes.
class VLoginDelegate : public IQzDialogDelegate {
public:
	// inListed: the form lists the users ("PassBootList"), else it has a name entry.
	VLoginDelegate(const ILoginUsers& inUsers, const ulmo::VString& inUserName, const VLoginSettings& inSettings, bool inListed);
	ulmo::sLONG GetUser() const { return fUser; }
	const ulmo::VString& GetUserName() const { return fUserName; }
	bool GetRemember() const { return fRemember; }

	~VLoginDelegate();

	// The login the form's method asks for ("C_LOGIN" name; password; is a digest), which
	// accepting then takes: 0 when it opens, 1 for an unknown user, 2 for a refused password.
	ulmo::sLONG LoginByCommand(const ulmo::VString& inName, const ulmo::VString& inPassword, bool inIsDigest);

	// "C_LOGIN" is entered in the dialog's database while the dialog lives.
	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogShown(VQzDialog* inDialog) override;
	bool CanAccept(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;
	void OnDialogDestroyed(VQzDialog* inDialog) override;

private:
	// The name chosen: the list's selection, else the name entry's text.
	ulmo::VString GetChosenName(VQzDialog* inDialog) const;

	const ILoginUsers& fUsers;
	const VLoginSettings& fSettings;
	std::vector<ulmo::VString> fNames;
	ulmo::VString fUserName;
	bool fListed;
	ulmo::sLONG fUser = 0;
	bool fRemember = false;
	bool fLoggedByCommand = false;
	VQzDatabase* fCommandDatabase = nullptr;
};

// "C_LOGIN" of the login forms' methods: parameter 1 the user name, 2 the password, 3 true
// when 2 is a digest; the long result as LoginByCommand answers (1 without a login running).
void LoginCommandCallback(CommandCallBlock& ioBlock);

// The user who works: the remembered login's when it still opens, else the default user's
// when an empty password opens it, else (when inCanAsk) the dialog's, which then remembers
// the login or forgets it as its box says. 0 when no one logged in.
ulmo::sLONG LoginAtStartup(const ILoginUsers& inUsers, const std::string& inRememberedPath, bool inCanAsk, const VLoginSettings& inSettings = VLoginSettings());
// The dialog alone ("PassBootList" when inListed, else "PassBootNoList"), the name offered:
// the user who logged in there (0 when cancelled) and whether the box asked to remember it.
ulmo::sLONG AskForLogin(const ILoginUsers& inUsers, const ulmo::VString& inUserName, const VLoginSettings& inSettings, bool inListed, bool& outRemember);
