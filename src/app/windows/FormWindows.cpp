#include "app/windows/FormWindows.h"

#include "app/windows/WindowPlacement.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

using namespace ulmo;

namespace {

// The height of a form window's title bar.
constexpr double kFormTitleBarHeight = 22;

} // namespace

sLONG VFormWindowOpener::OpenFormWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, sLONG, sLONG, sLONG, bool)
{
	int32_t width = 0;
	int32_t height = 0;
	VString title;
	if (!ComputeFormWindowSettings(inContext, inTable, inForm, width, height, nullptr, nullptr, nullptr, &title))
		return 0;
	VWindowMgr& server = VWindowMgr::Get();
	VWindow* frame = GetMainFrameWindow();
	VPoint origin;
	if (frame)
		origin = { frame->GetContentRect().fLeft, frame->GetContentRect().fTop + kMenuBarHeight };
	const VRect content = VRect::FromSize(origin.fX, origin.fY + kFormTitleBarHeight, width > 0 ? width : 1, height > 0 ? height : 1);
	VWindow* window = server.NewWindow({ content.fLeft, content.fTop - kFormTitleBarHeight, content.fRight, content.fBottom }, content, kDocumentWindowLayer, frame);
	if (!window)
		return 0;
	window->SetTitle(title);
	CreateWindowState(window, CurrentProcessNumber.load(), kDocumentWindowKind);
	SetWindowKindCode(window, kFormKindCode);
	server.ShowWindow(window, true);
	return GetWindowReference(window);
}
