// The screens and the coordinate systems: 437 counts the screens, 441 names the one with the
// menu bar, 440 measures the menu bar, 438 gives a screen's rectangle, 439 and 537 read and
// set its colour depth, 1365 converts a point between the current form, the window of the
// data-entry context, the screen and the MDI frame.

#include "forms/context/VFormContext.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/VTreeMenuManager.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/panes/VDisplay.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

// The screen of the optional parameter N (numbered from 1; the main screen when absent).
size_t ScreenParam(CommandCallBlock& ioBlock, int32_t inNumber)
{
	int32_t screen = 0;
	if (!GetOptionalParamLong(ioBlock, inNumber, screen))
		return VDisplay::GetPrimaryScreenIndex();
	// 0 and negative numbers name no screen.
	return screen >= 1 ? size_t(screen - 1) : size_t(-1);
}

void ScreenCount(CommandCallBlock& ioBlock) { SetResultLong(ioBlock, int32_t(VDisplay::GetScreensCount())); }

void MenuBarScreen(CommandCallBlock& ioBlock) { SetResultLong(ioBlock, int32_t(VDisplay::GetPrimaryScreenIndex() + 1)); }

// The shown menu bar's height; 0 while it is hidden or without a menu manager.
sLONG ShownMenuBarHeight()
{
	const VTreeMenuManager* manager = GetTreeMenuManager();
	return manager ? manager->GetMenuBarHeight(nullptr) : 0;
}

void MenuBarHeight(CommandCallBlock& ioBlock) { SetResultLong(ioBlock, ShownMenuBarHeight()); }

// 438: left, top, right, bottom; nothing is written for a screen that does not exist.
void ScreenCoordinates(CommandCallBlock& ioBlock)
{
	VRect rect;
	if (!VDisplay::GetScreenRect(rect, ScreenParam(ioBlock, 5)))
		return;
	const double edges[] = { rect.fLeft, rect.fTop, rect.fRight, rect.fBottom };
	for (int32_t number = 1; number <= 4; ++number)
		SetParamLong(ioBlock, number, int32_t(edges[number - 1]));
}

// 439: the depth (0 when unknown) and 1 for colour above one bit, 0 for one bit, -1 unknown.
void ScreenDepthGet(CommandCallBlock& ioBlock)
{
	sLONG depth = 0;
	const bool known = VDisplay::GetScreenColorDepth(depth, ScreenParam(ioBlock, 3));
	SetParamLong(ioBlock, 1, known ? depth : 0);
	SetParamLong(ioBlock, 2, known ? (depth > 1 ? 1 : 0) : -1);
}

// 537: the colour parameter is read and not used; a depth the screen cannot show is ignored.
void ScreenDepthSet(CommandCallBlock& ioBlock)
{
	const int32_t depth = GetParamLong(ioBlock, 1);
	int32_t colour = 0;
	(void)GetOptionalParamLong(ioBlock, 2, colour);
	(void)VDisplay::SetScreenColorDepth(depth, ScreenParam(ioBlock, 3));
}

enum CoordinateSystem : int32_t { kFormSystem = 1, kEntryWindowSystem = 2, kScreenSystem = 3, kFrameSystem = 4 };

// What the conversions go through: the current form's context and the data-entry window.
struct CoordinateContexts {
	VFormContext* fForm = nullptr;
	VWindow* fWindow = nullptr;
	VWindow* fFrame = nullptr; // null for a single-window application

	bool Serves(int32_t inSystem) const
	{
		switch (inSystem) {
			case kFormSystem: return fForm && fWindow;
			case kEntryWindowSystem:
			case kScreenSystem:
			case kFrameSystem: return fWindow != nullptr;
			default: return false;
		}
	}
	// The MDI frame's origin in screen coordinates: its client area below the menu bar.
	VPoint FrameOrigin() const
	{
		if (!fFrame)
			return {};
		const VRect& client = fFrame->GetContentRect();
		return { client.fLeft, client.fTop + ShownMenuBarHeight() };
	}
	VPoint ToWindow(int32_t inSystem, VPoint inPoint) const
	{
		if (inSystem == kFormSystem) {
			const int16_t x = int16_t(std::clamp(inPoint.fX, -32768.0, 32766.0));
			const int16_t y = int16_t(std::clamp(inPoint.fY, -32768.0, 32766.0));
			const MacRect rect = fForm->ConvertRectToWindow({ y, x, int16_t(y + 1), int16_t(x + 1) });
			return { double(rect.fLeft), double(rect.fTop) };
		}
		if (inSystem == kEntryWindowSystem)
			return inPoint;
		if (inSystem == kFrameSystem)
			inPoint = { inPoint.fX + FrameOrigin().fX, inPoint.fY + FrameOrigin().fY };
		return fWindow->GlobalToLocal(inPoint);
	}
	VPoint FromWindow(int32_t inSystem, VPoint inPoint) const
	{
		if (inSystem == kFormSystem) {
			int16_t x = int16_t(std::clamp(inPoint.fX, -32768.0, 32767.0));
			int16_t y = int16_t(std::clamp(inPoint.fY, -32768.0, 32767.0));
			fForm->ConvertPointFromWindow(x, y);
			return { double(x), double(y) };
		}
		if (inSystem == kEntryWindowSystem)
			return inPoint;
		const VRect& content = fWindow->GetContentRect();
		VPoint global{ inPoint.fX + content.fLeft, inPoint.fY + content.fTop };
		if (inSystem == kFrameSystem)
			global = { global.fX - FrameOrigin().fX, global.fY - FrameOrigin().fY };
		return global;
	}
};

// 1365: x and y rewritten from one system to the other; an unknown system, or one whose
// context is missing, raises 48 and leaves them.
void CoordinatesConvert(CommandCallBlock& ioBlock)
{
	const VPoint point{ double(GetParamLong(ioBlock, 1)), double(GetParamLong(ioBlock, 2)) };
	const int32_t from = GetParamLong(ioBlock, 3);
	const int32_t to = GetParamLong(ioBlock, 4);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	saisierec* entry = saisierec::GetRunningEntry(context);
	if (!entry)
		entry = GetModalEntry(context);
	CoordinateContexts contexts;
	if (entry) {
		contexts.fForm = entry->GetFormContext();
		contexts.fWindow = entry->GetWindow();
	}
	contexts.fFrame = GetMDIClientWindow();
	if (!contexts.Serves(from) || !contexts.Serves(to)) {
		RaiseCommandError(kErrorInvalidExpression, ioBlock);
		return;
	}
	const VPoint converted = contexts.FromWindow(to, contexts.ToWindow(from, point));
	SetParamLong(ioBlock, 1, int32_t(std::trunc(converted.fX)));
	SetParamLong(ioBlock, 2, int32_t(std::trunc(converted.fY)));
}

} // namespace

const CommandRow kScreenRows[] = {
	{ 437, &ScreenCount, kCommandSideEffectFree },
	{ 438, &ScreenCoordinates, 0 },
	{ 439, &ScreenDepthGet, 0 },
	{ 440, &MenuBarHeight, kCommandSideEffectFree },
	{ 441, &MenuBarScreen, kCommandSideEffectFree },
	{ 537, &ScreenDepthSet, 0 },
	{ 1365, &CoordinatesConvert, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ScreenCommands, kScreenRows);
