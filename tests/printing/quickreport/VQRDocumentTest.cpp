// The quick report document: columns, sort entries and break rows kept consistent, cells'
// break texts expanded, formats and fonts.

#include "printing/quickreport/VQRDocument.h"
#include "QRFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds small reports over a test database and checks how the document keeps its columns, sort
// entries and break rows in step. Most tests start from this fixture: it fills the database, makes
// table 1 the master table, and lets a test insert columns by source text. The tests then change
// the sort order, cells or fonts and read the result back from the document or its columns. The
// database is declared before the document because the document holds a pointer to it, and members
// are destroyed in reverse order.
struct Report {
	Report()
	{
		AddPeople(fDatabase);
		fDocument.SetMasterTable(1);
	}
	void Columns(std::initializer_list<const char*> inSources)
	{
		// Each source goes in at the current column count, so the columns stand in the order of
		// the list. A failing ASSERT_TRUE returns from this helper only; the calling test goes on
		// with the columns inserted so far.
		for (const char* source : inSources)
			ASSERT_TRUE(fDocument.InsertColumn(fDocument.CountColumns(), source)) << source;
	}
	std::vector<std::string> Titles() const
	{
		std::vector<std::string> titles;
		for (int32_t i = 0; i < fDocument.CountColumns(); ++i)
			titles.push_back(fDocument.GetColumn(i)->fTitle);
		return titles;
	}
	QRTestDatabase fDatabase;
	VQRDocument fDocument { &fDatabase };
};

// Writes the callbacks as strings into one shared list, so a test can compare the order of calls
// of different kinds, as in "inserted 0" followed by "changed".
class Listener : public IQRDocumentListener {
public:
	void DocumentChanged() override { fCalls.push_back("changed"); }
	void ColumnInserted(int32_t inPosition) override { fCalls.push_back("inserted " + std::to_string(inPosition)); }
	void ColumnDeleted(int32_t inPosition) override { fCalls.push_back("deleted " + std::to_string(inPosition)); }
	void SortOrderChanged() override { fCalls.push_back("sorted"); }
	std::vector<std::string> fCalls;
};

} // namespace

TEST(QRDocument, StartsAsAnEmptyListReport)
{
	// Built without a database: these defaults must hold before any table can be looked up. The
	// single break row is the grand total, present even with no sort order.
	VQRDocument document;
	EXPECT_EQ(document.GetReportKind(), kQRListReport);
	EXPECT_EQ(document.CountColumns(), 0);
	EXPECT_EQ(document.GetMasterTable(), 1);
	EXPECT_EQ(document.CountBreakRows(), 1);
	EXPECT_EQ(document.HeaderFooter(true).fHeight, 25);
	EXPECT_EQ(document.HeaderFooter(false).fHeight, 25);
	EXPECT_EQ(document.fStyleVersion, 20);
	EXPECT_FALSE(document.IsModified());
	ASSERT_NE(document.GetOutputSettings(), nullptr);
	EXPECT_EQ(document.GetOutputSettings()->GetKindCode(), kQROutputPrinter);
}

