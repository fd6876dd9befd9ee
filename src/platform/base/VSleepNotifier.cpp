#include "platform/base/VSleepNotifier.h"

#include "platform/base/RuntimeModules.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace ulmo {

namespace {

constexpr const char kLogindService[] = "org.freedesktop.login1";
constexpr const char kLogindPath[] = "/org/freedesktop/login1";
constexpr const char kLogindManager[] = "org.freedesktop.login1.Manager";
// The bus wait is bounded so that a stop is seen without a message to end it.
constexpr uint64_t kWatchTurnMicroseconds = 200000;

// sd-bus, opened at the first watch: programs that never watch logind do not map libsystemd
// and what it brings.
struct SystemdBus {
	decltype(&sd_bus_open_system) fOpenSystem = nullptr;
	decltype(&sd_bus_match_signal) fMatchSignal = nullptr;
	decltype(&sd_bus_call_method) fCallMethod = nullptr;
	decltype(&sd_bus_message_read) fMessageRead = nullptr;
	decltype(&sd_bus_message_unref) fMessageUnref = nullptr;
	decltype(&sd_bus_error_free) fErrorFree = nullptr;
	decltype(&sd_bus_process) fProcess = nullptr;
	decltype(&sd_bus_wait) fWait = nullptr;
	decltype(&sd_bus_flush_close_unref) fFlushCloseUnref = nullptr;
};

const SystemdBus* OpenSystemdBus()
{
	static SystemdBus library;
	void* handle = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = ResolveLibraryFunction(handle, "sd_bus_open_system", library.fOpenSystem) && ResolveLibraryFunction(handle, "sd_bus_match_signal", library.fMatchSignal)
		&& ResolveLibraryFunction(handle, "sd_bus_call_method", library.fCallMethod) && ResolveLibraryFunction(handle, "sd_bus_message_read", library.fMessageRead)
		&& ResolveLibraryFunction(handle, "sd_bus_message_unref", library.fMessageUnref) && ResolveLibraryFunction(handle, "sd_bus_error_free", library.fErrorFree)
		&& ResolveLibraryFunction(handle, "sd_bus_process", library.fProcess) && ResolveLibraryFunction(handle, "sd_bus_wait", library.fWait)
		&& ResolveLibraryFunction(handle, "sd_bus_flush_close_unref", library.fFlushCloseUnref);
	return bound ? &library : nullptr;
}

const SystemdBus* GetSystemdBus()
{
	static const SystemdBus* sLibrary = OpenSystemdBus();
	return sLibrary;
}

// A delay inhibitor: logind waits for its descriptor to close (or its own time-out) before the
// machine sleeps. -1 when none could be taken.
int TakeSleepInhibitor(const SystemdBus& inLibrary, sd_bus* inBus)
{
	sd_bus_message* reply = nullptr;
	sd_bus_error error = SD_BUS_ERROR_NULL;
	int descriptor = -1;
	if (inLibrary.fCallMethod(inBus, kLogindService, kLogindPath, kLogindManager, "Inhibit", &error, &reply, "ssss", "sleep", "qz", "Postpones the connections to the server", "delay") >= 0) {
		int received = -1;
		if (inLibrary.fMessageRead(reply, "h", &received) >= 0 && received >= 0)
			descriptor = fcntl(received, F_DUPFD_CLOEXEC, 3);
	}
	inLibrary.fErrorFree(&error);
	inLibrary.fMessageUnref(reply);
	return descriptor;
}

int OnPrepareForSleep(sd_bus_message* inMessage, void* inNotifier, sd_bus_error*)
{
	int going = 0;
	if (GetSystemdBus()->fMessageRead(inMessage, "b", &going) < 0)
		return 0;
	auto* notifier = static_cast<VSleepNotifier*>(inNotifier);
	if (going)
		(void)notifier->NotifySleep();
	else
		(void)notifier->NotifyWake();
	return 0;
}

} // namespace

