// Forms printed area by area and object by object by the shop's methods into the PDF printer,
// read back with pdfinfo and pdftotext; the markers refused outside the printing events.

#include "support/PDFChecks.h"
#include "support/ShopApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The top of each word of the text in the PDF, in reading order.
std::vector<double> WordTops(const std::string& inPDF, const std::string& inWord)
{
	const std::string boxes = qztest::RunCommand("pdftotext -bbox " + qztest::Quote(inPDF) + " - 2>/dev/null").fOutput;
	std::vector<double> tops;
	const std::regex word("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>" + inWord + "</word>");
	for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
		tops.push_back(std::stod((*it)[1].str()));
	return tops;
}

// Two customers in the data file, the PDF printer writing to the path.
std::string Prepared(const std::string& inPDF)
{
	return "selection_all_records([Customers])\nselection_delete([Customers])\nAdd_customer(\"Ada\";boolean_true)\nAdd_customer(\"Brian\";boolean_false)\n"
		   "selection_all_records([Customers])\nselection_sort([Customers];[Customers]Name;>)\nprint_option_set(9;2;\"" +
		inPDF + "\")\n";
}

class FormPrintCommands : public ::testing::Test {
protected:
	std::string PDF(const char* inName) const { return (fFolder.GetPath() / inName).string(); }
	qztest::TempFolder fFolder{ "qz-formprint" };
};

// The header, a detail per record below it, the header's band again below them, an object at
// a place of its own: one page.
TEST_F(FormPrintCommands, AreasFollowEachOtherDownThePage)
{
	const std::string pdf = PDF("areas.pdf");
	const std::string method = Prepared(pdf) +
		"print_job_open\n"
		"$h:=form_print([Customers];\"Forms/Customers.json\";200)\nSay(\"header \"+value_to_text($h)+\" \"+value_to_text(OK))\n"
		"For ($i;1;selection_count([Customers]))\n\t$h:=form_print([Customers];\"Forms/Customers.json\")\n\tselection_next([Customers])\nEnd for\n"
		"Say(\"position \"+value_to_text(printed_height_get))\n"
		"$h:=form_print([Customers];\"Forms/Customers.json\";200;100)\nSay(\"reversed \"+value_to_text($h)+\" \"+value_to_text(OK))\n"
		"$h:=form_print([Customers];\"Forms/Customers.json\";40000;30)\nSay(\"from beyond \"+value_to_text($h))\n"
		"$h:=form_print([Customers];\"Forms/Customers.json\";310)\nSay(\"no such area \"+value_to_text($h)+\" \"+value_to_text(OK))\n"
		"form_printing_begin([Customers];\"Forms/Customers.json\")\n"
		"$b:=object_print(*;\"Active_title\";50;600)\nSay(\"object \"+value_to_text($b))\n"
		"$b:=object_print(*;\"Nothing\";50;600)\nSay(\"no object \"+value_to_text($b))\n"
		"form_printing_end\n"
		"$b:=object_print(*;\"Active_title\";50;600)\nSay(\"after the end \"+value_to_text($b))\n"
		"print_job_close\n";
	qztest::ShopApplication shop({ { "Print_areas", method } }, "qz-formprint-shop");
	const qztest::MethodRun run = shop.Run("Print_areas");
	EXPECT_TRUE(run.fErrors.empty()) << run.fOutput;
	EXPECT_EQ(run.fSaid, (Lines{ "header 30 1", "position 74", "reversed 0 0", "from beyond 30", "no such area 0 0", "object True", "no object False", "after the end False" })) << run.fOutput;
	EXPECT_EQ(qztest::ReadPDFInfo(pdf).fPages, 1);
	// The band from 0 to 30 prints the header's titles again where the details end.
	const std::vector<double> titles = WordTops(pdf, "Name");
	ASSERT_EQ(titles.size(), 2u) << qztest::ReadPDFText(pdf);
	EXPECT_NEAR(titles[1] - titles[0], 74, 0.5);
	// The object at 600 below the printable area's top, nowhere else.
	const std::vector<double> active = WordTops(pdf, "Active");
	ASSERT_EQ(active.size(), 3u);
	EXPECT_NEAR(active[2] - active[0], 600 - 6, 2);
}

