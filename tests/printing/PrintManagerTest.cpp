// The print manager: processes take the printer in turn, pages are counted against the page
// range and logged, an empty or stopped document outputs nothing, a held printing job puts
// several print-outs of one process into one document, previews go to the viewer.

#include "printing/PDFPrinter.h"
#include "printing/PrintRecords.h"
#include "printing/VQzPrintManager_Legacy.h"

#include "platform/paint/VGraphicContext.h"

#include "support/PDFChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace ulmo;
using namespace qztest;

namespace {

// Processes as the test plays them: the current one is set by the test, a sleep runs what
// the other processes do meanwhile.
class FakeProcesses : public IPrintingProcesses {
public:
	// The number the manager is told is running. A test changes it to go on as another process; 0
	// stands for the main task outside a process.
	sLONG fCurrent = 1;
	std::vector<std::string> fLog;
	std::vector<std::string> fProgressMessages;
	// Runs inside Sleep, in the middle of the manager's wait. It may change fCurrent to act for
	// another process, but must set it back before it returns, or the wait would go on under the
	// wrong number.
	std::function<void()> fWhileSleeping;
	int fSleeps = 0;
	// Kept so that a test can stop the print or read the message of the progress made last.
	VRefPtr<VProgressIndicator> fLastProgress;
	std::string fPreviewFolder;
	std::vector<std::string> fShown;

	sLONG GetCurrentNumber() const override { return fCurrent; }
	VString GetName(sLONG inNumber) const override { return VString(std::string_view("Process " + std::to_string(inNumber))); }
	// The count goes up first, so fWhileSleeping sees 1 in the first sleep. The tenth sleep
	// returns false, which the manager takes as the end of the waiting process; a wait that nobody
	// ends therefore stops by itself.
	bool Sleep(sLONG) override
	{
		++fSleeps;
		if (fWhileSleeping)
			fWhileSleeping();
		return fSleeps < 10;
	}
	VRefPtr<VProgressIndicator> CreateProgress(const VString&) override
	{
		fLastProgress = VRefPtr<VProgressIndicator>::Make();
		return fLastProgress;
	}
	VString Localize(const char* inKey) const override
	{
		return VString(std::string_view(inKey) == "AppCommonPrintingPage" ? "Printing page" : "Processing page");
	}
	// Gives back the numbers asked for, so a test can see which string was used: list 173, item 3
	// becomes "L173.3 " with a space at its end.
	VString GetListString(sLONG inList, sLONG inItem) const override
	{
		return VString(std::string_view("L" + std::to_string(inList) + "." + std::to_string(inItem) + " "));
	}
	void LogPageRange(const VString& inMessage) override { fLog.push_back(inMessage.ToUTF8()); }
	// Without a preview folder the path is empty, which the manager takes as no preview document.
	// The opening is counted even then.
	VString OpenPreviewDocument(const VString& inName) override
	{
		++fPreviewsOpen;
		fPreview = fPreviewFolder.empty() ? std::string() : fPreviewFolder + "/" + inName.ToUTF8() + ".QzPreview";
		return VString(std::string_view(fPreview));
	}
	// Counts down whether or not the preview is shown, so fPreviewsOpen is 0 again only if each
	// opening was matched by a closing.
	void ClosePreviewDocument(bool inShow) override
	{
		--fPreviewsOpen;
		if (inShow)
			fShown.push_back(fPreview);
	}
	std::string fPreview;
	int fPreviewsOpen = 0;
};

// The printer name, the print record and the destination are set through free functions and
// outlive a test, so SetUp sets all three anew. The processes and the manager are members and
// start fresh.
class PrintManager : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(SetPrinterName(VString("Document Writer")));
		SetRange(0, 0);
		SetPrintDestinationFile(VString(std::string_view(Output())));
	}
	// Takes back the destination, which would otherwise still point into this test's folder when
	// another test runs.
	void TearDown() override { SetPrintDestinationFile(VString()); }

	std::string Output() const { return fFolder.Path("out.pdf"); }
	// Changes two words in a copy of the current record and sets the whole copy, so the other
	// settings stay as they are. An ASSERT that fails here leaves only this function, not the test
	// that called it.
	static void SetRange(int16_t inFirst, int16_t inLast)
	{
		std::vector<uBYTE> record(kPrintRecordSize);
		std::memcpy(record.data(), *GetCurrentPrintRecord(), kPrintRecordSize);
		WritePrintRecordWord(record.data(), kPrintRecordFirstPage, inFirst);
		WritePrintRecordWord(record.data(), kPrintRecordLastPage, inLast);
		ASSERT_TRUE(SetCurrentPrintRecordBytes(record.data(), false));
	}
	// A printing command: pages with "page N" on them, the document closed and the printer
	// given back.
	void PrintDocument(sLONG inPages)
	{
		fManager.OpenPrinter();
		for (sLONG page = 1; page <= inPages; ++page) {
			// A page outside the range must begin and give a context as well: with the range 3 -
			// 4, page 1 runs through this same code and is merely not output.
			ASSERT_TRUE(fManager.BeginPage()) << "page " << page;
			VGraphicContext* context = fManager.GetGraphicContext();
			ASSERT_NE(context, nullptr);
			context->DrawText(VString(std::string_view("page " + std::to_string(page))), VPoint{ 72, 72 });
			fManager.EndPage();
		}
		fManager.ClosePrintDocument();
		fManager.EndPrintProgress();
		fManager.ClosePrinter();
	}

	// The manager is built on fProcesses and asks it for the current process later on, so
	// fProcesses is declared first and is destroyed last.
	TempFolder fFolder{ "qz-print-manager" };
	FakeProcesses fProcesses;
	VQzPrintManager_Legacy fManager{ fProcesses };
};

} // namespace

