// Windows for plug-ins, by their emulation records (in `handle`): the process that owns a
// window (90) and a new owner for one (92), the active window (420), a window activated,
// brought to the front, shown, hidden, moved, resized and sized by the user (421, 684, 688, 689,
// 691, 692, 682); the
// title and redraw of a form's window (66, 68), the plug-in's own windows made and closed
// (379, 690), native handles (161, 719), a process's next event (361), tips (305), the toolbar's
// state (178); and the user's alerts, confirmation and text request (248, 249, 250, 407) and
// the colour panel (699).

#include "plugins/entry/InlineString.h"
#include "plugins/selectors/SelectorSupport.h"

#include "language/context/VDBLanguageContext.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/entry/VFrameEntryContexts.h"
#include "forms/entry/saisierec.h"
#include "resources/MacGeometry.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/events/MacEventRecords.h"
#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/text/MacText.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include "platform/base/VSystem.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>

using namespace ulmo;

saisierec* FormEntryOfWindow(VWindow* inWindow)
{
	if (!inWindow)
		return nullptr;
	if (saisierec* entry = FindEntryFormOfWindow(GetWindowReference(inWindow)))
		return entry;
	const DialQzRec* record = GetDialogRecordOfWindow(inWindow);
	return record ? GetRunningDialogEntry(record) : nullptr;
}

namespace {

// 90: the window of the record in `handle`, or without one the front window (`long2` 0) or
// the front document window (1); its record into `handle` (null for none) and its process into
// `long1` (-1 for none).
void GetWindowOwner(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VWindow* window = nullptr;
	if (block.handle)
		window = MakeWindowFromMacWindow(static_cast<const WindowRecord*>(block.handle));
	else if (block.long2 == 0)
		window = GetFrontManagedWindow(false);
	else if (block.long2 == 1)
		window = GetFrontDocumentWindow();
	block.handle = window ? GetMacWindowOfWindow(window) : nullptr;
	block.long1 = window ? GetWindowProcess(window) : -1;
}

// 92: process `long1` becomes the owner of the window of the record in `handle`.
void SetWindowProcessForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (VWindow* window = block.handle ? MakeWindowFromMacWindow(static_cast<const WindowRecord*>(block.handle)) : nullptr)
		(void)SetWindowProcess(window, block.long1);
}

VWindow* WindowOfBlock(const ClassicParamBlock& inBlock)
{
	return inBlock.handle ? MakeWindowFromMacWindow(static_cast<const WindowRecord*>(inBlock.handle)) : nullptr;
}

// The operation on the window of the record in `handle`; nothing for none.
template <class Operation>
void OnBlockWindow(PluginCall& ioCall, Operation inOperation)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (VWindow* window = WindowOfBlock(block))
		inOperation(window, block);
}

// 420: the record of the active window into `handle`; null for none.
void GetActiveWindow(PluginCall& ioCall)
{
	VWindow* window = GetActiveManagedWindow();
	ioCall.Classic().handle = window ? GetMacWindowOfWindow(window) : nullptr;
}

void ActivatePluginWindow(PluginCall& ioCall)
{
	OnBlockWindow(ioCall, [](VWindow* inWindow, ClassicParamBlock&) { (void)ActivateWindow(inWindow, true); });
}

void BringPluginWindowToFront(PluginCall& ioCall)
{
	OnBlockWindow(ioCall, [](VWindow* inWindow, ClassicParamBlock&) { BringWindowToFront(inWindow); });
}

void ShowPluginWindow(PluginCall& ioCall)
{
	OnBlockWindow(ioCall, [](VWindow* inWindow, ClassicParamBlock&) { ShowWindow(inWindow); });
}

void HidePluginWindow(PluginCall& ioCall)
{
	OnBlockWindow(ioCall, [](VWindow* inWindow, ClassicParamBlock&) { HideWindowAndUpdate(inWindow); });
}

// 691: the content's top left to the global point (C+0, C+2); `byte1` also brings it to the
// front.
void MovePluginWindow(PluginCall& ioCall)
{
	OnBlockWindow(ioCall, [](VWindow* inWindow, ClassicParamBlock& ioBlock) { MoveWindow(inWindow, ioBlock.tableNumber, ioBlock.fieldNumber, ioBlock.byte1 != 0); });
}

