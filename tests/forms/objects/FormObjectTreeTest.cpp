// Hierarchical lists on a running form: the factory's object shows the description's list in
// a tree view over its rectangle, takes clicks and keys in the form's window and raises the
// view's events; the tree view of an object is found by name or variable; a drag from the
// view begins with onBeginDragOver, describes its source in the scrap and is dropped on the
// object with onDragOver and onDrop, the drag context current meanwhile; a dialog reads the
// first selected item by the list's name.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VDragContext.h"
#include "forms/objects/VFormObject_Tree.h"
#include "forms/objects/VFormWindowHost.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewRow.h"

#include "platform/base/VValueBag.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VScrollView.h"
#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// "tree" over a list whose second item has two children; an input "e" after it.
const char* const kTreeForm = R"({"pages": [{"objects": {}}, {"objects": {
	"tree": {"type": "list", "dataSource": "vTree", "left": 20, "top": 30, "width": 200, "height": 160,
		"dragging": "custom", "dropping": "custom",
		"events": ["onClick", "onDoubleClick", "onExpand", "onCollapse", "onSelectionChange", "onBeginDragOver", "onDragOver", "onDrop"],
		"list": [{"text": "alpha", "ref": 1}, {"text": "beta", "ref": 2, "subTree": [{"text": "b1", "ref": 21}, {"text": "b2", "ref": 22}]}, {"text": "gamma", "ref": 3}]},
	"e": {"type": "input", "dataSource": "vText", "left": 20, "top": 200, "width": 100, "height": 20}}}]})";

constexpr double kContentLeft = 100;
constexpr double kContentTop = 100;

// What the form's events find: the name of each and, during the drag events, the drag context.
struct SeenEvent {
	std::string fObject;
	std::string fEvent;
	bool fHadDragContext = false;
	std::string fSource;
	int32_t fDropRow = -2;
	int32_t fElement = -2;
};

// The form window's drop target: the tree object where the point falls inside it.
class TreeTestLocator : public IDropableLocator {
public:
	explicit TreeTestLocator(VFormObject_Tree* inTree)
		: fTree(inTree)
	{}
	IDropable* LocateDropable(const VPoint& inGlobal) override
	{
		const MacRect rect = fTree->GetWindowQDRect();
		const VPoint local{ inGlobal.fX - kContentLeft, inGlobal.fY - kContentTop };
		return local.fX >= rect.fLeft && local.fX < rect.fRight && local.fY >= rect.fTop && local.fY < rect.fBottom ? fTree : nullptr;
	}
	VFormObject_Tree* fTree;
};

// A dialog record whose form runs in the fixture's context.
class ListRecord : public DialQzRec {
public:
	explicit ListRecord(saisierec& ioEntry)
		: DialQzRec(nullptr, nullptr)
	{
		MarkOpen();
		SetRunEntry(&ioEntry);
	}
};

class FormObjectTreeTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kTreeForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fWindow = VWindowMgr::Get().NewWindow({ kContentLeft, kContentTop, 500, 400 }, { kContentLeft, kContentTop, 500, 400 }, 0);
		ASSERT_TRUE(fWindow);
		VWindowMgr::Get().ShowWindow(fWindow, true);
		VWindowMgr::Get().SetFocusWindow(fWindow);
		fContext.SetWindowSize(400, 300);
		fHost = std::make_unique<VFormWindowHost>(fEntry, fWindow);
		VWindowMgr::Get().SetEventSink(fHost.get());
		fEntry.SetEventListener([this](const FormEventLogEntry& inEntry) {
			SeenEvent seen;
			seen.fObject = inEntry.fObject.ToUTF8();
			VString name;
			seen.fEvent = GetEventName(inEntry.fEvent, name) ? name.ToUTF8() : std::to_string(inEntry.fEvent);
			if (VDragContext* drag = VDragContext::GetCurrent()) {
				seen.fHadDragContext = true;
				seen.fSource = drag->GetSourceObject() ? drag->GetSourceObject()->GetName().ToUTF8() : std::string();
				int32_t column = 0;
				drag->GetDropPosition(column, seen.fDropRow);
				seen.fElement = drag->GetSourceElement();
			}
			fSeen.push_back(seen);
		});
		fEntry.StartEntry();
		fHost->Redraw(true);
		fTree = dynamic_cast<VFormObject_Tree*>(fContext.FindReferencedFormObject(VString("tree")));
		ASSERT_TRUE(fTree);
		ASSERT_TRUE(fTree->GetTreeViewArea());
		fSeen.clear();
	}
	void TearDown() override
	{
		fModalIdle.reset();
		fEntry.SetEventListener(nullptr);
		fHost.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	VTreeViewArea& Area() { return *fTree->GetTreeViewArea(); }
	// What is drawn next is already drawn.
	void MarkDrawn()
	{
		fEntry.ClearRedraw();
		fWindow->ValidateAll();
	}
	// Whether the next drawing covers the tree: the whole form, or the tree's rectangle.
	bool TreeIsDrawnNext() const
	{
		const MacRect rect = fTree->GetWindowQDRect();
		return fEntry.NeedsRedraw() || fWindow->GetInvalidRegion().Intersects({ double(rect.fLeft), double(rect.fTop), double(rect.fRight), double(rect.fBottom) });
	}
	// The screen point of a row's expand box or text.
	VPoint PointOfRow(int32_t inRow, bool inBox)
	{
		VRefPtr<VTreeItem> item = Area().GetItemAtRow(inRow);
		EXPECT_TRUE(item) << inRow;
		if (!item)
			return {};
		VTreeViewRow row;
		Area().LayoutRowOfItem(item.Get(), row, false);
		const VRect& rect = inBox ? row.fBoxRect : row.fTextRect;
		const VPoint local = Area().FrameToHwnd(VPoint{ std::floor((rect.fLeft + rect.fRight) / 2), std::floor((rect.fTop + rect.fBottom) / 2) });
		return { kContentLeft + local.fX, kContentTop + local.fY };
	}
	void Click(const VPoint& inWhere)
	{
		VWindowMgr::Get().InjectMouseDown(inWhere);
		VWindowMgr::Get().InjectMouseUp(inWhere);
	}
	std::vector<std::string> Names() const
	{
		std::vector<std::string> names;
		for (const SeenEvent& seen : fSeen)
			names.push_back(seen.fEvent);
		return names;
	}
	std::vector<std::string> SelectedTexts()
	{
		std::vector<std::string> texts;
		for (int32_t i = 1; i <= Area().GetSelection().GetCount(); ++i)
			texts.push_back(Area().GetSelection().GetItem(i)->GetText().ToUTF8());
		return texts;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	std::unique_ptr<VFormWindowHost> fHost;
	VWindow* fWindow = nullptr;
	VFormObject_Tree* fTree = nullptr;
	std::vector<SeenEvent> fSeen;
	std::optional<StModalLoopIdle> fModalIdle;
};

TEST_F(FormObjectTreeTest, ShowsTheDescriptionsListWithItsFirstRowSelected)
{
	EXPECT_STREQ(fTree->GetClassName(), "VFormObject_Tree");
	ASSERT_TRUE(Area().GetLinkedTree());
	EXPECT_EQ(Area().GetLinkedTree()->GetCount(), 3);
	EXPECT_EQ(Area().CountVisibleRows(false), 3); // beta collapsed
	EXPECT_EQ(SelectedTexts(), std::vector<std::string>{ "alpha" });
	// A change of the list, as a method makes it, asks for the form's next draw.
	MarkDrawn();
	Area().GetLinkedTree()->InsertNewItem(VString("delta"), 4);
	EXPECT_TRUE(TreeIsDrawnNext());
	EXPECT_EQ(Area().CountVisibleRows(false), 4);
	// The view sits at the object's window rectangle.
	const MacRect rect = fTree->GetWindowQDRect();
	EXPECT_EQ(fTree->GetTreeView()->GetX(), rect.fLeft);
	EXPECT_EQ(fTree->GetTreeView()->GetWidth(), rect.fRight - rect.fLeft);
	// Tab goes to the form, and Return while Return does not double-click.
	EXPECT_EQ(fTree->GetFormKeys(), (std::vector<uint32_t>{ 9, 13 }));
	Area().SetReturnKeyMode(2);
	EXPECT_EQ(fTree->GetFormKeys(), std::vector<uint32_t>{ 9 });
}

TEST_F(FormObjectTreeTest, AClickOnTheBoxExpandsAndRaisesTheViewsEvents)
{
	Click(PointOfRow(2, true));
	EXPECT_EQ(Names(), (std::vector<std::string>{ "onExpand", "onSelectionChange", "onClick" }));
	for (const SeenEvent& seen : fSeen)
		EXPECT_EQ(seen.fObject, "tree");
	EXPECT_EQ(Area().CountVisibleRows(false), 5);
	EXPECT_EQ(SelectedTexts(), std::vector<std::string>{ "beta" });
	EXPECT_EQ(fEntry.GetCurrentObject(), fTree);
	// The list's current link names the object that sent the events.
	VString name;
	ASSERT_TRUE(Area().GetLinkObjectName(name));
	EXPECT_EQ(name.ToUTF8(), "tree");

	// Keys of the focused object go to the view: Down selects b1.
	fSeen.clear();
	VWindowMgr::Get().InjectKey(kKeyDownArrow);
	EXPECT_EQ(SelectedTexts(), std::vector<std::string>{ "b1" });
	const std::vector<std::string> afterDown = Names();
	EXPECT_NE(std::find(afterDown.begin(), afterDown.end(), "onSelectionChange"), afterDown.end());
	// Tab leaves for the input.
	VWindowMgr::Get().InjectKey(9);
	ASSERT_TRUE(fEntry.GetCurrentObject());
	EXPECT_EQ(fEntry.GetCurrentObject()->GetName().ToUTF8(), "e");
}

TEST_F(FormObjectTreeTest, FindsTheTreeViewOfAnObjectByNameOrVariable)
{
	EXPECT_EQ(FindTreeViewOfObject(&fContext, VString("tree"), false), &Area());
	EXPECT_EQ(FindTreeViewOfObject(&fContext, VString("vTree"), true), &Area());
	// Another kind of object, an unknown name, a name taken as a variable, no form.
	EXPECT_EQ(FindTreeViewOfObject(&fContext, VString("e"), false), nullptr);
	EXPECT_EQ(FindTreeViewOfObject(&fContext, VString("vText"), true), nullptr);
	EXPECT_EQ(FindTreeViewOfObject(&fContext, VString("nothing"), false), nullptr);
	EXPECT_EQ(FindTreeViewOfObject(&fContext, VString("tree"), true), nullptr);
	EXPECT_EQ(FindTreeViewOfObject(nullptr, VString("tree"), false), nullptr);
	// The list finds the same view by the object's name or variable, and as its form's view.
	VTree* list = Area().GetLinkedTree();
	EXPECT_EQ(FindTreeViewOfList(list, VString("tree"), false), &Area());
	EXPECT_EQ(FindTreeViewOfList(list, VString("vTree"), true), &Area());
	EXPECT_EQ(FindTreeViewOfList(list, VString("e"), false), nullptr);
	EXPECT_EQ(list->FindDisplayLinkForContext(true, &fContext), static_cast<IDisplayLink*>(&Area()));
	VFormContext other(nullptr, nullptr, nullptr, false);
	EXPECT_EQ(list->FindDisplayLinkByObjectName(VString("tree"), &other), nullptr);
}

TEST_F(FormObjectTreeTest, ScrollPositionCountsAPartRowAsTheNext)
{
	Area().SetRowHeight(18);
	Area().SetVirtualSize(200, 18 * 40);
	struct Case {
		double fTop;
		int32_t fFirst;
	};
	for (const Case& c : { Case{ 0, 1 }, Case{ 36, 3 }, Case{ 37, 4 } }) {
		Area().SetVirtualPos(0, c.fTop);
		int32_t first = -1, second = -1;
		fTree->GetScrollPosition(first, second);
		EXPECT_EQ(first, c.fFirst) << c.fTop;
		EXPECT_EQ(second, 0);
	}
}

TEST_F(FormObjectTreeTest, ADragFromTheViewDropsOnTheObjectWithItsSource)
{
	TreeTestLocator locator(fTree);
	locator.Register(fWindow);
	const VPoint from = PointOfRow(1, false);
	const VPoint to = PointOfRow(3, false);
	std::vector<VPoint> moves{ { from.fX, from.fY + 6 }, { from.fX, (from.fY + to.fY) / 2 }, to };
	size_t played = 0;
	VWindowMgr& server = VWindowMgr::Get();
	fModalIdle.emplace([&] {
		if (played > moves.size())
			return false;
		if (played < moves.size())
			server.InjectMouseMoved(moves[played]);
		else
			server.InjectMouseUp(to);
		++played;
		return true;
	});
	server.InjectMouseDown(from);
	fModalIdle.reset();
	locator.Revoke();

	EXPECT_EQ(Area().GetLastDragEffect(), kDragEffectCopy);
	const std::vector<std::string> names = Names();
	ASSERT_FALSE(names.empty());
	EXPECT_EQ(names.front(), "onBeginDragOver");
	EXPECT_EQ(names.back(), "onDrop");
	EXPECT_NE(std::find(names.begin(), names.end(), "onDragOver"), names.end());
	// Each drag event had the drag context, the tree as its source; the drop on row 3.
	for (const SeenEvent& seen : fSeen) {
		if (seen.fEvent == "onBeginDragOver" || seen.fEvent == "onDragOver" || seen.fEvent == "onDrop") {
			EXPECT_TRUE(seen.fHadDragContext) << seen.fEvent;
		}
	}
	EXPECT_EQ(fSeen.back().fSource, "tree");
	EXPECT_EQ(fSeen.back().fDropRow, 3);
	EXPECT_EQ(fSeen.back().fElement, 1);
	EXPECT_EQ(VDragContext::GetCurrent(), nullptr);
	int32_t row = 0, column = 0;
	fTree->GetDropPosition(row, column);
	EXPECT_EQ(row, 3);
}

TEST_F(FormObjectTreeTest, TheScrapNamesItsSourceOnlyToItsOwnForm)
{
	VScrap scrap;
	VMouseEvent event;
	PutDragSourceInScrap(event, scrap, *fTree, 2, 1024, 0, 0);
	int32_t row = 0;
	EXPECT_EQ(FindDragSourceObject(scrap, &fContext, row), fTree);
	EXPECT_EQ(row, 2);
	// Another form context, none, or a bag another process wrote.
	VFormContext other(nullptr, nullptr, nullptr, false);
	EXPECT_EQ(FindDragSourceObject(scrap, &other, row), nullptr);
	EXPECT_EQ(row, -1);
	EXPECT_EQ(FindDragSourceObject(scrap, nullptr, row), nullptr);
	VRefPtr<VValueBag> bag;
	ASSERT_TRUE(scrap.GetBag(VString(kDragSourceScrapKind), bag));
	bag->SetLong8("process_id", 1);
	scrap.PutBag(VString(kDragSourceScrapKind), *bag);
	EXPECT_EQ(FindDragSourceObject(scrap, &fContext, row), nullptr);
}

TEST_F(FormObjectTreeTest, ARefusedBeginDragRunsNoDrag)
{
	// An object without dragging allowed never starts one: the press selects, nothing more.
	fTree->GetRecord()->fDragDrop.fDragEnabled = false;
	const VPoint from = PointOfRow(3, false);
	size_t played = 0;
	fModalIdle.emplace([&] {
		if (played++ == 0)
			VWindowMgr::Get().InjectMouseMoved({ from.fX, from.fY + 8 });
		return played < 3;
	});
	VWindowMgr::Get().InjectMouseDown(from);
	VWindowMgr::Get().InjectMouseUp(from);
	fModalIdle.reset();
	const std::vector<std::string> names = Names();
	EXPECT_EQ(std::find(names.begin(), names.end(), "onBeginDragOver"), names.end());
	EXPECT_EQ(Area().GetLastDragEffect(), 0);
	EXPECT_EQ(SelectedTexts(), std::vector<std::string>{ "gamma" });
}

} // namespace

