/*
 * Keeps the server's windows in one front-to-back vector, each with a back buffer and an invalid
 * region in content coordinates, and turns injected input into events for one sink. Methods that
 * change a window check that it is known, update its fields or its place in the order, and tell
 * the backend, which does the showing. Input records the mouse, button and key state first, then
 * goes to the close box, to a window's own click handler, or through Post to the sink. State that
 * must outlast a window, such as a pending press or a window kept by name, is held as a native
 * handle and looked up again when needed.
 */
#include "platform/panes/VWindow.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VIMEManager.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VToolTipsManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <utility>

namespace ulmo {

// --- VWindow

void VWindow::SetFrame(const VRect& inFrame)
{
	VRect oldContent = fContent;
	// The distance from each frame edge to the content edge is carried over. With frame
	// 0,0,100,100 and content 0,20,100,100, a new frame of 10,10,210,110 gives content
	// 10,30,210,110. fFrame is still the old frame here, so it must be replaced after this line.
	fContent = { inFrame.fLeft + (fContent.fLeft - fFrame.fLeft), inFrame.fTop + (fContent.fTop - fFrame.fTop), inFrame.fRight - (fFrame.fRight - fContent.fRight), inFrame.fBottom - (fFrame.fBottom - fContent.fBottom) };
	fFrame = inFrame;
	// The back buffer and the invalid region are in local coordinates, so a plain move leaves both
	// as they are.
	if (fContent.GetWidth() != oldContent.GetWidth() || fContent.GetHeight() != oldContent.GetHeight()) {
		FitBackBuffer();
		// What a resize uncovers waits to be drawn.
		VRegion uncovered(GetLocalBounds());
		// Growing from 100 x 80 to 120 x 80 leaves only the strip from x 100 to 120 to redraw;
		// shrinking adds nothing.
		uncovered.Subtract(VRect{ 0, 0, oldContent.GetWidth(), oldContent.GetHeight() });
		Invalidate(uncovered);
	}
	if (fHandle)
		VWindowMgr::Get().GetBackend().WindowFrameChanged(this);
}

void VWindow::SetTitle(const VString& inTitle)
{
	fTitle = inTitle;
	if (fHandle)
		VWindowMgr::Get().GetBackend().WindowTitleChanged(this);
}

namespace {

// Rounds up, so a content width of 100.2 gets 101 pixels. Zero, negative and non-finite lengths
// give 1, and the clamp comes before the cast because a double out of the integer's range has no
// defined conversion.
sLONG BufferSide(double inLength)
{
	double pixels = std::isfinite(inLength) ? std::ceil(inLength) : 1;
	return sLONG(std::clamp(pixels, 1.0, double(VImage::kMaxDimension)));
}

} // namespace

void VWindow::FitBackBuffer()
{
	sLONG width = BufferSide(fContent.GetWidth()), height = BufferSide(fContent.GetHeight());
	// A resize that rounds up to the same pixels keeps the buffer and its drawing.
	if (fBackBuffer && fBackBuffer->GetWidth() == width && fBackBuffer->GetHeight() == height)
		return;
	// The pixel count limit may refuse what each side allows: the buffer then shrinks.
	while (!VImage::FitsLimits(width, height))
		height /= 2;
	// The width is kept as asked; only the height was halved to get under the limit.
	VRefPtr<VImage> buffer = VImage::CreateFilled(width, height, kWhiteColor);
	if (!buffer)
		return; // keeps the old one
	// The old image is drawn at its own size from the top left corner, so nothing is scaled and
	// what lies past the new edges is lost.
	if (fBackBuffer) {
		VImageGraphicContext copy(*buffer);
		copy.DrawImage(*fBackBuffer, { 0, 0, double(fBackBuffer->GetWidth()), double(fBackBuffer->GetHeight()) });
	}
	fBackBuffer = buffer;
}

// FitBackBuffer replaces the image when the pixel size changes, so ask again after SetFrame
// instead of keeping the reference or a context made over it.
VImage& VWindow::GetBackBuffer()
{
	if (!fBackBuffer)
		FitBackBuffer();
	return *fBackBuffer;
}

std::unique_ptr<VImageGraphicContext> VWindow::NewContentContext()
{
	return std::make_unique<VImageGraphicContext>(GetBackBuffer());
}

void VWindow::Invalidate(const VRegion& inRegion)
{
	fInvalid.Add(inRegion.Intersection(GetLocalBounds()));
}

void VWindow::InvalidateContent() { Invalidate(VRegion(GetLocalBounds())); }

void VWindow::Validate(const VRegion& inRegion) { fInvalid.Subtract(inRegion); }

VRect VWindow::GetShownFrame() const
{
	if (!fCollapsed)
		return fFrame;
	// The title bar ends where the content starts. The frame's top plus 1 is the least bottom, so
	// a window without a title bar still shows a sliver: with both tops at 50 the shown part runs
	// from 50 to 51.
	return { fFrame.fLeft, fFrame.fTop, fFrame.fRight, std::max(fContent.fTop, fFrame.fTop + 1) };
}

void VWindow::SetRectProperty(std::string_view inName, const VRect& inRect)
{
	// Replacing the held rectangle keeps one entry for each name, which lets GetRectProperty stop
	// at the first match.
	for (auto& [name, rect] : fRectProperties) {
		if (name == inName) {
			rect = inRect;
			return;
		}
	}
	fRectProperties.emplace_back(std::string(inName), inRect);
}

bool VWindow::GetRectProperty(std::string_view inName, VRect& outRect) const
{
	for (const auto& [name, rect] : fRectProperties) {
		if (name == inName) {
			outRect = rect;
			return true;
		}
	}
	// On a miss outRect is left as the caller set it.
	return false;
}

bool VWindow::RemoveRectProperty(std::string_view inName)
{
	return std::erase_if(fRectProperties, [&](const auto& held) { return held.first == inName; }) != 0;
}

void VWindow::SetIcons(VImage* inSmall, VImage* inBig)
{
	fSmallIcon = VRefPtr<VImage>(inSmall);
	fBigIcon = VRefPtr<VImage>(inBig);
	if (fHandle)
		VWindowMgr::Get().GetBackend().WindowIconChanged(this);
}

void VWindow::SetWindowProperty(std::string_view inName, const VWindow* inWindow)
{
	// The old entry goes first, so passing null or a window already closed simply removes the
	// property.
	std::erase_if(fWindowProperties, [&](const auto& held) { return held.first == inName; });
	if (inWindow && inWindow->HasNativeHandle())
		fWindowProperties.emplace_back(std::string(inName), inWindow->GetNativeHandle());
}

VWindow* VWindow::GetWindowProperty(std::string_view inName) const
{
	for (const auto& [name, handle] : fWindowProperties)
		if (name == inName)
			return VWindowMgr::Get().GetWindowByHandle(handle);
	return nullptr;
}

void VWindow::Present()
{
	if (!fHandle)
		return;
	if (fGrowBox) {
		// The grip is drawn into the back buffer itself, so it is drawn again at each Present:
		// content drawn since the last one may have covered it.
		std::unique_ptr<VImageGraphicContext> context = NewContentContext();
		DrawSizeGrip(*context);
	}
	VWindowMgr::Get().GetBackend().WindowPresented(this);
}

bool VWindow::IsDescendantOf(const VWindow* inAncestor) const
{
	// The walk starts at the parent, so a window is not its own descendant, and a null ancestor
	// gives false.
	for (const VWindow* parent = fParent; parent; parent = parent->fParent) {
		if (parent == inAncestor)
			return true;
	}
	return false;
}

// --- VWindowListIterator

VWindowListIterator::VWindowListIterator(uint32_t inFlags, VWindow* inFirst)
	: fFlags(inFlags)
{
	const VWindowMgr& manager = VWindowMgr::Get();
	const auto& order = manager.GetWindows();
	fIndex = 0;
	if (inFirst) {
		// A starting window that is not in the order gives the index past the end, and the walk is
		// over before it begins.
		auto found = std::find(order.begin(), order.end(), inFirst);
		fIndex = size_t(found - order.begin());
	}
	SkipRejected();
}

bool VWindowListIterator::Accepts(const VWindow* inWindow) const
{
	if ((fFlags & kVisibleOnly) && !inWindow->IsVisible())
		return false;
	// Without kWithChildren only windows that have no parent pass. The starting window is tested
	// too, so the walk may begin at a later one.
	return (fFlags & kWithChildren) || !inWindow->GetParent();
}

void VWindowListIterator::SkipRejected()
{
	// fIndex is a place in the live order, not in a copy: creating, closing or raising windows
	// during a walk shifts what Next reaches.
	const auto& order = VWindowMgr::Get().GetWindows();
	while (fIndex < order.size() && !Accepts(order[fIndex]))
		++fIndex;
	fCurrent = fIndex < order.size() ? order[fIndex] : nullptr;
}

VWindow* VWindowListIterator::Next()
{
	// Once the end is reached the index stops moving, and further calls keep answering null.
	if (fCurrent) {
		++fIndex;
		SkipRejected();
	}
	return fCurrent;
}

// --- VWindowMgr

VWindowMgr& VWindowMgr::Get()
{
	static VWindowMgr sManager;
	return sManager;
}

// A headless backend is there from the start, so GetBackend can dereference fBackend without a
// check.
VWindowMgr::VWindowMgr()
	: fBackend(std::make_unique<VHeadlessPaneBackend>())
{}

VWindowMgr::~VWindowMgr() = default;

// Answers fOrder.size() for null or an unknown window. It compares pointers without reading the
// window, so callers test the index before they touch inWindow.
size_t VWindowMgr::IndexOf(const VWindow* inWindow) const
{
	auto found = std::find(fOrder.begin(), fOrder.end(), inWindow);
	return size_t(found - fOrder.begin());
}

// Callers take IsCursorShown before they change a flag and pass it here. The backend hears only of
// a real change: obscuring a cursor that is already hidden sends nothing.
void VWindowMgr::CursorShownChanged(bool inWasShown)
{
	if (IsCursorShown() != inWasShown)
		fBackend->CursorShown(IsCursorShown());
}

void VWindowMgr::ShowCursor(bool inShow)
{
	const bool was = IsCursorShown();
	// Showing also ends an obscured state, or the cursor would stay hidden until the mouse moved.
	fCursorShown = inShow;
	if (inShow)
		fCursorObscured = false;
	CursorShownChanged(was);
}

void VWindowMgr::ObscureCursor()
{
	const bool was = IsCursorShown();
	fCursorObscured = true;
	CursorShownChanged(was);
}

bool VWindowMgr::IsWindow(const VWindow* inWindow) const
{
	return inWindow && IndexOf(inWindow) < fOrder.size();
}

void VWindowMgr::SetCursor(sLONG inCursor)
{
	if (inCursor == fCursor)
		return;
	fCursor = inCursor;
	fBackend->CursorChanged(inCursor);
}

// Handles count up from 1, so 0 finds no window in the order.
VWindow* VWindowMgr::GetWindowByHandle(uintptr_t inHandle) const
{
	for (VWindow* window : fOrder)
		if (window->GetNativeHandle() == inHandle)
			return window;
	return nullptr;
}

void VWindowMgr::InsertInFront(VWindow* inWindow)
{
	// Layers fall from front to back, so the place is before the first window of the same or a
	// lower layer. A window of layer 3 put into layers 5, 3, 3, 1 lands at index 1. The window
	// must not be in the order already, or it would be there twice.
	auto place = std::find_if(fOrder.begin(), fOrder.end(), [&](const VWindow* held) { return held->fLayer <= inWindow->fLayer; });
	fOrder.insert(place, inWindow);
}

VWindow* VWindowMgr::NewWindow(const VRect& inFrame, const VRect& inContent, sLONG inLayer, VWindow* inParent)
{
	VWindow* window = new VWindow;
	window->fHandle = fNextHandle++;
	window->fFrame = inFrame;
	window->fContent = inContent;
	window->fLayer = inLayer;
	// A parent the server does not know is dropped, and the window becomes a top-level one.
	window->fParent = IsWindow(inParent) ? inParent : nullptr;
	window->FitBackBuffer();
	window->InvalidateContent();
	InsertInFront(window);
	// Told last, when the window has its handle, its buffer and its place in the order.
	fBackend->WindowCreated(window);
	return window;
}

void VWindowMgr::CloseWindow(VWindow* inWindow)
{
	size_t index = IndexOf(inWindow);
	if (index >= fOrder.size())
		return;
	// The backend is told while the window still has its handle and its place in the order.
	fBackend->WindowClosed(inWindow);
	fOrder.erase(fOrder.begin() + std::ptrdiff_t(index));
	// Children stay open without a parent; clearing the pointer keeps them from pointing at a
	// window that may be gone.
	for (VWindow* held : fOrder) {
		if (held->fParent == inWindow)
			held->fParent = nullptr;
	}
	if (fFocus == inWindow)
		fFocus = nullptr;
	// Others may still hold a reference. With no handle, SetFrame, SetTitle, SetIcons and Present
	// on the closed window no longer reach the backend.
	inWindow->fHandle = 0;
	inWindow->fVisible = false;
	inWindow->fParent = nullptr;
	// Gives up the server's reference, which may destroy the window, so nothing may use inWindow
	// after this.
	inWindow->Release();
}

void VWindowMgr::ShowWindow(VWindow* inWindow, bool inVisible)
{
	if (!IsWindow(inWindow))
		return;
	if (inWindow->fVisible != inVisible) {
		inWindow->fVisible = inVisible;
		fBackend->WindowShown(inWindow, inVisible);
	}
	// Hiding a window takes the focus from the windows inside it as well, though their own visible
	// flags stay as they are.
	if (!inVisible && (fFocus == inWindow || (fFocus && fFocus->IsDescendantOf(inWindow))))
		fFocus = nullptr;
}

void VWindowMgr::BringToFront(VWindow* inWindow)
{
	size_t index = IndexOf(inWindow);
	if (index >= fOrder.size())
		return;
	fOrder.erase(fOrder.begin() + std::ptrdiff_t(index));
	InsertInFront(inWindow);
	// The windows inside it come along, in their order: a frame brought to the front does not
	// cover (nor take the clicks of) the windows it holds.
	std::vector<VWindow*> inside;
	for (VWindow* window : fOrder)
		if (window->IsDescendantOf(inWindow))
			inside.push_back(window);
	if (!inside.empty()) {
		// With a and b inside P, the order X, a, b, P is P, X, a, b at this point. Taking a and b
		// out and inserting them at P's index gives a, b, P, X. That index must be looked up after
		// the removal, which shifts places.
		std::erase_if(fOrder, [&](const VWindow* held) { return held->IsDescendantOf(inWindow); });
		fOrder.insert(fOrder.begin() + std::ptrdiff_t(IndexOf(inWindow)), inside.begin(), inside.end());
	}
	fBackend->WindowRaised(inWindow);
}

void VWindowMgr::FollowDisplayMove(VWindow* inWindow, const VPoint& inContentTopLeft)
{
	if (!IsWindow(inWindow) || !std::isfinite(inContentTopLeft.fX) || !std::isfinite(inContentTopLeft.fY))
		return;
	const double dx = inContentTopLeft.fX - inWindow->fContent.fLeft, dy = inContentTopLeft.fY - inWindow->fContent.fTop;
	// A display reporting the place the window already has causes no frame change to be sent back
	// to it.
	if (dx == 0 && dy == 0)
		return;
	// SetFrame calls the backend, so the loop walks a copy that a change to fOrder cannot disturb.
	// All the windows shift by the same amount: if the content's left goes from 100 to 130, a
	// child at 120 goes to 150.
	for (VWindow* window : std::vector<VWindow*>(fOrder))
		if (window == inWindow || window->IsDescendantOf(inWindow))
			window->SetFrame(window->fFrame.Offset(dx, dy));
}

void VWindowMgr::SendBehindSiblings(VWindow* inWindow)
{
	size_t index = IndexOf(inWindow);
	if (index >= fOrder.size())
		return;
	// After the removal, index is the place of the window that was just behind, so the search
	// below only moves the window back. With a inside P, the order a, b, P becomes b, a, P.
	fOrder.erase(fOrder.begin() + std::ptrdiff_t(index));
	// Before the first window behind it that holds it or lies in a lower layer.
	auto place = std::find_if(fOrder.begin() + std::ptrdiff_t(index), fOrder.end(), [&](const VWindow* held) { return inWindow->IsDescendantOf(held) || held->fLayer < inWindow->fLayer; });
	fOrder.insert(place, inWindow);
	fBackend->WindowRaised(inWindow);
}

void VWindowMgr::SendBehind(VWindow* inWindow, VWindow* inBehind)
{
	size_t index = IndexOf(inWindow);
	if (index >= fOrder.size() || inWindow == inBehind)
		return;
	fOrder.erase(fOrder.begin() + std::ptrdiff_t(index));
	// The place is worked out after the removal, since the indexes behind it have shifted. Sending
	// A behind B in A, B, C leaves B, C, then inserts at 0 + 1 for B, A, C.
	auto place = fOrder.end();
	if (IsWindow(inBehind))
		place = fOrder.begin() + std::ptrdiff_t(IndexOf(inBehind) + 1);
	else
		place = std::find_if(fOrder.begin(), fOrder.end(), [&](const VWindow* held) { return held->fLayer < inWindow->fLayer; });
	fOrder.insert(place, inWindow);
	// WindowRaised reports any change of order, a move to the back included.
	fBackend->WindowRaised(inWindow);
}

void VWindowMgr::CollapseWindow(VWindow* inWindow, bool inCollapse)
{
	if (!IsWindow(inWindow) || inWindow->fCollapsed == inCollapse)
		return;
	inWindow->fCollapsed = inCollapse;
	// Expanding marks the whole content for drawing; collapsing leaves the invalid region alone.
	if (!inCollapse)
		inWindow->InvalidateContent();
	// fFrame itself has not changed, but GetShownFrame now answers differently.
	fBackend->WindowFrameChanged(inWindow);
}

VWindow* VWindowMgr::GetFrontWindow() const
{
	for (VWindow* window : fOrder) {
		if (window->fVisible)
			return window;
	}
	return nullptr;
}

VWindow* VWindowMgr::FindWindowByHit(const VPoint& inWhere) const
{
	// A tip lets the mouse through to what lies below it.
	const VWindow* tip = VToolTipsManager::Get().GetTipWindow();
	// The first match is the front-most. The shown frame is tested, so a collapsed window takes
	// hits in its title bar only and lets those below it through.
	for (VWindow* window : fOrder) {
		if (window != tip && window->fVisible && !window->fIgnoresMouse && window->GetShownFrame().Contains(inWhere))
			return window;
	}
	return nullptr;
}

namespace {

// The window's frame is drawn right to left: it, or a window that holds it, has the layout
// style bit.
bool IsLaidOutRightToLeft(const VWindow* inWindow)
{
	for (const VWindow* window = inWindow; window; window = window->GetParent()) {
		if (VWindowMgr::IsWindowLayoutRTL(window))
			return true;
	}
	return false;
}

} // namespace

VRect VWindowMgr::GetCloseBoxRect(const VWindow* inWindow) const
{
	if (!IsWindow(inWindow) || (inWindow->fStyle & kWindowCloseBoxLook) == 0)
		return VRect();
	const double titleHeight = inWindow->fContent.fTop - inWindow->fFrame.fTop;
	if (titleHeight <= 6)
		return VRect();
	// A square at the left of the title bar (the right when laid out right to left), inset
	// from its edges.
	const double side = std::min(titleHeight - 6, 12.0);
	// A title bar 20 high gives a box of 12 set 4 below the frame's top; one 10 high gives a box
	// of 4 set 3 below.
	const double top = inWindow->fFrame.fTop + std::floor((titleHeight - side) / 2);
	const double left = IsLaidOutRightToLeft(inWindow) ? inWindow->fFrame.fRight - 5 - side : inWindow->fFrame.fLeft + 5;
	return VRect{ left, top, left + side, top + side };
}

void VWindowMgr::SetFocusWindow(VWindow* inWindow)
{
	// An unknown or closed window clears the focus rather than leaving it where it was.
	fFocus = IsWindow(inWindow) ? inWindow : nullptr;
}

bool VWindowMgr::IsButtonDown(VMouseButton inButton) const
{
	return (fButtons & (1u << uint32_t(inButton))) != 0;
}

namespace {

// Relaxed order is enough: this is a lone number that guards no other data.
std::atomic<sLONG8> sClockAhead{ 0 };

} // namespace

sLONG8 VWindowMgr::GetTime()
{
	// Time counts from the first call on a steady clock, so changes to the system's time do not
	// affect it. 250 ms after that call, with the clock moved on by 1000, the answer is 1250.
	static const auto sStart = std::chrono::steady_clock::now();
	return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sStart).count() + sClockAhead.load(std::memory_order_relaxed);
}