TEST(QRDocument, ParsesFieldsOfTheMasterTableAndOfOthers)
{
	Report report;
	// Three ways a source is read: a bare name is looked up in the master table, a bracketed name
	// picks another table, and text that is no field becomes a formula.
	report.Columns({ "City", "[Towns]Name", "len(Name)" });
	const auto* city = dynamic_cast<VQRDocument_FieldRef*>(report.fDocument.GetColumn(0)->fDataRef.get());
	ASSERT_NE(city, nullptr);
	EXPECT_EQ(city->Table(), 1);
	EXPECT_EQ(city->Field(), 2);
	const auto* town = dynamic_cast<VQRDocument_FieldRef*>(report.fDocument.GetColumn(1)->fDataRef.get());
	ASSERT_NE(town, nullptr);
	EXPECT_EQ(town->Table(), 2);
	const VQRDocument_DataRef* formula = report.fDocument.GetColumn(2)->fDataRef.get();
	ASSERT_NE(dynamic_cast<const VQRDocument_Formula*>(formula), nullptr);
	// Formulas are numbered from 1 apart from the column position: this one stands in column index
	// 2, yet its number is 1 and its reference name C1.
	EXPECT_EQ(formula->GetNumber(), 1);
	EXPECT_EQ(formula->GetReferenceName(1), "C1");
	// A field column takes its field's name as title, without the table; a formula column starts
	// with an empty one.
	EXPECT_EQ(report.Titles(), (std::vector<std::string>{ "City", "Name", "" }));
	EXPECT_EQ(report.fDocument.GetColumnSourceText(1), "[Towns]Name");
	// Text that is neither a field nor a valid formula is refused, and the count of 3 below shows
	// that no half-made column stays behind.
	EXPECT_FALSE(report.fDocument.InsertColumn(0, "no such thing"));
	EXPECT_EQ(report.fDocument.CountColumns(), 3);
}

TEST(QRDocument, FieldOfAMissingTableOrFieldIsNotValid)
{
	Report report;
	struct Case {
		int16_t fTable, fField;
		const char* fText;
	} const cases[] = { { 0, 1, "ERR_dbmg_1169" }, { 9, 1, "ERR_dbmg_1169" }, { 1, 9, "ERR_dbmg_1170" } };
	for (const Case& c : cases) {
		VQRDocument_FieldRef ref(&report.fDocument, c.fTable, c.fField);
		EXPECT_FALSE(ref.IsValid()) << c.fText;
		EXPECT_EQ(ref.GetValueKind(), kQRKindUndefined) << c.fText;
		// An invalid reference still gives a text, the error's, so a caller has something to show
		// in place of a value.
		EXPECT_EQ(ref.GetText(1), c.fText);
	}
	report.Columns({ "Amount" });
	EXPECT_TRUE(report.fDocument.IsReadyToRun());
	// The list of fields counts from 0 while references count from 1, so index 3 is field 4,
	// Amount. It is deleted after the column was made: readiness must look at the field again at
	// each call, not rely on the check at insertion.
	report.fDatabase.Table(1).fFields[3].fDeleted = true;
	EXPECT_FALSE(report.fDocument.IsReadyToRun());
}

TEST(QRDocument, InsertingBeforeASortedColumnShiftsItsEntry)
{
	Report report;
	report.Columns({ "Name", "City", "Amount" });
	// A sort entry is a column number counted from 1, negative for a descending sort. Here Amount
	// (3) sorts first, descending, then City (2).
	report.fDocument.SetSortOrder({ -3, 2 });
	// Both sorted columns move one place to the right, so -3 becomes -4 and 2 becomes 3; the sign
	// must survive the shift.
	report.fDocument.InsertColumn(0, "Year");
	EXPECT_EQ(report.fDocument.GetSortList(), (std::vector<int16_t>{ -4, 3 }));
	// Position 4 lies after both sorted columns, so no entry moves.
	report.fDocument.InsertColumn(4, "Name");
	EXPECT_EQ(report.fDocument.GetSortList(), (std::vector<int16_t>{ -4, 3 }));
	// Two sort levels and the grand total make three break rows. The columns inserted after the
	// sort order was set must have them too, or the rows would differ in length.
	for (int32_t i = 0; i < report.fDocument.CountColumns(); ++i)
		EXPECT_EQ(report.fDocument.GetColumn(i)->CountBreaks(), 3) << i;
}

