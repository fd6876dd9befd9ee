// The window server's screens, the frames it draws, the images it composes of windows and
// screens, update events and the backend.

#include "platform/base/VErrorContext.h"
#include "platform/base/VSystem.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ulmo {

namespace {

constexpr VColor kDesktopColor = VColor::FromRGB(0x3A6EA5);
constexpr VColor kFrameColor = VColor::FromRGB(0xD4D4D4);
constexpr VColor kBorderColor = VColor::FromRGB(0x5A5A5A);
constexpr VColor kActiveTitleColor = VColor::FromRGB(0xA9C3E8);
constexpr VColor kTitleTextColor = VColor::FromRGB(0x101010);

// Reads a number off the front of ioText and cuts it away, so calls can be chained along one
// string. std::from_chars takes no leading space or '+', so the caller strips separators first; a
// number too large for long fails, and a failure leaves ioText whole.
bool ParseNumber(std::string_view& ioText, long& outValue)
{
	const char* begin = ioText.data();
	auto [end, ec] = std::from_chars(begin, begin + ioText.size(), outValue);
	if (ec != std::errc() || end == begin)
		return false;
	ioText.remove_prefix(size_t(end - begin));
	return true;
}

// "WxH" or "WxH+X+Y".
bool ParseScreen(std::string_view inText, VRect& outScreen, bool& outPlaced)
{
	long width = 0, height = 0, x = 0, y = 0;
	if (!ParseNumber(inText, width) || inText.empty() || (inText[0] != 'x' && inText[0] != 'X'))
		return false;
	inText.remove_prefix(1);
	if (!ParseNumber(inText, height))
		return false;
	// Whatever follows the height must be a position. "1024x768" is unplaced and may be moved by
	// the caller, while "1024x768+0+0" is pinned to the origin.
	outPlaced = !inText.empty();
	if (outPlaced) {
		bool negative = inText[0] == '-';
		if (inText[0] != '+' && !negative)
			return false;
		inText.remove_prefix(1);
		if (!ParseNumber(inText, x))
			return false;
		x = negative ? -x : x;
		if (inText.empty() || (inText[0] != '+' && inText[0] != '-'))
			return false;
		negative = inText[0] == '-';
		inText.remove_prefix(1);
		if (!ParseNumber(inText, y) || !inText.empty())
			return false;
		y = negative ? -y : y;
	}
	if (width <= 0 || height <= 0 || width > VImage::kMaxDimension || height > VImage::kMaxDimension)
		return false;
	// Written on success alone: "800x600-20+10" gives left -20, top 10, right 780 and bottom 610.
	outScreen = VRect::FromSize(double(x), double(y), double(width), double(height));
	return true;
}

} // namespace

bool VWindowMgr::ParseScreens(std::string_view inText, std::vector<VRect>& outScreens)
{
	// Built aside and moved out at the end, so one bad entry leaves outScreens as it was.
	std::vector<VRect> screens;
	double right = 0;
	while (!inText.empty()) {
		size_t comma = inText.find(',');
		std::string_view one = inText.substr(0, comma);
		VRect screen;
		bool placed = false;
		if (!ParseScreen(one, screen, placed))
			return false;
		// An unplaced screen starts at the furthest right edge so far: "1920x1080,1280x1024" puts
		// the second from 1920 to 3200. That edge starts at 0, so screens left of the origin never
		// pull it below 0.
		if (!placed)
			screen = screen.Offset(right, 0);
		right = std::max(right, screen.fRight);
		screens.push_back(screen);
		if (comma == std::string_view::npos)
			break;
		inText = inText.substr(comma + 1);
		if (inText.empty())
			return false; // a trailing comma names no screen
	}
	if (screens.empty())
		return false;
	outScreens = std::move(screens);
	return true;
}

const std::vector<VRect>& VWindowMgr::GetScreens() const
{
	// Looked up once and kept while the list has entries. A malformed QZ_SCREENS leaves the list
	// empty for the fallback, and SetScreens with an empty list brings this lookup back.
	if (fScreens.empty()) {
		const char* text = std::getenv("QZ_SCREENS");
		if (!text || !ParseScreens(text, fScreens))
			fScreens = { VRect{ 0, 0, 1920, 1080 } };
	}
	return fScreens;
}

void VWindowMgr::SetScreens(const std::vector<VRect>& inScreens) { fScreens = inScreens; }

