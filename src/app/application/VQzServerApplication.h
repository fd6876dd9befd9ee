#pragma once

// The server edition's program: it opens the application, runs its server start-up method,
// and serves it to clients over TLS until SIGTERM or SIGINT, then runs its server shutdown
// method and closes it.
//
//   qzserver APP.QzB [DATA] --listen ADDRESS:PORT [--users USERS] [--identity DIR] [--status-file F]
//            [--access-rule +PATTERN|-PATTERN]... [--sleep-timeout SECONDS]
//            [--publish NAME [--discovery-port PORT]] [--sign-on PRINCIPAL]
//   qzserver -s APP.QzB ...             the same, run as a systemd service (Type=notify)
//   qzserver --install-service APP.QzB ... [--unit-folder DIR]   writes and enables its unit
//   qzserver --remove-service APP.QzB [--unit-folder DIR]        disables and deletes it
//
// Clients log in as the structure's users; USERS, when given, is a password file of
// "htpasswd -B" lines that only its owner may read, whose users log in instead. The TLS key
// and certificate are made in DIR (default: "Server Identity" beside the structure) at the
// first start, the key the owner's only. Prints "listening on ADDRESS:PORT" and the
// certificate's SHA-256 ("certificate sha256 HEX") once it listens; the status file, when
// named, is rewritten each second with the users as JSON. A client asleep longer than the sleep
// time-out (two days by default) is dropped with its processes. --publish answers the
// discovery datagrams of the network (UDP, port 19813 unless given) with NAME. --sign-on makes
// each client authenticate by Kerberos (the negotiate handshake toward PRINCIPAL, e.g.
// "qz/host@REALM", with the keytab of KRB5_KTNAME) before its login is accepted. The server's
// user interface runs in a process of its own: with "open_admin_window_at_startup" under
// "com.qz/server/misc" in the database's settings it opens the administration window (on the
// display with QZ_DISPLAY=sdl, else on a headless screen). Exit status 0 after a clean stop, 1
// when the application did not open or the server could not start, 2 a wrong command line.

#include "network/server/VShutdownAgent.h"
#include "platform/base/VRefCountable.h"

#include <optional>
#include <string>
#include <vector>

class VDatabaseStartupParameters;
class VQzServer;
struct VServerStartup;

class VQzServerApplication {
public:
	struct Options {
		std::vector<std::string> fFiles;
		std::string fListenIP = "127.0.0.1";
		int fPort = 19813;
		std::string fUsersFile;
		std::string fIdentityFolder;
		std::string fStatusFile;
		std::vector<std::string> fAccessRules;
		unsigned fSleepTimeoutSeconds = 172800;
		std::string fPublishedName;
		int fDiscoveryPort = 19813;
		// The service principal clients sign on toward; no sign-on when empty.
		std::string fSignOnPrincipal;
		// "-s": started as a service; the structure follows.
		bool fServiceMode = false;
		enum class EServiceAction { kNone, kInstall, kRemove } fServiceAction = EServiceAction::kNone;
		// The unit folder of --install-service and --remove-service; the default one when empty.
		std::string fUnitFolder;
		// "--help" or "-h": the usage is printed, nothing runs.
		bool fHelp = false;
	};

	// The command line's usage and its options, as --help prints it.
	static const char* GetUsage();

	// False, with the reason, for a command line it cannot run.
	static bool ParseArguments(const std::vector<std::string>& inArgs, Options& outOptions, std::string& outError);
	static int Run(const Options& inOptions);
	static int Main(int argc, char** argv);
	// Makes the server of an opening and keeps it, unless one runs: false when its process did
	// not start.
	static bool StartServer(VServerStartup& ioStartup);
	// The server kept; null before the first start and after the last.
	static VQzServer* GetServer();
};

// What a server's process opens and serves: the application's start-up parameters (a
// restart sets the data file of the next opening in them) and the command line; it leaves
// the exit status and the restart its shutdown asked for.
struct VServerStartup {
	VDatabaseStartupParameters& fParameters;
	const VQzServerApplication::Options& fOptions;
	int fStatus = 1;
	std::optional<VServerRestart> fRestart;
};

// A server made before its application opens, then its process started, which opens the
// application and serves it; null when the process did not start.
ulmo::VRefPtr<VQzServer> CreateServer(VServerStartup& ioStartup);
// Starts the process of the server: true when it started. The server runs from now until the
// process has closed the application.
bool StartServerProcess(VQzServer& ioServer, VServerStartup& ioStartup);
