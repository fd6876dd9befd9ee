// Printing to a CUPS queue: a print server of the test's own, on a Unix socket in a scratch
// folder, with one raw queue "Office" whose backend writes each job to a file. The queue is
// listed among the printers, a job leaves its PDF in that file, an unknown queue fails.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/print/VPrintJob.h"

#include "support/PDFChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace ulmo;
using namespace qztest;

namespace fs = std::filesystem;

namespace {

// cupsd runs as root and drops to lp for its jobs: the folders it reads are root's, the
// output folder is open to lp.
class PrintServer {
public:
	PrintServer()
	{
		if (::geteuid() != 0 || !fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/lib/cups/filter")) {
			fWhyNot = "needs root and cupsd";
			return;
		}
		const fs::path root = fFolder.GetPath();
		fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
		for (const char* sub : { "etc", "spool", "tmp", "cache", "state", "log", "bin/backend" })
			fs::create_directories(root / sub);
		fs::create_directories(root / "out");
		fs::permissions(root / "out", fs::perms::all);
		for (const char* sub : { "filter", "daemon", "driver", "monitor", "notifier", "cgi-bin" })
			fs::create_directory_symlink(fs::path("/usr/lib/cups") / sub, root / "bin" / sub);
		std::ofstream(root / "bin/backend/capture") << "#!/bin/sh\n"
													  "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
													  "out=\"${DEVICE_URI#capture:}\"\n"
													  "if [ -n \"$6\" ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n";
		fs::permissions(root / "bin/backend/capture", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
		const std::string r = root.string();
		std::ofstream(root / "etc/cups-files.conf") << "ServerRoot " << r << "/etc\nRequestRoot " << r << "/spool\nTempDir " << r << "/tmp\nCacheDir " << r
													<< "/cache\nStateDir " << r << "/state\nErrorLog " << r << "/log/error_log\nAccessLog " << r
													<< "/log/access_log\nPageLog " << r << "/log/page_log\nServerBin " << r
													<< "/bin\nDataDir /usr/share/cups\nUser lp\nGroup lp\nSystemGroup root\n";
		std::ofstream(root / "etc/cupsd.conf") << "Listen " << r << "/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
											   << "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
											   << "<Location /admin>\n Order allow,deny\n Allow all\n</Location>\n"
											   << "<Policy default>\n <Limit All>\n  Order deny,allow\n  Allow all\n </Limit>\n</Policy>\n";
		fPid = ::fork();
		if (fPid == 0) {
			::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (r + "/etc/cupsd.conf").c_str(), "-s", (r + "/etc/cups-files.conf").c_str(), nullptr);
			::_exit(127);
		}
		fSocket = r + "/cups.sock";
		for (int i = 0; i < 100 && !fs::exists(fSocket); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		const char* previous = std::getenv("CUPS_SERVER");
		fPrevious = previous ? previous : "";
		fHadPrevious = previous != nullptr;
		::setenv("CUPS_SERVER", fSocket.c_str(), 1);
		const CommandResult added = RunCommand("lpadmin -p Office -E -v capture:" + Quote(Output()) + " 2>&1");
		if (added.fStatus != 0)
			fWhyNot = "the queue could not be made: " + added.fOutput;
	}
	~PrintServer()
	{
		if (fPid > 0) {
			::kill(fPid, SIGTERM);
			::waitpid(fPid, nullptr, 0);
		}
		if (fHadPrevious)
			::setenv("CUPS_SERVER", fPrevious.c_str(), 1);
		else if (fPid > 0)
			::unsetenv("CUPS_SERVER");
	}
	PrintServer(const PrintServer&) = delete;
	PrintServer& operator=(const PrintServer&) = delete;

	const std::string& WhyNot() const { return fWhyNot; }
	std::string Output() const { return fFolder.Path("out/office.out"); }
	std::string PageLog() const { return ReadFile(fFolder.Path("log/page_log")); }

	// The output once the backend wrote a whole PDF (jobs run on their own); -1 on time out.
	int WaitForPages() const
	{
		for (int i = 0; i < 200; ++i) {
			const int pages = ReadPDFInfo(Output()).fPages;
			if (pages >= 0)
				return pages;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return -1;
	}

private:
	TempFolder fFolder{ "qz-cups" };
	pid_t fPid = -1;
	std::string fSocket;
	std::string fWhyNot;
	std::string fPrevious;
	bool fHadPrevious = false;
};

} // namespace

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