// 692: the content C+0 wide and C+2 high; `byte1` is the update flag.
void ResizePluginWindow(PluginCall& ioCall)
{
	OnBlockWindow(ioCall, [](VWindow* inWindow, ClassicParamBlock& ioBlock) { ResizeWindow(inWindow, ioBlock.tableNumber, ioBlock.fieldNumber, ioBlock.byte1 != 0); });
}

// The mouse from a press to its release while the window's size follows it: where it went. Draws
// and close requests go on to the window server's sink; other input waits.
class GrowTracker : public IPaneEventSink {
public:
	explicit GrowTracker(IPaneEventSink* inPrevious)
		: fPrevious(inPrevious)
	{}
	void PostPaneEvent(const VPaneEvent& inEvent) override
	{
		if (inEvent.fType == kMouseMovedEvent || inEvent.fType == kMouseUpEvent)
			fWhere = inEvent.fWhere;
		if (inEvent.fType == kMouseUpEvent)
			fDone = true;
		else if (fPrevious && (inEvent.fType == kUpdateEvent || inEvent.fType == kCloseRequestEvent))
			fPrevious->PostPaneEvent(inEvent);
	}

	IPaneEventSink* const fPrevious;
	std::optional<VPoint> fWhere;
	bool fDone = false;
};

constexpr sLONG kGrowWaitMilliseconds = 10;

// 682: the user sizes the window of the record in `handle` by dragging, the button held, from the
// global point of `long2` (vertical in its first 16 bits, horizontal in the next), within the Mac
// rectangle at `textHandle` (top and left the least height and width, bottom and right the most;
// none: 1 to 32767): at the release a size other than the content's is applied and given in
// `long5` (width in the low 16 bits, height in the high ones); else `long5` 0, the window as it
// was. No button held: 0 at once.
void GrowPluginWindow(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.long5 = 0;
	VWindow* window = WindowOfBlock(block);
	VWindowMgr& server = VWindowMgr::Get();
	if (!window || !server.IsButtonDown(VMouseButton::kLeft))
		return;
	int16_t start[2] = {};
	std::memcpy(start, &block.long2, sizeof start);
	int16_t limits[4] = { 1, 1, INT16_MAX, INT16_MAX };
	if (block.textHandle)
		std::memcpy(limits, block.textHandle, sizeof limits);
	const VRect content = window->GetContentRect();
	GrowTracker tracker(server.GetEventSink());
	server.SetEventSink(&tracker);
	while (!tracker.fDone && ModalLoopIdleSlot().Get().IdleModalLoop())
		if (!tracker.fDone)
			(void)server.WaitForInput(kGrowWaitMilliseconds);
	server.SetEventSink(tracker.fPrevious);
	if (!tracker.fWhere)
		return;
	const auto sized = [](double inSize, double inLeast, double inMost) { return sLONG(std::clamp(inSize, std::max(1.0, inLeast), std::max(std::max(1.0, inLeast), inMost))); };
	const sLONG width = sized(content.GetWidth() + tracker.fWhere->fX - start[1], limits[1], limits[3]);
	const sLONG height = sized(content.GetHeight() + tracker.fWhere->fY - start[0], limits[0], limits[2]);
	if (width == sLONG(content.GetWidth()) && height == sLONG(content.GetHeight()))
		return;
	ResizeWindow(window, width, height, true);
	block.long5 = sLONG((uLONG(uint16_t(height)) << 16) | uint16_t(width));
}

// The text of an alert or confirmation: uniText1, or from the classic entry the Pascal text
// at `textHandle`.
VString DialogText(const PluginCall& inCall)
{
	VString text;
	if (!inCall.fFromClassic)
		return GetUniText(inCall.Unicode().uniText1);
	if (const auto* pascal = static_cast<const uint8_t*>(inCall.Classic().textHandle))
		(void)CopyMacTextToString(pascal + 1, pascal[0], text);
	return text;
}

void ShowAlertText(PluginCall& ioCall)
{
	StandardDialogsSlot().Get().ShowAlertWithButtonTitle(DialogText(ioCall), VString());
}

// 250: `long2` 1 when the user confirmed, else 0.
void ShowConfirm(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.fFromClassic ? ioCall.Classic() : ioCall.Unicode().classic;
	block.long2 = StandardDialogsSlot().Get().ShowConfirmDialogWithTitles(DialogText(ioCall), VString(), VString()) ? 1 : 0;
}

// 248 through the classic entry: the alert of the Pascal text at `textHandle`. Through the
// Unicode entry 248 is the formula editor.
void ShowAlertTextClassic(PluginCall& ioCall)
{
	if (!ioCall.fFromClassic) {
		EditFormula(ioCall);
		return;
	}
	ShowAlertText(ioCall);
}

