/*
 * Implements the view tree's geometry, drawing, hit testing and notification, with the scrolled
 * views, splitter, edit boxes, scroll bar and draggers built on it. Drawing goes down from parent
 * to child, each parent moving the context by its place less its scroll, and FindViewAt undoes the
 * same offsets to turn a point back into a view. Invalidate, Notify and ForgetView climb the other
 * way, through fParent, until a view overrides them or the root is reached. Parent links do not
 * own; only the splitter deletes views it holds. Scroll origins are clamped against the document
 * and view sizes, so sizes must be set before scrolling.
 */
#include "oldtoolkit/views/VToolkitViews.h"

#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using ulmo::VGraphicContext;
using ulmo::VPoint;
using ulmo::VRect;

namespace oldulmo {

// One pending request per thread; -1 means that no view asked, as 0 is already a cursor.
thread_local int32_t VCursor::sAsked = -1;

// --- Views

VView::VView(VView* inParent)
	: VFrame(0, 0, 0, 0)
{
	// Naming the last child as the one to follow appends the view; with no children yet, null puts
	// it first, which is the same place.
	if (inParent)
		AttachTo(*inParent, inParent->fChildren.empty() ? nullptr : inParent->fChildren.back());
}

// Children are orphaned, not deleted: whoever made them still has to free them, and their cleared
// fParent keeps their own destructors from reaching into this view.
VView::~VView()
{
	for (VView* child : fChildren)
		child->fParent = nullptr;
	fChildren.clear();
	// This must come before Detach, which clears the link the message climbs by. The derived parts
	// are already destroyed here, so a receiver may compare the address but not call the derived
	// class's methods.
	if (fParent)
		fParent->ForgetView(*this);
	Detach();
}

void VView::ForgetView(VView& inView)
{
	if (fParent)
		fParent->ForgetView(inView);
}

void VView::AttachTo(VView& inParent, const VView* inAfter)
{
	// Leaving the old parent first lets a view be reordered within the same parent without being
	// listed twice. The search below has to follow it, since the erase would invalidate an
	// iterator found earlier.
	Detach();
	fParent = &inParent;
	auto& siblings = inParent.fChildren;
	const auto after = std::find(siblings.begin(), siblings.end(), inAfter);
	// A null inAfter, or one that is not a child of this parent, is not found, and the view goes
	// to the front.
	siblings.insert(after == siblings.end() ? siblings.begin() : after + 1, this);
}

void VView::Detach()
{
	if (!fParent)
		return;
	auto& siblings = fParent->fChildren;
	siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
	fParent = nullptr;
}

void VView::SetPosition(int32_t inX, int32_t inY) { SetBounds(inX, inY, GetWidth(), GetHeight()); }

void VView::SetSize(int32_t inWidth, int32_t inHeight)
{
	int32_t x = 0, y = 0;
	GetOrigin(x, y);
	SetBounds(x, y, inWidth, inHeight);
}

int32_t VView::GetLeft() const
{
	int32_t x = 0, y = 0;
	GetOrigin(x, y);
	return x;
}

int32_t VView::GetTop() const
{
	int32_t x = 0, y = 0;
	GetOrigin(x, y);
	return y;
}

VPoint VView::ToLocal(const VPoint& inParentPoint) const { return { inParentPoint.fX - GetLeft(), inParentPoint.fY - GetTop() }; }

// Adds up the offsets from the view to the root, stopping before the root itself, whose own place
// and scroll are left out. A view at left 10, in a scrolled view at left 5 scrolled by 30, gives
// 10 + 5 - 30 = -15 in the pane.
VPoint VView::GetPanePosition() const
{
	VPoint at { double(GetLeft()), double(GetTop()) };
	for (const VView* parent = fParent; parent && parent->fParent; parent = parent->fParent) {
		int32_t scrollX = 0, scrollY = 0;
		(void)parent->GetScrollPosition(scrollX, scrollY);
		at.fX += parent->GetLeft() - scrollX;
		at.fY += parent->GetTop() - scrollY;
	}
	return at;
}

VPoint VView::GetScreenPosition() const
{
	const VView* pane = this;
	while (pane->fParent)
		pane = pane->fParent;
	// A root has no pane above it to ask; without this test the virtual call below would come back
	// here without end.
	if (pane == this)
		return VFrame::GetScreenPosition();
	const VPoint origin = pane->GetScreenPosition();
	const VPoint at = GetPanePosition();
	return { origin.fX + at.fX, origin.fY + at.fY };
}

void VView::Draw(VGraphicContext& ioContext, const VRect& inVisible) { DrawChildren(ioContext, inVisible); }

void VView::DrawChildren(VGraphicContext& ioContext, const VRect& inVisible)
{
	int32_t scrollX = 0, scrollY = 0;
	(void)GetScrollPosition(scrollX, scrollY);
	// A view at left 5 scrolled by 30 moves the context by -25, so a visible span of 0 to 100
	// becomes 25 to 125 for its children.
	const double dx = GetLeft() - scrollX;
	const double dy = GetTop() - scrollY;
	// The part to draw in the children's parent coordinates: this view's content.
	const VRect visible { inVisible.fLeft - dx, inVisible.fTop - dy, inVisible.fRight - dx, inVisible.fBottom - dy };
	ioContext.SaveState();
	ioContext.Translate(dx, dy);
	// Children are drawn in list order, later ones over earlier ones. Those wholly outside the
	// visible part are skipped; one that merely touches its edge is still drawn.
	for (VView* child : fChildren) {
		const VRect frame = VRect::FromSize(child->GetLeft(), child->GetTop(), child->GetWidth(), child->GetHeight());
		if (frame.fRight >= visible.fLeft && frame.fLeft <= visible.fRight && frame.fBottom >= visible.fTop && frame.fTop <= visible.fBottom)
			child->Draw(ioContext, visible);
	}
	ioContext.RestoreState();
}

void VView::Invalidate()
{
	if (fParent)
		fParent->Invalidate();
}

// Climbs until a parent handles the command; at the root, with none left, the answer is false.
bool VView::Notify(VFrame* inSender, int32_t inCommand, int32_t inValue) { return fParent && fParent->Notify(inSender, inCommand, inValue); }

VView* VView::FindViewAt(const VPoint& inPoint)
{
	// The right and bottom edges are excluded, so a point on the border of two adjoining views
	// belongs to just one of them.
	if (inPoint.fX < 0 || inPoint.fY < 0 || inPoint.fX >= GetWidth() || inPoint.fY >= GetHeight())
		return nullptr;
	int32_t scrollX = 0, scrollY = 0;
	(void)GetScrollPosition(scrollX, scrollY);
	const VPoint content { inPoint.fX + scrollX, inPoint.fY + scrollY };
	// Searched backwards, against the drawing order, so that of overlapping children the one drawn
	// on top gets the point.
	for (auto child = fChildren.rbegin(); child != fChildren.rend(); ++child)
		if (VView* found = (*child)->FindViewAt((*child)->ToLocal(content)))
			return found;
	return this;
}

// --- Scrolled views

VScrolledView::VScrolledView(VView* inParent, int32_t inDocumentWidth, int32_t inDocumentHeight)
	: VView(inParent)
	, fDocumentWidth(inDocumentWidth)
	, fDocumentHeight(inDocumentHeight)
{
}

VScrolledView::VScrolledView(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	: VScrolledView(nullptr, inWidth, inHeight)
{
	SetBounds(inX, inY, inWidth, inHeight);
}

bool VScrolledView::GetScrollPosition(int32_t& outX, int32_t& outY) const
{
	outX = fScrollX;
	outY = fScrollY;
	return true;
}

void VScrolledView::SetScrollPosition(int32_t inX, int32_t inY)
{
	fScrollX = inX;
	fScrollY = inY;
}

int32_t VScrolledView::GetMaxScrollX() const { return std::max(0, fDocumentWidth - GetWidth()); }

int32_t VScrolledView::GetMaxScrollY() const { return std::max(0, fDocumentHeight - GetHeight()); }

// The result tells callers whether a redraw is needed; MouseWheel also uses it to pass the wheel
// on when the view is already at its end.
bool VScrolledView::ScrollTo(int32_t inX, int32_t inY)
{
	const int32_t x = std::clamp(inX, 0, GetMaxScrollX());
	const int32_t y = std::clamp(inY, 0, GetMaxScrollY());
	if (x == fScrollX && y == fScrollY)
		return false;
	fScrollX = x;
	fScrollY = y;
	return true;
}

void VScrolledView::SetDocumentSize(int32_t inWidth, int32_t inHeight, bool inRedraw)
{
	fDocumentWidth = inWidth;
	fDocumentHeight = inHeight;
	// A shorter document leaves no origin past its end.
	fScrollY = std::clamp(fScrollY, 0, GetMaxScrollY());
	if (inRedraw)
		Invalidate();
}

namespace {

// The sign flips because a notch away from the user is positive but moves towards the document's
// start: 1.5 notches with a line of 16 give -24.
int32_t WheelPixels(double inNotches, int32_t inLine) { return int32_t(std::lround(-inNotches * inLine)); }

} // namespace

bool VScrolledView::MouseWheel(double inDeltaX, double inDeltaY)
{
	if (dynamic_cast<VViewSplitter*>(fParent))
		return false;
	if (!ScrollTo(fScrollX + WheelPixels(inDeltaX, fWheelLine), fScrollY + WheelPixels(inDeltaY, fWheelLine)))
		return false;
	Invalidate();
	return true;
}

// --- Commands and controls

int32_t VCommand::GetLong() const
{
	// Reads the leading digits and stops at the first other character: "12ab" gives 12, while "-5"
	// and an empty text give 0. The 64-bit value is capped at each step, so a long run of digits
	// ends at INT32_MAX rather than overflowing.
	int64_t value = 0;
	bool digits = false;
	for (const char16_t unit : fValue) {
		if (unit < u'0' || unit > u'9')
			break;
		value = std::min<int64_t>(value * 10 + (unit - u'0'), INT32_MAX);
		digits = true;
	}
	return digits ? int32_t(value) : 0;
}

VControl::VControl(VView* inParent, int32_t inCommand)
	: VView(inParent)
	, fCommand(inCommand)
{
}

// Searches depth first, the view itself before its children, and the first control with the number
// wins. The command returned lives inside its control and must not be kept beyond it.
VCommand* GetCommandOfView(VView& inView, int32_t inCommand)
{
	if (auto* control = dynamic_cast<VControl*>(&inView); control && control->GetCommand().GetNumber() == inCommand)
		return &control->GetCommand();
	for (VView* child : inView.GetChildren())
		if (VCommand* command = GetCommandOfView(*child, inCommand))
			return command;
	return nullptr;
}

// --- Edit boxes

VEditBox::VEditBox(VView* inParent, int32_t inCommand, size_t inMaxLength)
	: VControl(inParent, inCommand)
	, fMaxLength(inMaxLength)
{
}

bool VEditBox::MouseDown(const VMouseClick& /*inClick*/)
{
	// Activating here lets a press resume editing in a box whose editing was ended by Return or
	// Escape.
	Activate();
	return true;
}

void VEditBox::Activate()
{
	if (fEditing)
		return; // a press in the box edited keeps what was typed
	fEditing = true;
	fText = GetCommand().GetValue();
	// The current value is loaded as the text but marked for replacement: with "120" shown, typing
	// 4 then 5 leaves "45", while Backspace first empties it.
	fReplaces = true;
}

void VEditBox::Deactivate()
{
	if (fEditing)
		Apply();
}

void VEditBox::Cancel()
{
	fEditing = false;
	fText.clear();
}

// Empty text keeps the command's old value and notifies nobody. Text left untouched since Activate
// is still set and notified again.
void VEditBox::Apply()
{
	const std::u16string typed = fText;
	// Editing ends before Notify runs, so a handler that takes the focus away finds fEditing false
	// and Deactivate does not apply a second time. The text is copied first because Cancel clears
	// it.
	Cancel();
	if (typed.empty())
		return;
	GetCommand().SetValue(typed);
	(void)Notify(this, GetCommand().GetNumber(), GetCommand().GetLong());
}

bool VEditBox::KeyDown(uint32_t inKey, uint32_t /*inModifiers*/)
{
	constexpr uint32_t kEnter = 3;
	constexpr uint32_t kBackspace = 8;
	constexpr uint32_t kTab = 9;
	constexpr uint32_t kReturn = 13;
	constexpr uint32_t kEscape = 27;
	constexpr uint32_t kDelete = 127;
	// After Return or Escape the box takes no keys until it is activated again, so they fall
	// through to whoever routes them.
	if (!fEditing)
		return false;
	if (inKey == kReturn || inKey == kEnter || inKey == kTab) {
		Apply();
		return true;
	}
	if (inKey == kEscape) {
		Cancel();
		return true;
	}
	// There is no caret, so both keys remove the last character.
	if (inKey == kBackspace || inKey == kDelete) {
		if (fReplaces)
			fText.clear();
		else if (!fText.empty())
			fText.pop_back();
	} else if (inKey >= 32 && inKey < 0x10000 && AcceptsChar(inKey)) {
		if (fReplaces)
			fText.clear();
		if (fText.size() < fMaxLength)
			fText += char16_t(inKey);
		else
			ulmo::VSystem::Beep();
	} else {
		ulmo::VSystem::Beep();
	}
	fReplaces = false;
	return true;
}

// --- The splitter

VViewSplitter::VViewSplitter(VView* inParent)
	: VView(inParent)
{
}

VViewSplitter::~VViewSplitter()
{
	// Deleted while the splitter is still linked to its parent, so each view's ForgetView can
	// climb past it and each takes itself out of fChildren before the base destructor walks the
	// list.
	delete fTop;
	delete fScrolled;
}

// A previous view that is not deleted is only detached, and the caller must free it. Passing the
// view already held keeps it.
void VViewSplitter::SetTopView(VScrolledView* inView, bool inDeletePrevious)
{
	VScrolledView* previous = fTop;
	fTop = inView;
	// The top view goes first and the scrolled view after it, so the child order is the same
	// whichever is set first.
	if (inView)
		inView->AttachTo(*this, nullptr);
	if (previous && previous != inView) {
		previous->Detach();
		if (inDeletePrevious)
			delete previous;
	}
}

void VViewSplitter::SetScrolledView(VScrolledView* inView, bool inDeletePrevious)
{
	VScrolledView* previous = fScrolled;
	fScrolled = inView;
	if (inView)
		inView->AttachTo(*this, fTop);
	if (previous && previous != inView) {
		previous->Detach();
		if (inDeletePrevious)
			delete previous;
	}
}

// With a height of 200 and a top of 30, the scrolled view lies at 30 and is 170 high; a top taller
// than the splitter leaves it a height of 0. Run it again when the splitter's size changes.
void VViewSplitter::Layout(int32_t inTopHeight)
{
	if (fTop) {
		fTop->SetPosition(0, 0);
		fTop->SetSize(GetWidth(), inTopHeight);
	}
	if (fScrolled) {
		fScrolled->SetPosition(0, fTop ? inTopHeight : 0);
		fScrolled->SetSize(GetWidth(), std::max(0, GetHeight() - (fTop ? inTopHeight : 0)));
		// A taller view shows more of the document: its origins stay within it.
		ScrollTo(GetScrollX());
	}
}

void VViewSplitter::ScrollTo(int32_t inX)
{
	if (!fScrolled)
		return;
	// The splitter's width stands for that of both views, which Layout makes equal: a document of
	// 1000 in a width of 300 stops at 700.
	const int32_t x = std::clamp(inX, 0, std::max(0, fScrolled->GetDocumentWidth() - GetWidth()));
	fScrolled->SetScrollPosition(x, std::clamp(fScrolled->GetScrollY(), 0, fScrolled->GetMaxScrollY()));
	// The header takes the scrolled view's origin unchecked, so the two stay aligned whatever the
	// header's own document width is.
	if (fTop)
		fTop->SetScrollPosition(x, 0);
}

void VViewSplitter::ScrollVerticallyTo(int32_t inY)
{
	if (fScrolled)
		fScrolled->SetScrollPosition(fScrolled->GetScrollX(), std::clamp(inY, 0, fScrolled->GetMaxScrollY()));
}

bool VViewSplitter::MouseWheel(double inDeltaX, double inDeltaY)
{
	if (!fScrolled)
		return false;
	const int32_t x = GetScrollX(), y = GetScrollY();
	const int32_t line = fScrolled->GetWheelLine();
	ScrollTo(x + WheelPixels(inDeltaX, line));
	ScrollVerticallyTo(y + WheelPixels(inDeltaY, line));
	// Comparing the origins after clamping shows whether anything moved; at the end of the
	// document the wheel is left to the parents.
	if (x == GetScrollX() && y == GetScrollY())
		return false;
	Invalidate();
	return true;
}

bool VViewSplitter::Notify(VFrame* inSender, int32_t inCommand, int32_t inValue)
{
	switch (inCommand) {
		case kNotifyTrackingStart:
			fTracking = true;
			return true;
		case kNotifyTrackingEnd:
			fTracking = false;
			Invalidate();
			return true;
		case kNotifyScrollHorizontally:
			// The value is a distance, not a place: from origin 100, a value of -30 scrolls to 70.
			ScrollTo(GetScrollX() + inValue);
			return true;
		default:
			return VView::Notify(inSender, inCommand, inValue);
	}
}

// --- Scroll bars

void VScrollBar::SetRange(int32_t inExtent, int32_t inVisible, int32_t inOrigin)
{
	fExtent = std::max(0, inExtent);
	fVisible = std::max(0, inVisible);
	// Clamped reads the extent and the visible length, so both have to be stored first.
	fOrigin = Clamped(inOrigin);
}

void VScrollBar::SetSteps(int32_t inLine, int32_t inPage)
{
	fLine = std::max(1, inLine);
	// A page of 0 makes Press work out the step from the visible length.
	fPage = std::max(0, inPage);
}

// The thumb takes the visible share of the track. On a track of 200 showing 100 of 400 it is 50
// long; showing 100 of 4000 it would be 5 and is raised to kMinThumbLength, though never beyond
// the track.
double VScrollBar::ThumbLength() const
{
	const double track = TrackLength();
	if (fExtent <= 0)
		return track;
	return std::min(track, std::max<double>(kMinThumbLength, track * fVisible / fExtent));
}

VRect VScrollBar::GetArrowRect(bool inForward) const
{
	// On a bar shorter than two arrows each gets half the length, so they do not overlap.
	const double length = std::min<double>(kThickness, Length() / 2);
	if (fVertical)
		return inForward ? VRect { fRect.fLeft, fRect.fBottom - length, fRect.fRight, fRect.fBottom } : VRect { fRect.fLeft, fRect.fTop, fRect.fRight, fRect.fTop + length };
	return inForward ? VRect { fRect.fRight - length, fRect.fTop, fRect.fRight, fRect.fBottom } : VRect { fRect.fLeft, fRect.fTop, fRect.fLeft + length, fRect.fBottom };
}

VRect VScrollBar::GetThumbRect() const
{
	const double travel = TrackLength() - ThumbLength();
	// The origin's share of its range is mapped to the room the thumb can move in, not to the
	// whole track. With a bar of 224, extent 400, visible 100 and origin 150, the thumb is 50
	// long, travel is 150 and the start is 12 + 150 * 150 / 300 = 87.
	const double start = kThickness + (GetMaxOrigin() > 0 ? travel * fOrigin / GetMaxOrigin() : 0);
	if (fVertical)
		return { fRect.fLeft, fRect.fTop + start, fRect.fRight, fRect.fTop + start + ThumbLength() };
	return { fRect.fLeft + start, fRect.fTop, fRect.fLeft + start + ThumbLength(), fRect.fBottom };
}

VScrollBar::EPart VScrollBar::HitTest(const VPoint& inPoint) const
{
	if (!IsNeeded() || inPoint.fX < fRect.fLeft || inPoint.fX >= fRect.fRight || inPoint.fY < fRect.fTop || inPoint.fY >= fRect.fBottom)
		return kPartNone;
	const double at = Along(inPoint);
	const double length = std::min<double>(kThickness, Length() / 2);
	if (at < length)
		return kPartLineBack;
	if (at >= Length() - length)
		return kPartLineForward;
	// On a 224 bar with its thumb at 87 to 137, 12 to 87 pages back and 137 to 212 pages forward.
	const VRect thumb = GetThumbRect();
	const double thumbStart = fVertical ? thumb.fTop - fRect.fTop : thumb.fLeft - fRect.fLeft;
	if (at < thumbStart)
		return kPartPageBack;
	if (at >= thumbStart + ThumbLength())
		return kPartPageForward;
	return kPartThumb;
}

int32_t VScrollBar::Press(const VPoint& inPoint, EPart& outPart)
{
	outPart = HitTest(inPoint);
	// A page keeps a little of what was shown in sight.
	const int32_t page = fPage > 0 ? fPage : std::max(1, fVisible - 20);
	switch (outPart) {
		// The sums are made in 64 bits, so a large step cannot overflow before Clamped brings it
		// into range.
		case kPartLineBack: fOrigin = Clamped(int64_t(fOrigin) - fLine); break;
		case kPartLineForward: fOrigin = Clamped(int64_t(fOrigin) + fLine); break;
		case kPartPageBack: fOrigin = Clamped(int64_t(fOrigin) - page); break;
		case kPartPageForward: fOrigin = Clamped(int64_t(fOrigin) + page); break;
		case kPartThumb:
			// Only the thumb starts a drag. The place pressed and the origin at that moment stay
			// fixed until Release, which the owner has to call.
			fDragging = true;
			fDragAt = Along(inPoint);
			fDragOrigin = fOrigin;
			break;
		case kPartNone: break;
	}
	return fOrigin;
}

int32_t VScrollBar::DragTo(const VPoint& inPoint)
{
	const double travel = TrackLength() - ThumbLength();
	if (fDragging && travel > 0)
		fOrigin = Clamped(fDragOrigin + std::llround((Along(inPoint) - fDragAt) * GetMaxOrigin() / travel));
	return fOrigin;
}

void VScrollBar::Draw(VGraphicContext& ioContext) const
{
	if (!IsNeeded())
		return;
	constexpr ulmo::VColor kTrack = ulmo::VColor::FromRGB(0xF0F0F0);
	constexpr ulmo::VColor kThumb = ulmo::VColor::FromRGB(0xB8B8B8);
	constexpr ulmo::VColor kArrow = ulmo::VColor::FromRGB(0x606060);
	ioContext.EraseRect(fRect, kTrack);
	const VRect thumb = GetThumbRect();
	const VRect inset = fVertical ? VRect { thumb.fLeft + 2, thumb.fTop + 1, thumb.fRight - 2, thumb.fBottom - 1 } : VRect { thumb.fLeft + 1, thumb.fTop + 2, thumb.fRight - 1, thumb.fBottom - 2 };
	ioContext.EraseRect(inset, kThumb);
	// A small triangle in each arrow's square, pointing away from the track.
	ioContext.SetFillColor(kArrow);
	for (const bool forward : { false, true }) {
		const VRect arrow = GetArrowRect(forward);
		const double cx = (arrow.fLeft + arrow.fRight) / 2, cy = (arrow.fTop + arrow.fBottom) / 2;
		// The sign of d turns the triangle: its base lies at the centre less d and its tip at the
		// centre plus d.
		const double d = forward ? 2 : -2;
		std::vector<VPoint> mark;
		if (fVertical)
			mark = { { cx - 3.5, cy - d }, { cx + 3.5, cy - d }, { cx, cy + d } };
		else
			mark = { { cx - d, cy - 3.5 }, { cx - d, cy + 3.5 }, { cx + d, cy } };
		ioContext.FillPolygon(mark);
	}
}

bool IsMouseButtonDown()
{
	const ulmo::VWindowMgr& server = ulmo::VWindowMgr::Get();
	return server.IsButtonDown(ulmo::VMouseButton::kLeft) || server.IsButtonDown(ulmo::VMouseButton::kRight);
}

int32_t WindowsKeyCodeOf(uint32_t inKey)
{
	// Windows has one code per letter key, that of the capital, so both cases give the same code.
	if (inKey >= 'a' && inKey <= 'z')
		return int32_t(inKey - 'a' + 'A');
	if ((inKey >= 'A' && inKey <= 'Z') || (inKey >= '0' && inKey <= '9'))
		return int32_t(inKey);
	// The 24 function keys follow one another in both numberings, giving 112 to 135.
	if (inKey >= ulmo::kFirstFunctionKey && inKey < ulmo::kFirstFunctionKey + 24)
		return int32_t(112 + inKey - ulmo::kFirstFunctionKey);
	switch (inKey) {
		case ' ':
		case 8:
		case '\t':
		case 27:
			return int32_t(inKey);
		case '\r':
		// Enter and Return share one Windows code, so callers cannot tell them apart by it.
		case 3: // Enter
			return 13;
		case 127:
			return 46;
		case ulmo::kKeyPageUp:
			return 33;
		case ulmo::kKeyPageDown:
			return 34;
		case ulmo::kKeyEnd:
			return 35;
		case ulmo::kKeyHome:
			return 36;
		case ulmo::kKeyLeftArrow:
			return 37;
		case ulmo::kKeyUpArrow:
			return 38;
		case ulmo::kKeyRightArrow:
			return 39;
		case ulmo::kKeyDownArrow:
			return 40;
		case ulmo::kKeyHelp:
			return 47;
		default:
			return 0;
	}
}

bool IsAnyKeyDown()
{
	struct Range {
		int32_t fFirst, fLast;
	};
	// Both ends of each range count. Code 0, given for keys without a mapping, lies in none of
	// them, so such keys are not counted.
	static constexpr Range kCounted[] = { { 3, 3 }, { 8, 9 }, { 12, 13 }, { 16, 20 }, { 27, 27 }, { 32, 57 }, { 65, 93 }, { 96, 135 }, { 144, 145 } };
	const ulmo::VWindowMgr& server = ulmo::VWindowMgr::Get();
	// Shift 16, Control 17, Alt 18, Command (the Windows key) 91.
	if ((server.GetHeldModifiers() & (ulmo::kShiftKey | ulmo::kControlKey | ulmo::kAltKey | ulmo::kCommandKey)) != 0)
		return true;
	for (const uint32_t key : server.GetKeysDown()) {
		const int32_t code = WindowsKeyCodeOf(key);
		for (const Range& range : kCounted)
			if (code >= range.fFirst && code <= range.fLast)
				return true;
	}
	return false;
}

// --- Draggers

VDragger::VDragger(VView& inFrame)
	: fFrame(inFrame)
{
	// The frame's parent is told, not the frame: in a splitter this sets IsTracking for as long as
	// the dragger lives.
	if (VView* parent = fFrame.GetParent())
		(void)parent->Notify(&fFrame, kNotifyTrackingStart, 0);
}

VDragger::~VDragger()
{
	// The parent is looked up again through the frame, so the frame must outlive its dragger. In a
	// splitter this ends the tracking and redraws.
	if (VView* parent = fFrame.GetParent())
		(void)parent->Notify(&fFrame, kNotifyTrackingEnd, 0);
}

} // namespace oldulmo