VSleepNotifier& VSleepNotifier::Get()
{
	static VSleepNotifier sNotifier;
	return sNotifier;
}

VSleepNotifier::~VSleepNotifier()
{
	StopWatching();
}

void VSleepNotifier::AddHandler(ISleepHandler* inHandler)
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (inHandler && std::find(fHandlers.begin(), fHandlers.end(), inHandler) == fHandlers.end())
		fHandlers.push_back(inHandler);
}

void VSleepNotifier::RemoveHandler(ISleepHandler* inHandler)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fHandlers.erase(std::remove(fHandlers.begin(), fHandlers.end(), inHandler), fHandlers.end());
}

std::vector<VSleepNotifier::ISleepHandler*> VSleepNotifier::CopyHandlers() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fHandlers;
}

bool VSleepNotifier::NotifySleep()
{
	std::lock_guard<std::mutex> order(fNotifyMutex);
	if (fSleeping.exchange(true))
		return false;
	fSleepCount.fetch_add(1);
	for (ISleepHandler* handler : CopyHandlers())
		handler->OnSleep();
	// The handlers are done: the machine may sleep now.
	std::lock_guard<std::mutex> lock(fMutex);
	if (fInhibitor >= 0) {
		::close(fInhibitor);
		fInhibitor = -1;
	}
	return true;
}

bool VSleepNotifier::NotifyWake()
{
	std::lock_guard<std::mutex> order(fNotifyMutex);
	if (!fSleeping.exchange(false))
		return false;
	for (ISleepHandler* handler : CopyHandlers())
		handler->OnWake();
	return true;
}

bool VSleepNotifier::StartWatchingLogind()
{
	if (fWatcher.joinable())
		return true;
	const SystemdBus* library = GetSystemdBus();
	if (!library)
		return false;
	sd_bus* bus = nullptr;
	if (library->fOpenSystem(&bus) < 0)
		return false;
	if (library->fMatchSignal(bus, nullptr, kLogindService, kLogindPath, kLogindManager, "PrepareForSleep", OnPrepareForSleep, this) < 0) {
		library->fFlushCloseUnref(bus);
		return false;
	}
	int inhibitor = TakeSleepInhibitor(*library, bus);
	if (inhibitor < 0) {
		// Without logind there is no inhibitor to take, and no signal will come either.
		library->fFlushCloseUnref(bus);
		return false;
	}
	{
		std::lock_guard<std::mutex> lock(fMutex);
		fInhibitor = inhibitor;
	}
	fStopWatching.store(false);
	fWatcher = std::thread([this, bus] { Watch(bus); });
	return true;
}

void VSleepNotifier::Watch(void* inBus)
{
	auto* bus = static_cast<sd_bus*>(inBus);
	const SystemdBus& library = *GetSystemdBus();
	while (!fStopWatching.load()) {
		int processed = library.fProcess(bus, nullptr);
		if (processed < 0)
			break;
		if (processed > 0)
			continue;
		// Awake again: the next sleep is delayed too.
		bool needed = false;
		{
			std::lock_guard<std::mutex> lock(fMutex);
			needed = fInhibitor < 0 && !fSleeping.load();
		}
		if (needed) {
			int inhibitor = TakeSleepInhibitor(library, bus);
			std::lock_guard<std::mutex> lock(fMutex);
			if (fInhibitor < 0)
				fInhibitor = inhibitor;
			else if (inhibitor >= 0)
				::close(inhibitor);
		}
		if (library.fWait(bus, kWatchTurnMicroseconds) < 0)
			break;
	}
	library.fFlushCloseUnref(bus);
}

void VSleepNotifier::StopWatching()
{
	fStopWatching.store(true);
	if (fWatcher.joinable())
		fWatcher.join();
	std::lock_guard<std::mutex> lock(fMutex);
	if (fInhibitor >= 0) {
		::close(fInhibitor);
		fInhibitor = -1;
	}
}

} // namespace ulmo
