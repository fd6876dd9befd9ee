#pragma once

// What the bridges ask of the areas above: the language, which finds and runs a call's
// method, and the users, who open the token of a signing-in user. Each is installed at
// start-up; until then no method exists and no user signs in.

#include "platform/base/VString.h"
#include "runtime/ServiceSlot.h"

#include <map>

struct VBridgeMethodCall;
class VSecurityToken;

class IBridgeMethods {
public:
	virtual ~IBridgeMethods() = default;
	// Looks the call's method up and runs it in the current process with the call's
	// parameters. 0 with the call's result set, or: kBridgeNoSuchMethod, kBridgeMethodNotPublished
	// (a method by name published neither for SQL nor for the web, unless bypassed),
	// kBridgeBadParameter (a null value: nothing runs), kBridgeMethodNotRun, or the method's
	// own language error (its text in the call).
	[[nodiscard]] virtual ulmo::VError RunCall(VBridgeMethodCall& ioCall, bool inBypass) = 0;
	virtual bool HasDatabaseMethod(ulmo::sWORD inSlot) = 0;
};

class VNoBridgeMethods : public IBridgeMethods {
public:
	ulmo::VError RunCall(VBridgeMethodCall&, bool) override;
	bool HasDatabaseMethod(ulmo::sWORD) override { return false; }
};

class IBridgeUsers {
public:
	virtual ~IBridgeUsers() = default;
	// The token of the user when the password matches; one reference, or null.
	virtual VSecurityToken* OpenTokenForUserName(const ulmo::VString& inName, const ulmo::VString& inPassword, uint8_t inOption) = 0;
};

class VNoBridgeUsers : public IBridgeUsers {
public:
	VSecurityToken* OpenTokenForUserName(const ulmo::VString&, const ulmo::VString&, uint8_t) override { return nullptr; }
};

// Users from a table: name, password and user number; exact names and passwords.
class VUserTable : public IBridgeUsers {
public:
	void AddUser(const ulmo::VString& inName, const ulmo::VString& inPassword, ulmo::sLONG inNumber);
	VSecurityToken* OpenTokenForUserName(const ulmo::VString& inName, const ulmo::VString& inPassword, uint8_t inOption) override;

private:
	struct User {
		ulmo::VString fPassword;
		ulmo::sLONG fNumber;
	};
	std::map<ulmo::VString, User> fUsers;
};

VServiceSlot<IBridgeMethods>& BridgeMethodsSlot();
VServiceSlot<IBridgeUsers>& BridgeUsersSlot();
