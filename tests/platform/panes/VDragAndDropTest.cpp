// The in-process drag: the targets the window's locator gives get enter, over, leave and the
// drop in order; the effect is what the source allows and the target takes; Escape, a target
// that refuses, and a drop on nothing drop nothing. Scraps hold data and bags by kind.

#include "platform/base/VValueBag.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class RecordingTarget : public IDropable {
public:
	RecordingTarget(std::string inName, std::vector<std::string>& ioLog, sLONG inTakes)
		: fName(std::move(inName))
		, fLog(ioLog)
		, fTakes(inTakes)
	{}
	bool DoCanAcceptDrag(const VMouseEvent&, VDragAndDrop*) override { return fAccepts; }
	IScrollable* GetScrollableInterface() override { return fScrollable; }
	void DoDragEnter(const VMouseEvent&, VDragAndDrop*, sLONG& ioEffect) override { fLog.push_back(fName + " enter " + std::to_string(ioEffect)); }
	void DoDragOver(const VMouseEvent& inEvent, VDragAndDrop*, sLONG& ioEffect) override
	{
		ioEffect &= fTakes;
		fLastLocal = inEvent.fWhere;
		if (fLog.empty() || fLog.back() != fName + " over")
			fLog.push_back(fName + " over");
	}
	void DoDragLeave(const VMouseEvent&, VDragAndDrop*) override { fLog.push_back(fName + " leave"); }
	void DoReceiveDrag(const VMouseEvent&, VDragAndDrop* inDrag, sLONG& ioEffect) override
	{
		VRefPtr<VValueBag> bag;
		fLog.push_back(fName + " drop " + std::to_string(ioEffect) + (inDrag->GetScrap()->GetBag(VString("com.qz.private.test"), bag) ? " with bag" : ""));
	}

	std::string fName;
	std::vector<std::string>& fLog;
	sLONG fTakes;
	bool fAccepts = true;
	VPoint fLastLocal;
	IScrollable* fScrollable = nullptr;
};

// The window's content, in its coordinates, scrolled by steps of 3.
class RecordingScrollable : public IScrollable {
public:
	double IScrollable_GetStep(sLONG) const override { return 3; }
	void IScrollable_GetBounds(VRect& outRect) const override { outRect = VRect::FromSize(0, 0, 200, 100); }
	void IScrollable_DoScroll(const VMouseEvent*, double inDX, double inDY) override { fScrolls.push_back(inDX * 1000 + inDY); }
	std::vector<double> fScrolls;
};

// The left half of the window is one target, the right half another.
class HalvesLocator : public IDropableLocator {
public:
	HalvesLocator(VWindow* inWindow, IDropable* inLeft, IDropable* inRight)
		: fWindow(inWindow)
		, fLeft(inLeft)
		, fRight(inRight)
	{}
	IDropable* LocateDropable(const VPoint& inGlobal) override
	{
		const VRect& content = fWindow->GetContentRect();
		if (!content.Contains(inGlobal))
			return nullptr;
		return inGlobal.fX < content.fLeft + content.GetWidth() / 2 ? fLeft : fRight;
	}
	VWindow* fWindow;
	IDropable* fLeft;
	IDropable* fRight;
};

class DragAndDropTest : public ::testing::Test {
public:
	void SetUp() override
	{
		VWindowMgr& server = VWindowMgr::Get();
		server.Reset();
		VRect content = VRect::FromSize(100, 100, 200, 100);
		fWindow = server.NewWindow(content, content, 0);
		server.ShowWindow(fWindow, true);
		fLocator.fWindow = fWindow;
		fLocator.Register(fWindow);
	}
	void TearDown() override
	{
		fModalIdle.reset();
		fLocator.Revoke();
		VWindowMgr::Get().Reset();
	}
	// Each wait of the drag runs the next step; past the last one the drag is cancelled.
	void Script(std::deque<std::function<void()>> inSteps)
	{
		fSteps = std::move(inSteps);
		fModalIdle.emplace([this] {
			if (fSteps.empty())
				return false;
			auto step = std::move(fSteps.front());
			fSteps.pop_front();
			step();
			return true;
		});
	}
	sLONG RunDrag(sLONG inAllowed, VSystemDragAndDrop& ioDrag)
	{
		VWindowMgr::Get().InjectMouseDown(kStart);
		VMouseEvent down;
		down.fGlobal = kStart;
		down.fWhere = fWindow->GlobalToLocal(kStart);
		return ioDrag.DoDragDrop(fWindow, down, inAllowed, nullptr);
	}
	static void Move(double inX, double inY) { VWindowMgr::Get().InjectMouseMoved({ inX, inY }); }
	static void Release(double inX, double inY) { VWindowMgr::Get().InjectMouseUp({ inX, inY }); }

