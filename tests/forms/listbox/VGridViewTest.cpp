// The grid view: a new view's settings, the "view" bag read and written back (widths held to
// 16 bits and to their limits), column moves, forwarding to the controller (and the view's
// own defaults when it does not handle them), header hover, frame messages and automatic
// scrolling steps.

#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/cells/VCellScrolledView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class RecordingController : public IGridViewController {
public:
	std::vector<std::string> fCalls;
	int32_t fAnswer = kGridAnswerNotHandled;

	int32_t PaintColHeaderBackground(const Region&, Frame&, int32_t inColumn, int32_t, const Rect&, uint16_t) override { return Note("header background " + std::to_string(inColumn)); }
	int32_t FrameMessage(int32_t inMessage, int32_t) override { return Note("message " + std::to_string(inMessage)); }
	int32_t UpdateOwner() override { return Note("update"); }
	int32_t InvalidateOwner() override { return Note("invalidate"); }
	int32_t HeaderHoverChanged(int32_t inPrevious, int32_t inColumn) override { return Note("hover " + std::to_string(inPrevious) + " " + std::to_string(inColumn)); }
	int32_t ScrollLater(int32_t, int32_t, int32_t inDY) override { return Note("scroll later " + std::to_string(inDY)); }
	int32_t ViewColumnsInserted(int32_t inFirst, int32_t inCount) override { return Note("inserted " + std::to_string(inFirst) + " " + std::to_string(inCount)); }
	int32_t ViewColumnMoved(int32_t inFrom, int32_t inTo) override { return Note("moved " + std::to_string(inFrom) + " " + std::to_string(inTo)); }
	int32_t SetTransparent(bool inTransparent) override { return Note(inTransparent ? "transparent" : "opaque"); }
	int32_t AllowsStyledTextTools(bool& outAllows) override
	{
		outAllows = true;
		return kGridAnswerHandled;
	}

private:
	int32_t Note(std::string inCall)
	{
		fCalls.push_back(std::move(inCall));
		return fAnswer;
	}
};

// A "view" bag of three columns: limits that hold the width, a width past 16 bits, and one
// without sizing; a row height in pixels and an older horizontal grid line.
VRefPtr<VValueBag> ThreeColumnBag()
{
	VRefPtr<VValueBag> view(new VValueBag, false);
	view->SetLong("bag_version", 1);
	VValueBag* first = view->AddNewElement("column");
	first->SetString("object_name", VString("c1"));
	first->AddNewElement("sizing");
	first->SetLong("width", 5);
	first->SetLong("min_width", 10);
	first->AddNewElement("header")->SetString("title", VString("First"));
	VValueBag* second = view->AddNewElement("column");
	second->AddNewElement("sizing");
	second->SetLong("width", 40000);
	VValueBag* third = view->AddNewElement("column");
	third->SetLong("width", 300);
	third->AddNewElement("language")->SetString("script_flags", VString("0101"));
	third->AddNewElement("footer")->SetString("object_name", VString("f3"));
	view->SetLong("row_height", 25);
	VValueBag* grid = view->AddNewElement("grid");
	VValueBag* line = grid->AddNewElement("h_grid");
	line->SetLong("color", 0x00FF00);
	line->SetBool("visible", false);
	return view;
}

} // namespace

TEST(VGridViewTest, ANewViewHoldsOnlyTheFiller)
{
	VGridView view(nullptr, nullptr, 0);
	EXPECT_EQ(view.GetColumnCount(), 0);
	EXPECT_EQ(view.GetCellColsList().size(), 1u);
	EXPECT_NE(view.GetFakeColumn(), nullptr);
	EXPECT_TRUE(view.IsFillerEmpty());
	EXPECT_EQ(view.GetCellSelectionMode(), kCellSelectionMultiple);
	EXPECT_TRUE(view.IsSortable());
	EXPECT_TRUE(view.CanMoveRows());
	EXPECT_EQ(view.GetPaintOrder(), 1);
	EXPECT_EQ(view.GetColHeaderHeight(), 17); // one line of 15 and two margins of 1
	EXPECT_EQ(view.GetHorizontalLineColor().GetCode(), VGridDynamicColor::kUnset);
	// Without a controller: no runtime, no database, no press taken.
	EXPECT_FALSE(view.IsRuntime());
	EXPECT_EQ(view.GetDatabase(), nullptr);
	EXPECT_EQ(view.GetGridColumn(1), nullptr);
	// Inserted columns come with the default width and limits, a header and a footer.
	view.InsertCols(5, 2);
	ASSERT_EQ(view.GetColumnCount(), 2);
	EXPECT_EQ(view.GetColumnWidth(1), VGridColumn::kDefaultWidth);
	EXPECT_EQ(view.GetColumnMinWidth(2), VGridColumn::kDefaultMinWidth);
	EXPECT_EQ(view.GetColumnMaxWidth(2), VGridColumn::kDefaultMaxWidth);
	EXPECT_NE(view.GetGridHeader(2), nullptr);
	EXPECT_TRUE(view.IsPastLastColumn(3));
	EXPECT_EQ(view.GetVisibleColumnsWidth(), 240);
	view.DelCols(1, 5);
	EXPECT_EQ(view.GetColumnCount(), 0);
	EXPECT_NE(view.GetFakeColumn(), nullptr);
}

