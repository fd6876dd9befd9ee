// A styled list box cell's context menu as the control channel sees it: its items listed
// while it shows, and choices clicked through the channel applied to the edited text.

#include "../../forms/descriptions/JSONFormTestSupport.h"

#include "app/win32/ControlChannel.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "values/LanguageValue.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/cells/VCellScrolledView.h"
#include "platform/scribe/VDocParagraph.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Drives a cell's modal context menu from within its own wait: the fixture starts an edit in a
// one-row styled column, and ContextClick queues steps that an idle hook runs one by one while the
// right press is still being handled. A step reads the open menu with Listing and answers it with
// ClickRow, so a row's position comes from the menu as it is shown then. The tests afterwards look
// at the edit view's style runs and, once the edit has ended, at the array element.
const char* const kForm = R"({"pages": [{"objects": {
	"lb": {"type": "listbox", "left": 10, "top": 10, "width": 300, "height": 200,
		"columns": [{"name": "notes", "width": 200, "styledText": true}]}}}]})";

struct Row {
	std::string fText;
	bool fSeparator = false;
	bool fSubMenu = false;
	bool fChecked = false;
	// A point 5 inside the item's left and top edges, as the click command takes it.
	double fX = 0, fY = 0;
};

// The channel's listing: each open level's rows.
std::vector<std::vector<Row>> Listing()
{
	VJSONValue answer;
	EXPECT_EQ(VJSONImporter::ParseUTF8(ExecuteControlCommand(R"({"do":"contextual"})"), answer), VE_OK);
	std::vector<std::vector<Row>> levels;
	const VJSONArray* shown = answer.GetObject()->GetProperty(VString("levels")).GetArray();
	// When the answer holds no levels array the result is empty, and a step's at(0) then throws
	// instead of following a null pointer.
	for (size_t level = 0; shown && level < shown->GetCount(); ++level) {
		std::vector<Row>& rows = levels.emplace_back();
		const VJSONArray* items = shown->GetNth(level).GetObject()->GetProperty(VString("items")).GetArray();
		for (size_t i = 0; i < items->GetCount(); ++i) {
			const VJSONObject* item = items->GetNth(i).GetObject();
			const VJSONObject* rect = item->GetProperty(VString("rect")).GetObject();
			VString text;
			(void)item->GetProperty(VString("text")).GetString(text);
			rows.push_back({ text.ToUTF8(), item->GetProperty(VString("separator")).GetBool(), item->GetProperty(VString("submenu")).GetBool(),
				item->GetProperty(VString("checked")).GetBool(), rect->GetProperty(VString("left")).GetNumber() + 5, rect->GetProperty(VString("top")).GetNumber() + 5 });
		}
	}
	return levels;
}

// The answer says only that the channel took the click; what it did is seen by a later step's
// Listing or once the menu has closed.
void ClickRow(const Row& inRow) { EXPECT_EQ(ExecuteControlCommand("{\"do\":\"click\",\"x\":" + std::to_string(inRow.fX) + ",\"y\":" + std::to_string(inRow.fY) + "}"), "{\"ok\":true}"); }

