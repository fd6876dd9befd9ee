// Windows for plug-ins, by their emulation records (in `handle`): the process that owns a
// window (90) and a new owner for one (92), the active window (420), a window activated,
// brought to the front, shown, hidden, moved and resized (421, 684, 688, 689, 691, 692); and
// the user's alert and confirmation (249, 250).

#include "plugins/selectors/SelectorSupport.h"

#include "runtime/dialogs/StandardDialogs.h"
#include "runtime/text/MacText.h"
#include "runtime/windows/WindowLayer.h"

using namespace ulmo;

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

constexpr SelectorHandlerRow kWindowSelectors[] = {
	{ 90, &GetWindowOwner },
	{ 92, &SetWindowProcessForPlugin },
	{ 249, &ShowAlertText },
	{ 250, &ShowConfirm },
	{ 420, &GetActiveWindow },
	{ 421, &ActivatePluginWindow },
	{ 684, &BringPluginWindowToFront },
	{ 688, &ShowPluginWindow },
	{ 689, &HidePluginWindow },
	{ 691, &MovePluginWindow },
	{ 692, &ResizePluginWindow },
};

const StSelectorFamily sWindowFamily(kWindowSelectors);

} // namespace
