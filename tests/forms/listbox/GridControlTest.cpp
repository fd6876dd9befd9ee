// The cell controls as views lent to a cell: where each sits in the cell and where its title
// goes, what a press sends up the frames to the control target above the cell's pane (and
// what it does not send), the tree item's Alt state, the drop-down's list opened and closed
// through its notify target, and what each draws for its states.

#include "forms/listbox/cells/VGridButtons.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridCheckBox.h"
#include "forms/listbox/cells/VGridControl.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/cells/VGridTreeItem.h"
#include "forms/listbox/IGridViewController.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// What a control target above the pane received.
struct Received {
	sLONG fID = 0;
	std::optional<sLONG> fValue; // the message value as a long, none without one
	VFrame* fParentAtReceipt = nullptr;
};

// A cell pane that paints what it is given.
class Pane : public VView {
public:
	std::function<void()> fPaint;

protected:
	void DoDraw() override
	{
		if (fPaint)
			fPaint();
	}
};

// A frame that takes control messages, with a cell pane inside it at (10, 20).
class Target : public VFrame, public IGridControlTarget {
public:
	Target()
	{
		SetCoordsBy(0, 0, 400, 300);
		fPane = new Pane;
		fPane->SetCoordsBy(10, 20, 300, 200);
		AddChild(fPane);
	}
	bool ReceiveControlMessage(VGridControl& inControl, const VGridControlMessage& inMessage) override
	{
		const VValueSingle* data = inMessage.GetData();
		fReceived.push_back({ inMessage.GetID(), data ? std::optional<sLONG>(data->GetLong()) : std::nullopt, inControl.GetParent() });
		return true;
	}
	void ForwardDropDown(VGridControl* inOpen) override { fOpened.push_back(inOpen); }

	Pane* fPane;
	std::vector<Received> fReceived;
	std::vector<VGridControl*> fOpened;
};

// A press at a point of the cell (in the pane's coordinates) on the control lent to it.
bool Press(VGridControl& ioControl, Target& ioTarget, const VRect& inCell, const VPoint& inPoint, uint32_t inModifiers = 0, int32_t inRow = 1)
{
	const StGridControlInCell lent(ioControl, *ioTarget.fPane, inCell);
	VMouseEvent event;
	event.fWhere = { inPoint.fX - inCell.fLeft, inPoint.fY - inCell.fTop };
	event.fModifiers = inModifiers;
	return ioControl.HandleClick(event, event.fWhere, inRow);
}

// The calls a control draws lent to a cell of the pane while the pane paints, its title after
// it.
std::vector<VDrawCall> DrawnCalls(VGridControl& ioControl, Target& ioTarget, const VRect& inCell)
{
	VRecordingGraphicContext context;
	ioTarget.fPane->fPaint = [&] {
		const StGridControlInCell lent(ioControl, *ioTarget.fPane, inCell);
		ioControl.Draw(context);
		ioControl.DrawTitle();
	};
	ioTarget.fPane->Draw(context);
	return context.GetCalls();
}

size_t Count(const std::vector<VDrawCall>& inCalls, const std::string& inOperation)
{
	size_t count = 0;
	for (const VDrawCall& call : inCalls)
		count += call.fOperation == inOperation ? 1 : 0;
	return count;
}

const VRect kCell = VRect::FromSize(40, 60, 100, 20);

} // namespace

TEST(GridControlTest, APressSendsTheKindsMessageUpToTheTargetAndLeavesNoChildBehind)
{
	VGridCheckBox twoStates(nullptr, false, true);
	twoStates.SetValue(VGridCellValue(VBoolean(true)), false);
	VGridCheckBox threeStates(nullptr, true, true);
	threeStates.SetValue(VGridCellValue(VLong(2)), false);
	VGridAlternateButton alternate(nullptr);
	VGridTreeItem tree(nullptr);
	struct Case {
		const char* fName;
		VGridControl* fControl;
		VPoint fPoint; // in the pane
		sLONG fID;
		std::optional<sLONG> fValue;
	};
	const Case cases[] = {
		// The box sits 2 in from the cell's left, centred: at (42..54, 64..76).
		{ "a two-state box", &twoStates, { 45, 70 }, kGridMessageCheckBox, 1 },
		{ "a three-state box", &threeStates, { 45, 70 }, kGridMessageCheckBox, 2 },
		// The button sits at the cell's right, inset by 1.
		{ "the alternate button", &alternate, { 135, 70 }, kGridMessageAlternateButton, std::nullopt },
		{ "the tree item", &tree, { 45, 70 }, kGridMessageTreeItem, 0 },
	};
	for (const Case& c : cases) {
		Target target;
		c.fControl->ComputeSize(kCell.GetWidth(), kCell.GetHeight());
		EXPECT_TRUE(Press(*c.fControl, target, kCell, c.fPoint)) << c.fName;
		ASSERT_EQ(target.fReceived.size(), 1u) << c.fName;
		EXPECT_EQ(target.fReceived[0].fID, c.fID) << c.fName;
		EXPECT_EQ(target.fReceived[0].fValue, c.fValue) << c.fName;
		// Lent to the pane during the press, nobody's child after it.
		EXPECT_EQ(target.fReceived[0].fParentAtReceipt, target.fPane) << c.fName;
		EXPECT_EQ(c.fControl->GetParent(), nullptr) << c.fName;
		EXPECT_EQ(target.fPane->RemoveChild(c.fControl), nullptr) << c.fName;
	}
}

