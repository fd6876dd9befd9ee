/*
 * Creates, mirrors and closes the one main frame window of the run. VServerFrameWindow adapts the
 * server's window to the interface that ReadMDIBounds and WriteMDIBounds work on, and lives only
 * for the length of such a call. The window manager's main frame pointer is the shared state:
 * creation sets it, mirroring reads it, closing clears it. Since a window may be gone while that
 * pointer remains, each function asks the server with IsWindow before using it.
 */
#include "app/win32/MainFrameWindow.h"

#include "app/application/VQzFrameBounds.h"
#include "app/windows/WindowPlacement.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"

#include <cmath>
#include <vector>

using namespace ulmo;

namespace {

VQzScreenRect ToScreenRect(const VRect& inRect)
{
	// Rounds to the nearest whole number, halves away from zero (10.5 becomes 11, -10.5 becomes
	// -11), where a plain cast would cut toward zero.
	return { sLONG(std::lround(inRect.fLeft)), sLONG(std::lround(inRect.fTop)), sLONG(std::lround(inRect.fRight)), sLONG(std::lround(inRect.fBottom)) };
}

VRect ToRect(const VQzScreenRect& inRect) { return { double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }; }

// The frame bounds' view of the server's frame window. The frame shows no title bar of its
// own (the display's window manager gives one): its frame and its content are one rectangle.
class VServerFrameWindow : public IQzFrameWindow {
public:
	explicit VServerFrameWindow(VWindow* inFrame)
		: fFrame(inFrame)
	{}

	bool IsSingleWindowMode() const override { return false; }
	bool HasFrame() const override { return fFrame && VWindowMgr::Get().IsWindow(fFrame); }
	bool GetWorkArea(VQzScreenRect& outArea) const override
	{
		// The first screen of the server's list stands for the work area, in full; without a
		// screen the call fails and GetScreenSize answers 0 by 0.
		const auto& screens = VWindowMgr::Get().GetScreens();
		if (screens.empty())
			return false;
		outArea = ToScreenRect(screens.front());
		return true;
	}
	void GetScreenSize(sLONG& outWidth, sLONG& outHeight) const override
	{
		VQzScreenRect area;
		outWidth = outHeight = 0;
		if (GetWorkArea(area)) {
			outWidth = area.Width();
			outHeight = area.Height();
		}
	}
	sLONG GetCaptionHeight() const override { return sLONG(kMenuBarHeight); }
	bool GetScreenWorkAreaOf(const VQzScreenRect& inRect, VQzScreenRect& outWorkArea) const override
	{
		VRect rect = ToRect(inRect);
		// The first screen in list order that overlaps the rectangle wins, even if a later one
		// holds more of it.
		for (const VRect& screen : VWindowMgr::Get().GetScreens()) {
			if (!screen.Intersection(rect).IsEmpty()) {
				outWorkArea = ToScreenRect(screen);
				return true;
			}
		}
		return false;
	}
	VQzScreenRect GetFrameRect() const override { return ToScreenRect(fFrame->GetFrame()); }
	VQzScreenRect GetClientRect() const override { return ToScreenRect(fFrame->GetContentRect()); }
	void MoveFrame(const VQzScreenRect& inRect) override
	{
		// An empty or inverted rectangle is ignored, so the frame keeps its last usable size.
		if (inRect.Width() > 0 && inRect.Height() > 0)
			fFrame->SetFrame(ToRect(inRect));
	}
	void ShowFrame() override { VWindowMgr::Get().ShowWindow(fFrame, true); }

private:
	VWindow* fFrame;
};

// The frame's first size, before its bounds are read.
constexpr double kInitialWidth = 800;
constexpr double kInitialHeight = 600;

} // namespace

VWindow* CreateMainFrameWindow(const VString& inTitle, const VFolder* inBoundsFolder)
{
	VWindowMgr& server = VWindowMgr::Get();
	if (VWindow* existing = GetMainFrameWindow(); existing && server.IsWindow(existing))
		return existing;
	const VRect bounds = VRect::FromSize(0, 0, kInitialWidth, kInitialHeight);
	VWindow* frame = server.NewWindow(bounds, bounds, kDocumentWindowLayer);
	if (!frame)
		return nullptr;
	frame->SetTitle(inTitle);
	SetMainFrameWindow(frame);
	VServerFrameWindow view(frame);
	ReadMDIBounds(&view, inBoundsFolder);
	// Reading the bounds may have shown the frame already through ShowFrame.
	if (!frame->IsVisible())
		server.ShowWindow(frame, true);
	return frame;
}

bool SetMainWindowRightToLeft(bool inRightToLeft, sLONG inObjectInversion)
{
	// The setting's value that mirrors the forms and windows of a right-to-left interface.
	constexpr sLONG kInvertForRightToLeft = 2;
	VWindowMgr& server = VWindowMgr::Get();
	const bool before = VWindowMgr::IsMainWindowLayoutRTL();
	const bool mirrored = inRightToLeft && inObjectInversion == kInvertForRightToLeft;
	server.SetMainWindowLayoutRTL(mirrored);
	if (VWindow* frame = GetMainFrameWindow(); frame && server.IsWindow(frame)) {
		const uint32_t style = frame->GetStyle();
		// Only the layout bit is set or cleared; the other style bits stay as they are.
		frame->SetStyle(mirrored ? style | kWindowLayoutRTLStyle : style & ~uint32_t(kWindowLayoutRTLStyle));
		// The windows inside keep their place in the frame's coordinates, which now run from
		// the other edge.
		if (mirrored != before) {
			const VRect& client = frame->GetContentRect();
			// Loops over a copy of the list, which stays valid if moving a window changes the
			// server's own.
			for (VWindow* window : std::vector<VWindow*>(server.GetWindows())) {
				if (window->GetParent() != frame)
					continue;
				const VRect& shown = window->GetFrame();
				// Reflects the window inside the content and keeps its width: with content from 0
				// to 800, a window from 100 to 300 goes to 800 - 300 = 500 and 800 - 100 = 700.
				window->SetFrame({ client.fLeft + client.fRight - shown.fRight, shown.fTop, client.fLeft + client.fRight - shown.fLeft, shown.fBottom });
			}
		}
		frame->InvalidateContent();
	}
	return before;
}

void CloseMainFrame(const VFolder* inBoundsFolder)
{
	VWindow* frame = GetMainFrameWindow();
	if (!frame)
		return;
	// Cleared first, so the pointer is dropped even when the server no longer knows the window.
	SetMainFrameWindow(nullptr);
	if (!VWindowMgr::Get().IsWindow(frame))
		return;
	VServerFrameWindow view(frame);
	// The bounds are read from the live window, so they must be written before it closes.
	WriteMDIBounds(&view, inBoundsFolder);
	VWindowMgr::Get().CloseWindow(frame);
}
