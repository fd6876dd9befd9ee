// The bands of a list form and its row places in a frame, the conversions between the window
// and the row template, hit testing below the rows, and a list with no table: nothing is
// highlighted, no row is ever answered and the keys highlight nothing; a method that cancels
// the default of a double-click below the rows keeps its action from running.

#include "../descriptions/JSONFormTestSupport.h"

#include "forms/lists/FormEventDefault.h"
#include "forms/lists/VFormListContext.h"

#include "platform/panes/VPaneEvent.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace ulmo;

namespace {

// Header 0..20, detail template 20..40, break band 40..60, footer 60..80.
const char* const kListForm = R"({
	"windowTitle": "Customers", "width": 300, "height": 300,
	"markerHeader": 20, "markerBody": 40, "markerBreak": 60, "markerFooter": 80,
	"pages": [
		{"objects": {}},
		{"objects": {
			"Title": {"type": "text", "text": "Name", "left": 10, "top": 2, "width": 100, "height": 16},
			"Name": {"type": "input", "left": 10, "top": 20, "width": 150, "height": 20},
			"Total": {"type": "text", "text": "Total", "left": 10, "top": 62, "width": 100, "height": 16}
		}}
	]})";

class ListContextTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Customers", nullptr, ParseObject(kListForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fList.LoadForm(*fInfo, VString(), true, true, 0));
		fList.SetWindowSize(300, 300);
	}

	static void ExpectRect(const MacRect& inRect, int inTop, int inBottom)
	{
		EXPECT_EQ(inRect.fTop, inTop);
		EXPECT_EQ(inRect.fBottom, inBottom);
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormListContext fList{ nullptr, nullptr, nullptr };
};

} // namespace

TEST_F(ListContextTest, BandsAndRowPlacesInTheFrame)
{
	EXPECT_TRUE(fList.IsList());
	EXPECT_EQ(fList.GetRowHeight(true), 20);
	ExpectRect(fList.GetHeaderRect(), 0, 20);
	ExpectRect(fList.GetDetailRect(), 20, 260);
	ExpectRect(fList.GetBreakRect(), 260, 280);
	ExpectRect(fList.GetFooterRect(), 280, 300);
	ExpectRect(fList.GetRowRect(2), 60, 80);
	// The list option comes from the form's record: 1 for a described form, else its byte.
	EXPECT_EQ(fList.GetListOption(), 1);
	VFormInfo stored(*fInfo);
	stored.fRecord.fListOption = 3;
	VFormListContext other{ nullptr, nullptr, nullptr };
	ASSERT_TRUE(other.LoadForm(stored, VString(), true, true, 0));
	EXPECT_EQ(other.GetListOption(), 3);
	// Twelve places meet the detail band; of three records three exist.
	int32_t places = 0;
	int32_t firstVisible = -1;
	EXPECT_EQ(fList.GetVisibleRows(fList.GetDetailRect(), 3, &places, &firstVisible), 0);
	EXPECT_EQ(places, 12);
	EXPECT_EQ(firstVisible, 0);
	// A rectangle starting inside row 1 takes it as its first, partly shown, place.
	const MacRect inside = { 50, 0, 90, 300 };
	EXPECT_EQ(fList.GetVisibleRows(inside, 10, &places, &firstVisible), 1);
	EXPECT_EQ(places, 3);
	EXPECT_EQ(firstVisible, 2);
	// A window shorter than the header: no detail band, so no row place.
	fList.SetWindowSize(300, 10);
	ExpectRect(fList.GetDetailRect(), 10, 10);
	ExpectRect(fList.GetRowRect(0), 10, 10);
}