TEST(QRDocument, DeletingASortedColumnRemovesItsBreakRowEverywhere)
{
	Report report;
	report.Columns({ "Name", "City", "Year", "Amount" });
	report.fDocument.SetSortOrder({ 2, -3 });
	// Break rows: 0 the Year level (innermost), 1 the City level, 2 the grand total.
	report.fDocument.SetBreakText(3, 0, "year");
	report.fDocument.SetBreakText(3, 1, "city");
	report.fDocument.SetBreakText(3, 2, "total");
	// Index 1 is City, sort entry 2. Its entry goes, and Year moves from column 3 to column 2, so
	// -3 becomes -2.
	report.fDocument.DeleteColumn(1);
	EXPECT_EQ(report.fDocument.GetSortList(), (std::vector<int16_t>{ -2 }));
	EXPECT_EQ(report.fDocument.CountBreakRows(), 2);
	for (int32_t i = 0; i < report.fDocument.CountColumns(); ++i)
		EXPECT_EQ(report.fDocument.GetColumn(i)->CountBreaks(), 2) << i;
	// Amount has moved from index 3 to index 2. Break row 1 was taken out of the middle, so "year"
	// stays in row 0 and "total" drops from row 2 to row 1.
	EXPECT_EQ(report.fDocument.GetColumn(2)->GetBreak(0)->fText, "year");
	EXPECT_EQ(report.fDocument.GetColumn(2)->GetBreak(1)->fText, "total");
}

TEST(QRDocument, NewSortOrderKeepsTheFormattingOfKeptLevels)
{
	Report report;
	report.Columns({ "Name", "City", "Year", "Amount" });
	// With one level, break row 0 belongs to City and row 1 is the grand total, so the sum below
	// is City's subtotal.
	report.fDocument.SetSortOrder({ 2 });
	report.fDocument.SetBreakOperations(3, 0, kQRSum);
	report.fDocument.SetBreakText(3, 1, "grand");
	// City moves outward: its level is now break row 1, the new Year level break row 0.
	report.fDocument.SetSortOrder({ 2, 3 });
	const VQRDocument_Column& amount = *report.fDocument.GetColumn(3);
	ASSERT_EQ(amount.CountBreaks(), 3);
	// Break cells follow their sort level, not their row number: the new Year level starts with no
	// operations, City's sum moves from row 0 to row 1, and "grand" moves from row 1 to row 2.
	EXPECT_EQ(amount.GetBreak(0)->fOperations, 0);
	EXPECT_EQ(amount.GetBreak(1)->fOperations, kQRSum);
	EXPECT_EQ(amount.GetBreak(2)->fText, "grand");
	EXPECT_EQ(report.fDocument.CountBreakRows(), 3);
}

TEST(QRDocument, TellsItsListenerInOrder)
{
	Report report;
	Listener listener;
	report.fDocument.SetListener(&listener);
	report.Columns({ "Name" });
	report.fDocument.SetSortOrder({ 1 });
	report.fDocument.DeleteColumn(0);
	// Each change sends its own callback first and the general "changed" after it. Deleting the
	// sorted column also drops its sort entry, but sends no "sorted" for that.
	EXPECT_EQ(listener.fCalls, (std::vector<std::string>{ "inserted 0", "changed", "sorted", "changed", "deleted 0", "changed" }));
	EXPECT_TRUE(report.fDocument.IsModified());
}

TEST(QRDocument, CrossTableHasThreeColumnsOfThreeBreakRows)
{
	Report report;
	report.Columns({ "Name", "City" });
	// Changing the kind replaces the two list columns with three that have no data source yet;
	// their sources have to be set afterwards.
	report.fDocument.SetReportKind(kQRCrossTable);
	ASSERT_EQ(report.fDocument.CountColumns(), 3);
	EXPECT_EQ(report.fDocument.CountBreakRows(), 3);
	for (int32_t i = 0; i < 3; ++i) {
		EXPECT_EQ(report.fDocument.GetColumn(i)->CountBreaks(), 3);
		EXPECT_EQ(report.fDocument.GetColumn(i)->fDataRef, nullptr);
	}
	const int32_t changes = report.fDocument.GetChangeCount();
	// Setting the kind the document already has must not count as a change, nor rebuild the
	// columns.
	report.fDocument.SetReportKind(kQRCrossTable);
	EXPECT_EQ(report.fDocument.GetChangeCount(), changes);
	// A cross table sorts by its first two columns at most, so the third entry is dropped and the
	// other two keep their signs.
	report.fDocument.SetSortOrder({ -1, 2, 3 });
	EXPECT_EQ(report.fDocument.GetSortList(), (std::vector<int16_t>{ -1, 2 }));
}

