/*
 * Implements the headless backend's wait and loads the real display backend from a shared module.
 * WaitForInput and Wake meet through fWoken, which fMutex guards. LoadDisplayBackend finds the
 * module's path, opens it once, looks up its entry and calls it; a failure at each of these steps
 * gives null with a reason in outWhy.
 */
#include "platform/panes/VPaneBackend.h"

#include <dlfcn.h>

#include <chrono>
#include <filesystem>

namespace ulmo {

bool VHeadlessPaneBackend::WaitForInput(sLONG inMilliseconds)
{
	std::unique_lock lock(fMutex);
	// A Wake that came before this call left fWoken set, so the sleep is skipped; the predicate
	// keeps a spurious wake-up from ending it early.
	if (!fWoken && inMilliseconds > 0)
		fCondition.wait_for(lock, std::chrono::milliseconds(inMilliseconds), [this] { return fWoken; });
	// Uses up the wake, even when 0 milliseconds were asked for.
	fWoken = false;
	return false;
}

void VHeadlessPaneBackend::Wake()
{
	{
		std::lock_guard lock(fMutex);
		fWoken = true;
	}
	fCondition.notify_all();
}

namespace {

// The module is installed beside the library this code is linked into.
std::string ModulePath()
{
	Dl_info info{};
	if (dladdr(reinterpret_cast<void*>(&LoadDisplayBackend), &info) == 0 || !info.dli_fname)
		return std::string();
	std::error_code ec;
	// Symbolic links are resolved first, so the module is sought beside the real library file.
	std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
	return ec ? std::string() : (library.parent_path() / kDisplayBackendModuleName).string();
}

} // namespace

std::unique_ptr<IPaneBackend> LoadDisplayBackend(VString& outWhy)
{
	std::string path = ModulePath();
	if (path.empty()) {
		outWhy = "the runtime library's folder is unknown";
		return nullptr;
	}
	// Kept loaded: the display library keeps process-wide state once started.
	static void* sModule = nullptr;
	// A failed load leaves sModule null, so the next call tries again.
	if (!sModule)
		sModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!sModule) {
		const char* why = dlerror();
		outWhy = VString("the display module cannot be loaded: ") + VString(why ? why : path.c_str());
		return nullptr;
	}
	auto entry = reinterpret_cast<DisplayBackendEntry>(dlsym(sModule, kDisplayBackendEntry));
	if (!entry) {
		outWhy = VString("the display module has no entry ") + VString(kDisplayBackendEntry);
		return nullptr;
	}
	char why[512] = { 0 };
	std::unique_ptr<IPaneBackend> backend(entry(why, sizeof(why)));
	if (!backend)
		outWhy = VString(why);
	return backend;
}

} // namespace ulmo
