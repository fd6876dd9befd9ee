// Reports run over the people of the small database: delimited text with subtotals, HTML
// from a template, cross tables, and the working table of related columns.

#include "printing/quickreport/VQRController.h"
#include "printing/quickreport/VQRGenerator.h"
#include "printing/quickreport/VQROutput.h"
#include "QRFixture.h"
#include "runtime/dialogs/Alerts.h"
#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

// Runs whole reports over a small database into temporary files and compares the bytes written. A
// test sets up the document, a helper attaches the output settings, makes the generator, runs it
// and reads the file back through this function. Other tests call the tag search, the cross
// table's data store or the progress indicators directly. The files are read in binary so that
// line ends arrive as written, and a file that can't be opened gives an empty string.
std::string ReadFile(const std::string& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Owns the database, the document and one output path for a test. The document points to the
// database, so the database is declared first and destroyed last; the destructor removes the file
// if a run made one.
struct ReportRun {
	ReportRun()
	{
		AddPeople(fDatabase);
		fDocument.SetMasterTable(1);
		// The process number keeps test processes running side by side apart, and the counter
		// separates the runs within one process.
		fPath = (std::filesystem::temp_directory_path() / ("qr_generator_" + std::to_string(::getpid()) + "_" + std::to_string(sNext++))).string();
	}
	~ReportRun() { std::remove(fPath.c_str()); }
	void Columns(std::initializer_list<const char*> inSources)
	{
		for (const char* source : inSources)
			ASSERT_TRUE(fDocument.InsertColumn(fDocument.CountColumns(), source)) << source;
	}
	// Runs to a text file and gives its lines (without their ends).
	std::string Text(uint8_t inRecordDelimiter = 13)
	{
		auto settings = std::make_unique<VQROutput_TextFile::Settings>();
		settings->fPath = fPath;
		fDocument.fRecordDelimiter = inRecordDelimiter;
		fDocument.SetOutputSettings(std::move(settings));
		fDocument.fRecordDelimiter = inRecordDelimiter;
		// The output settings must be in place before the generator is made from the document. A
		// null generator fails the expectation instead of being called.
		auto generator = MakeQRGenerator(fDocument);
		EXPECT_TRUE(generator && generator->Generate());
		return ReadFile(fPath);
	}
	std::string Html(const std::string& inTemplate)
	{
		// Takes the same path as a text run, with the template passed in the settings; the page is
		// whatever the template becomes once its tags are replaced.
		auto settings = std::make_unique<VQROutput_HtmlFile::Settings>();
		settings->fPath = fPath;
		settings->fTemplate = inTemplate;
		fDocument.SetOutputSettings(std::move(settings));
		auto generator = MakeQRGenerator(fDocument);
		EXPECT_TRUE(generator && generator->Generate());
		return ReadFile(fPath);
	}
	static inline int sNext = 0;
	QRTestDatabase fDatabase;
	VQRDocument fDocument { &fDatabase };
	std::string fPath;
};

// Cuts the text at each line end and drops the ends: "a\r\nb\r\n" gives "a" and "b". Text after
// the last end is not returned but reported as a failure, so an unfinished last line can't go
// unnoticed.
std::vector<std::string> Lines(const std::string& inText, const std::string& inEnd = "\r\n")
{
	std::vector<std::string> lines;
	// Skips the three bytes of a UTF-8 byte order mark, which would otherwise become part of the
	// first line.
	size_t from = inText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
	for (size_t at; (at = inText.find(inEnd, from)) != std::string::npos; from = at + inEnd.size())
		lines.push_back(inText.substr(from, at - from));
	EXPECT_EQ(from, inText.size()) << "text after the last line end";
	return lines;
}

} // namespace