TEST(GridControlTest, APressOffTheControlOrOnADisabledOneSendsNothing)
{
	struct Case {
		const char* fName;
		VPoint fPoint;
		bool fEnabled;
		bool fTitled;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { "right of an untitled box", { 100, 70 }, true, false },
			 { "above the box", { 45, 61 }, true, false },
			 { "on a disabled box", { 45, 70 }, false, false },
			 { "on the title of a disabled box", { 100, 70 }, false, true },
		 }) {
		Target target;
		VGridCheckBox box(nullptr, false, true);
		box.SetEnabled(c.fEnabled);
		if (c.fTitled)
			box.SetTitle(VString("Done"));
		EXPECT_FALSE(Press(box, target, kCell, c.fPoint)) << c.fName;
		EXPECT_TRUE(target.fReceived.empty()) << c.fName;
	}
	// Titled and enabled, the same point right of the box takes the press.
	Target target;
	VGridCheckBox box(nullptr, false, true);
	box.SetTitle(VString("Done"));
	EXPECT_TRUE(Press(box, target, kCell, { 100, 70 }));
	EXPECT_EQ(target.fReceived.size(), 1u);
}

TEST(GridControlTest, ATreeItemsMessageCarriesTheAltStateWhateverItShows)
{
	struct Case {
		bool fExpanded;
		uint32_t fModifiers;
		sLONG fSent;
	};
	for (const Case& c : std::initializer_list<Case>{ { true, 0, 0 }, { false, 0, 0 }, { true, kAltKey, 1 }, { false, kAltKey, 1 }, { false, kShiftKey, 0 } }) {
		Target target;
		VGridTreeItem item(nullptr);
		item.ComputeSize(kCell.GetWidth(), kCell.GetHeight());
		item.SetValue(VGridCellValue(VBoolean(c.fExpanded)), false);
		EXPECT_EQ(item.IsExpanded(), c.fExpanded);
		EXPECT_TRUE(Press(item, target, kCell, { 48, 70 }, c.fModifiers)) << c.fExpanded << " " << c.fModifiers;
		ASSERT_EQ(target.fReceived.size(), 1u);
		EXPECT_EQ(target.fReceived[0].fValue, c.fSent) << c.fExpanded << " " << c.fModifiers;
		EXPECT_EQ(item.ToggleExpanded(), !c.fExpanded);
	}
}

TEST(GridControlTest, ADropDownOpensItsListForARowAndClosesItOnTheSameRow)
{
	Target target;
	VGridDropDown dropDown(nullptr, { VString("a"), VString("b") }, true, VGridDropDown::kListText);
	dropDown.SetNotifyTarget(&target);
	dropDown.ComputeSize(kCell.GetWidth(), kCell.GetHeight());
	EXPECT_TRUE(Press(dropDown, target, kCell, { 60, 70 }, 0, 3));
	EXPECT_TRUE(dropDown.IsListOpen());
	EXPECT_EQ(dropDown.GetActiveRow(), 3);
	// Another row's press opens the list again there; the same row's closes it.
	EXPECT_TRUE(Press(dropDown, target, kCell, { 60, 70 }, 0, 4));
	EXPECT_TRUE(Press(dropDown, target, kCell, { 60, 70 }, 0, 4));
	EXPECT_FALSE(dropDown.IsListOpen());
	EXPECT_EQ(target.fOpened, (std::vector<VGridControl*>{ &dropDown, nullptr, &dropDown, nullptr }));
	// A key opens it too while it is closed, only Down and Up.
	EXPECT_EQ(dropDown.HandleKey(VKeyEvent{ kFrameKeyLeft, VString(), 0 }), VGridControl::kKeyNotHandled);
	EXPECT_FALSE(dropDown.IsListOpen());
	EXPECT_EQ(dropDown.HandleKey(VKeyEvent{ kFrameKeyUp, VString(), 0 }), VGridControl::kKeyHandled);
	EXPECT_TRUE(dropDown.IsListOpen());
	EXPECT_EQ(target.fOpened.size(), 5u);
	// A choice is the change message's index, sent to the notify target; the list closes.
	dropDown.ChooseItem(1);
	EXPECT_FALSE(dropDown.IsListOpen());
	EXPECT_EQ(target.fOpened.back(), nullptr);
	ASSERT_EQ(target.fReceived.size(), 1u);
	EXPECT_EQ(target.fReceived[0].fID, kGridMessageDropDown);
	EXPECT_EQ(target.fReceived[0].fValue, 1);
	VGridCellValue text{ VString("a") };
	EXPECT_TRUE(dropDown.ApplyToValue(text));
	VString stored;
	text.GetString(stored);
	EXPECT_EQ(stored.ToUTF8(), "b");
}

