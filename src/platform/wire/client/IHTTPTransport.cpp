/*
 * Loads the HTTP client module at the first request and hands the same transport to later callers.
 * The module is looked for in the folder of the library that contains this code, and its entry is
 * called once. A failure is kept with its reason and not tried again.
 */
#include "platform/wire/client/IHTTPTransport.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace ulmo {

namespace {

using TransportEntry = IHTTPTransport* (*)();

// The module is installed beside the runtime library, not beside the program.
std::string TransportLibraryFolder()
{
	Dl_info info{};
	if (dladdr(reinterpret_cast<void*>(&GetHTTPTransport), &info) == 0 || !info.dli_fname)
		return std::string();
	std::error_code ec;
	// Resolves symbolic links, so the folder is that of the real library file.
	std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
	return ec ? std::string() : library.parent_path().string();
}

} // namespace

IHTTPTransport* GetHTTPTransport(VString* outWhy)
{
	static std::once_flag sOnce;
	static IHTTPTransport* sTransport = nullptr;
	static std::string sWhy;
	std::call_once(sOnce, [] {
		std::string folder = TransportLibraryFolder();
		if (folder.empty()) {
			sWhy = "the runtime library's folder is unknown";
			return;
		}
		std::string path = folder + "/" + kHTTPTransportModuleName;
		// Never closed: its transfer thread runs until the process ends.
		void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!module) {
			const char* why = dlerror();
			sWhy = std::string("the HTTP client module cannot be loaded: ") + (why ? why : path.c_str());
			return;
		}
		auto entry = reinterpret_cast<TransportEntry>(dlsym(module, kHTTPTransportEntry));
		sTransport = entry ? entry() : nullptr;
		if (!sTransport)
			sWhy = entry ? "the HTTP client could not start" : "the HTTP client module has no entry";
	});
	// The reason is written only inside call_once, so reading it here needs no lock.
	if (!sTransport && outWhy)
		outWhy->FromUTF8(sWhy);
	return sTransport;
}

} // namespace ulmo