TEST(QRTextOutput, SortedListWithSubtotalsAndAGrandTotal)
{
	ReportRun run;
	run.Columns({ "City", "Name", "Amount" });
	run.fDocument.SetSortOrder({ 1 });
	// With one sort level, break row 0 is the subtotal of each city and break row 1 the grand
	// total.
	run.fDocument.SetBreakOperations(2, 0, kQRSum);
	run.fDocument.SetBreakOperations(2, 1, kQRSum);
	// Without repeated values the city shows on the first line of its group only, which is why Cy
	// and Ed start with an empty cell.
	run.fDocument.GetColumn(0)->fRepeatValues = 0;
	const std::string text = run.Text();
	EXPECT_EQ(text.compare(0, 3, "\xEF\xBB\xBF"), 0);
	// Lyon gives 10 + 20 + 30 = 60, Nice 7 and Paris 5, together 72. Within Lyon the records keep
	// the order Bob, Cy, Ed.
	EXPECT_EQ(Lines(text), (std::vector<std::string>{ "City\tName\tAmount", "Lyon\tBob\t10", "\tCy\t20", "\tEd\t30", "\t\t60", "Nice\tDi\t7", "\t\t7", "Paris\tAda\t5", "\t\t5", "\t\t72" }));
	EXPECT_EQ(run.fDatabase.fSortedBy.size(), 1u);
	// The run changes the state of the database by sorting, so it must save that state once and
	// restore it once.
	EXPECT_EQ(run.fDatabase.fSaves, 1);
	EXPECT_EQ(run.fDatabase.fRestores, 1);
	EXPECT_FALSE(run.fDocument.IsRunning());
}

TEST(QRTextOutput, BreakTextsLabelsAndDescendingSorts)
{
	ReportRun run;
	run.Columns({ "City", "Amount" });
	// Descending by city, so the groups come as Paris, Nice, Lyon.
	run.fDocument.SetSortOrder({ -1 });
	// The single # becomes the city of the group just ended and ##S its sum, without a sum
	// operation on the cell. The grand total has neither text nor operation and writes no line.
	run.fDocument.SetBreakText(1, 0, "Total #: ##S");
	run.fDocument.SetRowHidden(kQRDetailRow, true);
	run.fDocument.SetRowHidden(kQRTitleRow, true);
	EXPECT_EQ(Lines(run.Text()), (std::vector<std::string>{ "\tTotal Paris: 5", "\tTotal Nice: 7", "\tTotal Lyon: 60" }));
}

TEST(QRTextOutput, OtherRecordDelimitersEndLinesAlone)
{
	ReportRun run;
	run.Columns({ "Name" });
	run.fDocument.fFieldDelimiter = ';';
	// The default delimiter, 13, is followed by a line feed; any leftover line feed here would
	// show up at the start of the next name.
	EXPECT_EQ(Lines(run.Text('|'), "|"), (std::vector<std::string>{ "Name", "Ada", "Bob", "Cy", "Di", "Ed" }));
}

TEST(QRTextOutput, FormulaColumnsAndTheirVariables)
{
	ReportRun run;
	run.Columns({ "Name", "len(City)", "fail" });
	const std::vector<std::string> lines = Lines(run.Text());
	// One title line and five people: a formula that fails fills its cell with the error text and
	// does not end the run.
	ASSERT_EQ(lines.size(), 6u);
	EXPECT_EQ(lines[1], "Ada\t5\tError 1 - no such thing");
	EXPECT_EQ(lines[2], "Bob\t4\tError 1 - no such thing");
	// Each formula column leaves its last value in a variable with its reference name. "fail" is
	// the third column but the second formula, hence C2.
	EXPECT_EQ(run.fDatabase.fVariables["C1"].fNumber, 4); // Ed's Lyon, the last record
	EXPECT_EQ(run.fDatabase.fVariables["C2"].fText, "Error 1 - no such thing");
}

TEST(QRTextOutput, NothingIsWrittenWhenTheReportCannotRun)
{
	ReportRun run;
	run.Columns({ "Name" });
	// An empty selection leaves nothing to report. The run must fail before the output is opened,
	// so that no empty file is left.
	run.fDatabase.Table(1).fSelection.clear();
	auto settings = std::make_unique<VQROutput_TextFile::Settings>();
	settings->fPath = run.fPath;
	run.fDocument.SetOutputSettings(std::move(settings));
	auto generator = MakeQRGenerator(run.fDocument);
	EXPECT_FALSE(generator->Generate());
	EXPECT_FALSE(std::filesystem::exists(run.fPath));
}

