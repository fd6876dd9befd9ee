/*
 * Draws progress dialogs straight into window server windows, with the dialog's variables as the
 * only model. Setters store a value and mark the window changed; a later Idle runs the delegate's
 * timer step when it is due and then repaints if anything changed. OpenDefault creates the window
 * and must come before anything can be drawn, while closing is final and a closed dialog does not
 * open again. The delegate is called back at creation, form load, timer, Stop and close, and some
 * of these calls may drop the last outside reference to the dialog, hence the local self pointers.
 */
#include "app/windows/ProgressWindows.h"

#include "platform/base/VSystem.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "runtime/progress/VQzProgressManager.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr double kWidth = 380;
constexpr double kMargin = 14;
constexpr double kLevelHeight = 46;
constexpr double kBarHeight = 14;
constexpr double kStripe = 12;
constexpr double kButtonWidth = 76;
constexpr double kButtonHeight = 22;
constexpr double kButtonGap = 8;
constexpr sLONG kMaxLevels = kProgressDialogLevels;
// Window layers and frame insets of the window server: palettes (type 4) and modal windows.
constexpr sLONG kPaletteLayer = 3;
constexpr sLONG kModalLayer = 4;
constexpr sLONG kModalWindowType = 1;
// Left, top, right and bottom distances between the frame and the content.
constexpr VRect kPaletteInsets{ 1, 16, 1, 1 };
constexpr VRect kModalInsets{ 1, 22, 1, 1 };


// The space for one level is kept even when none is shown. One level without the button gives 28 +
// 46 - 10 = 64; the button adds 22 + 8, making 94.
double ContentHeight(sLONG inLevels, bool inStopButton)
{
	return 2 * kMargin + std::max<sLONG>(inLevels, 1) * kLevelHeight - 10 + (inStopButton ? kButtonHeight + kButtonGap : 0);
}

} // namespace

// --- One window

VProgressWindow::VProgressWindow(VQzProgressIndicatorDelegate* inDelegate, std::function<uLONG()> inClock)
	: fDelegate(inDelegate)
	, fClock(std::move(inClock))
{
}

VProgressWindow::~VProgressWindow()
{
	// The window server may already have closed the window, so the pointer is checked with it
	// before use. The delegate is not told here, unlike in CloseWindow.
	if (fWindow && VWindowMgr::Get().IsWindow(fWindow)) {
		fWindow->SetClickHandler(nullptr);
		VWindowMgr::Get().CloseWindow(fWindow);
	}
}

void VProgressWindow::SetLong(const VString& inVariable, sLONG8 inValue)
{
	if (!fVariables.SetLong(inVariable, inValue))
		return;
	fChanged = true;
	// The size follows at once, so that the window is placed at the size it shows.
	if (fWindow)
		FitToVariables();
}

void VProgressWindow::SetText(const VString& inVariable, const VString& inText)
{
	if (fVariables.SetText(inVariable, inText))
		fChanged = true;
}

bool VProgressWindow::HasObject(const VString& inObject)
{
	return std::any_of(std::begin(kProgressLevelNames), std::end(kProgressLevelNames), [&](const VProgressLevelNames& inLevel) { return inObject.EqualToStringRaw(VString(inLevel.fThermometer)); });
}

void VProgressWindow::SetThermometer(const VString& inObject, bool inIndeterminate, sLONG inMaximum)
{
	// A level with no entry here is drawn as striped, the same as an indeterminate one.
	fThermometers[inObject] = { inIndeterminate, inMaximum };
	fChanged = true;
}

void VProgressWindow::SetWindowTitle(const VString& inTitle)
{
	// Kept so that a title set before the window exists is applied by OpenDefault.
	fTitle = inTitle;
	if (fWindow)
		fWindow->SetTitle(inTitle);
}

void VProgressWindow::OpenDefault(sLONG inWindowType)
{
	if (fWindow || fClosed)
		return;
	VWindowMgr& server = VWindowMgr::Get();
	const bool modal = inWindowType == kModalWindowType;
	const VRect insets = modal ? kModalInsets : kPaletteInsets;
	// For a palette the content is 380 by 64 at (1, 16), so the frame comes to 382 by 81.
	const VRect content = VRect::FromSize(insets.fLeft, insets.fTop, kWidth, ContentHeight(1, false));
	fWindow = server.NewWindow({ 0, 0, content.fRight + insets.fRight, content.fBottom + insets.fBottom }, content, modal ? kModalLayer : kPaletteLayer);
	if (!fWindow)
		return;
	fWindow->SetTitle(fTitle);
	// fWindow is already set at this point, so what the delegate sets, sizes or moves in
	// OnFormLoaded acts on the real window.
	fWindow->SetClickHandler(this);
	if (fDelegate)
		fDelegate->OnFormLoaded(this); // fills the variables, places the window, starts the timer
	Draw();
	server.ShowWindow(fWindow, true);
}

VProgressRect VProgressWindow::GetWindowFrame()
{
	if (!fWindow)
		return {};
	const VRect& frame = fWindow->GetFrame();
	return { sLONG(std::lround(frame.fLeft)), sLONG(std::lround(frame.fTop)), sLONG(std::lround(frame.fRight)), sLONG(std::lround(frame.fBottom)) };
}

