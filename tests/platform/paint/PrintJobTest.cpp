// Print jobs: pages drawn on a PDF in points, those outside the page range dropped, the
// paper turned for landscape, empty documents and failed outputs giving no file.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/VPrintJob.h"

#include "support/PDFChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace qztest;

namespace {

// Makes settings for the document writer with a file at inPath as the destination. Some tests hand
// the dereferenced temporary straight to VPrintJob, so a job has to go on working after this
// reference is gone.
VRefPtr<VPrintSettings> FileSettings(const std::string& inPath)
{
	auto settings = VRefPtr<VPrintSettings>::Make(VPrinter::GetDocumentWriter().Get());
	settings->SetPrintDestination(EPrintDestination::kFile, VString(std::string_view(inPath)));
	return settings;
}

// Prints pages 1 to inPages, each with "page N" on it.
sLONG PrintPages(VPrintJob& ioJob, sLONG inPages)
{
	// The checks here are EXPECT and not ASSERT because a gtest ASSERT returns without a value,
	// which a function returning sLONG can't do.
	EXPECT_EQ(ioJob.BeginDocument(), VE_OK);
	for (sLONG page = 1; page <= inPages; ++page) {
		EXPECT_EQ(ioJob.BeginPage(), VE_OK);
		VGraphicContext* context = ioJob.GetGraphicContext();
		EXPECT_NE(context, nullptr);
		// EXPECT_NE reports a null context but goes on, so the drawing needs its own guard.
		if (context) {
			context->DrawText(VString(std::string_view("page " + std::to_string(page))), VPoint{ 72, 72 });
			context->FillRect(VRect::FromSize(72, 100, 100, 50));
		}
		EXPECT_EQ(ioJob.EndPage(), VE_OK);
	}
	// This is the count of pages kept, not of pages begun: with range 3 to 4 and five pages drawn
	// it is 2.
	return ioJob.GetPrintedPageCount();
}

} // namespace

TEST(PrintJob, PagesOutsideTheRangeAreDrawnAndDropped)
{
	struct Case {
		sLONG fFirst, fLast, fWantPages;
		std::vector<int> fShown;
	};
	// A last page of -1 leaves the range open, so all five pages are kept. A range running past
	// the document keeps what exists: 5 to 9 of five pages gives one.
	const Case cases[] = {
		{ 3, 4, 2, { 3, 4 } },
		{ 1, -1, 5, { 1, 2, 3, 4, 5 } },
		{ 5, 9, 1, { 5 } },
	};
	TempFolder folder("qz-print-job");
	for (const Case& c : cases) {
		// Each case writes to the same path, so the page count read back also shows that a job
		// replaces the file already there.
		const std::string path = folder.Path("range.pdf");
		VRefPtr<VPrintSettings> settings = FileSettings(path);
		settings->SetPageRange(c.fFirst, c.fLast);
		VPrintJob job(*settings);
		EXPECT_EQ(PrintPages(job, 5), c.fWantPages);
		// The current page counts dropped pages too, so it is 5 in each case whatever the range.
		EXPECT_EQ(job.GetCurrentPage(), 5);
		ASSERT_EQ(job.EndDocument(false), VE_OK);
		EXPECT_EQ(job.GetOutputPath().ToUTF8(), path);
		EXPECT_EQ(ReadPDFInfo(path).fPages, c.fWantPages) << c.fFirst << "-" << c.fLast;
		const std::string text = ReadPDFText(path);
		for (int page = 1; page <= 5; ++page) {
			// The search by text relies on one-digit page numbers: with ten pages, "page 1" would
			// also be found inside "page 10".
			const bool shown = std::find(c.fShown.begin(), c.fShown.end(), page) != c.fShown.end();
			EXPECT_EQ(text.find("page " + std::to_string(page)) != std::string::npos, shown) << "page " << page << " of " << c.fFirst << "-" << c.fLast;
		}
	}
}

TEST(PrintJob, LandscapeTurnsThePaper)
{
	TempFolder folder("qz-print-job");
	const std::string path = folder.Path("landscape.pdf");
	VRefPtr<VPrintSettings> settings = FileSettings(path);
	settings->SetLandscape(true);
	VPrintJob job(*settings);
	PrintPages(job, 1);
	ASSERT_EQ(job.EndDocument(false), VE_OK);
	// A4 in points is 210 / 25.4 * 72 = 595.276 by 297 / 25.4 * 72 = 841.89, here with the long
	// side first. The 17 characters end with the space after the second number, which leaves out
	// whatever follows the size.
	EXPECT_EQ(ReadPDFInfo(path).fPageSize.substr(0, 17), "841.89 x 595.276 ");

	const std::string portrait = folder.Path("portrait.pdf");
	VPrintJob second(*FileSettings(portrait));
	PrintPages(second, 1);
	ASSERT_EQ(second.EndDocument(false), VE_OK);
	EXPECT_EQ(ReadPDFInfo(portrait).fPageSize.substr(0, 17), "595.276 x 841.89 ");
}