	static constexpr VPoint kStart{ 120, 150 };
	VWindow* fWindow = nullptr;
	std::vector<std::string> fLog;
	RecordingTarget fLeft{ "left", fLog, kDragEffectCopy | kDragEffectMove };
	RecordingTarget fRight{ "right", fLog, kDragEffectMove };
	HalvesLocator fLocator{ nullptr, &fLeft, &fRight };
	std::deque<std::function<void()>> fSteps;
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(DragAndDropTest, TargetsUnderTheMouseGetEnterOverLeaveAndTheDrop)
{
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(1), false);
	VValueBag bag;
	bag.SetLong("row", 3);
	drag->GetScrap()->PutBag(VString("com.qz.private.test"), bag);
	Script({ [] { Move(140, 150); }, [] { Move(250, 150); }, [] { Release(260, 160); } });
	EXPECT_EQ(RunDrag(kDragEffectCopy | kDragEffectMove, *drag), kDragEffectMove);
	const std::vector<std::string> expected = { "left enter 3", "left over", "left leave", "right enter 3", "right over", "right drop 1 with bag" };
	EXPECT_EQ(fLog, expected);
	EXPECT_EQ(drag->GetDropEffect(), kDragEffectMove);
	// Targets see the window's content point.
	EXPECT_EQ(fRight.fLastLocal.fX, 160);
	EXPECT_EQ(fRight.fLastLocal.fY, 60);
	EXPECT_FALSE(VSystemDragAndDrop::GetTracking());
}

TEST_F(DragAndDropTest, TheDragImageFollowsTheMouseAndLetsTheTargetsThrough)
{
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(1), false);
	VRefPtr<VImage> image = VImage::Create(40, 20);
	drag->SetDragImage(image.Get(), VPoint{ 10, 5 });
	std::vector<VRect> frames;
	const auto look = [&] {
		VWindow* shown = drag->GetDragImageWindow();
		ASSERT_TRUE(shown);
		EXPECT_TRUE(shown->IgnoresMouse());
		frames.push_back(shown->GetContentRect());
	};
	Script({ [] { Move(140, 150); }, look, [] { Move(250, 150); }, look, [] { Release(250, 150); } });
	EXPECT_EQ(RunDrag(kDragEffectCopy | kDragEffectMove, *drag), kDragEffectMove);
	// The hot spot under the mouse, and the targets under the image still found.
	ASSERT_EQ(frames.size(), 2u);
	EXPECT_EQ(frames[0], VRect::FromSize(130, 145, 40, 20));
	EXPECT_EQ(frames[1], VRect::FromSize(240, 145, 40, 20));
	EXPECT_EQ(fLog.back(), "right drop 1");
	// Gone with the drag; a drag without an image shows none.
	EXPECT_EQ(drag->GetDragImageWindow(), nullptr);
	VRefPtr<VSystemDragAndDrop> plain(new VSystemDragAndDrop(1), false);
	bool none = false;
	Script({ [&] { none = plain->GetDragImageWindow() == nullptr; }, [] { Release(140, 150); } });
	(void)RunDrag(kDragEffectCopy, *plain);
	EXPECT_TRUE(none);
}

TEST_F(DragAndDropTest, NothingIsDroppedWhenRefusedCancelledOrOverNothing)
{
	struct Case {
		const char* fName;
		sLONG fAllowed;
		std::function<void(DragAndDropTest&)> fSetUp;
		std::vector<std::string> fLog;
	};
	const Case cases[] = {
		// The right half takes only a move: a copy is refused there.
		{ "refused effect", kDragEffectCopy, [](DragAndDropTest& t) { t.Script({ [] { Move(250, 150); }, [] { Release(250, 150); } }); }, { "left enter 2", "left over", "left leave", "right enter 2", "right over", "right leave" } },
		{ "escape", kDragEffectCopy, [](DragAndDropTest& t) { t.Script({ [] { VWindowMgr::Get().InjectKey(27); } }); }, { "left enter 2", "left over", "left leave" } },
		{ "outside", kDragEffectCopy, [](DragAndDropTest& t) { t.Script({ [] { Move(500, 500); }, [] { Release(500, 500); } }); }, { "left enter 2", "left over", "left leave" } },
		// A target that refuses the drag is passed over as nothing.
		{ "not accepted", kDragEffectMove, [](DragAndDropTest& t) { t.fRight.fAccepts = false; t.Script({ [] { Move(250, 150); }, [] { Release(250, 150); } }); }, { "left enter 1", "left over", "left leave" } },
		// The idle work ending the wait cancels the drag.
		{ "idle ends", kDragEffectCopy, [](DragAndDropTest& t) { t.Script({}); }, { "left enter 2", "left over", "left leave" } },
	};
	for (const Case& c : cases) {
		fLog.clear();
		fRight.fAccepts = true;
		c.fSetUp(*this);
		VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(1), false);
		EXPECT_EQ(RunDrag(c.fAllowed, *drag), kDragEffectNone) << c.fName;
		EXPECT_EQ(fLog, c.fLog) << c.fName;
	}
}