TEST(VGridViewTest, ColumnLimitsSetOneByOneOrAllTogetherHoldTheWidths)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 3);
	// A new maximum narrows a wider column and keeps its minimum; column 0 sets every column.
	view.SetColumnMaxWidth(2, 60);
	EXPECT_EQ(view.GetColumnWidth(2), 60);
	EXPECT_EQ(view.GetColumnMinWidth(2), VGridColumn::kDefaultMinWidth);
	EXPECT_EQ(view.GetColumnWidth(1), VGridColumn::kDefaultWidth);
	view.SetColumnMinWidth(0, 150);
	for (int32_t column = 1; column <= 3; ++column)
		EXPECT_EQ(view.GetColumnMinWidth(column), 150) << column;
	EXPECT_EQ(view.GetColumnWidth(1), 150);
	EXPECT_EQ(view.GetColumnMaxWidth(1), VGridColumn::kDefaultMaxWidth);
	view.SetColumnResizable(3, false);
	EXPECT_TRUE(view.IsColumnResizable(1));
	EXPECT_FALSE(view.IsColumnResizable(3));
	view.SetColumnResizable(0, false);
	EXPECT_FALSE(view.IsColumnResizable(1));
}

TEST(VGridViewTest, TheViewBagIsReadAndWrittenBack)
{
	RecordingController controller;
	VGridView view(nullptr, &controller, 0);
	view.LoadFromBag(*ThreeColumnBag());
	ASSERT_EQ(view.GetColumnCount(), 3);
	EXPECT_EQ(controller.fCalls.front(), "inserted 1 1");
	// Width 5 held by its minimum; 40000 held to 16 bits then by the default maximum; no
	// sizing: the default column.
	EXPECT_EQ(view.GetColumnWidth(1), 10);
	EXPECT_EQ(view.GetColumnWidth(2), 32000);
	EXPECT_EQ(view.GetColumnWidth(3), 120);
	EXPECT_EQ(view.GetColumnMinWidth(1), 10);
	EXPECT_EQ(view.GetColumnMaxWidth(2), 32000);
	EXPECT_EQ(view.GetDefaultRowHeight(), 25);
	EXPECT_EQ(view.GetGridColumn(3)->GetEventMask(), 0b1010u);
	EXPECT_EQ(view.FindColumnByName(VString("c1")), view.GetGridColumn(1));
	EXPECT_EQ(view.GetHeaderPosition(view.GetGridHeader(1)), 1);
	EXPECT_EQ(view.GetGridHeader(1)->GetTitle(), VString("First"));
	EXPECT_EQ(view.FindFooterByName(VString("f3")), view.GetGridFooter(3));
	EXPECT_EQ(view.FindColumnByName(VString("C1")), nullptr);
	// The older line element gives the horizontal line's flag and colour.
	EXPECT_FALSE(view.HasHorizontalLines());
	EXPECT_EQ(view.GetHorizontalLineColor().GetColor(), VColor::FromRGB(0x00FF00));
	// Written back: the newer element only, and the same bag again once reloaded.
	VValueBag saved;
	view.SaveToBag(saved);
	EXPECT_EQ(saved.GetLongOrDefault("columns", 0), 4);
	ASSERT_NE(saved.GetUniqueElement("grid"), nullptr);
	EXPECT_NE(saved.GetUniqueElement("grid")->GetUniqueElement("h_grid_ulmo"), nullptr);
	EXPECT_EQ(saved.GetUniqueElement("grid")->GetUniqueElement("h_grid"), nullptr);
	// Widths on the column beside an empty "sizing", only where they differ from the default.
	const VValueBag* savedFirst = saved.GetNthElement("column", 1);
	EXPECT_EQ(savedFirst->GetLongOrDefault("width", 0), 10);
	EXPECT_NE(savedFirst->GetUniqueElement("sizing"), nullptr);
	EXPECT_EQ(saved.GetNthElement("column", 3)->GetLongOrDefault("width", 0), 120);
	EXPECT_FALSE(saved.GetNthElement("column", 3)->AttributeExists("min_width"));
	VString flags;
	EXPECT_TRUE(saved.GetNthElement("column", 3)->GetUniqueElement("language")->GetString("script_flags", flags));
	EXPECT_EQ(flags, VString("0101000000000000000000000000000000000000000000000000000000000000"));
	VGridView again(nullptr, nullptr, 0);
	again.LoadFromBag(saved);
	VValueBag resaved;
	again.SaveToBag(resaved);
	VString first;
	VString second;
	saved.DumpXML(first, VString("view"), true);
	resaved.DumpXML(second, VString("view"), true);
	EXPECT_EQ(first, second);
	EXPECT_FALSE(again.HasHorizontalLines());
	EXPECT_EQ(again.GetColumnWidth(2), 32000);
}

TEST(VGridViewTest, WidthsPastSixteenBitsAreHeldNotWrapped)
{
	for (const auto& [width, expected] : std::initializer_list<std::pair<sLONG, int32_t>>{ { 70000, 32767 }, { -70000, 0 }, { 300, 300 } }) {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		bag->SetLong("bag_version", 1);
		// Inside "sizing", as a description made from a JSON form has them.
		VValueBag* sizing = bag->AddNewElement("column")->AddNewElement("sizing");
		sizing->SetLong("width", width);
		sizing->SetLong("max_width", 70000);
		VGridView view(nullptr, nullptr, 0);
		view.LoadFromBag(*bag);
		EXPECT_EQ(view.GetColumnWidth(1), expected) << width;
		EXPECT_EQ(view.GetColumnMaxWidth(1), 32767) << width;
	}
}

