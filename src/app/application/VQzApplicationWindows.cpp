#include "app/application/VQzApplicationWindows.h"

#include "forms/entry/SpellCheckDialog.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowGeometry.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/panes/VWindow.h"

using namespace ulmo;

VQzApplicationWindows::VQzApplicationWindows() { VQzWindowManager::SetApplicationManager(&fManager); }

VQzApplicationWindows::~VQzApplicationWindows()
{
	if (VQzWindowManager::GetApplicationManager() == &fManager)
		VQzWindowManager::SetApplicationManager(nullptr);
}

bool VQzApplicationWindows::ExecuteWindowCommand(OsType inCode)
{
	if (inCode == kCascadeWindowsCommand) {
		CascadeMDIWindows(); // nothing without a main frame
		return true;
	}
	if (inCode == kExpandAllWindowsCommand || inCode == kCollapseAllWindowsCommand) {
		CollapseAllWindows(inCode == kCollapseAllWindowsCommand);
		return true;
	}
	if (inCode == kCollapseFrontWindowCommand) {
		VWindow* front = GetFrontDocumentWindow();
		if (front && (front->GetStyle() & kWindowCollapsibleLook) != 0)
			VWindowMgr::Get().CollapseWindow(front, true);
		return true;
	}
	if (inCode == kCloseProcessWindowsCommand) {
		// The spell checker's dialog closes first; the forms' data entry ends with their windows.
		CloseSpellCheckDialog();
		CloseProcessWindows(CurrentProcessNumber.load());
		return true;
	}
	return false;
}
