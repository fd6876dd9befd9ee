// The progress dialogs as windows of the window server, and the engine's long work showing in
// them while it holds the main task: an index built over many records opens the window and
// draws it again as the statement runs, with no idle pass; a short build shows nothing. The
// window's Stop button, clicked on the display while the statement runs, stops the build.

#include "../platform/engine/EngineTestSupport.h"

#include "app/windows/ProgressWindows.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzProgress.h"
#include "platform/panes/VWindow.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/progress/VQzProgressManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace ulmo;

namespace {

// Counts what reaches the display: each window's drawings shown, and the flushes. Its input,
// when the display is asked for it, is what the test set up to come.
class CountingBackend final : public IPaneBackend {
public:
	std::map<uintptr_t, int>& fPresents;
	int& fFlushes;
	std::function<void()>& fInput;
	CountingBackend(std::map<uintptr_t, int>& outPresents, int& outFlushes, std::function<void()>& inInput)
		: fPresents(outPresents)
		, fFlushes(outFlushes)
		, fInput(inInput)
	{}
	std::string_view GetName() const override { return "counting"; }
	void WindowCreated(VWindow*) override {}
	void WindowClosed(VWindow*) override {}
	void WindowShown(VWindow*, bool) override {}
	void WindowFrameChanged(VWindow*) override {}
	void WindowRaised(VWindow*) override {}
	void WindowTitleChanged(VWindow*) override {}
	void WindowPresented(VWindow* inWindow) override { ++fPresents[inWindow->GetNativeHandle()]; }
	void Flush() override { ++fFlushes; }
	bool WaitForInput(sLONG) override
	{
		if (fInput)
			fInput();
		return false;
	}
	void Wake() override {}
};

// Whether the window's content holds a pixel of the colour.
bool ShowsColor(VWindow* inWindow, uLONG inRGB)
{
	const VImage& image = inWindow->GetBackBuffer();
	const VColor wanted = VColor::FromRGB(inRGB);
	for (sLONG y = 0; y < image.GetHeight(); ++y)
		for (sLONG x = 0; x < image.GetWidth(); ++x)
			if (image.GetPixel(x, y) == wanted)
				return true;
	return false;
}

class ProgressWindowsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetBackend(std::make_unique<CountingBackend>(fPresents, fFlushes, fInput));
		CreateProgressManager();
		VQzProgressManager::Get()->SetClock(fClock);
		// The engine's indicator as the application makes it.
		fIndicator = VRefPtr<VQzProgressIndicator>(new VQzProgressIndicator(VString(), VString("Cadran_1"), kProgressThermometers, kProgressDelayedDialog), false);
		SetEngineProgressIndicator(fIndicator.Get());
		fManager.Adopt(CDBQzManager::RetainManager());
	}
	void TearDown() override
	{
		SetEngineProgressIndicator(nullptr);
		DeleteProgressManager();
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetBackend(std::make_unique<VHeadlessPaneBackend>());
	}

	// Builds the index over the names of a data file of inCount records; the build's error,
	// and in outIndexes how many indexes the file has after it.
	VError BuildIndex(int inCount, size_t* outIndexes = nullptr)
	{
		enginetest::TempFolder folder;
		enginetest::MakePeopleDatabase(fManager.Get(), folder, inCount);
		CDBQzDatabase* raw = nullptr;
		if (VError opened = fManager->OpenDatabase(folder.Path("s"), folder.Path("d"), &raw); opened != VE_OK)
			return opened;
		VRefPtr<CDBQzDatabase> db(raw, false);
		VError err = VE_OK;
		VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("People by name"), &err), false);
		if (outIndexes) {
			std::vector<VRefPtr<CDBQzIndex>> indexes;
			db->GetIndexes(indexes);
			*outIndexes = indexes.size();
		}
		db->Close();
		return err;
	}

	// The Stop button's centre, global; the window's own click route takes it.
	static VPoint StopButtonCentre(VProgressWindow* inWindow)
	{
		const VRect button = inWindow->GetStopButtonRect();
		const VRect& content = inWindow->GetWindow()->GetContentRect();
		return { content.fLeft + (button.fLeft + button.fRight) / 2, content.fTop + (button.fTop + button.fBottom) / 2 };
	}

	std::vector<VWindow*> ProgressWindows() const
	{
		std::vector<VWindow*> found;
		for (VWindow* window : VWindowMgr::Get().GetWindows())
			if (window->GetWindowLayer() == 3)
				found.push_back(window);
		return found;
	}

	// Every look at the clock finds 250 ms gone: the work is slow whatever the machine.
	uLONG fNow = 1000;
	std::function<uLONG()> fClock = [this] { return fNow += 250; };
	std::map<uintptr_t, int> fPresents;
	int fFlushes = 0;
	std::function<void()> fInput;
	VProgressWindows fWindows{ fClock };
	StServiceInstaller<IProgressDialogs> fInstall{ ProgressDialogsSlot(), &fWindows };
	VRefPtr<VQzProgressIndicator> fIndicator;
	VRefPtr<CDBQzManager> fManager;
};

