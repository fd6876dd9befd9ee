#pragma once

// The files through which a built client remembers its server: the server link
// ("Database/EnginedServer.Qzlink" beside the executable) and the last server ("lastServer.xml"
// in the product's user folder), both shortcut documents holding the remote keys, and the
// remembered credentials of the server (RememberedCredentials.h). Neither the link nor the
// last-server file ever gets the password or its digest: a rewrite drops those an older file
// held, and the credentials go to the credentials file alone.

#include "database/opening/RememberedCredentials.h"
#include "database/opening/StartupLocation.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

#include <functional>

class VDatabaseStartupParameters;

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
	// The network's look for a server publishing a name: its server path. None: nothing found.
	std::function<bool(const ulmo::VString& inName, ulmo::VString& outServerPath)> fDiscoverServerByName;
};

struct VServerLink {
	ulmo::VString fServerPath;
	ulmo::VString fServerName;
	VServerCredentials fCredentials;
};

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
