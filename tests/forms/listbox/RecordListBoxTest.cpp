// The record list box over a real database: [People] of 10,000 records, a list box of 11
// visible rows over its current selection or a named selection. Only the window around the
// rows shown is loaded, the rows follow the selection, a click makes the row's record current
// and a header sort orders the records as SQLite does with the engine's collation.

#include "../descriptions/JSONFormTestSupport.h"
#include "support/TableFormProcessFixture.h"

#include "database/access/NamedSets.h"
#include "database/application/VProcessContexts.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/ListBoxStateJSON.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"
#include "forms/listbox/kinds/VGridSelectionContext.h"
#include "forms/lists/VFormListContext.h"
#include "language/datasources/VDataSource.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VNumbers.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "platform/panes/KeyNames.h"
#include "runtime/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr int32_t kRecords = 10000;
constexpr int32_t kRowHeight = 20;

// Names in an order unlike the record numbers (7919 is prime to 10,000), mixed case so that
// the collation, not the byte order, decides.
const char* const kPeopleSQL =
	"WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 9999) "
	"INSERT INTO t1(rec, f1, f2, f3) SELECT x, CASE x % 2 WHEN 0 THEN 'p' ELSE 'P' END || printf('%05d', (x * 7919) % 10000), "
	"'City' || (x % 7), x % 90 FROM n;";

const char* const kForm = R"({"pages": [{"objects": {
	"people": {"type": "listbox", "listboxType": "currentSelection", "table": 1, "left": 0, "top": 0, "width": 300, "height": 200,
		"rowHeight": "20px", "showHeaders": false, "events": ["onDisplayDetail"], "showFooters": false, "scrollbarHorizontal": "hidden",
		"columns": [{"name": "cName", "width": 100, "dataSource": "[People]Name", "header": {"name": "hName"}},
			{"name": "cAge", "width": 60, "dataSource": "[People]Age", "header": {"name": "hAge"}},
			{"name": "cTwice", "width": 60, "dataSource": "[People]Age*2", "header": {"name": "hTwice"}}]}}}]})";

class RecordListBox : public TableFormProcessFixture {
protected:
	const char* GetDefinition() const override
	{
		return "<base name=\"Lists\"><table name=\"People\" id=\"1\">"
			   "<field name=\"Name\" id=\"1\" kind=\"alpha\" limiting_length=\"40\"/>"
			   "<field name=\"City\" id=\"2\" kind=\"alpha\" limiting_length=\"40\"/>"
			   "<field name=\"Age\" id=\"3\" kind=\"long\"/></table>"
			   "<table name=\"Towns\" id=\"2\"><field name=\"Label\" id=\"1\" kind=\"alpha\" limiting_length=\"40\"/></table></base>";
	}
	const char* GetRecordsSQL() const override { return kPeopleSQL; }

	// The body runs with the form loaded in the process and its list box; with inEntry the
	// form takes input, its events going to inEvents.
	void RunWithListBox(const std::function<void(VDBLanguageContext*, VDBTableContext&, VFormGrid_Field&)>& inBody,
		const std::function<void(saisierec&, VFormGrid_Field&)>& inEntry = {}, const std::string& inForm = kForm, const std::function<void()>& inEachPass = {})
	{
		RunInTableProcess(
			[&](VDBLanguageContext* inContext, VDBQzTableProxy* inTable) {
				RegisterJSONFormObjectReaders();
				VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(inForm.c_str()).Get()), false);
				VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
				ASSERT_TRUE(info);
				VFormContext context(inContext->GetDatabase(), inContext, inTable, false);
				ASSERT_TRUE(context.LoadForm(*info, VString(), true, false, 0));
				auto* grid = dynamic_cast<VFormGrid_Field*>(context.FindReferencedFormObject("people"));
				ASSERT_TRUE(grid);
				VDBTableContext* table = inContext->GetBaseContext()->GetTableContext(inTable, true);
				ASSERT_TRUE(table);
				ASSERT_EQ(grid->GetGridView()->GetVisibleRowCapacity(), 11);
				std::unique_ptr<saisierec> entry;
				if (inEntry) {
					entry = std::make_unique<saisierec>(&context);
					inEntry(*entry, *grid);
				}
				inBody(inContext, *table, *grid);
			},
			false, inEachPass);
	}

	// The cached text of every row of the window, a line each.
	static std::string WindowText(const VFormGrid_Field& inGrid, int32_t inColumn)
	{
		int32_t first = 0;
		int32_t last = 0;
		(void)inGrid.GetWindow(first, last);
		std::ostringstream text;
		VGridData* data = inGrid.GetGridView()->GetGridColumn(inColumn)->GetData();
		for (int32_t row = first; row >= 0 && row <= last; ++row) {
			std::unique_ptr<VGridCellValue> cell(data->GetCellValue(row + 1, 0));
			VString value;
			cell->GetText(value);
			text << value.ToUTF8() << "\n";
		}
		return text.str();
	}
	std::string SQL(const std::string& inSQL) { return qztest::RunSQLite3(fFolder.Path("Lists.QzD"), inSQL); }
	std::string Collation() const
	{
		std::string name = qztest::RunSQLite3(fFolder.Path("Lists.QzB"), "SELECT value FROM qz_info WHERE key = 'collation';");
		while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
			name.pop_back();
		return name;
	}
	// The names SQLite gives at that offset of the records in record order.
	std::string NamesInRecordOrder(int32_t inOffset, int32_t inCount)
	{
		return SQL("SELECT f1 FROM t1 ORDER BY rec LIMIT " + std::to_string(inCount) + " OFFSET " + std::to_string(inOffset) + ";");
	}
	static void Refresh(VFormGrid_Field& ioGrid)
	{
		bool redrawn = false;
		(void)ioGrid.SynchronizeWithData(redrawn, 0);
	}
	static void ScrollToRow(VFormGrid_Field& ioGrid, int32_t inTopRow) { ioGrid.ScrollView(-1, (inTopRow - 1) * kRowHeight, false); }
	static std::pair<int32_t, int32_t> Window(const VFormGrid_Field& inGrid)
	{
		std::pair<int32_t, int32_t> window;
		(void)inGrid.GetWindow(window.first, window.second);
		return window;
	}
};

} // namespace

TEST_F(RecordListBox, OnlyTheWindowAroundTheShownRowsIsLoaded)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		ASSERT_TRUE(ioTable.GoToSelectedRecord(3, 2));
		const int32_t current = ioTable.GetCurrentRecordNumber();
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetRowCount(), kRecords);
		// Twice the 11 visible rows, from the first row: 22 of 10,000 records read.
		EXPECT_EQ(Window(ioGrid), std::make_pair(0, 21));
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), 22);
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(0, 22));
		// The loads leave the table's record and position as they were.
		EXPECT_EQ(ioTable.GetPositionInSelection(), 3);
		EXPECT_EQ(ioTable.GetCurrentRecordNumber(), current);

		// Row 101 at the top: rows 100 to 110 shown, the window centred on them.
		ScrollToRow(ioGrid, 101);
		EXPECT_EQ(Window(ioGrid), std::make_pair(95, 116));
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), 44);
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(95, 22));
		// An expression column is computed with each row's record current.
		EXPECT_EQ(WindowText(ioGrid, 3), SQL("SELECT f3 * 2 FROM t1 ORDER BY rec LIMIT 22 OFFSET 95;"));
		// Scrolls within the window load nothing; past it only the rows that entered load.
		ScrollToRow(ioGrid, 107);
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), 44);
		ScrollToRow(ioGrid, 108);
		EXPECT_EQ(Window(ioGrid), std::make_pair(102, 123));
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), 51);
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(102, 22));
		ScrollToRow(ioGrid, 101);
		EXPECT_EQ(Window(ioGrid), std::make_pair(95, 116));
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), 58);
		EXPECT_EQ(WindowText(ioGrid, 2), SQL("SELECT f3 FROM t1 ORDER BY rec LIMIT 22 OFFSET 95;"));
		// The last rows: the window ends with the selection.
		ScrollToRow(ioGrid, kRecords);
		EXPECT_EQ(Window(ioGrid), std::make_pair(kRecords - 22, kRecords - 1));
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(kRecords - 22, 22));
		EXPECT_EQ(ioTable.GetPositionInSelection(), 3);
	});
}

