#include "web/php/VFastCGILauncher.h"

#include "platform/base/VTask.h"
#include "platform/wire/tcp/VTCPClientEndPoint.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr sLONG kLeastQuota = 50;
constexpr sLONG kQuotaMargin = 10;
constexpr sLONG kStopWaitMs = 2000;
constexpr sLONG kListenWaitMs = 10000;
constexpr sLONG kListenPollMs = 5;
constexpr size_t kMaxPathBytes = 2048;

std::string ReadSmallFile(const std::string& inPath)
{
	std::string content;
	int fd = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return content;
	char buffer[kMaxPathBytes + 64];
	ssize_t count = ::read(fd, buffer, sizeof(buffer));
	::close(fd);
	if (count > 0)
		content.assign(buffer, size_t(count));
	return content;
}

// Sleeps while the other fibers run.
void Pause(sLONG inMilliseconds)
{
	auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(inMilliseconds);
	while (std::chrono::steady_clock::now() < until)
		VTask::Sleep(5);
}

} // namespace

VFastCGILauncher::VFastCGILauncher(const VString& inExecutable, const std::string& inAddress, uint16_t inPort, sLONG inQuota, const VString& inPidFolder)
	: fExecutable(inExecutable)
	, fAddress(inAddress)
	, fPort(inPort)
	, fQuota(inQuota <= kLeastQuota ? kDefaultQuota : inQuota)
	, fPidFolder(inPidFolder)
{
}

VFastCGILauncher::~VFastCGILauncher() { Stop(); }

VString VFastCGILauncher::PidFileName(pid_t inPID) { return VString(("w" + std::to_string(inPID) + ".pid").c_str()); }

std::string VFastCGILauncher::PidFileContent(pid_t inPID)
{
	std::string path = VProcessLauncher::GetProcessPath(inPID);
	uint64_t started = VProcessLauncher::GetProcessStartTime(inPID);
	if (path.empty() || path.size() > kMaxPathBytes || started == 0)
		return std::string();
	return path + "\n" + std::to_string(started);
}

bool VFastCGILauncher::Start(const VEnvironmentVariables& inEnvironment, std::vector<std::string> inArguments)
{
	fEnvironment = inEnvironment;
	fArguments = std::move(inArguments);
	return Launch();
}

bool VFastCGILauncher::Launch()
{
	if (fRunning)
		return true;
	struct stat info {};
	std::string executable = fExecutable.ToUTF8();
	if (::stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
		return false;
	fBusy = false;
	fServed = 0;
	auto process = std::make_unique<VProcessLauncher>();
	process->SetProcessTreeKill(true);
	process->SetDiscardOutput(true);
	process->SetEnvironmentVariables(fEnvironment);
	process->SetWaitClosingChildProcess(0);
	std::vector<std::string> arguments{ executable };
	for (const std::string& argument : fArguments)
		if (!argument.empty())
			arguments.push_back(argument);
	process->SetArguments(std::move(arguments));
	if (process->Start() != 0)
		return false;
	fProcess = std::move(process);
	fRunning = true;
	// posix_spawn answers once the program runs: /proc shows its executable from here on.
	WritePidFile();
	// Started once it listens: then its first request finds it (a process that ends or
	// never listens within the time is left to the calls' connection attempts).
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kListenWaitMs);
	while (std::chrono::steady_clock::now() < deadline && ::kill(fProcess->GetProcessID(), 0) == 0) {
		VTCPClientEndPoint probe;
		if (probe.Connect(fAddress, fPort, kListenWaitMs) == 0)
			break;
		Pause(kListenPollMs);
	}
	return fRunning;
}

void VFastCGILauncher::Stop()
{
	DeletePidFile();
	if (fRunning && fProcess)
		fProcess->KillProcessTree(kStopWaitMs);
	fProcess.reset();
	fRunning = false;
	fBusy = false;
	fServed = 0;
}

bool VFastCGILauncher::RestartIfWorn()
{
	if (!fRunning || fServed <= fQuota - kQuotaMargin)
		return false;
	return Restart();
}

bool VFastCGILauncher::Restart()
{
	if (!fRunning)
		return false;
	Stop(); // the old process group has ended when it returns: its port is free
	return Launch();
}

void VFastCGILauncher::WritePidFile()
{
	if (fPidFolder.IsEmpty() || !fProcess)
		return;
	std::string content = PidFileContent(fProcess->GetProcessID());
	if (content.empty())
		return;
	DeletePidFile();
	std::string folder = fPidFolder.ToUTF8();
	::mkdir(folder.c_str(), 0700);
	VString name = PidFileName(fProcess->GetProcessID());
	std::string path = folder + "/" + name.ToUTF8();
	int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return;
	bool written = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
	::close(fd);
	if (written)
		fPidFile.FromUTF8(path);
	else
		::unlink(path.c_str());
}

void VFastCGILauncher::DeletePidFile()
{
	if (!fPidFile.IsEmpty())
		::unlink(fPidFile.ToUTF8().c_str());
	fPidFile.Clear();
}

void KillStaleInterpreters(const VString& inPidFolder)
{
	std::string folder = inPidFolder.ToUTF8();
	if (folder.empty() || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST))
		return;
	DIR* dir = ::opendir(folder.c_str());
	if (!dir)
		return;
	std::vector<std::string> names;
	while (dirent* entry = ::readdir(dir)) {
		std::string name = entry->d_name;
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pid") == 0)
			names.push_back(name);
	}
	::closedir(dir);
	for (const std::string& name : names) {
		std::string path = folder + "/" + name;
		pid_t pid = 0;
		for (size_t i = 1; name[0] == 'w' && i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1 << 22; ++i)
			pid = pid * 10 + (name[i] - '0');
		if (pid > 0) {
			std::string now = VFastCGILauncher::PidFileContent(pid);
			if (!now.empty() && ReadSmallFile(path) == now)
				VProcessLauncher::KillProcess(pid);
		}
		::unlink(path.c_str());
	}
}