TEST_F(PrintManager, PagesAreCountedAndLoggedAgainstTheRange)
{
	SetRange(3, 4);
	fProcesses.fCurrent = 3;
	PrintDocument(5);
	// Pages outside the range are logged as processed, those inside as printed. Of five pages only
	// 3 and 4 fall into the range, which makes the total 2.
	const std::vector<std::string> log = { "begin document 3 - 4", "processing page 1", "processing page 2", "printing page 3",
		"printing page 4", "processing page 5", "printed pages : 2" };
	EXPECT_EQ(fProcesses.fLog, log);
	EXPECT_EQ(fManager.GetPrintedPages(), 2);
	EXPECT_EQ(fManager.GetPrintError(), 0);
	EXPECT_EQ(fManager.GetPrinterOwner(), 0) << "the printer is free again";
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 2);
	const std::string text = ReadPDFText(Output());
	EXPECT_NE(text.find("page 3"), std::string::npos);
	EXPECT_NE(text.find("page 4"), std::string::npos);
	EXPECT_EQ(text.find("page 5"), std::string::npos);
	EXPECT_EQ(text.find("page 1"), std::string::npos);

	// The second run writes to the same path, so the 5 pages found there also show that the file
	// with 2 pages was replaced.
	SetRange(0, 0);
	fProcesses.fLog.clear();
	PrintDocument(5);
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 5) << "range 0-0 prints every page";
	EXPECT_EQ(fProcesses.fLog.back(), "printed pages : 5");
}

TEST_F(PrintManager, ABeginPageOpensPrinterAndDocument)
{
	fProcesses.fCurrent = 4;
	ASSERT_TRUE(fManager.BeginPage());
	EXPECT_EQ(fManager.GetPrinterOwner(), 4) << "printing: the owner is positive";
	EXPECT_TRUE(fManager.IsOpenForCurrentProcess());
	EXPECT_TRUE(fManager.IsDocumentOpen());
	EXPECT_EQ(fManager.GetPageNumber(), 1);
	EXPECT_FALSE(fManager.IsPageClosed());
	EXPECT_EQ(fProcesses.fLog.back(), "printing page 1");
	fManager.EndPage();
	// The page count must stay at 1 after this second call, as the next check shows.
	fManager.EndPage(); // with the page closed: nothing
	EXPECT_EQ(fManager.GetPrintedPages(), 1);
	fManager.StopPrinting();
	EXPECT_EQ(fManager.GetPrinterOwner(), 0);
	EXPECT_FALSE(fManager.IsDocumentOpen());
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 1) << "what was printed before the stop is output";
}