TEST_F(RecordListBox, RowsFollowTheSelectionAndTheSourceGiven)
{
	RunWithListBox([&](VDBLanguageContext* inContext, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		Refresh(ioGrid);
		ioGrid.SelectRowForLanguage(2);
		// Three records in a view of eleven rows: a window of three rows.
		ioTable.ReduceSelection(3);
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetRowCount(), 3);
		EXPECT_EQ(Window(ioGrid), std::make_pair(0, 2));
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(0, 3));
		EXPECT_EQ(ioGrid.CountSelectedRows(), 0) << "another selection keeps no highlighted row";
		// Nothing changed: the next pass reads nothing.
		const int64_t loaded = ioGrid.GetLoadedRowCount();
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), loaded);
		ioTable.ReduceSelection(0);
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetRowCount(), 0);
		EXPECT_EQ(Window(ioGrid), std::make_pair(-1, -1));

		// A named selection of five records, then the table's selection changes alone.
		ioTable.SelectAllRecords(0);
		ioTable.ReduceSelection(5);
		ASSERT_EQ(CopyNamedSelection(inContext, VString("Chosen"), 1), 0);
		ioTable.SelectAllRecords(0);
		ioGrid.SetTableSource(1, 1, VString("Chosen"), VString());
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetRowCount(), 5);
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(0, 5));
		// A named selection is not sorted: the headers keep their order.
		EXPECT_FALSE(ioGrid.SortByColumns({ { 1, 1 } }));
		EXPECT_EQ(ioGrid.GetGridView()->GetGridHeader(1)->GetSortOrder(), 0);
		// A click on its row keeps the position on the list box; the table's record stays.
		const int32_t position = ioTable.GetPositionInSelection();
		ioGrid.SetCurrentCell(1, 4, true);
		EXPECT_EQ(ioGrid.GetCurrentPosition(), 3);
		EXPECT_EQ(ioTable.GetPositionInSelection(), position);
		// A name that names no selection shows no rows.
		ioGrid.SetTableSource(1, 1, VString("Missing"), VString());
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetRowCount(), 0);
		// Back to the table's selection.
		ioGrid.SetTableSource(0, 1, VString(), VString());
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetRowCount(), kRecords);
	});
}

TEST_F(RecordListBox, AClickedRowsRecordBecomesCurrent)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		Refresh(ioGrid);
		VGridView* grid = ioGrid.GetGridView();
		VMouseEvent press;
		press.fButton = VMouseButton::kLeft;
		grid->MouseDownInFrame(*grid->GetUserFrame(), press, { grid->GetCellLeft(1) + 10, 4 * kRowHeight + 5 });
		EXPECT_TRUE(ioGrid.IsRowSelected(5));
		EXPECT_EQ(ioTable.GetPositionInSelection(), 4);
		EXPECT_EQ(std::to_string(ioTable.GetCurrentRecordNumber()) + "\n", SQL("SELECT rec FROM t1 ORDER BY rec LIMIT 1 OFFSET 4;"));
		EXPECT_EQ(ioGrid.GetCurrentPosition(), 4);
	});
}

TEST_F(RecordListBox, AHeaderSortOrdersTheRecordsAsTheEngineCollates)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		Refresh(ioGrid);
		ioGrid.SelectRowForLanguage(3);
		const int32_t highlighted = ioTable.GetRecordNumberAt(2);
		struct Case {
			int32_t fDirection;
			const char* fSQLDirection;
		};
		for (const Case& c : { Case{ 1, "" }, Case{ 2, " DESC" } }) {
			ASSERT_TRUE(ioGrid.SortByColumns({ { 1, c.fDirection } })) << c.fDirection;
			Refresh(ioGrid);
			EXPECT_EQ(ioGrid.GetGridView()->GetGridHeader(1)->GetSortOrder(), c.fDirection);
			const std::string sqlOrder = "ORDER BY f1 COLLATE " + Collation() + c.fSQLDirection + ", rec";
			EXPECT_EQ(WindowText(ioGrid, 1), SQL("SELECT f1 FROM t1 " + sqlOrder + " LIMIT 22;")) << c.fDirection;
			// The record highlighted before is highlighted at its new row, alone.
			const int32_t row = ioTable.GetPositionOfRecord(highlighted) + 1;
			EXPECT_TRUE(ioGrid.IsRowSelected(row)) << c.fDirection;
			EXPECT_EQ(ioGrid.CountSelectedRows(), 1);
			EXPECT_EQ(ioTable.GetPositionInSelection(), 0) << "the first sorted record is current";
			EXPECT_EQ(ioTable.GetCurrentRecordNumber(), ioTable.GetRecordNumberAt(0));
		}
		// A column that shows no field alone sorts nothing; the indicators stay.
		EXPECT_FALSE(ioGrid.SortByColumns({ { 3, 1 } }));
		EXPECT_EQ(ioGrid.GetGridView()->GetGridHeader(1)->GetSortOrder(), 2);
		EXPECT_EQ(ioGrid.GetGridView()->GetGridHeader(3)->GetSortOrder(), 0);
		// Two keys: age, then name descending.
		ASSERT_TRUE(ioGrid.SortByColumns({ { 2, 1 }, { 1, 2 } }));
		Refresh(ioGrid);
		EXPECT_EQ(WindowText(ioGrid, 1), SQL("SELECT f1 FROM t1 ORDER BY f3, f1 COLLATE " + Collation() + " DESC, rec LIMIT 22;"));
	});
}

TEST_F(RecordListBox, EachLoadedRowSignalsDisplayDetailWithItsRecordCurrent)
{
	struct Shown {
		int32_t fRow;
		int32_t fRecord;
	};
	std::vector<Shown> shown;
	VDBTableContext* table = nullptr;
	RunWithListBox(
		[&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
			table = &ioTable;
			// A refresh pass that suppresses the event loads the rows silently.
			bool redrawn = false;
			(void)ioGrid.SynchronizeWithData(redrawn, 1);
			EXPECT_EQ(ioGrid.GetLoadedRowCount(), 22);
			EXPECT_TRUE(shown.empty());
			// The rows entering the window, each once, in order, with its record current.
			ScrollToRow(ioGrid, 101);
			ASSERT_EQ(shown.size(), 22u);
			for (size_t i = 0; i < shown.size(); ++i) {
				EXPECT_EQ(shown[i].fRow, 96 + int32_t(i));
				EXPECT_EQ(shown[i].fRecord, ioTable.GetRecordNumberAt(shown[i].fRow - 1)) << shown[i].fRow;
			}
		},
		[&](saisierec& ioEntry, VFormGrid_Field&) {
			ioEntry.SetEventListener([&, entry = &ioEntry](const FormEventLogEntry& inEntry) {
				if (inEntry.fEvent == kFormEventDisplayDetail)
					shown.push_back({ entry->GetDisplayedRow(), table ? table->GetCurrentRecordNumber() : -2 });
			});
		});
}

