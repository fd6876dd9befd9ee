// Back buffers, invalid regions and update events, the frames the server draws, and window
// and screen captures.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace {

constexpr VColor kRed = VColor::FromRGB(0xFF0000);
constexpr VColor kGreen = VColor::FromRGB(0x00FF00);

// Keeps the events in the order they were posted, so a test can look at them after the dispatch.
class UpdateSink : public IPaneEventSink {
public:
	void PostPaneEvent(const VPaneEvent& inEvent) override { fEvents.push_back(inEvent); }
	std::vector<VPaneEvent> fEvents;
};

// Counts what the server tells its backend.
class CountingBackend : public IPaneBackend {
public:
	std::string_view GetName() const override { return "counting"; }
	void WindowCreated(VWindow*) override { ++fCreated; }
	void WindowClosed(VWindow*) override { ++fClosed; }
	// Visibility and the cursor are recorded as values where the other calls are only counted, so
	// a test can check their order as well as their number.
	void WindowShown(VWindow*, bool inVisible) override { fShown.push_back(inVisible); }
	void WindowFrameChanged(VWindow*) override { ++fMoved; }
	void WindowRaised(VWindow*) override { ++fRaised; }
	void WindowTitleChanged(VWindow*) override { ++fRetitled; }
	void WindowPresented(VWindow*) override { ++fPresented; }
	void WindowIconChanged(VWindow*) override { ++fIcons; }
	void CursorChanged(sLONG inCursor) override { fCursors.push_back(inCursor); }
	void Flush() override {}
	// Answers at once that there is no input, so nothing waits on this backend.
	bool WaitForInput(sLONG) override { return false; }
	void Wake() override {}
	int fCreated = 0, fClosed = 0, fMoved = 0, fRaised = 0, fRetitled = 0, fPresented = 0, fIcons = 0;
	std::vector<sLONG> fCursors;
	std::vector<bool> fShown;
};

// The window server is a single object shared by the whole process. Windows, backend and screens
// set by one test would carry over to the next, so TearDown undoes all three.
class BackBufferTest : public ::testing::Test {
protected:
	void SetUp() override { fServer.SetScreens({ VRect{ 0, 0, 400, 300 } }); }
	void TearDown() override
	{
		// Reset comes while the test's backend is still installed, since it reports to it, for
		// example the cursor going back to 0.
		fServer.Reset();
		fServer.SetBackend(nullptr);
		fServer.SetScreens({});
	}
	// A framed window: a 1-pixel border and a 20-pixel title bar.
	VWindow* Framed(const VRect& inFrame, const char* inTitle = "")
	{
		// The content is the frame less 1 pixel left, right and bottom and 20 at the top: {10, 10,
		// 110, 81} gives {11, 30, 109, 80}, which is 98 by 50.
		VWindow* window = fServer.NewWindow(inFrame, { inFrame.fLeft + 1, inFrame.fTop + 20, inFrame.fRight - 1, inFrame.fBottom - 1 }, 2);
		window->SetTitle(VString(inTitle));
		return window;
	}
	// Fills the content with one colour and leaves nothing invalid. The rectangle is far larger
	// than any window here, so the fill relies on being clipped to the back buffer.
	void Paint(VWindow* inWindow, const VColor& inColor)
	{
		auto context = inWindow->NewContentContext();
		context->SetFillColor(inColor);
		context->FillRect({ 0, 0, 10000, 10000 });
		inWindow->ValidateAll();
	}

	VWindowMgr& fServer = VWindowMgr::Get();
};