void VWindowMgr::MoveClockOn(sLONG8 inMilliseconds)
{
	sClockAhead.fetch_add(inMilliseconds, std::memory_order_relaxed);
}

void VWindowMgr::Post(VPaneEvent& ioEvent)
{
	// The time is that of posting, and it overwrites any the caller set. Clicks handed straight to
	// a window's handler do not pass here and are stamped where they are sent.
	ioEvent.fTime = GetTime();
	if (fSink)
		fSink->PostPaneEvent(ioEvent);
}

void VWindowMgr::NoteKeyState(uint32_t inKey, bool inDown)
{
	// A key is listed once however many repeated downs arrive, so a single up removes it; an up
	// for a key not listed does nothing.
	auto found = std::find(fKeysDown.begin(), fKeysDown.end(), inKey);
	if (inDown && found == fKeysDown.end())
		fKeysDown.push_back(inKey);
	else if (!inDown && found != fKeysDown.end())
		fKeysDown.erase(found);
}

void VWindowMgr::ReleaseKeys()
{
	fKeysDown.clear();
	fHeldModifiers = 0;
}

void VWindowMgr::InjectMouseDown(const VPoint& inWhere, VMouseButton inButton, uint32_t inModifiers)
{
	// The state is recorded before the click is routed, so it is right even for clicks that the
	// sink does not see.
	fMouse = inWhere;
	fHeldModifiers = inModifiers;
	fButtons |= 1u << uint32_t(inButton);
	fPresses[size_t(inButton) % 3] = inWhere;
	// The close box takes the click itself: the window is asked to close when the button goes
	// up inside it again.
	VWindow* hit = inButton == VMouseButton::kLeft ? FindWindowByHit(inWhere) : nullptr;
	// The close box comes before the window's own handler, and no event tells of this down. Only
	// the left button looks for a window; the others go straight to the sink.
	if (hit && GetCloseBoxRect(hit).Contains(inWhere)) {
		// Kept as a handle, because the window may close before the button comes up.
		fCloseBoxPressed = hit->GetNativeHandle();
		return;
	}
	VPaneEvent event{ kMouseDownEvent, inWhere, inModifiers, inButton };
	if (hit && hit->GetClickHandler()) {
		fHandlerPressed = hit->GetNativeHandle();
		event.fTime = GetTime();
		event.fWindow = fHandlerPressed;
		// The handler may close the window, which drops the server's reference; this one keeps it
		// alive until the call returns.
		VRefPtr<VWindow> kept(hit);
		hit->GetClickHandler()->HandleClick(hit, event);
		return;
	}
	Post(event);
}

