#include "platform/panes/VWindow.h"

#include <chrono>

namespace ulmo {

// --- VWindow

void VWindow::SetFrame(const VRect& inFrame)
{
	fContent = { inFrame.fLeft + (fContent.fLeft - fFrame.fLeft), inFrame.fTop + (fContent.fTop - fFrame.fTop), inFrame.fRight - (fFrame.fRight - fContent.fRight), inFrame.fBottom - (fFrame.fBottom - fContent.fBottom) };
	fFrame = inFrame;
}

bool VWindow::IsDescendantOf(const VWindow* inAncestor) const
{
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
		auto found = std::find(order.begin(), order.end(), inFirst);
		fIndex = size_t(found - order.begin());
	}
	SkipRejected();
}

bool VWindowListIterator::Accepts(const VWindow* inWindow) const
{
	if ((fFlags & kVisibleOnly) && !inWindow->IsVisible())
		return false;
	return (fFlags & kWithChildren) || !inWindow->GetParent();
}

void VWindowListIterator::SkipRejected()
{
	const auto& order = VWindowMgr::Get().GetWindows();
	while (fIndex < order.size() && !Accepts(order[fIndex]))
		++fIndex;
	fCurrent = fIndex < order.size() ? order[fIndex] : nullptr;
}

VWindow* VWindowListIterator::Next()
{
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

size_t VWindowMgr::IndexOf(const VWindow* inWindow) const
{
	auto found = std::find(fOrder.begin(), fOrder.end(), inWindow);
	return size_t(found - fOrder.begin());
}

bool VWindowMgr::IsWindow(const VWindow* inWindow) const
{
	return inWindow && IndexOf(inWindow) < fOrder.size();
}

void VWindowMgr::InsertInFront(VWindow* inWindow)
{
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
	window->fParent = IsWindow(inParent) ? inParent : nullptr;
	InsertInFront(window);
	return window;
}

void VWindowMgr::CloseWindow(VWindow* inWindow)
{
	size_t index = IndexOf(inWindow);
	if (index >= fOrder.size())
		return;
	fOrder.erase(fOrder.begin() + std::ptrdiff_t(index));
	for (VWindow* held : fOrder) {
		if (held->fParent == inWindow)
			held->fParent = nullptr;
	}
	if (fFocus == inWindow)
		fFocus = nullptr;
	inWindow->fHandle = 0;
	inWindow->fVisible = false;
	inWindow->fParent = nullptr;
	inWindow->Release();
}

void VWindowMgr::ShowWindow(VWindow* inWindow, bool inVisible)
{
	if (!IsWindow(inWindow))
		return;
	inWindow->fVisible = inVisible;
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
	for (VWindow* window : fOrder) {
		if (window->fVisible && window->fFrame.Contains(inWhere))
			return window;
	}
	return nullptr;
}

void VWindowMgr::SetFocusWindow(VWindow* inWindow)
{
	fFocus = IsWindow(inWindow) ? inWindow : nullptr;
}

bool VWindowMgr::IsButtonDown(VMouseButton inButton) const
{
	return (fButtons & (1u << uint32_t(inButton))) != 0;
}

void VWindowMgr::Post(VPaneEvent& ioEvent)
{
	static const auto sStart = std::chrono::steady_clock::now();
	ioEvent.fTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sStart).count();
	if (fSink)
		fSink->PostPaneEvent(ioEvent);
}

void VWindowMgr::InjectMouseDown(const VPoint& inWhere, VMouseButton inButton, uint32_t inModifiers)
{
	fMouse = inWhere;
	fButtons |= 1u << uint32_t(inButton);
	VPaneEvent event{ kMouseDownEvent, inWhere, inModifiers, inButton };
	Post(event);
}

void VWindowMgr::InjectMouseUp(const VPoint& inWhere, VMouseButton inButton, uint32_t inModifiers)
{
	fMouse = inWhere;
	fButtons &= ~(1u << uint32_t(inButton));
	VPaneEvent event{ kMouseUpEvent, inWhere, inModifiers, inButton };
	Post(event);
}

void VWindowMgr::InjectKey(uint32_t inKey, uint32_t inModifiers, bool inDown, bool inAutoRepeat)
{
	VPaneEvent event{ inDown ? kKeyDownEvent : kKeyUpEvent, fMouse, inModifiers };
	event.fKey = inKey;
	event.fAutoRepeat = inAutoRepeat;
	Post(event);
}

void VWindowMgr::InjectWheel(const VPoint& inWhere, double inDelta, uint32_t inModifiers)
{
	fMouse = inWhere;
	VPaneEvent event{ kWheelEvent, inWhere, inModifiers };
	event.fWheelDelta = inDelta;
	Post(event);
}

void VWindowMgr::Reset()
{
	while (!fOrder.empty())
		CloseWindow(fOrder.front());
	fSink = nullptr;
	fMouse = {};
	fButtons = 0;
	fInBackground = false;
}

} // namespace ulmo