TEST_F(BackBufferTest, InvalidRegionsBecomeUpdateEventsOfVisibleWindows)
{
	VWindow* window = Framed({ 10, 10, 110, 81 }); // content 98 x 50
	EXPECT_EQ(window->GetBackBuffer().GetWidth(), 98);
	EXPECT_EQ(window->GetBackBuffer().GetHeight(), 50);
	EXPECT_EQ(window->GetInvalidRegion(), VRegion(VRect{ 0, 0, 98, 50 })); // new: all of it
	UpdateSink sink;
	// A hidden window gets no event but keeps its invalid region, so showing it is enough for the
	// next dispatch to post one.
	EXPECT_EQ(fServer.DispatchUpdates(sink), 0); // hidden
	fServer.ShowWindow(window, true);
	EXPECT_EQ(fServer.DispatchUpdates(sink), 1);
	ASSERT_EQ(sink.fEvents.size(), 1u);
	EXPECT_EQ(sink.fEvents[0].fType, kUpdateEvent);
	EXPECT_EQ(sink.fEvents[0].fWindow, window->GetNativeHandle());

	window->ValidateAll();
	// Cut to the 98 by 50 content, {90, 40, 200, 200} leaves {90, 40, 98, 50}. Validating exactly
	// that piece empties the region, and no event follows.
	window->Invalidate(VRegion(VRect{ 90, 40, 200, 200 })); // only the part inside stays
	EXPECT_EQ(window->GetInvalidRegion(), VRegion(VRect{ 90, 40, 98, 50 }));
	window->Validate(VRegion(VRect{ 90, 40, 98, 50 }));
	EXPECT_EQ(fServer.DispatchUpdates(sink), 0);

	// Growing keeps the pixels drawn and invalidates only what it uncovers.
	Paint(window, kRed);
	// The content grows from 98 to 118 wide. Column 50 keeps its red, column 110 is new and white,
	// and only the strip from 98 to 118 has to be redrawn.
	window->SetFrame({ 10, 10, 130, 81 });
	EXPECT_EQ(window->GetBackBuffer().GetWidth(), 118);
	EXPECT_EQ(window->GetBackBuffer().GetPixel(50, 25), kRed);
	EXPECT_EQ(window->GetBackBuffer().GetPixel(110, 25), kWhiteColor);
	EXPECT_EQ(window->GetInvalidRegion(), VRegion(VRect{ 98, 0, 118, 50 }));
}

TEST_F(BackBufferTest, CapturesComposeFramesContentAndChildrenInOrder)
{
	// In screen coordinates the back window's content is {21, 40, 219, 140} and the front one's is
	// {101, 80, 299, 180}. The samples below are chosen from these.
	VWindow* back = Framed({ 20, 20, 220, 141 }, "Back");
	VWindow* front = Framed({ 100, 60, 300, 181 }, "Front");
	Paint(back, kRed);
	Paint(front, kGreen);
	// The content equals the frame, which leaves no room for a border or title bar. The position
	// is in screen coordinates even though the window has a parent.
	VWindow* child = fServer.NewWindow({ 30, 60, 60, 90 }, { 30, 60, 60, 90 }, 2, back); // frameless
	Paint(child, VColor::FromRGB(0x0000FF));
	for (VWindow* window : { back, front, child })
		fServer.ShowWindow(window, true);
	// Focus and stacking are set separately: focus decides which title bar has the active colour,
	// BringToFront which window covers the other.
	fServer.SetFocusWindow(front);
	fServer.BringToFront(front);

	VRefPtr<VImage> screen = fServer.ComposeScreen();
	ASSERT_TRUE(screen);
	EXPECT_EQ(screen->GetWidth(), 400);
	EXPECT_EQ(screen->GetPixel(5, 5), VColor::FromRGB(0x3A6EA5)); // the desktop
	EXPECT_EQ(screen->GetPixel(50, 100), kRed); // the back window's content
	// This point lies inside both contents, so it shows the stacking order and not just the
	// position.
	EXPECT_EQ(screen->GetPixel(200, 120), kGreen); // the front one covers the back one
	EXPECT_EQ(screen->GetPixel(40, 70), VColor::FromRGB(0x0000FF)); // the child, in its parent
	EXPECT_EQ(screen->GetPixel(20, 100), VColor::FromRGB(0x5A5A5A)); // the border
	EXPECT_EQ(screen->GetPixel(105, 65), VColor::FromRGB(0xA9C3E8)); // the active title bar
	EXPECT_EQ(screen->GetPixel(25, 25), VColor::FromRGB(0xD4D4D4)); // an inactive one

	// The window alone: with its frame, or its content only.
	VRefPtr<VImage> framed = fServer.ComposeWindow(back);
	EXPECT_EQ(framed->GetWidth(), 200);
	// This is (120, 120) on the screen, where the front window covers it. Captured alone, the back
	// window still shows its own red there.
	EXPECT_EQ(framed->GetPixel(100, 100), kRed);
	VRefPtr<VImage> content = fServer.ComposeWindow(back, false);
	EXPECT_EQ(content->GetWidth(), 198);
	EXPECT_EQ(content->GetPixel(0, 0), kRed);
	// The content starts at (21, 40), so this pixel is (36, 65) on the screen, inside the child.
	// Children belong to their parent's capture.
	EXPECT_EQ(content->GetPixel(15, 25), VColor::FromRGB(0x0000FF)); // child at (30,60) global

	// A title is drawn: the bar holds dark pixels.
	sLONG dark = 0;
	for (sLONG x = 0; x < 200; ++x)
		for (sLONG y = 1; y < 20; ++y)
			dark += framed->GetPixel(x, y).fRed < 100;
	EXPECT_GT(dark, 20);
}