sLONG VWindowMgr::DispatchUpdates(IPaneEventSink& inSink)
{
	// Collected first: a receiver may open, close or redraw windows.
	std::vector<VRefPtr<VWindow>> pending;
	for (VWindow* window : fOrder) {
		if (window->fVisible && !window->fInvalid.IsEmpty())
			pending.emplace_back(window);
	}
	sLONG count = 0;
	for (const VRefPtr<VWindow>& window : pending) {
		// The reference keeps the object alive while earlier receivers run, but a window without a
		// handle by now gets no event and isn't counted. Visibility and the invalid region are not
		// tested again.
		if (!window->fHandle)
			continue;
		VPaneEvent event{ kUpdateEvent };
		event.fWindow = window->fHandle;
		event.fTime = GetTime();
		inSink.PostPaneEvent(event);
		++count;
	}
	return count;
}

void VWindowMgr::DrawFrame(VImageGraphicContext& inContext, const VWindow* inWindow) const
{
	VRect frame{ 0, 0, inWindow->fFrame.GetWidth(), inWindow->fFrame.GetHeight() };
	VRect content = inWindow->fContent.Offset(-inWindow->fFrame.fLeft, -inWindow->fFrame.fTop);
	if (frame == content)
		return; // a window without a frame
	inContext.SetFillColor(kFrameColor);
	inContext.FillRect(frame);
	double titleHeight = content.fTop - frame.fTop;
	if (titleHeight > 2) {
		VRect bar{ 1, 1, frame.fRight - 1, content.fTop };
		bool active = fFocus == inWindow || (fFocus && fFocus->IsDescendantOf(inWindow));
		if (active) {
			inContext.SetFillColor(kActiveTitleColor);
			inContext.FillRect(bar);
		}
		// The font size is the title height less 6, held between 6 and 12: a height of 14 gives 8,
		// and 30 gives 12.
		if (!inWindow->fTitle.IsEmpty()) {
			// Plain text, centred, clipped to the bar.
			VFont font(VString("DejaVu Sans"), std::min(12.0, std::max(titleHeight - 6, 6.0)), kFontBold);
			VTextMetrics metrics = font.MeasureText(inWindow->fTitle);
			inContext.SaveState();
			inContext.ClipRect(bar);
			inContext.SetFont(font);
			inContext.SetTextColor(kTitleTextColor);
			// A title too wide to centre starts 4 past the bar's left edge and loses its end to
			// the clip. In a frame 300 wide, text of 100 starts at 100; text of 400 would start at
			// -50 and is moved to 5.
			double x = std::max(bar.fLeft + 4, std::floor((frame.GetWidth() - metrics.fWidth) / 2));
			double y = std::floor(bar.fTop + (bar.GetHeight() - metrics.fHeight) / 2 + metrics.fAscent);
			inContext.DrawText(inWindow->fTitle, { x, y });
			inContext.RestoreState();
		}
		VRect box = GetCloseBoxRect(inWindow);
		if (!box.IsEmpty()) {
			box = box.Offset(-inWindow->fFrame.fLeft, -inWindow->fFrame.fTop);
			inContext.SetFillColor(kFrameColor);
			inContext.FillRect(box);
			inContext.SetLineColor(kBorderColor);
			inContext.SetLineWidth(1);
			inContext.FrameRect(box);
		}
	}
	inContext.SetLineColor(kBorderColor);
	inContext.SetLineWidth(1);
	inContext.FrameRect(frame);
}

// Draws the window, then its visible children by recursion. inOrigin is the point that lands on
// the context's (0, 0): a frame whose left is 100, with an origin of 40, is drawn at 60.
// inWithFrame applies to this window alone; children are drawn with their frames.
void VWindowMgr::DrawWindow(VImageGraphicContext& inContext, const VWindow* inWindow, const VPoint& inOrigin, bool inWithFrame) const
{
	VWindow* window = const_cast<VWindow*>(inWindow);
	const VRect& area = inWithFrame ? window->fFrame : window->fContent;
	inContext.SaveState();
	inContext.Translate(area.fLeft - inOrigin.fX, area.fTop - inOrigin.fY);
	if (inWithFrame)
		DrawFrame(inContext, window);
	VImage& buffer = window->GetBackBuffer();
	VRect content = window->fContent.Offset(-area.fLeft, -area.fTop);
	inContext.DrawImage(buffer, VRect::FromSize(content.fLeft, content.fTop, buffer.GetWidth(), buffer.GetHeight()));
	// The translation must end here: the children's positions are worked out from inOrigin again
	// and would otherwise be shifted twice.
	inContext.RestoreState();
	// Back to front, each visible child in its frame, clipped to its parent's content.
	for (auto it = fOrder.rbegin(); it != fOrder.rend(); ++it) {
		const VWindow* child = *it;
		if (child->fParent != inWindow || !child->fVisible)
			continue;
		inContext.SaveState();
		inContext.ClipRect(window->fContent.Offset(-inOrigin.fX, -inOrigin.fY));
		DrawWindow(inContext, child, inOrigin, true);
		inContext.RestoreState();
	}
}

