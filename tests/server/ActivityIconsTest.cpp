// The long operations' notification-area icons: the activity icon shows its idle picture once
// while its indicator has no session and alternates its pictures at each tick while it has
// one; the progress icon shows a balloon only for a new message and goes with the last
// session; the server's watcher makes a pair per operation and drops the activity icon after
// it showed the end. The tray's own timers are off: each test steps the icons itself.

#include "app/server/VQzProgressNotification.h"
#include "platform/base/VFolder.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VImage.h"
#include "resources/VQzPictureManager.h"
#include "resources/VQzPictureProxy.h"
#include "support/NullSpecialFolderDatabase.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace ulmo;

namespace {

class PictureDatabase : public qztest::NullSpecialFolderDatabase {
public:
	VQzPictureManager* GetPictureManager() const override { return fManager.Get(); }
	VRefPtr<VQzPictureManager> fManager;
};

constexpr sLONG kIdleWidth = 3;
constexpr sLONG kActiveWidth = 5;

class ActivityIconsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VTrayObject::SetTimersRunning(false);
		std::filesystem::create_directories(fResources.GetPath() / "Images");
		WritePicture("Images/icon20000.png", kIdleWidth, 0x808080);
		WritePicture("Images/ico20002.png", kActiveWidth, 0x20C040);
		VRefPtr<VFolder> folder(new VFolder(VString(fResources.GetPath().string().c_str()), FPS_POSIX), false);
		fDialogs.fManager = VRefPtr<VQzPictureManager>(new VQzPictureManager(&fDialogs, nullptr, folder.Get(), -2), false);
		SetDialogsPictureDatabase(&fDialogs);
	}
	void TearDown() override
	{
		SetDialogsPictureDatabase(nullptr);
		// Icons the tray owns go at its next turns.
		VTrayObject::SetTimersRunning(true);
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		while (VTrayObject::CountObjects() > 0 && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		EXPECT_EQ(VTrayObject::CountObjects(), 0u);
	}

	void WritePicture(const char* inPath, sLONG inWidth, uLONG inRGB)
	{
		VRefPtr<VImage> image = VImage::Create(inWidth, 2);
		image->Fill(VColor::FromRGB(inRGB));
		ASSERT_EQ(image->WritePNGFile(VString((fResources.GetPath() / inPath).string().c_str())), VE_OK);
	}

	qztest::TempFolder fResources{ "qz-tray" };
	PictureDatabase fDialogs;
};

sLONG ShownWidth(const VTrayObject& inIcon)
{
	return inIcon.GetIcon().fWidth;
}

// Records its end, to see the progress icon delete itself.
class WatchedProgressIcon : public VQzProgressNotification_Progress {
public:
	WatchedProgressIcon(VProgressIndicator* inIndicator, bool& outGone)
		: VQzProgressNotification_Progress(inIndicator)
		, fGone(outGone)
	{}
	~WatchedProgressIcon() override { fGone = true; }

private:
	bool& fGone;
};

} // namespace

TEST_F(ActivityIconsTest, TheActivityIconRestsOnItsIdlePictureAndBlinksAtEachTickWhileTheOperationRuns)
{
	VRefPtr<VProgressIndicator> indicator(new VProgressIndicator, false);
	VQzProgressNotification_Activity icon(indicator.Get());
	EXPECT_EQ(icon.GetTimerPeriod(), 100u);
	EXPECT_EQ(ShownWidth(icon), kIdleWidth);
	// No session: the idle picture is not set again at every tick.
	for (int tick = 0; tick < 5; ++tick)
		icon.Idle();
	EXPECT_EQ(icon.CountIconSets(), 1);
	EXPECT_EQ(icon.GetStatus(), ETrayStatus::kPassive);

	indicator->BeginSession(1000000, VString("Indexing"));
	std::vector<sLONG> widths;
	for (int tick = 0; tick < 4; ++tick) {
		icon.Idle();
		widths.push_back(ShownWidth(icon));
		EXPECT_EQ(icon.GetStatus(), ETrayStatus::kActive);
	}
	EXPECT_EQ(widths, (std::vector<sLONG>{ kActiveWidth, kIdleWidth, kActiveWidth, kIdleWidth }));

	icon.SetBlink(false);
	icon.Idle();
	icon.Idle();
	EXPECT_EQ(ShownWidth(icon), kActiveWidth);

	indicator->EndSession();
	icon.Idle();
	EXPECT_EQ(ShownWidth(icon), kIdleWidth);
	EXPECT_EQ(icon.GetStatus(), ETrayStatus::kPassive);
	const sLONG sets = icon.CountIconSets();
	icon.Idle();
	icon.Idle();
	EXPECT_EQ(icon.CountIconSets(), sets);
}