TEST_F(PrintManager, AnEmptyDocumentIsCancelled)
{
	// Pages 1 and 2 both lie before the range, so the document closes with no page printed. That
	// counts as cancelled and leaves no file.
	SetRange(7, 9);
	PrintDocument(2);
	EXPECT_TRUE(fManager.IsPrintCancelled());
	EXPECT_FALSE(std::filesystem::exists(Output()));
	EXPECT_EQ(fProcesses.fLog.back(), "printed pages : 0");

	// Clears the cancel left by the first run, so that the 0 expected below tells about this run
	// alone.
	fManager.SetPrintError(0);
	fManager.OpenPrinter();
	ASSERT_TRUE(fManager.BeginPage());
	// The range is still 7 - 9 and page 1 is not printed; this mark is the only thing that keeps
	// the document. It has to be set before ClosePrintDocument, where an empty document is
	// dropped.
	fManager.SetDrawnOutsidePages(true);
	fManager.EndPage();
	fManager.ClosePrintDocument();
	fManager.ClosePrinter();
	EXPECT_EQ(fManager.GetPrintError(), 0) << "something drawn outside pages keeps the document";
	EXPECT_TRUE(std::filesystem::exists(Output()));
}

TEST_F(PrintManager, AStopInTheProgressCancelsAndOutputsNothing)
{
	fManager.OpenPrinter();
	ASSERT_TRUE(fManager.BeginPage());
	ASSERT_NE(fProcesses.fLastProgress, nullptr);
	// One page is complete before the stop. That no file appears shows that a cancel drops
	// finished pages too, whereas StopPrinting without a cancel outputs them.
	fManager.EndPage();
	fProcesses.fLastProgress->UserAbort();
	fManager.UpdatePrintProgress();
	EXPECT_TRUE(fManager.IsPrintCancelled());
	EXPECT_FALSE(fManager.BeginPage()) << "a cancelled print begins no more pages";
	fManager.StopPrinting();
	EXPECT_TRUE(fManager.IsPrintCancelled()) << "the error stays for the caller to see";
	EXPECT_FALSE(std::filesystem::exists(Output()));

	// The error is kept by process: process 1 stays cancelled while process 2 sees none.
	fProcesses.fCurrent = 2;
	EXPECT_FALSE(fManager.IsPrintCancelled()) << "another process's error is its own";
}

TEST_F(PrintManager, TheMainTaskOutsideAProcessPrintsRunAfterRun)
{
	// Outside a language process (number 0) the printer is held and given back as by a
	// process: each run takes the record's settings of its time and writes its own file.
	fProcesses.fCurrent = 0;
	PrintDocument(2);
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 2);
	EXPECT_EQ(fManager.GetPrinterOwner(), 0);
	EXPECT_FALSE(fManager.IsDocumentOpen());

	const std::string second = fFolder.Path("second.pdf");
	SetPrintDestinationFile(VString(std::string_view(second)));
	PrintDocument(3);
	EXPECT_EQ(fManager.GetPrintError(), 0);
	EXPECT_EQ(ReadPDFInfo(second).fPages, 3) << "the second run writes where the record says now";
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 2) << "the first file is left as it was";

	// A stop ends the main task's document as a process's.
	ASSERT_TRUE(fManager.BeginPage());
	// An owner of 0 means a free printer, so the main task, whose number is 0, is held under a
	// value of its own.
	EXPECT_EQ(fManager.GetPrinterOwner(), kMainTaskOwner);
	fManager.EndPage();
	fManager.StopPrinting();
	EXPECT_EQ(fManager.GetPrinterOwner(), 0);
	EXPECT_FALSE(fManager.IsDocumentOpen());
	EXPECT_EQ(ReadPDFInfo(second).fPages, 1);

	// A process waits for the main task's printer as for another process's.
	ASSERT_TRUE(fManager.BeginPage());
	fProcesses.fCurrent = 6;
	// Plays the main task while process 6 sleeps: it ends its page, its document and its hold on
	// the printer as number 0, then hands back to 6.
	fProcesses.fWhileSleeping = [&] {
		fProcesses.fCurrent = 0;
		fManager.EndPage();
		fManager.ClosePrintDocument();
		fManager.ClosePrinter();
		fProcesses.fCurrent = 6;
	};
	fManager.WaitForPrinter();
	EXPECT_EQ(fProcesses.fSleeps, 1);
	// WaitForPrinter only waits. Unlike BeginPage it does not take the printer, which is free
	// afterwards.
	EXPECT_EQ(fManager.GetPrinterOwner(), 0);
}

