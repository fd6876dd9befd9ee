#include "database/opening/ServerLink.h"

#include "database/opening/DatabaseShortcut.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/XMLBagFile.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/base/VServiceSlot.h"

#include <algorithm>
#include <filesystem>
#include <string>

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IServerChooser, VNoServerChooser, ServerChooserSlot);

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const std::string& inText)
{
	size_t first = inText.find_first_not_of(" \t");
	if (first == std::string::npos)
		return std::string();
	return inText.substr(first, inText.find_last_not_of(" \t") - first + 1);
}

bool IsExistingFolder(const VFilePath& inFolder)
{
	std::error_code ec;
	return inFolder.IsFolder() && fs::is_directory(inFolder.GetNativePath(), ec);
}

// The published name with the caret marker of the name the link stores; the link's own name
// when the build publishes none.
VString WithCaretOf(const VString& inPublished, const VString& inLinkName)
{
	if (inPublished.IsEmpty())
		return inLinkName;
	bool linkCaret = inLinkName.GetUniChar(1) == '^';
	bool publishedCaret = inPublished.GetUniChar(1) == '^';
	if (linkCaret && !publishedCaret)
		return VString("^") + inPublished;
	if (publishedCaret && !linkCaret) {
		VString name;
		inPublished.GetSubString(2, inPublished.GetLength() - 1, name);
		return name;
	}
	return inPublished;
}

// The credentials file of the name (the published name when empty); empty when the remote
// recent folder is not there.
VFilePath CredentialsFileOf(const VServerLinkPlaces& inPlaces, const VString& inName)
{
	if (!IsExistingFolder(inPlaces.fRemoteRecentFolder))
		return VFilePath();
	return GetCredentialsFile(inPlaces.fRemoteRecentFolder, inName.IsEmpty() ? inPlaces.fPublishedName : inName);
}

// The server set in the file's bag, the keys it does not write kept as they were, the user's
// secrets dropped; the credentials remembered beside it.
bool WriteServerFile(const VServerLinkPlaces& inPlaces, const VFilePath& inFile, const VString& inName, const VString& inPath, const VServerCredentials* inCredentials, bool inCredentialsOnly)
{
	bool ok = true;
	if (inCredentials) {
		VFilePath credentials = CredentialsFileOf(inPlaces, inName);
		if (credentials.IsValid())
			ok = WriteRememberedCredentials(credentials, *inCredentials);
	}
	if (inCredentials && inCredentialsOnly)
		return ok;
	VRefPtr<VFile> file(new VFile(inFile), false);
	VRefPtr<VValueBag> bag(ReadUntrustedXMLBagFile(*file, VString(kShortcutRootElement)), false);
	if (!bag)
		bag = VRefPtr<VValueBag>(new VValueBag, false);
	VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	parameters->LoadFromBag(*bag);
	parameters->SetServer(inName, inPath, nullptr);
	parameters->SaveToBag(*bag);
	bag->RemoveAttribute(kStartupPasswordKey);
	bag->RemoveAttribute(kStartupDigestKey);
	return WriteXMLBagFile(inFile, *bag, VString(kShortcutRootElement)) && ok;
}

} // namespace

VFilePath GetServerLinkFile(const VServerLinkPlaces& inPlaces)
{
	if (!inPlaces.fExecutableFolder.IsFolder())
		return VFilePath();
	VFilePath path(inPlaces.fExecutableFolder);
	path.ToSubFolder(VString("Database"));
	return path.ToSubFile(VString(kServerLinkFileName));
}

VFilePath GetLastServerFile(const VServerLinkPlaces& inPlaces)
{
	if (!inPlaces.fUserFolder.IsFolder())
		return VFilePath();
	VFilePath path(inPlaces.fUserFolder);
	return path.ToSubFile(VString(kLastServerFileName));
}

VString GetServerHost(const VString& inServerPath)
{
	std::string text = Trimmed(inServerPath.ToUTF8());
	std::string host;
	if (!text.empty() && text[0] == '[') {
		size_t close = text.find(']');
		if (close != std::string::npos)
			host = text.substr(1, close - 1);
	} else if (std::count(text.begin(), text.end(), ':') == 1) {
		host = text.substr(0, text.find(':'));
	} else {
		// No port, or a bare IPv6 address.
		host = text;
	}
	VString result;
	result.FromUTF8(Trimmed(host));
	return result;
}