TEST_F(DragAndDropTest, TheGestureNeedsTheThresholdBeforeTheRelease)
{
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectMouseDown(kStart);
	Script({ [] { Move(kStart.fX + 2, kStart.fY + 3); }, [] { Move(kStart.fX + 3, kStart.fY - 4); } });
	EXPECT_TRUE(VSystemDragAndDrop::WaitForDragGesture(kStart));
	server.InjectMouseUp(kStart);

	server.InjectMouseDown(kStart);
	Script({ [] { Move(kStart.fX + 3, kStart.fY + 3); }, [] { Release(kStart.fX + 3, kStart.fY + 3); } });
	EXPECT_FALSE(VSystemDragAndDrop::WaitForDragGesture(kStart));
	// No button down: no gesture to wait for.
	EXPECT_FALSE(VSystemDragAndDrop::WaitForDragGesture(kStart));
}

// The move that makes it a drag and the release arriving together (a fast gesture): the
// release is the drag's, which drops at once on the target under the mouse.
TEST_F(DragAndDropTest, AReleaseWithTheDecidingMoveDropsAtOnce)
{
	VWindowMgr& server = VWindowMgr::Get();
	server.InjectMouseDown(kStart);
	Script({ [] {
		Move(250, 150);
		Release(250, 150);
	} });
	ASSERT_TRUE(VSystemDragAndDrop::WaitForDragGesture(kStart));
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(1), false);
	VMouseEvent down;
	down.fGlobal = kStart;
	down.fWhere = fWindow->GlobalToLocal(kStart);
	EXPECT_EQ(drag->DoDragDrop(fWindow, down, kDragEffectMove, nullptr), kDragEffectMove);
	EXPECT_EQ(fLog.back(), "right drop 1");
}

TEST(ScrapKinds, DataAndBagsByKindAreEmptiedTogether)
{
	VScrap scrap;
	scrap.SetText(VString("text"));
	scrap.PutData(VString("com.qz.private.bytes"), { 1, 2, 3 });
	VValueBag bag;
	bag.SetLong("n", 5);
	scrap.PutBag(VString("com.qz.private.form.object"), bag);
	bag.SetLong("n", 6); // the scrap keeps its own copy
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(scrap.GetData(VString("com.qz.private.bytes"), bytes));
	EXPECT_EQ(bytes, (std::vector<uint8_t>{ 1, 2, 3 }));
	VRefPtr<VValueBag> read;
	ASSERT_TRUE(scrap.GetBag(VString("com.qz.private.form.object"), read));
	EXPECT_EQ(read->GetLongOrDefault("n", 0), 5);
	EXPECT_FALSE(scrap.GetBag(VString("com.qz.private.bytes"), read)); // data, not a bag
	EXPECT_TRUE(VScrap::IsPrivateKind(VString("com.qz.private.listbox.row")));
	EXPECT_FALSE(VScrap::IsPrivateKind(VString("public.utf8-plain-text")));

	scrap.ClearAllData();
	EXPECT_FALSE(scrap.IsTextAvailable());
	EXPECT_FALSE(scrap.IsKindAvailable(VString("com.qz.private.bytes")));
	EXPECT_FALSE(scrap.IsKindAvailable(VString("com.qz.private.form.object")));
}

TEST_F(DragAndDropTest, ATargetScrollsWhileTheDragIsNearItsEdges)
{
	RecordingScrollable scrollable;
	fLeft.fScrollable = &scrollable;
	VRefPtr<VSystemDragAndDrop> drag(new VSystemDragAndDrop(1), false);
	// Near the bottom edge (content y 95), the middle (50), then near the top (4).
	Script({ [] { Move(120, 195); }, [] { Move(120, 150); }, [] { Move(120, 104); }, [] { VWindowMgr::Get().InjectKey(27); } });
	EXPECT_EQ(RunDrag(kDragEffectCopy, *drag), kDragEffectNone);
	EXPECT_EQ(scrollable.fScrolls, (std::vector<double>{ 3, -3 }));
	fLeft.fScrollable = nullptr;
}
