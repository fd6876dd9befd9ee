// The splash screen in the application window: the current menu bar's picture fitted in its
// middle, painted again when the bar number changes and only then; the "SPLASH_SCREEN" form
// fed by the process's loop, its picture following the bar at its controller's tick, its close
// box leaving application mode while the form stays.

#include "app/menus/TaskMenuStandIns.h"
#include "app/windows/ApplicationMode.h"
#include "app/windows/SplashScreen.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "runtime/tasks/VQzTask.h"
#include "platform/paint/VPaintPNG.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/windows/WindowLayer.h"
#include "support/DialogProcessFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ulmo;

namespace {

constexpr VColor kSplashGrey = VColor::FromRGB(0xECECEC);
constexpr VColor kRed = VColor::FromRGB(0xFF0000);
constexpr VColor kBlue = VColor::FromRGB(0x0000FF);

// A picture of those bytes on the selected bar.
void SetBarPicture(const std::vector<uBYTE>& inBytes)
{
	VPicture picture;
	picture.EncapsulateBlob(inBytes.data(), inBytes.size());
	VQzPictureProxy proxy(picture);
	TaskMenuSelection::Get().GetMenuBar()->SetMenuBarPicture(&proxy);
}

std::vector<uBYTE> SquarePNG(sLONG inSide, VColor inColor)
{
	VRefPtr<VImage> image = VImage::Create(inSide, inSide);
	image->Fill(inColor);
	std::vector<uBYTE> bytes;
	EXPECT_EQ(EncodePNG(*image, true, bytes), VE_OK);
	return bytes;
}

class SplashScreen : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		WindowEventsFixture::SetUp();
		TaskMenuSelection::Get().ResetDefaultBar();
		TaskMenuSelection::Get().SelectMenuBar(0);
		// Content 200 by 100.
		fWindow = NewWindow(0, VRect{ 0, 0, 200, 120 });
		SetWindowKindCode(fWindow, kSplashKindCode);
	}
	void TearDown() override
	{
		TaskMenuSelection::Get().SelectMenuBar(0);
		TaskMenuSelection::Get().ResetDefaultBar();
		WindowEventsFixture::TearDown();
	}

	static std::vector<uBYTE> RedSquarePNG(sLONG inSide) { return SquarePNG(inSide, kRed); }
	VColor At(sLONG inX, sLONG inY) { return fWindow->GetBackBuffer().GetPixel(inX, inY); }

	VWindow* fWindow = nullptr;
};

TEST_F(SplashScreen, ThePictureOfTheCurrentBarFollowsItsNumber)
{
	DrawSplashScreen(fWindow);
	EXPECT_EQ(At(100, 50), kSplashGrey);
	// No bar: nothing to follow.
	EXPECT_FALSE(RefreshSplashScreen(fWindow));

	// A bar with a 40-pixel square: drawn at its size in the middle, not stretched.
	TaskMenuSelection::Get().SelectMenuBar(1);
	ASSERT_NE(TaskMenuSelection::Get().GetMenuBar(), nullptr);
	SetBarPicture(RedSquarePNG(40));
	EXPECT_TRUE(RefreshSplashScreen(fWindow));
	EXPECT_EQ(At(100, 50), kRed);
	EXPECT_EQ(At(85, 35), kRed);
	EXPECT_EQ(At(75, 50), kSplashGrey);
	EXPECT_EQ(At(100, 25), kSplashGrey);
	// The same bar again: not painted again (a mark left on the window stays).
	fWindow->GetBackBuffer().Fill(kBlackColor);
	EXPECT_FALSE(RefreshSplashScreen(fWindow));
	EXPECT_EQ(At(100, 50), kBlackColor);
}

TEST_F(SplashScreen, APictureLargerThanTheWindowIsScaledDownToFit)
{
	TaskMenuSelection::Get().SelectMenuBar(1);
	SetBarPicture(RedSquarePNG(400));
	DrawSplashScreen(fWindow);
	// 100 by 100 in the middle of 200 by 100.
	EXPECT_EQ(At(52, 50), kRed);
	EXPECT_EQ(At(147, 50), kRed);
	EXPECT_EQ(At(45, 50), kSplashGrey);
	EXPECT_EQ(At(155, 50), kSplashGrey);
}

TEST_F(SplashScreen, DataThatDoesNotDecodeLeavesThePlainScreen)
{
	TaskMenuSelection::Get().SelectMenuBar(1);
	SetBarPicture({ 'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e' });
	DrawSplashScreen(fWindow);
	EXPECT_EQ(At(100, 50), kSplashGrey);
}

TEST_F(SplashScreen, OnlyTheSplashWindowIsRefreshed)
{
	DrawSplashScreen(fWindow);
	TaskMenuSelection::Get().SelectMenuBar(1);
	VWindow* other = NewWindow(0, VRect{ 300, 0, 500, 120 });
	EXPECT_FALSE(RefreshSplashScreen(other));
	EXPECT_FALSE(RefreshSplashScreen(nullptr));
	EXPECT_TRUE(RefreshSplashScreen(fWindow));
}

// The splash form for real, in a process with the contexts of the dialog database.
class SplashForm : public DialogProcessFixture {
protected:
	void SetUp() override
	{
		DialogProcessFixture::SetUp();
		TaskMenuSelection::Get().ResetDefaultBar();
		SetLeaveApplicationMode(false);
	}
	void TearDown() override
	{
		SetLeaveApplicationMode(false);
		TaskMenuSelection::Get().ResetDefaultBar();
		DialogProcessFixture::TearDown();
	}