TEST(QRDocument, MasterTableOutOfRange)
{
	Report report;
	// A refused table number leaves the master table at 1. The two refusals differ in their
	// result: 0 for table 0, the number of tables for a number above it.
	EXPECT_EQ(report.fDocument.SetMasterTable(0), 0);
	EXPECT_EQ(report.fDocument.SetMasterTable(7), report.fDatabase.CountTables()) << "the number of tables";
	EXPECT_EQ(report.fDocument.GetMasterTable(), 1);
	EXPECT_EQ(report.fDocument.SetMasterTable(1), 5);
}

TEST(QRDocument, NotReadyWhenEveryRowOrColumnIsHidden)
{
	Report report;
	report.Columns({ "City", "Amount" });
	report.fDocument.SetSortOrder({ 1 });
	EXPECT_TRUE(report.fDocument.IsReadyToRun());
	// With one sort level the document has four kinds of row: title, detail, break row 1 and grand
	// total. Hiding three of them leaves one to print.
	for (const int16_t selector : { kQRTitleRow, kQRDetailRow, kQRGrandTotalRow })
		report.fDocument.SetRowHidden(selector, true);
	EXPECT_TRUE(report.fDocument.IsReadyToRun()); // break row 1 still shows
	report.fDocument.SetRowHidden(1, true);
	EXPECT_FALSE(report.fDocument.IsReadyToRun());
	report.fDocument.SetRowHidden(1, false);
	// Break row 1 shows again, so the failure below comes from the columns alone: a run needs at
	// least one visible row and one visible column.
	report.fDocument.GetColumn(0)->fHidden = report.fDocument.GetColumn(1)->fHidden = 1;
	EXPECT_FALSE(report.fDocument.IsReadyToRun());
}

TEST(QRDocument, RowSelectorsOutsideTheDocumentAreIgnored)
{
	Report report;
	report.Columns({ "City", "Amount" });
	report.fDocument.SetSortOrder({ 1 });
	// Selector 1 is the one sort level here and takes the large value unchanged. Selectors 0 and 5
	// below name no row of this document, so hiding them has no effect.
	report.fDocument.SetBreakSpacing(1, 32000);
	report.fDocument.SetBreakSpacing(2, 40); // the grand total has no spacing
	report.fDocument.SetRowHidden(5, true);
	report.fDocument.SetRowHidden(0, true);
	EXPECT_EQ(report.fDocument.GetBreakSpacing(1), 32000);
	EXPECT_EQ(report.fDocument.GetBreakSpacing(2), 0);
	// The spacing set through the document can be read from a column with the same selector.
	EXPECT_EQ(report.fDocument.GetColumn(1)->GetBreakSpacing(1), 32000);
	for (const int16_t selector : { int16_t(0), int16_t(1), int16_t(5), kQRTitleRow })
		EXPECT_FALSE(report.fDocument.IsRowHidden(selector)) << selector;
}