TEST_F(PrintManager, ProcessesTakeThePrinterInTurn)
{
	fProcesses.fCurrent = 5;
	ASSERT_TRUE(fManager.BeginPage());
	fManager.EndPage();

	// Process 7 waits; while it sleeps process 5 ends its document.
	fProcesses.fCurrent = 7;
	std::vector<std::string> messages;
	// Each sleep adds two entries, the state of the progress and its message, so two sleeps give
	// the four checked below. Process 5 lets go only in the second sleep, which makes the manager
	// find the printer taken once more after the first.
	fProcesses.fWhileSleeping = [&] {
		messages.push_back(fProcesses.fLastProgress->IsInterrupted() ? "interrupted" : "waiting");
		VProgressSessionInfo info;
		if (fProcesses.fLastProgress->GetProgressInfo(info))
			messages.push_back(info.GetInfo(0)->fMessage.ToUTF8());
		if (fProcesses.fSleeps == 2) {
			fProcesses.fCurrent = 5;
			fManager.ClosePrintDocument();
			fManager.ClosePrinter();
			fProcesses.fCurrent = 7;
		}
	};
	ASSERT_TRUE(fManager.BeginPage());
	EXPECT_EQ(fProcesses.fSleeps, 2) << "it retries until the printer is free";
	ASSERT_EQ(messages.size(), 4u);
	// Item 3 of the list comes before the waiting process and item 2 before the owner: "L173.3 " +
	// "Process 7" + "L173.2 " + "Process 5".
	EXPECT_EQ(messages[1], "L173.3 Process 7L173.2 Process 5") << "the waiting progress names the owner";
	EXPECT_EQ(fManager.GetPrinterOwner(), 7);
	EXPECT_EQ(fManager.GetPageNumber(), 1) << "a document of its own";
	fManager.EndPage();
	fManager.ClosePrintDocument();
	fManager.ClosePrinter();
	// Both processes write to the same path; the single page is the one of process 7, not a second
	// page added to the document of process 5.
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 1);
}

TEST_F(PrintManager, AWaitThatEndsLeavesThePrinterToItsOwner)
{
	fProcesses.fCurrent = 5;
	fManager.OpenPrinter();
	// The sign tells the state: -5 is process 5 with the printer open and no page begun, 5 would
	// be process 5 printing.
	EXPECT_EQ(fManager.GetPrinterOwner(), -5) << "opened, no page yet";
	fProcesses.fCurrent = 7;
	EXPECT_FALSE(fManager.BeginPage()) << "the waiter's process dies: it prints nothing";
	EXPECT_EQ(fProcesses.fSleeps, 10);
	EXPECT_EQ(fManager.GetPrinterOwner(), -5);
	// Still called as process 7. Neither call may touch the hold of process 5, or a waiter that
	// gives up would end another's print.
	fManager.ClosePrinter();
	fManager.StopPrinting();
	EXPECT_EQ(fManager.GetPrinterOwner(), -5) << "only the owner closes printing";
	fProcesses.fCurrent = 5;
	fManager.ClosePrinter();
	EXPECT_EQ(fManager.GetPrinterOwner(), 0);
}

