/*
 * Reads the start-up and drawing switches into two plain structs, where a key absent from the file
 * gives its default. Reading changes no shared state: KeepShellSettings stores both structs for
 * later readers, and ApplyShellIniSettings hands the drawing ones to the emulation. Code that asks
 * for the kept settings must therefore run after KeepShellSettings, or it sees the defaults.
 */
#include "app/win32/ShellSettings.h"

#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/emulation/MacPorts.h"
#include "platform/emulation/MacResources.h"
#include "platform/win/WinProfile.h"

using namespace ulmo;

std::string GetDebugSettingsPath()
{
	VString folder;
	VProcess::GetExecutableFolderPath(folder);
	return folder.ToUTF8() + "/QzDEBUG.INI";
}

std::string GetShellSettingsPath()
{
	return GetUserSettingsFilePath("Qz.INI");
}

VQzDebugSettings ReadDebugSettings(const std::string& inPath)
{
	VQzDebugSettings settings;
	// The clipping and method defaults of systems with native wide-character windows.
	settings.fPrintClipping = sWORD(GetPrivateProfileInt("PRINTING", "Clipping", 3, inPath));
	settings.fPrintMethod = sWORD(GetPrivateProfileInt("PRINTING", "Method", 0, inPath));
	// Print method 1 forces clipping 1, even over a Clipping key in the file.
	if (settings.fPrintMethod == 1)
		settings.fPrintClipping = 1;
	settings.fCheckHeaps = GetPrivateProfileInt("TESTING", "CheckHeaps", 0, inPath) != 0;
	// Each switch sets or clears its own bit of kShellOptionInitial. With an empty file MDI stays
	// set and the no-debug-strings and started bits are added, so 0x10829 becomes 0x130829.
	if (GetPrivateProfileInt("TESTING", "MDI", 1, inPath) != 0)
		settings.fShellOptions |= kShellOptionMDI;
	else
		settings.fShellOptions &= ~kShellOptionMDI;
	// Inverted: the key asks for debug strings, while the bit suppresses them.
	if (GetPrivateProfileInt("TESTING", "DEBUGSTR", 0, inPath) != 0)
		settings.fShellOptions &= ~kShellOptionNoDebugStrings;
	else
		settings.fShellOptions |= kShellOptionNoDebugStrings;
	if (GetPrivateProfileInt("TESTING", "CHECK_LEAKS", 0, inPath) != 0)
		settings.fShellOptions |= kShellOptionCheckLeaks;
	else
		settings.fShellOptions &= ~kShellOptionCheckLeaks;
	settings.fImmediateStop = GetPrivateProfileInt("TESTING", "IMMEDIAT_STOP", 0, inPath) != 0;
	settings.fDesignEnvironment = GetPrivateProfileInt("All", "DESIGN", 0, inPath) != 0;
	settings.fShellOptions |= kShellOptionStarted;
	return settings;
}

VQzShellIniSettings ReadShellIniSettings(const std::string& inPath)
{
	// With DIB=1 and DIB8=1 the mode is first 0x1400, then 0x400; with none of the three it stays
	// at the struct's 0x1000.
	VQzShellIniSettings settings;
	// In this order: the last of the picture modes set wins.
	if (GetPrivateProfileInt("All", "DIB", 0, inPath) != 0)
		settings.fDrawingMode = 0x1400;
	if (GetPrivateProfileInt("All", "DIB16", 0, inPath) != 0)
		settings.fDrawingMode = 0x1000;
	if (GetPrivateProfileInt("All", "DIB8", 0, inPath) != 0)
		settings.fDrawingMode = 0x400;
	settings.fClipPrintLayout = GetPrivateProfileInt("All", "ClipPrintLayout", 1, inPath) != 0;
	settings.fPrintEPS = GetPrivateProfileInt("All", "PrintEPS", 1, inPath) != 0;
	settings.fPostScriptDontErase = GetPrivateProfileInt("All", "PostScriptDontErase", 0, inPath);
	return settings;
}

void ApplyShellIniSettings(const VQzShellIniSettings& inSettings)
{
	EmuSetDrawingFlags(kEmuDrawPicture16Bit, kEmuDrawPicture16Bit);
	EmuSetDrawingFlags(kEmuDrawPicture8Bit | kEmuDrawPicture16Bit, inSettings.fDrawingMode);
	// PrintEPS=0 makes no call, so the emulation's EPS flag keeps the state it had.
	if (inSettings.fPrintEPS)
		EmuSetDrawingFlags(kEmuDrawPrintEPS, kEmuDrawPrintEPS);
	EmuSetOption(kEmuOptionPostScriptDontErase, inSettings.fPostScriptDontErase);
}

sLONG ReadShellIniInt(const char* inKey, sLONG inDefault)
{
	std::string path = GetShellSettingsPath();
	return path.empty() ? inDefault : GetPrivateProfileInt("Qz", inKey, inDefault, path);
}

namespace {

// The getters return references to these, so a later KeepShellSettings changes what their holders
// see.
VQzDebugSettings sDebugSettings;
VQzShellIniSettings sShellIniSettings;

} // namespace

void KeepShellSettings(const VQzDebugSettings& inDebug, const VQzShellIniSettings& inShell)
{
	sDebugSettings = inDebug;
	sShellIniSettings = inShell;
}

const VQzDebugSettings& GetKeptDebugSettings()
{
	return sDebugSettings;
}

const VQzShellIniSettings& GetKeptShellIniSettings()
{
	return sShellIniSettings;
}