TEST_F(FormObjectTreeTest, ScrollBarModesShowEachBarAsTheContentNeedsIt)
{
	VTreeView* view = fTree->GetTreeView();
	bool horizontal = true, vertical = true;
	// Three short rows fit the 200 by 160 view: automatic bars stay hidden, room and all.
	fTree->SetScrollBars(2, 2, false);
	fTree->GetScrollBarVisibility(horizontal, vertical);
	EXPECT_FALSE(horizontal);
	EXPECT_FALSE(vertical);
	EXPECT_EQ(Area().GetWidth(), 200);
	EXPECT_EQ(Area().GetHeight(), 160);
	// Rows past the bottom bring the vertical bar, which takes its width from the rows.
	for (int i = 0; i < 12; ++i)
		Area().GetLinkedTree()->InsertNewItem(VString("row"), 10 + i);
	fTree->RefreshAfterChange(true);
	fTree->GetScrollBarVisibility(horizontal, vertical);
	EXPECT_FALSE(horizontal);
	EXPECT_TRUE(vertical);
	EXPECT_EQ(Area().GetWidth(), 200 - VScrollBar::kThickness);
	// A row wider than the view brings the horizontal bar too.
	Area().GetLinkedTree()->InsertNewItem(VString("a row whose text is far wider than the whole view is"), 30);
	fTree->RefreshAfterChange(true);
	fTree->GetScrollBarVisibility(horizontal, vertical);
	EXPECT_TRUE(horizontal);
	EXPECT_TRUE(vertical);
	EXPECT_EQ(Area().GetHeight(), 160 - VScrollBar::kThickness);
	// Mode 0 takes a bar away, 1 shows it whatever the content; 5 leaves the mode as it was.
	fTree->SetScrollBars(0, 1, false);
	fTree->GetScrollBarVisibility(horizontal, vertical);
	EXPECT_FALSE(horizontal);
	EXPECT_TRUE(vertical);
	EXPECT_EQ(fTree->GetHorizontalScrollMode(), 0);
	fTree->SetScrollBars(5, 5, false);
	EXPECT_EQ(fTree->GetHorizontalScrollMode(), 0);
	EXPECT_EQ(fTree->GetVerticalScrollMode(), 1);
	// A hidden bar takes no click: the corner of the view goes to the rows.
	EXPECT_EQ(view->GetScrollBar(false)->GetWidth(), 0);
}