void VWindowMgr::InjectCloseRequest(const VWindow* inWindow)
{
	if (!IsWindow(inWindow))
		return;
	VPaneEvent event{ kCloseRequestEvent, fMouse, 0 };
	event.fWindow = inWindow->GetNativeHandle();
	Post(event);
}

void VWindowMgr::InjectSizeMove(const VWindow* inWindow, bool inBegin)
{
	if (!IsWindow(inWindow))
		return;
	VPaneEvent event{ inBegin ? kSizeMoveBeginEvent : kSizeMoveEndEvent, fMouse, 0 };
	event.fWindow = inWindow->GetNativeHandle();
	Post(event);
}

void VWindowMgr::InjectWindowResize(const VWindow* inWindow, double inWidth, double inHeight)
{
	if (!IsWindow(inWindow))
		return;
	// The size travels where other events carry a point, width as x and height as y. The window is
	// not resized here.
	VPaneEvent event{ kWindowResizeEvent, { inWidth, inHeight }, 0 };
	event.fWindow = inWindow->GetNativeHandle();
	Post(event);
}

void VWindowMgr::InjectMouseUp(const VPoint& inWhere, VMouseButton inButton, uint32_t inModifiers)
{
	fMouse = inWhere;
	fHeldModifiers = inModifiers;
	fButtons &= ~(1u << uint32_t(inButton));
	fReleases[size_t(inButton) % 3] = inWhere;
	if (fCloseBoxPressed != 0 && inButton == VMouseButton::kLeft) {
		// Cleared at any left up, so a release elsewhere cancels the press.
		const uintptr_t pressed = std::exchange(fCloseBoxPressed, 0);
		VWindow* hit = FindWindowByHit(inWhere);
		// The same window must still be the front-most one under the mouse, and the point inside
		// its box.
		if (hit && hit->GetNativeHandle() == pressed && GetCloseBoxRect(hit).Contains(inWhere))
			InjectCloseRequest(hit);
		return;
	}
	VPaneEvent event{ kMouseUpEvent, inWhere, inModifiers, inButton };
	if (fHandlerPressed != 0 && inButton == VMouseButton::kLeft) {
		// The up goes where the down went, wherever the mouse is now; a window closed
		// meanwhile takes nothing.
		VWindow* pressed = GetWindowByHandle(std::exchange(fHandlerPressed, 0));
		if (pressed && pressed->GetClickHandler()) {
			event.fTime = GetTime();
			event.fWindow = pressed->GetNativeHandle();
			VRefPtr<VWindow> kept(pressed);
			pressed->GetClickHandler()->HandleClick(pressed, event);
		}
		// Returns even when the window is gone: the sink had no down for this click and gets no
		// up.
		return;
	}
	Post(event);
}