TEST(QRHtmlOutput, NumberedAndPlainColumnBlocks)
{
	ReportRun run;
	run.Columns({ "City", "Name", "Amount" });
	// The block numbered 2 takes the second column, Name. The plain block repeats for the columns
	// no numbered block has taken, in their order, City and then Amount, which gives Ada, Paris,
	// 5.
	const std::string page = run.Html("<table><!--#QzQRRow--><tr><!--#QzQRCol;2--><th><!--#QzQRData--></th><!--/#QzQRCol--><!--#QzQRCol--><td><!--#QzQRData--></td><!--/#QzQRCol--></tr><!--/#QzQRRow--></table>");
	EXPECT_NE(page.find("<tr><th><p>Ada</p></th><td><p>Paris</p></td><td><p>5</p></td></tr>"), std::string::npos) << page;
	EXPECT_EQ(page.find("QzQRCol"), std::string::npos) << page;
}

TEST(QRHtmlOutput, EscapesCellTextsAndDeclaresUTF8)
{
	ReportRun run;
	// Replaces Ada's name with one that holds markup characters, an accented letter, a line feed
	// and a carriage return.
	run.fDatabase.Table(1).fRecords[0][0] = VQRValue::Text("<a & \"é\">\nx\ry");
	run.Columns({ "Name" });
	const std::string page = run.Html(std::string("<meta charset=\"<!--#QzQRCharSet-->\">caf\xC3\xA9 <!--#QzQRcHeader--><!--/#QzQRcHeader--><!--#QzQRRow--><!--#QzQRCol--><!--#QzQRData-->|<!--/#QzQRCol--><!--/#QzQRRow-->"));
	EXPECT_NE(page.find("charset=\"UTF-8\""), std::string::npos);
	EXPECT_NE(page.find("caf\xC3\xA9"), std::string::npos) << "the template's own text stays UTF-8";
	// In cell text the accented letter becomes a numeric reference, the line feed becomes &#10;
	// and the carriage return becomes a <br>. The template's own bytes go through untouched.
	EXPECT_NE(page.find("<p>&lt;a &amp; &quot;&#233;&quot;&gt;&#10;x<br>y</p>|"), std::string::npos) << page;
	EXPECT_EQ(EscapeQRHtml("\xF0\x9F\x98\x80"), "&#55357;&#56832;");
}

TEST(QRHtmlOutput, AlternateBackgroundOnOddRows)
{
	ReportRun run;
	run.Columns({ "Name" });
	// Colours are stored as blue, green, red from the high byte down, so 0x0000FF is written as
	// #ff0000.
	run.fDocument.GetColumn(0)->fDetailFont.fFrameColor = 0x0000FF; // red
	run.fDocument.GetColumn(0)->fDetailFont.fBackColor = 0xFF0000; // blue
	run.fDocument.GetColumn(0)->fTitleFont.fFrameColor = 0x0000FF;
	const std::string page = run.Html("<!--#QzQRHeader--><!--#QzQRCol-->[<!--#QzQRBgcolor--> <!--#QzQRData-->]<!--/#QzQRCol--><!--/#QzQRHeader-->"
									  "<!--#QzQRRow--><!--#QzQRCol-->[<!--#QzQRBgcolor--> <!--#QzQRData-->]<!--/#QzQRCol--><!--/#QzQRRow-->");
	// The frame colour serves as background for the first, third and fifth records, the back
	// colour for the second and fourth. The title row doesn't alternate: it keeps its white back
	// colour although its frame colour is set as well.
	EXPECT_EQ(page, "[#ffffff <p>Name</p>][#ff0000 <p>Ada</p>][#0000ff <p>Bob</p>][#ff0000 <p>Cy</p>][#0000ff <p>Di</p>][#ff0000 <p>Ed</p>]");
}

