#include "platform/win/Modules.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

std::string& DllDirectory()
{
	static std::string sFolder;
	return sFolder;
}

} // namespace

HMODULE LoadLibraryA(const char* inName)
{
	if (!inName || !*inName)
		return nullptr;
	if (!std::strchr(inName, '/') && !DllDirectory().empty()) {
		const std::string path = DllDirectory() + "/" + inName;
		if (HMODULE module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
			return module;
	}
	return ::dlopen(inName, RTLD_NOW | RTLD_LOCAL);
}

FARPROC GetProcAddress(HMODULE inModule, const char* inName)
{
	if (!inModule || !inName)
		return nullptr;
	return reinterpret_cast<FARPROC>(::dlsym(inModule, inName));
}

int FreeLibrary(HMODULE inModule) { return inModule && ::dlclose(inModule) == 0; }

int SetDllDirectoryA(const char* inFolder)
{
	DllDirectory() = inFolder ? inFolder : "";
	return 1;
}
