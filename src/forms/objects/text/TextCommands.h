#pragma once

// The text editing commands by number: action names ("Cut", "Style", "12pt" ...), their menu
// titles' XLIFF keys and English defaults, the name-to-number map, command paths joined by
// ":" from a menu's root ("Style:Bold"), and colours as the action controller writes them.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"

enum ETextCommand : int32_t {
	kTextCommandCut = 1,
	kTextCommandCopy = 2,
	kTextCommandPaste = 3,
	kTextCommandSize = 4,
	kTextCommandStyle = 5,
	kTextCommandRoot = 6,
	kTextCommandColor = 7,
	kTextCommandBackgroundColor = 8,
	kTextCommandLastUsedFonts = 9,
	kTextCommandShowFontDialog = 10,
	kTextCommandBold = 11,
	kTextCommandItalic = 12,
	kTextCommandUnderline = 13,
	kTextCommandLineThrough = 14,
	kTextCommandFontItem = 39,
	kTextCommandColorItem = 40,
	kTextCommandCount = 45
};

// Filled once (later calls do nothing); the lookups fill them on first use.
void FillTextCommandTables();
// Empties the names, title keys and default titles; the name-to-number map stays.
void ClearTextCommandTables();
// The action name of a number; empty for none.
ulmo::VString GetTextCommandName(int32_t inNumber);
// Below 45: the localised title of the number's key (41 to 44 fall back to their English
// titles); from 45 the title is left as it is.
void LocalizeTextCommand(int32_t inNumber, ulmo::VString& ioTitle);
// "#RRGGBB" for an opaque colour, "#AARRGGBB" else.
void FormatColorValue(uint32_t inColor, ulmo::VString& outText);

// The names of one to five numbers joined by ":".
void MakeTextCommandPath(ulmo::VString& outPath, int32_t inFirst, int32_t inSecond = 0, int32_t inThird = 0, int32_t inFourth = 0, int32_t inFifth = 0);
void GetParentTextCommandPath(const ulmo::VString& inPath, ulmo::VString& outParent);
// The number of a path's last name (cut after its last "?"); 0 when it names none.
int32_t GetTextCommandNumber(const ulmo::VString& inPath);
int32_t GetTextCommandNumberAtLevel(const ulmo::VString& inPath, int32_t inLevels);
