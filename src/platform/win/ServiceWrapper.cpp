#include "platform/win/ServiceWrapper.h"

#include "platform/base/VProcess.h"
#include "platform/base/VString.h"
#include "platform/link/VProcessLauncher.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ulmo {

namespace {

std::atomic<bool> sServiceMode{ false };
std::atomic<bool> sManagerAccessible{ false };
std::atomic<int> sStatus{ kServiceStartPending };

bool IsControlCharacter(unsigned char inCharacter)
{
	return inCharacter < 0x20 || inCharacter == 0x7f;
}

// The file's name without its extension.
std::string StemOf(const std::string& inStructurePath)
{
	return std::filesystem::path(inStructurePath).stem().string();
}

bool FindOnPath(const char* inProgram)
{
	const char* path = std::getenv("PATH");
	std::istringstream folders(path ? path : "/usr/bin:/bin");
	std::string folder;
	while (std::getline(folders, folder, ':')) {
		if (!folder.empty() && ::access((std::filesystem::path(folder) / inProgram).c_str(), X_OK) == 0)
			return true;
	}
	return false;
}

// systemctl's exit status; -1 when it could not run or a signal ended it.
int RunSystemctl(const VServiceUnitPlace& inPlace, std::vector<std::string> inArguments)
{
	std::vector<std::string> arguments{ "systemctl" };
	if (inPlace.fUserScope)
		arguments.push_back("--user");
	arguments.insert(arguments.end(), inArguments.begin(), inArguments.end());
	VProcessLauncher launcher;
	launcher.SetArguments(std::move(arguments));
	launcher.SetDiscardOutput(true);
	if (launcher.Start() != 0)
		return -1;
	return launcher.Shutdown();
}

bool IsUnitActive(const VServiceUnitPlace& inPlace, const std::string& inUnit)
{
	return RunSystemctl(inPlace, { "is-active", "--quiet", inUnit }) == 0;
}

bool IsProgramUnitName(const std::string& inName)
{
	const size_t prefix = std::strlen(kServiceUnitPrefix);
	const size_t suffix = std::strlen(kServiceUnitSuffix);
	return inName.size() > prefix + suffix && inName.compare(0, prefix, kServiceUnitPrefix) == 0
		&& inName.compare(inName.size() - suffix, suffix, kServiceUnitSuffix) == 0;
}

std::vector<std::string> ListProgramUnits(const VServiceUnitPlace& inPlace)
{
	std::vector<std::string> units;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(inPlace.fFolder, error)) {
		std::string name = entry.path().filename().string();
		if (IsProgramUnitName(name) && entry.is_regular_file(error))
			units.push_back(name);
	}
	return units;
}

std::string ReadWholeFile(const std::filesystem::path& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

// Disabled, then its file deleted; false when the file stays.
bool DeleteUnit(const VServiceUnitPlace& inPlace, const std::string& inUnit)
{
	(void)RunSystemctl(inPlace, { "disable", inUnit });
	std::error_code error;
	std::filesystem::remove(std::filesystem::path(inPlace.fFolder) / inUnit, error);
	return !error;
}

bool WriteUnitFile(const std::filesystem::path& inPath, const std::string& inText)
{
	std::filesystem::path temporary = inPath;
	temporary += ".tmp";
	{
		std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
		file << inText;
		if (!file.flush())
			return false;
	}
	::chmod(temporary.c_str(), 0644);
	return std::rename(temporary.c_str(), inPath.c_str()) == 0;
}

void SendNotify(const std::string& inState)
{
	if (!sServiceMode.load())
		return;
	const char* socketName = std::getenv("NOTIFY_SOCKET");
	if (!socketName || (socketName[0] != '/' && socketName[0] != '@'))
		return;
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	const size_t length = std::strlen(socketName);
	if (length >= sizeof(address.sun_path))
		return;
	std::memcpy(address.sun_path, socketName, length);
	if (address.sun_path[0] == '@')
		address.sun_path[0] = '\0'; // an abstract socket
	const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (descriptor < 0)
		return;
	(void)::sendto(descriptor, inState.data(), inState.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + length));
	::close(descriptor);
}

// "STATUS=" with the text, line ends turned into spaces (one datagram line a variable).
std::string StatusLine(const std::string& inText)
{
	std::string line = "STATUS=" + inText;
	for (char& character : line) {
		if (character == '\n' || character == '\r')
			character = ' ';
	}
	return line;
}

} // namespace

