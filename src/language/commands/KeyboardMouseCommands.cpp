// The keyboard and the mouse from the language: the modifier keys down (543 to 547, 562, 563),
// the mouse's place and buttons (468), the press a form's event handles (1332, 712, 713),
// clicks, keys and events posted to a process as the user would make them (466, 465, 467),
// the cursor (469) and the colour picker (956).

#include "language/commands/PostedEvents.h"

#include "language/commands/CommandBodies.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include "platform/panes/VColorPanel.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace ulmo;

namespace {

// The form events whose click count stands for a missing press.
constexpr int32_t kFormEventClick = 4;
constexpr int32_t kFormEventDoubleClick = 13;

// Sixtieths of a second between the two presses of a double click, as the form windows count.
constexpr sLONG8 kDoubleClickTicks = 30;

// Event kinds of 467.
constexpr int32_t kPostMouseDown = 1;
constexpr int32_t kPostMouseUp = 2;
constexpr int32_t kPostKeyDown = 3;
constexpr int32_t kPostKeyUp = 4;
constexpr int32_t kPostAutoKey = 5;

// The language's modifier bits and the keys they name.
struct ModifierRow {
	int32_t fLanguage;
	uint32_t fKey;
};
constexpr ModifierRow kModifierRows[] = {
	{ 256, kCommandKey },
	{ 512, kShiftKey },
	{ 1024, kCapsLockKey },
	{ 2048, kAltKey },
};

uint32_t KeyModifiersOf(int32_t inLanguage)
{
	uint32_t keys = 0;
	for (const ModifierRow& row : kModifierRows)
		if ((inLanguage & row.fLanguage) != 0)
			keys |= row.fKey;
	return keys;
}

// Character codes posted as keys without a character; any other code types its character.
// Enter has no key of its own here: it is Return.
struct KeyCodeRow {
	int32_t fCharacter;
	uint32_t fKey;
};
constexpr KeyCodeRow kKeyCodeRows[] = {
	{ 1, kKeyHome },
	{ 3, 13 },
	{ 4, kKeyEnd },
	{ 5, kKeyHelp },
	{ 8, 8 },
	{ 9, 9 },
	{ 11, kKeyPageUp },
	{ 12, kKeyPageDown },
	{ 13, 13 },
	{ 27, 27 },
	{ 28, kKeyLeftArrow },
	{ 29, kKeyRightArrow },
	{ 30, kKeyUpArrow },
	{ 31, kKeyDownArrow },
	{ 127, 127 },
	{ -122, kFirstFunctionKey + 0 },
	{ -120, kFirstFunctionKey + 1 },
	{ -99, kFirstFunctionKey + 2 },
	{ -118, kFirstFunctionKey + 3 },
	{ -96, kFirstFunctionKey + 4 },
	{ -97, kFirstFunctionKey + 5 },
	{ -98, kFirstFunctionKey + 6 },
	{ -100, kFirstFunctionKey + 7 },
	{ -101, kFirstFunctionKey + 8 },
	{ -109, kFirstFunctionKey + 9 },
	{ -103, kFirstFunctionKey + 10 },
	{ -111, kFirstFunctionKey + 11 },
	{ -105, kFirstFunctionKey + 12 },
	{ -107, kFirstFunctionKey + 13 },
	{ -113, kFirstFunctionKey + 14 },
};

// The window server's key of a character code; false for a code that types nothing (0, a
// surrogate, past 65535; outside Unicode mode past 255, a byte of the Mac character set).
bool PaneKeyOfCharacter(int32_t inCode, bool inUnicode, uint32_t& outKey)
{
	const auto row = std::find_if(std::begin(kKeyCodeRows), std::end(kKeyCodeRows), [inCode](const KeyCodeRow& inRow) { return inRow.fCharacter == inCode; });
	if (row != std::end(kKeyCodeRows)) {
		outKey = row->fKey;
		return true;
	}
	if (inUnicode) {
		if (inCode < 1 || inCode > 0xFFFF || (inCode >= 0xD800 && inCode < 0xE000))
			return false;
		outKey = uint32_t(inCode);
		return true;
	}
	if (inCode < 1 || inCode > 255)
		return false;
	const uint8_t byte = uint8_t(inCode);
	VString character;
	if (!character.FromBlock(&byte, 1, VTC_MacOSAnsi) || character.GetLength() != 1)
		return false;
	outKey = character.GetUniChar(1);
	return true;
}

// Front to back, the first visible window of the process (with inFormOnly, one showing a form).
VWindow* FrontWindowOfProcess(sLONG inProcess, bool inFormOnly)
{
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if (window->IsVisible() && GetWindowProcess(window) == inProcess && (!inFormOnly || GetWindowFormRecord(window)))
			return window;
	return nullptr;
}

void PostInputToProcess(sLONG inProcess, const VPaneEvent& inInput)
{
	VQzEvent event = MakeInputEvent(inInput);
	event.fProcess = inProcess;
	event.fRouteByWindow = false;
	ProcessEventsSlot().Get().PostEventToProcess(inProcess, event);
}

VPaneEvent MakeMouseEvent(OsType inType, const VPoint& inWhere, sLONG inClickCount)
{
	VPaneEvent event{ inType, inWhere, 0, VMouseButton::kLeft };
	event.fTime = VWindowMgr::GetTime();
	event.fClickCount = inClickCount;
	return event;
}

// A key down or up of the character code; false when the code types nothing.
bool MakeKeyEvent(int32_t inCode, int32_t inModifiers, bool inUnicode, bool inDown, VPaneEvent& outEvent)
{
	uint32_t key = 0;
	if (!PaneKeyOfCharacter(inCode, inUnicode, key))
		return false;
	outEvent = VPaneEvent{ inDown ? kKeyDownEvent : kKeyUpEvent, VWindowMgr::Get().GetMouseLocation(), KeyModifiersOf(inModifiers) };
	outEvent.fKey = key;
	outEvent.fTime = VWindowMgr::GetTime();
	return true;
}

// The process keys go to when none is named: the one taking every event, else that of the
// window with the keyboard focus, else the caller.
sLONG KeyTargetProcess()
{
	if (const sLONG owner = EventOwnerProcess.load(); owner >= 0)
		return owner;
	if (VWindow* focused = GetFocusedManagedWindow(); focused && GetWindowProcess(focused) >= 0)
		return GetWindowProcess(focused);
	return CurrentProcessNumber.load();
}

// --- Modifier keys

void IsShiftDown(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, VEventMgr::IsShiftKeyDown()); }