TEST_F(ProgressWindowsTest, ALongIndexBuildShowsItsWindowWhileTheStatementRuns)
{
	EXPECT_EQ(BuildIndex(60000), VE_OK);
	// No idle pass ran: what shows was drawn and flushed from within the statement.
	const std::vector<VWindow*> windows = ProgressWindows();
	ASSERT_EQ(windows.size(), 1u);
	VWindow* window = windows.front();
	EXPECT_TRUE(window->IsVisible());
	EXPECT_GT(fPresents[window->GetNativeHandle()], 2) << "the window is drawn again as the work goes on";
	EXPECT_GT(fFlushes, 2);
	EXPECT_TRUE(ShowsColor(window, 0x3874D8)) << "the thermometer's stripes";
	// Centred on the screen.
	const VRect& screen = VWindowMgr::Get().GetScreens().front();
	EXPECT_NEAR(window->GetFrame().fLeft + window->GetFrame().GetWidth() / 2, screen.GetWidth() / 2, 1);
	EXPECT_NEAR(window->GetFrame().fTop + window->GetFrame().GetHeight() / 2, screen.GetHeight() / 2, 1);

	// The work is over: the next idle pass closes the window.
	ProgressManagerIdle();
	EXPECT_TRUE(ProgressWindows().empty());
	EXPECT_EQ(VQzProgressManager::Get()->CountOpenDialogs(), 0u);
}

TEST_F(ProgressWindowsTest, AShortIndexBuildShowsNothing)
{
	EXPECT_EQ(BuildIndex(300), VE_OK);
	ProgressManagerIdle();
	EXPECT_TRUE(ProgressWindows().empty());
	EXPECT_TRUE(fPresents.empty());
	EXPECT_EQ(fFlushes, 0);
}

// A window of its own: its levels follow the session, its timer refreshes it once a second.
TEST_F(ProgressWindowsTest, TheWindowFollowsItsSession)
{
	VRefPtr<VQzProgressIndicator> sort(new VQzProgressIndicator(VString("Sorting"), VString("Cadran_1"), kProgressThermometers, 0), false);
	sort->BeginSession(200, VString("Reading"));
	ProgressManagerIdle();
	ASSERT_EQ(ProgressWindows().size(), 1u);
	VWindow* window = ProgressWindows().front();
	EXPECT_EQ(window->GetTitle().ToUTF8(), "Sorting");
	const double oneLevel = window->GetContentRect().GetHeight();
	EXPECT_FALSE(ShowsColor(window, 0x3874D8)) << "nothing done yet";
	const int presents = fPresents[window->GetNativeHandle()];

	sort->Progress(100);
	sort->BeginUndeterminedSession(VString("Sorting names"));
	fNow += 1000;
	ProgressManagerIdle();
	EXPECT_GT(fPresents[window->GetNativeHandle()], presents);
	EXPECT_TRUE(ShowsColor(window, 0x3874D8)) << "half of the first level";
	EXPECT_GT(window->GetContentRect().GetHeight(), oneLevel) << "room for the second level";

	sort->EndSession();
	sort->EndSession();
	ProgressManagerIdle();
	EXPECT_TRUE(ProgressWindows().empty());
}

