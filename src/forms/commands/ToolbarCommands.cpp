// The application's toolbar window (a window of the toolbar kind): 433 shows it, 434 hides
// it, 1016 measures it.

#include "language/commands/CommandBodies.h"
#include "language/registry/ResultSetters.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/panes/VWindow.h"

using namespace ulmo;

namespace {

void ToolbarShow(CommandCallBlock&)
{
	VWindow* toolbar = FindToolbarWindow(false);
	if (toolbar && !toolbar->IsVisible())
		ShowWindow(toolbar);
}

void ToolbarHide(CommandCallBlock&)
{
	if (VWindow* toolbar = FindToolbarWindow(true))
		HideWindowAndUpdate(toolbar);
}

// 1016: the visible toolbar's content height, 0 without one.
void ToolbarHeight(CommandCallBlock& ioBlock)
{
	VWindow* toolbar = FindToolbarWindow(true);
	SetResultLong(ioBlock, toolbar ? int32_t(toolbar->GetContentRect().GetHeight()) : 0);
}

} // namespace

const CommandRow kToolbarRows[] = {
	{ 433, &ToolbarShow, 0 },
	{ 434, &ToolbarHide, 0 },
	{ 1016, &ToolbarHeight, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ToolbarCommands, kToolbarRows);
