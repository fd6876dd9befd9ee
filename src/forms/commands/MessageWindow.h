#pragma once

// The message window of a process: the data-entry context of the front window of its window
// stack takes the plain text its methods write, as a simple terminal (a cursor that advances,
// wraps at the right edge and scrolls at the bottom), in the font of the general preferences.
// A window that holds no form takes a context of its own, loaded with a generated form of one
// zone. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VRect.h"

class saisierec;
class VDBLanguageContext;
class VQzDatabase;
struct VFormInfo;
namespace ulmo {
class VGraphicContext;
class VWindow;
} // namespace ulmo

// The text state of one message window, kept by its data-entry context.
class VMessageDialogInfo : public ulmo::IRefCountable {
public:
	// The font's measures: the width of "m", the line height and the ascent (whole points, so
	// that lines scroll by whole rows of pixels).
	explicit VMessageDialogInfo(const ulmo::VFont& inFont);

	const ulmo::VFont& GetFont() const { return fFont; }
	float GetCharacterWidth() const { return fCharacterWidth; }
	float GetLineHeight() const { return fLineHeight; }
	float GetAscent() const { return fAscent; }
	// From the top-left corner of the window's content.
	ulmo::VPoint GetCursor() const { return { double(fCursorX), double(fCursorY) }; }
	void SetCursor(float inX, float inY)
	{
		fCursorX = inX;
		fCursorY = inY;
	}

private:
	~VMessageDialogInfo() override = default;

	ulmo::VFont fFont;
	float fCharacterWidth = 0;
	float fLineHeight = 0;
	float fAscent = 0;
	float fCursorX = 0;
	float fCursorY = 0;
};

// "font_name" and "font_size" under "com.qz/general/font" of the database's settings; the
// standard font's family and 12 points when unset. The selector is 0 (the general font).
ulmo::VFont RetainGeneralPrefsFont(VQzDatabase* inDatabase, int32_t inSelector);

// The generated form of the message windows: two pages, one hidden variable object "zone"
// of 400 by 400 points at (0, 0). Made once for the process's life; null when it cannot be.
const VFormInfo* GetMessageZoneForm();

// The data-entry context that takes the messages of the process: the front window's (a form
// running there, when it is no message window, gives way to the entry context the frame runs
// for), shown when hidden. A front window without a context takes a message context; with no
// window on the stack a message window opens on it. Null when none can be had.
saisierec* GetMessageWindowContext(VDBLanguageContext* inContext);

// The context's text state, made at the first need from the general font of the context's
// database.
VMessageDialogInfo* GetMessageDialogInfo(saisierec& ioEntry);

// The cursor to the start of the next line; past the bottom the content scrolls up by one
// line height and the bottom line is cleared to white.
void ScrollMessageLine(VMessageDialogInfo& ioInfo, ulmo::VWindow& ioWindow);

// The text written into the context's window: into the message box while the process's stack
// holds at most one window, else at the cursor (wrapping character by character, a carriage
// return ending a line, scrolling at the bottom).
void WriteMessage(saisierec& ioEntry, size_t inStackWindows, const ulmo::VString& inText);
// The cursor home and the content repainted (white with two windows or more on the stack).
void EraseMessageWindow(saisierec& ioEntry, size_t inStackWindows);
// The cursor on the character grid (negative values are 0), held inside the content.
void MoveMessageCursor(saisierec& ioEntry, float inColumn, float inRow);