void VWindowMgr::InjectKey(uint32_t inKey, uint32_t inModifiers, bool inDown, bool inAutoRepeat)
{
	// Noted before posting, so a sink that reads the held keys at once finds this one counted.
	NoteKeyState(inKey, inDown);
	fHeldModifiers = inModifiers;
	PostKey(inKey, inModifiers, inDown, inAutoRepeat);
}

void VWindowMgr::PostKey(uint32_t inKey, uint32_t inModifiers, bool inDown, bool inAutoRepeat)
{
	VPaneEvent event{ inDown ? kKeyDownEvent : kKeyUpEvent, fMouse, inModifiers };
	event.fKey = inKey;
	event.fAutoRepeat = inAutoRepeat;
	Post(event);
}

void VWindowMgr::InjectText(const VString& inText, uint32_t inModifiers)
{
	bool beyondKeys = false;
	// UTF-16 writes a character past U+FFFF as two units from D800 to DFFF, so one such unit is
	// enough to decide. The letter a followed by U+1F600 is 0061 D83D DE00 and goes as one commit.
	for (VIndex i = 1; i <= inText.GetLength() && !beyondKeys; ++i)
		beyondKeys = inText.GetUniChar(i) >= 0xD800 && inText.GetUniChar(i) < 0xE000;
	if (beyondKeys) {
		InjectCommit(inText);
		return;
	}
	InjectKeysOf(inText, inModifiers);
}