TEST(QRBreakCell, ExpandsItsText)
{
	Report report;
	report.Columns({ "City", "Amount" });
	VQRDocument_Column& amount = *report.fDocument.GetColumn(1);
	// Fills the accumulator directly, without a run: sum 60, average 20, minimum 10, maximum 30,
	// count 3. These are the numbers the ##S, ##A, ##N, ##X and ##C marks give below.
	for (const double value : { 10.0, 20.0, 30.0 }) {
		const VQRValue number = VQRValue::Number(value);
		amount.GetBreak(0)->fAccumulator.Add(&number);
	}
	// A mark such as ##1 gives the previous value of that column, counted from 1. The report has
	// two columns, so ##3 names none and stays as typed.
	report.fDocument.GetColumn(0)->fPrevious = VQRValue::Text("Lyon");
	struct Case {
		const char* fText;
		const char* fExpected;
	} const cases[] = {
		{ "Total #: ##S", "Total Paris: 60" },
		{ "##A / ##N / ##X / ##C", "20 / 10 / 30 / 3" },
		{ "in ##1", "in Lyon" },
		{ "##3 stays", "##3 stays" },
		{ "##Q and #", "##Q and Paris" },
	};
	for (const Case& c : cases) {
		// A single # becomes the break's label, "Paris". An unknown mark such as ##Q must be kept
		// whole: its # signs are not replaced by the label, although the lone # later in the same
		// text is.
		amount.GetBreak(0)->fText = c.fText;
		std::vector<VQRValue> values;
		// A cell with a text gives exactly one value, the expanded text, even though no operation
		// is set on it.
		amount.ComputeBreakValues(1, 0, "Paris", values);
		ASSERT_EQ(values.size(), 1u) << c.fText;
		EXPECT_EQ(values[0].fText, c.fExpected);
	}
}

TEST(QRBreakCell, OperationsGiveResultsInTheirOrder)
{
	Report report;
	report.Columns({ "Amount" });
	VQRDocument_Column& amount = *report.fDocument.GetColumn(0);
	for (const double value : { 2.0, 4.0, 6.0 }) {
		const VQRValue number = VQRValue::Number(value);
		amount.GetBreak(0)->fAccumulator.Add(&number);
	}
	amount.GetBreak(0)->fAccumulator.Add(nullptr); // counted, not summed
	// The results come in a fixed order, not in the order the flags are written: the sum, 2 + 4 +
	// 6 = 12, precedes the deviation.
	amount.GetBreak(0)->fOperations = kQRDeviation | kQRSum;
	std::vector<VQRValue> values;
	amount.ComputeBreakValues(0, 0, {}, values);
	ASSERT_EQ(values.size(), 2u);
	EXPECT_DOUBLE_EQ(values[0].fNumber, 12);
	// The mean is 4 and the squared distances are 4, 0 and 4. Divided by 3 - 1 they give 4, whose
	// root is 2; the null takes no part.
	EXPECT_DOUBLE_EQ(values[1].fNumber, 2);
	amount.GetBreak(0)->fOperations = kQRCount | kQRAverage;
	// The vector still holds the two results from before. It has two again afterwards, so the call
	// replaces its content rather than adding to it.
	amount.ComputeBreakValues(0, 0, {}, values);
	ASSERT_EQ(values.size(), 2u);
	// The count includes the null and is 4, while the average divides by the three numbers alone:
	// 12 / 3 = 4.
	EXPECT_DOUBLE_EQ(values[0].fNumber, 4);
	EXPECT_DOUBLE_EQ(values[1].fNumber, 4);
}

TEST(QRColumn, PredefinedFormatsByKind)
{
	Report report;
	report.Columns({ "Amount", "Year" });
	VQRDocument_Column& amount = *report.fDocument.GetColumn(0);
	amount.SetFormat("###,##0.00");
	EXPECT_EQ(amount.GetFormat(-1, true), "###,##0.00");
	// A format of one control character is an index into the predefined formats of the column's
	// kind. Where the kind has no such list, the call is ignored and the earlier format stays.
	amount.SetFormat(std::string(1, '\2')); // numbers have no predefined list
	EXPECT_EQ(amount.GetFormat(-1, true), "###,##0.00");
	// The kind is read from the field when needed, so turning Year into a date now gives its
	// existing column the list of date formats.
	report.fDatabase.Table(1).fFields[2].fKind = kQRKindDate;
	VQRDocument_Column& year = *report.fDocument.GetColumn(1);
	year.SetFormat(std::string(1, '\2'));
	EXPECT_EQ(year.GetFormat(-1, true), PredefinedQRFormat(kQRKindDate, 2));
	EXPECT_FALSE(year.GetFormat(-1, true).empty());
	// With true the getter gives the format string itself; with false it gives the index as text.
	EXPECT_EQ(year.GetFormat(-1, false), "2");
	year.SetFormat(std::string(1, char(19))); // beyond the list
	EXPECT_EQ(year.GetFormat(-1, false), "2");
	EXPECT_EQ(year.GetFormat(5, true), "");
}

