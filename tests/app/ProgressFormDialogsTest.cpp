// The progress dialogs as the internal dialog form "Cadran_1" on a headless desk: a palette of
// no process whose objects follow the session (the levels in use, thermometers or counters,
// the Stop button) and whose bar fills as the work goes on; the Stop button clicked through
// the window server stops the work; a long index build draws the form from within its one
// statement and is stopped there; a form that does not exist gives the painted window.

#include "../platform/engine/EngineTestSupport.h"
#include "support/DialogProcessFixture.h"

#include "app/windows/ProgressFormDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzProgress.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/progress/VQzProgressManager.h"

#include "platform/base/VSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

class ProgressFormDialogsTest : public DialogProcessFixture {
protected:
	void SetUp() override
	{
		DialogProcessFixture::SetUp();
		// The forms' clock runs more than a timer's second behind the system's (which counts
		// from the program's start): a form's timer stepped on both clocks would miss its periods.
		while (VSystem::GetCurrentTicks() < 70)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		fTicks = VSystem::GetCurrentTicks() - 70;
		CreateProgressManager();
		VQzProgressManager::Get()->SetClock([this] { return fMilliseconds += fMillisecondStep; });
		fInstall = std::make_unique<StServiceInstaller<IProgressDialogs>>(ProgressDialogsSlot(), &fDialogs);
	}
	void TearDown() override
	{
		SetEngineProgressIndicator(nullptr);
		fInstall.reset();
		DeleteProgressManager();
		DialogProcessFixture::TearDown();
	}

	// Time passes: the manager's clock and the forms' timers.
	void Pass(uLONG inMilliseconds)
	{
		fMilliseconds += inMilliseconds;
		fTicks += inMilliseconds * 60 / 1000;
	}

	// The progress forms shown now.
	static std::vector<VProgressFormDialog*> Shown()
	{
		std::vector<VProgressFormDialog*> found;
		for (VWindow* window : VWindowMgr::Get().GetWindows()) {
			VRefPtr<VQzDialog> dialog(GetDialogOfWindow(window), false);
			if (auto* form = dialog ? dynamic_cast<VProgressFormDialog*>(dialog->GetDelegate()) : nullptr; form && window->IsVisible())
				found.push_back(form);
		}
		return found;
	}

	static bool Visible(VProgressFormDialog* inForm, const char* inObject) { return inForm->GetDialog()->IsObjectVisible(inObject, false); }

	// The Stop button's centre on the screen.
	static VPoint StopButtonCentre(VProgressFormDialog* inForm)
	{
		VFormObject* button = inForm->GetDialog()->FindFormObject("bCancel");
		const MacRect rect = button->GetRect();
		const VRect& content = inForm->GetWindow()->GetContentRect();
		return { content.fLeft + (rect.fLeft + rect.fRight) / 2.0, content.fTop + (rect.fTop + rect.fBottom) / 2.0 };
	}

	// How many pixels of the bar's row show the indicator's fill, a colour of its own
	// (neither the window's background nor the track's), counted on the bar's middle row.
	static int FilledWidth(VProgressFormDialog* inForm, const char* inBar)
	{
		VFormObject* bar = inForm->GetDialog()->FindFormObject(inBar);
		const MacRect rect = bar->GetRect();
		const VImage& image = inForm->GetWindow()->GetBackBuffer();
		const sLONG y = (rect.fTop + rect.fBottom) / 2;
		const VColor track = image.GetPixel(rect.fRight - 4, y);
		int filled = 0;
		for (sLONG x = rect.fLeft + 3; x < rect.fRight - 3; ++x)
			if (!(image.GetPixel(x, y) == track))
				++filled;
		return filled;
	}

	// The dialogs with a look at each showing of what they drew.
	class ProbedDialogs : public VProgressFormDialogs {
	public:
		using VProgressFormDialogs::VProgressFormDialogs;
		void ShowDrawnDialogs() override
		{
			VProgressFormDialogs::ShowDrawnDialogs();
			if (fProbe)
				fProbe();
		}
		std::function<void()> fProbe;
	};

