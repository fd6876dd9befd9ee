/*
 * Runs the login dialog for a data source and keeps what the user chose until the caller fetches
 * it. ShowODBCLoginDialog creates the delegate and the dialog, runs it modally and copies the
 * login out only after an accept. In between, the dialog's events fill the lists, track the source
 * mode in fMode and read the user's entries through TakeLogin. The server list and fServers share
 * one order, since a server's address is found by its position in the list.
 */
#include "sql/odbc/SQLConnectDelegate.h"

#include "database/opening/DatabaseShortcut.h"
#include "database/opening/XMLBagFile.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "resources/SpecialFolders.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValueBag.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

using namespace ulmo;

namespace {

constexpr const char* kFormName = "ODBC Login";
constexpr sLONG kDialogWindowType = 1;
// The special folder of the remote favourites.
constexpr sLONG kRemoteFavoritesFolder = 13;
// The longest data source name that is kept, in UTF-16 units; the buffer has one more for the
// terminating zero.
constexpr SQLSMALLINT kNameUnits = 32;

// Orders names by the toolkit's comparison. A set with this order also treats two names as one
// when neither compares smaller, so such a pair appears once in the list.
struct ToolkitOrder {
	bool operator()(const VString& inLeft, const VString& inRight) const { return inLeft.CompareToString(inRight) == CR_SMALLER; }
};

// The selected element of a text array; empty without one.
VString SelectedElement(VQzDialog* inDialog, const char* inName)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	VString text;
	// Elements count from 1, and a number below 1 means that nothing is selected.
	const sLONG selected = GetDialogArrayCurrentElement(record, inName);
	if (selected >= 1)
		GetDialogArrayElementString(record, inName, selected, text);
	return text;
}

} // namespace

void SQLConnectDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	(void)FillDataSourceList(inDialog, SQL_FETCH_FIRST_USER, "aODBCUserDSN");
	(void)FillDataSourceList(inDialog, SQL_FETCH_FIRST_SYSTEM, "aODBCSysDSN");
	(void)FillServerList(inDialog, "aODBCTcpIPTarget", false);
	inDialog->SetObjectsEnabled("aODBCTcpIPTarget", false, true);
	// The address shown must belong to the selected element, which is the first one after filling,
	// and the first entry of the map is that element.
	if (!fServers.empty())
		inDialog->SetTextVariable("vODBCNetworkAddr", fServers.begin()->second);
}

int16_t SQLConnectDelegate::FillDataSourceList(VQzDialog* inDialog, uint16_t inDirection, const char* inArrayName)
{
	SQLHENV environment = SQL_NULL_HENV;
	const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
	if (!SQL_SUCCEEDED(allocated))
		return allocated;
	// The driver manager needs the ODBC version set on an environment before it accepts other
	// calls on it, so this comes before the enumeration.
	SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
	std::set<VString, ToolkitOrder> names;
	SQLWCHAR name[kNameUnits + 1] = {};
	SQLSMALLINT length = 0;
	// The first call starts the enumeration with user or system sources; SQL_FETCH_NEXT then goes
	// on within the same group.
	SQLRETURN result = SQLDataSourcesW(environment, inDirection, name, kNameUnits + 1, &length, nullptr, 0, nullptr);
	while (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO) {
		// For a name that did not fit, the driver manager reports the full length, not the part it
		// copied. A reported 40 is cut to 32, which keeps the read inside the buffer.
		const VIndex units = VIndex(std::clamp<SQLSMALLINT>(length, 0, kNameUnits));
		names.insert(VString(reinterpret_cast<const UniChar*>(name), units));
		result = SQLDataSourcesW(environment, SQL_FETCH_NEXT, name, kNameUnits + 1, &length, nullptr, 0, nullptr);
	}
	SQLFreeHandle(SQL_HANDLE_ENV, environment);
	FillDialogTextArray(inDialog->GetDialogRecord(), inArrayName, std::vector<VString>(names.begin(), names.end()));
	// SQL_NO_DATA is the regular end of the enumeration and counts as success. Any other code is
	// returned, with the names read until then already in the array.
	return result == SQL_NO_DATA ? 0 : result;
}