TEST_F(PrintManager, AHeldJobGathersSeveralPrintOutsInOneDocument)
{
	fProcesses.fCurrent = 2;
	ASSERT_TRUE(fManager.OpenPrintingJob());
	ASSERT_TRUE(fManager.OpenPrintingJob()) << "a second call opens nothing";
	EXPECT_TRUE(fManager.IsJobHeld());
	EXPECT_EQ(fManager.GetJobOwner(), 2);
	// PrintDocument closes its document and the printer each time, but a held job turns both into
	// no end at all: the pages add up to 2 + 3 = 5 in one file, written when the job is closed.
	PrintDocument(2);
	PrintDocument(3);
	EXPECT_TRUE(fManager.IsJobHeld());
	EXPECT_FALSE(std::filesystem::exists(Output())) << "the document stays open";

	fProcesses.fCurrent = 3;
	fManager.ClosePrintingJob();
	EXPECT_TRUE(fManager.IsJobHeld()) << "another process closes nothing";

	fProcesses.fCurrent = 2;
	fManager.ClosePrintingJob();
	EXPECT_FALSE(fManager.IsJobHeld());
	EXPECT_EQ(fManager.GetPrinterOwner(), 0);
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 5);
	EXPECT_EQ(fManager.GetPrintError(), 0);

	// While a print command runs, a job is refused even with the printer free, as it is here.
	fManager.SetPrintCommandRunning(true);
	EXPECT_FALSE(fManager.OpenPrintingJob()) << "not from inside a print command";
}

TEST_F(PrintManager, AScopeHoldsThePrinterOnlyAsLongAsNoOneElseNeedsIt)
{
	// What decides is the state when the scope is left: the printer is given back only if the
	// scope itself opened it and no job was opened meanwhile.
	const struct {
		const char* fWhat;
		bool fHeldBefore, fJobInside, fHeldAfter;
	} cases[] = {
		{ "free before: given back", false, false, false },
		{ "held before: kept", true, false, true },
		{ "a job opened inside: kept for it", false, true, true },
	};
	for (const auto& c : cases) {
		fProcesses.fCurrent = 6;
		if (c.fHeldBefore)
			fManager.OpenPrinter();
		{
			// Lives until the end of the inner block, so the check after the block sees what its
			// destructor did.
			StOpenPrinter printer(fManager);
			EXPECT_TRUE(fManager.IsOpenForCurrentProcess()) << c.fWhat;
			if (c.fJobInside) {
				ASSERT_TRUE(fManager.OpenPrintingJob()) << c.fWhat;
			}
		}
		EXPECT_EQ(fManager.IsOpenForCurrentProcess(), c.fHeldAfter) << c.fWhat;
		// Run for all three cases, whether or not a job or the printer is still held, so that the
		// next case starts with a free printer.
		fManager.ClosePrintingJob();
		fManager.ClosePrinter();
		EXPECT_EQ(fManager.GetPrinterOwner(), 0) << c.fWhat;
	}
}

TEST_F(PrintManager, HeldJobsAreNamedFromTheListAndACounter)
{
	std::vector<std::string> titles;
	for (int run = 0; run < 2; ++run) {
		ASSERT_TRUE(fManager.OpenPrintingJob());
		PrintDocument(1);
		fManager.ClosePrintingJob();
		std::string info = RunCommand("pdfinfo " + Quote(Output())).fOutput;
		const size_t at = info.find("Title:");
		ASSERT_NE(at, std::string::npos);
		// Takes what follows "Title:", 6 characters long, up to the end of the line. With the
		// label at 0 and the line end at 20, that is 14 characters from position 6.
		titles.push_back(info.substr(at + 6, info.find('\n', at) - at - 6));
	}
	// The title is item 60 of list 852 followed by the counter, which is 0 for the first job of
	// this manager and 1 for the second.
	EXPECT_NE(titles[0].find("L852.60 0"), std::string::npos) << titles[0];
	EXPECT_NE(titles[1].find("L852.60 1"), std::string::npos) << titles[1];
}

