/*
 * Answers questions about the machine and the process from system calls and the text files under
 * /proc. Plain figures are read afresh on each call, while user names are cached per user id.
 * Processor and network rates are differences between two readings, so their previous counters are
 * kept in shared state under a mutex, and each call moves the baseline for all callers. The
 * process's processor share is divided by the span that the last machine-wide reading left behind,
 * so the machine has to be sampled first.
 */
#include "platform/base/VSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/sysinfo.h>
#include <ctime>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ulmo {

namespace {

using Clock = std::chrono::steady_clock;

// Taken at load time so that every clock of the toolkit counts from the same start.
const Clock::time_point sStart = Clock::now();

VString ReadPasswdField(bool inFullName)
{
	long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
	// sysconf gives -1 when it has no limit to report, hence the fallback size. The strings in the
	// passwd entry point into this buffer, so it must outlive their use.
	std::string buffer(size_t(bufSize > 0 ? bufSize : 16384), '\0');
	passwd entry;
	passwd* found = nullptr;
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
		if (!inFullName)
			return VString(found->pw_name);
		std::string gecos = found->pw_gecos ? found->pw_gecos : "";
		// "Full Name,Room 5" gives "Full Name". Without a comma, find returns npos and substr
		// keeps the whole field.
		gecos = gecos.substr(0, gecos.find(',')); // the full name is the first comma field
		if (!gecos.empty())
			return VString(gecos);
		return VString(found->pw_name);
	}
	for (const char* var : { "LOGNAME", "USER" }) {
		const char* value = getenv(var);
		if (value && *value)
			return VString(value);
	}
	return VString();
}

// The user database is read once for each user the process runs as: every new process's
// contexts ask for the login name.
VString PasswdField(bool inFullName)
{
	struct Known {
		uid_t fUser;
		VString fName;
	};
	static std::mutex sLock;
	// One entry for the login name and one for the full name. Each remembers the user id it was
	// read for, so a process that changes user reads the database again.
	static std::optional<Known> sKnown[2];
	const uid_t user = getuid();
	// Held during the lookup too, so simultaneous first callers read the database once and the
	// others wait for the result.
	std::lock_guard<std::mutex> lock(sLock);
	std::optional<Known>& known = sKnown[inFullName ? 1 : 0];
	if (!known || known->fUser != user)
		known = Known{ user, ReadPasswdField(inFullName) };
	return known->fName;
}

sLONG8 ReadStatusKiB(const char* inKey)
{
	std::ifstream in("/proc/self/status");
	std::string line;
	size_t keyLen = strlen(inKey);
	while (std::getline(in, line)) {
		// The colon must follow the key directly, so a key that is only the start of a longer one
		// does not match. "VmRSS: 2048 kB" gives 2097152 bytes; a key that is not found gives 0.
		if (line.compare(0, keyLen, inKey) == 0 && line.size() > keyLen && line[keyLen] == ':')
			return sLONG8(std::strtoll(line.c_str() + keyLen + 1, nullptr, 10)) * 1024;
	}
	return 0;
}

// The machine's clock since it started (its sleeps included): every process reads the same.
uLONG8 MillisecondsSinceBoot()
{
	timespec now{};
	if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
		::clock_gettime(CLOCK_MONOTONIC, &now);
	return uLONG8(now.tv_sec) * 1000 + uLONG8(now.tv_nsec) / 1000000;
}

} // namespace

sLONG8 VSystem::GetCurrentMicroseconds()
{
	return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sStart).count();
}

uLONG VSystem::GetCurrentTicks()
{
	// The product is taken in 64 bits and cut to 32 only at the end, so the count wraps cleanly at
	// 2^32. 50 ms make 3 ticks.
	return uLONG(MillisecondsSinceBoot() * 60 / 1000);
}

sLONG8 VSystem::GetProfilingCounter()
{
	return sLONG8(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - sStart).count());
}

uLONG VSystem::GetTickCount()
{
	return uLONG(MillisecondsSinceBoot());
}

void VSystem::Delay(sLONG inMilliseconds)
{
	if (inMilliseconds > 0)
		std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds));
}

void VSystem::GetHostName(VString& outName)
{
	char name[256] = {};
	// The last byte is held back and stays zero, since gethostname may leave a truncated name
	// unterminated.
	if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == 0)
		strcpy(name, "localhost");
	outName = name;
}

void VSystem::GetLoginUserName(VString& outName) { outName = PasswdField(false); }

void VSystem::GetCurrentUserName(VString& outName) { outName = PasswdField(true); }

sLONG8 VSystem::GetPhysicalMemSize()
{
	struct sysinfo info;
	// totalram is counted in blocks of mem_unit bytes, so both factors are needed.
	return sysinfo(&info) == 0 ? sLONG8(info.totalram) * info.mem_unit : 0;
}

