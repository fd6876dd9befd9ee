// The progress dialogs as windows of the window server, and the engine's long work showing in
// them while it holds the main task: an index built over many records opens the window and
// draws it again as the statement runs, with no idle pass; a short build shows nothing.

#include "../platform/engine/EngineTestSupport.h"

#include "app/windows/ProgressWindows.h"
#include "platform/engine/DBQzProgress.h"
#include "platform/panes/VWindow.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/progress/VQzProgressManager.h"

#include <gtest/gtest.h>

#include <map>

using namespace ulmo;

namespace {

// Counts what reaches the display: each window's drawings shown, and the flushes.
class CountingBackend final : public IPaneBackend {
public:
	std::map<uintptr_t, int>& fPresents;
	int& fFlushes;
	CountingBackend(std::map<uintptr_t, int>& outPresents, int& outFlushes)
		: fPresents(outPresents)
		, fFlushes(outFlushes)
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
	bool WaitForInput(sLONG) override { return false; }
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
		VWindowMgr::Get().SetBackend(std::make_unique<CountingBackend>(fPresents, fFlushes));
		CreateProgressManager();
		VQzProgressManager::Get()->SetClock(fClock);
		// The engine's indicator as the application makes it.
		fIndicator = VRefPtr<VQzProgressIndicator>(new VQzProgressIndicator(VString(), VString("Cadran_1"), kProgressThermometers, kProgressDelayedDialog | kProgressNotInterruptible), false);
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

	// Builds the index over the names of a data file of inCount records.
	void BuildIndex(int inCount)
	{
		enginetest::TempFolder folder;
		ASSERT_NO_FATAL_FAILURE(enginetest::MakePeopleDatabase(fManager.Get(), folder, inCount));
		CDBQzDatabase* raw = nullptr;
		ASSERT_EQ(fManager->OpenDatabase(folder.Path("s"), folder.Path("d"), &raw), VE_OK);
		VRefPtr<CDBQzDatabase> db(raw, false);
		VError err = VE_OK;
		VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("People by name"), &err), false);
		EXPECT_EQ(err, VE_OK);
		db->Close();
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
	VProgressWindows fWindows{ fClock };
	StServiceInstaller<IProgressDialogs> fInstall{ ProgressDialogsSlot(), &fWindows };
	VRefPtr<VQzProgressIndicator> fIndicator;
	VRefPtr<CDBQzManager> fManager;
};

TEST_F(ProgressWindowsTest, ALongIndexBuildShowsItsWindowWhileTheStatementRuns)
{
	BuildIndex(60000);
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
	BuildIndex(300);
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

} // namespace
