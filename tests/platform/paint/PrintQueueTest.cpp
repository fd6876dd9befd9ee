// Printing to a CUPS queue: a print server of the test's own, on a Unix socket in a scratch
// folder, with one raw queue "Office" whose backend writes each job to a file. The queue is
// listed among the printers, a job leaves its PDF in that file, an unknown queue fails.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/VPrintJob.h"

#include "support/PDFChecks.h"
#include "support/PrintServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ulmo;
using namespace qztest;

TEST(PrintQueue, AJobReachesTheQueueAsPDF)
{
	PrintServer server;
	if (!server.WhyNot().empty())
		GTEST_SKIP() << server.WhyNot();

	VRefPtr<VPrinter> office = VPrinter::FindPrinter(VString("Office"));
	ASSERT_NE(office, nullptr) << "the queue is listed";
	EXPECT_EQ(office->GetKind(), EPrinterKind::kQueue);
	EXPECT_FALSE(office->GetPapers().empty());
	EXPECT_EQ(VPrinter::ListPrinters().back()->GetKind(), EPrinterKind::kDocumentWriter) << "the document writer comes last";

	VPrintSettings settings(office.Get());
	settings.SetJobName(VString("Quarterly figures"));
	settings.SetPageRange(2, 3);
	VPrintJob job(settings);
	ASSERT_EQ(job.BeginDocument(), VE_OK);
	for (int page = 1; page <= 4; ++page) {
		ASSERT_EQ(job.BeginPage(), VE_OK);
		job.GetGraphicContext()->DrawText(VString(std::string_view("page " + std::to_string(page))), VPoint{ 72, 72 });
		ASSERT_EQ(job.EndPage(), VE_OK);
	}
	ASSERT_EQ(job.EndDocument(false), VE_OK);
	EXPECT_TRUE(job.GetOutputPath().IsEmpty()) << "a queue's document is no file of ours";
	EXPECT_EQ(server.WaitForPages(), 2);
	const std::string text = ReadPDFText(server.Output());
	EXPECT_NE(text.find("page 2"), std::string::npos);
	EXPECT_EQ(text.find("page 4"), std::string::npos);
	for (int i = 0; i < 100 && server.PageLog().find("Quarterly figures") == std::string::npos; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_NE(server.PageLog().find("Quarterly figures"), std::string::npos) << "the job carries the document's name";
}

TEST(PrintQueue, AQueueThatIsGoneFails)
{
	PrintServer server;
	if (!server.WhyNot().empty())
		GTEST_SKIP() << server.WhyNot();
	VRefPtr<VPrinter> gone = VRefPtr<VPrinter>::Make(VString("Gone"), EPrinterKind::kQueue);
	VPrintJob job(VPrintSettings(gone.Get()));
	ASSERT_EQ(job.BeginDocument(), VE_OK);
	ASSERT_EQ(job.BeginPage(), VE_OK);
	ASSERT_EQ(job.EndPage(), VE_OK);
	StErrorContextInstaller errors(false);
	EXPECT_EQ(job.EndDocument(false), VE_PRINT_QUEUE_FAILED);
}