TEST(QRHtmlOutput, FontAndFaceMarkup)
{
	ReportRun run;
	run.Columns({ "Name" });
	VQRFontInfo& font = run.fDocument.GetColumn(0)->fDetailFont;
	// The three low bits are bold, italic and underline, so 7 sets them all. Alignment code 9
	// means right.
	font.fStyle = 7;
	font.fAlignment = 9;
	font.fName = "Serif";
	// The low byte is red: 0x030201 is written as #010203.
	font.fTextColor = 0x030201;
	// Keeps the first person only, so the page holds one cell.
	run.fDatabase.Table(1).fSelection.resize(1);
	const std::string page = run.Html("<!--#QzQRRow--><!--#QzQRCol--><!--#QzQRFont--><!--#QzQRFace--><!--#QzQRData--><!--/#QzQRFace--><!--/#QzQRFont--><!--/#QzQRCol--><!--/#QzQRRow-->");
	EXPECT_EQ(page, "<span style=\"text-align:right\"><font name=\"Serif\" color=\"#010203\"><B><I><U><p>Ada</p></B></I></U></font></span>");
}

TEST(QRHtmlOutput, TheDefaultTemplateMakesAWholePage)
{
	ReportRun run;
	run.Columns({ "City", "Name", "Amount" });
	run.fDocument.HeaderFooter(true).fTexts[1] = "People & towns";
	const std::string page = run.Html(kQRDefaultHtmlTemplate);
	EXPECT_EQ(page.find("QzQR"), std::string::npos) << page;
	EXPECT_NE(page.find("charset=\"UTF-8\""), std::string::npos);
	EXPECT_NE(page.find("People &amp; towns"), std::string::npos);
	size_t rows = 0;
	// Each search starts one character past the last match, or it would find the same row forever.
	for (size_t at = page.find("<tr>"); at != std::string::npos; at = page.find("<tr>", at + 1))
		++rows;
	EXPECT_EQ(rows, 6u); // the title row and five people
	// Error output is joined to the normal output, so warnings that leave the exit status at 0
	// still fail the empty-output check. The test needs xmllint on the machine.
	const qztest::CommandResult check = qztest::RunCommand("xmllint --html --noout " + qztest::Quote(run.fPath) + " 2>&1");
	EXPECT_EQ(check.fStatus, 0) << check.fOutput;
	EXPECT_EQ(check.fOutput, "");
}

TEST(QRHtmlTemplate, TagsAreMatchedExactly)
{
	struct Case {
		const char* fText;
		size_t fAt;
		// The number after the semicolon, or 0 for a tag without one. A semicolon without digits,
		// digits without a semicolon, a longer name or a space before the semicolon all make it a
		// different text, not this tag.
		int32_t fNumber;
	} const cases[] = { { "<!--#QzQRCol-->", 0, 0 }, { "x<!--#QzQRCol;12-->", 1, 12 }, { "<!--#QzQRCol2-->", std::string::npos, 0 }, { "<!--#QzQRCol;-->", std::string::npos, 0 }, { "<!--#QzQRColumn-->", std::string::npos, 0 },
		{ "<!--#QzQRCol ;1-->", std::string::npos, 0 } };
	for (const Case& c : cases) {
		// Preset to -1 to show that a search without a match leaves the caller's number alone.
		int32_t number = -1;
		EXPECT_EQ(FindQRTag(c.fText, "#QzQRCol", false, 0, &number, nullptr), c.fAt) << c.fText;
		EXPECT_EQ(number, c.fAt == std::string::npos ? -1 : c.fNumber) << c.fText;
	}
	std::string open = "a<!--#QzQRRow-->b";
	// An opening tag without its closing one is no block: the call reports failure and the text
	// stays as it was.
	EXPECT_FALSE(ReplaceQRBlock(open, "#QzQRRow", "x"));
	EXPECT_EQ(open, "a<!--#QzQRRow-->b");
}