VRefPtr<VImage> VWindowMgr::ComposeWindow(const VWindow* inWindow, bool inWithFrame) const
{
	if (!IsWindow(inWindow)) {
		vThrowError(VE_INVALID_PARAMETER);
		return nullptr;
	}
	const VRect& area = inWithFrame ? inWindow->fFrame : inWindow->fContent;
	// Rounded up so a fractional edge keeps its pixels, and at least 1 by 1: a width of 200.4
	// gives 201 and an empty one gives 1.
	VRefPtr<VImage> image = VImage::Create(sLONG(std::max(1.0, std::ceil(area.GetWidth()))), sLONG(std::max(1.0, std::ceil(area.GetHeight()))));
	if (!image)
		return nullptr;
	VImageGraphicContext context(*image);
	DrawWindow(context, inWindow, { area.fLeft, area.fTop }, inWithFrame);
	return image;
}

VRefPtr<VImage> VWindowMgr::ComposeScreen(size_t inScreen) const
{
	const std::vector<VRect>& screens = GetScreens();
	if (inScreen >= screens.size()) {
		vThrowError(VE_INDEX_OUT_OF_RANGE);
		return nullptr;
	}
	const VRect& screen = screens[inScreen];
	VRefPtr<VImage> image = VImage::Create(sLONG(screen.GetWidth()), sLONG(screen.GetHeight()));
	if (!image)
		return nullptr;
	image->Fill(kDesktopColor);
	VImageGraphicContext context(*image);
	for (auto it = fOrder.rbegin(); it != fOrder.rend(); ++it) {
		const VWindow* window = *it;
		// Child windows are passed over because DrawWindow reaches them through their parents.
		if (window->fParent || !window->fVisible || window->fFrame.Intersection(screen).IsEmpty())
			continue;
		// A collapsed window shows the top of its frame only.
		context.SaveState();
		context.ClipRect(window->GetShownFrame().Offset(-screen.fLeft, -screen.fTop));
		DrawWindow(context, window, { screen.fLeft, screen.fTop }, true);
		context.RestoreState();
	}
	return image;
}

VError VWindowMgr::WriteWindowPNG(const VWindow* inWindow, const VString& inPath, bool inWithFrame) const
{
	VRefPtr<VImage> image = ComposeWindow(inWindow, inWithFrame);
	return image ? image->WritePNGFile(inPath) : vGetLastError();
}

VError VWindowMgr::WriteScreenPNG(size_t inScreen, const VString& inPath) const
{
	VRefPtr<VImage> image = ComposeScreen(inScreen);
	return image ? image->WritePNGFile(inPath) : vGetLastError();
}

namespace {

// The bell of the display the windows are shown on.
class VWindowServerBell final : public ISystemBell {
public:
	// Looks the backend up at each ring, so replacing the backend needs no new bell.
	void Ring() override { VWindowMgr::Get().GetBackend().RingBell(); }
};

} // namespace

void VWindowMgr::SetBackend(std::unique_ptr<IPaneBackend> inBackend)
{
	// A null argument becomes the headless backend, so the calls below and later ones need no null
	// test.
	fBackend = inBackend ? std::move(inBackend) : std::make_unique<VHeadlessPaneBackend>();
	// The display's own screens, unless the environment names others.
	std::vector<VRect> screens;
	const char* named = std::getenv("QZ_SCREENS");
	// An empty QZ_SCREENS counts as unset. When it names screens, or the backend reports none,
	// fScreens stays as it was.
	if ((!named || !*named) && fBackend->GetScreens(screens))
		fScreens = std::move(screens);
	static VWindowServerBell sBell;
	SystemBellSlot().Install(&sBell);
	// The new backend is told of the windows that already exist, back to front, each created
	// before it is shown.
	for (auto it = fOrder.rbegin(); it != fOrder.rend(); ++it) {
		fBackend->WindowCreated(*it);
		if ((*it)->fVisible)
			fBackend->WindowShown(*it, true);
	}
}

void VWindowMgr::StartBackend(VString* outWhy)
{
	const char* display = std::getenv("QZ_DISPLAY");
	// Only the exact text "sdl" asks for a display; with anything else outWhy is left untouched.
	if (!display || std::string_view(display) != "sdl") {
		SetBackend(nullptr);
		return;
	}
	VString why;
	std::unique_ptr<IPaneBackend> backend = LoadDisplayBackend(why);
	if (outWhy)
		*outWhy = why;
	// If loading gave no backend, SetBackend falls back to the headless one, and outWhy already
	// holds the text from the loader.
	SetBackend(std::move(backend));
}

bool VWindowMgr::WaitForInput(sLONG inMilliseconds) { return fBackend->WaitForInput(inMilliseconds); }

void VWindowMgr::Wake() { fBackend->Wake(); }

} // namespace ulmo
