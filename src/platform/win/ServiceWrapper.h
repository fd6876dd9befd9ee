#pragma once

// The server run as a system service under systemd. A process started by systemd with "-s"
// (NOTIFY_SOCKET or INVOCATION_ID set) runs in service mode: it reports its state to the
// service manager with notify datagrams (READY=1, STOPPING=1, STATUS=...). The service of a
// structure file is a unit "qzs-NAME.service" (NAME the file's name without extension, in
// lower case) of Type=notify whose ExecStart runs this program with "-s PATH"; it is written
// into the user's unit folder (the system's for root) and enabled or disabled through
// systemctl, started with posix_spawn, never a shell.

#include <string>
#include <vector>

namespace ulmo {

// The last state told to the service manager.
enum EServiceStatus : int {
	kServiceRunning = 0,
	kServiceStopped = 1,
	kServiceStartPending = 2,
	kServiceStopPending = 3,
	kServicePaused = 4
};

// The unit names of the program's services start with this.
inline constexpr const char kServiceUnitPrefix[] = "qzs-";
inline constexpr const char kServiceUnitSuffix[] = ".service";
inline constexpr const char kServiceDisplayPrefix[] = "Qz Server: ";

// Where units go and how systemctl reaches them.
struct VServiceUnitPlace {
	std::string fFolder;
	bool fUserScope = true; // systemctl --user
};

// The user's unit folder ($XDG_CONFIG_HOME/systemd/user, ~/.config/systemd/user), or
// /etc/systemd/system for root.
VServiceUnitPlace GetDefaultServiceUnitPlace();

// Reads the command line ("-s" asks for service mode) and the environment systemd gives its
// services: service mode holds only with both. 0, or -1 when no service manager is reachable.
int PreInitServiceSupport(const std::vector<std::string>& inArguments);
bool IsRunningAsService();
// Services never interact with a desktop; a desktop process always may.
bool IsInteractionAllowed();
// systemctl could be found on PATH.
bool CanAccessServiceManager();
EServiceStatus GetServiceStatus();

// "qzs-sales.service" for ".../Sales.QzB"; "" for a file whose name without extension is empty.
std::string GetServiceName(const std::string& inStructurePath);
// "Qz Server: Sales".
std::string GetServiceDisplayName(const std::string& inStructurePath);
// The unit service names stand for: "QzS sales" and "qzs-sales.service" name the same.
std::string ServiceUnitNameOf(const std::string& inServiceName);

// One argument of an ExecStart line in the quoting systemd reads back to the same bytes:
// double quotes, backslash escapes, "%%" for "%" and "$$" for "$". False for a text holding a
// line end or another control character, which no unit line can carry.
bool QuoteUnitArgument(const std::string& inArgument, std::string& outQuoted);
// The unit of the structure's service: its description, Type=notify and ExecStart running
// inExecutable with "-s", the structure path and inServerArguments. False when a path or an
// argument cannot be written in a unit (line ends), or the name is empty.
bool BuildServiceUnit(const std::string& inExecutable, const std::string& inStructurePath, const std::vector<std::string>& inServerArguments, bool inUserScope, std::string& outUnit);
// The executable a unit's ExecStart runs (its first word, unquoted); "" when it has none.
std::string GetUnitExecutable(const std::string& inUnitText);

// 0 installed; -1 a name or path that cannot be written, -2 a running service of this
// executable exists under another name, -3 the unit could not be written; a systemctl
// failure answers its exit status. A stopped service of the same executable under another
// name is disabled and deleted first. In service mode nothing is done and 0 answered.
int InstallService(const std::string& inStructurePath, const std::vector<std::string>& inServerArguments, const VServiceUnitPlace& inPlace = GetDefaultServiceUnitPlace());
bool IsServiceInstalled(const std::string& inStructurePath, const VServiceUnitPlace& inPlace = GetDefaultServiceUnitPlace());
// Disables and deletes the structure's unit; one that does not exist counts as removed.
bool RemoveService(const std::string& inStructurePath, const VServiceUnitPlace& inPlace = GetDefaultServiceUnitPlace());
// Every unit of the program's that is not active is disabled and deleted.
bool RemoveStoppedServices(const VServiceUnitPlace& inPlace = GetDefaultServiceUnitPlace());

// Notify datagrams to the service manager (nothing outside service mode).
void ReportServiceRunning(const std::string& inStatusText = std::string());
void ReportServiceStopping(const std::string& inStatusText = std::string());
void ReportServiceStopped();
void ReportServiceStatusText(const std::string& inStatusText);

} // namespace ulmo