TEST_F(RecordListBox, ARowWhoseRecordIsGoneShowsNothing)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		Refresh(ioGrid);
		ScrollToRow(ioGrid, 500);
		// Row 3's record deleted behind the selection: when the window comes back, its slot is
		// empty rather than another row's values.
		const int32_t gone = ioTable.GetRecordNumberAt(2);
		ASSERT_TRUE(ioTable.DeleteRecordByNumber(gone));
		ASSERT_EQ(ioTable.GetRecordNumberAt(2), gone) << "the selection keeps the deleted record";
		ScrollToRow(ioGrid, 1);
		EXPECT_EQ(Window(ioGrid), std::make_pair(0, 21));
		std::unique_ptr<VGridCellValue> cell(ioGrid.GetGridView()->GetGridColumn(1)->GetData()->GetCellValue(3, 0));
		VString text;
		cell->GetText(text);
		EXPECT_EQ(text, VString());
		std::unique_ptr<VGridCellValue> next(ioGrid.GetGridView()->GetGridColumn(1)->GetData()->GetCellValue(4, 0));
		next->GetText(text);
		EXPECT_EQ(text.ToUTF8() + "\n", SQL("SELECT f1 FROM t1 WHERE rec = " + std::to_string(ioTable.GetRecordNumberAt(3)) + ";"));
	});
}

TEST_F(RecordListBox, AColumnGivenAnotherFormulaIsLoadedAgain)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		Refresh(ioGrid);
		ScrollToRow(ioGrid, 101);
		// As the column formula command does: new data, resolved, then a refresh pass.
		VRefPtr<VGridData> city(MakeGridDataFromText(VString("[People]City"), false), false);
		ASSERT_TRUE(city);
		ASSERT_EQ(city->GetDataKind(), kGridDataField);
		ioGrid.GetGridView()->GetGridColumn(2)->SetData(city.Get());
		city->Resolve(&ioGrid);
		Refresh(ioGrid);
		EXPECT_EQ(Window(ioGrid), std::make_pair(95, 116));
		EXPECT_EQ(WindowText(ioGrid, 2), SQL("SELECT f2 FROM t1 ORDER BY rec LIMIT 22 OFFSET 95;"));
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(95, 22));
		// A refresh of the rows reloads the window once, the highlighted row kept; the next
		// pass has nothing to do.
		ioGrid.SelectRowForLanguage(100);
		ioGrid.RefreshRows();
		const int64_t loaded = ioGrid.GetLoadedRowCount();
		bool redrawn = false;
		EXPECT_TRUE(ioGrid.SynchronizeWithData(redrawn, 0));
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), loaded + 22);
		EXPECT_TRUE(ioGrid.IsRowSelected(100));
		EXPECT_FALSE(ioGrid.SynchronizeWithData(redrawn, 0));
		// So does an empty selection, whose window stays empty.
		ioTable.ReduceSelection(0);
		EXPECT_TRUE(ioGrid.SynchronizeWithData(redrawn, 0));
		EXPECT_FALSE(ioGrid.SynchronizeWithData(redrawn, 0));
	});
}

namespace {

// The list box of the form above with the highlight set "Picked".
std::string FormWithHighlightSet()
{
	std::string form = kForm;
	const std::string type = R"("listboxType": "currentSelection",)";
	form.replace(form.find(type), type.size(), type + R"( "highlightSet": "Picked",)");
	return form;
}

// The records of the named set in ascending order, a line each; "none" without the set.
std::string SetRecords(VDBLanguageContext* inContext, const char* inName)
{
	VRefPtr<VNamedSet> set(GetNamedSet(inContext, VString(inName)), false);
	if (!set)
		return "none";
	std::vector<sLONG> records(size_t(set->CountRecords()));
	if (!records.empty() && set->GetRecordNumbers(records.data(), sLONG(records.size())) != VE_OK)
		return "unreadable";
	std::string text;
	for (const sLONG record : records)
		text += std::to_string(record) + "\n";
	return text;
}

} // namespace

TEST_F(RecordListBox, ColumnsInsertedOrDeletedKeepTheWindowsOtherColumnsLoaded)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
		Refresh(ioGrid);
		ScrollToRow(ioGrid, 101);
		const int64_t loaded = ioGrid.GetLoadedRowCount();
		// A deleted column's values go with it; the other columns' rows are not read again.
		ASSERT_TRUE(ioGrid.DeleteColumnsByRef(2, 1, nullptr));
		Refresh(ioGrid);
		EXPECT_EQ(ioGrid.GetLoadedRowCount(), loaded);
		EXPECT_EQ(WindowText(ioGrid, 1), NamesInRecordOrder(95, 22));
		EXPECT_EQ(WindowText(ioGrid, 2), SQL("SELECT f3 * 2 FROM t1 ORDER BY rec LIMIT 22 OFFSET 95;"));
		// An inserted column's values are read for the window's rows at the next pass.
		VRefPtr<VGridData> city(MakeGridDataFromText(VString("[People]City"), false), false);
		ASSERT_TRUE(city);
		ASSERT_TRUE(ioGrid.InsertDefaultColumn(2, VString("cCity"), VString("hCity"), VString(), city.Get(), nullptr, nullptr, nullptr));
		Refresh(ioGrid);
		EXPECT_EQ(Window(ioGrid), std::make_pair(95, 116));
		EXPECT_EQ(WindowText(ioGrid, 2), SQL("SELECT f2 FROM t1 ORDER BY rec LIMIT 22 OFFSET 95;"));
		EXPECT_EQ(WindowText(ioGrid, 3), SQL("SELECT f3 * 2 FROM t1 ORDER BY rec LIMIT 22 OFFSET 95;"));
	});
}

TEST_F(RecordListBox, HighlightedRowsAreTheRecordsOfTheHighlightSet)
{
	RunWithListBox(
		[&](VDBLanguageContext* inContext, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
			// The first pass makes the set, empty.
			Refresh(ioGrid);
			ASSERT_EQ(SetRecords(inContext, "Picked"), "");
			const auto rowsRecords = [&](int32_t inFirstRow, int32_t inCount) {
				return SQL("SELECT rec FROM t1 ORDER BY rec LIMIT " + std::to_string(inCount) + " OFFSET " + std::to_string(inFirstRow - 1) + ";");
			};
			struct Step {
				int32_t fFirst, fCount, fMode;
				std::string fRecords; // the set's records after the step, by rows
			};
			const std::vector<Step> steps = {
				{ 3, 3, kGridRowReplace, rowsRecords(3, 3) },
				{ 8, 1, kGridRowAdd, rowsRecords(3, 3) + rowsRecords(8, 1) },
				{ 4, 1, kGridRowRemove, rowsRecords(3, 1) + rowsRecords(5, 1) + rowsRecords(8, 1) },
				// A first row below 1 starts at the first row; a range past the end is cut there.
				{ 0, 2, kGridRowReplace, rowsRecords(1, 2) },
				{ kRecords - 1, 10, kGridRowReplace, rowsRecords(kRecords - 1, 2) },
			};
			for (const Step& step : steps) {
				ioGrid.SelectRows(step.fFirst, step.fCount, step.fMode, false);
				EXPECT_EQ(SetRecords(inContext, "Picked"), step.fRecords) << step.fFirst << " " << step.fMode;
				EXPECT_EQ(ioGrid.CountSelectedRows(), int32_t(std::count(step.fRecords.begin(), step.fRecords.end(), '\n')));
			}
			// A first row past the rows changes nothing.
			ioGrid.SelectRows(kRecords + 1, 1, kGridRowReplace, false);
			EXPECT_EQ(ioGrid.CountSelectedRows(), 2);
			// The list box's own changes are no change by code: the next pass reads nothing.
			const int64_t loaded = ioGrid.GetLoadedRowCount();
			bool redrawn = false;
			EXPECT_FALSE(ioGrid.SynchronizeWithData(redrawn, 0));

			// Code puts the record of row 10 in the set: the next pass shows it highlighted
			// without reading any row again.
			ioGrid.SelectRows(1, 3, kGridRowReplace, false);
			ASSERT_EQ(AddOrRemoveRecordInNamedSet(inContext, VString("Picked"), 1, ioTable.GetRecordNumberAt(9), true), 0);
			EXPECT_FALSE(ioGrid.IsRowSelected(10)) << "the window's flags wait for the refresh pass";
			EXPECT_TRUE(ioGrid.SynchronizeWithData(redrawn, 0));
			EXPECT_TRUE(ioGrid.IsRowSelected(10));
			EXPECT_TRUE(ioGrid.IsRowSelected(2));
			EXPECT_FALSE(ioGrid.IsRowSelected(4));
			EXPECT_EQ(ioGrid.GetLoadedRowCount(), loaded);
			// Rows outside the window ask the set; the flags follow the window as it moves.
			ASSERT_EQ(AddOrRemoveRecordInNamedSet(inContext, VString("Picked"), 1, ioTable.GetRecordNumberAt(504), true), 0);
			EXPECT_TRUE(ioGrid.IsRowSelected(505));
			ScrollToRow(ioGrid, 500);
			int32_t setFirst = -1;
			EXPECT_EQ(ioGrid.GetSetWindow(setFirst), 22);
			EXPECT_EQ(setFirst, Window(ioGrid).first);
			EXPECT_TRUE(ioGrid.IsRowSelected(505));
			EXPECT_FALSE(ioGrid.IsRowSelected(506));

			// Every row removed at once empties the set.
			ioGrid.SelectRows(1, kRecords, kGridRowRemove, false);
			EXPECT_EQ(SetRecords(inContext, "Picked"), "");
			// Every row, then a query in a method: the set is emptied, the query's records shown.
			ioGrid.SelectRowForLanguage(0);
			EXPECT_EQ(ioGrid.CountSelectedRows(), kRecords);
			ioTable.ReduceSelection(5);
			Refresh(ioGrid);
			EXPECT_EQ(ioGrid.GetRowCount(), 5);
			EXPECT_EQ(SetRecords(inContext, "Picked"), "");
			EXPECT_EQ(ioGrid.CountSelectedRows(), 0);
			EXPECT_FALSE(ioGrid.IsRowSelected(1));
		},
		{}, FormWithHighlightSet());
}