TEST_F(ActivityIconsTest, ShownActivityLastsItsMillisecondsAndASetStateLastsUntilChanged)
{
	VRefPtr<VProgressIndicator> indicator(new VProgressIndicator, false);
	VQzProgressNotification_Activity icon(indicator.Get());
	icon.ShowActivity(300);
	EXPECT_TRUE(icon.IsActive());
	icon.Idle();
	icon.Idle();
	EXPECT_TRUE(icon.IsActive()) << "300 ms are three ticks";
	icon.Idle();
	EXPECT_FALSE(icon.IsActive());
	EXPECT_EQ(icon.GetStatus(), ETrayStatus::kPassive);
	EXPECT_EQ(ShownWidth(icon), kIdleWidth);

	icon.SetActive(true);
	for (int tick = 0; tick < 5; ++tick)
		icon.Idle();
	EXPECT_TRUE(icon.IsActive());
	EXPECT_EQ(icon.GetStatus(), ETrayStatus::kActive);
	icon.SetActive(false);
	EXPECT_FALSE(icon.IsActive());
	EXPECT_EQ(icon.GetStatus(), ETrayStatus::kPassive);
}

TEST_F(ActivityIconsTest, WithoutPicturesTheIconsAreEmptyAndStillFollowTheOperation)
{
	SetDialogsPictureDatabase(nullptr);
	VRefPtr<VProgressIndicator> indicator(new VProgressIndicator, false);
	VQzProgressNotification_Activity icon(indicator.Get());
	EXPECT_TRUE(icon.GetIcon().IsEmpty());
	indicator->BeginSession(10);
	icon.Idle();
	EXPECT_EQ(icon.GetStatus(), ETrayStatus::kActive);
	indicator->EndSession();
	icon.Idle();
	EXPECT_EQ(icon.GetStatus(), ETrayStatus::kPassive);
}

TEST_F(ActivityIconsTest, TheProgressIconShowsEachNewMessageOnceAndGoesWithTheLastSession)
{
	VRefPtr<VProgressIndicator> indicator(new VProgressIndicator, false);
	indicator->BeginSession(100, VString("Indexing Customers"));
	bool gone = false;
	auto* icon = new WatchedProgressIcon(indicator.Get(), gone);
	EXPECT_EQ(icon->GetTimerPeriod(), 500u);
	icon->Idle();
	EXPECT_EQ(icon->CountBalloons(), 1);
	// The value moves, the message stays: no second balloon.
	indicator->Progress(10);
	icon->Idle();
	indicator->Progress(20);
	icon->Idle();
	EXPECT_EQ(icon->CountBalloons(), 1);
	// A nested session's message is the current one.
	indicator->BeginSession(5, VString("Sorting keys"));
	icon->Idle();
	EXPECT_EQ(icon->CountBalloons(), 2);
	indicator->EndSession();
	icon->Idle();
	EXPECT_EQ(icon->CountBalloons(), 3);
	EXPECT_FALSE(gone);
	indicator->EndSession();
	icon->Idle();
	EXPECT_TRUE(gone);
}

TEST_F(ActivityIconsTest, TheServerMakesIconsForEachOperationThatStartsWhileItWatches)
{
	VQzServerActivityIcons icons;
	VRefPtr<VProgressIndicator> before(new VProgressIndicator, false);
	before->BeginSession(10);
	icons.StartWatching();
	icons.Idle();
	EXPECT_EQ(icons.CountActivityIcons(), 0u) << "an operation that started before";
	before->EndSession();

	VRefPtr<VProgressIndicator> build(new VProgressIndicator, false);
	std::thread worker([&build] { build->BeginSession(1000000, VString("Indexing")); });
	worker.join();
	// An inner session is not another operation.
	build->BeginSession(10);
	build->EndSession();
	icons.Idle();
	ASSERT_EQ(icons.CountActivityIcons(), 1u);
	const VQzProgressNotification_Activity* icon = icons.GetActivityIcon(0);
	EXPECT_TRUE(icon->IsShown());
	EXPECT_EQ(icon->GetIndicator(), build.Get());
	// Its own idle steps are the tray's; one here.
	const_cast<VQzProgressNotification_Activity*>(icon)->Idle();
	EXPECT_EQ(icon->GetStatus(), ETrayStatus::kActive);

	build->EndSession();
	icons.Idle();
	ASSERT_EQ(icons.CountActivityIcons(), 1u) << "kept until it has shown the end";
	const_cast<VQzProgressNotification_Activity*>(icon)->Idle();
	EXPECT_EQ(icon->GetStatus(), ETrayStatus::kPassive);
	// The end stays a second of ticks, so that a desktop reading the item when its status
	// changes still finds it.
	constexpr sLONG kTicks = VQzProgressNotification_Activity::kEndShownMilliseconds / VQzProgressNotification_Activity::kTickMilliseconds;
	for (sLONG tick = 1; tick < kTicks; ++tick) {
		const_cast<VQzProgressNotification_Activity*>(icon)->Idle();
		icons.Idle();
		ASSERT_EQ(icons.CountActivityIcons(), 1u) << "tick " << tick << " after the end";
	}
	const_cast<VQzProgressNotification_Activity*>(icon)->Idle();
	icons.Idle();
	EXPECT_EQ(icons.CountActivityIcons(), 0u);

	icons.StopWatching();
	VRefPtr<VProgressIndicator> after(new VProgressIndicator, false);
	after->BeginSession(10);
	icons.Idle();
	EXPECT_EQ(icons.CountActivityIcons(), 0u);
	after->EndSession();
}