TEST(GridControlTest, ACheckBoxDrawsItsStateAndASpaceTogglesIt)
{
	struct Case {
		int32_t fState;
		bool fEnabled;
		size_t fFrames; // the box's frame
		size_t fLines;  // the check mark's two strokes
		size_t fFills;  // the mixed bar
		sLONG fStatus;
	};
	// The disabled forms of unchecked, checked and mixed are -2, -3, -4; -1 has no box.
	for (const Case& c : std::initializer_list<Case>{
			 { 0, true, 1, 0, 0, 0 }, { 1, true, 1, 2, 0, 6 }, { 2, true, 1, 0, 1, 12 }, { 1, false, 1, 2, 0, 8 },
			 { -1, true, 0, 0, 0, 12 }, { -2, true, 1, 0, 0, 3 }, { -3, true, 1, 2, 0, 8 }, { -4, true, 1, 0, 1, 14 },
		 }) {
		Target target;
		VGridCheckBox box(nullptr, true, true);
		box.SetEnabled(c.fEnabled);
		box.SetValue(VGridCellValue(VLong(c.fState)), false);
		const std::vector<VDrawCall> calls = DrawnCalls(box, target, kCell);
		EXPECT_EQ(Count(calls, "FrameRect"), c.fFrames) << c.fState;
		EXPECT_EQ(Count(calls, "DrawLine") + Count(calls, "StrokeLine"), c.fLines) << c.fState;
		EXPECT_EQ(Count(calls, "FillRect") - c.fFrames, c.fFills) << c.fState;
		if (c.fState != -1) {
			EXPECT_EQ(VGridCheckBox::GetPaintStatus(c.fState, c.fEnabled, false), c.fStatus) << c.fState;
		}
	}
	Target target;
	VGridCheckBox box(nullptr, false, true);
	EXPECT_EQ(box.HandleKey(VKeyEvent{ 0, VString("x"), 0 }), VGridControl::kKeyNotHandled);
	EXPECT_EQ(box.HandleKey(VKeyEvent{ kFrameKeyReturn, VString(" "), 0 }), VGridControl::kKeyNotHandled);
	const StGridControlInCell lent(box, *target.fPane, kCell);
	EXPECT_EQ(box.HandleKey(VKeyEvent{ 0, VString(" "), 0 }), VGridControl::kKeyHandled);
	EXPECT_EQ(target.fReceived.size(), 1u);
}

TEST(GridControlTest, ATitleGoesBesideTheControlOnTheSideAwayFromIt)
{
	Target target;
	VGridCheckBox box(nullptr, false, true);
	box.SetTitle(VString("Done"));
	box.MeasureTitle();
	ASSERT_GT(box.GetLabelWidth(), 0);
	box.SetCoordsBy(kCell.fLeft, kCell.fTop, kCell.GetWidth(), kCell.GetHeight());
	VRect control, label;
	box.GetControlRect(control, true);
	ASSERT_TRUE(box.GetLabelRect(label, true));
	EXPECT_EQ(label.fLeft, control.fRight + 3);
	EXPECT_FLOAT_EQ(float(label.GetWidth()), box.GetLabelWidth());
	// At the right, the title ends 3 before the box.
	box.SetAlignment(VGridControl::kAlignEnd, VGridControl::kAlignCentre);
	box.GetControlRect(control, true);
	ASSERT_TRUE(box.GetLabelRect(label, true));
	EXPECT_EQ(control.fRight, kCell.GetWidth() - 2);
	EXPECT_EQ(label.fRight, control.fLeft - 3);
	// Drawn, the title is one text in the row's colour.
	box.SetAlignment(VGridControl::kAlignStart, VGridControl::kAlignCentre);
	box.SetTextColors(kBlackColor, VColor::FromRGB(0xFF0000));
	const std::vector<VDrawCall> calls = DrawnCalls(box, target, kCell);
	std::vector<std::string> texts;
	for (const VDrawCall& call : calls)
		if (call.fOperation == "DrawText") {
			texts.push_back(call.fText);
			EXPECT_EQ(call.fColor, VColor::FromRGB(0xFF0000));
		}
	EXPECT_EQ(texts, (std::vector<std::string>{ "Done" }));
	// A frame too narrow leaves the title no room.
	box.SetCoordsBy(0, 0, 16, 20);
	EXPECT_FALSE(box.GetLabelRect(label, true));
}