TEST_F(RecordListBox, TheStateQueryShowsTheWindowItsTextsAndTheHighlightedRows)
{
	RunWithListBox(
		[&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
			ASSERT_TRUE(ioTable.GoToSelectedRecord(3, 2));
			Refresh(ioGrid);
			ScrollToRow(ioGrid, 101);
			ioGrid.SelectRows(100, 3, kGridRowReplace, false);
			ioGrid.SelectRows(500, 1, kGridRowAdd, false);
			VRefPtr<VJSONObject> state(DescribeListBoxState(ioGrid, false), false);
			const VJSONValue records = state->GetProperty(VString("records"));
			ASSERT_TRUE(records.IsObject());
			const VJSONObject& shown = *records.GetObject();
			const auto text = [&](const char* inName) {
				VString value;
				(void)shown.GetPropertyAsString(VString(inName), value);
				return value.ToUTF8();
			};
			const auto numbers = [&](const char* inName) {
				std::vector<double> out;
				const VJSONValue value = shown.GetProperty(VString(inName));
				if (value.IsArray())
					for (size_t i = 0; i < value.GetArray()->GetCount(); ++i)
						out.push_back((*value.GetArray())[i].GetNumber());
				return out;
			};
			EXPECT_EQ(text("source"), "currentSelection");
			EXPECT_EQ(text("highlightSet"), "Picked");
			EXPECT_EQ(numbers("window"), (std::vector<double>{ 95, 116 }));
			// Each window row's texts, column by column, as SQLite has them in record order.
			const VJSONValue cached = shown.GetProperty(VString("cached"));
			ASSERT_TRUE(cached.IsArray());
			ASSERT_EQ(cached.GetArray()->GetCount(), 22u);
			std::string names, twice;
			for (size_t i = 0; i < cached.GetArray()->GetCount(); ++i) {
				const VJSONArray* row = (*cached.GetArray())[i].GetArray();
				ASSERT_TRUE(row && row->GetCount() == 3);
				VString name, doubled;
				(*row)[0].GetString(name);
				(*row)[2].GetString(doubled);
				names += name.ToUTF8() + "\n";
				twice += doubled.ToUTF8() + "\n";
			}
			EXPECT_EQ(names, NamesInRecordOrder(95, 22));
			EXPECT_EQ(twice, SQL("SELECT f3 * 2 FROM t1 ORDER BY rec LIMIT 22 OFFSET 95;"));
			// The window's highlighted rows; the count has the one past it too.
			EXPECT_EQ(numbers("highlighted"), (std::vector<double>{ 100, 101, 102 }));
			EXPECT_EQ(shown.GetProperty(VString("highlightedCount")).GetNumber(), 4);
			EXPECT_EQ(shown.GetProperty(VString("currentPosition")).GetNumber(), 3);
		},
		{}, FormWithHighlightSet());
}

TEST_F(RecordListBox, TheHighlightSetFollowsTheSourceGiven)
{
	RunWithListBox(
		[&](VDBLanguageContext* inContext, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
			Refresh(ioGrid);
			// A named selection of the records 100 to 109 in reverse order: its rows are those.
			ioTable.ReduceSelection(0);
			for (sLONG record = 109; record >= 100; --record)
				ASSERT_TRUE(ioTable.AddRecordToSelection(record));
			ASSERT_EQ(ioTable.GetRecordNumberAt(0), 109);
			ASSERT_EQ(CopyNamedSelection(inContext, VString("Chosen"), 1), 0);
			ioTable.SelectAllRecords(0);
			// Code filled the set before the source changed: the new source shows it.
			ASSERT_EQ(AddOrRemoveRecordInNamedSet(inContext, VString("Picked"), 1, 105, true), 0);
			ioGrid.SetTableSource(1, 1, VString("Chosen"), VString("Picked"));
			Refresh(ioGrid);
			ASSERT_EQ(ioGrid.GetRowCount(), 10);
			EXPECT_TRUE(ioGrid.IsRowSelected(5));
			EXPECT_EQ(ioGrid.CountSelectedRows(), 1);
			ioGrid.SelectRows(2, 2, kGridRowReplace, false);
			EXPECT_EQ(SetRecords(inContext, "Picked"), "107\n108\n");
			ioGrid.SelectRows(10, 1, kGridRowAdd, false);
			EXPECT_EQ(SetRecords(inContext, "Picked"), "100\n107\n108\n");

			// A source of another table: the set of the table before goes.
			ASSERT_EQ(CreateEmptyNamedSet(inContext, VString("Towns picked"), 1), 0);
			ioGrid.SetTableSource(0, 2, VString(), VString("Towns picked"));
			EXPECT_EQ(SetRecords(inContext, "Towns picked"), "none");
			EXPECT_EQ(SetRecords(inContext, "Picked"), "100\n107\n108\n") << "a set not named by the source stays";
		},
		{}, FormWithHighlightSet());
}

namespace {

std::string CellText(const VFormGrid_Field& inGrid, int32_t inColumn, int32_t inRow)
{
	std::unique_ptr<VGridCellValue> cell(inGrid.GetGridView()->GetGridColumn(inColumn)->GetData()->GetCellValue(inRow, 0));
	VString text;
	cell->GetText(text);
	return text.ToUTF8();
}

} // namespace