TEST(QRCrossTable, YearsMakeColumnsCitiesRows)
{
	ReportRun run;
	run.fDocument.SetReportKind(kQRCrossTable);
	// In a cross table the first column gives the headings across, the second the rows down and
	// the third the values in the cells.
	ASSERT_TRUE(run.fDocument.SetColumnSource(0, "Year"));
	ASSERT_TRUE(run.fDocument.SetColumnSource(1, "City"));
	ASSERT_TRUE(run.fDocument.SetColumnSource(2, "Amount"));
	// Operations of the second column work on the cells, those of the third on the totals at the
	// right, whose heading is the text "All".
	run.fDocument.GetColumn(1)->GetBreak(1)->fOperations = kQRSum;
	run.fDocument.GetColumn(2)->GetBreak(1)->fOperations = kQRSum;
	run.fDocument.GetColumn(2)->GetBreak(0)->fText = "All";
	run.fDocument.SetSortOrder({ -1, 2 });
	// Years run descending and cities ascending. Lyon's 2021 cell is 10 + 30 = 40, and with 20 for
	// 2020 its total is 60. A city without records in a year gets an empty cell, not a zero.
	EXPECT_EQ(Lines(run.Text()), (std::vector<std::string>{ "\t2021\t2020\tAll", "Lyon\t40\t20\t60", "Nice\t7\t\t7", "Paris\t\t5\t5" }));
}

TEST(QRCrossData, HashedKeysKeepTheirOrderOfFirstUse)
{
	VQRDocument document;
	document.SetReportKind(kQRCrossTable);
	VQRCrossData data(document.GetColumn(0), document.GetColumn(1));
	document.GetColumn(1)->GetBreak(1)->fOperations = kQRSum | kQRCount;
	const VQRValue a = VQRValue::Text("a"), b = VQRValue::Text("b"), one = VQRValue::Number(1), two = VQRValue::Number(2, kQRKindLongInteger);
	// The arguments are the column key, the row key and the value. "b" is added first and so gets
	// column 0, although "a" sorts before it.
	data.AddValue(&b, &one, &two);
	data.AddValue(&a, &one, &two);
	data.AddValue(&b, &one, &two);
	// A null column key adds no column, and a null value leaves its cell without results.
	data.AddValue(nullptr, &two, &two);
	data.AddValue(&a, &two, nullptr);
	EXPECT_EQ(data.GetColumnCount(), 2);
	EXPECT_EQ(data.GetRowCount(), 2); // 1 and 2: the number kinds compare by value
	EXPECT_EQ(data.GetColumn(0)->fKey->fText, "b");
	std::vector<VQRValue> values;
	data.GetColumn(0)->GetCellValues(values, 0);
	ASSERT_EQ(values.size(), 2u);
	// Column "b" and row 1 received the value 2 twice: sum 4, count 2, in that order.
	EXPECT_EQ(values[0].fNumber, 4);
	EXPECT_EQ(values[1].fNumber, 2);
	data.GetColumn(1)->GetCellValues(values, 1);
	// The vector held two results from the call before; an empty cell must clear them.
	EXPECT_TRUE(values.empty());
	data.SetColumnOrder(1);
	data.SortColumns();
	EXPECT_EQ(data.GetColumn(0)->fKey->fText, "a");
	// After the sort "b" sits at index 1. The lookup has to follow the new order, or it would give
	// the old index 0 or add "b" a second time.
	EXPECT_EQ(data.FindOrAddColumn(b), 1);
	// The row was added with a long integer 2 and is found again with a real 2, since number kinds
	// compare by value.
	EXPECT_EQ(data.FindOrAddRow(VQRValue::Number(2)), 1);
	data.GetRowTitleColumn().GetCellValues(values, 5);
	EXPECT_TRUE(values.empty());
}

TEST(QRWorkingTable, ARelatedColumnMakesItsTableTheRows)
{
	ReportRun run;
	run.fDatabase.AddRelated(2, "Lyon town", "Bob");
	run.fDatabase.AddRelated(2, "Paris town", "Ada");
	run.fDatabase.AddRelated(2, "Nobody's", "Zed");
	run.Columns({ "[Towns]Name", "Name" });
	// Each line is now a town with the person it is related to. The town whose person doesn't
	// exist gives no line, and neither do people without a town.
	EXPECT_EQ(Lines(run.Text()), (std::vector<std::string>{ "Name\tName", "Lyon town\tBob", "Paris town\tAda" }));
	EXPECT_EQ(run.fDatabase.fRelated, (std::vector<int32_t>{ 202 }));
}

