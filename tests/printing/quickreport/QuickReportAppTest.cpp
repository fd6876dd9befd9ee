// Quick reports over an application's own records: People, each living in a town of Towns
// (many to one). Methods run by qzlang build, save and run reports; qzapp report run runs
// a saved one; the files are read back as their users read them.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

const char kStructure[] = R"(<base name="People" collation_locale="en-US">
  <table name="People" id="1">
    <field name="Name" id="1" kind="alpha" limiting_length="40"/>
    <field name="City" id="2" kind="alpha" limiting_length="40"/>
    <field name="Year" id="3" kind="long"/>
    <field name="Amount" id="4" kind="real"/>
  </table>
  <table name="Towns" id="2">
    <field name="Name" id="1" kind="alpha" limiting_length="40"/>
    <field name="Country" id="2" kind="alpha" limiting_length="40"/>
  </table>
  <table name="Cards" id="3">
    <field name="Name" id="1" kind="alpha" limiting_length="40"/>
  </table>
  <relation name="Town of the person" from="People.City" to="Towns.Name" one_automatic="true"/>
</base>
)";

// Lyon's three people make 60, Paris's two 12; the file's order is not the report's.
const char kFill[] = "selection_all_records([People])\nselection_delete([People])\nselection_all_records([Towns])\nselection_delete([Towns])\n"
					 "Person(\"Eve\";\"Paris\";2000;7)\nPerson(\"Ann\";\"Lyon\";1999;10)\nPerson(\"Dan\";\"Paris\";1999;5)\nPerson(\"Bob\";\"Lyon\";2000;20)\nPerson(\"Cid\";\"Lyon\";2001;30)\n"
					 "record_create([Towns])\n[Towns]Name:=\"Lyon\"\n[Towns]Country:=\"FR\"\nrecord_save([Towns])\n"
					 "record_create([Towns])\n[Towns]Name:=\"Paris\"\n[Towns]Country:=\"FX\"\nrecord_save([Towns])\n"
					 "selection_all_records([People])\nselection_all_records([Towns])\n";

const char kPerson[] = "record_create([People])\n[People]Name:=$1\n[People]City:=$2\n[People]Year:=$3\n[People]Amount:=$4\nrecord_save([People])\n";

// City (shown once per town), Name, Amount; sorted by City with Amount's sum on the town's
// break row and on the grand total.
const char kBuild[] = "$r:=report_create\nreport_master_table_set($r;1)\n"
					  "report_column_insert($r;1;\"City\")\nreport_column_insert($r;2;\"Name\")\nreport_column_insert($r;3;\"Amount\")\n"
					  "array_declare_long($sorts;1)\n$sorts{1}:=1\nreport_sorts_set($r;$sorts)\n"
					  "report_cell_set($r;3;1;1)\nreport_cell_set($r;3;-3;1)\nreport_column_set($r;1;\"City\";\"\";0;-1;0;\"\")\n";