sLONG8 VSystem::GetPhysicalFreeMemSize()
{
	// MemAvailable counts reclaimable caches, which is what "free" means to a user.
	std::ifstream in("/proc/meminfo");
	std::string key;
	sLONG8 value = 0;
	std::string unit;
	while (in >> key >> value) {
		// Consumes the rest of the line, unit or not, so that the next read starts on a key.
		std::getline(in, unit);
		if (key == "MemAvailable:")
			return value * 1024;
	}
	struct sysinfo info;
	return sysinfo(&info) == 0 ? sLONG8(info.freeram) * info.mem_unit : 0;
}

sLONG8 VSystem::GetApplicationPhysicalMemSize() { return ReadStatusKiB("VmRSS"); }

sLONG8 VSystem::VirtualMemoryUsedSize() { return ReadStatusKiB("VmSize"); }

bool VSystem::AllowedToGetSystemInfo()
{
	return access("/proc/meminfo", R_OK) == 0 && access("/proc/stat", R_OK) == 0;
}

namespace {

// Jiffies of the first line of /proc/stat: everything, and idle plus waiting.
bool ReadMachineJiffies(uLONG8& outTotal, uLONG8& outIdle)
{
	std::ifstream in("/proc/stat");
	std::string cpu;
	// The line named exactly "cpu" sums all processors; those of single processors carry a number.
	if (!(in >> cpu) || cpu != "cpu")
		return false;
	uLONG8 fields[10] = {};
	size_t count = 0;
	while (count < 10 && in >> fields[count])
		++count;
	// Idle is the fourth field, so fewer than four give no usable reading.
	if (count < 4)
		return false;
	outTotal = 0;
	// guest and guest_nice are already counted in user and nice.
	for (size_t i = 0; i < std::min<size_t>(count, 8); ++i)
		outTotal += fields[i];
	outIdle = fields[3] + (count > 4 ? fields[4] : 0);
	return true;
}

// utime plus stime of /proc/self/stat, in jiffies; the command name may hold spaces.
bool ReadProcessJiffies(uLONG8& outJiffies)
{
	std::ifstream in("/proc/self/stat");
	std::string line;
	if (!std::getline(in, line))
		return false;
	// The name stands in parentheses and may itself contain ')', so only the last one on the line
	// surely ends it.
	size_t close = line.rfind(')');
	if (close == std::string::npos)
		return false;
	const char* cursor = line.c_str() + close + 1;
	// Fields after the name: state is the 3rd field; utime and stime are the 14th and 15th.
	for (int field = 3; field < 14 && *cursor; ++field) {
		while (*cursor == ' ')
			++cursor;
		while (*cursor && *cursor != ' ')
			++cursor;
	}
	char* end = nullptr;
	uLONG8 user = std::strtoull(cursor, &end, 10);
	// No digits were consumed, as when the line stops before field 14.
	if (end == cursor)
		return false;
	uLONG8 system = std::strtoull(end, nullptr, 10);
	outJiffies = user + system;
	return true;
}

struct ProcessorSample {
	std::mutex fLock;
	uLONG8 fTotal = 0, fIdle = 0, fProcess = 0;
	bool fHaveMachine = false, fHaveProcess = false;
	uLONG8 fMachineSpan = 0; // total jiffies between the last two machine readings
};

ProcessorSample& Processors()
{
	// Never deleted, so the mutex and the counters stay usable while static objects are destroyed
	// at exit.
	static auto* sSample = new ProcessorSample;
	return *sSample;
}

} // namespace

bool VSystem::GetProcessorsPercentageUse(Real& outUse)
{
	uLONG8 total = 0, idle = 0;
	if (!ReadMachineJiffies(total, idle))
		return false;
	ProcessorSample& sample = Processors();
	std::lock_guard<std::mutex> lock(sample.fLock);
	uLONG8 spanTotal = sample.fHaveMachine ? total - sample.fTotal : total;
	uLONG8 spanIdle = sample.fHaveMachine ? idle - sample.fIdle : idle;
	sample.fTotal = total;
	sample.fIdle = idle;
	sample.fHaveMachine = true;
	sample.fMachineSpan = spanTotal;
	// If total goes from 1000 to 1200 and idle from 700 to 850, the spans are 200 and 150 and the
	// use is 0.25. Should the idle counter step back, the unsigned difference wraps to a huge
	// value, and the min turns that into a use of 0 instead of a nonsense share.
	outUse = spanTotal > 0 ? Real(spanTotal - std::min(spanIdle, spanTotal)) / Real(spanTotal) : 0.0;
	return true;
}

