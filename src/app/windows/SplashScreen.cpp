#include "app/windows/SplashScreen.h"

#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/WindowLayer.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <algorithm>
#include <memory>

using namespace ulmo;

namespace {

// The bar number the splash screen shows the picture of (0: none drawn yet).
sLONG sDrawnBar = 0;

// The number of the current process's bar (the menu commands change it too); 0 for none.
sLONG CurrentMenuBarNumber()
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	return manager ? manager->GetProcessMenuBars(-1).fProcessSource.GetNumber() : 0;
}

// The bar's background picture, null when it has none: the one the tree holds, else the one
// its reference names among the pictures of the current process's database (the working copy
// of a bar may have been made without a database to resolve it in).
std::unique_ptr<VQzPictureProxy> FindMenuBarPicture(const VTreeMenu& inBar)
{
	if (const VQzPictureProxy* held = inBar.GetMenuBarPicture())
		return std::make_unique<VQzPictureProxy>(*held);
	const VString reference = inBar.GetMenuBarPictureReference();
	VQzTask* process = GetCurrentProcessContext();
	VDBBaseContext* base = process ? process->GetBaseContext() : nullptr;
	if (reference.IsEmpty() || !IsSafeIconReference(reference) || !base || !base->GetDatabase())
		return nullptr;
	return std::unique_ptr<VQzPictureProxy>(GetPictureProxyByName(base->GetDatabase(), nullptr, reference));
}

// The picture's place: its natural size scaled down to fit the bounds, centred.
VRect FitInto(const VPicture& inPicture, const VRect& inBounds)
{
	double width = 0, height = 0;
	if (!inPicture.GetNaturalSize(width, height) || width <= 0 || height <= 0)
		return inBounds;
	const double scale = std::min({ 1.0, inBounds.GetWidth() / width, inBounds.GetHeight() / height });
	width *= scale;
	height *= scale;
	const double left = inBounds.fLeft + (inBounds.GetWidth() - width) / 2;
	const double top = inBounds.fTop + (inBounds.GetHeight() - height) / 2;
	return { left, top, left + width, top + height };
}

} // namespace

void DrawSplashScreen(VWindow* inWindow)
{
	sDrawnBar = CurrentMenuBarNumber();
	auto context = inWindow->NewContentContext();
	const VRect bounds = VRect::FromSize(0, 0, inWindow->GetContentRect().GetWidth(), inWindow->GetContentRect().GetHeight());
	context->SetFillColor(VColor::FromRGB(0xECECEC));
	context->FillRect(bounds);
	// A picture that does not decode leaves the plain splash screen.
	VTreeMenuManager* manager = PeekTreeMenuManager();
	const VTreeMenu* bar = manager && sDrawnBar != 0 ? manager->GetProcessMenuBars(-1).fProcessWorking.GetMenu() : nullptr;
	const std::unique_ptr<VQzPictureProxy> picture = bar ? FindMenuBarPicture(*bar) : nullptr;
	if (picture && !picture->GetPicture().IsEmpty()) {
		StErrorContextInstaller quiet(false);
		(void)context->DrawPicture(picture->GetPicture(), FitInto(picture->GetPicture(), bounds));
	}
	inWindow->ValidateAll();
	inWindow->Present();
}

bool RefreshSplashScreen(VWindow* inWindow)
{
	const sLONG bar = CurrentMenuBarNumber();
	if (!inWindow || bar == 0 || bar == sDrawnBar || GetWindowKindCode(inWindow) != kSplashKindCode || GetWindowFormRecord(inWindow))
		return false;
	DrawSplashScreen(inWindow);
	return true;
}