TEST_F(BackBufferTest, CaptureFilesAreWholePNGsOrNothing)
{
	VWindow* window = Framed({ 0, 0, 50, 41 });
	Paint(window, kRed);
	fServer.ShowWindow(window, true);
	// The process id in the name keeps test processes running at the same time out of each other's
	// folder.
	std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz_capture_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	ASSERT_EQ(fServer.WriteWindowPNG(window, VString((folder / "w.png").string())), VE_OK);
	ASSERT_EQ(fServer.WriteScreenPNG(0, VString((folder / "s.png").string())), VE_OK);
	std::ifstream in(folder / "s.png", std::ios::binary);
	std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	sLONG width = 0, height = 0;
	// The size read back is the whole screen's 400 by 300, although the only window is 50 by 41.
	ASSERT_EQ(VPictureCodec::GetPNGCodec().ReadDimensions(bytes.data(), bytes.size(), width, height), VE_OK);
	EXPECT_EQ(width, 400);
	EXPECT_EQ(height, 300);

	StErrorContextInstaller errors(false);
	EXPECT_NE(fServer.WriteScreenPNG(1, VString((folder / "none.png").string())), VE_OK); // no second screen
	EXPECT_NE(fServer.WriteWindowPNG(nullptr, VString((folder / "none.png").string())), VE_OK);
	EXPECT_NE(fServer.WriteScreenPNG(0, VString((folder / "gone" / "s.png").string())), VE_OK);
	// Just w.png and s.png are left: the three failed writes above put neither a partial nor a
	// temporary file in the folder.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
	std::filesystem::remove_all(folder);
}

TEST_F(BackBufferTest, TheBackendHearsOfEveryChange)
{
	auto owned = std::make_unique<CountingBackend>();
	// The server takes ownership below, so the test keeps a plain pointer. It stays valid for the
	// checks because the backend is replaced only in TearDown.
	CountingBackend* backend = owned.get();
	fServer.SetBackend(std::move(owned));
	VWindow* window = Framed({ 0, 0, 50, 41 }, "A");
	fServer.ShowWindow(window, true);
	fServer.ShowWindow(window, true); // no change: not told again
	window->SetFrame({ 5, 5, 55, 46 });
	window->SetTitle(VString("B"));
	fServer.BringToFront(window);
	window->Present();
	VRefPtr<VImage> icon = VImage::Create(32, 32);
	window->SetIcons(nullptr, icon.Get());
	fServer.SetCursor(4);
	fServer.SetCursor(4); // no change: not told again
	fServer.ShowWindow(window, false);
	// Hidden first, then closed: closing must not report the window as hidden again, and the Reset
	// after it must not report a second close.
	fServer.CloseWindow(window);
	fServer.Reset();
	EXPECT_EQ(backend->fIcons, 1);
	EXPECT_EQ(backend->fCursors, (std::vector<sLONG>{ 4, 0 })) << "a reset shows the arrow again";
	EXPECT_EQ(backend->fCreated, 1);
	EXPECT_EQ(backend->fShown, (std::vector<bool>{ true, false }));
	// Creating the window at its first frame is no move; only the SetFrame call counts.
	EXPECT_EQ(backend->fMoved, 1);
	EXPECT_EQ(backend->fRetitled, 2); // Framed titles it too
	EXPECT_EQ(backend->fRaised, 1);
	EXPECT_EQ(backend->fPresented, 1);
	EXPECT_EQ(backend->fClosed, 1);
}

TEST(ScreenListTest, ParsesSizesAndPlaces)
{
	std::vector<VRect> screens;
	ASSERT_TRUE(VWindowMgr::ParseScreens("1920x1080", screens));
	EXPECT_EQ(screens, (std::vector<VRect>{ { 0, 0, 1920, 1080 } }));
	ASSERT_TRUE(VWindowMgr::ParseScreens("800x600,1024x768,640x480+-640+100", screens));
	// A screen without a place goes to the right of the one before, at the top: the second runs
	// from 800 to 800 + 1024 = 1824. The third gives its own place, and "+-640" is a negative x.
	EXPECT_EQ(screens, (std::vector<VRect>{ { 0, 0, 800, 600 }, { 800, 0, 1824, 768 }, { -640, 100, 0, 580 } }));
	// "10x10," starts with a valid screen and fails only afterwards, so the result must not be
	// stored until the whole text has been parsed.
	for (const char* bad : { "", "1920", "1920x", "0x10", "10x10+5", "99999x10", "10x10,", "axb" })
		EXPECT_FALSE(VWindowMgr::ParseScreens(bad, screens)) << bad;
	EXPECT_EQ(screens.size(), 3u); // untouched by the failures
}

} // namespace
