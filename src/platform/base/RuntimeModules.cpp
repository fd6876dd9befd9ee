/*
 * Finds modules beside the binary that holds this code, loads each at its first request and keeps
 * the handle in a map, under one mutex.
 */
#include "platform/base/RuntimeModules.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

namespace ulmo {

std::string GetRuntimeModulePath(const char* inFileName)
{
	Dl_info info{};
	if (dladdr(reinterpret_cast<void*>(&GetRuntimeModulePath), &info) == 0 || !info.dli_fname)
		return std::string();
	std::error_code ec;
	// Symbolic links are resolved first, so the folder is that of the real file.
	std::filesystem::path library = std::filesystem::canonical(info.dli_fname, ec);
	return ec ? std::string() : (library.parent_path() / inFileName).string();
}

void* LoadRuntimeModuleEntry(const char* inFileName, const char* inEntry, std::string& outWhy)
{
	static std::mutex sMutex;
	static std::map<std::string, void*> sModules;
	std::lock_guard<std::mutex> lock(sMutex);
	// A failed load leaves a null handle here, so the next call for that name tries again.
	void*& module = sModules[inFileName];
	if (!module) {
		const std::string path = GetRuntimeModulePath(inFileName);
		module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (!module) {
			const char* why = dlerror();
			outWhy = why ? why : "the runtime library's folder is unknown";
			return nullptr;
		}
	}
	void* entry = dlsym(module, inEntry);
	if (!entry)
		outWhy = "the module has no such entry";
	return entry;
}

} // namespace ulmo