// A list box printed part after part by object_print until its printing information says it
// is done: each part its next rows, one page each.
TEST_F(FormPrintCommands, AListBoxPrintsItsRowsPartAfterPart)
{
	const std::string pdf = PDF("rows.pdf");
	const std::string form = R"({"width": 300, "height": 200, "pages": [{"objects": {}}, {"objects": {
		"lb": {"type": "listbox", "left": 10, "top": 10, "width": 200, "height": 100, "rowHeight": "20px", "showHeaders": false,
			"columns": [{"name": "cLine", "dataSource": "aLines", "width": 180}]}}}]})";
	const std::string method = Prepared(pdf) +
		"array_declare_text(aLines;10)\nFor ($i;1;10)\n\taLines{$i}:=\"Row\"+value_to_text($i)\nEnd for\n"
		"print_job_open\nform_printing_begin([Customers];\"Forms/Lines.json\")\n$parts:=0\n$last:=0\n$done:=boolean_false\n"
		"Repeat\n\t$b:=object_print(*;\"lb\")\n\t$parts:=$parts+1\n\tlistbox_printing_info_get(*;\"lb\";2;$done)\n"
		"\tlistbox_printing_info_get(*;\"lb\";1;$last)\n\tSay(\"part \"+value_to_text($parts)+\" to \"+value_to_text($last)+\" \"+value_to_text($done))\n"
		"\tIf (boolean_not($done))\n\t\tprint_page_break\n\tEnd if\nUntil ($done | ($parts>5))\n"
		"form_printing_end\nprint_job_close\n";
	qztest::ShopApplication shop({ { "Print_rows", method } }, "qz-formprint-rows", qztest::ShopSettings{ {}, { { "Forms/Lines.json", form } } });
	const qztest::MethodRun run = shop.Run("Print_rows");
	EXPECT_TRUE(run.fErrors.empty()) << run.fOutput;
	EXPECT_EQ(run.fSaid, (Lines{ "part 1 to 5 False", "part 2 to 10 True" })) << run.fOutput;
	EXPECT_EQ(qztest::ReadPDFInfo(pdf).fPages, 2);
	const std::string text = qztest::ReadPDFText(pdf);
	for (const char* row : { "Row1", "Row5", "Row6", "Row10" })
		EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
}

struct EndCase {
	const char* fWhat;
	const char* fMethod;
	Lines fSaid;
	Lines fErrors;
	int fPages; // -1: no file
};

TEST_F(FormPrintCommands, JobsEndWithTheirPagesOrNothing)
{
	const std::string pdf = PDF("end.pdf");
	const EndCase cases[] = {
		{ "a cancelled page", "print_job_open\n$h:=form_print([Customers];\"Forms/Customers.json\";200)\nprint_page_break(*)\nSay(\"cancelled\")\n", { "cancelled" }, {}, -1 },
		{ "an area too tall for the page left", "print_job_open\n$h:=form_print([Customers];\"Forms/Customers.json\";0;800)\n$h:=form_print([Customers];\"Forms/Customers.json\";0;100)\nSay(value_to_text(print_page_number))\nprint_job_close\n", { "2" }, {}, 2 },
		{ "a marker read outside the printing events", "$m:=print_marker_get(0)\nSay(\"read\")\n", {}, { "error 71" }, -1 },
		{ "a marker moved outside the printing events", "print_marker_set(0;10)\nSay(\"moved\")\n", {}, { "error 71" }, -1 },
		{ "an object without a form begun", "print_job_open\n$b:=object_print(*;\"Name\")\nSay(value_to_text($b))\nprint_job_close\n", { "False" }, {}, -1 },
	};
	std::map<std::string, std::string> methods;
	for (size_t n = 0; n < std::size(cases); ++n)
		methods["End_" + std::to_string(n)] = Prepared(pdf) + cases[n].fMethod;
	qztest::ShopApplication shop(methods, "qz-formprint-end");
	for (size_t n = 0; n < std::size(cases); ++n) {
		const EndCase& c = cases[n];
		std::filesystem::remove(pdf);
		const qztest::MethodRun run = shop.Run("End_" + std::to_string(n));
		EXPECT_EQ(run.fSaid, c.fSaid) << c.fWhat << "\n" << run.fOutput;
		EXPECT_EQ(run.fErrors, c.fErrors) << c.fWhat << "\n" << run.fOutput;
		if (c.fPages < 0)
			EXPECT_FALSE(std::filesystem::exists(pdf)) << c.fWhat;
		else
			EXPECT_EQ(qztest::ReadPDFInfo(pdf).fPages, c.fPages) << c.fWhat;
	}
}

} // namespace