TEST(VGridViewTest, TheAlternateBackgroundIsKeptInTheViewBag)
{
	VGridView plain(nullptr, nullptr, 0);
	VGridColor colors;
	plain.GetBackColor(colors);
	EXPECT_EQ(colors.GetEvenColor().GetColor(), kWhiteColor);
	EXPECT_EQ(colors.GetOddColor().GetColor(), kWhiteColor);
	VValueBag saved;
	plain.SaveToBag(saved);
	EXPECT_EQ(saved.GetUniqueElement(VGridColor::kElementName), nullptr);

	// An older odd colour (red in the low byte) and the even one left white.
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetLong("bag_version", 1);
	bag->AddNewElement(VGridColor::kElementName)->AddNewElement("odd")->SetLong("color", 0x0000FF);
	VGridView view(nullptr, nullptr, 0);
	view.LoadFromBag(*bag);
	view.GetBackColor(colors);
	EXPECT_EQ(colors.GetOddColor().GetColor(), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(colors.GetEvenColor().GetColor(), kWhiteColor);
	VValueBag written;
	view.SaveToBag(written);
	VGridView again(nullptr, nullptr, 0);
	again.LoadFromBag(written);
	VGridColor reloaded;
	again.GetBackColor(reloaded);
	EXPECT_EQ(reloaded, colors);
	VGridView copy(nullptr, nullptr, 0);
	copy.CopySettingsFrom(view);
	copy.GetBackColor(reloaded);
	EXPECT_EQ(reloaded, colors);
}

TEST(VGridViewTest, IconsDefaultValuesListsAndQuickReportsAreKeptInTheViewBag)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetLong("bag_version", 1);
	VValueBag* column = bag->AddNewElement("column");
	VValueBag* icon = column->AddNewElement("header")->AddNewElement("icon");
	icon->SetLong("source", 7);
	icon->SetLong("location", 2);
	icon->SetString("name_id", VString("up.png"));
	column->AddNewElement("footer")->SetLong("value_kind", 3);
	VValueBag* entry = column->AddNewElement("enterability");
	entry->SetLong("excluded_list", 5);
	entry->SetLong("excluded_list_ref", 9);
	for (const char* value : { "one", "two" })
		column->AddNewElement("default_values")->SetString("default_value", VString(value));
	bag->SetBool("enable_qr_features", true);
	// A second column with none of them.
	bag->AddNewElement("column");

	VGridView view(nullptr, nullptr, 0);
	view.LoadFromBag(*bag);
	VValueBag saved;
	view.SaveToBag(saved);
	VGridView again(nullptr, nullptr, 0);
	again.LoadFromBag(saved);
	for (const VGridView* loaded : { &view, &again }) {
		EXPECT_TRUE(loaded->AreQuickReportFeaturesEnabled());
		const VGridHeader& header = *loaded->GetGridHeader(1);
		EXPECT_EQ(header.GetIconSource(), 7);
		EXPECT_EQ(header.GetIconLocation(), 2);
		VString text;
		header.GetIconName(text);
		EXPECT_EQ(text, VString("up.png"));
		EXPECT_EQ(loaded->GetGridFooter(1)->GetFooterValueKind(), 3);
		loaded->GetGridColumn(1)->GetDefaultValuesText(text);
		EXPECT_EQ(text, VString("one\rtwo"));
		EXPECT_EQ(loaded->GetGridFooter(2)->GetFooterValueKind(), 1);
		EXPECT_EQ(loaded->GetGridHeader(2)->GetIconLocation(), 1);
		loaded->GetGridColumn(2)->GetDefaultValuesText(text);
		EXPECT_TRUE(text.IsEmpty());
	}
	// The list's reference is read, never written; its number is written back.
	EXPECT_EQ(view.GetGridColumn(1)->GetExcludedListRef(), 9);
	EXPECT_EQ(again.GetGridColumn(1)->GetExcludedListRef(), 0);
	EXPECT_EQ(saved.GetNthElement("column", 1)->GetUniqueElement("enterability")->GetLongOrDefault("excluded_list", -1), 5);
	EXPECT_EQ(saved.GetNthElement("column", 2)->GetUniqueElement("enterability"), nullptr);
	// A copy of another header takes its icon and counts the change once.
	VGridHeader& other = *again.GetGridHeader(2);
	other.CopySettingsFrom(view.GetGridHeader(1));
	other.CopySettingsFrom(view.GetGridHeader(1));
	EXPECT_EQ(other.GetIconSource(), 7);
	EXPECT_EQ(other.GetChangeCount(), 1);
}