void VWindowMgr::InjectKeysOf(const VString& inText, uint32_t inModifiers)
{
	for (VIndex i = 1; i <= inText.GetLength(); ++i) {
		const UniChar unit = inText.GetUniChar(i);
		// Reached when a commit no input took comes back as keys: half of a pair is no character,
		// so from a and U+1F600 only the a is typed.
		if (unit >= 0xD800 && unit < 0xE000)
			continue;
		PostKey(unit, inModifiers, true, false);
		PostKey(unit, inModifiers, false, false);
	}
}

void VWindowMgr::InjectComposition(const VString& inText, sLONG inCursor)
{
	// Set when the event is injected, so IsComposing may be ahead of what the input method's
	// client has been given.
	fComposing = !inText.IsEmpty();
	VPaneEvent event{ kCompositionEvent, fMouse, 0 };
	event.fText = inText;
	event.fCursor = inCursor;
	Post(event);
}

void VWindowMgr::InjectCommit(const VString& inText)
{
	fComposing = false;
	VPaneEvent event{ kCommitEvent, fMouse, 0 };
	event.fText = inText;
	Post(event);
}

bool VWindowMgr::DeliverInputMethodEvent(const VPaneEvent& inEvent)
{
	VIMEManager& ime = VIMEManager::Get();
	if (inEvent.fType == kCompositionEvent) {
		(void)ime.Compose(inEvent.fText, inEvent.fCursor);
		// Consumed whether or not the client took the preedit; only a commit falls back to keys.
		return true;
	}
	if (inEvent.fType != kCommitEvent)
		return false;
	if (!ime.Commit(inEvent.fText))
		InjectKeysOf(inEvent.fText, inEvent.fModifiers);
	// True after the fallback too. The keys were posted as new events, so the caller must not
	// handle this one again.
	return true;
}

