#include "network/client/ServerConnectionDialog.h"

#include "database/opening/DatabaseShortcut.h"
#include "database/opening/ServerLink.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/XMLBagFile.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "network/client/NetworkLayer.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VSystem.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/wire/net/VNetAddress.h"
#include "resources/SpecialFolders.h"
#include "runtime/bags/BagAttributeKey.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr sLONG kRemoteFavoritesFolderKind = 13;
constexpr sLONG kTimerTicks = 15;
constexpr sLONG kRefreshTicks = 600;
constexpr uint32_t kBackspaceKey = 8;
// The delete key as the Windows layout numbers it, and as characters carry it here.
constexpr uint32_t kWindowsDeleteKey = 46;
constexpr uint32_t kDeleteKey = 127;

std::atomic<VPreferences*> sPreferences{ nullptr };

const BagAttributeKey& StartupModeKey()
{
	static const BagAttributeKey sKey(kStartupModeName, sLONG(0), kStartupModePath);
	return sKey;
}

sLONG ReadStartupMode(const VPreferences* inPreferences)
{
	return inPreferences ? inPreferences->GetLongPref(StartupModeKey()) : 0;
}

DialQzRec* Record(VQzDialog* inDialog) { return inDialog->GetDialogRecord(); }

sLONG Selected(VQzDialog* inDialog, const char* inArray) { return GetDialogArrayCurrentElement(Record(inDialog), inArray); }

VString Element(VQzDialog* inDialog, const char* inArray, sLONG inIndex)
{
	VString text;
	GetDialogArrayElementString(Record(inDialog), inArray, inIndex, text);
	return text;
}

// The list box showing each array: its selection array, one boolean a row.
const char* ListBoxOf(const char* inArray)
{
	const std::string array = inArray;
	if (array == "tFavoris")
		return "lbFavoris";
	return array == "tIPList" || array == "tIPList2" || array == "tIPList3" ? "lbAvailables" : nullptr;
}

// A list's selected element, within the array: the array's current element, else the first
// row selected in the list box that shows it.
bool SelectedElement(VQzDialog* inDialog, const char* inArray, sLONG& outIndex)
{
	DialQzRec* record = Record(inDialog);
	const sLONG count = CountDialogArrayElements(record, inArray);
	outIndex = Selected(inDialog, inArray);
	if (outIndex >= 1 && outIndex <= count)
		return true;
	if (const char* box = ListBoxOf(inArray))
		for (sLONG row = 1; row <= count && row <= CountDialogArrayElements(record, box); ++row)
			if (GetDialogArrayBoolean(record, box, row)) {
				outIndex = row;
				return true;
			}
	return false;
}

bool IsShortcutFile(const fs::path& inPath)
{
	std::error_code ec;
	return fs::is_regular_file(inPath, ec) && inPath.extension() == std::string(".") + kShortcutExtension;
}

VString TextOf(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

} // namespace

DBOpenClientInterface::DBOpenClientInterface(const VString& inFilterText, const VFilePath& inFavoritesFolder, VPreferences* inPreferences)
	: fFilterText(inFilterText)
	, fFavoritesFolder(inFavoritesFolder)
	, fPreferences(inPreferences)
{}

DBOpenClientInterface::~DBOpenClientInterface()
{
	ReleaseDiscoveryClient(fDiscoveryClient);
}

bool DBOpenClientInterface::GetChosenServer(VString& outBaseName, VString& outAddress) const
{
	outBaseName = fBaseName;
	outAddress = fAddress;
	return !fBaseName.IsEmpty();
}

void DBOpenClientInterface::OnDialogCreated(VQzDialog* inDialog)
{
	DialQzRec* record = Record(inDialog);
	for (const char* name : { "tFavoris", "tFavoris3", "tIPList", "tIPList2", "tIPList3" })
		MakeDialogTextArray(record, name);
	MakeDialogLongArray(record, "tFavoris2");
	inDialog->SetLongVariable("chkAlwaysDisplay", 0);
	inDialog->SetLongVariable("chkUpdateClientResources", 0);

	std::error_code ec;
	if (fFavoritesFolder.IsValid() && fs::is_directory(fFavoritesFolder.GetNativePath(), ec)) {
		std::vector<fs::path> files;
		for (fs::directory_iterator it(fFavoritesFolder.GetNativePath(), ec), end; !ec && it != end; it.increment(ec))
			if (IsShortcutFile(it->path()))
				files.push_back(it->path());
		// The folder's order is the file system's: the list is by name.
		std::sort(files.begin(), files.end());
		StDialogArrayAppender names(record, "tFavoris");
		StDialogArrayAppender addresses(record, "tFavoris3");
		for (const fs::path& path : files) {
			VRefPtr<VFile> file(new VFile(VFilePath(TextOf(path.string()))), false);
			VRefPtr<VValueBag> bag(ReadUntrustedXMLBagFile(*file, VString(kShortcutRootElement)), false);
			if (!bag)
				continue;
			VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
			parameters->LoadFromBag(*bag);
			names.AppendString(TextOf(path.stem().string()));
			addresses.AppendString(parameters->GetServerPath());
		}
	}
	inDialog->MarkVariablesChanged();
	inDialog->RefreshIfChanged();
	if (CountDialogArrayElements(record, "tFavoris") == 0 || fShowAvailableServers)
		GoToPage(inDialog, kAvailableServersPage);
}