bool ReadServerLink(const VServerLinkPlaces& inPlaces, VServerLink& outLink)
{
	outLink = VServerLink();
	VFilePath path = GetServerLinkFile(inPlaces);
	if (!path.IsValid())
		return false;
	VRefPtr<VFile> file(new VFile(path), false);
	VRefPtr<VDatabaseStartupParameters> link(ReadStartupParametersFromFile(*file), false);
	if (!link)
		return false;
	bool hasHost = false;
	VString linkName;
	link->GetServerDatabaseName(linkName);
	if (!linkName.IsEmpty()) {
		outLink.fServerPath = link->GetServerPath();
		outLink.fServerName = WithCaretOf(inPlaces.fPublishedName, linkName);
		hasHost = !GetServerHost(outLink.fServerPath).IsEmpty();
	}
	VFilePath credentials = CredentialsFileOf(inPlaces, VString());
	if (!credentials.IsValid() || !ReadRememberedCredentials(credentials, outLink.fCredentials)) {
		VServerCredentials& own = outLink.fCredentials;
		link->GetUserStrings(own.fUser, own.fPassword, own.fDigest);
	}
	return hasHost;
}

bool ReadLastServer(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters)
{
	VFilePath path = GetLastServerFile(inPlaces);
	if (!inPlaces.fBuiltClient || !path.IsValid())
		return false;
	VRefPtr<VFile> file(new VFile(path), false);
	VRefPtr<VValueBag> bag(ReadUntrustedXMLBagFile(*file, VString(kShortcutRootElement)), false);
	if (!bag)
		return false;
	ioParameters.LoadFromBag(*bag);
	return true;
}

bool WriteServerLink(const VServerLinkPlaces& inPlaces, const VString& inName, const VString& inPath, const VServerCredentials* inCredentials, bool inCredentialsOnly)
{
	if (inPlaces.fBuiltClient && inPlaces.fReadOnlyApplication)
		return WriteLastServer(inPlaces, inName, inPath, inCredentials, inCredentialsOnly);
	VFilePath path = GetServerLinkFile(inPlaces);
	if (!path.IsValid())
		return false;
	VFilePath folder(path);
	std::error_code ec;
	fs::create_directories(folder.ToFolder().GetNativePath(), ec);
	return WriteServerFile(inPlaces, path, inName, inPath, inCredentials, inCredentialsOnly);
}

bool WriteLastServer(const VServerLinkPlaces& inPlaces, const VString& inName, const VString& inPath, const VServerCredentials* inCredentials, bool inCredentialsOnly)
{
	VFilePath path = GetLastServerFile(inPlaces);
	if (!inPlaces.fBuiltClient || !IsExistingFolder(inPlaces.fUserFolder))
		return false;
	return WriteServerFile(inPlaces, path, inName, inPath, inCredentials, inCredentialsOnly);
}

bool DiscoverPublishedServer(const VServerLinkPlaces& inPlaces, VString& outName, VString& outServerPath)
{
	if (!inPlaces.fBuiltClient || inPlaces.fPublishedName.IsEmpty() || !inPlaces.fDiscoverServerByName)
		return false;
	if (!inPlaces.fDiscoverServerByName(inPlaces.fPublishedName, outServerPath) || GetServerHost(outServerPath).IsEmpty())
		return false;
	outName = inPlaces.fPublishedName;
	return true;
}

namespace {

bool UseServerLink(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters)
{
	VServerLink link;
	if (!ReadServerLink(inPlaces, link))
		return false;
	ioParameters.SetServer(link.fServerName, link.fServerPath, nullptr);
	ioParameters.SetUserStrings(link.fCredentials.fUser, link.fCredentials.fPassword, link.fCredentials.fDigest);
	return true;
}

} // namespace

bool ConnectBuiltClient(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters)
{
	if (!inPlaces.fBuiltClient)
		return false;
	if (UseServerLink(inPlaces, ioParameters))
		return true;
	VString name, path;
	if (!DiscoverPublishedServer(inPlaces, name, path))
		return false;
	// The next start finds it without looking.
	(void)WriteServerLink(inPlaces, name, path, nullptr, false);
	ioParameters.SetServer(name, path, nullptr);
	return true;
}

bool ConnectBuiltClientReadOnly(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters)
{
	if (!inPlaces.fBuiltClient || !inPlaces.fReadOnlyApplication)
		return false;
	if (UseServerLink(inPlaces, ioParameters))
		return true;
	VString name, path;
	if (DiscoverPublishedServer(inPlaces, name, path)) {
		ioParameters.SetServer(name, path, nullptr);
		return true;
	}
	VRefPtr<VDatabaseStartupParameters> last(new VDatabaseStartupParameters, false);
	if (!ReadLastServer(inPlaces, *last) || !last->IsRemote())
		return false;
	last->GetServerDatabaseName(name);
	ioParameters.SetServer(name, last->GetServerPath(), nullptr);
	return true;
}

void UseRememberedServerAtStartup(VStartupLayout& ioLayout, const VFilePath& inUserFolder, const VFilePath& inRemoteRecentFolder, std::function<bool(const VString&, VString&)> inDiscoverServerByName)
{
	if (!ioLayout.fBuiltClient)
		return;
	VServerLinkPlaces places;
	places.fExecutableFolder = ioLayout.fExecutableFolder;
	places.fUserFolder = inUserFolder;
	places.fRemoteRecentFolder = inRemoteRecentFolder;
	places.fPublishedName = ioLayout.fPublishedName;
	places.fBuiltClient = true;
	places.fReadOnlyApplication = ioLayout.fReadOnlyApplication;
	places.fDiscoverServerByName = std::move(inDiscoverServerByName);
	ioLayout.fConnectBuiltClient = [places](VDatabaseStartupParameters& ioParameters) {
		return places.fReadOnlyApplication ? ConnectBuiltClientReadOnly(places, ioParameters) : ConnectBuiltClient(places, ioParameters);
	};
}