// --- Windows of the plug-in's own

// The windows 379 made, by record, with their native handles (a record freed and made again
// at the same address is another window). Main task only.
std::map<WindowRecord*, uintptr_t>& PluginWindows()
{
	static std::map<WindowRecord*, uintptr_t> sWindows;
	return sWindows;
}

// 379: a new visible window in front of all, its content the Mac rectangle (global) at
// `textHandle`, of the definition code `long2`, with a close box when `long3` is not 0, the
// reference value `long4`, titled uniText1 (the classic entry: `text`): its record into
// `handle`, null when none was made (no rectangle, an empty one).
void NewPluginWindow(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	const auto* bounds = static_cast<const MacRect*>(block.textHandle);
	block.handle = nullptr;
	if (!bounds)
		return;
	const MacRect rect = *bounds;
	if (IsMacRectEmpty(rect))
		return;
	WindowRecord* record = NewCWindow(ConvertMacRectToVRect(rect), GetUniText(unicode.uniText1), true, int16_t(block.long2), kInFrontOfAllWindows, block.long3 != 0, block.long4);
	if (const uintptr_t native = EmuGetNativeHandleOfWindow(record))
		PluginWindows()[record] = native;
	block.handle = record;
}

// 690: the window of the record in `handle` closed and its record freed, when a plug-in made
// it with 379; any other window (a form's, the language's) is left to its owner.
void DisposePluginWindow(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto* record = static_cast<WindowRecord*>(block.handle);
	auto& windows = PluginWindows();
	const auto found = windows.find(record);
	if (found == windows.end())
		return;
	const bool live = EmuGetNativeHandleOfWindow(record) == found->second;
	windows.erase(found);
	if (!live)
		return;
	MacDisposeWindow(record);
	block.handle = nullptr;
}

// The native handle of the application's main window (the frame of the MDI children); 0 in
// single-window mode.
intptr_t MainNativeWindow()
{
	VWindow* frame = GetMDIClientWindow();
	return frame ? intptr_t(frame->GetNativeHandle()) : 0;
}

// 161: the native handle of the window of the record in `handle` (of the front window when
// null; 0 for none) into `handle`, the main window's into `long1`.
void GetNativeWindow(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto* record = static_cast<WindowRecord*>(block.handle);
	if (!record)
		record = MacFrontWindow();
	block.handle = reinterpret_cast<void*>(EmuGetNativeHandleOfWindow(record));
	block.long1 = int32_t(MainNativeWindow());
}

// 719: the main window's native handle into `long1`; -1 without a window manager.
void GetMainWindow(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (!VQzWindowManager::GetApplicationManager()) {
		block.long1 = 0;
		block.error = -1;
		return;
	}
	block.long1 = int32_t(MainNativeWindow());
}

// --- The application's cursor kind

// 357: the cursor kind of `long1` (0 to 11) as the application's kind, with the feedback flag
// some kinds raise (the next window made shows that cursor over it); other values change
// nothing.
void SetPluginCursorKind(PluginCall& ioCall)
{
	struct KindRow {
		sLONG fKind;
		bool fFeedback;
	};
	static constexpr KindRow kKinds[] = { { 0, false }, { 1, false }, { 2, true }, { 4, false }, { 4, false }, { 4, false }, { 5, false }, { 3, false }, { 7, true }, { 8, false }, { 6, false }, { 9, false } };
	const int32_t given = ioCall.Classic().long1;
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	if (!manager || given < 0 || size_t(given) >= std::size(kKinds))
		return;
	manager->SetCursorKind(kKinds[given].fKind, kKinds[given].fFeedback);
}

// 134: the feedback flag up, the kind kept.
void RaiseFeedbackFlag(PluginCall&)
{
	if (VQzWindowManager* manager = VQzWindowManager::GetApplicationManager())
		manager->RaiseFeedbackFlag();
}

// --- Form windows

// The window of the emulation record in `handle`, else in `textHandle`, that shows a form;
// null for none.
VWindow* FormWindowOfBlock(const ClassicParamBlock& inBlock)
{
	for (const void* record : { inBlock.handle, inBlock.textHandle }) {
		VWindow* window = record ? MakeWindowFromMacWindow(static_cast<const WindowRecord*>(record)) : nullptr;
		if (window && (GetWindowFormRecord(window) || FormEntryOfWindow(window)))
			return window;
	}
	return nullptr;
}