void VProgressWindow::MoveWindowTo(const VProgressRect& inFrame)
{
	if (fWindow)
		fWindow->SetFrame({ double(inFrame.fLeft), double(inFrame.fTop), double(inFrame.fRight), double(inFrame.fBottom) });
}

void VProgressWindow::SetTimer(sLONG inTicks)
{
	// Ticks are sixtieths of a second: 60 give 1000 ms, 1 gives 16 ms after truncation. Zero or
	// less turns the timer off.
	fTimerMilliseconds = inTicks > 0 ? inTicks * 1000 / 60 : 0;
	fTimerStart = fClock();
}

void VProgressWindow::Idle()
{
	if (fClosed)
		return;
	if (fTimerMilliseconds > 0 && fDelegate) {
		const uLONG now = fClock();
		// The unsigned difference stays right when the clock wraps past its maximum.
		if (uLONG(now - fTimerStart) >= uLONG(fTimerMilliseconds)) {
			// Restarting from now, not from the missed due time, means a long gap between idle
			// passes yields one timer call and not a burst.
			fTimerStart = now;
			VRefPtr<IProgressDialog> self(this); // a cancel lets the manager go of it
			fDelegate->OnTimer(this);
			if (fClosed)
				return;
		}
	}
	if (fChanged && fWindow)
		Draw();
}

void VProgressWindow::Draw()
{
	// Needs an open window. The flag is cleared first, so a change made after this point asks for
	// another drawing.
	fChanged = false;
	++fDraws;
	sLONG first = 0, count = 0;
	GetShownLevels(first, count);
	const bool counters = GetLong("cadran_W_Mode") == 2;
	const bool stopButton = IsStopButtonShown();
	// The resize comes before the context is made, so that the drawing uses the new content size.
	FitToVariables();
	auto context = fWindow->NewContentContext();
	const VRect& content = fWindow->GetContentRect();
	context->SetFillColor(VColor::FromRGB(0xECECEC));
	context->FillRect(VRect::FromSize(0, 0, content.GetWidth(), content.GetHeight()));
	const VFont font(VString("DejaVu Sans"), 12);
	context->SetFont(font);
	context->SetTextColor(VColor::FromRGB(0x202020));
	double top = kMargin;
	// count is an end index and not the number of rows; top advances only for levels shown, so a
	// hidden first level leaves no gap.
	for (sLONG level = first; level < count; ++level, top += kLevelHeight) {
		const VProgressLevelNames& names = kProgressLevelNames[level];
		context->DrawText(GetText(names.fMessage), { kMargin, top + font.GetAscent() });
		const VRect bar = VRect::FromSize(kMargin, top + 18, kWidth - 2 * kMargin, kBarHeight);
		context->SetFillColor(VColor::FromRGB(0xFFFFFF));
		context->FillRect(bar);
		context->SetFillColor(VColor::FromRGB(0x3874D8));
		auto found = fThermometers.find(VString(names.fThermometer));
		if (counters) {
			context->DrawText(GetText(names.fCounter), { bar.fLeft + 4, bar.fTop + font.GetAscent() });
		} else if (found == fThermometers.end() || found->second.fIndeterminate) {
			// Stripes that move on at each drawing: the work goes on, its end unknown.
			context->SaveState();
			context->ClipRect(bar);
			// The phase runs 0, 6, 12, 18 and then returns to 0. The pattern repeats every 24, so
			// the stripes appear to move on without a jump.
			const double phase = double(fDraws % 4) * kStripe / 2;
			// Starting two stripe widths to the left keeps the bar's left end covered at each
			// phase; the clip cuts off the excess.
			for (double x = bar.fLeft - 2 * kStripe + phase; x < bar.fRight; x += 2 * kStripe)
				context->FillPolygon({ { x, bar.fBottom }, { x + kStripe, bar.fTop }, { x + 2 * kStripe, bar.fTop }, { x + kStripe, bar.fBottom } });
			context->RestoreState();
		} else if (found->second.fMaximum > 0) {
			// A value never set reads as -1 and clamps to an empty bar. With value 50 and maximum
			// 200, a quarter of the 352 wide bar is filled, 88. A maximum of zero skips this
			// branch and its division.
			const double part = std::clamp(double(GetLong(names.fValue)) / double(found->second.fMaximum), 0.0, 1.0);
			context->FillRect(VRect::FromSize(bar.fLeft, bar.fTop, bar.GetWidth() * part, bar.GetHeight()));
		}
		context->SetLineColor(VColor::FromRGB(0x808080));
		context->FrameRect(bar);
	}
	if (stopButton)
		DrawStopButton(*context, font);
	fWindow->ValidateAll();
	fWindow->Present();
}