void IsControlDown(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, VEventMgr::IsControlKeyDown()); }

void IsAltDown(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, VEventMgr::IsAlternateKeyDown()); }

void IsCapsLockDown(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, VEventMgr::IsCapsLockKeyDown()); }

// 544: the second control key of other keyboards, never down here.
void AnswerFalse(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, false); }

// 470: kept for old code, always 1.
void AnswerOne(CommandCallBlock& ioBlock) { SetResultLong(ioBlock, 1); }

// --- The mouse

// 468: the point in the coordinates of the caller's form window (global with "*" or without
// a form), and the buttons: 1 left, 2 right, 3 both.
void GetMouseState(CommandCallBlock& ioBlock)
{
	const VWindowMgr& server = VWindowMgr::Get();
	VPoint where = server.GetMouseLocation();
	if (!IsParamStar(ioBlock, 4))
		if (const VWindow* window = FrontWindowOfProcess(CurrentProcessNumber.load(), true))
			where = window->GlobalToLocal(where);
	const int32_t buttons = (server.IsButtonDown(VMouseButton::kLeft) ? 1 : 0) | (server.IsButtonDown(VMouseButton::kRight) ? 2 : 0);
	SetParamReal(ioBlock, 1, where.fX);
	SetParamReal(ioBlock, 2, where.fY);
	SetParamLong(ioBlock, 3, buttons);
}

bool GetHandledMouseEvent(CommandCallBlock& ioBlock, VMouseEvent& outEvent)
{
	return FrameEntryContextsSlot().Get().GetEntryMouseEvent(GetCommandContext(ioBlock), outEvent);
}

// 1332: the press's click count; without one, 2 during onDoubleClick, 1 during onClick, else 0.
void GetClickCount(CommandCallBlock& ioBlock)
{
	VMouseEvent press;
	if (GetHandledMouseEvent(ioBlock, press)) {
		SetResultLong(ioBlock, press.fClickCount);
		return;
	}
	const int32_t formEvent = FrameEntryContextsSlot().Get().GetEntryFormEvent(GetCommandContext(ioBlock));
	SetResultLong(ioBlock, formEvent == kFormEventDoubleClick ? 2 : formEvent == kFormEventClick ? 1 : 0);
}

// 712 and 713: a press of the right button, which is what asks for a contextual menu here.
bool IsRightButtonPress(CommandCallBlock& ioBlock)
{
	VMouseEvent press;
	return GetHandledMouseEvent(ioBlock, press) && press.fButton == VMouseButton::kRight;
}

