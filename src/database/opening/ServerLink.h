#pragma once

// The files through which a built client remembers its server: the server link
// ("Database/EnginedServer.Qzlink" beside the executable) and the last server ("lastServer.xml"
// in the product's user folder), both shortcut documents holding the remote keys, and the
// remembered credentials of the server (RememberedCredentials.h). Neither the link nor the
// last-server file ever gets the password or its digest: a rewrite drops those an older file
// held, and the credentials go to the credentials file alone.

#include "database/opening/RememberedCredentials.h"
#include "database/opening/StartupLocation.h"
#include "runtime/ServiceSlot.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <functional>

namespace ulmo {
class VValueBag;
}

class VDatabaseStartupParameters;
class VQzDatabase_application_impl;

inline constexpr const char* kServerLinkFileName = "EnginedServer.Qzlink";
inline constexpr const char* kLastServerFileName = "lastServer.xml";

// Where the files are and what the build settings say.
struct VServerLinkPlaces {
	ulmo::VFilePath fExecutableFolder; // a folder path
	ulmo::VFilePath fUserFolder; // the product's user folder
	ulmo::VFilePath fRemoteRecentFolder;
	ulmo::VString fPublishedName; // "PublishName"
	bool fBuiltClient = false;
	bool fReadOnlyApplication = false;
	bool fServerSelectionAllowed = false;
	// The application's "startup_mode": 3 goes to the server chooser first.
	ulmo::sLONG fStartupMode = 0;
	// The network's look for a server publishing a name: its server path. None: nothing found.
	std::function<bool(const ulmo::VString& inName, ulmo::VString& outServerPath)> fDiscoverServerByName;
};

struct VServerLink {
	ulmo::VString fServerPath;
	ulmo::VString fServerName;
	VServerCredentials fCredentials;
};

// The places of the layout's program: the product's user folder is the data-path map's.
VServerLinkPlaces MakeServerLinkPlaces(const VStartupLayout& inLayout, const ulmo::VFilePath& inRemoteRecentFolder);

// "Database/EnginedServer.Qzlink" in the executable folder; "lastServer.xml" in the user folder.
ulmo::VFilePath GetServerLinkFile(const VServerLinkPlaces& inPlaces);
ulmo::VFilePath GetLastServerFile(const VServerLinkPlaces& inPlaces);

// The host of a server path ("host", "host:port", "[v6]:port", a bare IPv6 address), blanks
// around it trimmed; empty when it has none.
ulmo::VString GetServerHost(const ulmo::VString& inServerPath);

// The server the link names: its path, the published name with the link's caret marker
// ("^" put in front or taken away to match the name the link stores), and the credentials
// remembered for the published name when the remote recent folder holds them, else the
// link's. Whether the link names a server whose path has a host.
bool ReadServerLink(const VServerLinkPlaces& inPlaces, VServerLink& outLink);

// A built client's last server into the parameters; false when the folder or the file is
// missing or the file does not parse.
bool ReadLastServer(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters);

// Sets the server in the link (a read-only built client writes the last-server file instead),
// its other keys kept; with credentials, those of the name (the published name when empty)
// are remembered when the remote recent folder exists, and with inCredentialsOnly the link
// stays as it is. False when a file could not be written.
bool WriteServerLink(const VServerLinkPlaces& inPlaces, const ulmo::VString& inName, const ulmo::VString& inPath, const VServerCredentials* inCredentials, bool inCredentialsOnly);
// The same with the last-server file (made when missing, its folder never), for a built
// client only.
bool WriteLastServer(const VServerLinkPlaces& inPlaces, const ulmo::VString& inName, const ulmo::VString& inPath, const VServerCredentials* inCredentials, bool inCredentialsOnly);

