#pragma once

// Starts another program of the system with posix_spawn, never through a shell: the
// arguments are given as a vector (or split from a command line by SplitCommandLine). The
// child gets the inherited environment merged with the launcher's variables; its standard
// input is the input given or /dev/null, never ours; standard output and error go to pipes
// when they are collected, else to ours; no other descriptor of ours reaches it, and its
// signals start with their default actions.
//
// Shutdown drains both pipes together (poll), so a child that fills one while the other is
// read never stalls, then waits for the child as SetWaitClosingChildProcess says. On a fiber
// the waits are short polls between yields, so the other cooperative tasks keep running.
//
// Children that were not waited for (a launch that does not wait, or one whose wait ran out)
// are kept in a process-wide table until WaitForProcess sees them end; only those can be
// waited for, so a number that is not such a child is never signalled or reaped.

#include "platform/base/VString.h"
#include "platform/link/VEnvironmentVariables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ulmo {

// Bytes read from a pipe, kept in blocks as they come: no block is moved or cleared on the
// way, so a large output is copied once, when the caller takes it.
class VCollectedBytes {
public:
	size_t GetSize() const { return fSize; }
	bool IsEmpty() const { return fSize == 0; }
	// Copies every byte to inDestination, which holds GetSize() bytes.
	void CopyTo(void* inDestination) const;
	std::string ToString() const;
	// Reads what the descriptor has now: false at its end (or on an error no retry mends),
	// true when it would block.
	bool ReadFrom(int inFD);

private:
	static constexpr size_t kBlockSize = 1024 * 1024;
	std::vector<std::unique_ptr<char[]>> fBlocks;
	size_t fLastUsed = kBlockSize; // bytes used in the last block
	size_t fSize = 0;
};

enum EProcessWaitResult : sLONG {
	eProcessUnknown = 0, // not a child of ours still kept, or already reported ended
	eProcessRunning = 1,
	eProcessEnded = 2,
	eProcessWaitFailed = 4
};

class VProcessLauncher {
public:
	static constexpr sLONG kWaitWithoutLimit = 2147483647;

	VProcessLauncher() = default;
	// A started child that Shutdown did not wait for stays in the table of children.
	~VProcessLauncher();
	VProcessLauncher(const VProcessLauncher&) = delete;
	VProcessLauncher& operator=(const VProcessLauncher&) = delete;

	// False (and no arguments) when a quote is left open or the line holds no argument.
	bool CreateArgumentsFromFullCommandLine(const VString& inCommandLine);
	// The program (looked up on PATH when it holds no "/") then its arguments.
	void SetArguments(std::vector<std::string> inArguments) { fArguments = std::move(inArguments); }
	const std::vector<std::string>& GetArguments() const { return fArguments; }
	// The child's working directory; ours when empty.
	void SetDefaultDirectory(const VString& inPath) { fDirectory = inPath.ToUTF8(); }
	void SetEnvironmentVariables(const VEnvironmentVariables& inVariables) { fVariables = inVariables; }
	// Variables whose names begin with this are not passed, inherited or set.
	void SetDroppedVariablePrefix(std::string inPrefix) { fDroppedPrefix = std::move(inPrefix); }
	// 0: Shutdown does not wait (nothing is collected); kWaitWithoutLimit (the default): it
	// waits for the end; else at most that many milliseconds.
	void SetWaitClosingChildProcess(sLONG inMilliseconds) { fWaitMilliseconds = inMilliseconds; }
	// Standard input: these bytes when there are some, else /dev/null.
	void SetInput(std::string inBytes) { fInput = std::move(inBytes); }
	void SetCollectOutput(bool inCollect) { fCollectOutput = inCollect; }
	void SetCollectError(bool inCollect) { fCollectError = inCollect; }
	// Standard output and error not collected go to /dev/null instead of ours.
	void SetDiscardOutput(bool inOn) { fDiscardOutput = inOn; }
	// The child leads a process group of its own, so that KillProcessTree reaches the
	// processes it starts in turn.
	void SetProcessTreeKill(bool inOn) { fNewProcessGroup = inOn; }

	// 0, or the errno of the failure (ENOENT for a program not found, EINVAL without
	// arguments, ...). Once only.
	int Start();
	pid_t GetProcessID() const { return fPID; }

	// Collects what is collected and waits as set. Answers 0 when the child ended with status
	// 0, or was not to be waited for; its exit status when it ended with another; -1 when a
	// signal ended it, when the wait ran out (the child then stays in the table) or when it
	// never started.
	sLONG Shutdown();
	bool HasTimedOut() const { return fTimedOut; }
	// The raw wait status once the child was reaped by Shutdown; -1 before.
	int GetWaitStatus() const { return fWaitStatus; }
	const VCollectedBytes& GetOutput() const { return fOutput; }
	const VCollectedBytes& GetError() const { return fError; }

	// Ends the child (and its group when it leads one): SIGTERM, then SIGKILL when it has not
	// ended within inMilliseconds; the child is reaped. Nothing for a child that ended.
	void KillProcessTree(sLONG inMilliseconds);

	// The executable of a running process ("" when there is none or it cannot be read) and
	// its start time (clock ticks since boot; 0 when unknown): the two together tell a process
	// from a later one given the same number.
	static std::string GetProcessPath(pid_t inPID);
	static uint64_t GetProcessStartTime(pid_t inPID);
	// SIGTERM to the process, and to its group when it leads one.
	static bool KillProcess(pid_t inPID);

	// Waits at most inMilliseconds (0: only looks) for a child kept in the table. Answers
	// eProcessEnded once (the child is reaped and forgotten), eProcessRunning while it runs,
	// eProcessUnknown for any number that is not such a child.
	static EProcessWaitResult WaitForProcess(pid_t inPID, sLONG inMilliseconds);
	// Children kept in the table (started and not yet reported ended).
	static size_t CountKeptChildren();

private:
	void CloseDescriptors();
	void KeepChild();

	std::vector<std::string> fArguments;
	std::string fDirectory;
	VEnvironmentVariables fVariables;
	std::string fDroppedPrefix;
	sLONG fWaitMilliseconds = kWaitWithoutLimit;
	std::string fInput;
	bool fCollectOutput = false;
	bool fCollectError = false;
	bool fNewProcessGroup = false;
	bool fDiscardOutput = false;

	pid_t fPID = -1;
	int fPidFD = -1;
	int fOutputFD = -1;
	int fErrorFD = -1;
	bool fStarted = false;
	bool fReaped = false;
	bool fTimedOut = false;
	int fWaitStatus = -1;
	VCollectedBytes fOutput;
	VCollectedBytes fError;
};

} // namespace ulmo