// The Stop button shows while the innermost level may be interrupted. A click released on it
// interrupts the work and sets "bCancel"; one released elsewhere, or on a level that may not
// be interrupted (its button hidden), does nothing.
TEST_F(ProgressWindowsTest, TheStopButtonInterruptsTheWorkItShows)
{
	VRefPtr<VQzProgressIndicator> sort(new VQzProgressIndicator(VString("Sorting"), VString("Cadran_1"), kProgressThermometers, 0), false);
	sort->BeginSession(200, VString("Reading"), false);
	ProgressManagerIdle();
	ASSERT_EQ(ProgressWindows().size(), 1u);
	VWindow* window = ProgressWindows().front();
	auto* progress = static_cast<VProgressWindow*>(window->GetClickHandler());
	ASSERT_NE(progress, nullptr) << "the window takes its own clicks";
	EXPECT_TRUE(progress->GetStopButtonRect().IsEmpty());
	const double withoutButton = window->GetContentRect().GetHeight();
	const VRect& content = window->GetContentRect();
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectMouseDown({ content.fRight - 40, content.fBottom - 10 });
	server.InjectMouseUp({ content.fRight - 40, content.fBottom - 10 });
	EXPECT_FALSE(sort->IsInterrupted());

	sort->BeginSession(10, VString("Comparing"), true);
	fNow += 1000;
	ProgressManagerIdle();
	ASSERT_FALSE(progress->GetStopButtonRect().IsEmpty());
	EXPECT_GT(window->GetContentRect().GetHeight(), withoutButton) << "room for the button";
	const VPoint stop = StopButtonCentre(progress);
	server.InjectMouseDown(stop);
	server.InjectMouseUp({ stop.fX - 200, stop.fY });
	EXPECT_FALSE(sort->IsInterrupted()) << "released away from the button";
	EXPECT_NE(progress->GetLong("bCancel"), 1);

	server.InjectMouseDown(stop);
	server.InjectMouseUp(stop);
	EXPECT_TRUE(sort->IsInterrupted());
	EXPECT_EQ(progress->GetLong("bCancel"), 1);
	EXPECT_FALSE(sort->Increment()) << "the work sees the stop";
	sort->EndSession();
	sort->EndSession();
	ProgressManagerIdle();
	EXPECT_TRUE(ProgressWindows().empty());
}

// A click on Stop that reaches the display while one long index statement holds the main task
// stops the build: no index is left, the error says so, and the window goes.
TEST_F(ProgressWindowsTest, StopDuringALongIndexBuildLeavesNoIndex)
{
	int clicks = 0;
	fInput = [&] {
		std::vector<VWindow*> windows = ProgressWindows();
		if (windows.empty() || clicks > 0)
			return;
		auto* progress = static_cast<VProgressWindow*>(windows.front()->GetClickHandler());
		if (!progress || progress->GetStopButtonRect().IsEmpty())
			return;
		++clicks;
		const VPoint stop = StopButtonCentre(progress);
		VWindowMgr::Get().InjectMouseDown(stop);
		VWindowMgr::Get().InjectMouseUp(stop);
	};
	size_t indexes = 99;
	EXPECT_EQ(BuildIndex(60000, &indexes), VE_DBQZ_INTERRUPTED);
	EXPECT_EQ(clicks, 1);
	EXPECT_EQ(indexes, 0u);
	EXPECT_FALSE(fIndicator->IsInterrupted()) << "the session's end clears the stop";
	ProgressManagerIdle();
	EXPECT_TRUE(ProgressWindows().empty());
	// The next build runs to its end.
	fInput = nullptr;
	EXPECT_EQ(BuildIndex(60000, &indexes), VE_OK);
	EXPECT_EQ(indexes, 1u);
}

} // namespace