TEST_F(ListContextTest, WindowPointsLandInTheirBandsTemplate)
{
	struct Case {
		int16_t fY;
		int16_t fDesignY;
	} cases[] = {
		{ 5, 5 }, // header
		{ 65, 25 }, // row 2 of the detail band: the template's y
		{ 270, 50 }, // break band
		{ 290, 70 }, // footer
	};
	for (const Case& c : cases) {
		int16_t x = 15;
		int16_t y = c.fY;
		fList.ConvertPointFromWindow(x, y);
		EXPECT_EQ(x, 15) << c.fY;
		EXPECT_EQ(y, c.fDesignY) << c.fY;
		int16_t windowX = 0;
		int16_t windowY = 0;
		fList.GetLastWindowPoint(windowX, windowY);
		EXPECT_EQ(windowY, c.fY);
	}
	// The detail template's rectangle for row 2 moves down by two rows.
	ExpectRect(fList.ConvertListRectToWindow({ 20, 10, 40, 160 }, 2), 60, 80);
	// The footer's follows the window's bottom, the break band's the break band.
	ExpectRect(fList.ConvertListRectToWindow({ 62, 10, 78, 110 }, -1), 282, 298);
	ExpectRect(fList.ConvertListRectToWindow({ 42, 10, 58, 110 }, -1), 262, 278);
	EXPECT_EQ(fList.GetBandOf({ 2, 10, 18, 110 }), 0);
	EXPECT_EQ(fList.GetBandOf({ 20, 10, 40, 160 }), 1);
	EXPECT_EQ(fList.GetBandOf({ 62, 10, 78, 110 }), 3);
}

TEST_F(ListContextTest, HitTestsAndObjectsOfTheDetailArea)
{
	int32_t row = 7;
	VFormObject* object = nullptr;
	// No record: a click in the detail band is below the last row.
	EXPECT_EQ(fList.FindObjectAt(20, 25, false, &object, &row), kListZoneBelowRows);
	EXPECT_EQ(row, -1);
	EXPECT_EQ(object, nullptr);
	// The header's text is outside the rows.
	EXPECT_EQ(fList.FindObjectAt(20, 5, false, &object, &row), kListZoneOutside);
	ASSERT_NE(fList.FindReferencedFormObject("Name"), nullptr);
	EXPECT_TRUE(fList.LiesInDetailArea(*fList.FindReferencedFormObject("Name")));
	EXPECT_FALSE(fList.LiesInDetailArea(*fList.FindReferencedFormObject("Title")));
	EXPECT_FALSE(fList.LiesInDetailArea(*fList.FindReferencedFormObject("Total")));
}

TEST_F(ListContextTest, WithoutRecordsNothingIsHighlightedInAnyMode)
{
	for (int32_t mode : { 0, 1, 2 }) {
		fList.SetHighlightMode(mode);
		EXPECT_EQ(fList.GetFirstHighlightedRow(), -1) << mode;
		EXPECT_EQ(fList.GetLastHighlightedRow(), -1) << mode;
		EXPECT_EQ(fList.GetHighlightCount(), 0) << mode;
		EXPECT_TRUE(fList.IsHighlightEmpty()) << mode;
		EXPECT_FALSE(fList.IsRowHighlighted(0)) << mode;
		// Up and Down highlight no row of an empty list; in mode 0 they are the scroller's.
		EXPECT_EQ(fList.HandleKeyDown(kKeyUpArrow, 0, 100), mode != 0) << mode;
		EXPECT_EQ(fList.GetFirstHighlightedRow(), -1) << mode;
	}
	// The list's actions: "editSubrecord" opens nothing without a highlighted row.
	EXPECT_TRUE(fList.HandleListAction(VString("editSubrecord")));
	EXPECT_FALSE(fList.HandleListAction(VString("accept")));
	EXPECT_FALSE(fList.DeleteHighlighted(true));
	// Their states: only what needs no highlighted row (and no modifying entry) is enabled;
	// an action the collection lacks is not added.
	VQzActionUIStateCollection states;
	for (const char* action : { "selectAll", "clear", "deleteSubrecord", "editSubrecord", "displaySubrecord", "addSubrecord" })
		ASSERT_TRUE(states.AddAction(VString(action)));
	fList.SetDeleteByKey(true);
	fList.UpdateListActionStates(states);
	EXPECT_TRUE(states.GetActionUIState(VString("selectAll")).IsEnabled());
	for (const char* action : { "clear", "deleteSubrecord", "editSubrecord", "displaySubrecord", "addSubrecord" })
		EXPECT_FALSE(states.GetActionUIState(VString(action)).IsEnabled()) << action;
	EXPECT_EQ(states.GetCount(), 6u);
}

