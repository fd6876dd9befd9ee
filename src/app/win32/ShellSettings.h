#pragma once

// The shell's settings files: "QzDEBUG.INI" beside the executable (start-up and testing
// switches) and "Qz.INI" in the user's configuration folder (drawing and printing switches,
// and the scheduler's timings in its "Qz" section). A missing file or key gives the default.

#include "platform/base/VTypes.h"

#include <string>

// Bits of the shell option word.
constexpr ulmo::uLONG kShellOptionMDI = 0x1;
constexpr ulmo::uLONG kShellOptionNoDebugStrings = 0x20000;
constexpr ulmo::uLONG kShellOptionStarted = 0x100000;
constexpr ulmo::uLONG kShellOptionCheckLeaks = 0x200000;
constexpr ulmo::uLONG kShellOptionInitial = 0x10829;

// The start-up options of the application object in each window mode.
constexpr ulmo::uLONG kStartupFlagsMDI = 0x4BD;
constexpr ulmo::uLONG kStartupFlagsSingleWindow = 0x4BF;

struct VQzDebugSettings {
	ulmo::uLONG fShellOptions = kShellOptionInitial;
	ulmo::sWORD fPrintClipping = 3;
	ulmo::sWORD fPrintMethod = 0;
	bool fCheckHeaps = false;
	bool fImmediateStop = false;
	// "[All] DESIGN=1": the design environment is taken as present (user mode, the editors).
	bool fDesignEnvironment = false;

	bool IsMDI() const { return (fShellOptions & kShellOptionMDI) != 0; }
	ulmo::uLONG GetStartupFlags() const { return IsMDI() ? kStartupFlagsMDI : kStartupFlagsSingleWindow; }
};

struct VQzShellIniSettings {
	ulmo::uLONG fDrawingMode = 0x1000;
	bool fClipPrintLayout = true;
	bool fPrintEPS = true;
	ulmo::sLONG fPostScriptDontErase = 0;
};

// "QzDEBUG.INI" in the executable's folder.
std::string GetDebugSettingsPath();
// "Qz.INI" in the product's folder of the user's configuration folder ("" without one).
std::string GetShellSettingsPath();

VQzDebugSettings ReadDebugSettings(const std::string& inPath);
// The "All" section.
VQzShellIniSettings ReadShellIniSettings(const std::string& inPath);
// Hands the picture drawing settings to the emulation: the drawing mode's picture depth bits,
// EPS printing when on, and the PostScript erase option.
void ApplyShellIniSettings(const VQzShellIniSettings& inSettings);
// A key of the "Qz" section of "Qz.INI" (the scheduler's timings).
ulmo::sLONG ReadShellIniInt(const char* inKey, ulmo::sLONG inDefault);

// The settings the start-up read, kept for the code that reads them later (printing, the
// drawing modes).
void KeepShellSettings(const VQzDebugSettings& inDebug, const VQzShellIniSettings& inShell);
const VQzDebugSettings& GetKeptDebugSettings();
const VQzShellIniSettings& GetKeptShellIniSettings();
