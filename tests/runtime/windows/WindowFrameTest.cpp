// Window icons from the open resource files and the MDI client's children cascaded.

#include "platform/emulation/MacMemory.h"
#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "support/PascalText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace ulmo;
using qztest::Pascal;

namespace {

Handle NewBytes(const std::vector<uBYTE>& inBytes)
{
	Handle handle = NewHandle(Size(inBytes.size()));
	std::memcpy(*handle, inBytes.data(), inBytes.size());
	return handle;
}

class WindowFrameTest : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fManager); }
	void TearDown() override
	{
		while (CurResFile() != -1)
			CloseResFile(CurResFile());
		SetMDIClientWindow(nullptr, 0);
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
	}

	VWindow* NewShown(const VRect& inFrame, VWindow* inParent = nullptr)
	{
		VWindow* window = VWindowMgr::Get().NewWindow(inFrame, { inFrame.fLeft, inFrame.fTop + 22, inFrame.fRight, inFrame.fBottom }, 0, inParent);
		VWindowMgr::Get().ShowWindow(window, true);
		CreateWindowState(window, 1, kDocumentWindowKind);
		return window;
	}

	VQzWindowManager fManager;
	qztest::TempFolder fFolder{ "qz-icons" };
};

TEST_F(WindowFrameTest, IconsAreTheResourcePictureScaledOrNothing)
{
	VRefPtr<VImage> red = VImage::Create(40, 40);
	red->Fill(VColor::FromRGB(0xFF0000));
	std::vector<uBYTE> png;
	ASSERT_EQ(VPictureCodec::GetPNGCodec().Encode(*red, png), VE_OK);
	std::string path = fFolder.Path("app.rsrc");
	CreateResFile(Pascal(path));
	ASSERT_NE(OpenResFile(Pascal(path)), -1);
	AddResource(NewBytes(png), kIconPictureResourceType, 205, nullptr);
	AddResource(NewBytes({ 0x89, 'P', 'N', 'G', 1, 2, 3 }), kIconPictureResourceType, 206, nullptr);

	VWindow* window = NewShown({ 10, 10, 200, 200 });
	SetWindowIcons(window, 205);
	ASSERT_TRUE(window->GetSmallIcon() && window->GetBigIcon());
	EXPECT_EQ(window->GetSmallIcon()->GetWidth(), 16);
	EXPECT_EQ(window->GetSmallIcon()->GetHeight(), 16);
	EXPECT_EQ(window->GetBigIcon()->GetWidth(), 32);
	EXPECT_EQ(window->GetBigIcon()->GetPixel(16, 16), VColor::FromRGB(0xFF0000));
	VImage* shown = window->GetBigIcon();

	// A missing or broken resource leaves the icons as they were.
	for (int16_t id : { int16_t(206), int16_t(207) }) {
		SetWindowIcons(window, id);
		EXPECT_EQ(window->GetBigIcon(), shown) << id;
	}
	VWindow* other = NewShown({ 10, 10, 200, 200 });
	SetWindowIcons(other, 207);
	EXPECT_EQ(other->GetBigIcon(), nullptr) << "none: the display's default";
	SetWindowIcons(nullptr, 205);
}

TEST_F(WindowFrameTest, CascadePlacesTheClientsEnabledChildrenTitleBarByTitleBar)
{
	VWindow* frame = NewShown({ 0, 0, 800, 600 });
	VWindow* back = NewShown({ 300, 300, 500, 450 }, frame);
	VWindow* disabled = NewShown({ 50, 400, 250, 500 }, frame);
	VWindow* front = NewShown({ 100, 100, 1200, 250 }, frame);
	VWindow* outside = NewShown({ 600, 500, 700, 560 });
	AdjustWindowDisableCount(disabled, false);
	CascadeMDIWindows();
	EXPECT_EQ(back->GetFrame(), (VRect{ 300, 300, 500, 450 })) << "no client: nothing moves";

	SetMDIClientWindow(frame, 20);
	CascadeMDIWindows();
	// The client's area starts below its title bar (22) and the inset (20).
	EXPECT_EQ(back->GetFrame(), (VRect{ 0, 42, 200, 192 }));
	EXPECT_EQ(front->GetFrame(), (VRect{ 22, 64, 800, 214 })) << "one title bar on, cut to the area";
	EXPECT_EQ(front->GetContentRect().fTop, 86);
	EXPECT_EQ(disabled->GetFrame(), (VRect{ 50, 400, 250, 500 }));
	EXPECT_EQ(outside->GetFrame(), (VRect{ 600, 500, 700, 560 }));
}

} // namespace