TEST_F(PrintManager, APreviewGoesToTheViewerUnlessItIsEmpty)
{
	fProcesses.fPreviewFolder = fFolder.Path("preview");
	std::filesystem::create_directories(fProcesses.fPreviewFolder);
	fManager.SetPreviewRequested(true);
	fManager.SetDocumentName(VString("Invoices"));
	PrintDocument(2);
	const std::string preview = fProcesses.fPreviewFolder + "/Invoices.QzPreview";
	EXPECT_EQ(fProcesses.fShown, std::vector<std::string>{ preview });
	EXPECT_EQ(ReadPDFInfo(preview).fPages, 2);
	EXPECT_FALSE(std::filesystem::exists(Output())) << "a preview does not print";

	// The single page lies before the range 5 - 6, so the preview is empty. It is still closed,
	// but not shown: the list keeps its one entry.
	SetRange(5, 6);
	PrintDocument(1);
	EXPECT_EQ(fProcesses.fShown.size(), 1u) << "an empty preview is not shown";
	EXPECT_EQ(fProcesses.fPreviewsOpen, 0) << "each preview started is ended";
	EXPECT_FALSE(std::filesystem::exists(fProcesses.fPreviewFolder + "/Preview.QzPreview"));

	SetRange(0, 0);
	// The empty preview left the process cancelled. Cleared here, so that the refusal below comes
	// from the missing folder and not from that error.
	fManager.SetPrintError(0);
	fProcesses.fPreviewFolder.clear();
	fManager.OpenPrinter();
	EXPECT_FALSE(fManager.BeginPage()) << "no preview folder: no preview document";
	fManager.StopPrinting();
	fManager.ClosePrinter();
	EXPECT_EQ(fManager.GetPrinterOwner(), 0);
	EXPECT_EQ(fProcesses.fShown.size(), 1u);
}

TEST_F(PrintManager, ThePDFPrintersRequestServesOneDocument)
{
	// Format 6 is written as .ps, so the .pdf of the requested name gives way to it.
	ASSERT_TRUE(GetPDFCreatorMgr().SetOptionString(VString("AutosaveFormat"), VString("6")));
	ASSERT_TRUE(GetPDFCreatorMgr().RequestFileOutput(VString(std::string_view(fFolder.Path("Out.pdf")))));
	EXPECT_EQ(GetPDFCreatorMgr().GetOutputFilename().ToUTF8(), fFolder.Path("Out.ps"));
	PrintDocument(2);
	EXPECT_EQ(fManager.GetPrintError(), 0);
	// rfind with position 0 looks only at the start of the text, so this asks whether the file
	// begins with "%!PS".
	EXPECT_EQ(ReadFile(fFolder.Path("Out.ps")).rfind("%!PS", 0), 0u) << "written in its format";
	EXPECT_FALSE(std::filesystem::exists(Output())) << "not where the printer would have put it";
	EXPECT_FALSE(GetPDFCreatorMgr().IsFileOutputRequested()) << "one document only";
	PrintDocument(1);
	EXPECT_EQ(ReadPDFInfo(Output()).fPages, 1) << "the next one prints as before";

	// A cancelled document leaves nothing and ends the request.
	ASSERT_TRUE(GetPDFCreatorMgr().SetOptionString(VString("AutosaveFormat"), VString("0")));
	ASSERT_TRUE(GetPDFCreatorMgr().RequestFileOutput(VString(std::string_view(fFolder.Path("Empty.pdf")))));
	SetRange(5, 6);
	PrintDocument(1);
	EXPECT_TRUE(fManager.IsPrintCancelled());
	EXPECT_FALSE(GetPDFCreatorMgr().IsFileOutputRequested());
	// Looks through the whole folder for the name, so a leftover with another extension would be
	// found as well.
	for (const auto& entry : std::filesystem::directory_iterator(fFolder.GetPath()))
		EXPECT_EQ(entry.path().filename().string().find("Empty"), std::string::npos) << entry.path();
}