VServiceUnitPlace GetDefaultServiceUnitPlace()
{
	VServiceUnitPlace place;
	if (::geteuid() == 0) {
		place.fFolder = "/etc/systemd/system";
		place.fUserScope = false;
		return place;
	}
	const char* config = std::getenv("XDG_CONFIG_HOME");
	const char* home = std::getenv("HOME");
	std::filesystem::path folder = (config && config[0] == '/') ? std::filesystem::path(config) : std::filesystem::path(home ? home : "/") / ".config";
	place.fFolder = (folder / "systemd" / "user").string();
	return place;
}

int PreInitServiceSupport(const std::vector<std::string>& inArguments)
{
	bool asked = false;
	for (const std::string& argument : inArguments) {
		if (argument.size() >= 2 && argument[0] == '-' && argument[1] == 's')
			asked = true;
	}
	sManagerAccessible.store(FindOnPath("systemctl"));
	// Only systemd's own start gives a service its invocation or its notify socket.
	const bool startedByManager = std::getenv("NOTIFY_SOCKET") != nullptr || std::getenv("INVOCATION_ID") != nullptr;
	sServiceMode.store(asked && startedByManager);
	sStatus.store(kServiceStartPending);
	return sManagerAccessible.load() || startedByManager ? 0 : -1;
}

bool IsRunningAsService()
{
	return sServiceMode.load();
}

bool IsInteractionAllowed()
{
	return !sServiceMode.load();
}

bool CanAccessServiceManager()
{
	return sManagerAccessible.load();
}

EServiceStatus GetServiceStatus()
{
	return EServiceStatus(sStatus.load());
}

std::string GetServiceName(const std::string& inStructurePath)
{
	const std::string stem = StemOf(inStructurePath);
	if (stem.empty())
		return std::string();
	// Lower case, and every byte a unit name cannot hold escaped as systemd-escape does.
	std::string name = kServiceUnitPrefix;
	for (unsigned char character : stem) {
		if (character >= 'A' && character <= 'Z')
			character = char(character - 'A' + 'a');
		if ((character >= 'a' && character <= 'z') || (character >= '0' && character <= '9') || character == '_' || character == '-' || character == ':' || character == '.') {
			name += char(character);
		} else {
			char escaped[5];
			std::snprintf(escaped, sizeof(escaped), "\\x%02x", character);
			name += escaped;
		}
	}
	return name + kServiceUnitSuffix;
}

std::string GetServiceDisplayName(const std::string& inStructurePath)
{
	const std::string stem = StemOf(inStructurePath);
	return stem.empty() ? std::string() : kServiceDisplayPrefix + stem;
}

std::string ServiceUnitNameOf(const std::string& inServiceName)
{
	if (IsProgramUnitName(inServiceName))
		return inServiceName;
	constexpr const char kServiceNamePrefix[] = "QzS ";
	if (inServiceName.compare(0, std::strlen(kServiceNamePrefix), kServiceNamePrefix) != 0)
		return std::string();
	return GetServiceName(inServiceName.substr(std::strlen(kServiceNamePrefix)));
}

bool QuoteUnitArgument(const std::string& inArgument, std::string& outQuoted)
{
	outQuoted = "\"";
	for (unsigned char character : inArgument) {
		if (IsControlCharacter(character))
			return false;
		switch (character) {
		case '"':
		case '\\':
			outQuoted += '\\';
			outQuoted += char(character);
			break;
		case '%':
			outQuoted += "%%";
			break;
		case '$':
			outQuoted += "$$";
			break;
		default:
			outQuoted += char(character);
		}
	}
	outQuoted += '"';
	return true;
}

bool BuildServiceUnit(const std::string& inExecutable, const std::string& inStructurePath, const std::vector<std::string>& inServerArguments, bool inUserScope, std::string& outUnit)
{
	outUnit.clear();
	const std::string display = GetServiceDisplayName(inStructurePath);
	if (display.empty() || inExecutable.empty() || inExecutable[0] != '/')
		return false;
	std::string description;
	for (unsigned char character : display) {
		if (IsControlCharacter(character))
			return false;
		description += character == '%' ? std::string("%%") : std::string(1, char(character));
	}
	std::vector<std::string> words{ inExecutable, "-s", std::filesystem::absolute(inStructurePath).lexically_normal().string() };
	words.insert(words.end(), inServerArguments.begin(), inServerArguments.end());
	std::string command;
	for (const std::string& word : words) {
		std::string quoted;
		if (!QuoteUnitArgument(word, quoted))
			return false;
		command += (command.empty() ? "" : " ") + quoted;
	}
	outUnit = "[Unit]\nDescription=" + description + "\nAfter=network-online.target\nWants=network-online.target\n\n[Service]\nType=notify\nNotifyAccess=main\nExecStart=" + command
		+ "\nTimeoutStopSec=45\nRestart=on-failure\n\n[Install]\nWantedBy=" + (inUserScope ? "default.target" : "multi-user.target") + "\n";
	return true;
}