TEST(GridControlTest, TabInAnOpenListChoosesItsCurrentRowAndMovesOn)
{
	struct Case {
		const char* fName;
		const char* fCurrent; // the list's current row at opening, by its text
		uint32_t fModifiers;
		int32_t fAnswer;
		std::optional<sLONG> fChosen;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { "Tab", "b", 0, VGridControl::kKeyNextCell, 1 },
			 { "Shift+Tab", "c", kShiftKey, VGridControl::kKeyPreviousCell, 2 },
			 { "Tab without a current row", "none", 0, VGridControl::kKeyNextCell, std::nullopt },
		 }) {
		Target target;
		const std::vector<VString> items{ VString("a"), VString("b"), VString("c") };
		VGridDropDown dropDown(nullptr, items, true, VGridDropDown::kListText);
		dropDown.SetNotifyTarget(&target);
		dropDown.OpenList(2);
		// The list's window is never shown here: its rows and current row are enough.
		dropDown.AdoptPopup(std::make_unique<VDropDown>(&dropDown, items, VString(c.fCurrent), VRect::FromSize(0, 0, 100, 20), true), nullptr);
		VString current;
		EXPECT_EQ(dropDown.GetCurrentItemText(current), c.fChosen.has_value()) << c.fName;
		EXPECT_EQ(dropDown.HandleKey(VKeyEvent{ kFrameKeyTab, VString(), c.fModifiers }), c.fAnswer) << c.fName;
		EXPECT_FALSE(dropDown.IsListOpen()) << c.fName;
		if (c.fChosen) {
			ASSERT_EQ(target.fReceived.size(), 1u) << c.fName;
			EXPECT_EQ(target.fReceived[0].fValue, c.fChosen) << c.fName;
		} else
			EXPECT_TRUE(target.fReceived.empty()) << c.fName;
	}
	// The list's rows move with the drop-down's current index, and an item selected by its
	// position becomes the current row.
	const std::vector<VString> items{ VString("a"), VString("b"), VString("c") };
	VGridDropDown dropDown(nullptr, items, true, VGridDropDown::kListText);
	EXPECT_EQ(dropDown.GetCurrentIndex(), -1);
	dropDown.AdoptPopup(std::make_unique<VDropDown>(&dropDown, items, VString("a"), VRect::FromSize(0, 0, 100, 20), true), nullptr);
	dropDown.IncCurrentIndex();
	EXPECT_EQ(dropDown.GetCurrentIndex(), 1);
	dropDown.SelectItem(2);
	EXPECT_EQ(dropDown.GetCurrentIndex(), 2);
	dropDown.SelectItem(7);
	EXPECT_EQ(dropDown.GetCurrentIndex(), 2);
	dropDown.DecCurrentIndex();
	VString text;
	ASSERT_TRUE(dropDown.GetCurrentItemText(text));
	EXPECT_EQ(text.ToUTF8(), "b");
}

TEST(GridControlTest, ADisplayerKeepsItsControlsForEveryRowUntilWhatDecidesThemChanges)
{
	VGridCellDisplayer displayer;
	const auto kinds = [&](int32_t inType, int32_t inMode) {
		displayer.BindToValueType(nullptr, inType, inMode);
		const VGridControl* value = displayer.GetValueControl();
		const VGridControl* button = displayer.GetButtonControl();
		std::string kind = !value ? "none" : value->IsCheckBox() ? "box" : value->IsDropDown() ? "drop-down" : "?";
		return kind + (button ? (button->GetChangeMessage()->GetID() == kGridMessageAlternateButton ? " +alternate" : " +toggle") : "");
	};
	// A boolean without a format shows a check box; asked again, the same one.
	EXPECT_EQ(kinds(kGridBoolean, 0), "box");
	const VGridControl* box = displayer.GetValueControl();
	EXPECT_EQ(kinds(kGridBoolean, 0), "box");
	EXPECT_EQ(displayer.GetValueControl(), box);
	// The boolean's texts: a drop-down over them; its texts changed: built again.
	VGridFormat texts;
	texts.SetBooleanKind(VGridFormat::kBooleanTexts);
	displayer.SetFormat(texts);
	EXPECT_EQ(kinds(kGridBoolean, 0), "drop-down");
	const VGridControl* twoTexts = displayer.GetValueControl();
	texts.SetTrueText(VString("Oui"));
	texts.SetFalseText(VString("Non"));
	displayer.SetFormat(texts);
	EXPECT_EQ(kinds(kGridBoolean, 0), "drop-down");
	EXPECT_NE(displayer.GetValueControl(), twoTexts);
	VString shown;
	ASSERT_TRUE(static_cast<const VGridDropDown*>(displayer.GetValueControl())->GetItemText(0, shown));
	EXPECT_EQ(shown.ToUTF8(), "Oui");
	// Numbers: none; in the three-state mode a box; with a choice list a drop-down, the "..."
	// button beside it once it has a text.
	EXPECT_EQ(kinds(kGridLongInteger, 0), "none");
	EXPECT_EQ(kinds(kGridLongInteger, VGridCellDisplayer::kCheckBoxThreeState), "box");
	EXPECT_TRUE(static_cast<const VGridCheckBox*>(displayer.GetValueControl())->IsThreeState());
	displayer.AddDefaultValue(VString("1"));
	EXPECT_EQ(kinds(kGridLongInteger, 0), "drop-down");
	displayer.SetAlternateButtonText(VString("..."));
	EXPECT_EQ(kinds(kGridLongInteger, 0), "drop-down +alternate");
	// One expand triangle for every break row, whatever the controls rebuilt meanwhile.
	const VGridTreeItem* item = &displayer.GetTreeItem();
	EXPECT_EQ(kinds(kGridText, 0), "drop-down +alternate");
	EXPECT_EQ(kinds(kGridBoolean, 0), "drop-down +alternate");
	EXPECT_EQ(&displayer.GetTreeItem(), item);
	// A copy's controls are its own, made when it is first asked for them.
	const VGridCellDisplayer copy(displayer);
	EXPECT_EQ(copy.GetValueControl(), nullptr);
	EXPECT_EQ(copy.GetButtonControl(), nullptr);
}