class ControlChannelCellMenu : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().Reset();
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		// The cast gives null for any other kind of object, and the assertion then ends the setup
		// before the grid is used.
		fGrid = dynamic_cast<VFormGrid_Array*>(fContext.FindReferencedFormObject("lb"));
		ASSERT_TRUE(fGrid && fGrid->GetGridView());
		fGrid->FinishLoading();
		fGrid->ApplyLinkState({ 20, 1, 0 });
		// Elements count from 1 here: the array gets one element, which is the text of the cell
		// edited below.
		VDataSource_array array(fGrid->GetGridView()->GetGridColumn(1)->GetData()->GetDataSource(0));
		ASSERT_EQ(array.Resize(1, lkTextArray, 0, false), 0);
		ASSERT_EQ(array.SetElementString(1, VString("make this bold")), 0);
		(void)array.Flush();
		fGrid->BeginCellEdit(1, 1, false);
		ASSERT_TRUE(fGrid->GetCellEditor());
		fView = fGrid->GetCellEditor()->GetEditView();
		ASSERT_TRUE(fView && fView->IsStyled());
		// In "make this bold" the characters 10 to 13 are "bold"; the end, 14, is exclusive.
		fView->SetSelection(10, 14);
	}
	void TearDown() override
	{
		// A step that throws, as at() does on a missing row, leaves ContextClick before its own
		// reset; the hook is then dropped here, ahead of the managers its steps work on.
		fModalIdle.reset();
		VI_Manager::Destroy();
		VWindowMgr::Get().Reset();
	}
	// A context click in the edited cell; each wait of what it shows runs the next step.
	void ContextClick(std::deque<std::function<void()>> inSteps)
	{
		fSteps = std::move(inSteps);
		fModalIdle.emplace([this] {
			if (fSteps.empty())
				return false;
			// Taken off the queue before it runs, because a step may put a new one at the front,
			// as EscapeThePanel does; a pop afterwards would remove that one.
			auto step = std::move(fSteps.front());
			fSteps.pop_front();
			step();
			return true;
		});
		VMouseEvent press;
		press.fButton = VMouseButton::kRight;
		(void)fGrid->MouseDownInCell(*fGrid->GetGridView()->GetUserFrame(), 1, 1, press, { 20, 5 });
		fModalIdle.reset();
	}

	// Once the colour panel shows (the menu's last turns may come first), Escape to it.
	void EscapeThePanel(bool& outShown, int inTurnsLeft = 50)
	{
		// Looks once a turn and queues itself again at the front, ahead of later steps. With 50
		// turns left at first it looks at most 51 times, then gives up with outShown still false,
		// which the test reports.
		if (!VColorPanel::Get().IsVisible()) {
			if (inTurnsLeft > 0)
				fSteps.push_front([this, &outShown, inTurnsLeft] { EscapeThePanel(outShown, inTurnsLeft - 1); });
			return;
		}
		outShown = true;
		EXPECT_EQ(ExecuteControlCommand(R"({"do":"key","key":"Escape"})"), "{\"ok\":true}");
	}

	// Members are destroyed in reverse order, so the context goes before the form info it was
	// loaded from, and that before the form that made it.
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	// Borrowed pointers, reached through fContext and the cell's editor; they hold only while the
	// form is loaded and the cell is edited.
	VFormGrid_Array* fGrid = nullptr;
	VStyledTextEditView* fView = nullptr;
	std::deque<std::function<void()>> fSteps;
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(ControlChannelCellMenu, TheListingShowsTheMenuAndItsClicksStyleTheSelection)
{
	std::vector<std::vector<Row>> first, styles;
	ContextClick({ [&] {
					  first = Listing();
					  // Row 5, counted from 0 with the separator line included, is the style
					  // submenu; its rows are then level 1 of the next listing.
					  ClickRow(first.at(0).at(5));
				  },
		[&] {
			styles = Listing();
			ClickRow(styles.at(1).at(0));
		} });
	// Cut, Copy, Paste, a line, then the font list, the style, size and two colour submenus.
	ASSERT_EQ(first.size(), 1u);
	ASSERT_EQ(first[0].size(), 9u);
	EXPECT_TRUE(first[0][3].fSeparator);
	std::vector<bool> submenus;
	for (const Row& row : first[0])
		submenus.push_back(row.fSubMenu);
	EXPECT_EQ(submenus, (std::vector<bool>{ false, false, false, false, true, true, true, true, true }));
	for (size_t i : { 0, 1, 2, 4, 5, 6, 7, 8 })
		EXPECT_FALSE(first[0][i].fText.empty()) << i;
	// The style submenu opened: four styles, none checked on plain text.
	ASSERT_EQ(styles.size(), 2u);
	ASSERT_EQ(styles[1].size(), 4u);
	EXPECT_FALSE(styles[1][0].fChecked);
	// A single run from 10 to 14: the words before the selection got no style.
	ASSERT_EQ(fView->GetStyleRuns().size(), 1u);
	EXPECT_EQ(fView->GetStyleRuns()[0].fStart, 10);
	EXPECT_EQ(fView->GetStyleRuns()[0].fEnd, 14);
	EXPECT_TRUE(fView->GetStyleRuns()[0].fStyle.fBold.value_or(false));

	// Bold is checked now; 18 from the sizes.
	std::vector<std::vector<Row>> checked, sizes;
	// All four steps act on one menu. The style submenu is opened and only read, then row 6 opens
	// the sizes in its place, so the last listing has two levels and not three.
	ContextClick({ [&] { ClickRow(Listing().at(0).at(5)); }, [&] { checked = Listing(); }, [&] { ClickRow(Listing().at(0).at(6)); },
		[&] {
			sizes = Listing();
			ClickRow(sizes.at(1).at(8));
		} });
	ASSERT_EQ(checked.size(), 2u);
	EXPECT_TRUE(checked[1][0].fChecked);
	ASSERT_EQ(sizes.size(), 2u);
	EXPECT_EQ(sizes[1].at(8).fText, "18");
	EXPECT_EQ(fView->GetSelectionStyle().fFontSize.value_or(0), 18);
	EXPECT_TRUE(fView->GetSelectionStyle().fBold.value_or(false));
	// The entry ends: the element holds the styled span.
	ASSERT_TRUE(fGrid->EndCellEdit(1, true, false, false, false));
	VDataSource_array array(fGrid->GetGridView()->GetGridColumn(1)->GetData()->GetDataSource(0));
	VString stored;
	ASSERT_EQ(array.GetElementString(1, stored), 0);
	const std::string span = stored.ToUTF8();
	// A reverse search from position 0 can match only at the start, so this checks the prefix: the
	// plain words stay outside the span.
	EXPECT_EQ(span.rfind("make this <span", 0), 0u) << span;
	EXPECT_NE(span.find("bold</span>"), std::string::npos) << span;
	// Bold and size are looked for separately, so their order within the span does not matter.
	EXPECT_NE(span.find("font-weight:bold"), std::string::npos) << span;
	EXPECT_NE(span.find("18pt"), std::string::npos) << span;
}

TEST_F(ControlChannelCellMenu, TheLastColourOpensThePanelAndEscapeChangesNothing)
{
	bool panel = false;
	size_t colours = 0;
	// Row 7 is the first of the two colour submenus. The panel opens within the same press, so the
	// third step runs from the same hook.
	ContextClick({ [&] { ClickRow(Listing().at(0).at(7)); },
		[&] {
			std::vector<std::vector<Row>> shown = Listing();
			colours = shown.at(1).size();
			ClickRow(shown.at(1).back());
		},
		[&] { EscapeThePanel(panel); } });
	// Stays 0 if the second step never ran, so this also tells that the submenu was reached.
	EXPECT_EQ(colours, 18u);
	EXPECT_TRUE(panel);
	EXPECT_FALSE(VColorPanel::Get().IsVisible());
	// The text had no runs before, so a cancelled colour must leave none.
	EXPECT_TRUE(fView->GetStyleRuns().empty());
}