std::string GetUnitExecutable(const std::string& inUnitText)
{
	std::istringstream lines(inUnitText);
	std::string line;
	constexpr const char kExecStart[] = "ExecStart=";
	while (std::getline(lines, line)) {
		if (line.compare(0, std::strlen(kExecStart), kExecStart) != 0)
			continue;
		std::string value = line.substr(std::strlen(kExecStart));
		std::string word;
		if (value.empty())
			return word;
		if (value[0] != '"')
			return value.substr(0, value.find_first_of(" \t"));
		for (size_t i = 1; i < value.size(); ++i) {
			const char character = value[i];
			if (character == '"')
				return word;
			if (character == '\\' && i + 1 < value.size())
				word += value[++i];
			else if ((character == '%' || character == '$') && i + 1 < value.size() && value[i + 1] == character)
				word += value[++i];
			else
				word += character;
		}
		return std::string(); // an open quote
	}
	return std::string();
}

int InstallService(const std::string& inStructurePath, const std::vector<std::string>& inServerArguments, const VServiceUnitPlace& inPlace)
{
	if (sServiceMode.load())
		return 0;
	VString executablePath;
	VProcess::GetExecutableFilePath(executablePath);
	const std::string executable = executablePath.ToUTF8();
	const std::string name = GetServiceName(inStructurePath);
	std::string unit;
	if (name.empty() || !BuildServiceUnit(executable, inStructurePath, inServerArguments, inPlace.fUserScope, unit))
		return -1;
	// One service per executable: another unit of this program is replaced, unless it runs.
	for (const std::string& other : ListProgramUnits(inPlace)) {
		if (other == name || GetUnitExecutable(ReadWholeFile(std::filesystem::path(inPlace.fFolder) / other)) != executable)
			continue;
		if (IsUnitActive(inPlace, other))
			return -2;
		if (!DeleteUnit(inPlace, other))
			return -3;
	}
	std::error_code error;
	std::filesystem::create_directories(inPlace.fFolder, error);
	if (!WriteUnitFile(std::filesystem::path(inPlace.fFolder) / name, unit))
		return -3;
	int status = RunSystemctl(inPlace, { "daemon-reload" });
	if (status == 0)
		status = RunSystemctl(inPlace, { "enable", name });
	return status;
}

bool IsServiceInstalled(const std::string& inStructurePath, const VServiceUnitPlace& inPlace)
{
	if (sServiceMode.load())
		return true;
	const std::string name = GetServiceName(inStructurePath);
	std::error_code error;
	return !name.empty() && std::filesystem::is_regular_file(std::filesystem::path(inPlace.fFolder) / name, error);
}

bool RemoveService(const std::string& inStructurePath, const VServiceUnitPlace& inPlace)
{
	if (sServiceMode.load())
		return false;
	const std::string name = GetServiceName(inStructurePath);
	if (name.empty())
		return false;
	std::error_code error;
	if (!std::filesystem::exists(std::filesystem::path(inPlace.fFolder) / name, error))
		return true;
	const bool removed = DeleteUnit(inPlace, name);
	(void)RunSystemctl(inPlace, { "daemon-reload" });
	return removed;
}

bool RemoveStoppedServices(const VServiceUnitPlace& inPlace)
{
	bool removedAll = true;
	bool removedAny = false;
	for (const std::string& unit : ListProgramUnits(inPlace)) {
		if (IsUnitActive(inPlace, unit))
			continue;
		removedAll = DeleteUnit(inPlace, unit) && removedAll;
		removedAny = true;
	}
	if (removedAny)
		(void)RunSystemctl(inPlace, { "daemon-reload" });
	return removedAll;
}

void ReportServiceRunning(const std::string& inStatusText)
{
	sStatus.store(kServiceRunning);
	SendNotify(inStatusText.empty() ? std::string("READY=1") : "READY=1\n" + StatusLine(inStatusText));
}

void ReportServiceStopping(const std::string& inStatusText)
{
	sStatus.store(kServiceStopPending);
	SendNotify(inStatusText.empty() ? std::string("STOPPING=1") : "STOPPING=1\n" + StatusLine(inStatusText));
}

void ReportServiceStopped()
{
	sStatus.store(kServiceStopped);
	SendNotify(StatusLine("stopped"));
}

void ReportServiceStatusText(const std::string& inStatusText)
{
	SendNotify(StatusLine(inStatusText));
}

} // namespace ulmo