TEST(VGridViewTest, ScriptFlagsSetAndClearTheirEventBits)
{
	// Each text read over a column whose events are 0 to 6.
	struct Case {
		const char* fText;
		uint64_t fMask;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { "0101", 0b1111010 }, // bits 0 and 2 cleared, 1 and 3 set, 4 to 6 left
			 { "", 0b1111111 },
			 { "x0", 0b1111101 }, // other characters leave their bit
			 { "1,3", 0b1010 }, // event numbers, as a description made from a JSON form has them
			 { "63", uint64_t(1) << 63 },
			 { "64,2", 0b100 } }) {
		VGridColumn column(nullptr);
		VValueBag bag;
		bag.AddNewElement("language")->SetString("script_flags", VString("1111111"));
		column.LoadFromBag(bag);
		ASSERT_EQ(column.GetEventMask(), 0b1111111u);
		bag.GetUniqueElement("language")->SetString("script_flags", VString(c.fText));
		column.LoadFromBag(bag);
		EXPECT_EQ(column.GetEventMask(), c.fMask) << c.fText;
	}
}

TEST(VGridViewTest, ColumnsMoveWithinTheirSideOfTheLockedAndFixedColumns)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 5);
	view.SetLockedColumns(2, false);
	view.SetFixedColumns(1);
	struct Case {
		int32_t fFrom, fTo;
		bool fCan;
	};
	for (const Case& c : std::initializer_list<Case>{ { 3, 5, true }, { 2, 3, false }, { 4, 2, false }, { 1, 2, false }, { 2, 1, false }, { 4, 4, false } })
		EXPECT_EQ(view.CanMoveColumn(c.fFrom, c.fTo), c.fCan) << c.fFrom << " to " << c.fTo;
	// A hierarchical list fixes its first column and never moves it.
	view.SetFixedColumns(0);
	view.SetLockedColumns(0, false);
	EXPECT_TRUE(view.CanMoveColumn(1, 3));
	view.SetHierarchical(true);
	EXPECT_EQ(view.GetFixedColumnCount(), 1);
	EXPECT_FALSE(view.CanMoveColumn(1, 3));
	EXPECT_FALSE(view.CanMoveColumn(3, 1));
	EXPECT_FALSE(view.CanMoveRows());
	// Locked counts are held below the column count.
	view.SetLockedColumns(9, false);
	EXPECT_EQ(view.GetLockedColumnCount(), 4);
	EXPECT_EQ(view.GetGridColumn(4)->GetVGroup(), kCellVGroupLocked);
	EXPECT_EQ(view.GetGridColumn(5)->GetVGroup(), kCellVGroupMain);
}

TEST(VGridViewTest, MovesAndTransparencyAreToldToTheController)
{
	RecordingController controller;
	VGridView view(nullptr, &controller, 0);
	view.InsertCols(1, 3);
	controller.fCalls.clear();
	EXPECT_TRUE(view.MoveColumn(1, 3));
	// A move the view refuses tells nothing.
	EXPECT_FALSE(view.MoveColumn(2, 2));
	EXPECT_FALSE(view.MoveColumn(1, 9));
	EXPECT_EQ(controller.fCalls, std::vector<std::string>{ "moved 1 3" });
	// The bag's transparency reaches the controller as the setter's does.
	VRefPtr<VValueBag> bag = ThreeColumnBag();
	bag->SetBool("transparent", true);
	controller.fCalls.clear();
	view.LoadFromBag(*bag);
	EXPECT_TRUE(view.IsTransparent());
	EXPECT_NE(std::find(controller.fCalls.begin(), controller.fCalls.end(), "transparent"), controller.fCalls.end());
}

TEST(VGridViewTest, LockedColumnsShowInTheLeftPaneAndStayWhenTheListScrolls)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 5);
	view.SetLockedColumns(2, false);
	view.SetCellRowCount(3);
	view.SetCoordsBy(0, 0, 300, 200);
	view.FinalizeInit();
	EXPECT_EQ(view.GetRowHeaderWidth(), 240);
	EXPECT_TRUE(view.GetFrame(kCellVGroupLocked, kCellHGroupCells)->HasColumn(view.GetGridColumn(2)));
	EXPECT_TRUE(view.GetUserFrame()->HasColumn(view.GetGridColumn(3)));
	view.SetColumnWidth(1, 50, false, false);
	EXPECT_EQ(view.GetRowHeaderWidth(), 170);
	const VRect before = view.GetCellRect(1, 1);
	EXPECT_TRUE(view.Scroll(kScrollUnitPixel, 100, 0, false));
	EXPECT_EQ(view.GetCellRect(1, 1).fLeft, before.fLeft);
	EXPECT_EQ(view.GetCellRect(3, 1).fLeft, 170 - 100);
}

TEST(VGridViewTest, AColumnScrolledIntoViewComesJustInSightOrToTheLeft)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 6);
	view.SetCellRowCount(3);
	view.SetCoordsBy(0, 0, 300, 200);
	view.FinalizeInit();
	const double width = view.GetUserFrame()->GetWidth();
	// column, align left; whether it moved and the left reached (columns 120 wide)
	struct Case {
		int32_t fColumn;
		bool fAlignLeft, fMoved;
		double fLeft;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { 1, false, false, 0 }, // in sight already
			 { 3, false, true, 360 - width }, // its right edge to the right
			 { 2, false, false, 360 - width }, // in sight
			 { 1, false, true, 0 }, // its left edge to the left
			 { 4, true, true, 360 },
			 { 0, false, false, 360 }, // no column
		 }) {
		EXPECT_EQ(view.ScrollColumnIntoView(c.fColumn, c.fAlignLeft, 0), c.fMoved) << c.fColumn;
		EXPECT_EQ(view.GetUserFrame()->GetVirtualX(), c.fLeft) << c.fColumn;
	}
	// A column wider than the pane shows its left edge.
	view.SetColumnWidth(5, 500, false, false);
	EXPECT_TRUE(view.ScrollColumnIntoView(5, false, 0));
	EXPECT_EQ(view.GetUserFrame()->GetVirtualX(), 480);
	// Hidden and locked columns stay where they are.
	view.SetColumnVisible(6, false, false);
	EXPECT_FALSE(view.ScrollColumnIntoView(6, false, 0));
	view.SetLockedColumns(1, false);
	EXPECT_FALSE(view.ScrollColumnIntoView(1, true, 0));
}

