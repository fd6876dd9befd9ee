// The shell's settings files: the debug switches (the design environment's among them) and
// the drawing switches, with their defaults when a file or a key is missing.

#include "app/application/ApplicationActions.h"
#include "app/win32/ShellSettings.h"
#include "platform/emulation/MacPorts.h"
#include "platform/emulation/MacResources.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(ShellSettings, DebugSwitches)
{
	qztest::TempFolder folder("qz-debugini");
	std::string path = folder.Path("QzDEBUG.INI");

	// Nothing has been written to the path yet, so this read shows the defaults for a missing
	// file.
	VQzDebugSettings none = ReadDebugSettings(path);
	EXPECT_TRUE(none.IsMDI());
	EXPECT_EQ(none.fPrintClipping, 3);
	EXPECT_EQ(none.fPrintMethod, 0);
	EXPECT_EQ(none.fShellOptions, kShellOptionInitial | kShellOptionNoDebugStrings | kShellOptionStarted | kShellOptionMDI);
	EXPECT_FALSE(none.fCheckHeaps);
	EXPECT_FALSE(none.fImmediateStop);
	EXPECT_FALSE(none.fDesignEnvironment);
	EXPECT_EQ(none.GetStartupFlags(), kStartupFlagsMDI);

	// The unnamed stream is destroyed at the end of the statement, which flushes and closes the
	// file before the next line reads it. Opening it also truncates, so each write replaces all
	// the earlier keys.
	std::ofstream(path) << "[PRINTING]\nClipping=2\nMethod=1\n[TESTING]\nMDI=0\nDEBUGSTR=1\nCHECK_LEAKS=1\nCheckHeaps=1\nIMMEDIAT_STOP=1\n[All]\nDESIGN=1\n";
	VQzDebugSettings all = ReadDebugSettings(path);
	EXPECT_EQ(all.fPrintMethod, 1);
	EXPECT_EQ(all.fPrintClipping, 1) << "method 1 forces clipping 1";
	EXPECT_FALSE(all.IsMDI());
	EXPECT_EQ(all.GetStartupFlags(), kStartupFlagsSingleWindow);
	// The switch is inverted: DEBUGSTR=1 clears the bit that suppresses debug strings, which is
	// set by default.
	EXPECT_EQ(all.fShellOptions & kShellOptionNoDebugStrings, 0u);
	EXPECT_NE(all.fShellOptions & kShellOptionCheckLeaks, 0u);
	EXPECT_TRUE(all.fCheckHeaps);
	EXPECT_TRUE(all.fImmediateStop);
	EXPECT_TRUE(all.fDesignEnvironment);
	// The kept settings outlive this test, so they are saved here and put back below. Only the
	// debug half changes; the shell half is passed through as it stands.
	const VQzDebugSettings kept = GetKeptDebugSettings();
	KeepShellSettings(all, GetKeptShellIniSettings());
	EXPECT_TRUE(IsDesignEnvironmentPresent());
	KeepShellSettings(kept, GetKeptShellIniSettings());
	EXPECT_FALSE(IsDesignEnvironmentPresent());

	// With Method gone from the file, Clipping=2 is no longer forced to 1.
	std::ofstream(path) << "[PRINTING]\nClipping=2\n";
	EXPECT_EQ(ReadDebugSettings(path).fPrintClipping, 2);
}

TEST(ShellSettings, DrawingSwitchesApplyInOrder)
{
	qztest::TempFolder folder("qz-shellini");
	std::string path = folder.Path("Qz.INI");
	struct Case {
		const char* fText;
		ulmo::uLONG fDrawingMode;
	};
	// With no key the mode is 0x1000. DIB gives 0x1400, which is 0x1000 and 0x400 together, while
	// DIB8 leaves only 0x400 and DIB16 only 0x1000.
	const Case cases[] = {
		{ "", 0x1000 },
		{ "[All]\nDIB=1\n", 0x1400 },
		{ "[All]\nDIB=1\nDIB8=1\n", 0x400 }, // the last one set wins
		{ "[All]\nDIB=1\nDIB16=1\n", 0x1000 },
	};
	for (const Case& c : cases) {
		std::ofstream(path) << c.fText;
		EXPECT_EQ(ReadShellIniSettings(path).fDrawingMode, c.fDrawingMode) << c.fText;
	}
	VQzShellIniSettings defaults = ReadShellIniSettings(folder.Path("None.INI"));
	EXPECT_TRUE(defaults.fClipPrintLayout);
	EXPECT_TRUE(defaults.fPrintEPS);
	EXPECT_EQ(defaults.fPostScriptDontErase, 0);
	std::ofstream(path) << "[All]\nClipPrintLayout=0\nPrintEPS=0\nPostScriptDontErase=3\n";
	VQzShellIniSettings set = ReadShellIniSettings(path);
	EXPECT_FALSE(set.fClipPrintLayout);
	EXPECT_FALSE(set.fPrintEPS);
	EXPECT_EQ(set.fPostScriptDontErase, 3);

	// Applied: the picture depth bits replaced, EPS printing only added, the erase option set.
	const uint32_t before = EmuGetDrawingFlags();
	const int32_t option = EmuGetOption(kEmuOptionPostScriptDontErase);
	// Starts from the 8-bit picture flag alone, the mask covering every bit. The settings applied
	// next have no DIB key, so the 16-bit flag must replace it, and PrintEPS=0 adds nothing.
	EmuSetDrawingFlags(~0u, kEmuDrawPicture8Bit);
	ApplyShellIniSettings(set);
	EXPECT_EQ(EmuGetDrawingFlags(), kEmuDrawPicture16Bit);
	EXPECT_EQ(EmuGetOption(kEmuOptionPostScriptDontErase), 3);
	// PrintEPS and PostScriptDontErase are absent now, so their defaults apply: the EPS flag is
	// added and the erase option goes from 3 back to 0.
	std::ofstream(path) << "[All]\nDIB=1\n";
	ApplyShellIniSettings(ReadShellIniSettings(path));
	EXPECT_EQ(EmuGetDrawingFlags(), kEmuDrawPicture8Bit | kEmuDrawPicture16Bit | kEmuDrawPrintEPS);
	EXPECT_EQ(EmuGetOption(kEmuOptionPostScriptDontErase), 0);
	// The drawing flags and the option are global to the process, so the values found at the start
	// are restored for the tests that follow.
	EmuSetDrawingFlags(~0u, before);
	EmuSetOption(kEmuOptionPostScriptDontErase, option);
}

} // namespace