std::string ReadFile(const fs::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text that starts with the UTF-8 mark and ends its lines by CR LF; false in
// outWhole when the mark or one line's CR is missing.
std::vector<std::string> CrLfLines(const std::string& inText, bool& outWhole)
{
	std::vector<std::string> lines;
	outWhole = inText.rfind("\xEF\xBB\xBF", 0) == 0 && inText.back() == '\n';
	size_t start = outWhole ? 3 : 0;
	for (size_t end = inText.find('\n'); end != std::string::npos; start = end + 1, end = inText.find('\n', start)) {
		outWhole = outWhole && end > start && inText[end - 1] == '\r';
		lines.push_back(inText.substr(start, end > start && inText[end - 1] == '\r' ? end - start - 1 : end - start));
	}
	return lines;
}

class QuickReportApp : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sFolder = new qztest::TempFolder("qz-quick-reports");
		fs::path source = sFolder->GetPath() / "src";
		fs::create_directories(source / "methods");
		qztest::WriteFile(source / "structure.xml", kStructure);
		qztest::WriteFile(source / "methods" / "Catch.qzm", "<>err:=Error\n");
		qztest::WriteFile(source / "methods" / "Person.qzm", kPerson);
		const std::pair<const char*, std::string> methods[] = {
			// A report to a text file with commas, saved beside it; the selection the run
			// found is the one it leaves.
			{ "Text", std::string(kFill) + "selection_sort([People]Name;<)\n" + kBuild +
						  "report_property_set($r;3;44)\nreport_destination_set($r;2;\"list.txt\")\nreport_run($r)\n"
						  "$count:=selection_count([People])\n$first:=[People]Name\n"
						  "report_save_to_blob($r;$blob)\nblob_write_document(\"list.qzqr\";$blob)\n$e:=<>err\n" },
			// A column of the one table Towns: its values follow each person's town.
			{ "Related", std::string(kFill) + "$r:=report_create\nreport_master_table_set($r;1)\nreport_column_insert($r;1;\"Name\")\nreport_column_insert($r;2;\"[Towns]Country\")\n"
							 "array_declare_long($sorts;1)\n$sorts{1}:=1\nreport_sorts_set($r;$sorts)\nreport_destination_set($r;2;\"towns.txt\")\nreport_run($r)\n$e:=<>err\n" },
			// To the printer, printing to a PDF file: Lyon's 60 more people fill more than a
			// page, a page break follows each town, the footer numbers and dates the pages.
			{ "Print", std::string(kFill) + "For ($i;1;60)\nPerson(\"P\"+value_to_text($i);\"Lyon\";2002;1)\nEnd for\nselection_all_records([People])\n" + kBuild +
						   "report_header_footer_set($r;2;\"Page #p\";\"\";\"on #d\";20)\nreport_text_attribute_set($r;1;-2;1+4;4;0)\nreport_row_setting_set($r;1;32000)\n"
						   "report_font_property_set($r;2;-2;9;0x00C0C0C0)\n"
						   "print_option_set(9;2;\"printed.pdf\")\nreport_destination_set($r;1;\"*\")\nreport_run($r)\n"
						   "print_option_set(9;2;\"two.pdf\")\nprint_option_set(15;1;2)\nreport_run($r)\n$e:=<>err\n" },
			// The list to the print preview while its destination is a text file.
			{ "Preview", std::string(kFill) + kBuild + "report_destination_set($r;2;\"kept.txt\")\nreport_command_execute($r;2007)\n$e:=<>err\n" },
			// A card's name printed plain, then underlined.
			{ "Underlined", "record_create([Cards])\n[Cards]Name:=\"Annabel Lee\"\nrecord_save([Cards])\n"
							  "selection_all_records([Cards])\n$r:=report_create\nreport_master_table_set($r;3)\nreport_column_insert($r;1;\"Name\")\n"
							  "report_destination_set($r;1;\"*\")\nprint_option_set(9;2;\"plain.pdf\")\nreport_run($r)\n"
							  "report_font_property_set($r;1;-2;5;1)\nprint_option_set(9;2;\"underlined.pdf\")\nreport_run($r)\n$e:=<>err\n" },
			// Formula columns: the second reads the first's value from the variable C1.
			{ "Formula", std::string(kFill) + "$r:=report_create\nreport_master_table_set($r;1)\nreport_column_insert($r;1;\"Name\")\n"
							 "report_column_insert($r;2;\"2*3\")\nreport_column_insert($r;3;\"C1+1\")\n"
							 "$n:=report_column_count($r)\nreport_column_get($r;2;$t;$source;$h;$w;$rep;$fmt)\n"
							 "array_declare_long($sorts;1)\n$sorts{1}:=1\nreport_sorts_set($r;$sorts)\nreport_destination_set($r;2;\"formulas.txt\")\nreport_run($r)\n$e:=<>err\n" },
			// A saved report run from its file over the table given; a file of no report runs nothing.
			{ "FromFile", std::string(kFill) + "report_document_run([People];\"list.qzqr\")\n$ok:=OK\n$doc:=Document\n"
							  "report_document_run([People];\"none.qzqr\")\n$okNone:=OK\n$docNone:=Document\n$e:=<>err\n" },
		};
		for (const auto& [name, text] : methods)
			qztest::WriteFile(source / "methods" / (std::string(name) + ".qzm"), "<>err:=0\nerror_method_set(\"Catch\")\n" + text);
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((sFolder->GetPath() / "out").string()) + " 2>&1");
		ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	}
	static void TearDownTestSuite()
	{
		delete sFolder;
		sFolder = nullptr;
	}

	static fs::path Folder() { return sFolder->GetPath(); }
	static fs::path Package() { return Folder() / "out" / "People.qzbase"; }
	static std::string Structure() { return (Package() / "People.QzB").string(); }

	// The method run from the test's folder, where the reports write their files, with the
	// environment assignments given.
	static std::string Run(const std::string& inMethod, const std::string& inEnvironment = {})
	{
		return "\n" + qztest::RunCommand("cd " + Quote(Folder().string()) + " && " + inEnvironment + " " + QZ_QZLANG_PATH + " run --structure " + Quote(Structure()) + " " + inMethod + " 2>&1").fOutput;
	}

	static void ExpectLines(const std::string& inOutput, const std::vector<std::string>& inLines)
	{
		for (const std::string& line : inLines)
			EXPECT_NE(inOutput.find("\n" + line + "\n"), std::string::npos) << line << " in" << inOutput;
	}

	static qztest::TempFolder* sFolder;
};