TEST(VGridViewTest, ThePaneKeepsItsBackgroundWhenTransparent)
{
	for (bool transparent : { false, true }) {
		VGridView view(nullptr, nullptr, 0);
		view.InsertCols(1, 1);
		view.SetCellRowCount(1);
		view.ShowColFooters(true);
		view.SetCoordsBy(0, 0, 100, 100);
		view.FinalizeInit();
		view.SetTransparent(transparent);
		VRecordingGraphicContext context;
		view.Draw(context);
		// The header and footer bands fill white always; the cells unless transparent.
		int whiteFills = 0;
		for (const VDrawCall& call : context.GetCalls())
			if (call.fOperation == "FillRect" && call.fColor == kWhiteColor)
				++whiteFills;
		EXPECT_EQ(whiteFills, transparent ? 2 : 3) << transparent;
		// Lines without a colour of their own take the default grey once drawn.
		EXPECT_EQ(view.GetVerticalLineColor().GetColor(), VColor::FromRGB(0xAAAAAA));
	}
}

TEST(VGridViewTest, TheControllerIsAskedFirstAndTheViewsDefaultFollows)
{
	RecordingController controller;
	VGridView view(nullptr, &controller, 0);
	view.InsertCols(1, 2);
	view.SetCellRowCount(20);
	view.SetCoordsBy(0, 0, 200, 100);
	view.FinalizeInit();
	EXPECT_TRUE(view.IsRuntime());
	VRecordingGraphicContext context;
	// Not handled: the view draws its own header background (a filled, framed cell).
	controller.fCalls.clear();
	view.Draw(context);
	EXPECT_EQ(controller.fCalls, (std::vector<std::string>{ "header background 1", "header background 2" }));
	auto grey = [&] {
		int count = 0;
		for (const VDrawCall& call : context.GetCalls())
			count += call.fOperation == "FillRect" && call.fColor == VColor::FromRGB(0xE8E8E8);
		return count;
	};
	EXPECT_EQ(grey(), 2);
	controller.fAnswer = kGridAnswerHandled;
	context.ClearCalls();
	view.Draw(context);
	EXPECT_EQ(grey(), 0);
	// A frame message the controller takes: nothing more. One it leaves: the view's own
	// handling, then the owner is updated and invalidated, in that order.
	controller.fCalls.clear();
	EXPECT_TRUE(view.DoFrameMessage(kPaneMessageStepDown));
	EXPECT_EQ(view.GetUserFrame()->GetVirtualY(), 0);
	controller.fAnswer = kGridAnswerNotHandled;
	EXPECT_TRUE(view.DoFrameMessage(kPaneMessageStepDown));
	EXPECT_EQ(view.GetUserFrame()->GetVirtualY(), 20);
	EXPECT_EQ(controller.fCalls, (std::vector<std::string>{ "message 4", "message 4", "update", "invalidate" }));
	// Scrolling by an amount goes to the controller to run later; left to the view, at once,
	// by that many pixels.
	controller.fCalls.clear();
	controller.fAnswer = kGridAnswerHandled;
	view.IScrollable_DoScroll(nullptr, 0, 2);
	EXPECT_EQ(view.GetUserFrame()->GetVirtualY(), 20);
	controller.fAnswer = kGridAnswerNotHandled;
	view.IScrollable_DoScroll(nullptr, 0, 2);
	EXPECT_EQ(view.GetUserFrame()->GetVirtualY(), 22);
	EXPECT_EQ(controller.fCalls, (std::vector<std::string>{ "scroll later 2", "scroll later 2" }));
}

TEST(VGridViewTest, HoverFollowsTheHeaderUnderThePointer)
{
	RecordingController controller;
	VGridView view(nullptr, &controller, 0);
	view.InsertCols(1, 3);
	view.SetCoordsBy(0, 0, 400, 100);
	view.FinalizeInit();
	controller.fCalls.clear();
	view.TrackHeaderHover({ 130, 5 });
	view.TrackHeaderHover({ 250, 5 });
	EXPECT_EQ(view.GetGridHeader(2)->GetState(), VGridHeader::kStateNormal);
	EXPECT_EQ(view.GetGridHeader(3)->GetState(), VGridHeader::kStateHovered);
	// The hovered header is drawn lighter than the others.
	VRecordingGraphicContext context;
	const std::vector<std::string> calls = controller.fCalls;
	view.Draw(context);
	controller.fCalls = calls;
	std::vector<VColor> headerFills;
	for (const VDrawCall& call : context.GetCalls())
		if (call.fOperation == "FillRect" && call.fColor != kWhiteColor)
			headerFills.push_back(call.fColor);
	ASSERT_EQ(headerFills.size(), 3u);
	EXPECT_EQ(headerFills[0], headerFills[1]);
	EXPECT_NE(headerFills[2], headerFills[0]);
	view.TrackHeaderHover({ 250, 60 }); // out of the header band
	EXPECT_EQ(view.GetHoveredHeader(), -1);
	EXPECT_EQ(controller.fCalls, (std::vector<std::string>{ "hover -1 2", "hover 2 3", "hover 3 -1" }));
	// Suspended by the pending action, or with hover off: nothing changes.
	view.SetPendingActions(VGridView::kPendingHoverSuspended);
	view.TrackHeaderHover({ 130, 5 });
	view.ClearAllPendingActions();
	view.SetHeaderHoverEnabled(false);
	view.TrackHeaderHover({ 130, 5 });
	EXPECT_EQ(controller.fCalls.size(), 3u);
	view.SetHeaderHoverEnabled(true);
	view.TrackHeaderHover({ 130, 5 });
	view.EndHeaderHover();
	EXPECT_EQ(controller.fCalls.back(), "hover 2 -1");
}