namespace {

VGridCellValue ObjectCell(const char* inJSON)
{
	VJSONValue parsed;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, parsed), VE_OK) << inJSON;
	return VGridCellValue(parsed.GetObject());
}

std::string ControlKind(const VGridControl* inControl)
{
	if (!inControl)
		return "none";
	if (inControl->IsCheckBox())
		return static_cast<const VGridCheckBox*>(inControl)->IsThreeState() ? "three-state box" : "box";
	return inControl->IsDropDown() ? "drop-down" : "?";
}

// Localizes the texts it knows.
class LocalizingController : public IGridViewController {
public:
	int32_t LocalizeText(VString& ioText, void*) override
	{
		for (const auto& [from, to] : { std::pair{ ":xliff:Done", "Fait" }, std::pair{ ":xliff:Yes", "Oui" }, std::pair{ ":xliff:No", "Non" } })
			if (ioText == VString(from)) {
				ioText = VString(to);
				return kGridAnswerHandled;
			}
		return kGridAnswerNotHandled;
	}
};

} // namespace

TEST(GridControlTest, TheCheckBoxModeGivesNumbersTheirBoxAndLeavesOtherTypesTheirControls)
{
	const struct {
		const char* fCase;
		int32_t fType;
		int32_t fBuiltMode;
		int32_t fNewMode;
		bool fChoiceList;
		const char* fBefore;
		const char* fAfter;
	} cases[] = {
		{ "a number gains its box", kGridLongInteger, VGridCellDisplayer::kCheckBoxNone, VGridCellDisplayer::kCheckBoxThreeState, false, "none", "three-state box" },
		{ "a number loses its box", kGridReal, VGridCellDisplayer::kCheckBoxThreeState, VGridCellDisplayer::kCheckBoxNone, false, "three-state box", "none" },
		{ "a number with a list gets its drop-down back", kGridInteger, VGridCellDisplayer::kCheckBoxThreeState, VGridCellDisplayer::kCheckBoxNone, true,
			"three-state box", "drop-down" },
		{ "a boolean keeps its box", kGridBoolean, VGridCellDisplayer::kCheckBoxThreeState, VGridCellDisplayer::kCheckBoxNone, false, "box", "box" },
		{ "a text keeps its drop-down", kGridText, VGridCellDisplayer::kCheckBoxNone, VGridCellDisplayer::kCheckBoxThreeState, true, "drop-down", "drop-down" },
	};
	for (const auto& test : cases) {
		VGridCellDisplayer displayer;
		if (test.fChoiceList)
			displayer.AddDefaultValue(VString("7"));
		displayer.BindToValueType(nullptr, test.fType, test.fBuiltMode);
		EXPECT_EQ(ControlKind(displayer.GetValueControl()), test.fBefore) << test.fCase;
		displayer.SetCheckBoxMode(test.fNewMode);
		EXPECT_EQ(displayer.GetCheckBoxMode(), test.fNewMode) << test.fCase;
		EXPECT_EQ(ControlKind(displayer.GetValueControl()), test.fAfter) << test.fCase;
		// Refreshed in the new mode, the controls stay the ones the mode gave.
		const VGridControl* control = displayer.GetValueControl();
		displayer.BindToValueType(nullptr, test.fType, test.fNewMode);
		EXPECT_EQ(displayer.GetValueControl(), control) << test.fCase;
	}
	// Before any control is built the mode is only kept.
	VGridCellDisplayer unbuilt;
	unbuilt.SetCheckBoxMode(VGridCellDisplayer::kCheckBoxThreeState);
	EXPECT_EQ(unbuilt.GetValueControl(), nullptr);
}