TEST_F(FormObjectTreeTest, FontSettingsGoToTheDescriptionAndTheView)
{
	fTree->SetFontName(VString("DejaVu Serif"));
	fTree->SetFontSize(20);
	fTree->SetFontStyle(1 | 4);
	EXPECT_EQ(Area().GetFontName().ToUTF8(), "DejaVu Serif");
	EXPECT_EQ(Area().GetFontSize(), 20);
	EXPECT_EQ(Area().GetFontStyle(), 5);
	const int32_t tall = Area().GetRowHeight();
	fTree->SetFontSize(9);
	EXPECT_LT(Area().GetRowHeight(), tall);
	// A size of 0 is none: the last one stays.
	fTree->SetFontSize(0);
	EXPECT_EQ(Area().GetFontSize(), 9);
}

TEST_F(FormObjectTreeTest, ASlowSecondClickOpensTheEditAtTheFormsIdle)
{
	struct StepClock final : ITreeViewClock {
		uint32_t GetTicks() override { return fTicks; }
		uint32_t fTicks = 5000;
	} clock;
	TreeViewClockSlot().Install(&clock);
	// The rows are draggable: a press waits for the release (or a drag) in a modal loop.
	auto clickText = [this](const VPoint& inWhere) {
		bool released = false;
		fModalIdle.emplace([&] {
			if (released)
				return false;
			VWindowMgr::Get().InjectMouseUp(inWhere);
			released = true;
			return true;
		});
		VWindowMgr::Get().InjectMouseDown(inWhere);
		fModalIdle.reset();
		if (!released)
			VWindowMgr::Get().InjectMouseUp(inWhere);
	};
	// Two presses apart by more than the window's double-click distance, on the same text.
	const VPoint onText = PointOfRow(1, false);
	ASSERT_TRUE(Area().GetLinkedTree()->IsEditable());
	Area().GetItemAtRow(1)->SetEditable(true); // as a method makes it
	clickText({ onText.fX - 5, onText.fY });
	clock.fTicks += 60; // past the double-click time
	clickText({ onText.fX + 5, onText.fY });
	EXPECT_TRUE(Area().IsEditPending());
	EXPECT_EQ(fTree->GetEditor(), nullptr);
	fEntry.Idle(false);
	EXPECT_EQ(fTree->GetEditor(), nullptr); // the edit waits for the double-click time too
	clock.fTicks += 60;
	fEntry.Idle(false);
	ASSERT_NE(fTree->GetEditor(), nullptr);
	EXPECT_TRUE(fTree->HasView());
	VString text;
	EXPECT_TRUE(fTree->GetText(text));
	EXPECT_EQ(text.ToUTF8(), "alpha");
	fTree->SetText(VString("omega"), true);
	fTree->GetEditor()->SetSelection(1, 3);
	int32_t start = 0, end = 0;
	fTree->GetSelection(start, end);
	EXPECT_EQ(start, 2);
	EXPECT_EQ(end, 4);
	// The window going inactive commits the edit.
	fTree->WindowActivationChanged(false, false);
	EXPECT_EQ(fTree->GetEditor(), nullptr);
	EXPECT_FALSE(fTree->GetText(text));
	EXPECT_TRUE(text.IsEmpty());
	EXPECT_EQ(Area().GetItemAtRow(1)->GetText().ToUTF8(), "omega");
	// Without an editor, the selection is none.
	fTree->GetSelection(start, end);
	EXPECT_EQ(start, -1);
	EXPECT_EQ(end, -2);
	// Deactivated, an edit in progress is committed and the view leaves the window.
	fTree->EditItem(1);
	ASSERT_NE(fTree->GetEditor(), nullptr);
	fTree->GetEditor()->SelectAll();
	fTree->GetEditor()->TypeText(VString("psi"));
	fTree->Deactivate();
	EXPECT_EQ(fTree->GetEditor(), nullptr);
	EXPECT_EQ(Area().GetItemAtRow(1)->GetText().ToUTF8(), "psi");
	EXPECT_EQ(fTree->GetTreeView()->GetWindow(), nullptr);
	// Shown again, the view is back in the form's window.
	fTree->Activate();
	EXPECT_EQ(fTree->GetTreeView()->GetWindow(), fWindow);
	TreeViewClockSlot().Install(nullptr);
}

