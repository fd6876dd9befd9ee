// Finding, measuring, placing, showing and hiding the application's windows: 827 the window
// of the data-entry context, 447, 448 and 442 the windows front to back, 449 the window under
// a point, 445 and 446 a window's kind and owner, 443 and 444 its content rectangle, 435 and
// 436 show and hide it, 453 and 454 maximize and restore it.

#include "forms/context/FormWindowServices.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/VFrameEntryContexts.h"
#include "forms/entry/saisierec.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource.h"
#include "language/values/VDataSource_array_link.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowGeometry.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/VWindow.h"

#include <vector>

using namespace ulmo;

namespace {

// The windows a search takes: visible ones with a state of a kind other than toolbar, not the
// tip, and floating ones only when asked.
bool IsSearchedWindow(const VWindow* inWindow, bool inWithFloating)
{
	if (!inWindow || !inWindow->IsVisible() || !GetWindowStateOfWindow(inWindow))
		return false;
	const sLONG kind = GetWindowKind(inWindow);
	if (kind == kToolbarWindowKind || inWindow == VToolTipsManager::Get().GetTipWindow())
		return false;
	return inWithFloating || kind != kFloatingWindowKind;
}

// The searched windows front to back, from the one after inAfter (the front one when null).
std::vector<VWindow*> SearchedWindows(bool inWithFloating, VWindow* inAfter = nullptr)
{
	std::vector<VWindow*> found;
	VWindowListIterator walk(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren, inAfter);
	// The walk starts past a window it would skip (a hidden one) by itself.
	if (inAfter && walk.Current() == inAfter)
		(void)walk.Next();
	for (VWindow* window = walk.Current(); window; window = walk.Next())
		if (IsSearchedWindow(window, inWithFloating))
			found.push_back(window);
	return found;
}

bool HasTrailingStar(const CommandCallBlock& inBlock, int32_t inNumber) { return inBlock.count >= inNumber && IsStarParam(inBlock, inNumber); }

saisierec* CommandEntry(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	saisierec* entry = saisierec::GetRunningEntry(context);
	return entry ? entry : GetModalEntry(context);
}

void FormWindowCurrent(CommandCallBlock& ioBlock)
{
	saisierec* entry = CommandEntry(ioBlock);
	SetResultWindowReference(ioBlock, entry ? entry->GetWindow() : nullptr);
}

void WindowFrontmost(CommandCallBlock& ioBlock)
{
	const std::vector<VWindow*> windows = SearchedWindows(HasTrailingStar(ioBlock, 1));
	SetResultWindowReference(ioBlock, windows.empty() ? nullptr : windows.front());
}

// 448: a reference of no window answers 0.
void WindowNext(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	const std::vector<VWindow*> windows = window ? SearchedWindows(true, window) : std::vector<VWindow*>();
	SetResultWindowReference(ioBlock, windows.empty() ? nullptr : windows.front());
}

void WindowListGet(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, false), false);
	if (!source) {
		(void)ReportDataSourceError(ioBlock.frame, kDsNotWritable, lkLongArray);
		return;
	}
	VDataSource_array_link list(source.Get(), &ioBlock);
	if (!ResizeArrayChecked(list, &ioBlock, 0, lkLongArray))
		return;
	for (VWindow* window : SearchedWindows(HasTrailingStar(ioBlock, 2)))
		if (const sLONG reference = GetWindowReference(window))
			(void)list.AppendNumber(reference);
	if (const int32_t code = list.Flush())
		(void)ReportDataSourceError(ioBlock.frame, code, lkLongArray);
}

// 449: the window under the global point and 3 in the area, or 0 and 0.
void WindowAtPoint(CommandCallBlock& ioBlock)
{
	const VPoint point{ double(GetParamLong(ioBlock, 1)), double(GetParamLong(ioBlock, 2)) };
	const sLONG reference = GetWindowReference(VWindowMgr::Get().FindWindowByHit(point));
	SetParamLong(ioBlock, 3, reference != 0 ? 3 : 0);
	SetResultLong(ioBlock, reference);
}

// 445: 8 for a document, 14 floating or toolbar, 9 modal or document-like, 0 otherwise.
void WindowKindGet(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	int32_t code = 0;
	switch (window ? GetWindowKind(window) : 0) {
		case kDocumentWindowKind: code = 8; break;
		case kFloatingWindowKind:
		case kToolbarWindowKind: code = 14; break;
		case kModalWindowKind:
		case kDocumentLikeWindowKind:
		case kActivatableDocumentLikeWindowKind: code = 9; break;
		default: break;
	}
	SetResultLong(ioBlock, code);
}

// 446: 0 for no window or one no living process owns.
void WindowOwnerProcess(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	const sLONG process = window ? GetWindowProcess(window) : 0;
	SetResultLong(ioBlock, process > 0 ? process : 0);
}

