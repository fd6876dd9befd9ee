#pragma once

// Modules installed beside the runtime library, loaded when first needed.

#include <string>

namespace ulmo {

// The module's file in the runtime library's folder; empty when that folder is unknown.
std::string GetRuntimeModulePath(const char* inFileName);
// The entry of the module (loaded once and kept: the libraries it maps keep process-wide
// state); null when it cannot be loaded or has no such entry, the reason in outWhy.
void* LoadRuntimeModuleEntry(const char* inFileName, const char* inEntry, std::string& outWhy);

} // namespace ulmo