TEST_F(FormObjectTreeTest, ATipShowsForACutOffRowOnly)
{
	Area().GetLinkedTree()->InsertNewItem(VString("a row whose text is far wider than the whole view is"), 30);
	fTree->SetScrollBars(0, 0, false);
	fTree->RefreshAfterChange(true);
	fHost->Redraw(true);
	const MacRect rect = fTree->GetRect();
	const int32_t rowHeight = Area().GetRowHeight();
	// Row 1 ("alpha") shows whole: no tip.
	EXPECT_FALSE(fTree->UpdateTip(int16_t(rect.fLeft + 60), int16_t(rect.fTop + rowHeight / 2)));
	EXPECT_TRUE(fTree->UpdateTip(int16_t(rect.fLeft + 60), int16_t(rect.fTop + 3 * rowHeight + rowHeight / 2)));
	EXPECT_TRUE(VToolTipsManager::Get().IsTipShown());
	EXPECT_EQ(VToolTipsManager::Get().GetTipText().ToUTF8(), "a row whose text is far wider than the whole view is");
	VToolTipsManager::Get().CloseTip(0);
	// The mouse resting over that row at the form's idle shows the row's tip.
	const MacRect window = fTree->GetWindowQDRect();
	const VPoint over{ kContentLeft + window.fLeft + 60, kContentTop + window.fTop + 3 * rowHeight + rowHeight / 2 };
	VWindowMgr::Get().InjectMouseMoved(over);
	fEntry.Idle(false);
	fEntry.Idle(false);
	ASSERT_TRUE(VToolTipsManager::Get().IsTipShown());
	EXPECT_EQ(VToolTipsManager::Get().GetTipText().ToUTF8(), "a row whose text is far wider than the whole view is");
	VToolTipsManager::Get().CloseTip(0);
}