void VWindowMgr::InjectWheel(const VPoint& inWhere, double inDelta, uint32_t inModifiers)
{
	fMouse = inWhere;
	VPaneEvent event{ kWheelEvent, inWhere, inModifiers };
	event.fWheelDelta = inDelta;
	Post(event);
}

void VWindowMgr::InjectMouseMoved(const VPoint& inWhere, uint32_t inModifiers)
{
	// An obscured cursor shows again as the mouse moves.
	if (fCursorObscured && (inWhere.fX != fMouse.fX || inWhere.fY != fMouse.fY)) {
		fCursorObscured = false;
		// An obscured cursor was not shown, hence false. If ShowCursor(false) hides it as well,
		// nothing changes and the backend is not told.
		CursorShownChanged(false);
	}
	// Stored only after the comparison above, which needs the previous place.
	fMouse = inWhere;
	fHeldModifiers = inModifiers;
	VPaneEvent event{ kMouseMovedEvent, inWhere, inModifiers };
	Post(event);
}

void VWindowMgr::Reset()
{
	// Each close takes the front window out, so the loop ends, and the backend hears of each one.
	// fNextHandle is not set back, so a handle kept from before does not match a later window.
	while (!fOrder.empty())
		CloseWindow(fOrder.front());
	fSink = nullptr;
	fMouse = {};
	fButtons = 0;
	ReleaseKeys();
	fCloseBoxPressed = 0;
	fHandlerPressed = 0;
	fInBackground = false;
	fComposing = false;
	fMainWindowLayoutRTL = false;
	// The cursor goes through its setters, so the backend hears of it if the arrow was not
	// showing.
	SetCursor(0);
	ShowCursor(true);
}

} // namespace ulmo
