#pragma once

// Modules installed beside the runtime library, and system libraries, loaded when first
// needed.

#include <dlfcn.h>

#include <string>

namespace ulmo {

// The module's file in the runtime library's folder; empty when that folder is unknown.
std::string GetRuntimeModulePath(const char* inFileName);
// The entry of the module (loaded once and kept: the libraries it maps keep process-wide
// state); null when it cannot be loaded or has no such entry, the reason in outWhy.
void* LoadRuntimeModuleEntry(const char* inFileName, const char* inEntry, std::string& outWhy);

// A function of a library opened with dlopen, as a pointer of its own type; false when the
// library has no such symbol.
template<class F>
bool ResolveLibraryFunction(void* inLibrary, const char* inName, F& outFunction)
{
	outFunction = reinterpret_cast<F>(::dlsym(inLibrary, inName));
	return outFunction != nullptr;
}

} // namespace ulmo