qztest::TempFolder* QuickReportApp::sFolder = nullptr;

TEST_F(QuickReportApp, ListReportToTextWithBreaksTotalsAndTheSelectionKept)
{
	ExpectLines(Run("Text"), { "$e=0", "$count=5", "$first=Eve" });
	bool whole = false;
	const std::vector<std::string> lines = CrLfLines(ReadFile(Package() / "list.txt"), whole);
	EXPECT_TRUE(whole) << "every line ends with CR LF";
	// Within a town the people keep the order of the selection the run found.
	const std::vector<std::string> expected = { "City,Name,Amount", "Lyon,Cid,30", ",Bob,20", ",Ann,10", ",,60", "Paris,Eve,7", ",Dan,5", ",,12", ",,72" };
	EXPECT_EQ(lines, expected);
}

// The words of one page of a PDF, as pdftotext lays them out.
std::string PageText(const fs::path& inPdf, int inPage)
{
	return qztest::RunCommand("pdftotext -layout -f " + std::to_string(inPage) + " -l " + std::to_string(inPage) + " " + Quote(inPdf.string()) + " - 2>&1").fOutput;
}

int CountPages(const fs::path& inPdf)
{
	const std::string info = qztest::RunCommand("pdfinfo " + Quote(inPdf.string()) + " 2>&1").fOutput;
	const size_t at = info.find("Pages:");
	return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

size_t CountWord(const std::string& inText, const std::string& inWord)
{
	size_t count = 0;
	for (size_t at = inText.find(inWord); at != std::string::npos; at = inText.find(inWord, at + 1))
		++count;
	return count;
}

// A page rendered at 288 dpi in grey: 4 pixels a point.
struct GreyPage {
	int fWidth = 0, fHeight = 0;
	std::string fPixels;
	int At(int inX, int inY) const { return inX < fWidth && inY < fHeight ? static_cast<unsigned char>(fPixels[size_t(inY) * size_t(fWidth) + size_t(inX)]) : -1; }
};

GreyPage RenderPage(const fs::path& inPdf, int inPage)
{
	const fs::path base = inPdf.parent_path() / "page";
	(void)qztest::RunCommand("pdftoppm -r 288 -gray -f " + std::to_string(inPage) + " -l " + std::to_string(inPage) + " " + Quote(inPdf.string()) + " " + Quote(base.string()));
	const std::string pgm = ReadFile(base.string() + "-" + std::to_string(inPage) + ".pgm");
	GreyPage page;
	int maximum = 0, consumed = 0;
	if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &page.fWidth, &page.fHeight, &maximum, &consumed) != 3 || pgm.size() < size_t(consumed + 1) + size_t(page.fWidth) * size_t(page.fHeight))
		return {};
	page.fPixels = pgm.substr(size_t(consumed + 1));
	return page;
}