TEST(QRColumn, WidthZeroIsAutomatic)
{
	Report report;
	report.Columns({ "Name" });
	VQRDocument_Column& name = *report.fDocument.GetColumn(0);
	name.SetWidth(120);
	EXPECT_FALSE(name.fAutoWidth);
	EXPECT_EQ(name.GetWidth(), 120);
	// Zero drops the fixed width of 120 and hands the width back to the automatic one, which is
	// worked out from the content and so grows with the longer title below.
	name.SetWidth(0);
	EXPECT_TRUE(name.fAutoWidth);
	const int16_t narrow = name.GetWidth();
	name.SetTitle("A much longer title than the field's name");
	EXPECT_GT(name.GetWidth(), narrow);
}

TEST(QRColumn, CopiesTheModelsFormatting)
{
	Report report;
	report.Columns({ "Name", "City" });
	report.fDocument.SetSortOrder({ 1, 2 });
	VQRDocument_Column& model = *report.fDocument.GetColumn(1);
	model.GetBreak(1)->fSpacing = 12;
	model.GetBreak(1)->fText = "not copied";
	model.fDetailFont.fSize = 9;
	// The new column takes its formatting from its left neighbour, index 1: break spacing and
	// fonts are copied, while break texts belong to their own column and start empty.
	report.fDocument.InsertColumn(2, "Amount");
	const VQRDocument_Column& added = *report.fDocument.GetColumn(2);
	ASSERT_EQ(added.CountBreaks(), 3);
	EXPECT_EQ(added.GetBreak(1)->fSpacing, 12);
	EXPECT_EQ(added.GetBreak(1)->fText, "");
	EXPECT_EQ(added.fDetailFont.fSize, 9);
}

TEST(QRFontInfo, DefaultsIntersectionAndAlignment)
{
	VQRFontInfo font;
	EXPECT_EQ(font.fSize, 12);
	EXPECT_EQ(font.fTextColor, 0);
	EXPECT_EQ(font.fBackColor, 0xFFFFFF);
	EXPECT_EQ(font.fFrameColor, -1);
	EXPECT_EQ(font.fAlignment, 0);
	VQRFontInfo bold, boldItalic;
	bold.fStyle = 1;
	boldItalic.fStyle = 3;
	boldItalic.fSize = 14;
	boldItalic.fBackColor = 0x112233;
	// The result keeps what both fonts share. Styles are bits, so 1 and 3 leave 1; sizes 12 and 14
	// differ and give -1; differing back colours give the mixed colour; the equal names stay.
	bold.IntersectWith(boldItalic);
	EXPECT_EQ(bold.fStyle, 1);
	EXPECT_EQ(bold.fSize, -1);
	EXPECT_EQ(bold.fBackColor, kQRMixedColor);
	EXPECT_EQ(bold.fName, kQRStandardFontName);
	// Several codes lead to the same alignment: 0, 5 and 20 are left, 1, 11 and 13 centred, -1, 9
	// and 14 right.
	const std::pair<int16_t, int16_t> alignments[] = { { -1, kQRAlignRight }, { 0, kQRAlignLeft }, { 1, kQRAlignCenter }, { 5, kQRAlignLeft }, { 9, kQRAlignRight }, { 11, kQRAlignCenter }, { 13, kQRAlignCenter },
		{ 14, kQRAlignRight }, { 20, kQRAlignLeft } };
	for (const auto& [code, alignment] : alignments)
		EXPECT_EQ(MapAlignment(code), alignment) << code;
}

