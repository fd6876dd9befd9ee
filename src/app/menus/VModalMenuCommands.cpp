#include "app/menus/VModalMenuCommands.h"

#include "app/application/VQzCoreApplication.h"
#include "runtime/windows/VQzCommand.h"
#include "app/windows/ApplicationMode.h"
#include "forms/menus/MenuItemExecution.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "runtime/windows/VQzEvent.h"

using namespace ulmo;

namespace {

// The process whose bar shows while a process without a bar of its own is in front.
constexpr sLONG kApplicationProcess = 1;

// The item of a menu command in a process's bars (its own, then its form's), retained.
VRefPtr<VTreeMenuItem> FindItemOfProcess(sLONG inProcess, sLONG inCommand)
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	if (!manager)
		return nullptr;
	VProcessMenuBars& bars = manager->GetProcessMenuBars(inProcess);
	for (VTreeMenu* bar : { bars.fProcessWorking.GetMenu(), bars.fFormWorking.GetMenu() })
		if (VTreeMenuItem* item = bar ? bar->FindItemOfMenuCommand(inCommand) : nullptr)
			return VRefPtr<VTreeMenuItem>(item, false);
	return nullptr;
}

} // namespace

bool VModalMenuCommands::ExecuteProcessCommand(const VQzEvent& inEvent)
{
	if (inEvent.fKind != sLONG(kCommandEventKind))
		return false;
	if (inEvent.fCommand == kMenuCommandCode) {
		VTreeMenuManager* manager = PeekTreeMenuManager();
		if (!manager || manager->GetProcessMenuBars(-1).fProcessWorking.GetMenu()) {
			(void)ExecuteMenuCommand(inEvent.fMessage, false, nullptr);
			return true;
		}
		// A process without a bar of its own was in front of the application's bar, which the
		// choice (or its shortcut) was read from: its item runs here, under the same checks.
		VRefPtr<VTreeMenuItem> item = FindItemOfProcess(kApplicationProcess, inEvent.fMessage);
		if (item && item->IsEnabled() && !item->IsSeparator() && IsCurrentUserInGroup(item->GetAccessGroup()))
			ExecuteMenuItem(item.Get(), inEvent.fMessage);
		return true;
	}
	VQzCoreApplication* application = VQzCoreApplication::Get();
	if (!application || inEvent.fCommand == kLeaveForDesignCode || inEvent.fCommand == kLeaveForUserModeCode)
		return false;
	if (inEvent.fCommand == kQuitCommandCode && inEvent.fMessage == kQuitThroughMenuItem) {
		RunQuitItem(false);
		return true;
	}
	if (inEvent.fCommand == kQuitCommandCode) {
		application->RequestQuit();
		return true;
	}
	VQzCommand command;
	command.fCode = inEvent.fCommand;
	command.fLongParameter = inEvent.fMessage;
	command.fText = inEvent.fText;
	command.fWindowReference = inEvent.fWindowRef;
	return application->ExecuteCommand(command);
}