TEST_F(RecordListBox, AFieldCellIsWrittenThroughItsRecordUnlessAnotherProcessHoldsIt)
{
	// A refusal shows the record-in-use message; the main loop dismisses it with Escape.
	int messages = 0;
	VWindow* shown = nullptr;
	auto dismiss = [&messages, &shown] {
		VWindow* front = VWindowMgr::Get().GetFrontWindow();
		if (!front || !front->IsVisible()) {
			shown = nullptr;
			return;
		}
		if (front == shown)
			return;
		shown = front;
		++messages;
		uint32_t key = 0, modifiers = 0;
		ASSERT_TRUE(FindKeyOfName("Escape", key, modifiers));
		VWindowMgr::Get().InjectKey(key, modifiers, true);
		VWindowMgr::Get().InjectKey(key, modifiers, false);
	};
	RunWithListBox([&](VDBLanguageContext* inContext, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		Refresh(ioGrid);
		ASSERT_TRUE(ioTable.GoToSelectedRecord(1, 2));
		const int32_t current = ioTable.GetCurrentRecordNumber();
		const std::string ageOf = "SELECT f3 FROM t1 WHERE rec = ";
		// Age of row 5 entered as 42: in the data file, in the window (the expression column
		// computed again), and the table's current record kept.
		const int32_t fifth = ioTable.GetRecordNumberAt(4);
		EXPECT_TRUE(ioGrid.SetCellValue(2, 5, VGridCellValue(VLong(42))));
		EXPECT_EQ(SQL(ageOf + std::to_string(fifth) + ";"), "42\n");
		EXPECT_EQ(CellText(ioGrid, 2, 5), "42");
		EXPECT_EQ(CellText(ioGrid, 3, 5), "84");
		EXPECT_EQ(ioTable.GetCurrentRecordNumber(), current);
		EXPECT_EQ(ioTable.GetPositionInSelection(), 1);
		// The current record's row is written in place and stays current.
		EXPECT_TRUE(ioGrid.SetCellValue(2, 2, VGridCellValue(VLong(7))));
		EXPECT_EQ(SQL(ageOf + std::to_string(current) + ";"), "7\n");
		EXPECT_EQ(ioTable.GetCurrentRecordNumber(), current);
		// An expression column takes no entry.
		EXPECT_FALSE(ioGrid.SetCellValue(3, 5, VGridCellValue(VLong(1))));
		EXPECT_FALSE(ioGrid.LoadRowForEdit(3, 5, false));

		// The entry of a row loads its record for writing; the row already loaded is kept.
		ASSERT_TRUE(ioGrid.LoadRowForEdit(2, 5, true));
		EXPECT_EQ(ioGrid.GetEditedRow(), 4);
		EXPECT_EQ(ioTable.GetCurrentRecordNumber(), fifth);
		EXPECT_FALSE(ioTable.IsCurrentRecordLocked());
		EXPECT_TRUE(ioGrid.EnsureEditRow(2, 5));
		ioGrid.ReleaseEditRow(5, false);
		EXPECT_EQ(ioGrid.GetEditedRow(), -1);
		EXPECT_FALSE(ioTable.HasCurrentRecord()) << "the record and its lock are given back";

		// Another process holds row 6's record for writing.
		const int32_t sixth = ioTable.GetRecordNumberAt(5);
		const std::string before = SQL(ageOf + std::to_string(sixth) + ";");
		VRefPtr<VDBBaseContext> other(NewProcessBaseContext(inContext->GetDatabase(), nullptr), false);
		ASSERT_TRUE(other);
		VDBTableContext* holder = other->GetTableContextByNumber(1, true);
		ASSERT_TRUE(holder && holder->GoToRecord(sixth, 0));
		ASSERT_FALSE(holder->IsCurrentRecordLocked());
		ASSERT_TRUE(ioTable.GoToSelectedRecord(1, 2));
		EXPECT_FALSE(ioGrid.SetCellValue(2, 6, VGridCellValue(VLong(99))));
		EXPECT_EQ(SQL(ageOf + std::to_string(sixth) + ";"), before);
		EXPECT_EQ(ioTable.GetCurrentRecordNumber(), current);
		// An entry there is refused, the record given back, the table's record kept.
		EXPECT_FALSE(ioGrid.LoadRowForEdit(2, 6, true));
		EXPECT_EQ(ioGrid.GetEditedRow(), -1);
		EXPECT_EQ(ioTable.GetCurrentRecordNumber(), current);
		EXPECT_EQ(ioTable.GetPositionInSelection(), 1);
		EXPECT_FALSE(ioTable.IsCurrentRecordLocked());
		// Once the holder is gone the same entry is taken.
		(void)holder->UnloadCurrentRecord(false);
		EXPECT_TRUE(ioGrid.SetCellValue(2, 6, VGridCellValue(VLong(99))));
		EXPECT_EQ(SQL(ageOf + std::to_string(sixth) + ";"), "99\n");
	}, {}, kForm, dismiss);
	EXPECT_GE(messages, 1) << "a refusal shows the record-in-use message";
}

TEST_F(RecordListBox, FootersAreComputedOverTheRecordsShown)
{
	// Footers shown under as many rows as before.
	std::string form = kForm;
	const std::string footers = R"("showFooters": false)";
	form.replace(form.find(footers), footers.size(), R"("showFooters": true)");
	const std::string height = R"("height": 200)";
	form.replace(form.find(height), height.size(), R"("height": 220)");
	RunWithListBox(
		[&](VDBLanguageContext* inContext, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
			VGridFooter* footer = ioGrid.GetGridView()->GetGridFooter(2);
			VDataSource* variable = footer->GetVariable()->GetSource();
			ASSERT_TRUE(variable);
			const auto footerText = [&] {
				double value = 0;
				EXPECT_EQ(variable->GetReal(value), 0);
				std::ostringstream text;
				text << value << "\n";
				return text.str();
			};
			struct Case {
				int32_t fCalculation;
				const char* fSQL;
			};
			const Case cases[] = { { 1, "SUM(f3)" }, { 2, "AVG(f3)" }, { 3, "MAX(f3)" }, { 4, "MIN(f3)" }, { 8, "COUNT(*)" } };
			const auto sqlValue = [&](const char* inAggregate, const std::string& inWhere) {
				const std::string text = SQL(std::string("SELECT ") + inAggregate + " FROM t1" + inWhere + ";");
				std::ostringstream value;
				value << std::stod(text) << "\n";
				return value.str();
			};
			for (const Case& c : cases) {
				ASSERT_EQ(footer->SetFooterContent(c.fCalculation, false), 0);
				ioGrid.RefreshRows();
				Refresh(ioGrid);
				EXPECT_EQ(footerText(), sqlValue(c.fSQL, "")) << c.fSQL;
			}
			// A query kept 400 records: the next pass computes over them.
			ioTable.ReduceSelection(400);
			Refresh(ioGrid);
			EXPECT_EQ(footerText(), sqlValue("COUNT(*)", " WHERE rec < 400"));
			ASSERT_EQ(footer->SetFooterContent(1, false), 0);
			EXPECT_TRUE(ioGrid.ComputeFooter(2));
			EXPECT_EQ(footerText(), sqlValue("SUM(f3)", " WHERE rec < 400"));
			// A written cell counts at the next pass.
			const std::string sumBefore = footerText();
			ASSERT_TRUE(ioGrid.SetCellValue(2, 1, VGridCellValue(VLong(1000))));
			Refresh(ioGrid);
			EXPECT_NE(footerText(), sumBefore);
			EXPECT_EQ(footerText(), sqlValue("SUM(f3)", " WHERE rec < 400"));
			// A calculation the engine does not make keeps the variable's value.
			ASSERT_EQ(footer->SetFooterContent(6, false), 0);
			ASSERT_EQ(variable->SetReal(7.5), 0);
			EXPECT_TRUE(ioGrid.ComputeFooter(2));
			EXPECT_EQ(footerText(), "7.5\n");
			// An expression column has no footer of the engine; no records clear the variable.
			footer = ioGrid.GetGridView()->GetGridFooter(3);
			ASSERT_EQ(footer->SetFooterContent(1, false), 0);
			EXPECT_FALSE(ioGrid.ComputeFooter(3));
			EXPECT_FALSE(ioGrid.ComputeFooter(1)) << "no calculation";
			ioGrid.GetGridView()->GetGridFooter(2)->SetFooterContent(8, false);
			ioTable.ReduceSelection(0);
			Refresh(ioGrid);
			EXPECT_EQ(footerText(), "0\n");
			(void)inContext;
		},
		{}, form);
}

