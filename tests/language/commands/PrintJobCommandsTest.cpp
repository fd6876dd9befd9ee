// Print jobs opened and closed by methods, page breaks, the position and page, and the
// printable margins, with the documents read by pdfinfo.

#include "language/commands/MethodRun.h"
#include "support/PDFChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs print methods and compares both what they print and what they leave on disk. Each job case
// gets a PDF path as $1, and a one-line prefix sends printing there. The method's variables come
// back as output lines, and then the PDF's page count is read or its absence is checked. The
// margin cases open no job and go through the shared case runner instead.
struct JobCase {
	const char* fWhat;
	const char* fMethod; // prints to the file named by $1
	std::vector<std::string> fLines;
	int fPages; // -1: no file
};

TEST(PrintJobCommands, JobsWriteTheirPagesOrNothing)
{
	// Opening and closing a job without a page break leaves no file. In the cancelled job,
	// print_page_break(*) drops even the page broken before it, so the next open succeeds
	// ($again=1) and its empty close writes nothing.
	const JobCase cases[] = {
		{ "a job opened twice", "print_job_open\n$first:=OK\nprint_job_open\n$second:=OK\nprint_job_close", { "$first=1", "$second=0" }, -1 },
		{ "a page in a job", "print_job_open\nprint_page_break(1)\n$page:=print_page_number\n$h:=printed_height_get\n$open:=OK\nprint_job_close", { "$page=1", "$h=0", "$open=1" }, 1 },
		{ "two pages", "print_job_open\nprint_page_break(1)\nprint_page_break(1)\n$page:=print_page_number\nprint_job_close", { "$page=2" }, 2 },
		{ "a cancelled job", "<>err:=0\nprint_job_open\nprint_page_break(1)\nprint_page_break(*)\n$open:=print_job_open\n$again:=OK\nprint_job_close", { "<>err=0", "$again=1" }, -1 },
		{ "a job after a cancelled one", "print_job_open\nprint_page_break(*)\nprint_job_open\nprint_page_break(1)\nprint_job_close", {}, 1 },
		{ "no printer held", "$h:=printed_height_get\n$open:=OK\nprint_page_break(1)", { "$h=0", "$open=0" }, -1 },
	};
	for (const JobCase& c : cases) {
		qztest::TempFolder folder("qz-printjob");
		const std::string pdf = folder.Path("out.pdf");
		const std::string output = qztest::RunMethod(std::string("print_option_set(9;2;$1)\n") + c.fMethod, { pdf });
		for (const std::string& line : c.fLines)
			EXPECT_NE(("\n" + output).find("\n" + line + "\n"), std::string::npos) << c.fWhat << ": no line " << line << " in\n" << output;
		if (c.fPages < 0)
			EXPECT_FALSE(std::filesystem::exists(pdf)) << c.fWhat;
		else
			EXPECT_EQ(qztest::ReadPDFInfo(pdf).fPages, c.fPages) << c.fWhat;
	}
}

TEST(PrintJobCommands, MarginsAreKeptOnlyWhenValid)
{
	// The area is the page less its margins: 595-36-36=523 wide and 841-36-36=769 high, or
	// 841-10-20=811 high with 10 and 20. A margin of -1 is valid and reads back as 0 here, with
	// the full width of 595, while -2 rejects the whole call.
	qztest::RunMethodCases({
		{ "a margin below -1", "printable_margins_set(-2;0;0;0)\n$ok:=OK\nprintable_margins_get($l;$t;$r;$b)", { "$ok=0", "$l=0", "$t=0", "$r=0", "$b=0" } },
		{ "36 on each side", "printable_margins_set(36;36;36;36)\n$ok:=OK\nprintable_margins_get($l;$t;$r;$b)\nprintable_area_get($w;$h)",
			{ "$ok=1", "$l=36", "$t=36", "$r=36", "$b=36", "$w=523", "$h=769" } },
		{ "the printer's edges kept on two sides", "printable_margins_set(-1;10;-1;20)\nprintable_margins_get($l;$t;$r;$b)\nprintable_area_get($w;$h)",
			{ "$l=0", "$t=10", "$r=0", "$b=20", "$w=595", "$h=811" } },
	});
}

} // namespace