	// The first and the last filled pixels of the bar's middle row (0, 0 when none is).
	static std::pair<int, int> FilledRun(VProgressFormDialog* inForm, const char* inBar)
	{
		VFormObject* bar = inForm->GetDialog()->FindFormObject(inBar);
		const MacRect rect = bar->GetRect();
		const VImage& image = inForm->GetWindow()->GetBackBuffer();
		const sLONG y = (rect.fTop + rect.fBottom) / 2;
		const VColor track = image.GetPixel(rect.fRight - 4, y);
		int first = 0, last = 0;
		for (sLONG x = rect.fLeft + 3; x < rect.fRight - 3; ++x) {
			if (image.GetPixel(x, y) == track)
				continue;
			first = first ? first : x;
			last = x;
		}
		return { first, last };
	}

	uLONG fMilliseconds = 1000;
	uLONG fTicks = 600;
	uLONG fMillisecondStep = 0;
	uLONG fTickStep = 0;
	ProbedDialogs fDialogs{ [this] { return fTicks += fTickStep; }, [this] { return fMilliseconds += fMillisecondStep; } };
	std::unique_ptr<StServiceInstaller<IProgressDialogs>> fInstall;
};

TEST_F(ProgressFormDialogsTest, TheFormFollowsItsSessionAndGoesWithIt)
{
	VRefPtr<VQzProgressIndicator> sort(new VQzProgressIndicator(VString("Sorting"), VString("Cadran_1"), kProgressThermometers, 0), false);
	sort->BeginSession(200, VString("Reading"));
	ProgressManagerIdle();
	ASSERT_EQ(Shown().size(), 1u);
	VProgressFormDialog* form = Shown().front();
	VWindow* window = form->GetWindow();
	EXPECT_EQ(window->GetTitle().ToUTF8(), "Sorting");
	EXPECT_EQ(window->GetWindowLayer(), 3) << "a palette";
	EXPECT_EQ(GetWindowProcess(window), -1) << "of no process";
	EXPECT_EQ(form->GetDialog()->GetTextVariable("Txt_Message").ToUTF8(), "Reading");
	EXPECT_EQ(form->GetDialog()->GetLongVariable("cadran_W_Number"), 1);
	EXPECT_TRUE(Visible(form, "0.1.Thermo"));
	EXPECT_FALSE(Visible(form, "Txt_Message_1"));
	double minimum = -1, maximum = -1;
	ASSERT_TRUE(form->GetDialog()->FindFormObject("0.1.Thermo")->GetIndicatorRange(minimum, maximum));
	EXPECT_EQ(maximum, 200) << "the bar's range is the level's";
	EXPECT_EQ(FilledWidth(form, "0.1.Thermo"), 0) << "nothing done yet";
	const double oneLevel = window->GetContentRect().GetHeight();

	// Half done and a second level: the timer's next second shows both.
	sort->Progress(100);
	sort->BeginUndeterminedSession(VString("Sorting names"));
	Pass(1100);
	ProgressManagerIdle();
	EXPECT_EQ(form->GetDialog()->GetLongVariable("Lon_Thermo"), 100);
	EXPECT_EQ(form->GetDialog()->GetTextVariable("Txt_Message_1").ToUTF8(), "Sorting names");
	EXPECT_TRUE(Visible(form, "0.2.Thermo"));
	EXPECT_EQ(form->GetDialog()->FindFormObject("0.2.Thermo")->GetIndicatorMode(), 2) << "no end known: it sweeps";
	EXPECT_GT(window->GetContentRect().GetHeight(), oneLevel) << "room for the second level";
	const int half = FilledWidth(form, "0.1.Thermo");
	EXPECT_GT(half, 100);
	sort->EndSession();
	sort->Progress(180);
	Pass(1100);
	ProgressManagerIdle();
	EXPECT_GT(FilledWidth(form, "0.1.Thermo"), half) << "the bar advances";
	EXPECT_FALSE(Visible(form, "0.2.Thermo")) << "the inner level is over";

	sort->EndSession();
	ProgressManagerIdle();
	EXPECT_TRUE(Shown().empty()) << "the session's end closes the form";
	EXPECT_EQ(VQzProgressManager::Get()->CountOpenDialogs(), 0u);
}

