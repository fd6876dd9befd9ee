// The window layer: maximized windows. The server keeps no such state: the layer notes, per
// window, the frame it was zoomed to and the frame it goes back to.

#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowLayerInternal.h"
#include "runtime/windows/WindowSeams.h"

#include <cmath>
#include <unordered_map>

using namespace ulmo;

namespace {

// Half a unit of tolerance absorbs rounding: edges at 100 and 100.4 count as the same, 100 and
// 100.5 do not.
constexpr double kSameEdge = 0.5;

// One entry per native handle. It holds only as long as the window's frame equals fMaximized, so
// moving or sizing the window by other means ends the maximized state without any call here.
struct VMaximizedFrames {
	const VWindow* fWindow = nullptr; // with the handle: a window made later at the same address is another
	VRect fMaximized;
	VRect fRestore;
};

// Made at first use and shared by the whole layer. FindMaximized hands out pointers into it, which
// are dead once their entry is erased.
std::unordered_map<uintptr_t, VMaximizedFrames>& MaximizedWindows()
{
	static std::unordered_map<uintptr_t, VMaximizedFrames> sWindows;
	return sWindows;
}

bool SameFrame(const VRect& inA, const VRect& inB)
{
	return std::fabs(inA.fLeft - inB.fLeft) < kSameEdge && std::fabs(inA.fTop - inB.fTop) < kSameEdge && std::fabs(inA.fRight - inB.fRight) < kSameEdge && std::fabs(inA.fBottom - inB.fBottom) < kSameEdge;
}

// The order matters: the server is asked about the pointer before HasNativeHandle reads through
// it, as a closed window may be gone.
bool IsLive(const VWindow* inWindow) { return inWindow && VWindowMgr::Get().IsWindow(inWindow) && inWindow->HasNativeHandle(); }

// The state while it holds: the window is live and still has the frame it was zoomed to.
const VMaximizedFrames* FindMaximized(const VWindow* inWindow)
{
	// A closed window may be gone: it is looked at only while the server has it.
	if (!IsLive(inWindow))
		return nullptr;
	auto& windows = MaximizedWindows();
	auto found = windows.find(inWindow->GetNativeHandle());
	if (found == windows.end())
		return nullptr;
	// A stale entry is dropped during the lookup itself, so even a plain question such as
	// IsWindowMaximized can change the map.
	if (found->second.fWindow != inWindow || !SameFrame(inWindow->GetFrame(), found->second.fMaximized)) {
		windows.erase(found);
		return nullptr;
	}
	return &found->second;
}

// The frame given through the layer's moves and sizes, so that an emulated window's port
// follows.
void ApplyFrame(VWindow* inWindow, const VRect& inFrame)
{
	const VRect& frame = inWindow->GetFrame();
	const VRect& content = inWindow->GetContentRect();
	// Turns the outer frame into the content rectangle that the calls below take. With a frame of
	// 100,100 to 500,400 and content of 108,130 to 492,392, a new frame of 0,0 to 800,600 gives
	// left 8, top 30, width 784 and height 562.
	const double left = inFrame.fLeft + (content.fLeft - frame.fLeft);
	const double top = inFrame.fTop + (content.fTop - frame.fTop);
	const double width = inFrame.GetWidth() - (frame.GetWidth() - content.GetWidth());
	const double height = inFrame.GetHeight() - (frame.GetHeight() - content.GetHeight());
	// A frame too small to leave any content skips the resize; the move is still made.
	if (width > 0 && height > 0 && (std::fabs(width - content.GetWidth()) >= kSameEdge || std::fabs(height - content.GetHeight()) >= kSameEdge))
		ResizeWindow(inWindow, width, height, true);
	// The content rectangle is read again because the resize above may have changed it.
	if (std::fabs(left - inWindow->GetContentRect().fLeft) >= kSameEdge || std::fabs(top - inWindow->GetContentRect().fTop) >= kSameEdge)
		MoveWindow(inWindow, left, top, false);
	InvalidateWindowContent(inWindow);
}

// True at any depth below the client, but not for the client itself. The window must not be null.
bool IsMDIChild(const VWindow* inWindow)
{
	const VWindow* client = GetMDIClientWindow();
	return client && client != inWindow && inWindow->IsDescendantOf(client);
}

// A global rectangle as GetWindowContentRectGlobal answers it for the window.
VRect ToPlacementCoordinates(const VWindow* inWindow, const VRect& inRect)
{
	if (!IsMDIChild(inWindow))
		return inRect;
	// The client is known to exist here, since IsMDIChild has just found it. With its content at
	// 50,80, a global corner at 60,100 becomes 10,20.
	const VRect& client = GetMDIClientWindow()->GetContentRect();
	return inRect.Offset(-client.fLeft, -client.fTop);
}

} // namespace