TEST_F(ListContextTest, TypedCharactersMakeOneTextWithinTheTypeAheadTime)
{
	fList.SetHighlightMode(2);
	EXPECT_TRUE(fList.HandleKeyDown('c', 0, 1000));
	EXPECT_TRUE(fList.HandleKeyDown('h', 0, 1000 + kTypeAheadTicks));
	EXPECT_EQ(fList.GetTypeAhead(), VString("ch"));
	// A pause of more than 45 ticks starts a new text.
	EXPECT_TRUE(fList.HandleKeyDown('b', 0, 1000 + 2 * kTypeAheadTicks + 1));
	EXPECT_EQ(fList.GetTypeAhead(), VString("b"));
	// A control character ends there.
	EXPECT_FALSE(fList.HandleKeyDown(1, 0, 1000 + 2 * kTypeAheadTicks + 2));
}

namespace {

// The list's events go to a stand-in for the form's methods; the empty area's action is
// counted.
class EventAnsweringList : public VFormListContext {
public:
	EventAnsweringList()
		: VFormContext(nullptr, nullptr, nullptr, true)
		, VFormListContext(nullptr, nullptr, nullptr)
	{
	}
	bool OpenNewRecord(int32_t) override
	{
		++fOpened;
		return true;
	}
	int32_t SendListEvent(int32_t inEvent) override
	{
		fEvents.push_back(inEvent);
		return fAnswer ? fAnswer(inEvent) : 0;
	}
	std::function<int32_t(int32_t)> fAnswer;
	std::vector<int32_t> fEvents;
	int32_t fOpened = 0;
};

} // namespace

TEST_F(ListContextTest, AMethodCancelsTheDefaultOfADoubleClickBelowTheRows)
{
	struct Case {
		const char* fName;
		std::function<int32_t(int32_t)> fAnswer;
		int32_t fOpened;
	} cases[] = {
		{ "no method answers: the action runs", nullptr, 1 },
		{ "the method cancels the default", [](int32_t) { CancelEventDefault(); return 0; }, 0 },
		{ "the method answers non-zero", [](int32_t) { return 1; }, 0 },
	};
	for (const Case& c : cases) {
		EventAnsweringList list;
		ASSERT_TRUE(list.LoadForm(*fInfo, VString(), true, true, 0));
		list.SetWindowSize(300, 300);
		list.SetDoubleClickActions(VString("editSubrecord"), VString("addSubrecord"));
		list.fAnswer = c.fAnswer;
		// An enclosing event's flag (a text object's deferred click) stays as it was.
		SetEventAccepted(true);
		list.HandleMouseDown(20, 25, 0, 2, false);
		EXPECT_EQ(list.fEvents, std::vector<int32_t>{ kFormEventDoubleClick }) << c.fName;
		EXPECT_EQ(list.fOpened, c.fOpened) << c.fName;
		EXPECT_TRUE(IsEventAccepted()) << c.fName;
		// A single click sends the click event and runs no action.
		list.fEvents.clear();
		list.HandleMouseDown(20, 25, 0, 1, false);
		EXPECT_EQ(list.fEvents, std::vector<int32_t>{ kFormEventClick }) << c.fName;
		EXPECT_EQ(list.fOpened, c.fOpened) << c.fName;
	}
}

TEST(ListContentExtent, TheWidestPageWhicheverIsCurrentAndTheBandsHeight)
{
	// Page 1 reaches 160, page 2 400; a right margin of 20.
	const char* const kTwoPages = R"({
		"windowTitle": "Customers", "rightMargin": 20, "bottomMargin": 20,
		"markerHeader": 20, "markerBody": 40, "markerBreak": 60, "markerFooter": 80,
		"pages": [
			{"objects": {}},
			{"objects": {"Name": {"type": "input", "left": 10, "top": 20, "width": 150, "height": 20}}},
			{"objects": {"Notes": {"type": "input", "left": 10, "top": 20, "width": 390, "height": 20}}}
		]})";
	VRefPtr<VJSONForm> json;
	json.Adopt(new VJSONForm(nullptr, nullptr, "Customers", nullptr, ParseObject(kTwoPages).Get()));
	VRefPtr<VFormInfo> info;
	info.Adopt(json->MakeFormInfo(0));
	ASSERT_TRUE(info);
	VFormListContext list{ nullptr, nullptr, nullptr };
	ASSERT_TRUE(list.LoadForm(*info, VString(), true, true, 0));
	list.SetWindowSize(300, 300);
	for (int32_t page : { 1, 2 }) {
		list.SetCurrentPage(page);
		int32_t width = 0;
		int32_t height = 0;
		list.GetContentExtent(width, height);
		EXPECT_EQ(width, 420) << page;
		// No record: the header, break and footer bands alone.
		EXPECT_EQ(height, 60) << page;
		EXPECT_EQ(list.GetCurrentPage(), page);
	}
}