TEST(VGridViewTest, AutomaticScrollStepsAndTypeTables)
{
	VGridView view(nullptr, nullptr, 0);
	const double steps[] = { 0, 2, 4, 8, 16, 32, 32, 48, 64, 64 };
	for (sLONG speed = 0; speed <= 9; ++speed)
		EXPECT_EQ(view.IScrollable_GetStep(speed), steps[speed]) << speed;
	struct Case {
		int32_t fType, fEditor, fDefault, fAlignment;
	};
	for (const Case& c : std::initializer_list<Case>{ { 1, 0, 0, 0 }, { 3, 2, 2, 2 }, { 5, 2, 2, 2 }, { 6, 0, 2, 2 }, { 7, 0, 0, 2 }, { 9, 0, 2, 0 }, { 11, 0, 0, 0 } }) {
		EXPECT_EQ(GetEditorAlignmentOfType(c.fType), c.fEditor) << c.fType;
		EXPECT_EQ(GetDefaultAlignmentOfType(int16_t(c.fType)), c.fDefault) << c.fType;
		EXPECT_EQ(GetAlignmentOfType(c.fType), c.fAlignment) << c.fType;
	}
	for (const auto& [kind, declared] : std::initializer_list<std::pair<uint8_t, int32_t>>{ { 0, 1 }, { 24, 1 }, { 34, 2 }, { 26, 3 }, { 17, 4 }, { 32, 5 }, { 19, 6 }, { 22, 7 }, { 39, 8 }, { 5, 0 }, { 38, 0 } })
		EXPECT_EQ(GetDeclaredTypeOfKind(kind), declared) << int(kind);
}

TEST(VGridViewTest, ColumnResizingModesTakeUpTheBodysWidth)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 3);
	view.SetCellRowCount(3);
	view.SetCoordsBy(0, 0, 500, 200);
	view.FinalizeInit();
	const auto widths = [&] { return std::vector<int32_t>{ view.GetColumnWidth(1), view.GetColumnWidth(2), view.GetColumnWidth(3) }; };
	const int32_t body = int32_t(view.GetUserFrame()->GetWidth());
	// Mode 1: the last column reaches the body's edge, follows it, and goes back to its own
	// width when the body narrows past it.
	view.SetColumnResizing(1);
	EXPECT_EQ(widths(), (std::vector<int32_t>{ 120, 120, body - 240 }));
	int32_t stretched = 0, own = 0, now = 0;
	view.GetStretchedColumn(stretched, own, now);
	EXPECT_EQ(stretched, 3);
	EXPECT_EQ(own, 120);
	EXPECT_EQ(now, body - 240);
	view.SetCoordsBy(0, 0, 600, 200);
	EXPECT_EQ(widths(), (std::vector<int32_t>{ 120, 120, body - 140 }));
	view.SetCoordsBy(0, 0, 500, 200);
	EXPECT_EQ(widths(), (std::vector<int32_t>{ 120, 120, body - 240 }));
	view.SetCoordsBy(0, 0, 300, 200);
	EXPECT_EQ(widths(), (std::vector<int32_t>{ 120, 120, 120 }));
	// Mode 0: the widths stay.
	view.SetColumnResizing(0);
	view.SetCoordsBy(0, 0, 700, 200);
	EXPECT_EQ(widths(), (std::vector<int32_t>{ 120, 120, 120 }));
	EXPECT_EQ(view.GetCellColumn(4)->GetWidth(), 0);
	// Mode 2: the filler takes the room the columns leave.
	view.SetColumnWidth(2, 150, false, false);
	view.SetColumnResizing(2);
	EXPECT_EQ(widths(), (std::vector<int32_t>{ 120, 150, 120 }));
	EXPECT_TRUE(view.GetCellColumn(4)->IsVisible());
	EXPECT_EQ(view.GetCellColumn(4)->GetWidth(), view.GetWidth() - (view.IsVScrollBarsVisible() ? VPaneSplitter::kScrollBarThickness : 0) - 390);
	// Shrinking takes the filler's width first, then from the first resizable column.
	view.GetGridColumn(1)->SetResizable(false);
	const double filler = view.GetCellColumn(4)->GetWidth();
	EXPECT_TRUE(view.ShrinkColumns(-(filler + 30)));
	EXPECT_EQ(widths(), (std::vector<int32_t>{ 120, 120, 120 }));
	EXPECT_EQ(view.GetCellColumn(4)->GetWidth(), 0);
}