// The window manager's activation events reach the form's objects: the window going inactive
// commits an edit in progress; an event that changes nothing tells no object.
TEST_F(FormObjectTreeTest, TheWindowGoingInactiveCommitsTheEditThroughTheFormsActivation)
{
	struct PostedEvents final : VNoProcessEvents {
		void PostEventToProcess(sLONG, const VQzEvent& inEvent) override { fCodes.push_back(inEvent.fCode); }
		std::vector<sLONG> fCodes;
	} posted;
	StServiceInstaller<IProcessEvents> events{ ProcessEventsSlot(), &posted };
	VQzWindowManager manager;
	VQzWindowManager::SetApplicationManager(&manager);
	ASSERT_TRUE(manager.AddWindow(fWindow, CurrentProcessNumber.load(), 1));
	manager.MarkActive(fWindow, false);
	manager.PostFrameActivation(fWindow);
	EXPECT_EQ(posted.fCodes, (std::vector<sLONG>{ kWindowEventCode, kWindowEventCode }));
	fEntry.HandleActivation();
	EXPECT_TRUE(fEntry.IsWindowActive());
	EXPECT_TRUE(fEntry.IsWindowFocused());
	EXPECT_FALSE(manager.GetWindowState(fWindow)->IsActivationPending());
	EXPECT_FALSE(manager.GetWindowState(fWindow)->IsFrameActivationPending());

	fTree->EditItem(2);
	ASSERT_NE(fTree->GetEditor(), nullptr);
	fTree->GetEditor()->SelectAll();
	fTree->GetEditor()->TypeText(VString("delta"));
	// No change pending: the edit goes on.
	fEntry.HandleActivation();
	EXPECT_NE(fTree->GetEditor(), nullptr);

	MarkDrawn();
	manager.DeactivateCurrent(false);
	manager.PostFrameDeactivation(fWindow);
	fEntry.HandleActivation();
	EXPECT_FALSE(fEntry.IsWindowActive());
	EXPECT_FALSE(fEntry.IsWindowFocused());
	EXPECT_EQ(fTree->GetEditor(), nullptr);
	EXPECT_EQ(Area().GetItemAtRow(2)->GetText().ToUTF8(), "delta");
	EXPECT_TRUE(TreeIsDrawnNext());

	manager.RemoveWindow(fWindow);
	VQzWindowManager::SetApplicationManager(nullptr);
}