void windowlayer::ForgetMaximizedState(const VWindow* inWindow)
{
	// The window may be gone already: it is only compared. Closed windows have no handle any
	// more, so their entries go too.
	std::erase_if(MaximizedWindows(), [inWindow](const auto& inEntry) { return inEntry.second.fWindow == inWindow || !VWindowMgr::Get().GetWindowByHandle(inEntry.first); });
}

// The screen holding the window's centre wins, however the rest is spread. A centre on no screen
// gives 0, as does an empty list of screens, so a caller must test for that before indexing.
size_t GetWindowScreenIndex(const VWindow* inWindow)
{
	if (!inWindow)
		return 0;
	const VRect& frame = inWindow->GetFrame();
	const VPoint centre{ (frame.fLeft + frame.fRight) / 2, (frame.fTop + frame.fBottom) / 2 };
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	for (size_t index = 0; index < screens.size(); ++index)
		if (screens[index].Contains(centre))
			return index;
	return 0;
}

// Global coordinates in both cases: the client's content below its inset for an MDI child,
// otherwise the window's screen. On failure the area is empty and outMDI false.
bool GetWindowAvailableRect(const VWindow* inWindow, VRect& outArea, bool* outMDI)
{
	outArea = VRect();
	if (outMDI)
		*outMDI = false;
	if (!IsLive(inWindow))
		return false;
	if (IsMDIChild(inWindow)) {
		VRect client = GetMDIClientWindow()->GetContentRect();
		client.fTop = std::min(client.fBottom, client.fTop + windowlayer::MDIClientTopInset());
		outArea = client;
		if (outMDI)
			*outMDI = true;
		return true;
	}
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	if (screens.empty())
		return false;
	outArea = screens[GetWindowScreenIndex(inWindow)];
	return true;
}

// With an MDI client the screen index is ignored and the area is relative to the client's content,
// unlike GetWindowAvailableRect. Content of 800 by 600 with an inset of 40 gives 0,40 to 800,600.
bool GetAvailableWindowArea(size_t inScreen, VRect& outArea)
{
	if (const VWindow* client = GetMDIClientWindow()) {
		const VRect& content = client->GetContentRect();
		outArea = { 0, std::min(content.GetHeight(), windowlayer::MDIClientTopInset()), content.GetWidth(), content.GetHeight() };
		return true;
	}
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	if (inScreen >= screens.size())
		return false;
	outArea = screens[inScreen];
	return true;
}

bool MaximizeWindow(VWindow* inWindow, const VRect* inFrame, const VRect* inRestoreFrame)
{
	if (!IsLive(inWindow))
		return false;
	VRect target;
	if (inFrame)
		target = *inFrame;
	else if (!GetWindowAvailableRect(inWindow, target))
		return false;
	// An infinite or undefined edge would pass through the sums of ApplyFrame into the window's
	// position and size.
	if (target.IsEmpty() || !std::isfinite(target.fLeft) || !std::isfinite(target.fTop) || !std::isfinite(target.fRight) || !std::isfinite(target.fBottom))
		return false;
	const VMaximizedFrames* before = FindMaximized(inWindow);
	// Copied before the frame changes, because a later lookup would no longer match and would drop
	// the entry. A window maximized twice keeps the restore frame of the first time, not the
	// maximized one.
	const VRect restore = inRestoreFrame ? *inRestoreFrame : before ? before->fRestore : inWindow->GetFrame();
	ApplyFrame(inWindow, target);
	// Records the frame the window really got, not the target. Had the window ended up elsewhere,
	// comparing with the target would end the state at the next lookup.
	MaximizedWindows()[inWindow->GetNativeHandle()] = { inWindow, inWindow->GetFrame(), restore };
	return true;
}