	// The body runs in the process, bar 1 selected with a red square as its picture, the
	// splash form shown in the front window of its stack (content 400 by 300).
	void RunWithSplash(const std::function<void(VWindow*, VQzDialog&)>& inBody)
	{
		RunInDialogProcess([&](VDBLanguageContext* inContext) {
			TaskMenuSelection::Get().SelectMenuBar(1);
			SetBarPicture(SquarePNG(40, kRed));
			VWindow* window = OpenStackWindow(inContext, MacRect{ 100, 100, 400, 500 });
			EXPECT_TRUE(ShowSplashScreen(inContext->GetWindowStack()));
			VRefPtr<VQzDialog> dialog(GetDialogOfWindow(window), false);
			EXPECT_TRUE(dialog);
			if (dialog)
				inBody(window, *dialog);
			CloseSplashScreen(window);
			TaskMenuSelection::Get().SelectMenuBar(0);
		});
	}

	static VColor Middle(VWindow* inWindow)
	{
		const VImage& image = inWindow->GetBackBuffer();
		return image.GetPixel(image.GetWidth() / 2, image.GetHeight() / 2);
	}
};

} // namespace

TEST_F(SplashForm, TheFormShowsTheBarsPictureAndFollowsTheBarAtItsTick)
{
	RunWithSplash([&](VWindow* inWindow, VQzDialog& ioDialog) {
		EXPECT_EQ(GetWindowKindCode(inWindow), kSplashKindCode);
		EXPECT_TRUE(IsDialogRunningInLoop(ioDialog));
		auto* delegate = dynamic_cast<VCustomDialogDelegate*>(ioDialog.GetDelegate());
		ASSERT_TRUE(delegate);
		EXPECT_EQ(ioDialog.GetIdlePeriod(), 60) << "a tick every second";
		EXPECT_TRUE(GetDialogVariableBoolean(ioDialog.GetDialogRecord(), "C_useSplashPicture"));
		EXPECT_TRUE(ioDialog.IsObjectVisible("C_splashPicture", false));
		EXPECT_TRUE(Feed([&] { return Middle(inWindow) == kRed; })) << "the red square in the middle";
		// At its own size, the splash colour round it.
		const VImage& image = inWindow->GetBackBuffer();
		const sLONG x = image.GetWidth() / 2, y = image.GetHeight() / 2;
		EXPECT_EQ(image.GetPixel(x - 15, y - 15), kRed);
		EXPECT_EQ(image.GetPixel(x - 25, y), kSplashGrey);
		EXPECT_EQ(image.GetPixel(x, y + 25), kSplashGrey);

		// Bar 2 without a picture, then with a blue one: each tick takes the bar it finds.
		VRefPtr<VTreeMenu> second = NewTreeMenu(nullptr);
		second->SetID(2);
		second->SetDistantName(VString("Menu Bar #2"));
		TaskMenuSelection::Get().GetSourceList()->AddMenuBar(second.Get(), 2);
		ioDialog.SetIdlePeriod(-1, 0);
		TaskMenuSelection::Get().SelectMenuBar(2);
		ASSERT_EQ(TaskMenuSelection::Get().GetCurrentMenuBarNumber(), 2);
		EXPECT_TRUE(Feed([&] { return delegate->GetMenuBarNumber() == 2; }));
		EXPECT_FALSE(GetDialogVariableBoolean(ioDialog.GetDialogRecord(), "C_useSplashPicture"));
		EXPECT_FALSE(ioDialog.IsObjectVisible("C_splashPicture", false));
		EXPECT_TRUE(Feed([&] { return Middle(inWindow) != kRed; })) << "no picture shows";
		SetBarPicture(SquarePNG(40, kBlue));
		EXPECT_TRUE(RefreshSplashScreen(inWindow)) << "a new bar installed refreshes the form";
		EXPECT_TRUE(Feed([&] { return Middle(inWindow) == kBlue; }));
	});
}

TEST_F(SplashForm, TheCloseBoxLeavesApplicationModeAndTheFormStays)
{
	RunWithSplash([&](VWindow* inWindow, VQzDialog& ioDialog) {
		VQzEvent close;
		close.fKind = sLONG(kCommandEventKind);
		close.fCommand = kCloseWindowCommand;
		close.fWindowRef = GetWindowReference(inWindow);
		EXPECT_TRUE(DispatchEventToDialogDelegate(close));
		EXPECT_TRUE(IsLeavingApplicationMode());
		EXPECT_FALSE(inWindow->IsVisible());
		// The close was withdrawn: the form goes on until application mode closes it.
		(void)Feed([] { return false; }, 10);
		EXPECT_TRUE(IsDialogRunningInLoop(ioDialog));
		EXPECT_FALSE(ioDialog.IsClosed());
		CloseSplashScreen(inWindow);
		EXPECT_TRUE(ioDialog.IsClosed());
		EXPECT_EQ(GetWindowFormRecord(inWindow), nullptr);
		EXPECT_TRUE(VWindowMgr::Get().IsWindow(inWindow)) << "the application window stays";
	});
}

TEST_F(SplashForm, AWindowShowingAFormAlreadyGetsNoSplash)
{
	RunWithSplash([&](VWindow* inWindow, VQzDialog& ioDialog) {
		VQzTask* process = GetCurrentProcessContext();
		EXPECT_FALSE(ShowSplashScreen(process->GetLanguageContext()->GetWindowStack()));
		VRefPtr<VQzDialog> shown(GetDialogOfWindow(inWindow), false);
		EXPECT_EQ(shown.Get(), &ioDialog) << "the first splash form stays the window's";
		EXPECT_FALSE(ShowSplashScreen(nullptr));
	});
}