TEST_F(FormObjectTreeTest, EscapeDuringAnItemEditDoesNotCancelTheForm)
{
	ASSERT_TRUE(fEntry.GotoObject(fTree));
	EXPECT_FALSE(fEntry.IsEditingTreeItem());
	fTree->EditItem(2);
	ASSERT_NE(fTree->GetEditor(), nullptr);
	EXPECT_TRUE(fEntry.IsEditingTreeItem());
	fEntry.KeyDown(27, 0);
	EXPECT_EQ(fEntry.GetEndFlags(), 0);
	// Without an edit Escape cancels.
	fTree->Commit(true);
	EXPECT_FALSE(fEntry.IsEditingTreeItem());
	fEntry.KeyDown(27, 0);
	EXPECT_EQ(fEntry.GetEndFlags(), kEndFlagsCancelled);
}

// While the object has the focus, an item edit's states go into the collection; without an
// edit the object's own handler answers, which knows none of them, and "undo" is never the
// view's.
TEST_F(FormObjectTreeTest, EditActionStatesComeFromTheItemEdit)
{
	auto states = [&] {
		VQzActionUIStateCollection collection;
		for (const char* action : { "copy", "clear", "selectAll", "undo" })
			(void)collection.AddAction(VString(action));
		fTree->UpdateActionStates(collection);
		std::string out;
		for (const char* action : { "copy", "clear", "selectAll", "undo" })
			out += collection.Find(VString(action))->GetUIState().IsEnabled() ? "+" : "-";
		return out;
	};
	const std::string untouched = states();
	EXPECT_EQ(untouched, "----") << "a new state is not enabled";
	ASSERT_TRUE(fEntry.GotoObject(fTree));
	EXPECT_EQ(states(), untouched);
	fTree->EditItem(2);
	ASSERT_NE(fTree->GetEditor(), nullptr);
	EXPECT_EQ(states().substr(0, 3), "+++");
	EXPECT_EQ(states()[3], untouched[3]);
	fTree->Commit(true);
	EXPECT_EQ(states(), untouched);
}

