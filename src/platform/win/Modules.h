#pragma once

// Libraries loaded by name, as a Windows program loads its optional DLLs: LoadLibraryA looks in
// the folder SetDllDirectoryA gave, then lets the system search; GetProcAddress looks an entry
// up. A library that is not there is a null module and the caller takes its fallback.

#include <cstdint>

using HMODULE = void*;
using FARPROC = void (*)();

// Null when no such library can be loaded.
HMODULE LoadLibraryA(const char* inName);
// Null for a null module or an entry the library does not export.
FARPROC GetProcAddress(HMODULE inModule, const char* inName);
int FreeLibrary(HMODULE inModule);
// The folder searched first; null or "" for none. Always succeeds (1).
int SetDllDirectoryA(const char* inFolder);