void IsRightClick(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, IsRightButtonPress(ioBlock)); }

void IsContextualClick(CommandCallBlock& ioBlock) { SetResultBoolean(ioBlock, IsRightButtonPress(ioBlock)); }

// --- Posting

// The last click 466 posted, process-wide: a second one at its point within the double-click
// time is a double click, after which the next starts again.
struct PostedClick {
	sLONG8 fTime = 0;
	VPoint fWhere;
};
std::mutex sPostedClickLock;
PostedClick sPostedClick;

sLONG NextClickCount(const VPoint& inWhere, sLONG8 inTime)
{
	std::lock_guard<std::mutex> lock(sPostedClickLock);
	const sLONG8 elapsed = inTime - sPostedClick.fTime;
	const bool isDouble = sPostedClick.fTime != 0 && elapsed >= 0 && elapsed <= kDoubleClickTicks * 1000 / 60 && inWhere == sPostedClick.fWhere;
	sPostedClick.fTime = isDouble ? 0 : inTime;
	sPostedClick.fWhere = inWhere;
	return isDouble ? 2 : 1;
}

// 466: x; y; then "*" (screen coordinates) or a process number (form coordinates); with four
// parameters the process and screen coordinates. Nothing is posted where another window lies
// over the point.
void PostClick(CommandCallBlock& ioBlock)
{
	const double x = GetParamReal(ioBlock, 1);
	const double y = GetParamReal(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	bool global = ioBlock.count >= 4;
	sLONG process = -1;
	if (ioBlock.count >= 3) {
		if (IsParamStar(ioBlock, 3))
			global = true;
		else
			process = GetParamLong(ioBlock, 3);
	}
	if (HasPendingLanguageError(ioBlock))
		return;
	VWindowMgr& server = VWindowMgr::Get();
	VPoint where{ x, y };
	if (global) {
		const VWindow* hit = server.FindWindowByHit(where);
		if (!hit || (process >= 0 && GetWindowProcess(hit) != process))
			return;
		if (process < 0)
			process = GetWindowProcess(hit);
	} else {
		if (process < 0)
			process = CurrentProcessNumber.load();
		const VWindow* window = FrontWindowOfProcess(process, process == CurrentProcessNumber.load());
		if (!window)
			return;
		where = { x + window->GetContentRect().fLeft, y + window->GetContentRect().fTop };
		if (server.FindWindowByHit(where) != window)
			return;
	}
	if (process < 0)
		return;
	// The press and its release: the objects of a form take a click as it ends.
	const sLONG clicks = NextClickCount(where, VWindowMgr::GetTime());
	PostInputToProcess(process, MakeMouseEvent(kMouseDownEvent, where, clicks));
	PostInputToProcess(process, MakeMouseEvent(kMouseUpEvent, where, clicks));
}

// 465: character code; modifiers; process (0 or none: where keys go).
void PostKey(CommandCallBlock& ioBlock)
{
	const int32_t code = GetParamLong(ioBlock, 1);
	int32_t modifiers = 0;
	int32_t process = 0;
	(void)GetOptionalParamLong(ioBlock, 2, modifiers);
	(void)GetOptionalParamLong(ioBlock, 3, process);
	if (HasPendingLanguageError(ioBlock))
		return;
	VPaneEvent key;
	if (!MakeKeyEvent(code, modifiers, IsCommandUnicodeMode(ioBlock), true, key))
		return;
	PostInputToProcess(process != 0 ? process : KeyTargetProcess(), key);
}

// 467: kind; message (a key's character code); when (unused); x; y; modifiers; process.
void PostEventCommand(CommandCallBlock& ioBlock)
{
	const int32_t kind = GetParamLong(ioBlock, 1);
	const int32_t message = GetParamLong(ioBlock, 2);
	const VPoint where{ GetParamReal(ioBlock, 4), GetParamReal(ioBlock, 5) };
	int32_t modifiers = 0;
	int32_t process = 0;
	(void)GetOptionalParamLong(ioBlock, 6, modifiers);
	(void)GetOptionalParamLong(ioBlock, 7, process);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)PostLanguageEvent(kind, message, where, modifiers, process, IsCommandUnicodeMode(ioBlock));
}