TEST(GridControlTest, ControlsAreBuiltForTheTypeAndRefreshedOnlyWhenWantedOrForced)
{
	// The expand triangle: only a hierarchical column's values without a box get one.
	const struct {
		const char* fCase;
		int32_t fType;
		int32_t fMode;
		bool fHierarchical;
		bool fTriangle;
		bool fHasControls;
	} cases[] = {
		{ "a hierarchical text", kGridText, VGridCellDisplayer::kCheckBoxNone, true, true, false },
		{ "a hierarchical date", kGridDate, VGridCellDisplayer::kCheckBoxNone, true, true, false },
		{ "a plain text", kGridText, VGridCellDisplayer::kCheckBoxNone, false, false, false },
		{ "a hierarchical boolean", kGridBoolean, VGridCellDisplayer::kCheckBoxNone, true, false, true },
		{ "a hierarchical three-state number", kGridLongInteger, VGridCellDisplayer::kCheckBoxThreeState, true, false, true },
		{ "a hierarchical object", kGridObject, VGridCellDisplayer::kCheckBoxNone, true, false, false },
	};
	for (const auto& test : cases) {
		VGridCellDisplayer displayer;
		displayer.SetHierarchical(test.fHierarchical);
		displayer.BindToValueType(nullptr, test.fType, test.fMode);
		EXPECT_EQ(displayer.FindTreeItem() != nullptr, test.fTriangle) << test.fCase;
		EXPECT_EQ(displayer.HasControls(), test.fHasControls) << test.fCase;
	}
	// Wanted as built: nothing is rebuilt; not wanted: all three go; wanted again built anew,
	// and forced the same triangle stays.
	VGridCellDisplayer displayer;
	displayer.SetHierarchical(true);
	displayer.SetAlternateButtonText(VString("..."));
	displayer.BindToValueType(nullptr, kGridText, VGridCellDisplayer::kCheckBoxNone);
	ASSERT_TRUE(displayer.HasControls());
	const VGridControl* button = displayer.GetButtonControl();
	const VGridTreeItem* triangle = displayer.FindTreeItem();
	ASSERT_NE(button, nullptr);
	ASSERT_NE(triangle, nullptr);
	displayer.RefreshControls(nullptr, true, false);
	EXPECT_EQ(displayer.GetButtonControl(), button);
	EXPECT_EQ(displayer.FindTreeItem(), triangle);
	displayer.RefreshControls(nullptr, false, false);
	EXPECT_FALSE(displayer.HasControls());
	EXPECT_EQ(displayer.GetButtonControl(), nullptr);
	EXPECT_EQ(displayer.FindTreeItem(), nullptr);
	displayer.RefreshControls(nullptr, true, false);
	EXPECT_TRUE(displayer.HasControls());
	EXPECT_NE(displayer.GetButtonControl(), nullptr);
	EXPECT_NE(displayer.FindTreeItem(), nullptr);
	triangle = displayer.FindTreeItem();
	displayer.RefreshControls(nullptr, true, true);
	EXPECT_EQ(displayer.FindTreeItem(), triangle);
	EXPECT_TRUE(displayer.FindTreeItem()->IsEnabled());
	// Bound again with nothing changed, the controls stay.
	button = displayer.GetButtonControl();
	displayer.BindToValueType(nullptr, kGridText, VGridCellDisplayer::kCheckBoxNone);
	EXPECT_EQ(displayer.GetButtonControl(), button);
}