TEST(VGridViewTest, TheHoveredCellFollowsThePointerOverTheCells)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 3);
	view.SetCellRowCount(5);
	view.SetCoordsBy(0, 0, 500, 200);
	view.FinalizeInit();
	VCellScrolledView* cells = view.GetUserFrame();
	const auto hovered = [&] {
		int32_t column = -1, row = -1;
		view.GetHoveredCell(column, row);
		return std::make_pair(column, row);
	};
	EXPECT_EQ(hovered(), std::make_pair(0, 0));
	// content point, cell under it
	struct Case {
		double fX, fY;
		std::pair<int32_t, int32_t> fCell;
	};
	for (const Case& c : { Case{ 130, 45, { 2, 3 } }, Case{ 5, 5, { 1, 1 } }, Case{ 370, 90, { 4, 5 } }, Case{ 250, 150, { 3, 0 } } }) {
		cells->DoMouseMoved(VMouseEvent{}, VPoint{ c.fX, c.fY });
		EXPECT_EQ(hovered(), c.fCell) << c.fX << ", " << c.fY;
		EXPECT_TRUE(view.IsHoveredCell(c.fCell.first, c.fCell.second));
	}
	// Moves over the headers leave it; leaving the cells clears it.
	cells->DoMouseMoved(VMouseEvent{}, VPoint{ 130, 45 });
	view.GetFrame(kCellVGroupMain, kCellHGroupHeaders)->DoMouseMoved(VMouseEvent{}, VPoint{ 10, 5 });
	EXPECT_EQ(hovered(), std::make_pair(2, 3));
	cells->DoMouseLeave();
	EXPECT_EQ(hovered(), std::make_pair(0, 0));
	// A hovered column past the columns left by a deletion is forgotten; one within them stays
	// as it was.
	cells->DoMouseMoved(VMouseEvent{}, VPoint{ 250, 45 });
	EXPECT_EQ(hovered(), std::make_pair(3, 3));
	view.DelCols(1, 1);
	EXPECT_EQ(hovered(), std::make_pair(0, 0));
	cells->DoMouseMoved(VMouseEvent{}, VPoint{ 10, 45 });
	view.DelCols(2, 1);
	EXPECT_EQ(hovered(), std::make_pair(1, 3));
}

// Above the vertical scroll bar the header band goes on as an empty header piece while the
// headers show; the bar then begins below it. Without headers the bar takes the whole edge.
TEST(VGridViewTest, AHeaderPieceStandsAboveTheVerticalBarWhileHeadersShow)
{
	constexpr double kWidth = 200;
	const VColor headerFill = VColor::FromRGB(0xE8E8E8);
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 1);
	view.SetCellRowCount(30);
	view.SetCoordsBy(0, 0, kWidth, 100);
	view.FinalizeInit();
	view.SetVScrollbarMode(1);
	// The header pieces filled where the bar stands, in device space (left, top, right, bottom),
	// and the highest top of the bar's own fills there.
	double barTop = 0;
	const auto piecesOverTheBar = [&] {
		VRecordingGraphicContext context;
		view.Draw(context);
		std::vector<std::vector<double>> pieces;
		barTop = 1e9;
		for (const VDrawCall& call : context.GetCalls()) {
			if (call.fOperation != "FillRect" || call.fArguments.size() < 4)
				continue;
			const VPoint from = call.fTransform.TransformPoint({ call.fArguments[0], call.fArguments[1] });
			const VPoint to = call.fTransform.TransformPoint({ call.fArguments[2], call.fArguments[3] });
			if (from.fX < kWidth - VGridView::kScrollBarThickness)
				continue;
			if (call.fColor == headerFill)
				pieces.push_back({ from.fX, from.fY, to.fX, to.fY });
			else
				barTop = std::min(barTop, from.fY);
		}
		return pieces;
	};
	struct Step {
		bool fHeaders;
		double fHeaderHeight;
	};
	for (const Step& step : { Step{ true, 20 }, Step{ false, 0 }, Step{ true, 30 } }) {
		view.ShowColHeaders(step.fHeaders);
		if (step.fHeaders)
			view.SetHeaderHeight(int32_t(step.fHeaderHeight));
		ASSERT_EQ(view.GetVScrollBarForeView() != nullptr, step.fHeaders) << step.fHeaderHeight;
		if (!step.fHeaders) {
			EXPECT_TRUE(piecesOverTheBar().empty());
			EXPECT_EQ(barTop, 0) << "the bar takes the whole edge";
			continue;
		}
		const VFrame* piece = view.GetVScrollBarForeView();
		EXPECT_EQ(piece->GetX(), kWidth - VGridView::kScrollBarThickness);
		EXPECT_EQ(piece->GetY(), 0);
		EXPECT_EQ(piece->GetHeight(), step.fHeaderHeight);
		EXPECT_EQ(piecesOverTheBar(), (std::vector<std::vector<double>>{ { kWidth - VGridView::kScrollBarThickness, 0, kWidth, step.fHeaderHeight } }));
		EXPECT_EQ(barTop, step.fHeaderHeight) << "the bar begins below the piece";
	}
	// Without a vertical bar nothing changes with the headers, and nothing is drawn there.
	view.SetVScrollbarMode(0);
	view.ShowColHeaders(false);
	EXPECT_NE(view.GetVScrollBarForeView(), nullptr);
	EXPECT_EQ(view.GetVScrollBarForeView()->GetWidth(), 0);
}