int16_t SQLConnectDelegate::FillServerList(VQzDialog* inDialog, const char* inArrayName, bool inDiscover)
{
	if (inDiscover) {
		// No discovery service answers on this system: the servers found are none.
		fServers.clear();
	} else if (std::error_code exists; fRemoteFavorites.IsValid() && std::filesystem::is_directory(fRemoteFavorites.GetNativePath(), exists)) {
		fServers.clear();
		std::error_code ec;
		// The error_code forms do not throw: an unreadable folder or a failed step ends the loop
		// and keeps the servers found so far.
		for (std::filesystem::directory_iterator it(fRemoteFavorites.GetNativePath(), ec), end; !ec && it != end; it.increment(ec)) {
			std::error_code kind;
			if (!it->is_regular_file(kind) || it->path().extension() != std::string(".") + kShortcutExtension)
				continue;
			VRefPtr<VFile> file(new VFile(VFilePath(VString(it->path().string().c_str()))), false);
			VRefPtr<VValueBag> bag(ReadUntrustedXMLBagFile(*file, VString(kShortcutRootElement)), false);
			VString name, address;
			// A shortcut counts only with both a name and an address. When two shortcuts carry the
			// same name, the one read later replaces the address of the earlier.
			if (bag && bag->GetString("server_database_name", name) && bag->GetString("server_path", address))
				fServers[std::u16string(name.View())] = address;
		}
	}
	std::vector<VString> names;
	// The names go out in map order, which GetServerAddress relies on to get from an element
	// number back to its entry.
	for (const auto& [name, address] : fServers)
		names.emplace_back(name.data(), VIndex(name.size()));
	FillDialogTextArray(inDialog->GetDialogRecord(), inArrayName, names);
	return 0;
}

VString SQLConnectDelegate::GetServerAddress(int32_t inNumber) const
{
	// Element 0, which stands for no selection, ends here as well and gives an empty address.
	if (inNumber < 1 || size_t(inNumber) > fServers.size())
		return {};
	return std::next(fServers.begin(), inNumber - 1)->second;
}

void SQLConnectDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	const std::string name = inObjectName.ToUTF8();
	if (name == "ODBC_R_vOnglet") {
		// Without the server tab the remaining tabs move down by one, so the tab number is raised
		// to match the modes: tab 1 is then mode 2, the user sources. With the server tab shown,
		// tab 1 is mode 1.
		const sLONG mode = inDialog->GetLongVariable("ODBC_R_vOnglet") + (inDialog->GetLongVariable("ODBC_W_DisplayTCPIP") == 0 ? 1 : 0);
		if (mode >= kModeServer && mode <= kModeSystemSource)
			fMode = mode;
	} else if (name == "aODBCTcpIPTarget") {
		inDialog->SetTextVariable("vODBCNetworkAddr", GetServerAddress(GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), "aODBCTcpIPTarget")));
	} else if (name == "ODBC_R_bRefresh") {
		(void)FillServerList(inDialog, "aODBCTcpIPTarget", inDialog->GetLongVariable("ODBC_R_bRefresh") == 2);
	} else if (name == "bOk") {
		TakeLogin(inDialog);
	}
}

void SQLConnectDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	TakeLogin(inDialog);
}

void SQLConnectDelegate::TakeLogin(VQzDialog* inDialog)
{
	// Only the list that belongs to the current mode is read; selections made under the other tabs
	// are ignored.
	switch (fMode) {
		case kModeServer: fSource = VString("IP:") + inDialog->GetTextVariable("vODBCNetworkAddr"); break;
		case kModeUserSource: fSource = SelectedElement(inDialog, "aODBCUserDSN"); break;
		case kModeSystemSource: fSource = SelectedElement(inDialog, "aODBCSysDSN"); break;
		default: break;
	}
	fUser = inDialog->GetTextVariable("vODBCLogUserName");
	fPassword = inDialog->GetTextVariable("vODBCLogPassword");
}

void SQLConnectDelegate::GetLogin(VString& outSource, VString& outUser, VString& outPassword) const
{
	outSource = fSource;
	outUser = fUser;
	outPassword = fPassword;
}

int16_t ShowODBCLoginDialog(VString& outSource, VString& outUser, VString& outPassword, bool inShowServers)
{
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	VRefPtr<VFolder> favorites(RetainSpecialFolder(kRemoteFavoritesFolder, false, nullptr), false);
	SQLConnectDelegate delegate(favorites ? favorites->GetPath() : VFilePath());
	// Without a process or a language context there is nothing to open the dialog in, and the call
	// ends as if cancelled.
	VRefPtr<VQzDialog> dialog(context ? OpenInternalDialogInContext(context, VString(kFormName), &delegate, false) : nullptr, false);
	if (!dialog)
		return 100;
	// The variable has to be set before the dialog runs, because the tab handler reads it to
	// translate tab numbers into modes.
	dialog->SetLongVariable("ODBC_W_DisplayTCPIP", inShowServers ? 1 : 0);
	if (inShowServers)
		delegate.SetMode(SQLConnectDelegate::kModeServer);
	bool accepted = false;
	if (dialog->OpenDefault(kDialogWindowType, 0)) {
		dialog->RunModal();
		accepted = dialog->IsAccepted();
	}
	// The delegate is a local object, so the dialog is closed and detached from it on both
	// outcomes before this function returns.
	dialog->Close(false);
	dialog->DetachDelegate();
	if (!accepted)
		return 100;
	delegate.GetLogin(outSource, outUser, outPassword);
	return 0;
}