TEST_F(RecordListBox, TheDescriptionNamesTheSource)
{
	RunWithListBox(
		[&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
			struct Case {
				int32_t fKind;
				int32_t fTable;
				const char* fSelection;
				const char* fType;
				const char* fTableName;
			};
			for (const Case& c : { Case{ 0, 1, "", "currentSelection", "People" }, Case{ 1, 1, "Chosen", "namedSelection", "People" }, Case{ 0, 2, "", "currentSelection", "Towns" } }) {
				ioGrid.SetTableSource(c.fKind, c.fTable, VString(c.fSelection), VString("Picked"));
				VRefPtr<VJSONObject> json(new VJSONObject, false);
				ioGrid.GetDescriptionJSON(*json);
				const auto text = [&](const char* inName) {
					VString value;
					(void)json->GetPropertyAsString(VString(inName), value);
					return value.ToUTF8();
				};
				EXPECT_EQ(text("listboxType"), c.fType);
				EXPECT_EQ(text("selectionName"), c.fSelection);
				EXPECT_EQ(text("highlightSet"), "Picked");
				EXPECT_EQ(text("table"), c.fTableName);
				EXPECT_EQ(text("showFooters"), "") << "the list box's own properties are written as booleans";
				EXPECT_TRUE(json->GetProperty(VString("showFooters")).IsBool());
			}
		},
		{}, FormWithHighlightSet());
}

TEST_F(RecordListBox, EachColumnNamesItsDataAsWritten)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
		const char* const texts[] = { "[People]Name", "[People]Age", "[People]Age*2" };
		// As the form made them, then once made again in the form's language.
		for (const bool loaded : { false, true }) {
			if (loaded)
				Refresh(ioGrid);
			ASSERT_EQ(ioGrid.IsLoadingFinished(), loaded);
			for (int32_t column = 1; column <= 3; ++column) {
				VString name;
				ioGrid.GetGridView()->GetGridColumn(column)->GetData()->GetDataName(name);
				EXPECT_EQ(name.ToUTF8(), texts[column - 1]) << column << (loaded ? " loaded" : "");
			}
		}
	});
}

TEST_F(RecordListBox, RowStylesComeFromTheSourcesThenTheMetaInformation)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
		VGridView* grid = ioGrid.GetGridView();
		const auto source = [](const char* inText) {
			VGridData* data = MakeGridDataFromText(VString(inText), false);
			EXPECT_TRUE(data) << inText;
			return VRefPtr<VGridData>(data, false);
		};
		grid->GetGridColumn(2)->GetStyleSources().Set(kGridStyleFontColor, source("[People]Age").Get());
		grid->GetGridColumn(3)->GetStyleSources().Set(kGridStyleFontColor, source("-255").Get());
		grid->GetStyleSources().Set(kGridStyleFontColor, source("[People]Age+1000").Get());
		grid->GetStyleSources().Set(3, source(R"(json_text_to_value("{\"fill\":\"transparent\",\"fontWeight\":\"bold\",\"cell\":{\"cName\":{\"fontStyle\":\"italic\"}}}"))").Get());
		Refresh(ioGrid);
		ScrollToRow(ioGrid, 101);
		const int32_t transparent = -16;
		for (const int32_t row : { 96, 101, 116 }) {
			const int32_t age = std::stoi(SQL("SELECT f3 FROM t1 WHERE rec = " + std::to_string(ioTable.GetRecordNumberAt(row - 1)) + ";"));
			struct Case {
				int32_t fKind, fColumn, fStyle;
			};
			const Case cases[] = {
				{ kGridStyleFontColor, 2, age }, // the column's source
				{ kGridStyleFontColor, 1, age + 1000 }, // the list box's, for a column without one
				{ kGridStyleFontColor, 3, age + 1000 }, // past a column value of no style
				{ kGridStyleBackColor, 1, transparent }, // the meta information's row
				{ kGridStyleBackColor, 3, transparent },
				{ kGridStyleFontFace, 1, 1 | 2 }, // bold for the row, italic for its cell
				{ kGridStyleFontFace, 2, 1 },
			};
			for (const Case& c : cases)
				EXPECT_EQ(ioGrid.GetCellStyle(c.fKind, row, c.fColumn), c.fStyle) << row << " " << c.fKind << " " << c.fColumn;
		}
		// Rows outside the window have no values yet, hence no style.
		EXPECT_EQ(ioGrid.GetCellStyle(kGridStyleFontFace, 2, 1), kGridNoStyle);
	});
}

TEST_F(RecordListBox, OnlyRowsOfTheWindowAreDrawn)
{
	RunWithListBox([&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
		const auto drawnTexts = [&] {
			VRecordingGraphicContext context;
			ioGrid.GetGridView()->Draw(context);
			std::vector<std::string> texts;
			for (const VDrawCall& call : context.GetCalls())
				if (call.fOperation == "DrawText")
					texts.push_back(call.fText);
			return texts;
		};
		Refresh(ioGrid);
		const std::vector<std::string> loaded = drawnTexts();
		// The rows the view shows whole, three columns each, the first row's name first.
		ASSERT_EQ(loaded.size(), 30u);
		EXPECT_EQ(loaded[0] + "\n", NamesInRecordOrder(0, 1));
		// Another source drops the window: until the next pass loads it, no row is drawn rather
		// than values of rows that are not known.
		ioGrid.SetTableSource(0, 1, VString(), VString("Other"));
		EXPECT_TRUE(drawnTexts().empty());
		Refresh(ioGrid);
		EXPECT_EQ(drawnTexts(), loaded);
	});
}

namespace {

const char* const kCollectionForm = R"({"pages": [{"objects": {
	"people": {"type": "listbox", "listboxType": "collection", "dataSource": "shown", "currentItemSource": "item",
		"currentItemPositionSource": "position", "selectedItemsSource": "picked", "metaSource": "this_object_get.look", "left": 0, "top": 0, "width": 300, "height": 200,
		"rowHeight": "20px", "showHeaders": false, "showFooters": false, "scrollbarHorizontal": "hidden",
		"columns": [{"name": "cName", "width": 100, "dataSource": "this_object_get.name", "header": {"name": "hName"}},
			{"name": "cAge", "width": 60, "dataSource": "this_object_get.age*2", "header": {"name": "hAge"}},
			{"name": "cValue", "width": 60, "dataSource": "this_object_get.value", "header": {"name": "hValue"}}]}}}]})";

// A collection of objects {name, age} or of plain numbers.
VRefPtr<VJSONArray> MakeCollection(int32_t inCount, bool inObjects)
{
	VRefPtr<VJSONArray> collection(new VJSONArray, false);
	for (int32_t i = 0; i < inCount; ++i) {
		if (!inObjects) {
			collection->Push(VJSONValue(sLONG(100 + i)));
			continue;
		}
		VRefPtr<VJSONObject> person(new VJSONObject, false);
		person->SetPropertyAsString(VString("name"), VString(("n" + std::to_string(i)).c_str()));
		if (i == 5) {
			VRefPtr<VJSONObject> look(new VJSONObject, false);
			look->SetPropertyAsString(VString("fontWeight"), VString("bold"));
			person->SetProperty(VString("look"), VJSONValue(look.Get()));
		}
		person->SetProperty(VString("age"), VJSONValue(sLONG(i)));
		collection->Push(VJSONValue(person.Get()));
	}
	return collection;
}

} // namespace