// What the layout variables show, one row per session kind.
TEST_F(ProgressFormDialogsTest, TheLevelsInUseShowOneUnderTheOther)
{
	struct Case {
		const char* fWhat;
		sLONG fType;
		sLONG fFlags;
		int fLevels;
		std::vector<const char*> fShown;
		std::vector<const char*> fHidden;
	};
	const std::vector<Case> cases = {
		{ "thermometers", kProgressThermometers, 0, 2, { "Txt_Message", "0.1.Thermo", "Txt_Message_1", "0.2.Thermo", "bCancel" }, { "Txt_Thermo", "Txt_Thermo_1", "Txt_Message_2", "0.3.Thermo" } },
		{ "counters", 2, 0, 1, { "Txt_Message", "Txt_Thermo", "bCancel" }, { "0.1.Thermo", "Txt_Message_1" } },
		{ "first level hidden", kProgressThermometers, kProgressHideFirstLevel, 2, { "Txt_Message_1", "0.2.Thermo", "bCancel" }, { "Txt_Message", "0.1.Thermo" } },
		{ "not interruptible", kProgressThermometers, kProgressNotInterruptible, 3, { "Txt_Message_2", "0.3.Thermo" }, { "bCancel" } },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.fWhat);
		VRefPtr<VQzProgressIndicator> work(new VQzProgressIndicator(VString("Work"), VString("Cadran_1"), test.fType, test.fFlags), false);
		for (int level = 0; level < test.fLevels; ++level)
			work->BeginSession(10, VString("Level"));
		ProgressManagerIdle();
		ASSERT_EQ(Shown().size(), 1u);
		VProgressFormDialog* form = Shown().front();
		for (const char* name : test.fShown)
			EXPECT_TRUE(Visible(form, name)) << name;
		for (const char* name : test.fHidden)
			EXPECT_FALSE(Visible(form, name)) << name;
		// The top shown level sits at the form's top; the window ends under the last object
		// shown (the last named).
		const char* top = test.fFlags & kProgressHideFirstLevel ? "Txt_Message_1" : "Txt_Message";
		EXPECT_EQ(form->GetDialog()->FindFormObject(top)->GetRect().fTop, 12);
		const char* last = test.fShown.back();
		const double bottom = form->GetDialog()->FindFormObject(last)->GetRect().fBottom;
		const double height = form->GetWindow()->GetContentRect().GetHeight();
		EXPECT_GT(height, bottom);
		EXPECT_LT(height, bottom + 20);
		for (int level = 0; level < test.fLevels; ++level)
			work->EndSession();
		ProgressManagerIdle();
		EXPECT_TRUE(Shown().empty());
	}
}

// The Stop button, clicked through the window server, stops a level that may stop; released
// away from it, nothing happens.
TEST_F(ProgressFormDialogsTest, TheStopButtonStopsTheWork)
{
	VRefPtr<VQzProgressIndicator> sort(new VQzProgressIndicator(VString("Sorting"), VString("Cadran_1"), kProgressThermometers, 0), false);
	sort->BeginSession(200, VString("Reading"), true);
	ProgressManagerIdle();
	ASSERT_EQ(Shown().size(), 1u);
	VProgressFormDialog* form = Shown().front();
	ASSERT_TRUE(Visible(form, "bCancel"));
	VWindowMgr& server = VWindowMgr::Get();
	const VPoint stop = StopButtonCentre(form);
	server.InjectMouseDown(stop);
	server.InjectMouseUp({ stop.fX - 200, stop.fY });
	EXPECT_FALSE(sort->IsInterrupted()) << "released away from the button";

	server.InjectMouseDown(stop);
	server.InjectMouseUp(stop);
	EXPECT_TRUE(sort->IsInterrupted());
	EXPECT_EQ(form->GetLong("bCancel"), 1);
	EXPECT_FALSE(sort->Increment()) << "the work sees the stop";
	sort->EndSession();
	ProgressManagerIdle();
	EXPECT_TRUE(Shown().empty());
}

