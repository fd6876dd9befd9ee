// The splash screen in the application window: the current menu bar's picture fitted in its
// middle, painted again when the bar number changes and only then.

#include "app/menus/TaskMenuStandIns.h"
#include "app/windows/SplashScreen.h"
#include "forms/menus/VTreeMenu.h"
#include "platform/paint/VPaintPNG.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/windows/WindowLayer.h"
#include "support/WindowEventsFixture.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

constexpr VColor kSplashGrey = VColor::FromRGB(0xECECEC);
constexpr VColor kRed = VColor::FromRGB(0xFF0000);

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

	// A picture of those bytes on the selected bar.
	static void SetBarPicture(const std::vector<uBYTE>& inBytes)
	{
		VPicture picture;
		picture.EncapsulateBlob(inBytes.data(), inBytes.size());
		VQzPictureProxy proxy(picture);
		TaskMenuSelection::Get().GetMenuBar()->SetMenuBarPicture(&proxy);
	}
	static std::vector<uBYTE> RedSquarePNG(sLONG inSide)
	{
		VRefPtr<VImage> image = VImage::Create(inSide, inSide);
		image->Fill(kRed);
		std::vector<uBYTE> bytes;
		EXPECT_EQ(EncodePNG(*image, true, bytes), VE_OK);
		return bytes;
	}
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

} // namespace