TEST_F(RecordListBox, ACollectionsElementsAreItsRows)
{
	RunWithListBox(
		[&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
			ASSERT_TRUE(ioGrid.IsCollectionList());
			const auto variable = [&](const char* inName) { return VRefPtr<VDataSource>(ioGrid.MakeVariableSource(1, VString(inName)), false); };
			ASSERT_EQ(variable("shown")->SetCollection(MakeCollection(30, true).Get()), 0);
			Refresh(ioGrid);
			EXPECT_EQ(ioGrid.GetRowCount(), 30);
			EXPECT_EQ(Window(ioGrid), std::make_pair(0, 21));
			std::string names, twice;
			for (int32_t i = 0; i < 22; ++i) {
				names += "n" + std::to_string(i) + "\n";
				twice += std::to_string(2 * i) + "\n";
			}
			EXPECT_EQ(WindowText(ioGrid, 1), names);
			EXPECT_EQ(WindowText(ioGrid, 2), twice);
			VRefPtr<VJSONObject> json(new VJSONObject, false);
			ioGrid.GetDescriptionJSON(*json);
			const auto property = [&](const char* inName) {
				VString text;
				(void)json->GetPropertyAsString(VString(inName), text);
				return text.ToUTF8();
			};
			EXPECT_EQ(property("listboxType"), "collection");
			EXPECT_EQ(property("dataSource"), "shown");
			EXPECT_EQ(property("currentItemSource"), "item");
			EXPECT_EQ(property("currentItemPositionSource"), "position");
			EXPECT_EQ(property("selectedItemsSource"), "picked");
			EXPECT_EQ(property("metaSource"), "this_object_get.look");
			// Each element's "look" is its row's meta information: only n5's row is bold.
			for (const int32_t row : { 5, 6, 7 })
				EXPECT_EQ(ioGrid.GetCellStyle(kGridStyleFontFace, row, 1), row == 6 ? 1 : kGridNoStyle) << row;

			// A click makes the row's element the current item, at its 1-based position.
			ioGrid.SetCurrentCell(1, 4, true);
			EXPECT_EQ(ioGrid.GetCurrentPosition(), 3);
			int32_t position = 0;
			EXPECT_EQ(variable("position")->GetLong(position), 0);
			EXPECT_EQ(position, 4);
			VJSONValue item;
			EXPECT_EQ(variable("item")->GetJSONValue(item), 0);
			ASSERT_TRUE(item.GetObject());
			VString name;
			(void)item.GetObject()->GetPropertyAsString(VString("name"), name);
			EXPECT_EQ(name.ToUTF8(), "n3");
			// No row: no current item, position 0.
			ioGrid.SetCurrentRow(0, false);
			EXPECT_EQ(ioGrid.GetCurrentItemRow(), -1);
			EXPECT_EQ(variable("position")->GetLong(position), 0);
			EXPECT_EQ(position, 0);
			EXPECT_EQ(variable("item")->GetJSONValue(item), 0);
			EXPECT_TRUE(item.IsNull());
			ioGrid.SetCurrentCell(1, 4, true);
			EXPECT_EQ(ioGrid.GetCurrentItemRow(), 3);
			// Highlighted rows are the selected items, published in order.
			ioGrid.SelectRows(2, 3, kGridRowReplace, false);
			ioGrid.SelectRows(10, 1, kGridRowAdd, false);
			const auto picked = [&] {
				VJSONArray* array = nullptr;
				std::string text;
				if (variable("picked")->GetCollection(array) != 0 || !array)
					return std::string("none");
				for (VSize i = 0; i < array->GetCount(); ++i) {
					VString value;
					if (VJSONObject* object = array->GetNth(i).GetObject())
						(void)object->GetPropertyAsString(VString("name"), value);
					text += value.ToUTF8() + " ";
				}
				array->Release();
				return text;
			};
			EXPECT_EQ(picked(), "n1 n2 n3 n9 ");
			EXPECT_EQ(ioGrid.CountSelectedRows(), 4);
			EXPECT_TRUE(ioGrid.IsRowSelected(10));

			// Another collection, of numbers: each is This's "value"; nothing is highlighted or
			// current any more.
			ASSERT_EQ(variable("shown")->SetCollection(MakeCollection(3, false).Get()), 0);
			Refresh(ioGrid);
			EXPECT_EQ(ioGrid.GetRowCount(), 3);
			EXPECT_EQ(WindowText(ioGrid, 3), "100\n101\n102\n");
			EXPECT_EQ(ioGrid.CountSelectedRows(), 0);
			EXPECT_EQ(picked(), "");
			EXPECT_EQ(ioGrid.GetCurrentItemRow(), -1);
			EXPECT_EQ(variable("position")->GetLong(position), 0);
			EXPECT_EQ(position, 0);
		},
		{}, kCollectionForm);
}

TEST_F(RecordListBox, ACollectionSortsByThePropertiesItsColumnsRead)
{
	RunWithListBox(
		[&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
			VRefPtr<VDataSource> shown(ioGrid.MakeVariableSource(1, VString("shown")), false);
			// Values 0, 3, 6, ... 27 taken modulo 10: 0 3 6 9 2 5 8 1 4 7.
			VRefPtr<VJSONArray> people = MakeCollection(10, true);
			for (VSize i = 0; i < people->GetCount(); ++i)
				people->GetNth(i).GetObject()->SetProperty(VString("value"), VJSONValue(sLONG((3 * i) % 10)));
			ASSERT_EQ(shown->SetCollection(people.Get()), 0);
			Refresh(ioGrid);
			ioGrid.SelectRows(2, 1, kGridRowReplace, false); // n1, value 3
			EXPECT_FALSE(ioGrid.SortByColumns({ { 2, 1 } })) << "no column reads a property";
			struct Case {
				int32_t fDirection;
				const char* fNames;
			};
			for (const Case& c : { Case{ 1, "n0\nn7\nn4\nn1\nn8\nn5\nn2\nn9\nn6\nn3\n" }, Case{ 2, "n3\nn6\nn9\nn2\nn5\nn8\nn1\nn4\nn7\nn0\n" } }) {
				// The age column computes with a property, it reads none: no key.
				ASSERT_TRUE(ioGrid.SortByColumns({ { 2, c.fDirection }, { 3, c.fDirection } })) << c.fDirection;
				Refresh(ioGrid);
				EXPECT_EQ(WindowText(ioGrid, 1), c.fNames) << c.fDirection;
				EXPECT_EQ(ioGrid.CountSelectedRows(), 1);
				const std::string names = c.fNames;
				const int32_t row = int32_t(std::count(names.begin(), names.begin() + int32_t(names.find("n1\n")), '\n')) + 1;
				EXPECT_TRUE(ioGrid.IsRowSelected(row)) << "n1 stays highlighted at its new row " << row;
			}
			// Numbers have no property to sort by: they keep their order.
			ASSERT_EQ(shown->SetCollection(MakeCollection(3, false).Get()), 0);
			Refresh(ioGrid);
			ASSERT_TRUE(ioGrid.SortByColumns({ { 1, 2 } }));
			Refresh(ioGrid);
			EXPECT_EQ(WindowText(ioGrid, 3), "100\n101\n102\n");
		},
		{}, kCollectionForm);
}

TEST_F(RecordListBox, HighlightedRecordsAreDeletedButThoseAnotherProcessHolds)
{
	std::vector<std::pair<sLONG, sLONG>> alerts; // list and item
	const AlertSink previous = SetAlertSink([&](const AlertRecord& inRecord) { alerts.emplace_back(inRecord.fList, inRecord.fItem); });
	RunWithListBox(
		[&](VDBLanguageContext* inContext, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
			Refresh(ioGrid);
			EXPECT_FALSE(ioGrid.DeleteSelectedRecords(false)) << "nothing highlighted";
			const auto recordAt = [&](int32_t inRow) { return std::to_string(ioTable.GetRecordNumberAt(inRow - 1)); };
			const std::string third = recordAt(3), fourth = recordAt(4), fifth = recordAt(5);
			ioGrid.SelectRows(3, 3, kGridRowReplace, false);
			ASSERT_TRUE(ioGrid.DeleteSelectedRecords(false));
			EXPECT_TRUE(alerts.empty());
			EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), std::to_string(kRecords - 3) + "\n");
			EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE rec IN (" + third + "," + fourth + "," + fifth + ");"), "0\n");
			EXPECT_EQ(SetRecords(inContext, "Picked"), "");
			Refresh(ioGrid);
			EXPECT_EQ(ioGrid.GetRowCount(), kRecords - 3);
			EXPECT_EQ(ioGrid.CountSelectedRows(), 0);
			EXPECT_EQ(recordAt(3), SQL("SELECT rec FROM t1 ORDER BY rec LIMIT 1 OFFSET 2;").substr(0, recordAt(3).size()));

			// Another process holds the second of two highlighted records: it stays, alone in the
			// set, with the alert; the first is deleted.
			const std::string first = recordAt(1), second = recordAt(2);
			VRefPtr<VDBBaseContext> other(NewProcessBaseContext(inContext->GetDatabase(), nullptr), false);
			ASSERT_TRUE(other);
			VDBTableContext* holder = other->GetTableContextByNumber(1, true);
			ASSERT_TRUE(holder && holder->GoToRecord(std::stoi(second), 0));
			ioGrid.SelectRows(1, 2, kGridRowReplace, false);
			ASSERT_TRUE(ioGrid.DeleteSelectedRecords(false));
			EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE rec = " + first + ";"), "0\n");
			EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE rec = " + second + ";"), "1\n");
			EXPECT_EQ(SetRecords(inContext, "Picked"), second + "\n");
			(void)holder->UnloadCurrentRecord(false);
		},
		{}, FormWithHighlightSet());
	(void)SetAlertSink(previous);
	// Two records were highlighted, one is left: the alert of several.
	EXPECT_EQ(alerts, (std::vector<std::pair<sLONG, sLONG>>{ { 154, 1 } }));
}