// 66: the form window of the record in `handle` (else in `textHandle`) takes the title
// uniText1 (the classic entry: `text`; an empty one becomes " "), and the shell's lists of
// windows follow; `short1` 0.
void SetWindowTitle(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	block.short1 = 0;
	VWindow* window = FormWindowOfBlock(block);
	if (!window)
		return;
	VString title = GetUniText(unicode.uniText1);
	if (title.IsEmpty())
		title = " ";
	window->SetTitle(title);
	WindowTitlesSlot().Get().WindowTitleChanged(GetWindowReference(window));
}

// 68: the running form of the window of the record in `handle` is drawn again whole.
void RedrawFormWindow(PluginCall& ioCall)
{
	VWindow* window = FormWindowOfBlock(ioCall.Classic());
	saisierec* entry = window ? FormEntryOfWindow(window) : nullptr;
	if (!entry)
		return;
	entry->Invalidate();
	window->InvalidateContent();
}

// --- Events

constexpr size_t kEventRecordSize = 16;

// 361: the calling process's next event (`long2`: its number, or 0) as a 16-byte event record
// (kind, message, ticks, vertical and horizontal global point, modifiers) at `handle`: keys,
// clicks and the wheel; a zeroed record when none waits, for another kind of event, or for
// another process, whose events are its own to take.
void GetNextPluginEvent(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	auto* out = static_cast<uint8_t*>(block.handle);
	if (!out)
		return;
	std::memset(out, 0, kEventRecordSize);
	const sLONG caller = CurrentProcessNumber.load();
	if (block.long2 != 0 && block.long2 != caller)
		return;
	VQzEvent event;
	MacEventRecord record;
	if (!ProcessEventsSlot().Get().GetNextProcessEvent(0, event) || !FillFromToolkitEvent(event.fInput, uint32_t(VSystem::GetTickCount()), record))
		return;
	std::memcpy(out, &record.fWhat, 2);
	std::memcpy(out + 2, &record.fMessage, 4);
	std::memcpy(out + 6, &record.fWhen, 4);
	std::memcpy(out + 10, &record.fWhereV, 2);
	std::memcpy(out + 12, &record.fWhereH, 2);
	std::memcpy(out + 14, &record.fModifiers, 2);
}

VString PascalTextAt(const void* inText);

// --- Tips

constexpr int32_t kTipWhere = 0x57484552; // 'WHER'
constexpr int32_t kTipText = 0x54495053; // 'TIPS'

// 305: a tip over the Mac rectangle at `textHandle` (local to the window of the calling
// process's front window, else the front window): with `long2` 'WHER' its top left at the
// local point (`long3` horizontal, `long4` vertical), else placed by default. The text: the
// Unicode entry's uniString; the classic entry's Pascal `text` with `long5` 'TIPS', else its
// Pascal `name`. Without a rectangle nothing shows.
void ShowToolTip(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.fFromClassic ? ioCall.Classic() : ioCall.Unicode().classic;
	const auto* given = static_cast<const MacRect*>(block.textHandle);
	if (!given)
		return;
	const MacRect rect = *given;
	VString text;
	if (!ioCall.fFromClassic)
		text = InlineStringToString(ioCall.Unicode().uniString);
	else if (block.long5 == kTipText)
		text = PascalTextAt(block.text);
	else
		text = PascalTextAt(block.name);
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	VWindow* window = context && context->GetWindowStack() ? context->GetWindowStack()->GetFrontWindow() : nullptr;
	if (!window)
		window = GetFrontManagedWindow(false);
	const bool placed = block.long2 == kTipWhere;
	VPoint where{ placed ? double(block.long3) : 0, placed ? double(block.long4) : 0 };
	VRect area = ConvertMacRectToVRect(rect);
	if (window) {
		const VRect& content = window->GetContentRect();
		area = area.Offset(content.fLeft, content.fTop);
		where = { where.fX + content.fLeft, where.fY + content.fTop };
	}
	VToolTipsManager::Get().CreateTipWithGlobalCoords(window, text, area, !placed, where.fX, where.fY);
}

// --- The toolbar

// 178: `long1` 1 while the application's toolbar window shows, with its height in `long2`.
void GetToolbarState(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	VWindow* toolbar = FindToolbarWindow(true);
	block.long1 = toolbar ? 1 : 0;
	block.long2 = toolbar ? int32_t(toolbar->GetContentRect().GetHeight()) : 0;
}

// --- The text request

constexpr size_t kRequestedUnits = 510;