TEST(QRWorkingTable, TwoBranchesAlertAndWriteNothing)
{
	std::vector<std::pair<int32_t, int32_t>> shown;
	// Catches alerts in a list instead of showing them. The earlier sink goes back right after the
	// run, because this one refers to a local variable.
	const AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { shown.emplace_back(inAlert.fList, inAlert.fItem); });
	ReportRun run;
	run.fDatabase.AddRelated(2, "Lyon town", "Bob");
	run.fDatabase.AddRelated(3, "Shop", "Bob");
	// Towns and shops are both related to people but not to each other, so neither table can
	// supply the rows for both columns.
	run.Columns({ "[Towns]Name", "[Shops]Name" });
	auto settings = std::make_unique<VQROutput_TextFile::Settings>();
	settings->fPath = run.fPath;
	run.fDocument.SetOutputSettings(std::move(settings));
	EXPECT_FALSE(MakeQRGenerator(run.fDocument)->Generate());
	SetAlertSink(previous);
	EXPECT_EQ(shown, (std::vector<std::pair<int32_t, int32_t>>{ { 14920, 4 } }));
	EXPECT_FALSE(std::filesystem::exists(run.fPath));
}

TEST(QRSubrecords, EachSubrecordIsADetailLine)
{
	ReportRun run;
	run.fDatabase.AddOrder("Ann", { { "pen", 2 }, { "ink", 3 } });
	run.fDatabase.AddOrder("Bob", { { "cup", 1 } });
	run.fDatabase.AddOrder("Cy", {});
	run.fDocument.SetMasterTable(4);
	run.Columns({ "Client", "Lines'Item", "Lines'Qty" });
	EXPECT_EQ(run.fDocument.GetColumnTitle(1), "Item");
	EXPECT_EQ(run.fDocument.GetColumnSourceText(2), "[Orders]Lines'Qty");
	EXPECT_EQ(run.fDocument.GetColumnValueKind(2), kQRKindReal);
	// The sum of the subtable's values; the client counts once per order.
	run.fDocument.SetBreakOperations(2, 0, kQRSum);
	run.fDocument.SetBreakOperations(0, 0, kQRCount);
	// Ann's order has two lines, and her name shows on the first only. Cy's order has none but
	// still gets a line. The total counts 3 orders, not 4 printed lines, and sums 2 + 3 + 1 = 6.
	EXPECT_EQ(Lines(run.Text()), (std::vector<std::string>{ "Client\tItem\tQty", "Ann\tpen\t2", "\tink\t3", "Bob\tcup\t1", "Cy\t\t", "3\t\t6" }));
}

TEST(QRSubrecords, AFieldOutsideTheSubtableIsNoSubrecordSource)
{
	ReportRun run;
	run.fDatabase.AddOrder("Ann", { { "pen", 2 } });
	run.fDocument.SetMasterTable(4);
	// A subfield the subtable lacks is no field: the text is read as a formula, which fails.
	EXPECT_FALSE(run.fDocument.InsertColumn(0, "Lines'Price"));
	ASSERT_TRUE(run.fDocument.InsertColumn(0, "Lines'Item"));
	// Unlike a source text, this call takes the numbers without checking the subfield. The column
	// then has no value kind, and its source text names the field alone.
	run.fDocument.SetColumnField(0, 4, 2, 3);
	EXPECT_EQ(run.fDocument.GetColumnValueKind(0), kQRKindUndefined);
	EXPECT_EQ(run.fDocument.GetColumnSourceText(0), "[Orders]Lines");
}