VServerLinkPlaces MakeServerLinkPlaces(const VStartupLayout& inLayout, const VFilePath& inRemoteRecentFolder)
{
	VServerLinkPlaces places;
	places.fExecutableFolder = inLayout.fExecutableFolder;
	places.fUserFolder = inLayout.fLastDataPathFile;
	places.fUserFolder.ToFolder();
	places.fRemoteRecentFolder = inRemoteRecentFolder;
	places.fPublishedName = inLayout.fPublishedName;
	places.fBuiltClient = inLayout.fBuiltClient;
	places.fReadOnlyApplication = inLayout.fReadOnlyApplication;
	places.fServerSelectionAllowed = inLayout.fServerSelectionAllowed;
	return places;
}

bool ChooseServer(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters, sLONG inMode, const VString& inFilterText)
{
	IServerChooser& chooser = ServerChooserSlot().Get();
	for (;;) {
		VString name, path;
		bool clearCache = false;
		if (!chooser.RunServerChooser(inMode, inFilterText, name, path, clearCache))
			return false;
		if (!chooser.ResolveServerPath(path))
			continue;
		ioParameters.SetServer(name, path, nullptr);
		ioParameters.SetClearCacheFolder(clearCache);
		if (inPlaces.fBuiltClient && !inPlaces.fReadOnlyApplication)
			(void)WriteServerLink(inPlaces, name, path, nullptr, false);
		return true;
	}
}

void MakeServerMessageBag(const VString& inServerPath, const VString& inServerName, VValueBag& outBag)
{
	outBag.SetString("serverName", inServerName);
	if (!GetServerHost(inServerPath).IsEmpty())
		outBag.SetString("serverPath", VString(" (") + inServerPath + VString(")"));
	else
		outBag.RemoveAttribute("serverPath");
}

VString FormatServerMessage(const VString& inText, const VValueBag& inBag)
{
	std::string text = inText.ToUTF8();
	for (const char* name : { "serverName", "serverPath" }) {
		const std::string placeholder = std::string("{") + name + "}";
		VString value;
		const std::string replacement = inBag.GetString(name, value) ? value.ToUTF8() : std::string();
		for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + replacement.size()))
			text.replace(at, placeholder.size(), replacement);
	}
	VString formatted;
	formatted.FromUTF8(text);
	return formatted;
}

VQzDatabase_application_impl* ConnectBuiltClientWithRetry(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters, const VServerRetryHooks& inHooks, bool& outQuit)
{
	outQuit = false;
	const bool chooseFirst = inHooks.fStartupMode == 3;
	if (!chooseFirst && !ioParameters.HasNoTarget()) {
		bool quit = false;
		if (VQzDatabase_application_impl* database = inHooks.fOpen(ioParameters, quit); database || quit) {
			outQuit = quit;
			return database;
		}
	}
	if (inHooks.fIsQuitting && inHooks.fIsQuitting())
		return nullptr;
	if (inHooks.fShowErrors)
		inHooks.fShowErrors();
	VString name;
	ioParameters.GetServerDatabaseName(name);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	MakeServerMessageBag(ioParameters.GetServerPath(), inPlaces.fPublishedName.IsEmpty() ? name : inPlaces.fPublishedName, *bag);
	if (!chooseFirst && !inHooks.fSelectionAllowed && !inHooks.fAltHeld) {
		(void)inHooks.fShowMessage("ClientConnectionToServerFailed", *bag, false);
		outQuit = true;
		return nullptr;
	}
	for (;;) {
		if (!chooseFirst && !inHooks.fAltHeld && inHooks.fSelectionAllowed && !inHooks.fShowMessage("ClientConnectionToServerFailedUserPicksAlternateServer", *bag, true)) {
			outQuit = true;
			return nullptr;
		}
		if (!ChooseServer(inPlaces, ioParameters, 1, inPlaces.fPublishedName)) {
			outQuit = true;
			return nullptr;
		}
		bool quit = false;
		if (VQzDatabase_application_impl* database = inHooks.fOpen(ioParameters, quit); database || quit) {
			outQuit = quit;
			return database;
		}
		ioParameters.GetServerDatabaseName(name);
		MakeServerMessageBag(ioParameters.GetServerPath(), name, *bag);
		if (inHooks.fIsQuitting && inHooks.fIsQuitting())
			return nullptr;
		if (inHooks.fShowErrors)
			inHooks.fShowErrors();
	}
}
