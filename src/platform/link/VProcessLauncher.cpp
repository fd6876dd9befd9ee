#include "platform/link/VProcessLauncher.h"

#include "platform/base/VTask.h"
#include "platform/link/VArgumentSplitter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ulmo {

namespace {

using Clock = std::chrono::steady_clock;

// Longest single block of the main thread while a fiber waits: the other fibers get their
// turn between two polls.
constexpr int kFiberPollMilliseconds = 1;
// Without a process descriptor the end of a child is only seen by asking: this often.
constexpr int kReapPollMilliseconds = 5;
// Pipes of this size (when the system allows it) wake us up less often for large outputs.
constexpr int kPipeSize = 1024 * 1024;

// Children started and not reported ended: number -> already reaped by a sweep.
std::mutex sKeptLock;
std::map<pid_t, bool>& KeptChildren()
{
	static std::map<pid_t, bool> sKept;
	return sKept;
}

// Reaps the kept children that have ended, so that they do not linger as zombies; they stay
// in the table, ended, until WaitForProcess reports them.
void SweepKeptChildren()
{
	std::lock_guard<std::mutex> lock(sKeptLock);
	for (auto& [pid, ended] : KeptChildren()) {
		int status = 0;
		if (!ended && ::waitpid(pid, &status, WNOHANG) == pid)
			ended = true;
	}
}

// A descriptor that becomes readable when the child ends; -1 where the kernel has none (the
// end is then asked for with waitpid). Through syscall: the C library's header misses the C
// linkage of its wrapper in some versions.
int OpenProcessDescriptor(pid_t inPID)
{
#ifdef SYS_pidfd_open
	return int(::syscall(SYS_pidfd_open, inPID, 0));
#else
	return -1;
#endif
}

bool IsOnFiber()
{
	return VTask::GetCurrent()->IsCooperative();
}

// The poll time-out of one pass: what remains of the wait (-1 without limit), cut short on a
// fiber and when the end of the child must be asked for.
int PassTimeout(const Clock::time_point* inDeadline, bool inMustAsk)
{
	long long remaining = -1;
	if (inDeadline) {
		remaining = std::chrono::duration_cast<std::chrono::milliseconds>(*inDeadline - Clock::now()).count();
		if (remaining < 0)
			remaining = 0;
	}
	auto cut = [&](long long inLimit) {
		if (remaining < 0 || remaining > inLimit)
			remaining = inLimit;
	};
	if (IsOnFiber())
		cut(kFiberPollMilliseconds);
	if (inMustAsk)
		cut(kReapPollMilliseconds);
	return int(remaining);
}

void CloseFD(int& ioFD)
{
	if (ioFD >= 0)
		::close(ioFD);
	ioFD = -1;
}

// A descriptor positioned at the start of the bytes: a memory file, so that feeding the
// child never blocks us whatever it reads. -1 with errno on failure.
int MakeInputDescriptor(const std::string& inBytes)
{
	int fd = ::memfd_create("qz-launch-input", MFD_CLOEXEC);
	if (fd < 0)
		return -1;
	size_t done = 0;
	while (done < inBytes.size()) {
		ssize_t written = ::write(fd, inBytes.data() + done, inBytes.size() - done);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			int saved = errno;
			::close(fd);
			errno = saved ? saved : EIO;
			return -1;
		}
		done += size_t(written);
	}
	if (::lseek(fd, 0, SEEK_SET) != 0) {
		int saved = errno;
		::close(fd);
		errno = saved;
		return -1;
	}
	return fd;
}