// The objects of the detail area show on the rows their visibility names, an object lying
// inside another on the rows the outer one shows on as well; the bands' objects stand apart.
TEST(ListRowStates, ObjectsShowOnTheRowsTheirVisibilityNames)
{
	const char* const kForm = R"({
		"width": 300, "height": 300, "markerHeader": 20, "markerBody": 60, "markerBreak": 80, "markerFooter": 100,
		"pages": [ {"objects": {}}, {"objects": {
			"Title": {"type": "text", "text": "Name", "left": 10, "top": 2, "width": 100, "height": 16},
			"Always": {"type": "input", "left": 10, "top": 22, "width": 50, "height": 16},
			"Picked": {"type": "input", "left": 70, "top": 22, "width": 50, "height": 16, "visibility": "selectedRows"},
			"Plain": {"type": "input", "left": 130, "top": 22, "width": 50, "height": 16, "visibility": "unselectedRows"},
			"Box": {"type": "rectangle", "left": 190, "top": 20, "width": 100, "height": 38, "visibility": "selectedRows"},
			"Inside": {"type": "text", "text": "x", "left": 200, "top": 24, "width": 20, "height": 10},
			"Total": {"type": "text", "text": "Total", "left": 10, "top": 82, "width": 100, "height": 16}
		}} ]})";
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Rows", nullptr, ParseObject(kForm).Get()), false);
	VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
	ASSERT_TRUE(info);
	VFormListContext list{ nullptr, nullptr, nullptr };
	ASSERT_TRUE(list.LoadForm(*info, VString(), true, true, 0));
	list.SetWindowSize(300, 300);
	list.ComputeObjectRowStates();
	const struct {
		const char* fName;
		uint8_t fMask;
	} kCases[] = {
		{ "Title", 2 }, { "Total", 2 }, // header and break band
		{ "Always", 1 | 4 }, { "Picked", 4 }, { "Plain", 1 },
		{ "Box", 4 }, { "Inside", 1 | 4 }, // its own rows and the box's
	};
	for (const auto& c : kCases) {
		VFormObject* object = list.FindReferencedFormObject(c.fName);
		ASSERT_NE(object, nullptr) << c.fName;
		EXPECT_EQ(object->GetRowStateMask(), c.fMask) << c.fName;
	}
	// The bands in the design and in the window: header 0..20, rows 20..260, break 260..280,
	// footer 280..300.
	const struct {
		VFormListContext::ListBand fBand;
		int32_t fDesign, fWindow, fHeight;
	} kBands[] = {
		{ VFormListContext::kBandHeader, 20, 20, 20 },
		{ VFormListContext::kBandDetail, 60, 260, 240 },
		{ VFormListContext::kBandBreak, 80, 280, 20 },
		{ VFormListContext::kBandFooter, 100, 300, 20 },
	};
	for (const auto& b : kBands) {
		EXPECT_EQ(list.GetMarkerPosition(b.fBand, true), b.fDesign) << b.fBand;
		EXPECT_EQ(list.GetMarkerPosition(b.fBand, false), b.fWindow) << b.fBand;
		EXPECT_EQ(list.GetBandHeight(b.fBand), b.fHeight) << b.fBand;
	}
	// Without records nothing is highlighted in any mode: an empty region.
	for (int32_t mode : { 0, 1, 2 }) {
		list.SetHighlightMode(mode);
		VRegion region;
		region.Add(VRect{ 0, 0, 10, 10 });
		list.GetHighlightRegion(region);
		EXPECT_TRUE(region.IsEmpty()) << mode;
	}
}