// A NUL-terminated UTF-16 text at the address, at most inMost units; empty for null.
VString UniTextAt(const void* inText, size_t inMost)
{
	const auto* units = static_cast<const UniChar*>(inText);
	if (!units)
		return VString();
	size_t length = 0;
	while (length < inMost && units[length] != 0)
		++length;
	return VString(units, VIndex(length));
}

VString PascalTextAt(const void* inText)
{
	VString text;
	if (const auto* pascal = static_cast<const uint8_t*>(inText))
		(void)CopyMacTextToString(pascal + 1, pascal[0], text);
	return text;
}

// 407: the text request dialog: the message at `pointer1`, the value at `pointer2` (a buffer
// of 511 units, written back as at most 510 and a NUL), the OK and Cancel labels at `pointer3`
// and `handle` (null: the dialog's own), all NUL-terminated UTF-16. The classic entry: the
// message at `textHandle` and the value at `handle` (a 256-byte buffer), Pascal strings of Mac
// characters, the dialog's own labels. `byte1` 1 when the user accepted; the value is written
// back in every case.
void RequestText(PluginCall& ioCall)
{
	VString message, value, ok, cancel;
	if (ioCall.fFromClassic) {
		ClassicParamBlock& block = ioCall.Classic();
		message = PascalTextAt(block.textHandle);
		value = PascalTextAt(block.handle);
		block.byte1 = StandardDialogsSlot().Get().RequestTextDialog(message, value, ok, cancel) ? 1 : 0;
		if (auto* buffer = static_cast<uint8_t*>(block.handle))
			CopyStringToPascal(value, buffer, 256);
		return;
	}
	UnicodeParamBlock& block = ioCall.Unicode();
	message = UniTextAt(block.pointer1, 32767);
	value = UniTextAt(block.pointer2, kRequestedUnits);
	ok = UniTextAt(block.pointer3, 255);
	cancel = UniTextAt(block.classic.handle, 255);
	block.classic.byte1 = StandardDialogsSlot().Get().RequestTextDialog(message, value, ok, cancel) ? 1 : 0;
	if (auto* buffer = static_cast<uint16_t*>(block.pointer2)) {
		const size_t length = std::min<size_t>(size_t(std::max(value.GetLength(), 0)), kRequestedUnits);
		std::memcpy(buffer, value.GetCPointer(), length * sizeof(uint16_t));
		buffer[length] = 0;
	}
}

// 699: the colour panel, modal and without a parent, from the colour of long5 (red in its low
// byte, then green and blue); accepted, the colour chosen into long5 in the same form, else
// error 1. The panel has no line for a prompt: uniString is not shown.
void PickColor(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	const uint32_t start = uint32_t(block.long5);
	VColor chosen;
	if (!VColorPanel::Get().RunModal({ uint8_t(start), uint8_t(start >> 8), uint8_t(start >> 16), 255 }, { 100, 100 }, nullptr, chosen)) {
		block.error = 1;
		return;
	}
	block.long5 = int32_t(uint32_t(chosen.fRed) | uint32_t(chosen.fGreen) << 8 | uint32_t(chosen.fBlue) << 16);
	block.error = 0;
}

constexpr SelectorHandlerRow kWindowSelectors[] = {
	{ 66, &SetWindowTitle },
	{ 68, &RedrawFormWindow },
	{ 90, &GetWindowOwner },
	{ 134, &RaiseFeedbackFlag },
	{ 357, &SetPluginCursorKind },
	{ 92, &SetWindowProcessForPlugin },
	{ 161, &GetNativeWindow },
	{ 178, &GetToolbarState },
	{ 248, &ShowAlertTextClassic },
	{ 305, &ShowToolTip },
	{ 361, &GetNextPluginEvent },
	{ 379, &NewPluginWindow },
	{ 407, &RequestText },
	{ 690, &DisposePluginWindow },
	{ 719, &GetMainWindow },
	{ 249, &ShowAlertText },
	{ 250, &ShowConfirm },
	{ 420, &GetActiveWindow },
	{ 421, &ActivatePluginWindow },
	{ 684, &BringPluginWindowToFront },
	{ 688, &ShowPluginWindow },
	{ 689, &HidePluginWindow },
	{ 691, &MovePluginWindow },
	{ 692, &ResizePluginWindow },
	{ 682, &GrowPluginWindow },
	{ 699, &PickColor },
};

const StSelectorFamily sWindowFamily(kWindowSelectors);

} // namespace
