#pragma once

// One PHP interpreter process serving FastCGI on an address and a port: started in a process
// group of its own (killed with it), restarted before its request quota, and known by a pid
// file (owner-only) in the database's "php" folder that holds its executable path and its
// start time, so that a later open kills only that very process (KillStaleInterpreters).

#include "platform/base/VString.h"
#include "platform/link/VEnvironmentVariables.h"
#include "platform/link/VProcessLauncher.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class VFastCGILauncher {
public:
	static constexpr ulmo::sLONG kDefaultQuota = 500;

	// inPidFolder: POSIX path of the folder of the pid files (none when empty).
	VFastCGILauncher(const ulmo::VString& inExecutable, const std::string& inAddress, uint16_t inPort, ulmo::sLONG inQuota, const ulmo::VString& inPidFolder);
	~VFastCGILauncher();
	VFastCGILauncher(const VFastCGILauncher&) = delete;
	VFastCGILauncher& operator=(const VFastCGILauncher&) = delete;

	bool Start(const ulmo::VEnvironmentVariables& inEnvironment, std::vector<std::string> inArguments);
	bool Launch();
	void Stop();
	// Restarts once more than quota - 10 requests were served: true when it restarted and runs.
	bool RestartIfWorn();
	bool Restart();

	bool IsRunning() const { return fRunning; }
	bool IsBusy() const { return fBusy; }
	void SetBusy(bool inBusy) { fBusy = inBusy; }
	void CountRequest() { ++fServed; }
	ulmo::sLONG GetServed() const { return fServed; }
	ulmo::sLONG GetQuota() const { return fQuota; }
	uint16_t GetPort() const { return fPort; }
	pid_t GetProcessID() const { return fProcess ? fProcess->GetProcessID() : -1; }
	const std::vector<std::string>& GetArguments() const { return fArguments; }

	// The pid file of a process of ours: "w" and the number, ".pid".
	static ulmo::VString PidFileName(pid_t inPID);
	// What a pid file holds for a running process: its executable path, a line break and its
	// start time; empty when the process is unknown.
	static std::string PidFileContent(pid_t inPID);

private:
	void WritePidFile();
	void DeletePidFile();

	ulmo::VString fExecutable;
	std::string fAddress;
	uint16_t fPort;
	bool fRunning = false;
	bool fBusy = false;
	ulmo::sLONG fQuota;
	ulmo::sLONG fServed = 0;
	ulmo::VString fPidFolder;
	ulmo::VString fPidFile; // written for the running process; empty when none
	ulmo::VEnvironmentVariables fEnvironment;
	std::vector<std::string> fArguments;
	std::unique_ptr<ulmo::VProcessLauncher> fProcess;
};

// Kills the interpreters an earlier run left behind, as their pid files in the folder tell
// (only a process whose path and start time both match its file), and deletes every pid file.
void KillStaleInterpreters(const ulmo::VString& inPidFolder);
