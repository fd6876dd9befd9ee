// The open-window and close-window commands: 153 opens a plain window on the process's
// window stack (or brings its front window forward), 154 closes the front window or the
// window of a form the process shows; 213 and 450 set and read a window's title; 187 and 188
// measure the screen.

#include "forms/commands/WindowCommands.h"

#include "forms/context/FormWindowServices.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/VFrameEntryContexts.h"
#include "forms/entry/saisierec.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/windows/PendingWindowSettings.h"
#include "runtime/windows/WindowGeometry.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include "platform/panes/VDisplay.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstdlib>

using namespace ulmo;

LanguageWindowType DecodeLanguageWindowType(sLONG inType)
{
	LanguageWindowType result;
	sLONG type = inType;
	if (type < 0) {
		result.fNegative = true;
		type = -type;
	}
	result.fStyle = (type & 0x800) ? 24 : 8;
	type &= ~sLONG(0x800 | 0x1000);
	const struct {
		sLONG fBit;
		uint32_t fStyle;
	} kModifiers[] = { { 0x2000, 256 }, { 0x4000, 0x40 }, { 0x10000, 0x400 } };
	for (const auto& modifier : kModifiers)
		if (type & modifier.fBit) {
			result.fStyle += modifier.fStyle;
			type &= ~modifier.fBit;
		}
	if (type >= 1984 && type <= 1992)
		type -= 1264;
	const bool palette = type == 2 || type == 3 || (type >= 720 && type <= 735) || (type >= 1984 && type <= 1999);
	sLONG passed = type;
	sLONG kind = 1;
	switch (type) {
		case 1: kind = 4; break;
		case 5: kind = 4; result.fNegative = false; break;
		case 9: passed = 5; kind = 4; break;
		case 32: kind = 8; break;
		case 33: passed = 1; kind = 4; break;
		case 34: passed = 8; kind = 4; break;
		case 35: passed = 1; kind = 4; break;
		default: kind = palette && result.fNegative ? 2 : 1; break;
	}
	result.fDefinitionCode = int16_t(std::clamp<sLONG>(passed, -32768, 32767));
	result.fKind = kind;
	result.fStyle |= 2; // no parent window
	return result;
}

void ApplyPendingWindowSettings(MacRect& ioRect, VString& ioTitle, const VPendingWindowSettings& inPending)
{
	if (ioTitle.IsEmpty())
		ioTitle = inPending.fTitle;
	if (!IsMacRectEmpty(ioRect))
		return;
	ioRect.fRight = std::max(ioRect.fRight, ioRect.fLeft);
	ioRect.fBottom = std::max(ioRect.fBottom, ioRect.fTop);
	const auto edge = [](int16_t inStart, sLONG inSize) { return int16_t(std::clamp<sLONG>(inStart + inSize, -32768, 32767)); };
	if (inPending.fWidth >= 0)
		ioRect.fRight = edge(ioRect.fLeft, inPending.fWidth);
	if (inPending.fHeight >= 0)
		ioRect.fBottom = edge(ioRect.fTop, inPending.fHeight);
}

namespace {

bool IsGivenWindowParam(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= inBlock.count && inBlock.params && inBlock.params[inNumber - 1];
}

// 153: without parameters the front window of the stack comes forward; else a new window of
// the rectangle, type, title and close-box method. Its reference (0 for none).
void WindowOpen(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VWindowStack* stack = context ? context->GetWindowStack() : nullptr;
	if (!IsGivenWindowParam(ioBlock, 1)) {
		VWindow* front = stack ? stack->GetFrontWindow() : nullptr;
		if (front)
			BringWindowToFront(front);
		SetResultWindowReference(ioBlock, front);
		return;
	}
	MacRect rect;
	rect.fLeft = GetParamInteger(ioBlock, 1);
	rect.fTop = GetParamInteger(ioBlock, 2);
	rect.fRight = GetParamInteger(ioBlock, 3);
	rect.fBottom = GetParamInteger(ioBlock, 4);
	if (context && context->GetLanguageErrorCode() != 0)
		return; // a coordinate beyond 16 bits raised 53
	int32_t type = 1;
	(void)GetOptionalParamLong(ioBlock, 5, type);
	VString title, closeMethod;
	(void)GetParamStringIfText(ioBlock, 6, title);
	(void)GetParamStringIfText(ioBlock, 7, closeMethod);
	ApplyPendingWindowSettings(rect, title, PendingWindowSettings());
	const LanguageWindowType decoded = DecodeLanguageWindowType(type);
	const sLONG reference = FormWindowOpenerSlot().Get().OpenLanguageWindow(context, rect, decoded.fDefinitionCode, decoded.fKind, decoded.fKind == 2, decoded.fStyle, title, closeMethod);
	SetResultLong(ioBlock, reference);
}

// 154: the front window of the stack closes; with a reference, the window of a form the
// process shows (the form ending first) or else the front window when it is that one; any
// other window raises 69.
void WindowClose(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VWindowStack* stack = context ? context->GetWindowStack() : nullptr;
	if (!stack)
		return;
	const bool given = IsGivenWindowParam(ioBlock, 1);
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	if (!given) {
		if (!CloseEntryFormWindow(context, window))
			stack->CloseFrontWindow();
		return;
	}
	if (saisierec* entry = FindEntryFormOfWindow(reference); entry && CloseEntryFormWindow(context, entry->GetWindow()))
		return;
	if (window && window == stack->GetFrontWindow()) {
		stack->CloseFrontWindow();
		return;
	}
	RaiseCommandError(kErrorNotFrontWindow, ioBlock);
}

// 213: the window (the front one of the stack without a reference) takes the title, and the
// shell's lists of windows follow; no window, nothing.
void WindowTitleSet(CommandCallBlock& ioBlock)
{
	VString title;
	(void)GetParamString(ioBlock, 1, title);
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 2, reference);
	if (!window)
		return;
	window->SetTitle(title);
	WindowTitlesSlot().Get().WindowTitleChanged(GetWindowReference(window));
}

// 450: the window's title, empty for no window.
void WindowTitleGet(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	SetResultString(ioBlock, window ? window->GetTitle() : VString());
}

// 187 and 188: the main frame's content (restored when the frame is minimized; its menu bar
// strip is part of it), or with the star or without a frame the main screen.
VRect MeasuredScreenRect(CommandCallBlock& ioBlock)
{
	VRect rect;
	VWindow* frame = GetMDIClientWindow();
	if (!IsGivenWindowParam(ioBlock, 1) && frame && VWindowMgr::Get().IsWindow(frame)) {
		if (!frame->IsCollapsed() || !frame->GetRectProperty(kRestoreClientRectProperty, rect))
			rect = frame->GetContentRect();
		return rect;
	}
	(void)VDisplay::GetScreenRect(rect);
	return rect;
}

void ScreenWidth(CommandCallBlock& ioBlock) { SetResultReal(ioBlock, MeasuredScreenRect(ioBlock).GetWidth()); }
void ScreenHeight(CommandCallBlock& ioBlock) { SetResultReal(ioBlock, MeasuredScreenRect(ioBlock).GetHeight()); }

} // namespace

const CommandRow kWindowRows[] = {
	{ 153, &WindowOpen, 0 },
	{ 154, &WindowClose, 0 },
	{ 187, &ScreenWidth, kCommandSideEffectFree },
	{ 188, &ScreenHeight, kCommandSideEffectFree },
	{ 213, &WindowTitleSet, 0 },
	{ 450, &WindowTitleGet, kCommandSideEffectFree },
};

QZ_REGISTER_COMMAND_ROWS(WindowCommands, kWindowRows);