TEST(PrintJob, AnEmptyDocumentOutputsNothing)
{
	TempFolder folder("qz-print-job");
	const std::string path = folder.Path("empty.pdf");
	VRefPtr<VPrintSettings> settings = FileSettings(path);
	// Three pages are drawn below and none has a number from 7 to 8, so each one is dropped.
	settings->SetPageRange(7, 8);
	{
		VPrintJob job(*settings);
		EXPECT_EQ(PrintPages(job, 3), 0);
		EXPECT_EQ(job.EndDocument(false), VE_OK);
		EXPECT_TRUE(job.GetOutputPath().IsEmpty());
	}
	EXPECT_FALSE(std::filesystem::exists(path)) << "no page inside the range, nothing drawn outside";

	// The range is still 7 to 8, so page 1 is dropped again. The one page in the file comes from
	// passing true to EndDocument.
	VPrintJob drawn(*settings);
	PrintPages(drawn, 1);
	EXPECT_EQ(drawn.EndDocument(true), VE_OK);
	EXPECT_EQ(ReadPDFInfo(path).fPages, 1) << "what was drawn outside pages is output";

	// The job above left a file here; unless it is removed, the last check would find that one.
	std::filesystem::remove(path);
	// Fresh settings carry no page range, so both pages would be kept if the job were ended
	// instead of aborted.
	VPrintJob aborted(*FileSettings(path));
	PrintPages(aborted, 2);
	aborted.AbortDocument();
	EXPECT_FALSE(aborted.IsDocumentOpen());
	EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PrintJob, FailuresAreReportedNotOutput)
{
	TempFolder folder("qz-print-job");
	const std::string path = folder.Path("missing/folder/out.pdf");
	VPrintJob job(*FileSettings(path));
	{
		StErrorContextInstaller errors(false);
		EXPECT_EQ(job.BeginPage(), VE_PRINT_NO_DOCUMENT) << "no page outside a document";
		// The document and its page still succeed with a bad path, as PrintPages expects VE_OK
		// throughout. The failure shows up only when the document ends.
		PrintPages(job, 1);
		const VError error = job.EndDocument(false);
		// Only the component part of the error is compared, so the test doesn't depend on which
		// POSIX error number it carries.
		EXPECT_EQ(ERRCODE_FROM_VERROR(error), kCOMPONENT_POSIX) << "a folder that does not exist";
		EXPECT_EQ(job.GetLastError(), error);
	}
	EXPECT_FALSE(std::filesystem::exists(path));
	EXPECT_TRUE(job.GetOutputPath().IsEmpty());
}

TEST(PrintJob, SettingsStayWithinTheirBounds)
{
	VPrintSettings settings(VPrinter::GetDocumentWriter().Get());
	struct Case {
		sLONG fGiven, fScale, fCopies;
	};
	// Out-of-range values are moved to the nearest bound, not refused: 0 becomes 1 for both, and
	// 5000 becomes 1000 for the scale but 999 for the copies.
	for (const Case& c : { Case{ 0, 1, 1 }, Case{ 5000, 1000, 999 }, Case{ 40, 40, 40 } }) {
		settings.SetScale(c.fGiven);
		settings.SetCopies(c.fGiven);
		EXPECT_EQ(settings.GetScale(), c.fScale) << c.fGiven;
		EXPECT_EQ(settings.GetCopies(), c.fCopies) << c.fGiven;
	}
	// A range of 0 to 0 restricts nothing, while 2 to 3 below includes both of its ends.
	settings.SetPageRange(0, 0);
	EXPECT_TRUE(settings.IsPageInRange(1));
	EXPECT_TRUE(settings.IsPageInRange(40000));
	settings.SetPageRange(2, 3);
	EXPECT_FALSE(settings.IsPageInRange(1));
	EXPECT_TRUE(settings.IsPageInRange(3));
	EXPECT_FALSE(settings.IsPageInRange(4));

	VPaper a5;
	ASSERT_TRUE(FindStandardPaper(VString("a5"), a5));
	settings.SetPaper(a5);
	VRefPtr<VPrinter> queue = VRefPtr<VPrinter>::Make(VString("Office"), EPrinterKind::kQueue);
	// Changing the printer checks the paper again: the A5 set just before is replaced, with no
	// error reported.
	settings.SetVPrinter(queue.Get());
	EXPECT_EQ(settings.GetPaper().fName.ToUTF8(), "A4") << "a paper the printer does not list gives way to its first";
}
