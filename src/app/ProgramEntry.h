#pragma once

// Start-up and process entry of the runtime.

#include <string>
#include <vector>

class VLegacyLanguage;

// The product's name as the program prints it before its version.
inline constexpr const char* kQzProductName = "Qz Marrowin";

// "Qz Marrowin VERSION" and a line feed: what --version prints.
std::string GetVersionLine();

// Exit statuses of qz.
enum EQzExitStatus : int {
	kQzExitOK = 0,
	kQzExitFailure = 1, // start-up failed (its reason printed) or stopped on purpose
	kQzExitUsage = 2, // a command-line error, or nothing that can be opened
	kQzExitTasksPending = 3, // the shutdown ended with tasks still running (named)
	kQzExitProcessesKilled = 4 // the quit killed processes still running their code, or abandoned some
};

// Starts the runtime as every program does (qz, the developer tools): installs what the open
// databases serve to the layers below them (VApplicationDatabases), then starts the language
// (StartLanguage: the catalogue, its command bodies and the language contexts' services).
// inStandIns gives bodies to commands that have none yet. The catalogue's names are English
// unless inUseLocalizedLanguage. False when the language cannot start (grammar file or texts
// missing).
bool StartRuntime(void (*inStandIns)(VLegacyLanguage& ioCatalog) = nullptr, bool inUseLocalizedLanguage = false);

// The names of the seams between areas (every service slot) that neither a real service nor a
// named stand-in fills; empty after StartRuntime, which prints each one it leaves.
std::vector<std::string> ListUninstalledServices();

// Process entry of the runtime: the debug settings of "QzDEBUG.INI" (IMMEDIAT_STOP ends the
// start with status 1 and a stop report), then the application's run; returns the process
// exit status.
int ReadDebugIniAndStart(int argc, char** argv);