TEST_F(PrintManager, ThePDFPrintersFileTakesItsFormatsExtensionOnce)
{
	struct Case {
		const char* fFormat;
		const char* fRequested;
		const char* fWant;
	};
	// The extension of the format is added unless it is there already, and a .pdf is replaced by
	// it. Another extension stays as part of the name: Photo.png in format 2 becomes
	// Photo.png.jpg.
	const Case cases[] = {
		{ "0", "Out.pdf", "Out.pdf" }, { "1", "Shot", "Shot.png" }, { "1", "Shot.png", "Shot.png" }, { "6", "Out.pdf", "Out.ps" },
		{ "14", "Chart.svg", "Chart.svg" }, { "2", "Photo.png", "Photo.png.jpg" },
	};
	PDFCreatorMgr& printer = GetPDFCreatorMgr();
	for (const Case& c : cases) {
		ASSERT_TRUE(printer.SetOptionString(VString("AutosaveFormat"), VString(c.fFormat)));
		ASSERT_TRUE(printer.RequestFileOutput(VString(std::string_view(fFolder.Path(c.fRequested)))));
		EXPECT_EQ(printer.GetOutputFilename().ToUTF8(), fFolder.Path(c.fWant)) << c.fFormat << " " << c.fRequested;
	}
	// Each request in the loop replaced the one before, so this document goes to the file of the
	// last case.
	PrintDocument(1);
	EXPECT_EQ(fManager.GetPrintError(), 0);
	EXPECT_TRUE(std::filesystem::exists(fFolder.Path("Photo.png.jpg")));
	EXPECT_STREQ(PDFCreatorMgr::GetFileExtension(3), ".bmp");
	EXPECT_STREQ(PDFCreatorMgr::GetFileExtension(10), ".pdf");
	// A number outside the known formats, below or above, falls back to .pdf.
	EXPECT_STREQ(PDFCreatorMgr::GetFileExtension(-1), ".pdf");
	EXPECT_STREQ(PDFCreatorMgr::GetFileExtension(15), ".pdf");
	// The printer object is shared by the tests, so its format is put back to 0 for those that run
	// later.
	ASSERT_TRUE(printer.SetOptionString(VString("AutosaveFormat"), VString("0")));
}

TEST_F(PrintManager, EachProcessStartsWithItsMarginsAtThePrintersEdge)
{
	// Reads the margins of whichever process is current at the call, as a vector in the order top,
	// left, bottom, right, so that they can be compared and printed as one value.
	const auto margins = [this]() {
		const VQzPrintManager_Legacy::PrintableMargins kept = fManager.GetPrintableMargins();
		return std::vector<int16_t>{ kept.fTop, kept.fLeft, kept.fBottom, kept.fRight };
	};
	// A margin of -1 stands for the printer's edge. It cannot be 0, as that would be a margin like
	// any other.
	const std::vector<int16_t> edges{ -1, -1, -1, -1 };
	fProcesses.fCurrent = 3;
	EXPECT_EQ(margins(), edges) << "a process never seen";
	fManager.SetPrintableMargins({ 36, 20, 10, 5 });
	EXPECT_EQ(margins(), (std::vector<int16_t>{ 36, 20, 10, 5 }));
	fProcesses.fCurrent = 4;
	EXPECT_EQ(margins(), edges) << "another process keeps its own";
	fManager.SetPrintableMargins({ 1, 1, 1, 1 });
	fProcesses.fCurrent = 3;
	// Drops only the state of process 3, so the same number then finds the edges again and not 36,
	// 20, 10, 5.
	fManager.ForgetProcess(3);
	EXPECT_EQ(margins(), edges) << "a process of the same number after the end starts afresh";
	// Asking for a preview is now the first thing to create a state for process 3. Its margins
	// must come out as -1 there too, not as zeros.
	fManager.SetPreviewRequested(true);
	EXPECT_EQ(margins(), edges) << "its state made by another choice starts at the edges too";
}