void DBOpenClientInterface::OnDialogOpened(VQzDialog* inDialog)
{
	inDialog->SetTimer(kTimerTicks, 0);
	if (!fWindowTitle.IsEmpty())
		inDialog->SetTitle(fWindowTitle);
	if (fFilterText.IsEmpty())
		inDialog->SetObjectsVisible("chkUpdateClientResources", false, false);
	if (fPage >= kFavoritesPage)
		SetDialogArrayCurrentElement(Record(inDialog), "fTab", fPage);
	inDialog->SetLongVariable("chkAlwaysDisplay", ReadStartupMode(fPreferences) == kStartupModeAlwaysChoose ? 1 : 0);
	inDialog->SetObjectsEnabled("bOK", false, GetSelection(inDialog));
	inDialog->GotoObject("bOK");
}

void DBOpenClientInterface::GoToPage(VQzDialog* inDialog, sLONG inPage)
{
	inDialog->GotoPage(inPage);
	SetDialogArrayCurrentElement(Record(inDialog), "fTab", inPage);
}

bool DBOpenClientInterface::OnKeyEvent(VQzDialog* inDialog, const VPaneEvent& inEvent)
{
	if (fPage != kFavoritesPage || inEvent.fType != kKeyDownEvent || inEvent.fAutoRepeat)
		return false;
	if (inEvent.fKey != kBackspaceKey && inEvent.fKey != kDeleteKey && inEvent.fKey != kWindowsDeleteKey)
		return false;
	DeleteSelectedFavorite(inDialog);
	return true;
}

void DBOpenClientInterface::DeleteSelectedFavorite(VQzDialog* inDialog)
{
	sLONG selected = 0;
	std::error_code ec;
	if (!SelectedElement(inDialog, "tFavoris", selected) || !fFavoritesFolder.IsValid() || !fs::is_directory(fFavoritesFolder.GetNativePath(), ec))
		return;
	// The file of the selected name: a name that would leave the folder names no favourite.
	const std::string name = Element(inDialog, "tFavoris", selected).ToUTF8();
	if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
		return;
	const fs::path file = fs::path(fFavoritesFolder.GetNativePath()) / (name + "." + kShortcutExtension);
	if (!IsShortcutFile(file) || !fs::remove(file, ec))
		return;
	DialQzRec* record = Record(inDialog);
	for (const char* array : { "tFavoris", "tFavoris2", "tFavoris3" })
		DeleteDialogArrayElements(record, array, selected, 1);
	const sLONG count = CountDialogArrayElements(record, "tFavoris");
	if (selected > count)
		SetDialogArrayCurrentElement(record, "tFavoris", selected - 1);
	inDialog->MarkVariablesChanged();
	inDialog->RefreshIfChanged();
	UpdateOKButton(inDialog);
}

void DBOpenClientInterface::OnTimer(VQzDialog* inDialog)
{
	const sLONG shown = inDialog->GetCurrentPage();
	if (shown != fPage) {
		LeavePage(inDialog, fPage);
		EnterPage(inDialog, shown);
		fPage = shown;
		fLastRefresh = 0;
		if (fPage != kCustomServerPage)
			UpdateOKButton(inDialog);
	}
	if (fPage == kAvailableServersPage && fDiscoveryClient)
		RefreshAvailableServers(inDialog, fDiscoveryClient.get());
}

void DBOpenClientInterface::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (!inObject)
		return;
	const VString name = inObject->GetName();
	if (inEvent.fClickCount < 2) {
		// A click is the object's command.
		if (inEvent.fType == kMouseUpEvent)
			OnObjectCommand(inDialog, inObject, name);
		return;
	}
	const char* array = name == VString("list.availables") ? "tIPList" : nullptr;
	for (const char* listed : { "tFavoris", "tNBPList2", "tIPList", "tIPList2" })
		if (name == VString(listed))
			array = listed;
	sLONG selected = 0;
	if (array && SelectedElement(inDialog, array, selected))
		OnObjectCommand(inDialog, inObject, VString("bOK"));
}