TEST_F(FormObjectTreeTest, ACopyShowsTheSameListInTheOthersStateAndKeepsItsOwn)
{
	Click(PointOfRow(2, true)); // beta expanded and selected
	fTree->SetScrollBars(2, 1, false);
	Area().SetReturnKeyMode(2);
	VFormObject_Tree copy(&fContext, fTree->GetDescription(), fTree->GetPage(), fTree->GetDataSource());
	copy.CopyFrom(*fTree);
	VTreeViewArea* area = copy.GetTreeViewArea();
	ASSERT_TRUE(area);
	EXPECT_NE(area, &Area());
	EXPECT_EQ(area->GetLinkedTree(), Area().GetLinkedTree());
	EXPECT_EQ(copy.GetListReference(), fTree->GetListReference());
	EXPECT_EQ(copy.GetHorizontalScrollMode(), 2);
	EXPECT_EQ(copy.GetVerticalScrollMode(), 1);
	EXPECT_EQ(copy.GetFormKeys(), std::vector<uint32_t>{ 9 });
	EXPECT_EQ(area->CountVisibleRows(false), 5);
	ASSERT_EQ(area->GetSelection().GetCount(), 1);
	EXPECT_EQ(area->GetSelection().GetItem(1)->GetText().ToUTF8(), "beta");
	// Shown, the copy keeps its state: its first activation does not reselect the first row.
	copy.Activate();
	EXPECT_EQ(area->GetSelection().GetItem(1)->GetText().ToUTF8(), "beta");
	// Its expansion is its own.
	area->GetExpansionState().SetCollapsed(area->GetItemAtRow(2).Get(), true);
	EXPECT_EQ(area->CountVisibleRows(false), 3);
	EXPECT_EQ(Area().CountVisibleRows(false), 5);
	copy.Deactivate();
}

TEST_F(FormObjectTreeTest, ADialogReadsTheFirstSelectedItemByTheListsName)
{
	ListRecord record(fEntry);
	DialogHListItemData data;
	sLONG row = -1, subList = -1, icon = -1;
	uBYTE text[256] = { 5 };
	Area().GetSelection().Clear(); // the list starts on its first row
	EXPECT_FALSE(GetDialogHListSelection(&record, "tree", &data, &row, text, &subList, &icon));
	EXPECT_EQ(row, 0) << "the row is always given";
	VRect frame{ 1, 2, 3, 4 };
	EXPECT_FALSE(GetDialogHListSelectionFrame(&record, "tree", frame));
	EXPECT_EQ(frame, VRect());

	VRefPtr<VTreeItem> beta = Area().GetItemAtRow(2);
	VRefPtr<VTreeItem> gamma = Area().GetItemAtRow(3);
	ASSERT_TRUE(beta && gamma);
	beta->RetainedBag().SetLong("X", 7);
	beta->RetainedBag().SetLong("Xl", -3);
	int userData = 0;
	(void)beta->SetUserData(&userData);
	// The first selected is the one read, whatever was selected after it.
	Area().GetSelection().SetMultiple(true);
	Area().GetSelection().SetSelected(beta.Get(), true);
	Area().GetSelection().SetSelected(gamma.Get(), true);
	ASSERT_TRUE(GetDialogHListSelection(&record, "tree", &data, &row, text, &subList, &icon));
	EXPECT_EQ(data.fUserData, &userData);
	EXPECT_EQ(data.fX, 7);
	EXPECT_EQ(data.fXl, -3);
	EXPECT_EQ(row, 2);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "beta");
	EXPECT_EQ(icon, beta->GetIconReference());
	// Every output may be left out.
	EXPECT_TRUE(GetDialogHListSelection(&record, "tree", nullptr, nullptr, nullptr, nullptr, nullptr));

	ASSERT_TRUE(GetDialogHListSelectionFrame(&record, "tree", frame));
	VTreeViewRow expected;
	Area().LayoutRowOfItem(beta.Get(), expected, false);
	EXPECT_EQ(frame, Area().FrameToHwnd(expected.fRowRect));
	EXPECT_FALSE(frame.IsEmpty());

	// An item without attributes reads 0; a name that is no list reads nothing.
	EXPECT_EQ(GetItemX(gamma.Get()), 0);
	EXPECT_EQ(GetItemXl(nullptr), 0);
	row = -1;
	EXPECT_FALSE(GetDialogHListSelection(&record, "e", &data, &row, text, &subList, &icon));
	EXPECT_EQ(row, 0);
}
