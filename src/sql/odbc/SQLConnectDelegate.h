#pragma once

// The dialog that asks for a data source and a login: the internal dialog "ODBC Login" with a
// user data source, a system data source or (when the caller allows it) a server of the remote
// favourites as the source, and a user name and a password.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <string>

class VQzDialog;

class SQLConnectDelegate : public IQzDialogDelegate {
public:
	enum : int32_t { kModeServer = 1,
		kModeUserSource = 2,
		kModeSystemSource = 3 };

	// The servers are the shortcuts of the remote favourites folder.
	explicit SQLConnectDelegate(const ulmo::VFilePath& inRemoteFavorites)
		: fRemoteFavorites(inRemoteFavorites)
	{}

	// The data source lists, and the servers of the remote favourites.
	void OnDialogCreated(VQzDialog* inDialog) override;
	// The tab chooses the mode, a server its address, the refresh button the servers again, OK
	// the login.
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	// An accept however given (OK, the default button's key) takes the login as OK does.
	void OnDialogAccepted(VQzDialog* inDialog) override;

	// The names the driver manager gives from the direction (SQL_FETCH_FIRST_USER or
	// SQL_FETCH_FIRST_SYSTEM) into the text array, in the toolkit's order, each once; element
	// 1 selected. 0, the driver manager's code, or -1 without memory.
	int16_t FillDataSourceList(VQzDialog* inDialog, uint16_t inDirection, const char* inArrayName);
	// The servers of the remote favourites (or of a discovery) by name into the text array,
	// element 1 selected; a favourites folder that is missing leaves the servers as they were.
	int16_t FillServerList(VQzDialog* inDialog, const char* inArrayName, bool inDiscover);
	// What OK took: the source ("IP:" and the address for a server), the user, the password.
	void GetLogin(ulmo::VString& outSource, ulmo::VString& outUser, ulmo::VString& outPassword) const;
	int32_t GetMode() const { return fMode; }
	void SetMode(int32_t inMode) { fMode = inMode; }

private:
	// The source by the mode, the user name and the password from the dialog.
	void TakeLogin(VQzDialog* inDialog);
	// The address of the n-th server in name order; empty past the servers.
	ulmo::VString GetServerAddress(int32_t inNumber) const;

	ulmo::VFilePath fRemoteFavorites;
	int32_t fMode = kModeUserSource;
	ulmo::VString fSource;
	ulmo::VString fUser;
	ulmo::VString fPassword;
	// Server name (UTF-16, so in the order of the names' units) to address.
	std::map<std::u16string, ulmo::VString> fServers;
};

// Runs the dialog modally: 0 when accepted (the outputs set), 100 when cancelled or when it
// cannot be shown (the outputs left as they were).
int16_t ShowODBCLoginDialog(ulmo::VString& outSource, ulmo::VString& outUser, ulmo::VString& outPassword, bool inShowServers);