TEST(GridControlTest, ChildDisplayersTakeWhatTheyLackFromTheColumnAndKeepTheirControlsPerShape)
{
	VGridCellDisplayer column;
	column.BindToValueType(nullptr, kGridObject, VGridCellDisplayer::kCheckBoxNone);
	// A plain integer cell: a child without lists of its own answers the column's (none yet).
	VGridCellDisplayer& plain = column.GetShapeDisplayer(nullptr, ObjectCell(R"({"valueType":"integer","value":1})"));
	EXPECT_EQ(plain.GetParent(), &column);
	EXPECT_EQ(plain.GetValueType(), kGridLongInteger);
	EXPECT_EQ(plain.GetChoiceListId(), -1);
	EXPECT_FALSE(plain.HasChoiceList());
	EXPECT_EQ(plain.GetValueControl(), nullptr);
	// The column's list number and values reach the child, which then shows a drop-down over
	// them.
	column.MakeListProvider().SetChoiceListNumber(nullptr, 12);
	column.AddDefaultValue(VString("5"));
	EXPECT_EQ(plain.GetChoiceListId(), 12);
	EXPECT_TRUE(plain.HasChoiceList());
	VGridCellDisplayer& again = column.GetShapeDisplayer(nullptr, ObjectCell(R"({"valueType":"integer","value":2})"));
	EXPECT_EQ(&again, &plain);
	EXPECT_EQ(ControlKind(again.GetValueControl()), "drop-down");
	// A cell naming its own list: a second child, with its own items; cells of that shape share
	// it and its drop-down, whatever their values.
	const char* const kOwnList = R"({"valueType":"text","value":"%s","choiceList":["x","y"]})";
	char text[128];
	std::snprintf(text, sizeof text, kOwnList, "a");
	VGridCellDisplayer& own = column.GetShapeDisplayer(nullptr, ObjectCell(text));
	ASSERT_NE(&own, &plain);
	ASSERT_TRUE(own.GetValueControl() && own.GetValueControl()->IsDropDown());
	const VGridControl* ownDropDown = own.GetValueControl();
	EXPECT_EQ(static_cast<const VGridDropDown*>(ownDropDown)->GetValueList().size(), 2u);
	EXPECT_EQ(own.GetChoiceListId(), -1);
	std::snprintf(text, sizeof text, kOwnList, "b");
	EXPECT_EQ(&column.GetShapeDisplayer(nullptr, ObjectCell(text)), &own);
	EXPECT_EQ(own.GetValueControl(), ownDropDown);
	EXPECT_EQ(column.GetChildCount(), 2);
	EXPECT_EQ(column.GetChild(1), &plain);
	EXPECT_EQ(column.GetChild(2), &own);
	EXPECT_EQ(column.GetChild(0), nullptr);
	EXPECT_EQ(column.GetChild(3), nullptr);
	// The column's format and tree item serve the children that have none.
	VGridFormat format;
	format.SetAlphaFormat(VString("##-##"));
	column.SetFormat(format);
	EXPECT_EQ(plain.FindFormat(), column.GetFormat());
	EXPECT_EQ(plain.GetDrawingFormat().GetAlphaFormat().ToUTF8(), "##-##");
	EXPECT_EQ(plain.FindTreeItem(), nullptr);
	VGridTreeItem& item = column.GetTreeItem();
	EXPECT_EQ(plain.FindTreeItem(), &item);
	// The type set on the column reaches every child.
	column.SetValueType(kGridText);
	EXPECT_EQ(own.GetValueType(), kGridText);
	EXPECT_EQ(plain.GetValueType(), kGridText);
}

TEST(GridControlTest, EnablingControlsReachesValueControlsAndTrianglesOfEveryChildButNotButtons)
{
	VGridCellDisplayer column;
	column.SetAlternateButtonText(VString("..."));
	column.BindToValueType(nullptr, kGridBoolean, VGridCellDisplayer::kCheckBoxNone);
	VGridTreeItem& item = column.GetTreeItem();
	VGridCellDisplayer& child = column.GetShapeDisplayer(nullptr, ObjectCell(R"({"valueType":"text","value":"a","requiredList":["a","b"]})"));
	ASSERT_TRUE(column.GetValueControl() && column.GetButtonControl() && child.GetValueControl());
	for (const bool enabled : { false, true, false }) {
		column.SetControlsEnabled(enabled);
		EXPECT_EQ(column.GetValueControl()->IsEnabled(), enabled);
		EXPECT_EQ(item.IsEnabled(), enabled);
		EXPECT_EQ(child.GetValueControl()->IsEnabled(), enabled);
		EXPECT_TRUE(column.GetButtonControl()->IsEnabled());
	}
}

TEST(GridControlTest, ABreakRowPressReachesTheDisplayersTriangleOnlyWhileItIsEnabled)
{
	const VPoint onTriangle{ 48, 70 };
	// No triangle made yet: nothing takes the press.
	{
		Target target;
		VGridCellDisplayer column;
		EXPECT_FALSE(column.ClickTreeItem(*target.fPane, 1, kCell, VMouseEvent(), onTriangle));
		EXPECT_TRUE(target.fReceived.empty());
	}
	struct Case {
		const char* fName;
		bool fEnabled;
		VPoint fPoint;
		bool fTaken;
	};
	for (const Case& c : std::initializer_list<Case>{
			 { "on the enabled triangle", true, onTriangle, true },
			 { "beside it", true, { 120, 70 }, false },
			 { "on the disabled triangle", false, onTriangle, false },
		 }) {
		Target target;
		VGridCellDisplayer column;
		VGridTreeItem& item = column.GetTreeItem();
		item.ComputeSize(kCell.GetWidth(), kCell.GetHeight());
		column.SetControlsEnabled(c.fEnabled);
		EXPECT_EQ(column.ClickTreeItem(*target.fPane, 3, kCell, VMouseEvent(), c.fPoint), c.fTaken) << c.fName;
		ASSERT_EQ(target.fReceived.size(), c.fTaken ? 1u : 0u) << c.fName;
		if (c.fTaken) {
			EXPECT_EQ(target.fReceived[0].fID, kGridMessageTreeItem);
			// Lent to the pane for the press only.
			EXPECT_EQ(target.fReceived[0].fParentAtReceipt, target.fPane);
		}
		EXPECT_EQ(item.GetParent(), nullptr) << c.fName;
	}
}