TEST(QRDocument, CellAlignmentFollowsTheValueKind)
{
	Report report;
	report.Columns({ "City", "Amount" });
	// No alignment is set yet, so the content decides: the numbers of Amount go right and the text
	// of City left. A title is text, and goes left even above numbers.
	EXPECT_EQ(report.fDocument.ResolveAlignment(1, kQRDetailCode), kQRAlignRight);
	EXPECT_EQ(report.fDocument.ResolveAlignment(0, kQRDetailCode), kQRAlignLeft);
	EXPECT_EQ(report.fDocument.ResolveAlignment(1, kQRTitleCode), kQRAlignLeft);
	// A break cell with a text of its own is aligned as text, although its column holds numbers.
	report.fDocument.SetBreakText(1, 0, "Total");
	EXPECT_EQ(report.fDocument.ResolveAlignment(1, kQRFirstBreakCode), kQRAlignLeft);
	VQRFontInfo centred;
	// An explicit alignment in the cell's font overrides the one derived from the value kind.
	centred.fAlignment = 1;
	report.fDocument.SetCellFont(1, kQRDetailCode, centred);
	EXPECT_EQ(report.fDocument.ResolveAlignment(1, kQRDetailCode), kQRAlignCenter);
}

TEST(QRDocument, ColumnSettingsByIndexAndTheirNotifications)
{
	Report report;
	report.Columns({ "Name", "Year" });
	VQRDocument& document = report.fDocument;
	Listener listener;
	document.SetListener(&listener);
	const int32_t changes = document.GetChangeCount();

	// The marks and the field change without a word to the listener.
	document.SetColumnHidden(1, true);
	document.SetRepeatValues(1, false);
	// Column index 0 now reads table 1, field 4; the last argument, 0, means no subfield.
	document.SetColumnField(0, 1, 4, 0);
	EXPECT_TRUE(listener.fCalls.empty());
	EXPECT_EQ(document.GetChangeCount(), changes);
	EXPECT_TRUE(document.IsColumnHidden(1));
	EXPECT_FALSE(document.GetRepeatValues(1));
	EXPECT_TRUE(document.GetRepeatValues(0));
	EXPECT_EQ(document.GetColumnSourceText(0), "[People]Amount");
	EXPECT_EQ(document.GetColumnReferenceName(0), "[People]Amount");
	EXPECT_EQ(document.GetColumnValueKind(0), kQRKindReal);
	EXPECT_NE(document.GetColumnDataRef(0), nullptr);
	EXPECT_EQ(document.GetColumnTitle(0), "Name") << "a new field keeps the title";

	// The title, the width and the format are content changes.
	document.SetColumnTitle(1, "Born");
	document.SetColumnWidth(1, 90);
	document.SetColumnFormat(1, "###0");
	EXPECT_EQ(listener.fCalls, (std::vector<std::string> { "changed", "changed", "changed" }));
	EXPECT_EQ(document.GetChangeCount(), changes + 3);
	EXPECT_EQ(document.GetColumnTitle(1), "Born");
	EXPECT_FALSE(document.IsColumnAutoWidth(1));
	EXPECT_EQ(document.GetColumnWidth(1), 90);
	EXPECT_EQ(document.GetColumnFormat(1, false), "###0");
	EXPECT_EQ(document.GetColumnFormat(1, true), "###0");
	// A negative width counts as automatic, like zero.
	document.SetColumnWidth(1, -4);
	EXPECT_TRUE(document.IsColumnAutoWidth(1));
	EXPECT_GT(document.GetColumnWidth(1), 0) << "an automatic width is worked out";

	document.SetBreakOperations(1, 0, kQRSum | kQRDeviation);
	document.SetBreakText(0, 0, "Total #");
	EXPECT_EQ(document.GetBreakOperations(1, 0), kQRSum | kQRDeviation);
	EXPECT_EQ(document.GetBreakText(0, 0), "Total #");

	// Outside the columns and break rows: empty readings, nothing taken.
	struct Case {
		int32_t fColumn;
		int32_t fBreak;
	};
	// Two columns and no sort order leave columns 0 and 1 and break row 0. The cases step just
	// outside: before the first column, after the last, and past the single break row.
	for (const Case test : { Case { -1, 0 }, Case { 2, 0 }, Case { 0, 1 } }) {
		SCOPED_TRACE(std::to_string(test.fColumn) + "/" + std::to_string(test.fBreak));
		document.SetBreakText(test.fColumn, test.fBreak, "x");
		EXPECT_EQ(document.GetBreakText(test.fColumn, test.fBreak), "");
		EXPECT_EQ(document.GetBreakOperations(test.fColumn, test.fBreak), 0);
	}
	document.SetColumnHidden(2, true);
	document.SetColumnField(2, 1, 1, 0);
	EXPECT_EQ(document.GetColumnTitle(2), "");
	EXPECT_FALSE(document.IsColumnHidden(2));
	EXPECT_EQ(document.GetColumnValueKind(2), kQRKindUndefined);
	EXPECT_EQ(document.GetColumnDataRef(2), nullptr);
	EXPECT_EQ(document.GetColumnWidth(-1), 0);
	EXPECT_FALSE(document.GetColumnValue(0).has_value()) << "no value outside a run";
	// The listener was declared after the report and is destroyed first, so the document must let
	// go of its pointer before the test ends.
	document.SetListener(nullptr);
}

