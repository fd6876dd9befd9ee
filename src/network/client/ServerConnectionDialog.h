#pragma once

// The dialog that chooses the server of a remote application ("AssistantOpenClient"): a
// favourite of the remote shortcuts folder (page 1), a server that answers the network's
// discovery (page 2), or an address and a database name typed in (page 3).

#include "forms/dialogs/IQzDialogDelegate.h"
#include "network/client/ServerDiscovery.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <memory>
#include <vector>

namespace ulmo {
class VPreferences;
}

inline constexpr const char* kServerConnectionDialogName = "AssistantOpenClient";
// The application preference whose value 3 shows the dialog at every start.
inline constexpr const char* kStartupModeName = "startup_mode";
inline constexpr const char* kStartupModePath = "com.qz/general/startup";
inline constexpr ulmo::sLONG kStartupModeAlwaysChoose = 3;
// The dialog's pages.
enum : ulmo::sLONG { kFavoritesPage = 1, kAvailableServersPage = 2, kCustomServerPage = 3 };

class DBOpenClientInterface : public IQzDialogDelegate {
public:
	// inFilterText (may be empty) is the database the discovery looks for, and the sign that
	// the caller may update its resources ("chkUpdateClientResources" shown). The favourites
	// are the shortcuts of inFavoritesFolder; "startup_mode" is read from and written to
	// inPreferences (none: read as 0, never written).
	DBOpenClientInterface(const ulmo::VString& inFilterText, const ulmo::VFilePath& inFavoritesFolder, ulmo::VPreferences* inPreferences);
	~DBOpenClientInterface();

	bool GetChosenServer(ulmo::VString& outBaseName, ulmo::VString& outAddress) const;
	bool GetUpdateClientResources() const { return fUpdateClientResources != 0; }
	ulmo::sLONG GetPage() const { return fPage; }
	// The page shown first is the available servers'.
	void SetShowAvailableServers(bool inShow) { fShowAvailableServers = inShow; }
	// The window's title (empty: the form's own).
	void SetWindowTitle(const ulmo::VString& inTitle) { fWindowTitle = inTitle; }

	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogShown(VQzDialog* inDialog) override { OnDialogOpened(inDialog); }
	void OnDialogOpened(VQzDialog* inDialog);
	bool OnKeyDown(VQzDialog* inDialog, const ulmo::VPaneEvent& inEvent) override { return OnKeyEvent(inDialog, inEvent); }
	bool OnKeyEvent(VQzDialog* inDialog, const ulmo::VPaneEvent& inEvent);
	void OnDialogAccepted(VQzDialog* inDialog) override
	{
		(void)GetSelection(inDialog);
		fAccepted = true;
	}
	bool IsAccepted() const { return fAccepted; }
	void OnTimer(VQzDialog* inDialog) override;
	// A click is the object's command; a double click on a list with a selected row is OK's.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	// A check box or an entry changed: its command.
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	void LeavePage(VQzDialog* inDialog, ulmo::sLONG inPage);
	void EnterPage(VQzDialog* inDialog, ulmo::sLONG inPage);
	// The chosen server into baseName and address; whether it has an address.
	bool GetSelection(VQzDialog* inDialog);
	// The selected element of the page's lists one up or down, within the array.
	void MoveSelection(VQzDialog* inDialog, bool inUp);
	// Asks again every 600 ticks, then merges the servers answered so far.
	void RefreshAvailableServers(VQzDialog* inDialog, VQzServerDiscoveryServiceClient* inClient);
	// Each server not listed yet, or listed with another second text and another address, is
	// appended to the three arrays.
	void MergeServerList(VQzDialog* inDialog, const std::vector<VServerInfo>& inServers, const char* inNames, const char* inSecondTexts, const char* inAddresses);

private:
	void GoToPage(VQzDialog* inDialog, ulmo::sLONG inPage);
	void UpdateOKButton(VQzDialog* inDialog);
	void DeleteSelectedFavorite(VQzDialog* inDialog);

	std::unique_ptr<VQzServerDiscoveryServiceClient> fDiscoveryClient;
	ulmo::VString fFilterText;
	ulmo::VFilePath fFavoritesFolder;
	ulmo::VPreferences* fPreferences;
	ulmo::sLONG fPage = 0;
	ulmo::uLONG fLastRefresh = 0;
	bool fClearBeforeMerge = false;
	ulmo::uBYTE fUpdateClientResources = 0;
	bool fShowAvailableServers = false;
	bool fAccepted = false;
	ulmo::VString fAddress;
	ulmo::VString fBaseName;
	ulmo::VString fCustomAddress;
	ulmo::VString fCustomBaseName;
	ulmo::VString fWindowTitle;
};

// The remote shortcuts folder (special folder 13), made when missing; invalid without one.
ulmo::VFilePath GetRemoteFavoritesFolder();
// The application preferences the dialog reads "startup_mode" from and writes it to; the
// application sets them once they are loaded (none: read as 0).
void SetServerChooserPreferences(ulmo::VPreferences* inPreferences);
ulmo::VPreferences* GetServerChooserPreferences();

// Runs "AssistantOpenClient" modally, on the available servers' page first when asked; true
// when it was accepted, with the chosen database name and address (and, when asked for, the
// resources check box). An empty title keeps the form's.
bool ShowServerConnectionDialog(bool inShowAvailableServers, ulmo::VString& outBaseName, ulmo::VString& outAddress, const ulmo::VString& inFilterText, bool* outUpdateClientResources, const ulmo::VString& inTitle = ulmo::VString());
