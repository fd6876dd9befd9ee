// Windows for plug-ins, by their emulation records (in `handle`): the process that owns a
// window (90) and a new owner for one (92).

#include "plugins/selectors/SelectorSupport.h"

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

constexpr SelectorHandlerRow kWindowSelectors[] = {
	{ 90, &GetWindowOwner },
	{ 92, &SetWindowProcessForPlugin },
};

const StSelectorFamily sWindowFamily(kWindowSelectors);

} // namespace