// The widths of the runs of pixel columns that are dark all down the middle of the page's
// upper half.
std::vector<int> DarkColumnRuns(const GreyPage& inPage)
{
	std::vector<int> runs;
	bool inRun = false;
	for (int x = 0; x < inPage.fWidth; ++x) {
		bool dark = true;
		for (int y = inPage.fHeight / 4; dark && y < inPage.fHeight / 2; ++y)
			dark = inPage.At(x, y) < 128;
		if (dark && !inRun)
			runs.push_back(0);
		if (dark)
			++runs.back();
		inRun = dark;
	}
	return runs;
}

TEST_F(QuickReportApp, PrintedPagesCarryTheFooterTheBreaksAndTheFirstRowsValues)
{
	ExpectLines(Run("Print"), { "$e=0" });
	const fs::path pdf = Folder() / "printed.pdf";
	// Lyon's 63 people need two pages, a page break follows each town's total, and the
	// grand total follows Paris's.
	ASSERT_EQ(CountPages(pdf), 4);
	std::time_t now = std::time(nullptr);
	const std::string year = std::to_string(std::localtime(&now)->tm_year + 1900);
	for (int page = 1; page <= 4; ++page) {
		SCOPED_TRACE(page);
		const std::string text = PageText(pdf, page);
		EXPECT_NE(text.find("City"), std::string::npos) << "the titles begin every page";
		EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos) << text;
		EXPECT_NE(text.find("on "), std::string::npos);
		EXPECT_NE(text.find(year), std::string::npos) << text;
	}
	// City shows on the first row of each page its town goes on, and nowhere else.
	EXPECT_EQ(CountWord(PageText(pdf, 1), "Lyon"), 1u);
	EXPECT_EQ(CountWord(PageText(pdf, 2), "Lyon"), 1u);
	EXPECT_NE(PageText(pdf, 2).find("120"), std::string::npos) << "Lyon's total ends its second page";
	EXPECT_EQ(CountWord(PageText(pdf, 3), "Paris"), 1u);
	EXPECT_NE(PageText(pdf, 4).find("132"), std::string::npos);
	// City's right border, of kind 4, is 2 points wide: 8 pixels at 288 dpi, dark down the
	// detail rows.
	const GreyPage first = RenderPage(pdf, 1);
	EXPECT_EQ(DarkColumnRuns(first), (std::vector<int> { 4, 8 })) << "half of the left border is outside the page";
	// Name's detail cells take their second colour (grey) on the first row of the page and
	// every other row after it: under the 25-point header band and the 17-point titles, the
	// rows are 17 points high from 42. The names are short: the cells' right ends are bare, a
	// point left of where the next column's title (left-aligned, 2 points in) starts.
	const std::string boxes = qztest::RunCommand("pdftotext -bbox -f 1 -l 1 " + Quote(pdf.string()) + " - 2>&1").fOutput;
	const size_t title = boxes.find(">Amount<");
	ASSERT_NE(title, std::string::npos) << boxes;
	const size_t left = boxes.rfind("xMin=\"", title);
	const int x = int((std::stod(boxes.substr(left + 6)) - 3) * 4);
	EXPECT_EQ(first.At(x, 50 * 4), 0xC0);
	EXPECT_EQ(first.At(x, 67 * 4), 0xFF);
	EXPECT_EQ(first.At(x, 84 * 4), 0xC0);
	// A page range that ends at 2 stops the run there.
	EXPECT_EQ(CountPages(Folder() / "two.pdf"), 2);
}