VRect VProgressWindow::GetStopButtonRect() const
{
	if (!IsStopButtonShown())
		return {};
	const VRect& content = fWindow->GetContentRect();
	// Anchored to the bottom right of the content, so the button follows the height set by
	// FitToVariables.
	return VRect::FromSize(content.GetWidth() - kMargin - kButtonWidth, content.GetHeight() - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
}

void VProgressWindow::DrawStopButton(VGraphicContext& inContext, const VFont& inFont)
{
	const VRect button = GetStopButtonRect();
	inContext.SetFillColor(VColor::FromRGB(fStopPressed ? 0xC8C8C8 : 0xFAFAFA));
	inContext.FillRect(button);
	inContext.SetLineColor(VColor::FromRGB(0x808080));
	inContext.FrameRect(button);
	const VString label("Stop");
	inContext.SetTextColor(VColor::FromRGB(0x202020));
	inContext.DrawText(label, { button.fLeft + (button.GetWidth() - inFont.GetTextWidth(label)) / 2, button.fTop + (button.GetHeight() + inFont.GetAscent()) / 2 - 1 });
}

void VProgressWindow::HandleClick(VWindow* inWindow, const VPaneEvent& inEvent)
{
	if (inWindow != fWindow || fClosed)
		return;
	const bool onButton = GetStopButtonRect().Contains(inWindow->GlobalToLocal(inEvent.fWhere));
	if (inEvent.fType == kMouseDownEvent) {
		fStopPressed = onButton;
		if (onButton)
			Draw();
		return;
	}
	// The exchange clears the pressed state wherever the button is released, so the redraw below
	// shows it raised even when the click is abandoned.
	if (inEvent.fType != kMouseUpEvent || !std::exchange(fStopPressed, false))
		return;
	Draw();
	if (!onButton)
		return;
	VRefPtr<IProgressDialog> self(this); // the work's end may close the dialog
	// Set before the delegate is told, so that bCancel already reads 1 during its call.
	SetLong(VString("bCancel"), 1);
	if (fDelegate)
		fDelegate->OnObjectCommand(this, VString("bCancel"));
}

void VProgressWindow::GetShownLevels(sLONG& outFirst, sLONG& outCount) const
{
	// Never set reads as -1 and becomes 0; the upper bound keeps the index inside
	// kProgressLevelNames.
	outCount = sLONG(std::clamp<sLONG8>(GetLong("cadran_W_Number"), 0, kMaxLevels));
	// Hiding applies only when another level remains. A number of 3 with the first hidden gives
	// first 1 and count 3, so two rows are drawn.
	outFirst = GetLong("Cadran_W_HideFirst") == 1 && outCount > 1 ? 1 : 0;
}

void VProgressWindow::FitToVariables()
{
	sLONG first = 0, count = 0;
	GetShownLevels(first, count);
	const VRect& content = fWindow->GetContentRect();
	const double grow = ContentHeight(count - first, IsStopButtonShown()) - content.GetHeight();
	if (grow == 0)
		return;
	VRect frame = fWindow->GetFrame();
	// Only the bottom edge moves, so the window keeps its place and width. Showing the Stop button
	// under one level takes the content from 64 to 94 and the frame grows by 30.
	frame.fBottom += grow;
	fWindow->SetFrame(frame);
}

void VProgressWindow::CloseWindow()
{
	if (fClosed)
		return;
	// Set before the delegate is called, so a Close or Cancel made from OnDialogClosed returns at
	// once and the delegate hears of the closing once.
	fClosed = true;
	fTimerMilliseconds = 0;
	if (fWindow && VWindowMgr::Get().IsWindow(fWindow)) {
		fWindow->SetClickHandler(nullptr);
		VWindowMgr::Get().CloseWindow(fWindow);
	}
	fWindow = nullptr;
	VRefPtr<IProgressDialog> self(this); // the manager lets go of it
	if (fDelegate)
		fDelegate->OnDialogClosed(this);
}

// --- The windows

VProgressWindows::VProgressWindows(std::function<uLONG()> inClock)
	: fClock(inClock ? std::move(inClock) : std::function<uLONG()>([] { return VSystem::GetTickCount(); }))
{
}

IProgressDialog* VProgressWindows::OpenInternalDialog(const VString&, VQzProgressIndicatorDelegate* inDelegate)
{
	// The pointer takes over the new object's own reference, and Forget passes it on to the
	// caller. No window exists until OpenDefault.
	VRefPtr<VProgressWindow> window(new VProgressWindow(inDelegate, fClock), false);
	if (inDelegate)
		inDelegate->OnDialogCreated(window.Get());
	return window.Forget();
}

VProgressRect VProgressWindows::GetMainScreenRect()
{
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	if (screens.empty())
		return { 0, 0, 1024, 768 };
	const VRect& screen = screens.front();
	return { sLONG(screen.fLeft), sLONG(screen.fTop), sLONG(screen.fRight), sLONG(screen.fBottom) };
}

void VProgressWindows::ShowDrawnDialogs()
{
	VWindowMgr& server = VWindowMgr::Get();
	// Input taken below can run HandleClick, and so the delegate, inside this call; a dialog may
	// be closed when it returns.
	server.GetBackend().Flush();
	// The display's input that came meanwhile: a click on a dialog reaches it now, the rest
	// waits in the main task's queue. Headless input is injected by the main task itself.
	if (server.GetBackend().GetName() != "headless")
		(void)server.WaitForInput(0);
}