namespace {

// An indicator its test stops once the run reported the given value.
class StoppingIndicator : public ulmo::VProgressIndicator {
public:
	explicit StoppingIndicator(ulmo::sLONG8 inStopAt)
		: fStopAt(inStopAt)
	{
	}
	// The progress value at which the run is stopped; a value equal to it already stops.
	ulmo::sLONG8 fStopAt;
	int32_t fSessions = 0;
	std::string fMessage; // the first session's

protected:
	void DoBeginSession(ulmo::sLONG) override
	{
		ulmo::VProgressSessionInfo info;
		// The count is raised first in the condition, so each session is counted, while the
		// message is taken from the first one alone.
		if (++fSessions == 1 && GetProgressInfo(info) && info.GetInfo(0))
			fMessage = info.GetInfo(0)->fMessage.ToUTF8();
	}
	void DoProgress() override
	{
		ulmo::VProgressSessionInfo info;
		// Sessions can be nested, and the last entry is the innermost, the one that is advancing.
		const ulmo::VProgressIndicatorInfo* innermost = GetProgressInfo(info) ? info.GetInfo(info.GetInfoCount() - 1) : nullptr;
		if (innermost && innermost->fValue >= fStopAt)
			UserAbort();
	}
};

struct IndicatorScope {
	explicit IndicatorScope(ulmo::sLONG8 inStopAt)
	{
		// The maker keeps a pointer to this scope and writes into its lists, so the scope must
		// outlive the runs it watches.
		fPrevious = VQRRunProgress::SetIndicatorMaker([this, inStopAt](ulmo::sLONG inKind, ulmo::sLONG) -> ulmo::VProgressIndicator* {
			fKinds.push_back(inKind);
			auto* indicator = new StoppingIndicator(inStopAt);
			// Holds a reference of its own, so a test can still read the indicator's counts after
			// the run has finished with it.
			fMade.push_back(ulmo::VRefPtr<StoppingIndicator>(indicator));
			return indicator;
		});
	}
	// Puts the earlier maker back, so that later tests don't call into a scope that is gone.
	~IndicatorScope() { VQRRunProgress::SetIndicatorMaker(std::move(fPrevious)); }
	VQRRunProgress::IndicatorMaker fPrevious;
	std::vector<ulmo::sLONG> fKinds;
	std::vector<ulmo::VRefPtr<StoppingIndicator>> fMade;
};

} // namespace

TEST(QRRunProgress, StoppingTheProgressEndsTheRecordsButNotTheTotals)
{
	ReportRun run;
	// Stops at the second record. The list ends there, but the grand total is still written for
	// what was read: 5 + 10 = 15.
	IndicatorScope indicators(2);
	run.Columns({ "Name", "Amount" });
	run.fDocument.SetBreakOperations(1, 0, kQRSum);
	// Records 1 and 2, then the grand total of what was read.
	EXPECT_EQ(Lines(run.Text()), (std::vector<std::string>{ "Name\tAmount", "Ada\t5", "Bob\t10", "\t15" }));
	ASSERT_EQ(indicators.fMade.size(), 1u);
	EXPECT_EQ(indicators.fKinds[0], kQRProgressKind);
	EXPECT_EQ(indicators.fMade[0]->fSessions, 1);
	// The session must be closed after a stop as well, or the indicator would stay open.
	EXPECT_EQ(indicators.fMade[0]->GetSessionCount(), 0);
}

TEST(QRRunProgress, AStoppedCrossTableWritesNothing)
{
	ReportRun run;
	IndicatorScope indicators(2);
	run.fDocument.SetReportKind(kQRCrossTable);
	ASSERT_TRUE(run.fDocument.SetColumnSource(0, "Year"));
	ASSERT_TRUE(run.fDocument.SetColumnSource(1, "City"));
	ASSERT_TRUE(run.fDocument.SetColumnSource(2, "Amount"));
	auto settings = std::make_unique<VQROutput_TextFile::Settings>();
	settings->fPath = run.fPath;
	run.fDocument.SetOutputSettings(std::move(settings));
	auto generator = MakeQRGenerator(run.fDocument);
	// A cross table collects all its records before it writes, so a stop during the collection
	// makes the run fail with no file, unlike a list, which keeps its lines.
	EXPECT_FALSE(generator->Generate());
	EXPECT_FALSE(std::filesystem::exists(run.fPath));
	// The body's indicator, then the collection's, which names the table it walks.
	ASSERT_EQ(indicators.fMade.size(), 2u);
	EXPECT_EQ(indicators.fMade[1]->fSessions, 1);
	EXPECT_EQ(indicators.fMade[1]->fMessage, "People");
	EXPECT_EQ(indicators.fMade[0]->fSessions, 0) << "no body after a stopped collection";
	// A stopped run must also clear the document's running state.
	EXPECT_FALSE(run.fDocument.IsRunning());
}