TEST_F(QuickReportApp, FormulaColumnsAreCompiledCheckedAndEvaluatedPerRecord)
{
	// The source shows as the language writes it; the variables keep the last row's values.
	const std::string output = Run("Formula");
	ExpectLines(output, { "$e=0", "$n=3", "$source=2*3", "C1=6", "C2=7" });
	bool whole = false;
	const std::vector<std::string> lines = CrLfLines(ReadFile(Package() / "formulas.txt"), whole);
	ASSERT_EQ(lines.size(), 6u);
	EXPECT_EQ(lines[1], "Ann\t6\t7");
	EXPECT_EQ(lines[5], "Eve\t6\t7");
}

TEST_F(QuickReportApp, ColumnsOfTheOneTableFollowTheRelation)
{
	ExpectLines(Run("Related"), { "$e=0" });
	bool whole = false;
	const std::vector<std::string> lines = CrLfLines(ReadFile(Package() / "towns.txt"), whole);
	EXPECT_TRUE(whole);
	const std::vector<std::string> expected = { "Name\tCountry", "Ann\tFR", "Bob\tFR", "Cid\tFR", "Dan\tFX", "Eve\tFX" };
	EXPECT_EQ(lines, expected);
}

TEST_F(QuickReportApp, SavedReportsRunFromTheirFile)
{
	ExpectLines(Run("Text"), { "$e=0" });
	fs::remove(Package() / "list.txt");
	const std::string output = Run("FromFile");
	// The file is read and run, but its text destination keeps no path, which only a dialog
	// would give: nothing is written.
	ExpectLines(output, { "$ok=0", "$doc=" + (Package() / "list.qzqr").string(), "$okNone=0", "$docNone=", "$e=0" });
	EXPECT_FALSE(fs::exists(Package() / "list.txt"));
	bool whole = false;

	// qzapp runs the same file over every record, to each of its outputs.
	const std::string qzapp = std::string(QZ_QZAPP_PATH) + " report run " + Quote(Structure()) + " " + Quote((Package() / "list.qzqr").string()) + " ";
	qztest::CommandResult text = qztest::RunCommand(qzapp + Quote((Folder() / "run.txt").string()) + " --text 2>&1");
	ASSERT_EQ(text.fStatus, 0) << text.fOutput;
	const std::vector<std::string> lines = CrLfLines(ReadFile(Folder() / "run.txt"), whole);
	ASSERT_EQ(lines.size(), 9u);
	EXPECT_TRUE(whole);
	EXPECT_EQ(lines[4], ",,60");

	qztest::CommandResult sylk = qztest::RunCommand(qzapp + Quote((Folder() / "run.slk").string()) + " --sylk 2>&1");
	ASSERT_EQ(sylk.fStatus, 0) << sylk.fOutput;
	const std::string slk = ReadFile(Folder() / "run.slk");
	EXPECT_EQ(slk.rfind("ID;PQzREPORT;N;E\r", 0), 0u) << slk;
	EXPECT_EQ(slk.substr(slk.size() - 3), "\rE\r");
	EXPECT_EQ(slk.find('\n'), std::string::npos);
	// Gnumeric reads the cells back.
	qztest::CommandResult csv = qztest::RunCommand("ssconvert --import-type=Gnumeric_sylk:sylk " + Quote((Folder() / "run.slk").string()) + " " + Quote((Folder() / "run.csv").string()) + " 2>&1");
	ASSERT_EQ(csv.fStatus, 0) << csv.fOutput;
	const std::string cells = ReadFile(Folder() / "run.csv");
	EXPECT_NE(cells.find("Lyon,Ann,10\n"), std::string::npos) << cells;
	EXPECT_NE(cells.find(",,72"), std::string::npos) << cells;

	qztest::WriteFile(Folder() / "page.html", "<html><head><title>People</title></head><body><table><!--#QzQRRow--><tr><!--#QzQRCol--><td><!--#QzQRData--></td><!--/#QzQRCol--></tr><!--/#QzQRRow--></table></body></html>");
	qztest::CommandResult html = qztest::RunCommand(qzapp + Quote((Folder() / "run.html").string()) + " --html " + Quote((Folder() / "page.html").string()) + " 2>&1");
	ASSERT_EQ(html.fStatus, 0) << html.fOutput;
	const std::string page = ReadFile(Folder() / "run.html");
	EXPECT_NE(page.find("<td><p>Ann</p></td>"), std::string::npos) << page;
	EXPECT_EQ(qztest::RunCommand("xmllint --html --noout " + Quote((Folder() / "run.html").string()) + " 2>&1").fOutput, "");

	qztest::CommandResult printed = qztest::RunCommand(qzapp + Quote((Folder() / "run.pdf").string()) + " --pdf 2>&1");
	ASSERT_EQ(printed.fStatus, 0) << printed.fOutput;
	EXPECT_EQ(CountPages(Folder() / "run.pdf"), 1);
	const std::string words = PageText(Folder() / "run.pdf", 1);
	for (const char* word : { "City", "Lyon", "Cid", "60", "Paris", "72" })
		EXPECT_NE(words.find(word), std::string::npos) << word << " in " << words;

	// A report that is no report file fails and writes nothing.
	qztest::WriteFile(Folder() / "bad.qzqr", "not a report");
	qztest::CommandResult bad = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " report run " + Quote(Structure()) + " " + Quote((Folder() / "bad.qzqr").string()) + " " + Quote((Folder() / "bad.txt").string()) + " --text 2>&1");
	EXPECT_NE(bad.fStatus, 0);
	EXPECT_FALSE(fs::exists(Folder() / "bad.txt"));
}

} // namespace