// The spawn's file actions and attributes, released on every path.
struct SpawnSetup {
	posix_spawn_file_actions_t fActions;
	posix_spawnattr_t fAttributes;
	SpawnSetup()
	{
		posix_spawn_file_actions_init(&fActions);
		posix_spawnattr_init(&fAttributes);
	}
	~SpawnSetup()
	{
		posix_spawn_file_actions_destroy(&fActions);
		posix_spawnattr_destroy(&fAttributes);
	}
	SpawnSetup(const SpawnSetup&) = delete;
	SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

void VCollectedBytes::CopyTo(void* inDestination) const
{
	char* destination = static_cast<char*>(inDestination);
	for (size_t i = 0; i < fBlocks.size(); ++i) {
		size_t count = i + 1 < fBlocks.size() ? kBlockSize : fLastUsed;
		std::memcpy(destination, fBlocks[i].get(), count);
		destination += count;
	}
}

std::string VCollectedBytes::ToString() const
{
	std::string bytes(fSize, '\0');
	CopyTo(bytes.data());
	return bytes;
}

bool VCollectedBytes::ReadFrom(int inFD)
{
	for (;;) {
		if (fLastUsed == kBlockSize) {
			fBlocks.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
			fLastUsed = 0;
		}
		ssize_t count = ::read(inFD, fBlocks.back().get() + fLastUsed, kBlockSize - fLastUsed);
		if (count > 0) {
			fLastUsed += size_t(count);
			fSize += size_t(count);
			continue;
		}
		if (count < 0 && errno == EINTR)
			continue;
		return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
	}
}

VProcessLauncher::~VProcessLauncher()
{
	if (fStarted && !fReaped && !fTimedOut && fWaitMilliseconds != 0)
		KeepChild();
	CloseDescriptors();
}

bool VProcessLauncher::CreateArgumentsFromFullCommandLine(const VString& inCommandLine)
{
	std::vector<std::string> arguments;
	if (!SplitCommandLine(inCommandLine.ToUTF8(), arguments) || arguments.empty()) {
		fArguments.clear();
		return false;
	}
	fArguments = std::move(arguments);
	return true;
}

int VProcessLauncher::Start()
{
	if (fStarted)
		return EALREADY;
	if (fArguments.empty() || fArguments[0].empty())
		return EINVAL;
	SweepKeptChildren();

	SpawnSetup setup;
	int inputFD = -1;
	int outputPipe[2] = { -1, -1 };
	int errorPipe[2] = { -1, -1 };
	auto closeAll = [&]() {
		CloseFD(inputFD);
		for (int* fd : { &outputPipe[0], &outputPipe[1], &errorPipe[0], &errorPipe[1] })
			CloseFD(*fd);
	};

	int err = 0;
	if (!fInput.empty()) {
		inputFD = MakeInputDescriptor(fInput);
		err = inputFD < 0 ? errno : posix_spawn_file_actions_adddup2(&setup.fActions, inputFD, STDIN_FILENO);
	} else {
		err = posix_spawn_file_actions_addopen(&setup.fActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
	}
	if (err == 0 && fCollectOutput) {
		err = ::pipe2(outputPipe, O_CLOEXEC) == 0 ? posix_spawn_file_actions_adddup2(&setup.fActions, outputPipe[1], STDOUT_FILENO) : errno;
	}
	if (err == 0 && fCollectError) {
		err = ::pipe2(errorPipe, O_CLOEXEC) == 0 ? posix_spawn_file_actions_adddup2(&setup.fActions, errorPipe[1], STDERR_FILENO) : errno;
	}
	// A child that outlives us must not hold our output open (a pipe's reader would wait).
	if (err == 0 && fDiscardOutput && !fCollectOutput)
		err = posix_spawn_file_actions_addopen(&setup.fActions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	if (err == 0 && fDiscardOutput && !fCollectError)
		err = posix_spawn_file_actions_addopen(&setup.fActions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	// Whatever descriptor of ours lacks close-on-exec, the child does not get it.
	if (err == 0)
		err = posix_spawn_file_actions_addclosefrom_np(&setup.fActions, STDERR_FILENO + 1);
	if (err == 0 && !fDirectory.empty())
		err = posix_spawn_file_actions_addchdir_np(&setup.fActions, fDirectory.c_str());
	if (err == 0) {
		// Signals we ignore or block (SIGPIPE ...) would otherwise stay so in the child.
		sigset_t all;
		sigset_t none;
		sigfillset(&all);
		sigemptyset(&none);
		posix_spawnattr_setsigdefault(&setup.fAttributes, &all);
		posix_spawnattr_setsigmask(&setup.fAttributes, &none);
		short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
		if (fNewProcessGroup) {
			posix_spawnattr_setpgroup(&setup.fAttributes, 0);
			flags |= POSIX_SPAWN_SETPGROUP;
		}
		err = posix_spawnattr_setflags(&setup.fAttributes, flags);
	}
	if (err != 0) {
		closeAll();
		return err;
	}

	std::vector<std::string> environment = fVariables.MakeEnvironment(environ, fDroppedPrefix);
	std::vector<char*> envp;
	envp.reserve(environment.size() + 1);
	for (std::string& entry : environment)
		envp.push_back(entry.data());
	envp.push_back(nullptr);
	std::vector<char*> argv;
	argv.reserve(fArguments.size() + 1);
	for (std::string& argument : fArguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	pid_t pid = -1;
	err = posix_spawnp(&pid, argv[0], &setup.fActions, &setup.fAttributes, argv.data(), envp.data());
	CloseFD(inputFD);
	CloseFD(outputPipe[1]);
	CloseFD(errorPipe[1]);
	if (err != 0) {
		closeAll();
		return err;
	}
	fPID = pid;
	fStarted = true;
	fOutputFD = outputPipe[0];
	fErrorFD = errorPipe[0];
	for (int fd : { fOutputFD, fErrorFD }) {
		if (fd >= 0) {
			::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
			::fcntl(fd, F_SETPIPE_SZ, kPipeSize);
		}
	}
	fPidFD = OpenProcessDescriptor(pid);
	return 0;
}

sLONG VProcessLauncher::Shutdown()
{
	if (!fStarted)
		return -1;
	if (fReaped || fTimedOut)
		return fTimedOut ? -1 : (WIFEXITED(fWaitStatus) ? WEXITSTATUS(fWaitStatus) : -1);
	if (fWaitMilliseconds == 0) {
		CloseDescriptors();
		KeepChild();
		return 0;
	}

	Clock::time_point deadline;
	const Clock::time_point* limit = nullptr;
	if (fWaitMilliseconds > 0 && fWaitMilliseconds != kWaitWithoutLimit) {
		deadline = Clock::now() + std::chrono::milliseconds(fWaitMilliseconds);
		limit = &deadline;
	}
	while (fOutputFD >= 0 || fErrorFD >= 0 || !fReaped) {
		pollfd fds[3];
		nfds_t count = 0;
		if (fOutputFD >= 0)
			fds[count++] = { fOutputFD, POLLIN, 0 };
		if (fErrorFD >= 0)
			fds[count++] = { fErrorFD, POLLIN, 0 };
		if (!fReaped && fPidFD >= 0)
			fds[count++] = { fPidFD, POLLIN, 0 };
		int ready = ::poll(fds, count, PassTimeout(limit, !fReaped && fPidFD < 0));
		if (ready < 0 && errno != EINTR)
			break;
		if (fOutputFD >= 0 && !fOutput.ReadFrom(fOutputFD))
			CloseFD(fOutputFD);
		if (fErrorFD >= 0 && !fError.ReadFrom(fErrorFD))
			CloseFD(fErrorFD);
		if (!fReaped) {
			int status = 0;
			pid_t done = ::waitpid(fPID, &status, WNOHANG);
			if (done == fPID || (done < 0 && errno == ECHILD)) {
				fReaped = true;
				fWaitStatus = done == fPID ? status : -1;
			}
		}
		if ((fOutputFD >= 0 || fErrorFD >= 0 || !fReaped) && limit && Clock::now() >= deadline) {
			fTimedOut = true;
			break;
		}
		VTask::Yield();
	}
	CloseDescriptors();
	if (!fReaped) {
		KeepChild();
		return -1;
	}
	return WIFEXITED(fWaitStatus) ? WEXITSTATUS(fWaitStatus) : -1;
}

// Whether a process of the group runs still: its ended members stay zombies until whoever
// adopted them reaps them, which a container's first process may never do.
static bool GroupHasLiveProcess(pid_t inGroup)
{
	DIR* proc = ::opendir("/proc");
	if (!proc)
		return false;
	bool live = false;
	while (dirent* entry = ::readdir(proc)) {
		if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
			continue;
		std::string path = std::string("/proc/") + entry->d_name + "/stat";
		int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			continue;
		char buffer[512];
		ssize_t count = ::read(fd, buffer, sizeof(buffer) - 1);
		::close(fd);
		if (count <= 0)
			continue;
		buffer[count] = 0;
		// After the name's last ")": the state, the parent, the group.
		const char* after = std::strrchr(buffer, ')');
		char state = 0;
		int parent = 0, group = 0;
		if (after && std::sscanf(after + 1, " %c %d %d", &state, &parent, &group) == 3 && group == inGroup && state != 'Z' && state != 'X') {
			live = true;
			break;
		}
	}
	::closedir(proc);
	return live;
}

void VProcessLauncher::KillProcessTree(sLONG inMilliseconds)
{
	if (!fStarted || fReaped || fPID <= 0)
		return;
	pid_t target = fNewProcessGroup ? -fPID : fPID;
	::kill(target, SIGTERM);
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(inMilliseconds > 0 ? inMilliseconds : 0);
	for (;;) {
		int status = 0;
		pid_t done = ::waitpid(fPID, &status, WNOHANG);
		if (done == fPID || (done < 0 && errno != EINTR)) {
			fReaped = true;
			fWaitStatus = done == fPID ? status : -1;
			break;
		}
		if (Clock::now() >= deadline) {
			::kill(target, SIGKILL);
			if (::waitpid(fPID, &status, 0) == fPID)
				fWaitStatus = status;
			fReaped = true;
			break;
		}
		::poll(nullptr, 0, 5);
	}
	// What the group leader started may outlive it by a moment, holding what it inherited
	// (a listening socket a successor would bind): gone when this returns.
	if (fNewProcessGroup) {
		::kill(target, SIGKILL);
		Clock::time_point groupDeadline = Clock::now() + std::chrono::milliseconds(inMilliseconds > 0 ? inMilliseconds : 0);
		while (::kill(target, 0) == 0 && GroupHasLiveProcess(fPID) && Clock::now() < groupDeadline)
			::poll(nullptr, 0, 2);
	}
	CloseDescriptors();
}

std::string VProcessLauncher::GetProcessPath(pid_t inPID)
{
	if (inPID <= 0)
		return std::string();
	char path[4096];
	std::string link = "/proc/" + std::to_string(inPID) + "/exe";
	ssize_t length = ::readlink(link.c_str(), path, sizeof(path));
	return length > 0 && size_t(length) < sizeof(path) ? std::string(path, size_t(length)) : std::string();
}

uint64_t VProcessLauncher::GetProcessStartTime(pid_t inPID)
{
	if (inPID <= 0)
		return 0;
	std::string stat;
	std::string name = "/proc/" + std::to_string(inPID) + "/stat";
	int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	char buffer[1024];
	ssize_t count = ::read(fd, buffer, sizeof(buffer) - 1);
	::close(fd);
	if (count <= 0)
		return 0;
	stat.assign(buffer, size_t(count));
	// The command name may hold spaces and parentheses: the fields follow its last ")".
	size_t at = stat.rfind(')');
	if (at == std::string::npos)
		return 0;
	// Field 22 (starttime) is the 20th after the name.
	int field = 2;
	for (size_t i = at + 1; i < stat.size(); ++i) {
		if (stat[i] != ' ')
			continue;
		if (++field == 22)
			return std::strtoull(stat.c_str() + i + 1, nullptr, 10);
	}
	return 0;
}

bool VProcessLauncher::KillProcess(pid_t inPID)
{
	if (inPID <= 0)
		return false;
	bool leader = ::getpgid(inPID) == inPID;
	return ::kill(leader ? -inPID : inPID, SIGTERM) == 0;
}

void VProcessLauncher::CloseDescriptors()
{
	CloseFD(fOutputFD);
	CloseFD(fErrorFD);
	CloseFD(fPidFD);
}

void VProcessLauncher::KeepChild()
{
	if (fPID <= 0)
		return;
	std::lock_guard<std::mutex> lock(sKeptLock);
	KeptChildren()[fPID] = false;
	fReaped = true; // from now on the table answers for it
	fWaitStatus = -1;
}

EProcessWaitResult VProcessLauncher::WaitForProcess(pid_t inPID, sLONG inMilliseconds)
{
	if (inPID <= 0)
		return eProcessUnknown;
	{
		std::lock_guard<std::mutex> lock(sKeptLock);
		auto found = KeptChildren().find(inPID);
		if (found == KeptChildren().end())
			return eProcessUnknown;
		if (found->second) {
			KeptChildren().erase(found);
			return eProcessEnded;
		}
	}
	auto forget = [&]() {
		std::lock_guard<std::mutex> lock(sKeptLock);
		KeptChildren().erase(inPID);
	};
	// The child is ours and not reaped, so its number cannot have been given to another.
	int pidFD = inMilliseconds > 0 ? OpenProcessDescriptor(inPID) : -1;
	Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(inMilliseconds > 0 ? inMilliseconds : 0);
	EProcessWaitResult result = eProcessRunning;
	for (;;) {
		int status = 0;
		pid_t done = ::waitpid(inPID, &status, WNOHANG);
		if (done == inPID || (done < 0 && errno == ECHILD)) {
			// ECHILD: reaped elsewhere; it has ended all the same.
			forget();
			result = eProcessEnded;
			break;
		}
		if (done < 0 && errno != EINTR) {
			result = eProcessWaitFailed;
			break;
		}
		if (inMilliseconds <= 0 || Clock::now() >= deadline)
			break;
		if (pidFD >= 0) {
			pollfd fd = { pidFD, POLLIN, 0 };
			::poll(&fd, 1, PassTimeout(&deadline, false));
		} else {
			int wait = PassTimeout(&deadline, true);
			::poll(nullptr, 0, wait);
		}
		VTask::Yield();
	}
	if (pidFD >= 0)
		::close(pidFD);
	return result;
}

size_t VProcessLauncher::CountKeptChildren()
{
	std::lock_guard<std::mutex> lock(sKeptLock);
	return KeptChildren().size();
}

} // namespace ulmo