void DBOpenClientInterface::OnDataChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (inObject)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void DBOpenClientInterface::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	const std::string name = inObjectName.ToUTF8();
	if (name == "fTab") {
		const sLONG tab = Selected(inDialog, "fTab");
		if (tab >= kFavoritesPage && tab <= kCustomServerPage && tab != fPage) {
			LeavePage(inDialog, fPage);
			inDialog->GotoPage(tab);
			EnterPage(inDialog, tab);
			fPage = tab;
			fLastRefresh = 0;
		}
	} else if (name == "bUp" || name == "bDown") {
		MoveSelection(inDialog, name == "bUp");
	} else if (name == "chkUpdateClientResources") {
		fUpdateClientResources = inDialog->GetLongVariable("chkUpdateClientResources") != 0 ? 1 : 0;
	} else if (name == "chkAlwaysDisplay") {
		if (fPreferences) {
			const bool checked = inDialog->GetLongVariable("chkAlwaysDisplay") != 0;
			const sLONG mode = ReadStartupMode(fPreferences);
			// VPreferences::SetLongPref without inheriting is the preferences' store of a long.
			if (checked && mode != kStartupModeAlwaysChoose)
				fPreferences->SetLongPref(StartupModeKey(), kStartupModeAlwaysChoose, false);
			else if (!checked && mode == kStartupModeAlwaysChoose)
				fPreferences->SetLongPref(StartupModeKey(), 0, false);
		}
	} else if (name == "bOK") {
		if (GetSelection(inDialog)) {
			VNetAddress* address = nullptr;
			if (ResolveServerAddress(fAddress.ToUTF8(), &address) == 0 && address)
				inDialog->Accept();
			delete address;
		}
	}
	if (fPage == kCustomServerPage)
		(void)GetSelection(inDialog);
	else
		UpdateOKButton(inDialog);
}

void DBOpenClientInterface::UpdateOKButton(VQzDialog* inDialog)
{
	inDialog->SetObjectsEnabled("bOK", false, GetSelection(inDialog));
}

void DBOpenClientInterface::LeavePage(VQzDialog* inDialog, sLONG inPage)
{
	if (inPage == kAvailableServersPage) {
		ReleaseDiscoveryClient(fDiscoveryClient);
	} else if (inPage == kCustomServerPage) {
		fCustomAddress = inDialog->GetTextVariable("vAddress");
		fCustomBaseName = inDialog->GetTextVariable("vBaseName");
	}
}

void DBOpenClientInterface::EnterPage(VQzDialog* inDialog, sLONG inPage)
{
	if (inPage == kAvailableServersPage) {
		(void)MakeDiscoveryClient(fDiscoveryClient, fFilterText);
	} else if (inPage == kCustomServerPage) {
		if (fAddress.IsEmpty())
			fBaseName.Clear();
		if (fAddress.IsEmpty())
			fAddress = fCustomAddress;
		if (fBaseName.IsEmpty())
			fBaseName = fCustomBaseName;
		inDialog->SetTextVariable("vAddress", fAddress);
		inDialog->SetTextVariable("vBaseName", fBaseName);
		inDialog->SetObjectsEnabled("bOK", false, true);
	}
}

bool DBOpenClientInterface::GetSelection(VQzDialog* inDialog)
{
	fAddress.Clear();
	sLONG selected = 0;
	if (fPage == kFavoritesPage) {
		if (SelectedElement(inDialog, "tFavoris", selected)) {
			fBaseName = Element(inDialog, "tFavoris", selected);
			fAddress = Element(inDialog, "tFavoris3", selected);
		}
	} else if (fPage == kAvailableServersPage) {
		if (SelectedElement(inDialog, "tIPList", selected)) {
			fBaseName = Element(inDialog, "tIPList", selected);
			fAddress = Element(inDialog, "tIPList3", selected);
		}
	} else if (fPage == kCustomServerPage) {
		fAddress = inDialog->GetTextVariable("vAddress");
		fBaseName = inDialog->GetTextVariable("vBaseName");
		if (fAddress.IsEmpty() || fBaseName.IsEmpty()) {
			fAddress.Clear();
			fBaseName.Clear();
		}
	}
	return !fAddress.IsEmpty();
}

void DBOpenClientInterface::MoveSelection(VQzDialog* inDialog, bool inUp)
{
	std::vector<const char*> arrays;
	if (fPage == kFavoritesPage)
		arrays = { "tFavoris" };
	else if (fPage == kAvailableServersPage)
		arrays = { "tIPList", "tIPList2" };
	DialQzRec* record = Record(inDialog);
	for (const char* array : arrays) {
		const sLONG count = CountDialogArrayElements(record, array);
		const sLONG moved = std::clamp(Selected(inDialog, array) + (inUp ? -1 : 1), sLONG(1), std::max(count, sLONG(1)));
		SetDialogArrayCurrentElement(record, array, moved);
	}
	inDialog->MarkVariablesChanged();
	inDialog->RefreshIfChanged();
}