// The rows of a page's left part (its first 2 inches) crossed by a dark run longer than a letter.
int CountRuledRows(const GreyPage& inPage)
{
	int rows = 0;
	for (int y = 0; y < inPage.fHeight; ++y) {
		int run = 0, longest = 0;
		for (int x = 0; x < std::min(inPage.fWidth, 2 * 288); ++x) {
			run = inPage.At(x, y) < 128 ? run + 1 : 0;
			longest = std::max(longest, run);
		}
		rows += longest > 80 ? 1 : 0;
	}
	return rows;
}

TEST_F(QuickReportApp, UnderlinedFontsPrintARuleUnderTheirText)
{
	ExpectLines(Run("Underlined"), { "$e=0" });
	EXPECT_NE(PageText(Folder() / "plain.pdf", 1).find("Annabel"), std::string::npos);
	EXPECT_NE(PageText(Folder() / "underlined.pdf", 1).find("Annabel"), std::string::npos);
	const int plain = CountRuledRows(RenderPage(Folder() / "plain.pdf", 1));
	const int underlined = CountRuledRows(RenderPage(Folder() / "underlined.pdf", 1));
	EXPECT_GT(underlined, plain);
}

TEST_F(QuickReportApp, ThePreviewIsAPDFOpenedInTheViewerAndTheDestinationStays)
{
	const fs::path bin = Folder() / "viewer";
	fs::create_directories(bin);
	qztest::WriteFile(bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> " + Quote((Folder() / "opened.txt").string()) + "\n");
	fs::permissions(bin / "xdg-open", fs::perms::owner_all);
	const fs::path cache = Folder() / "cache";
	ExpectLines(Run("Preview", "PATH=" + Quote(bin.string()) + ":$PATH XDG_CACHE_HOME=" + Quote(cache.string())), { "$e=0" });
	EXPECT_FALSE(fs::exists(Package() / "kept.txt")) << "the preview does not run the destination";
	std::ifstream openedFile(Folder() / "opened.txt");
	std::string opened;
	std::getline(openedFile, opened);
	ASSERT_EQ(opened.rfind("file://", 0), 0u) << opened;
	const fs::path pdf = opened.substr(7);
	EXPECT_NE(pdf.string().find("/PrintPreview/1/"), std::string::npos) << pdf << " is in the first preview folder";
	ASSERT_EQ(CountPages(pdf), 1);
	const std::string text = PageText(pdf, 1);
	for (const char* word : { "City", "Lyon", "Paris", "72" })
		EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}