TEST(QRDocument, HeaderAndFooterPartsPicturesAndFonts)
{
	VQRDocument document;
	Listener listener;
	document.SetListener(&listener);
	document.SetHeaderFooterText(true, 2, "#p");
	document.SetHeaderFooterText(false, 0, "#d");
	// A band has three parts, 0 to 2. Texts for parts 3 and -1 are dropped and must not land in a
	// neighbouring part.
	document.SetHeaderFooterText(true, 3, "lost");
	document.SetHeaderFooterText(true, -1, "lost");
	EXPECT_EQ(document.GetHeaderFooterText(true, 2), "#p");
	EXPECT_EQ(document.GetHeaderFooterText(false, 0), "#d");
	EXPECT_EQ(document.GetHeaderFooterText(true, 0), "");
	EXPECT_EQ(document.GetHeaderFooterText(true, 3), "");

	// Starts at a value that is no placement, so the 2 read below must have been written by the
	// getter.
	int32_t alignment = -1;
	document.SetHeaderFooterPicture(false, 2, { 1, 2, 3 });
	EXPECT_EQ(document.GetHeaderFooterPicture(false, alignment), (std::vector<uint8_t> { 1, 2, 3 }));
	EXPECT_EQ(alignment, 2);
	EXPECT_TRUE(document.GetHeaderFooterPicture(true, alignment).empty()) << "the header has its own";
	// Checks two rules at once: empty bytes clear the picture, while the placement 7 is ignored
	// and 2 remains.
	document.SetHeaderFooterPicture(false, 7, {});
	EXPECT_TRUE(document.GetHeaderFooterPicture(false, alignment).empty()) << "no bytes remove the picture";
	EXPECT_EQ(alignment, 2) << "a placement outside 0 to 2 keeps the previous one";

	VQRFontInfo font;
	font.fSize = 14;
	document.SetHeaderFooterFont(false, font);
	EXPECT_EQ(document.GetHeaderFooterFont(false).fSize, 14);
	EXPECT_NE(document.GetHeaderFooterFont(true).fSize, 14);
	EXPECT_TRUE(listener.fCalls.empty()) << "the bands' setters tell no one";
	EXPECT_FALSE(document.IsModified());
	document.SetListener(nullptr);
}