// 469: the cursor of the number (0 when absent) over the window under the mouse.
void SetCursorCommand(CommandCallBlock& ioBlock)
{
	int32_t number = 0;
	(void)GetOptionalParamLong(ioBlock, 1, number);
	if (HasPendingLanguageError(ioBlock))
		return;
	VWindowMgr& server = VWindowMgr::Get();
	SetCursorOverWindow(CursorOfNumber(number), server.FindWindowByHit(server.GetMouseLocation()));
}

// --- The colour picker

// The swatches: the six levels of each primary, every mix of them.
std::vector<VColor> PickerPalette()
{
	std::vector<VColor> palette;
	for (int red = 0; red < 6; ++red)
		for (int green = 0; green < 6; ++green)
			for (int blue = 0; blue < 6; ++blue)
				palette.push_back(VColor::FromRGB(uLONG((red * 51) << 16 | (green * 51) << 8 | blue * 51), 255));
	return palette;
}

// 956: colour (0x00RRGGBB); message. The colour chosen and OK 1, or -1 and OK 0; a run no one
// can answer cancels.
void SelectColor(CommandCallBlock& ioBlock)
{
	int32_t start = 0;
	(void)GetOptionalParamLong(ioBlock, 1, start);
	if (HasPendingLanguageError(ioBlock))
		return;
	VColor chosen;
	bool accepted = false;
	VColorPanel& panel = VColorPanel::Get();
	if (StandardDialogsSlot().IsInstalled() && !panel.IsVisible()) {
		panel.SetPalette(PickerPalette());
		const VRect screen = VWindowMgr::Get().GetScreens().empty() ? VRect() : VWindowMgr::Get().GetScreens().front();
		const VPoint where{ screen.fLeft + screen.GetWidth() / 3, screen.fTop + screen.GetHeight() / 3 };
		accepted = panel.RunModal(VColor::FromRGB(uLONG(start) & 0xFFFFFF, 255), where, nullptr, chosen);
	}
	SetResultLong(ioBlock, accepted ? int32_t(uLONG(chosen.fRed) << 16 | uLONG(chosen.fGreen) << 8 | chosen.fBlue) : -1);
	SetSuccessFlag(ioBlock, accepted ? 1 : 0);
}

} // namespace

bool PostLanguageEvent(int32_t inKind, int32_t inMessage, const VPoint& inWhere, int32_t inModifiers, sLONG inProcess, bool inUnicode)
{
	VPaneEvent event;
	sLONG target = inProcess;
	switch (inKind) {
		case kPostMouseDown:
		case kPostMouseUp: {
			event = MakeMouseEvent(inKind == kPostMouseDown ? kMouseDownEvent : kMouseUpEvent, inWhere, 1);
			if (target == 0) {
				const VWindow* hit = VWindowMgr::Get().FindWindowByHit(inWhere);
				target = hit ? GetWindowProcess(hit) : -1;
			}
			break;
		}
		case kPostKeyDown:
		case kPostKeyUp:
		case kPostAutoKey:
			if (!MakeKeyEvent(inMessage, inModifiers, inUnicode, inKind != kPostKeyUp, event))
				return false;
			event.fAutoRepeat = inKind == kPostAutoKey;
			if (target == 0)
				target = KeyTargetProcess();
			break;
		default: return false;
	}
	if (target < 0)
		return false;
	PostInputToProcess(target, event);
	return true;
}

namespace {

const CommandRow kKeyboardMouseRows[] = {
	{ 543, &IsShiftDown, kCommandPreemptive | kCommandSideEffectFree },
	{ 544, &AnswerFalse, kCommandPreemptive | kCommandSideEffectFree },
	{ 545, &IsAltDown, kCommandPreemptive | kCommandSideEffectFree },
	{ 546, &IsControlDown, kCommandPreemptive | kCommandSideEffectFree },
	{ 547, &IsCapsLockDown, kCommandPreemptive | kCommandSideEffectFree },
	{ 562, &IsControlDown, kCommandPreemptive | kCommandSideEffectFree },
	{ 563, &IsAltDown, kCommandPreemptive | kCommandSideEffectFree },
	{ 468, &GetMouseState, 0 },
	{ 1332, &GetClickCount, 0 },
	{ 712, &IsRightClick, 0 },
	{ 713, &IsContextualClick, 0 },
	{ 466, &PostClick, 0 },
	{ 465, &PostKey, 0 },
	{ 467, &PostEventCommand, 0 },
	{ 469, &SetCursorCommand, 0 },
	{ 470, &AnswerOne, kCommandSideEffectFree },
	{ 956, &SelectColor, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(KeyboardMouseCommands, kKeyboardMouseRows);
