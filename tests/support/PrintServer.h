#pragma once

// A print server of the test's own: cupsd on a Unix socket in a scratch folder, with one raw
// queue "Office" whose backend writes each job to a file, and CUPS_SERVER naming it while the
// object lives. It needs root and cupsd; WhyNot tells what is missing otherwise.

#include "support/PDFChecks.h"
#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qztest {

// cupsd runs as root and drops to lp for its jobs: the folders it reads are root's, the
// output folder is open to lp.
class PrintServer {
public:
	PrintServer()
	{
		if (::geteuid() != 0 || !std::filesystem::exists("/usr/sbin/cupsd") || !std::filesystem::exists("/usr/lib/cups/filter")) {
			fWhyNot = "needs root and cupsd";
			return;
		}
		const std::filesystem::path root = fFolder.GetPath();
		std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
		for (const char* sub : { "etc", "spool", "tmp", "cache", "state", "log", "bin/backend" })
			std::filesystem::create_directories(root / sub);
		std::filesystem::create_directories(root / "out");
		std::filesystem::permissions(root / "out", std::filesystem::perms::all);
		for (const char* sub : { "filter", "daemon", "driver", "monitor", "notifier", "cgi-bin" })
			std::filesystem::create_directory_symlink(std::filesystem::path("/usr/lib/cups") / sub, root / "bin" / sub);
		std::ofstream(root / "bin/backend/capture") << "#!/bin/sh\n"
													  "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
													  "out=\"${DEVICE_URI#capture:}\"\n"
													  "if [ -n \"$6\" ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n";
		std::filesystem::permissions(root / "bin/backend/capture", std::filesystem::perms::owner_all | std::filesystem::perms::group_read | std::filesystem::perms::group_exec | std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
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
		for (int i = 0; i < 100 && !std::filesystem::exists(fSocket); ++i)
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


} // namespace qztest