// Divides by the span stored by the last GetProcessorsPercentageUse and takes no machine reading
// itself. Until that has run the result is 0, yet the process baseline still moves. The two spans
// need not cover the same interval, so the share is capped at 1.
Real VSystem::GetApplicationProcessorsPercentageUse()
{
	uLONG8 jiffies = 0;
	if (!ReadProcessJiffies(jiffies))
		return -1.0;
	ProcessorSample& sample = Processors();
	std::lock_guard<std::mutex> lock(sample.fLock);
	uLONG8 spent = sample.fHaveProcess ? jiffies - sample.fProcess : jiffies;
	sample.fProcess = jiffies;
	sample.fHaveProcess = true;
	// The machine's span counts every processor's jiffies: the same scale.
	if (sample.fMachineSpan == 0)
		return 0.0;
	return std::min(1.0, Real(spent) / Real(sample.fMachineSpan));
}

bool VSystem::GetInOutNetworkStats(Real& outIn, Real& outOut)
{
	std::ifstream in("/proc/net/dev");
	if (!in)
		return false;
	std::string line;
	uLONG8 received = 0, sent = 0;
	while (std::getline(in, line)) {
		// The heading lines hold no colon and are skipped here.
		size_t colon = line.find(':');
		if (colon == std::string::npos)
			continue;
		std::string name = line.substr(0, colon);
		name.erase(0, name.find_first_not_of(' '));
		if (name == "lo")
			continue;
		unsigned long long fields[9] = {};
		if (std::sscanf(line.c_str() + colon + 1, "%llu %llu %llu %llu %llu %llu %llu %llu %llu", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7], &fields[8]) != 9)
			continue;
		// Field 0 is the bytes received and field 8 the bytes sent.
		received += fields[0];
		sent += fields[8];
	}
	static std::mutex sLock;
	static sLONG8 sLastMicros = 0;
	static uLONG8 sLastIn = 0, sLastOut = 0;
	std::lock_guard<std::mutex> lock(sLock);
	sLONG8 now = GetCurrentMicroseconds();
	sLONG8 span = now - sLastMicros;
	bool first = sLastMicros == 0;
	// The baseline is replaced before the early return, so the first call yields false but
	// prepares the next one.
	uLONG8 lastIn = std::exchange(sLastIn, received), lastOut = std::exchange(sLastOut, sent);
	sLastMicros = now;
	if (first || span <= 0)
		return false;
	// 3000 bytes over 2000000 microseconds give 1500 a second. A total that shrank, as when an
	// interface disappears, counts as 0 instead of wrapping.
	outIn = Real(received >= lastIn ? received - lastIn : 0) * 1e6 / Real(span);
	outOut = Real(sent >= lastOut ? sent - lastOut : 0) * 1e6 / Real(span);
	return true;
}

sLONG VSystem::GetNumberOfProcessors()
{
	unsigned n = std::thread::hardware_concurrency();
	return n ? sLONG(n) : 1;
}

void VSystem::GetOSVersionString(VString& outVersion)
{
	struct utsname u;
	if (uname(&u) != 0) {
		outVersion = "Linux";
		return;
	}
	outVersion = VString::Printf("%s %s", u.sysname, u.release);
}

void VSystem::GetProcessorTypeString(VString& outType)
{
	std::ifstream in("/proc/cpuinfo");
	std::string line;
	while (std::getline(in, line)) {
		if (line.rfind("model name", 0) == 0) {
			size_t colon = line.find(':');
			if (colon != std::string::npos) {
				size_t start = line.find_first_not_of(' ', colon + 1);
				// A line with nothing after the colon gives an empty text; passing npos to substr
				// would throw.
				outType = VString(std::string_view(line).substr(start == std::string::npos ? line.size() : start));
				return;
			}
		}
	}
	struct utsname u;
	outType = uname(&u) == 0 ? VString(u.machine) : VString();
}

sLONG VSystem::GetProcessID() { return sLONG(getpid()); }

namespace {
std::atomic<sLONG8> sBeepCount{ 0 };
} // namespace

QZ_DEFINE_SERVICE_SLOT(ISystemBell, VNoSystemBell, SystemBellSlot);

void VSystem::Beep()
{
	// Counted before ringing, so the count grows even when the bell in the slot does nothing.
	++sBeepCount;
	SystemBellSlot().Get().Ring();
}

sLONG8 VSystem::GetBeepCount() { return sBeepCount.load(); }

sLONG VSystem::Random()
{
	static std::mutex sMutex;
	static std::mt19937 sGenerator{ std::random_device{}() };
	std::lock_guard<std::mutex> lock(sMutex);
	// The mask clears the top bit of the 32-bit output, which keeps the result from being
	// negative.
	return sLONG(sGenerator() & 0x7FFFFFFF);
}

} // namespace ulmo
