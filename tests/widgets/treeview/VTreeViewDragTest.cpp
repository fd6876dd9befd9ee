// Drags from a tree view: a press dragged past the threshold selects the item (when it is not)
// and runs a system drag described in the scrap by the owner; the owner's begin-drag answer
// can refuse it; a drop on the view's own rows lands on the item under the mouse.

#include "widgets/treeview/VTreeView.h"

#include "platform/base/VValueBag.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Stands in for the list form object: its drop calls go to the view first (as the form
// object's do), and what the drag carried is noted at the drop.
class DraggingOwner : public ITreeViewOwner, public IDropable, public IDropableLocator {
public:
	VString GetName() const override { return VString("list1"); }
	void TriggerAction(int32_t inCode) override { fEvents.push_back(GetTreeViewEventName(inCode)); }
	void InvalidateFormObject() override {}
	void IncrementChangeCounter() override {}
	bool IsDraggable() const override { return fDraggable; }
	int32_t SignalBeginDrag(const VMouseEvent&, VDragAndDrop*, int32_t& ioEffects) override
	{
		fEvents.push_back("onBeginDragOver");
		ioEffects |= kDragEffectMove;
		return fRefuse ? 1 : 0;
	}
	void PrepareDragStart() override { fEvents.push_back("prepare"); }

	IDropable* LocateDropable(const VPoint& inGlobal) override
	{
		VPoint local = fView->GlobalToFrame(inGlobal);
		return local.fX >= 0 && local.fY >= 0 && local.fX < fView->GetWidth() && local.fY < fView->GetHeight() ? this : nullptr;
	}
	void DoDragEnter(const VMouseEvent& inEvent, VDragAndDrop*, sLONG&) override { fView->GetArea()->ClearDragItems(inEvent); }
	void DoDragOver(const VMouseEvent& inEvent, VDragAndDrop*, sLONG& ioEffect) override
	{
		int32_t effect = ioEffect;
		fView->GetArea()->TrackDragOver(inEvent, effect);
		ioEffect = effect;
	}
	void DoDragLeave(const VMouseEvent& inEvent, VDragAndDrop*) override { fView->GetArea()->EndDragOver(inEvent); }
	void DoReceiveDrag(const VMouseEvent& inEvent, VDragAndDrop* inDrag, sLONG& ioEffect) override
	{
		int32_t effect = ioEffect;
		fView->GetArea()->AcceptDrop(inEvent, effect);
		ioEffect = effect;
		fDropped = ReadDragSourceFromScrap(*inDrag->GetScrap());
		int32_t column = 0;
		fView->GetArea()->GetDropRow(fDropRow, column);
		fEvents.push_back("drop");
	}

	VTreeView* fView = nullptr;
	bool fDraggable = true;
	bool fRefuse = false;
	std::vector<std::string> fEvents;
	VRefPtr<VValueBag> fDropped;
	int32_t fDropRow = -2;
};

class TreeViewDragTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr& server = VWindowMgr::Get();
		server.Reset();
		VRect content = VRect::FromSize(50, 50, 200, 300);
		fWindow = server.NewWindow(content, content, 0);
		server.ShowWindow(fWindow, true);
		fTree = VRefPtr<VTree>(new VTree, false);
		for (const char* text : { "alpha", "beta", "gamma", "delta", "epsilon" })
			fTree->InsertNewItem(VString(text), 0);
		fView = std::make_unique<VTreeView>(nullptr, nullptr, false, true);
		fView->SetWindow(fWindow);
		fView->SetOwner(&fOwner);
		fView->SetCoordsBy(0, 0, 200, 300);
		fOwner.fView = fView.get();
		fOwner.Register(fWindow);
		Area().SetTree(fTree.Get());
		fView->UpdateLayout();
		Area().UpdateRowHeightFromFont(nullptr);
	}
	void TearDown() override
	{
		fModalIdle.reset();
		fOwner.Revoke();
		Area().SetTree(nullptr);
		fView.reset();
		VWindowMgr::Get().Reset();
	}
	VTreeViewArea& Area() { return *fView->GetArea(); }
	// The global middle of a row's text.
	VPoint GlobalOfRow(int32_t inRow)
	{
		VTreeViewRow row;
		Area().LayoutRowOfItem(Area().GetItemAtRow(inRow).Get(), row, false);
		VPoint local = Area().FrameToHwnd(VPoint{ std::floor((row.fTextRect.fLeft + row.fTextRect.fRight) / 2), std::floor((row.fTextRect.fTop + row.fTextRect.fBottom) / 2) });
		return { local.fX + fWindow->GetContentRect().fLeft, local.fY + fWindow->GetContentRect().fTop };
	}
	// Presses on the row's text while the idle work plays the steps (past the last one a wait
	// ends).
	void PressRow(int32_t inRow, std::deque<std::function<void()>> inSteps)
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
		VPoint where = GlobalOfRow(inRow);
		VWindowMgr::Get().InjectMouseDown(where);
		VPoint local = fWindow->GlobalToLocal(where);
		fView->MouseDown(VMouseEvent{ local, VMouseButton::kLeft, 0, 1, where });
	}
	std::function<void()> MoveToRow(int32_t inRow, double inDY = 0)
	{
		return [this, inRow, inDY] {
			VPoint where = GlobalOfRow(inRow);
			VWindowMgr::Get().InjectMouseMoved({ where.fX, where.fY + inDY });
		};
	}
	std::function<void()> ReleaseAtRow(int32_t inRow)
	{
		return [this, inRow] { VWindowMgr::Get().InjectMouseUp(GlobalOfRow(inRow)); };
	}
	std::vector<int32_t> SelectedRows()
	{
		std::vector<int32_t> rows;
		for (int32_t i = 1; i <= Area().GetSelection().GetCount(); ++i)
			rows.push_back(Area().GetRowOfItem(Area().GetSelection().GetItem(i).Get()));
		return rows;
	}

	VWindow* fWindow = nullptr;
	VRefPtr<VTree> fTree;
	DraggingOwner fOwner;
	std::unique_ptr<VTreeView> fView;
	std::deque<std::function<void()>> fSteps;
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(TreeViewDragTest, ADraggedItemIsSelectedFirstThenDroppedOnTheRowUnderTheMouse)
{
	PressRow(2, { MoveToRow(2, 5), MoveToRow(3), MoveToRow(4), ReleaseAtRow(4) });
	const std::vector<std::string> expected = { "onSelectionChange", "onClick", "onBeginDragOver", "prepare", "drop" };
	EXPECT_EQ(fOwner.fEvents, expected);
	EXPECT_EQ(SelectedRows(), std::vector<int32_t>{ 2 });
	EXPECT_EQ(fOwner.fDropRow, 4);
	EXPECT_EQ(Area().GetDropItem()->GetText().ToUTF8(), "delta");
	// The view allows a copy; the owner's begin-drag added the move, and the drop took both.
	EXPECT_EQ(Area().GetLastDragEffect(), kDragEffectCopy | kDragEffectMove);
	ASSERT_TRUE(fOwner.fDropped);
	EXPECT_EQ(fOwner.fDropped->GetLongOrDefault("row", 0), 2);
	EXPECT_EQ(fOwner.fDropped->GetLongOrDefault("flags", 0), 1024);
	VString name;
	fOwner.fDropped->GetString("object_name", name);
	EXPECT_EQ(name.ToUTF8(), "list1");
}

TEST_F(TreeViewDragTest, ARefusedBeginDragKeepsTheItemSelectedAndRunsNoDrag)
{
	fOwner.fRefuse = true;
	PressRow(3, { MoveToRow(3, 6), ReleaseAtRow(5) });
	const std::vector<std::string> expected = { "onSelectionChange", "onClick", "onBeginDragOver" };
	EXPECT_EQ(fOwner.fEvents, expected);
	EXPECT_EQ(SelectedRows(), std::vector<int32_t>{ 3 });
	EXPECT_FALSE(Area().GetDropItem());
	EXPECT_EQ(Area().GetLastDragEffect(), 0);
}

TEST_F(TreeViewDragTest, APressReleasedWithinTheThresholdIsAClick)
{
	PressRow(2, { MoveToRow(2, 2), ReleaseAtRow(2) });
	const std::vector<std::string> expected = { "onSelectionChange", "onClick" };
	EXPECT_EQ(fOwner.fEvents, expected);
	// A view whose owner does not allow dragging never waits for the gesture.
	fOwner.fDraggable = false;
	fOwner.fEvents.clear();
	PressRow(4, {});
	EXPECT_EQ(fOwner.fEvents, expected);
	EXPECT_EQ(SelectedRows(), std::vector<int32_t>{ 4 });
}

TEST(TreeViewDragSource, OnlyThisProcesssDescriptionIsRead)
{
	VScrap scrap;
	PutTreeDragSourceInScrap(scrap, VString("list1"), 7, 1024, 0, 0);
	VRefPtr<VValueBag> read = ReadDragSourceFromScrap(scrap);
	ASSERT_TRUE(read);
	EXPECT_EQ(read->GetLongOrDefault("row", 0), 7);
	// The same kind written by another process (or without one) is ignored.
	VValueBag foreign;
	foreign.SetLong8("process_id", read->GetLong8OrDefault("process_id", 0) + 1);
	foreign.SetLong("row", 7);
	scrap.PutBag(VString(kDragSourceScrapKind), foreign);
	EXPECT_FALSE(ReadDragSourceFromScrap(scrap));
	scrap.PutBag(VString(kDragSourceScrapKind), VValueBag());
	EXPECT_FALSE(ReadDragSourceFromScrap(scrap));
}
