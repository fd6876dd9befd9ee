#include "app/windows/SplashScreen.h"

#include "app/windows/ApplicationMode.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/menus/VTreeMenuManager.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorContext.h"
#include "platform/emulation/MacMenus.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using namespace ulmo;

namespace {

const char* const kSplashFormName = "SPLASH_SCREEN";
const char* const kUsePictureVariable = "C_useSplashPicture";
const char* const kPictureVariable = "C_splashPicture";
// The controller's tick: once a second.
constexpr sLONG kSplashTickPeriod = 60;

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

// The picture shown in the form's object of that name: placed as the painted splash screen
// places it, in the window's content; hidden without a picture.
void PlaceSplashPicture(VQzDialog& ioDialog, const VQzPictureProxy* inPicture)
{
	VFormObject* object = ioDialog.FindFormObject(kPictureVariable);
	ObjectDescriptionRecord* record = object ? object->GetRecord() : nullptr;
	VWindow* window = ioDialog.GetWindow();
	if (!record || !record->fParts || !window)
		return;
	if (inPicture)
		record->fParts->SetPicture(std::make_unique<VQzPictureProxy>(*inPicture));
	const VQzPictureProxy* shown = record->fParts->GetPicture();
	if (shown && !shown->GetPicture().IsEmpty()) {
		const VRect content = window->GetContentRect();
		const VRect place = FitInto(shown->GetPicture(), VRect::FromSize(0, 0, content.GetWidth(), content.GetHeight()));
		object->SetQDRect(MacRect{ int16_t(std::lround(place.fTop)), int16_t(std::lround(place.fLeft)), int16_t(std::lround(place.fBottom)), int16_t(std::lround(place.fRight)) });
	}
	if (saisierec* entry = ioDialog.GetEntryContext())
		entry->Invalidate();
}

// The splash dialog the window shows (kind code "CUST"), retained; null when none.
VRefPtr<VQzDialog> FindSplashDialog(const VWindow* inWindow)
{
	if (!inWindow || GetWindowKindCode(inWindow) != kSplashKindCode)
		return nullptr;
	VRefPtr<VQzDialog> dialog(GetDialogOfWindow(inWindow), false);
	if (!dialog || !dynamic_cast<VCustomDialogDelegate*>(dialog->GetDelegate()))
		return nullptr;
	return dialog;
}

// The splash dialog shown, held by the splash screen itself until it closes it: a loop-fed
// run that ends by itself (a quit ends every run) leaves its dialog open for its owner to
// close, and the window no longer names it then. Never destroyed at exit.
VQzDialog*& ShownSplashDialog()
{
	static VQzDialog* sShown = nullptr;
	return sShown;
}

} // namespace

// --- The splash form

void VCustomDialogDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	fMenuBar = 0;
	inDialog->SetIdleTimer(kSplashTickPeriod);
}

void VCustomDialogDelegate::OnDialogClosing(VQzDialog* inDialog)
{
	inDialog->StopIdleTimer();
	fMenuBar = 0;
}

bool VCustomDialogDelegate::OnMenuCommand(VQzDialog*, int16_t inMenu, int16_t inItem)
{
	(void)ExecuteMenuCommand(MakeMenuCommand(inMenu, inItem), false, nullptr);
	return true;
}

void VCustomDialogDelegate::OnIdleTick(VQzDialog* inDialog)
{
	const sLONG bar = CurrentMenuBarNumber();
	if (bar == 0 || bar == fMenuBar)
		return;
	fMenuBar = bar;
	SetSplashPicture(*inDialog);
	inDialog->RefreshIfChanged();
}

void VCustomDialogDelegate::OnResize(VQzDialog* inDialog) { PlaceSplashPicture(*inDialog, nullptr); }

void VCustomDialogDelegate::OnCloseBox(VQzDialog* inDialog)
{
	inDialog->ResetCloseRequest();
	HideWindowAndUpdate(inDialog->GetWindow());
	SetLeaveApplicationMode(true);
}

bool ShowSplashScreen(VWindowStack* inStack)
{
	VWindow* window = inStack ? inStack->GetFrontWindow() : nullptr;
	VQzTask* process = GetCurrentProcessContext();
	VDBLanguageContext* context = process ? process->GetLanguageContext() : nullptr;
	if (!window || !context || GetWindowFormRecord(window))
		return false;
	if (context->GetWindowStack() != inStack)
		context->SetWindowStack(inStack);
	SetWindowKindCode(window, kSplashKindCode);
	auto* delegate = new VCustomDialogDelegate;
	VRefPtr<VQzDialog> dialog(OpenInternalDialogInContext(context, VString(kSplashFormName), delegate, false), false);
	if (!dialog) {
		delete delegate;
		return false;
	}
	// The splash form keeps no geometry of its own: it fills the application window.
	dialog->SetSaveGeometryOnClose(false);
	SetSplashPicture(*dialog);
	if (!dialog->OpenInWindow(window) || !StartDialogInLoop(*dialog)) {
		EndDialogInLoop(*dialog, true);
		return false;
	}
	dialog->Retain();
	if (VQzDialog* previous = std::exchange(ShownSplashDialog(), dialog.Get()))
		previous->Release();
	// Its objects exist now: the picture takes its place, shown at once by the record's step.
	SetSplashPicture(*dialog);
	(void)CallDialogStepCallback(dialog->GetDialogRecord(), nullptr);
	return true;
}

void CloseSplashScreen(VWindow* inWindow)
{
	VQzDialog*& shown = ShownSplashDialog();
	if (shown && (!inWindow || shown->GetWindow() == inWindow)) {
		VQzDialog* dialog = std::exchange(shown, nullptr);
		EndDialogInLoop(*dialog, true);
		dialog->Release();
	} else if (VRefPtr<VQzDialog> dialog = FindSplashDialog(inWindow)) {
		EndDialogInLoop(*dialog, true);
	}
}

void SetSplashPicture(VQzDialog& ioDialog)
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	const VTreeMenu* bar = manager && CurrentMenuBarNumber() != 0 ? manager->GetProcessMenuBars(-1).fProcessWorking.GetMenu() : nullptr;
	const std::unique_ptr<VQzPictureProxy> picture = bar ? FindMenuBarPicture(*bar) : nullptr;
	const bool use = picture && !picture->GetPicture().IsEmpty();
	DialQzRec* record = ioDialog.GetDialogRecord();
	SetDialogVariableBoolean(record, kUsePictureVariable, use);
	if (use)
		SetDialogVariablePicture(record, kPictureVariable, picture->GetPicture());
	ioDialog.SetObjectsVisible(kPictureVariable, false, use);
	if (use)
		PlaceSplashPicture(ioDialog, picture.get());
	ioDialog.MarkVariablesChanged();
}

// --- The painted splash screen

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
	if (VRefPtr<VQzDialog> dialog = FindSplashDialog(inWindow)) {
		SetSplashPicture(*dialog);
		dialog->RefreshIfChanged();
		return true;
	}
	const sLONG bar = CurrentMenuBarNumber();
	if (!inWindow || bar == 0 || bar == sDrawnBar || GetWindowKindCode(inWindow) != kSplashKindCode || GetWindowFormRecord(inWindow))
		return false;
	DrawSplashScreen(inWindow);
	return true;
}

void RedrawSplashScreen(VWindow* inWindow)
{
	if (FindSplashDialog(inWindow))
		InvalidateWindowContent(inWindow);
	else if (inWindow)
		DrawSplashScreen(inWindow);
}