// A server publishing the built client's published name on the network; outName is that name.
bool DiscoverPublishedServer(const VServerLinkPlaces& inPlaces, ulmo::VString& outName, ulmo::VString& outServerPath);
// The server of a built client whose folder is writable, without connecting to it: the link's
// when it has a host, with its credentials; else one publishing the application's name, which
// the link then names. Whether the parameters now name a server.
bool ConnectBuiltClient(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters);
// The same for a read-only built client: the link's server; else one publishing the name;
// else the last server. Nothing is written.
bool ConnectBuiltClientReadOnly(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters);
// A built client's layout takes ConnectBuiltClient or ConnectBuiltClientReadOnly, over the
// product's user folder and remote recent folder, as its server step.
void UseRememberedServerAtStartup(VStartupLayout& ioLayout, const ulmo::VFilePath& inUserFolder, const ulmo::VFilePath& inRemoteRecentFolder, std::function<bool(const ulmo::VString&, ulmo::VString&)> inDiscoverServerByName = nullptr);

// The client/server layer's server chooser ("AssistantOpenClient") and its address resolution,
// installed by the network when the library loads; without it nobody chooses.
class IServerChooser {
public:
	virtual ~IServerChooser() = default;
	// The user's choice: the database name, its server path and whether the local copy of
	// its resources is made again. Mode 1 (after a failed connection) opens on the servers
	// the network announces; the filter text is the database looked for (may be empty). False
	// when cancelled or when nobody can be asked.
	virtual bool RunServerChooser(ulmo::sLONG inMode, const ulmo::VString& inFilterText, ulmo::VString& outName, ulmo::VString& outServerPath, bool& outClearCache) = 0;
	virtual bool ResolveServerPath(const ulmo::VString& inServerPath) = 0;
};

class VNoServerChooser : public IServerChooser {
public:
	bool RunServerChooser(ulmo::sLONG, const ulmo::VString&, ulmo::VString&, ulmo::VString&, bool&) override { return false; }
	bool ResolveServerPath(const ulmo::VString&) override { return false; }
};

ulmo::VServiceSlot<IServerChooser>& ServerChooserSlot();

// The chooser until a server whose path resolves is picked (a path that does not resolve
// shows the chooser again) or the user cancels; the server then named by the parameters with
// the clear-cache choice, and a built client with a writable folder names it in its link.
// inFilterText: the database looked for. True when a server was set.
bool ChooseServer(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters, ulmo::sLONG inMode, const ulmo::VString& inFilterText);

// What a read-only built client's opening asks of the program: the "startup_mode" of its
// settings, whether choosing another server is allowed ("ServerSelectionAllowed") and Alt
// is held, the opening attempt and the messages.
struct VServerRetryHooks {
	ulmo::sLONG fStartupMode = 0;
	bool fSelectionAllowed = false;
	bool fAltHeld = false;
	std::function<VQzDatabase_application_impl*(VDatabaseStartupParameters&, bool& outQuit)> fOpen;
	std::function<bool()> fIsQuitting;
	// The errors the attempt left, shown (a connection refused alone is not).
	std::function<void()> fShowErrors;
	// The message of the key, its bag's texts in place; with a second title, whether the first
	// button was chosen.
	std::function<bool(const char* inKey, const ulmo::VValueBag& inBag, bool inWithSelect)> fShowMessage;
};
// The "serverName" and "serverPath" (" (PATH)" when the path has a host) of the failure
// messages.
void MakeServerMessageBag(const ulmo::VString& inServerPath, const ulmo::VString& inServerName, ulmo::VValueBag& outBag);
// The message's text with its bag: "{serverPath}" removed when the bag has none.
ulmo::VString FormatServerMessage(const ulmo::VString& inText, const ulmo::VValueBag& inBag);
// The opening of a read-only built client: one attempt (unless "startup_mode" is 3), then, as
// long as the user picks another server, the chooser and a new attempt. The database, or null
// with outQuit when the user chose to quit.
VQzDatabase_application_impl* ConnectBuiltClientWithRetry(const VServerLinkPlaces& inPlaces, VDatabaseStartupParameters& ioParameters, const VServerRetryHooks& inHooks, bool& outQuit);