// The language's coordinates of a server window's point: inside the MDI client, its content's.
VPoint LanguageOrigin(const VWindow* inWindow)
{
	const VWindow* client = GetMDIClientWindow();
	if (!client || client == inWindow || !inWindow->IsDescendantOf(client))
		return {};
	return { client->GetContentRect().fLeft, client->GetContentRect().fTop };
}

// The content rectangle a window has when not collapsed, in the language's coordinates.
VRect LanguageContentRect(const VWindow* inWindow)
{
	VRect content = inWindow->GetContentRect();
	if (inWindow->IsCollapsed())
		(void)inWindow->GetRectProperty(kRestoreClientRectProperty, content);
	const VPoint origin = LanguageOrigin(inWindow);
	return content.Offset(-origin.fX, -origin.fY);
}

// 443: -1 names the MDI frame, whose content is answered; no window, four zeros.
void WindowRectangleGet(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 5, reference);
	VRect rect;
	if (reference == -1 && GetMDIClientWindow())
		rect = GetMDIClientWindow()->GetContentRect();
	else if (window)
		rect = LanguageContentRect(window);
	const double edges[] = { rect.fLeft, rect.fTop, rect.fRight, rect.fBottom };
	for (int32_t number = 1; number <= 4; ++number)
		SetParamLong(ioBlock, number, int32_t(edges[number - 1]));
}

// 444: the window's content takes the rectangle (16-bit edges); a star last leaves the window
// where it is in the order. A rectangle whose right is left of its left (or bottom above its
// top) raises 53 and changes nothing. A window that never activates is hidden while it
// changes and shown in front after. A form in the window follows its new size.
void WindowRectangleSet(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 5, reference);
	if (!window)
		return;
	const int16_t left = GetParamInteger(ioBlock, 1);
	const int16_t top = GetParamInteger(ioBlock, 2);
	const int16_t right = GetParamInteger(ioBlock, 3);
	const int16_t bottom = GetParamInteger(ioBlock, 4);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (right < left || bottom < top) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		return;
	}
	const bool keepOrder = HasTrailingStar(ioBlock, ioBlock.count) && ioBlock.count >= 6;
	const VRect current = LanguageContentRect(window);
	const bool moves = left != current.fLeft || top != current.fTop;
	const bool sizes = right - left != current.GetWidth() || bottom - top != current.GetHeight();
	const bool hides = (moves || sizes) && window->IsVisible() && GetWindowKind(window) == kNeverActiveWindowKind;
	if (hides)
		HideWindowAndUpdate(window);
	else if (!keepOrder)
		BringWindowToFront(window);
	if (moves) {
		const VPoint origin = LanguageOrigin(window);
		MoveWindow(window, left + origin.fX, top + origin.fY, false);
	}
	if (sizes)
		ResizeWindow(window, right - left, bottom - top, true);
	if (hides) {
		ShowWindow(window);
		BringWindowToFront(window);
	}
	if (saisierec* entry = sizes ? FindEntryFormOfWindow(GetWindowReference(window)) : nullptr)
		(void)entry->AdaptToWindowSize(true);
}

// 435: a window that never activates becomes the exclusive one.
void WindowShow(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	if (!window)
		return;
	ShowWindow(window);
	if (GetWindowKind(window) == kNeverActiveWindowKind)
		SetExclusiveWindow(window);
}

void WindowHide(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	if (VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference))
		HideWindowAndUpdate(window);
}

// 453: within the limits of the form the window shows; a maximized window stays as it is.
void WindowMaximize(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	if (!window || IsWindowMaximized(window))
		return;
	VRefPtr<VValueBag> limits(new VValueBag, false);
	(void)MaximizeWithinFormLimits(window, GetFormSizeLimits(window, limits.Get()) ? limits.Get() : nullptr);
}

void WindowRestore(CommandCallBlock& ioBlock)
{
	int32_t reference = 0;
	VWindow* window = GetParamWindowOrFront(ioBlock, 1, reference);
	if (window && IsWindowMaximized(window))
		(void)RestoreFormWindow(window);
}

} // namespace

const CommandRow kWindowListRows[] = {
	{ 435, &WindowShow, 0 },
	{ 436, &WindowHide, 0 },
	{ 442, &WindowListGet, 0 },
	{ 443, &WindowRectangleGet, 0 },
	{ 444, &WindowRectangleSet, 0 },
	{ 445, &WindowKindGet, kCommandSideEffectFree },
	{ 446, &WindowOwnerProcess, kCommandSideEffectFree },
	{ 447, &WindowFrontmost, kCommandSideEffectFree },
	{ 448, &WindowNext, 0 },
	{ 449, &WindowAtPoint, kCommandSideEffectFree },
	{ 453, &WindowMaximize, 0 },
	{ 454, &WindowRestore, 0 },
	{ 827, &FormWindowCurrent, 0 },
};

QZ_REGISTER_COMMAND_ROWS(WindowListCommands, kWindowListRows);
