// The window layer: window icons from the application's resources and the MDI client's
// children cascaded.

#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacResources.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowLayerInternal.h"

#include <algorithm>
#include <vector>

using namespace ulmo;

namespace {

// The handle is kept rather than the pointer: GetMDIClientWindow looks it up at each call, so a
// client the server no longer knows reads as null.
uintptr_t sMDIClientHandle = 0;
double sMDIClientTopInset = 0;

// The picture scaled into a square image of the size; null when none can be made.
VRefPtr<VImage> ScaledWindowIcon(const VImage& inPicture, sLONG inSize)
{
	VRefPtr<VImage> icon = VImage::Create(inSize, inSize);
	if (!icon)
		return icon;
	VImageGraphicContext context(*icon);
	context.DrawImage(inPicture, VRect{ 0, 0, double(inSize), double(inSize) });
	return icon;
}

// A child without a window state counts as enabled, since only a state carries a disable count.
bool IsMDIChildDisabled(const VWindow* inWindow)
{
	const VQzWindowState* state = windowlayer::StateOf(inWindow);
	return state && state->GetDisableCount() != 0;
}

} // namespace

// Works in full or not at all: no native handle, a missing resource, a failed decode or a failed
// scaling each leave the window's present icons in place.
void SetWindowIcons(VWindow* inWindow, int16_t inIconResource)
{
	if (!inWindow || !inWindow->HasNativeHandle())
		return;
	Handle resource = GetResource(kIconPictureResourceType, inIconResource);
	if (!resource || !*resource)
		return;
	// The decoder gets the bare pointer behind the handle, so the block must not move until
	// decoding is over.
	HLock(resource);
	const VSize count = VSize(GetHandleSize(resource));
	const VPictureCodec* codec = VPictureCodecFactory::RetainDecoder(*resource, count);
	VRefPtr<VImage> picture;
	bool decoded = codec && codec->Decode(*resource, count, picture) == VE_OK && picture;
	// Unlocked before the result is tested, so that a failed decode does not leave the resource
	// locked.
	HUnlock(resource);
	if (!decoded)
		return;
	VRefPtr<VImage> small = ScaledWindowIcon(*picture, 16);
	VRefPtr<VImage> big = ScaledWindowIcon(*picture, 32);
	if (!small || !big)
		return;
	inWindow->SetIcons(small.Get(), big.Get());
}

void SetMDIClientWindow(VWindow* inClient, double inTopInset)
{
	sMDIClientHandle = inClient ? inClient->GetNativeHandle() : 0;
	sMDIClientTopInset = inClient ? inTopInset : 0;
}

// Answers 0 once the client is gone, even though the inset last set is still stored.
double windowlayer::MDIClientTopInset() { return GetMDIClientWindow() ? sMDIClientTopInset : 0; }

VWindow* GetMDIClientWindow()
{
	return sMDIClientHandle ? VWindowMgr::Get().GetWindowByHandle(sMDIClientHandle) : nullptr;
}

// Places the client's visible, uncollapsed and enabled direct children. Deeper descendants fail
// the parent test and stay where they are.
void CascadeMDIWindows()
{
	VWindow* client = GetMDIClientWindow();
	if (!client)
		return;
	VRect area = client->GetContentRect();
	// An inset taller than the client gives an empty area at its bottom edge, not one turned
	// upside down.
	area.fTop = std::min(area.fBottom, area.fTop + sMDIClientTopInset);
	// Back to front: the front window ends up last, furthest down and right.
	std::vector<VWindow*> children;
	const auto& order = VWindowMgr::Get().GetWindows();
	for (auto it = order.rbegin(); it != order.rend(); ++it) {
		VWindow* window = *it;
		if (window->GetParent() == client && window->IsVisible() && !window->IsCollapsed() && !IsMDIChildDisabled(window))
			children.push_back(window);
	}
	size_t step = 0;
	for (VWindow* window : children) {
		VRect frame = window->GetFrame();
		// Each window one title bar below and right of the one behind it.
		const double offset = std::max(1.0, window->GetContentRect().fTop - frame.fTop);
		double left = area.fLeft + double(step) * offset, top = area.fTop + double(step) * offset;
		// Wraps while two offsets of room are still left. In an area from 0 to 600 with an offset
		// of 30 the limit is 540: step 18 lands at 540 and stays, step 19 would be at 570 and goes
		// back to the corner. Step 0 never wraps, so an area that is too small still gets its
		// first window.
		if (step > 0 && (left > area.fRight - 2 * offset || top > area.fBottom - 2 * offset)) {
			step = 0; // back to the corner
			left = area.fLeft;
			top = area.fTop;
		}
		// Windows are cut to what is left of the area and never enlarged, so a small window keeps
		// its size.
		const double width = std::min(frame.GetWidth(), area.fRight - left);
		const double height = std::min(frame.GetHeight(), area.fBottom - top);
		window->SetFrame(VRect{ left, top, left + width, top + height });
		++step;
	}
}