void DBOpenClientInterface::RefreshAvailableServers(VQzDialog* inDialog, VQzServerDiscoveryServiceClient* inClient)
{
	const uLONG now = inDialog->GetTicks();
	const uLONG since = now >= fLastRefresh ? now - fLastRefresh : fLastRefresh - now;
	if (fLastRefresh == 0 || since > uLONG(kRefreshTicks)) {
		fLastRefresh = now;
		fClearBeforeMerge = true;
		(void)StartDiscovery(inClient);
	}
	std::vector<VServerInfo> servers;
	(void)ListDiscoveredServers(inClient, servers);
	if (servers.empty())
		return;
	DialQzRec* record = Record(inDialog);
	if (fClearBeforeMerge) {
		for (const char* array : { "tIPList", "tIPList2", "tIPList3" })
			DeleteDialogArrayElements(record, array, 1, CountDialogArrayElements(record, array));
		fClearBeforeMerge = false;
	}
	MergeServerList(inDialog, servers, "tIPList", "tIPList2", "tIPList3");
	const sLONG count = CountDialogArrayElements(record, "tIPList");
	for (sLONG i = 1; i <= count; ++i) {
		if (Element(inDialog, "tIPList", i) != fBaseName)
			continue;
		for (const char* array : { "tIPList", "tIPList2", "tIPList3" })
			SetDialogArrayCurrentElement(record, array, i);
		if (!Element(inDialog, "tIPList3", i).IsEmpty())
			inDialog->SetObjectsEnabled("bOK", false, true);
		break;
	}
	inDialog->MarkVariablesChanged();
	inDialog->RefreshIfChanged();
}

void DBOpenClientInterface::MergeServerList(VQzDialog* inDialog, const std::vector<VServerInfo>& inServers, const char* inNames, const char* inSecondTexts, const char* inAddresses)
{
	DialQzRec* record = Record(inDialog);
	for (const VServerInfo& server : inServers) {
		const VString name = TextOf(server.fDatabase);
		const VString second = TextOf(server.fComputer);
		const VString address = TextOf(server.fAddress);
		const sLONG count = CountDialogArrayElements(record, inNames);
		sLONG found = 0;
		for (sLONG i = 1; i <= count && found == 0; ++i)
			if (Element(inDialog, inNames, i) == name)
				found = i;
		if (found != 0 && (Element(inDialog, inSecondTexts, found) == second || Element(inDialog, inAddresses, found) == address))
			continue;
		SetDialogArrayString(record, inNames, count + 1, name);
		SetDialogArrayString(record, inSecondTexts, count + 1, second);
		SetDialogArrayString(record, inAddresses, count + 1, address);
	}
}

VFilePath GetRemoteFavoritesFolder()
{
	VRefPtr<VFolder> folder(RetainSpecialFolder(kRemoteFavoritesFolderKind, true, nullptr), false);
	return folder ? folder->GetPath() : VFilePath();
}

void SetServerChooserPreferences(VPreferences* inPreferences)
{
	sPreferences.store(inPreferences);
}

VPreferences* GetServerChooserPreferences()
{
	return sPreferences.load();
}

bool ShowServerConnectionDialog(bool inShowAvailableServers, VString& outBaseName, VString& outAddress, const VString& inFilterText, bool* outUpdateClientResources, const VString& inTitle)
{
	DBOpenClientInterface delegate(inFilterText, GetRemoteFavoritesFolder(), GetServerChooserPreferences());
	delegate.SetShowAvailableServers(inShowAvailableServers);
	delegate.SetWindowTitle(inTitle);
	if (!RunInternalDialog(VString(kServerConnectionDialogName), delegate, nullptr) || !delegate.IsAccepted())
		return false;
	(void)delegate.GetChosenServer(outBaseName, outAddress);
	if (outUpdateClientResources)
		*outUpdateClientResources = delegate.GetUpdateClientResources();
	return true;
}

namespace {

class VServerConnectionChooser final : public IServerChooser {
public:
	bool RunServerChooser(sLONG inMode, const VString& inFilterText, VString& outName, VString& outServerPath, bool& outClearCache) override
	{
		bool update = false;
		if (!ShowServerConnectionDialog(inMode == 1, outName, outServerPath, inFilterText, &update))
			return false;
		outClearCache = update;
		return true;
	}
	bool ResolveServerPath(const VString& inServerPath) override
	{
		VNetAddress* address = nullptr;
		const bool resolved = ResolveServerAddress(inServerPath.ToUTF8(), &address) == 0 && address;
		delete address;
		return resolved;
	}
};

[[maybe_unused]] const bool sServerChooserInstalled = [] {
	static VServerConnectionChooser sChooser;
	ServerChooserSlot().Install(&sChooser);
	return true;
}();

} // namespace