TEST_F(RecordListBox, SubrecordActionsOpenTheCurrentRecordOrDoNothing)
{
	std::string form = kForm;
	const std::string listed = R"("events": ["onDisplayDetail"])";
	form.replace(form.find(listed), listed.size(), R"("events": ["onDisplayDetail", "onOpenDetail", "onCloseDetail"])");
	std::vector<int32_t> events;
	RunWithListBox(
		[&](VDBLanguageContext* inContext, VDBTableContext& ioTable, VFormGrid_Field& ioGrid) {
			Refresh(ioGrid);
			EXPECT_FALSE(ioGrid.HandleSubrecordAction(VString("selectAll")));
			EXPECT_FALSE(ioGrid.RunDoubleClickAction()) << "no double-click action named";
			// No current record: edit and display do nothing, yet the action is taken.
			ioTable.UnloadCurrentRecord(false);
			ASSERT_LT(ioGrid.GetCurrentPosition(), 0);
			ioGrid.SetOpenEditable(true);
			EXPECT_TRUE(ioGrid.HandleSubrecordAction(VString("displaySubrecord")));
			EXPECT_TRUE(ioGrid.IsOpenEditable());
			EXPECT_TRUE(events.empty());
			EXPECT_TRUE(ioGrid.HandleSubrecordAction(VString("deleteSubrecord"))) << "nothing highlighted, still taken";
			EXPECT_EQ(SQL("SELECT count(*) FROM t1;"), std::to_string(kRecords) + "\n");

			// Row 6 current: display opens its record read-only. The detail form cannot show
			// here (no window), and the list is told before and after.
			ASSERT_TRUE(ioTable.GoToSelectedRecord(5, 2));
			ioGrid.SetDoubleClickActionName(VString("displaySubrecord"));
			EXPECT_TRUE(ioGrid.RunDoubleClickAction());
			EXPECT_FALSE(ioGrid.IsOpenEditable());
			EXPECT_EQ(ioTable.GetCurrentRecordNumber(), ioTable.GetRecordNumberAt(5));
			EXPECT_EQ(events, (std::vector<int32_t>{ kFormEventOpenDetail, kFormEventCloseDetail }));
			EXPECT_TRUE(ioGrid.HandleSubrecordAction(VString("editSubrecord")));
			EXPECT_TRUE(ioGrid.IsOpenEditable());
			// The list of records answers for the table source.
			EXPECT_EQ(ioGrid.GetTableContext(), &ioTable);
			EXPECT_EQ(ioGrid.GetSubformObject(), nullptr);
			EXPECT_TRUE(ioGrid.LoadRowRecord(9, false, false));
			EXPECT_EQ(ioTable.GetCurrentRecordNumber(), ioTable.GetRecordNumberAt(9));
			EXPECT_FALSE(ioGrid.DeleteRowRecord(-1));
			const std::string tenth = std::to_string(ioTable.GetRecordNumberAt(9));
			EXPECT_TRUE(ioGrid.DeleteRowRecord(9));
			EXPECT_EQ(SQL("SELECT count(*) FROM t1 WHERE rec = " + tenth + ";"), "0\n");
			EXPECT_EQ(inContext->PeekOwnErrorCode(), 0) << "the deletion leaves no error to the method";
		},
		[&](saisierec& ioEntry, VFormGrid_Field&) {
			ioEntry.SetEventListener([&](const FormEventLogEntry& inEntry) {
				if (inEntry.fEvent == kFormEventOpenDetail || inEntry.fEvent == kFormEventCloseDetail)
					events.push_back(inEntry.fEvent);
			});
		},
		form);
}

TEST_F(RecordListBox, AMouseEventOnACollectionRowCarriesItsElement)
{
	RunWithListBox(
		[&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
			VRefPtr<VDataSource> shown(ioGrid.MakeVariableSource(1, VString("shown")), false);
			ASSERT_EQ(shown->SetCollection(MakeCollection(5, true).Get()), 0);
			Refresh(ioGrid);
			struct Case {
				int32_t fY;
				int32_t fRow;
				const char* fName; // of the element; null for none
			};
			for (const Case& c : { Case{ 3 * kRowHeight + 5, 4, "n3" }, Case{ 5, 1, "n0" }, Case{ 7 * kRowHeight + 5, 0, nullptr } }) {
				VRefPtr<VJSONObject> info(new VJSONObject, false);
				ioGrid.FillEventInfo(30, c.fY, *info);
				sLONG row = -1;
				(void)info->GetPropertyAsLong(VString("row"), row);
				EXPECT_EQ(row, c.fRow) << c.fY;
				const VJSONValue element = info->GetProperty(VString("element"));
				if (!c.fName) {
					EXPECT_TRUE(element.IsUndefined()) << "below the last row there is no element";
					continue;
				}
				ASSERT_TRUE(element.GetObject()) << c.fY;
				VString name;
				(void)element.GetObject()->GetPropertyAsString(VString("name"), name);
				EXPECT_EQ(name.ToUTF8(), c.fName);
			}
		},
		{}, kCollectionForm);
}

TEST_F(RecordListBox, SubrecordActionsAreEnabledWhileTheListBoxHasTheFocus)
{
	saisierec* form = nullptr;
	RunWithListBox(
		[&](VDBLanguageContext*, VDBTableContext&, VFormGrid_Field& ioGrid) {
			Refresh(ioGrid);
			const char* const kActions[] = { "addSubrecord", "editSubrecord", "displaySubrecord", "deleteSubrecord" };
			// Each action's enabled state, a letter each (1 or 0, - when not answered).
			const auto states = [&] {
				VQzActionUIStateCollection collection;
				for (const char* action : kActions)
					(void)collection.AddAction(VString(action));
				ioGrid.UpdateActionStates(collection);
				std::string text;
				for (const char* action : kActions) {
					const auto found = collection.Find(VString(action));
					text += found == collection.end() ? '?' : (found->GetUIState().IsUndetermined() ? '-' : (found->GetUIState().IsEnabled() ? '1' : '0'));
				}
				return text;
			};
			EXPECT_EQ(states(), "----") << "without the focus the list box answers nothing";
			ASSERT_TRUE(form->GotoObject(&ioGrid));
			ASSERT_TRUE(ioGrid.HasFocus());
			EXPECT_EQ(states(), "1000");
			ioGrid.SelectRows(2, 1, kGridRowReplace, false);
			EXPECT_EQ(states(), "1111");
		},
		[&](saisierec& ioEntry, VFormGrid_Field&) { form = &ioEntry; }, FormWithHighlightSet());
}
