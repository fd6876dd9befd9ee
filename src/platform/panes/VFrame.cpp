/*
 * Keeps a tree of frames that paints itself and passes the mouse down to the frame under the
 * pointer. Positions are stored relative to the parent, so climbing the parents turns a point into
 * window coordinates, while Draw and the mouse calls walk down the children. The window and the
 * host used for redrawing are those of the top frame. Painting shares one current context, set for
 * the length of each Draw so that DoDraw can reach it without a parameter. Modifier keys are kept
 * apart from the tree, in atomics, as they may be asked for from other threads.
 */
#include "platform/panes/VFrame.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <atomic>

namespace ulmo {

namespace {

VGraphicContext* sPaintContext = nullptr;
std::atomic<uint32_t> sEventModifiers{ 0 };
std::atomic<uint32_t> sHeldModifiers{ 0 };

// A key counts as down when either mask holds it, so clearing the event's modifiers does not
// release a key the keyboard still holds.
bool IsModifierDown(uint32_t inKey)
{
	return ((sEventModifiers.load() | sHeldModifiers.load()) & inKey) != 0;
}

} // namespace

VKeyEvent VKeyEvent::FromPaneKey(uint32_t inKey, uint32_t inModifiers)
{
	VKeyEvent key;
	key.fModifiers = inModifiers;
	switch (inKey) {
	case kKeyLeftArrow: key.fKeyCode = kFrameKeyLeft; break;
	case kKeyRightArrow: key.fKeyCode = kFrameKeyRight; break;
	case kKeyUpArrow: key.fKeyCode = kFrameKeyUp; break;
	case kKeyDownArrow: key.fKeyCode = kFrameKeyDown; break;
	case kKeyHome: key.fKeyCode = kFrameKeyHome; break;
	case kKeyEnd: key.fKeyCode = kFrameKeyEnd; break;
	case kKeyPageUp: key.fKeyCode = kFrameKeyPageUp; break;
	case kKeyPageDown: key.fKeyCode = kFrameKeyPageDown; break;
	case 8: key.fKeyCode = kFrameKeyBackspace; break;
	case 127: key.fKeyCode = kFrameKeyDelete; break;
	case 9: key.fKeyCode = kFrameKeyTab; break;
	case 13: key.fKeyCode = kFrameKeyReturn; break;
	case 27: key.fKeyCode = kFrameKeyEscape; break;
	// Text is a single UniChar, so a value of 0x10000 or more, or a surrogate half (0xD800 to
	// 0xDFFF), leaves both code and text unset, as does an unlisted control code below 32.
	default:
		// A character: no code of its own, so that "%" is never taken for Left.
		if (inKey >= 32 && inKey < 0x10000 && !(inKey >= 0xD800 && inKey < 0xE000))
			key.fText.AppendUniChar(UniChar(inKey));
		break;
	}
	return key;
}

void IFocusable::SetOnDuty(bool inOnDuty)
{
	bool had = fOnDuty;
	// The flag changes before the call, so DoLooseFocus already finds IsOnDuty false; taking the
	// duty away twice calls it once.
	fOnDuty = inOnDuty;
	if (had && !inOnDuty)
		DoLooseFocus();
}

VFrame::VFrame() = default;
VFrame::~VFrame()
{
	// Host links are raw pointers, so both ends are undone: this frame leaves its host's list, and
	// the frames it hosts forget it. The children are destroyed after this body, and one hosted
	// here then has no host to reach back to.
	SetHostView(nullptr);
	for (VFrame* hosted : fHosted)
		hosted->fHost = nullptr;
}

void VFrame::SetHostView(VFrame* inHost)
{
	if (inHost == fHost)
		return;
	if (fHost)
		std::erase(fHost->fHosted, this);
	fHost = inHost;
	if (inHost)
		inHost->fHosted.push_back(this);
}

void VFrame::AddChild(VFrame* inChild)
{
	if (!inChild)
		return;
	// A frame that already has a parent must come out through RemoveChild first, or two owners
	// would delete it.
	inChild->fParent = this;
	fChildren.emplace_back(inChild);
}

std::unique_ptr<VFrame> VFrame::RemoveChild(VFrame* inChild)
{
	const auto found = std::find_if(fChildren.begin(), fChildren.end(), [inChild](const std::unique_ptr<VFrame>& inOwned) { return inOwned.get() == inChild; });
	if (!inChild || found == fChildren.end())
		return nullptr;
	// Moved out before the erase, which would otherwise delete the child.
	std::unique_ptr<VFrame> child = std::move(*found);
	fChildren.erase(found);
	child->fParent = nullptr;
	return child;
}

VWindow* VFrame::GetWindow() const
{
	const VFrame* top = this;
	while (top->fParent)
		top = top->fParent;
	return top->fWindow;
}

void VFrame::SetCoordsBy(double inX, double inY, double inWidth, double inHeight)
{
	fX = inX;
	fY = inY;
	fWidth = inWidth < 0 ? 0 : inWidth;
	fHeight = inHeight < 0 ? 0 : inHeight;
}

VPoint VFrame::FrameToHwnd(const VPoint& inPoint) const
{
	// For example (5, 5) in a frame at (10, 20), whose parent is the top frame at (100, 0),
	// becomes (15, 25) and then (115, 25).
	VPoint inParent{ inPoint.fX + fX, inPoint.fY + fY };
	return fParent ? fParent->FrameToHwnd(inParent) : inParent;
}

VRect VFrame::FrameToHwnd(const VRect& inRect) const
{
	VPoint topLeft = FrameToHwnd(VPoint{ inRect.fLeft, inRect.fTop });
	return VRect::FromSize(topLeft.fX, topLeft.fY, inRect.GetWidth(), inRect.GetHeight());
}

VPoint VFrame::GlobalToFrame(const VPoint& inGlobal) const
{
	VPoint local = inGlobal;
	if (VWindow* window = GetWindow())
		local = window->GlobalToLocal(inGlobal);
	// Without a window the point is taken to be in content coordinates already; the frame's own
	// origin there is then subtracted.
	VPoint origin = FrameToHwnd(VPoint{ 0, 0 });
	return { local.fX - origin.fX, local.fY - origin.fY };
}

VRect VFrame::GetVisibleWindowRect() const
{
	VRect inParent{ fX, fY, fX + fWidth, fY + fHeight };
	if (!fParent)
		return inParent;
	// Each level is cut by what its parent shows: a child from 80 to 120 across, in a parent 100
	// wide, shows 80 to 100.
	return fParent->FrameToHwnd(inParent).Intersection(fParent->GetVisibleWindowRect());
}

bool VFrame::IsActive() const
{
	if (!fActive)
		return false;
	VWindow* window = GetWindow();
	VWindow* focus = VWindowMgr::Get().GetFocusWindow();
	return !window || !focus || focus == window;
}

void VFrame::Redraw()
{
	const VFrame* top = this;
	while (top->fParent)
		top = top->fParent;
	// The qualified call in the other branch goes past overrides of InvalidateRect, straight to
	// the window.
	if (top->fHost)
		top->fHost->InvalidateRect(GetVisibleWindowRect());
	else
		VFrame::InvalidateRect(GetVisibleWindowRect());
}

void VFrame::InvalidateRect(const VRect& inRect)
{
	if (VWindow* window = GetWindow())
		window->Invalidate(VRegion(inRect));
}

void VFrame::Draw(VGraphicContext& inContext)
{
	VRect visible = GetVisibleWindowRect();
	// A frame wholly outside what is being redrawn is left as it is, with its children.
	if (visible.IsEmpty() || inContext.IsClippedOut(visible))
		return;
	// Put back at the end rather than cleared: a child's Draw runs inside its parent's, whose
	// DoDrawOver still needs the context.
	VGraphicContext* previous = sPaintContext;
	sPaintContext = &inContext;
	// One clip for the frame, its children and what it draws over them: each child shows
	// inside it. What the frame's own drawing changes of the context stays its own.
	inContext.SaveState();
	inContext.ClipRect(visible);
	inContext.SaveState();
	DoDraw();
	inContext.RestoreState();
	for (const std::unique_ptr<VFrame>& child : fChildren)
		child->Draw(inContext);
	DoDrawOver();
	inContext.RestoreState();
	sPaintContext = previous;
}

VGraphicContext* VFrame::GetPaintContext()
{
	return sPaintContext;
}

void VFrame::MouseDown(const VMouseEvent& inEvent)
{
	// Goes from the last child to the first, since later ones are drawn on top; the first hit
	// takes the event alone. With the plain ParentToFrame, (15, 50) becomes (5, 30) in a child at
	// (10, 20), while fGlobal stays as it was.
	for (auto child = fChildren.rbegin(); child != fChildren.rend(); ++child) {
		VFrame& frame = **child;
		VRect bounds = VRect::FromSize(frame.fX, frame.fY, frame.fWidth, frame.fHeight);
		if (bounds.Contains(inEvent.fWhere)) {
			VMouseEvent inChild = inEvent;
			inChild.fWhere = frame.ParentToFrame(inEvent.fWhere);
			frame.MouseDown(inChild);
			return;
		}
	}
	DoMouseDown(inEvent, inEvent.fWhere);
}

void VFrame::MouseMoved(const VMouseEvent& inEvent)
{
	// The target is looked up afresh on each move, so a drag that leaves a frame goes to whatever
	// lies under the pointer.
	for (auto child = fChildren.rbegin(); child != fChildren.rend(); ++child) {
		VFrame& frame = **child;
		VRect bounds = VRect::FromSize(frame.fX, frame.fY, frame.fWidth, frame.fHeight);
		if (bounds.Contains(inEvent.fWhere)) {
			VMouseEvent inChild = inEvent;
			inChild.fWhere = frame.ParentToFrame(inEvent.fWhere);
			frame.MouseMoved(inChild);
			return;
		}
	}
	DoMouseMoved(inEvent, inEvent.fWhere);
}

bool VEventMgr::IsShiftKeyDown()
{
	return IsModifierDown(kShiftKey);
}

bool VEventMgr::IsShortcutKeyDown()
{
	return IsModifierDown(kControlKey);
}

bool VEventMgr::IsControlKeyDown()
{
	return IsModifierDown(kControlKey);
}

bool VEventMgr::IsAlternateKeyDown()
{
	return IsModifierDown(kAltKey);
}

void VEventMgr::SetModifiers(uint32_t inModifiers)
{
	sEventModifiers = inModifiers;
}

uint32_t VEventMgr::GetModifiers()
{
	return sEventModifiers;
}

bool VEventMgr::IsCapsLockKeyDown()
{
	return IsModifierDown(kCapsLockKey);
}

void VEventMgr::SetHeldModifiers(uint32_t inModifiers)
{
	sHeldModifiers = inModifiers;
}

uint32_t VEventMgr::GetHeldModifiers()
{
	return sHeldModifiers;
}

} // namespace ulmo