TEST(GridControlTest, ControlTitlesAndBooleanTextsAreLocalizedByTheGridView)
{
	LocalizingController controller;
	VGridView grid(nullptr, &controller, 0);
	VGridCellDisplayer displayer;
	VGridFormat format;
	format.SetBooleanKind(VGridFormat::kBooleanCheckbox);
	format.SetCheckBoxTitle(VString(":xliff:Done"));
	displayer.SetFormat(format);
	displayer.BindToValueType(&grid, kGridBoolean, VGridCellDisplayer::kCheckBoxNone);
	ASSERT_EQ(ControlKind(displayer.GetValueControl()), "box");
	EXPECT_EQ(displayer.GetValueControl()->GetTitle().ToUTF8(), "Fait");
	displayer.BindToValueType(&grid, kGridLongInteger, VGridCellDisplayer::kCheckBoxThreeState);
	ASSERT_EQ(ControlKind(displayer.GetValueControl()), "three-state box");
	EXPECT_EQ(displayer.GetValueControl()->GetTitle().ToUTF8(), "Fait");
	format.SetBooleanKind(VGridFormat::kBooleanTexts);
	format.SetTrueText(VString(":xliff:Yes"));
	format.SetFalseText(VString("Maybe"));
	displayer.SetFormat(format);
	displayer.BindToValueType(&grid, kGridBoolean, VGridCellDisplayer::kCheckBoxNone);
	ASSERT_EQ(ControlKind(displayer.GetValueControl()), "drop-down");
	std::vector<std::string> items;
	for (const VString& shown : static_cast<const VGridDropDown*>(displayer.GetValueControl())->GetValueList())
		items.push_back(shown.ToUTF8());
	EXPECT_EQ(items, (std::vector<std::string>{ "Oui", "Maybe" }));
	// Without a grid view the texts stand as they are.
	VGridCellDisplayer alone;
	alone.SetFormat(format);
	alone.BindToValueType(nullptr, kGridBoolean, VGridCellDisplayer::kCheckBoxNone);
	ASSERT_EQ(ControlKind(alone.GetValueControl()), "drop-down");
	EXPECT_EQ(static_cast<const VGridDropDown*>(alone.GetValueControl())->GetValueList().front().ToUTF8(), ":xliff:Yes");
}

TEST(GridControlTest, AFormatAppliedUnderAMaskRebuildsTheValueControlOnlyForTheBooleanPresentation)
{
	VGridCellDisplayer displayer;
	VGridFormat format;
	format.SetBooleanKind(VGridFormat::kBooleanCheckbox);
	displayer.SetFormat(format);
	displayer.BindToValueType(nullptr, kGridBoolean, VGridCellDisplayer::kCheckBoxNone);
	const VGridControl* box = displayer.GetValueControl();
	ASSERT_EQ(ControlKind(box), "box");
	VGridFormat changed;
	changed.SetAlphaFormat(VString("###"));
	changed.SetBooleanKind(VGridFormat::kBooleanTexts);
	changed.SetTrueText(VString("On"));
	changed.SetFalseText(VString("Off"));
	const struct {
		uint32_t fMask;
		bool fRebuilt;
		const char* fKind;
	} steps[] = {
		{ VGridFormat::kCopyAlpha | VGridFormat::kCopyWordwrap, false, "box" },
		{ VGridFormat::kCopyTrueText | VGridFormat::kCopyFalseText, true, "box" },
		{ VGridFormat::kCopyBooleanKind, true, "drop-down" },
		{ VGridFormat::kCopyPassword, false, "drop-down" },
	};
	for (const auto& step : steps) {
		const VGridControl* before = displayer.GetValueControl();
		displayer.SetFormatStyle(changed, step.fMask);
		displayer.BindToValueType(nullptr, kGridBoolean, VGridCellDisplayer::kCheckBoxNone);
		EXPECT_EQ(displayer.GetValueControl() != before, step.fRebuilt) << std::hex << step.fMask;
		EXPECT_EQ(ControlKind(displayer.GetValueControl()), step.fKind) << std::hex << step.fMask;
	}
	std::vector<std::string> items;
	for (const VString& shown : static_cast<const VGridDropDown*>(displayer.GetValueControl())->GetValueList())
		items.push_back(shown.ToUTF8());
	EXPECT_EQ(items, (std::vector<std::string>{ "On", "Off" }));
}