TEST(VGridViewTest, TheStretchedColumnGetsItsOwnWidthBackBeforeColumnsChange)
{
	// Mode 1 over three columns of 120 in a wider body: column 3 reaches the body's edge.
	struct Fixture {
		VGridView view{ nullptr, nullptr, 0 };
		Fixture()
		{
			view.InsertCols(1, 3);
			view.SetCellRowCount(3);
			view.SetCoordsBy(0, 0, 500, 200);
			view.FinalizeInit();
			view.SetColumnResizing(1);
		}
		std::vector<int32_t> Widths() const
		{
			std::vector<int32_t> widths;
			for (int32_t i = 1; i <= view.GetColumnCount(); ++i)
				widths.push_back(view.GetColumnWidth(i));
			return widths;
		}
		int32_t Stretched() const
		{
			int32_t column = 0, own = 0, now = 0;
			view.GetStretchedColumn(column, own, now);
			return column;
		}
		int32_t Body() const { return int32_t(view.GetUserFrame()->GetWidth()); }
	};
	{
		// Moved first, the stretched column keeps its own width where it goes; the new last
		// column is stretched instead.
		Fixture f;
		ASSERT_EQ(f.Stretched(), 3);
		ASSERT_TRUE(f.view.MoveColumn(3, 1));
		EXPECT_EQ(f.Widths(), (std::vector<int32_t>{ 120, 120, f.Body() - 240 }));
		EXPECT_EQ(f.Stretched(), 3);
		// Moved there from elsewhere, the column stretched shifts and is given back too.
		ASSERT_TRUE(f.view.MoveColumn(1, 3));
		EXPECT_EQ(f.Widths(), (std::vector<int32_t>{ 120, 120, f.Body() - 240 }));
	}
	{
		// A width set on the stretched column is its own width from then on: the body narrowed
		// past the columns gives that width back, not the one before.
		Fixture f;
		f.view.SetColumnWidth(3, 60, false, false);
		EXPECT_EQ(f.Widths(), (std::vector<int32_t>{ 120, 120, f.Body() - 240 }));
		f.view.SetCoordsBy(0, 0, 250, 200);
		EXPECT_EQ(f.Widths(), (std::vector<int32_t>{ 120, 120, 60 }));
		EXPECT_EQ(f.Stretched(), -1);
	}
	{
		// Columns inserted after it: it gets its own width back, the new last column stretches.
		Fixture f;
		f.view.InsertCols(4, 1);
		ASSERT_EQ(f.view.GetColumnCount(), 4);
		EXPECT_EQ(f.Widths()[2], 120);
		EXPECT_EQ(f.Stretched(), 4);
		// Deleting the stretched column leaves the others their own widths.
		f.view.DelCols(4, 1);
		EXPECT_EQ(f.Widths(), (std::vector<int32_t>{ 120, 120, f.Body() - 240 }));
	}
	{
		// Mode 0 stretches nothing and leaves the widths as they are.
		Fixture f;
		f.view.SetColumnResizing(0);
		EXPECT_EQ(f.Stretched(), -1);
		EXPECT_EQ(f.Widths(), (std::vector<int32_t>{ 120, 120, 120 }));
	}
}

TEST(VGridViewTest, HeightsInLinesFollowTheFontsLines)
{
	VGridView view(nullptr, nullptr, 0);
	view.InsertCols(1, 2);
	view.SetCoordsBy(0, 0, 300, 200);
	view.FinalizeInit();
	view.SetRowHeights(2, VGridDynamicHeight::kLines);
	view.SetHeaderHeight(1, VGridDynamicHeight::kLines);
	VRecordingGraphicContext context;
	view.Draw(context);
	const double rows = view.GetDefaultRowHeightPixels();
	const double header = view.GetColHeaderHeight();
	// Two lines of the cell font and margins of 2; one line of the header font and margins of 1.
	VGridFont font;
	view.GetGridColumn(1)->GetFont(font);
	const double line = std::ceil(font.RetainFont().MeasureText(VString()).fHeight);
	EXPECT_EQ(rows, 2 * line + 4);
	// A column in a 36-point font makes every row's lines that tall.
	VGridFont large;
	large.SetSize(36);
	view.GetGridColumn(2)->SetFont(large, VGridFont::kCopySize);
	view.Draw(context);
	EXPECT_GT(view.GetDefaultRowHeightPixels(), 2 * (2 * line) + 4);
	EXPECT_EQ(view.GetColHeaderHeight(), header);
	VGridFont largeHeader;
	largeHeader.SetSize(36);
	view.GetGridHeader(1)->SetFont(largeHeader, VGridFont::kCopySize);
	view.Draw(context);
	EXPECT_GT(view.GetColHeaderHeight(), header + line);
	// Rows given in pixels keep them.
	view.SetRowHeights(25, VGridDynamicHeight::kPixels);
	view.GetGridColumn(2)->SetFont(font, VGridFont::kCopySize);
	view.Draw(context);
	EXPECT_EQ(view.GetDefaultRowHeightPixels(), 25);
}