TEST_F(ProgressFormDialogsTest, AFormThatDoesNotExistShowsThePaintedWindow)
{
	VRefPtr<VQzProgressIndicator> work(new VQzProgressIndicator(VString("Work"), VString("No such form"), kProgressThermometers, 0), false);
	work->BeginSession(10, VString("Level"));
	ProgressManagerIdle();
	EXPECT_TRUE(Shown().empty());
	std::vector<VWindow*> painted;
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if (dynamic_cast<VProgressWindow*>(window->GetClickHandler()))
			painted.push_back(window);
	EXPECT_EQ(painted.size(), 1u);
	work->EndSession();
	ProgressManagerIdle();
	EXPECT_EQ(VQzProgressManager::Get()->CountOpenDialogs(), 0u);
}

// The engine's long work holds the main task in one statement: the form shows and refreshes
// from within it, and a click on Stop that reaches the window server meanwhile ends the build
// with no index left; the next build runs to its end.
TEST_F(ProgressFormDialogsTest, ALongIndexBuildShowsTheFormAndStopsFromIt)
{
	VRefPtr<VQzProgressIndicator> engine(new VQzProgressIndicator(VString(), VString("Cadran_1"), kProgressThermometers, kProgressDelayedDialog), false);
	SetEngineProgressIndicator(engine.Get(), VString("Building indexes..."));
	// Every look at the clocks finds time gone: the work is slow whatever the machine.
	fMillisecondStep = 250;
	fTickStep = 61;
	VRefPtr<CDBQzManager> manager;
	manager.Adopt(CDBQzManager::RetainManager());
	auto build = [&](size_t& outIndexes) {
		enginetest::TempFolder folder;
		enginetest::MakePeopleDatabase(manager.Get(), folder, 60000);
		CDBQzDatabase* raw = nullptr;
		EXPECT_EQ(manager->OpenDatabase(folder.Path("s"), folder.Path("d"), &raw), VE_OK);
		VRefPtr<CDBQzDatabase> db(raw, false);
		VError err = VE_OK;
		VRefPtr<CDBQzIndex> index(db->CreateIndex(nullptr, db->GetTable(1), { 2 }, false, VString("People by name"), &err), false);
		std::vector<VRefPtr<CDBQzIndex>> indexes;
		db->GetIndexes(indexes);
		outIndexes = indexes.size();
		db->Close();
		return err;
	};
	int probes = 0, clicks = 0;
	std::vector<std::pair<int, int>> sweeps;
	std::string message;
	fDialogs.fProbe = [&] {
		const std::vector<VProgressFormDialog*> shown = Shown();
		if (shown.empty())
			return;
		++probes;
		VProgressFormDialog* form = shown.front();
		message = form->GetDialog()->GetTextVariable("Txt_Message").ToUTF8();
		sweeps.push_back(FilledRun(form, "0.1.Thermo"));
		if (probes < 3 || clicks > 0 || !Visible(form, "bCancel"))
			return;
		++clicks;
		const VPoint stop = StopButtonCentre(form);
		VWindowMgr::Get().InjectMouseDown(stop);
		VWindowMgr::Get().InjectMouseUp(stop);
	};
	size_t indexes = 99;
	EXPECT_EQ(build(indexes), VE_DBQZ_INTERRUPTED);
	EXPECT_EQ(clicks, 1);
	EXPECT_EQ(indexes, 0u);
	EXPECT_EQ(message, "People by name");
	ASSERT_GE(sweeps.size(), 3u);
	EXPECT_GT(sweeps[0].second, 0) << "the bar is drawn within the statement";
	EXPECT_NE(sweeps[0], sweeps[2]) << "and sweeps on, its end not known";
	ProgressManagerIdle();
	EXPECT_TRUE(Shown().empty());

	fDialogs.fProbe = nullptr;
	EXPECT_EQ(build(indexes), VE_OK);
	EXPECT_EQ(indexes, 1u);
	ProgressManagerIdle();
	EXPECT_TRUE(Shown().empty());
}

} // namespace