bool RestoreWindow(VWindow* inWindow)
{
	const VMaximizedFrames* state = FindMaximized(inWindow);
	if (!state)
		return false;
	// Copied out because the next line destroys the entry it lives in; erasing first also means
	// the window no longer counts as maximized while it moves back.
	const VRect restore = state->fRestore;
	MaximizedWindows().erase(inWindow->GetNativeHandle());
	ApplyFrame(inWindow, restore);
	return true;
}

bool IsWindowMaximized(const VWindow* inWindow) { return FindMaximized(inWindow) != nullptr; }

bool GetMaximizedFrames(const VWindow* inWindow, VRect* outMaximized, VRect* outRestore)
{
	const VMaximizedFrames* state = FindMaximized(inWindow);
	if (!state)
		return false;
	if (outMaximized)
		*outMaximized = state->fMaximized;
	if (outRestore)
		*outRestore = state->fRestore;
	return true;
}

// Answers in placement coordinates, relative to the client for an MDI child, whereas
// GetMaximizedFrames gives the stored global frames.
bool GetMaximizedInfos(const VWindow* inWindow, VPoint* outPoint, VRect* outRestoreContent)
{
	const VMaximizedFrames* state = FindMaximized(inWindow);
	if (!state)
		return false;
	if (outPoint) {
		const VRect maximized = ToPlacementCoordinates(inWindow, state->fMaximized);
		*outPoint = { maximized.fLeft, maximized.fTop };
	}
	if (outRestoreContent) {
		// The window's frame insets stay the same whatever its size.
		const VRect& frame = inWindow->GetFrame();
		const VRect& content = inWindow->GetContentRect();
		// Each edge moves in by the present inset. With insets of 8, 30, 8 and 8, a restore frame
		// of 100,100 to 500,400 gives content of 108,130 to 492,392.
		const VRect restore{ state->fRestore.fLeft + (content.fLeft - frame.fLeft), state->fRestore.fTop + (content.fTop - frame.fTop), state->fRestore.fRight - (frame.fRight - content.fRight), state->fRestore.fBottom - (frame.fBottom - content.fBottom) };
		*outRestoreContent = ToPlacementCoordinates(inWindow, restore);
	}
	return true;
}

// To be called while the window still has its recorded frame: after a move of half a unit or more
// the lookup fails and forgets the entry instead of shifting it.
void windowlayer::OffsetMaximizedState(const VWindow* inWindow, double inDX, double inDY)
{
	const VMaximizedFrames* state = FindMaximized(inWindow);
	if (!state)
		return;
	VMaximizedFrames& frames = MaximizedWindows()[inWindow->GetNativeHandle()];
	frames.fMaximized = frames.fMaximized.Offset(inDX, inDY);
	frames.fRestore = frames.fRestore.Offset(inDX, inDY);
}

// Passes the maximized state from one child to the next. Nothing happens if the losing child was
// not maximized or the gaining one already is.
void VDefaultMDIActivation::ChildActivated(VWindow* inLosing, VWindow* inGaining)
{
	if (!IsWindowMaximized(inLosing) || !IsLive(inGaining) || IsWindowMaximized(inGaining))
		return;
	(void)MaximizeWindow(inGaining);
	(void)RestoreWindow(inLosing);
}

void windowlayer::FollowMDIActivation(VWindow* inLosing, VWindow* inGaining)
{
	static bool sFollowing = false; // the children's own activations while they follow
	// Both windows must be live children of the client; activation to or from any other window
	// leaves the maximized state alone.
	if (sFollowing || inLosing == inGaining || !IsLive(inLosing) || !IsLive(inGaining) || !IsMDIChild(inLosing) || !IsMDIChild(inGaining))
		return;
	sFollowing = true;
	MDIActivationSlot().Get().ChildActivated(inLosing, inGaining);
	sFollowing = false;
}
