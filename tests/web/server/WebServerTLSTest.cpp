// HTTPS as a user meets it: the fixture site built with qzapp, "cert.pem" and "key.pem" (made
// by openssl for the test) beside its structure, served with qzapp serve on loopback ports
// the system chooses, and asked with curl against that certificate.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// One site served over HTTP and HTTPS until stopped.
class SecureSite {
public:
	// inDHParams: put valid DH parameters beside the certificate first.
	explicit SecureSite(bool inDHParams)
	{
		fs::copy(fs::path(QZ_FIXTURES_DIR) / "web" / "site", fFolder.Path("site"), fs::copy_options::recursive);
		// No web folder in the source, so none in the package: the start makes one.
		fs::remove_all(fFolder.Path("site/WebFolder"));
		qztest::WriteFile(fFolder.Path("site/settings.QzSettings"), "<preferences><com.qz><web><standalone_server><configuration allow_ssl=\"true\"/><options><web_passwords kind=\"1\"/></options></standalone_server></web></com.qz></preferences>");
		qztest::WriteFile(fFolder.Path("site/methods/Hsts.qzm"), "// Published: HSTS on for a year\nweb_option_set(87;31536000)\nweb_option_set(86;1)\n$on:=0\nweb_option_get(86;$on)\nweb_text_send(value_to_text($on))\n");
		// The session's last use: within the last minute.
		qztest::WriteFile(fFolder.Path("site/methods/LastUse.qzm"), "// Published: whether the session was last used now (a use before midnight counts too)\n$d:=!00-00-00!\n$t:=?00:00:00?\nweb_context_last_use_get(web_context_id;$d;$t)\n$now:=(($d=date_today) & ($t<=time_current) & ($t>=(time_current-60))) | ($d=(date_today-1))\nweb_text_send(value_to_text($now))\n");
		std::string structure = qztest::ReadFile(fFolder.Path("site/structure.xml"));
		structure.replace(structure.find("</base>"), 7, "  <method name=\"Hsts\" published_web=\"true\"/>\n  <method name=\"LastUse\" published_web=\"true\"/>\n</base>");
		qztest::WriteFile(fFolder.Path("site/structure.xml"), structure);
		qztest::ToolRun build = qztest::RunTool(QZ_QZAPP_PATH, "build " + qztest::Quote(fFolder.Path("site")) + " " + qztest::Quote(fFolder.Path("out")));
		if (build.fStatus != 0) {
			ADD_FAILURE() << build.fOutput;
			return;
		}
		// The start makes the web folder with the default index page.
		const std::string package = fFolder.Path("out/Site.qzbase");
		qztest::CommandResult made = qztest::RunCommand("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + qztest::Quote(package + "/key.pem") + " -out " + qztest::Quote(package + "/cert.pem") + " 2>&1");
		if (made.fStatus != 0) {
			ADD_FAILURE() << made.fOutput;
			return;
		}
		fs::permissions(package + "/key.pem", fs::perms::owner_read | fs::perms::owner_write);
		if (inDHParams && qztest::RunCommand("openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048 -out " + qztest::Quote(package + "/dhparams.pem") + " 2>&1").fStatus != 0)
			ADD_FAILURE() << "no DH parameters";
		Start();
	}
	~SecureSite() { (void)Stop(); }

	bool IsServing() const { return fPort > 0 && fSecurePort > 0; }
	std::string URL(const std::string& inPath) const { return "http://127.0.0.1:" + std::to_string(fPort) + inPath; }
	std::string SecureURL(const std::string& inPath) const { return "https://127.0.0.1:" + std::to_string(fSecurePort) + inPath; }
	std::string Package(const std::string& inName) const { return fFolder.Path("out/Site.qzbase/" + inName); }
	int SecurePort() const { return fSecurePort; }
	std::string Curl(const std::string& inArguments) const
	{
		return qztest::RunCommand("curl -s --max-time 10 --cacert " + qztest::Quote(Package("cert.pem")) + " " + inArguments).fOutput;
	}

	// SIGTERM, then the exit status (-1 when it did not end within 15 seconds, then killed).
	int Stop()
	{
		if (fPid <= 0)
			return -1;
		kill(fPid, SIGTERM);
		int status = 0;
		for (int i = 0; i < 300; ++i) {
			if (waitpid(fPid, &status, WNOHANG) == fPid) {
				fPid = -1;
				return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		kill(fPid, SIGKILL);
		waitpid(fPid, &status, 0);
		fPid = -1;
		return -1;
	}

private:
	void Start()
	{
		int out[2];
		if (pipe(out) != 0)
			return;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
		posix_spawn_file_actions_addclose(&actions, out[0]);
		const std::string structure = Package("Site.QzB");
		const char* argv[] = { QZ_QZAPP_PATH, "serve", structure.c_str(), "--listen", "127.0.0.1:0", "--https-port", "0", nullptr };
		qztest::UseProcessFolderHomeWhereUnset();
		if (posix_spawn(&fPid, QZ_QZAPP_PATH, &actions, nullptr, const_cast<char**>(argv), environ) != 0)
			fPid = -1;
		posix_spawn_file_actions_destroy(&actions);
		close(out[1]);
		// "listening on 127.0.0.1:P" then "listening (https) on 127.0.0.1:S", within 20 seconds.
		std::string lines;
		pollfd wait{ out[0], POLLIN, 0 };
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		auto count = [&] { return std::count(lines.begin(), lines.end(), '\n'); };
		while (fPid > 0 && count() < 2 && std::chrono::steady_clock::now() < deadline) {
			if (poll(&wait, 1, 200) > 0) {
				char buffer[256];
				ssize_t n = read(out[0], buffer, sizeof(buffer));
				if (n <= 0)
					break;
				lines.append(buffer, size_t(n));
			}
		}
		close(out[0]);
		const std::string plain = "listening on 127.0.0.1:", secure = "listening (https) on 127.0.0.1:";
		size_t at = lines.find(plain), secureAt = lines.find(secure);
		if (at == std::string::npos || secureAt == std::string::npos) {
			ADD_FAILURE() << "qzapp serve said: " << lines;
			return;
		}
		fPort = std::atoi(lines.c_str() + at + plain.size());
		fSecurePort = std::atoi(lines.c_str() + secureAt + secure.size());
	}

	qztest::TempFolder fFolder{ "qz-web-tls" };
	pid_t fPid = -1;
	int fPort = 0;
	int fSecurePort = 0;
};

TEST(WebServerTLS, ServesHTTPSWithItsStatusSessionsAndHSTS)
{
	SecureSite site(true);
	ASSERT_TRUE(site.IsServing());

	const std::string info = site.Curl(qztest::Quote(site.SecureURL("/qzaction/Info")));
	for (const char* part : { "\"HTTPEnabled\":true", "\"HTTPSEnabled\":true", "\"minTLSVersion\":\"1.2\"", "\"perfectForwardSecrecy\":true", "\"openSSLVersion\":\"OpenSSL " })
		EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;

	// The web folder the start made, with the shipped default page.
	EXPECT_NE(site.Curl(qztest::Quote(site.SecureURL("/"))).find("The web server is running"), std::string::npos);
	EXPECT_TRUE(fs::is_regular_file(site.Package("WebFolder/index.html")));

	// A session over HTTPS: its cookie is Secure, its counter counts.
	const std::string jar = site.Package("cookies.txt");
	const std::string first = site.Curl("-i -c " + qztest::Quote(jar) + " " + qztest::Quote(site.SecureURL("/qzaction/Counter")));
	EXPECT_NE(first.find("Set-Cookie: QzSID="), std::string::npos) << first;
	EXPECT_NE(first.find("; Secure"), std::string::npos) << first;
	EXPECT_NE(first.find("HttpOnly"), std::string::npos) << first;
	EXPECT_EQ(site.Curl("-b " + qztest::Quote(jar) + " " + qztest::Quote(site.SecureURL("/qzaction/Counter"))), "2");
	EXPECT_EQ(site.Curl("-b " + qztest::Quote(jar) + " " + qztest::Quote(site.SecureURL("/qzaction/LastUse"))), "True");

	// HSTS set by a method reaches the next answers over TLS, never plain ones.
	EXPECT_EQ(site.Curl(qztest::Quote(site.SecureURL("/qzaction/Hsts"))), "1");
	const std::string secure = site.Curl("-I " + qztest::Quote(site.SecureURL("/qzblank")));
	EXPECT_NE(secure.find("Strict-Transport-Security: max-age=31536000"), std::string::npos) << secure;
	const std::string plain = site.Curl("-I " + qztest::Quote(site.URL("/qzblank")));
	EXPECT_EQ(plain.find("Strict-Transport-Security"), std::string::npos) << plain;

	// Older protocols are refused by the server, whatever the client offers.
	auto handshake = [&](const char* inVersion) {
		return qztest::RunCommand("timeout 10 openssl s_client -connect 127.0.0.1:" + std::to_string(site.SecurePort()) + " " + inVersion + " -cipher 'DEFAULT:@SECLEVEL=0' < /dev/null > /dev/null 2>&1").fStatus;
	};
	EXPECT_NE(handshake("-tls1_1"), 0);
	EXPECT_EQ(handshake("-tls1_2"), 0);
	EXPECT_EQ(site.Stop(), 0);
}

// HTTPS asked for without the files: HTTP alone is served, and qzapp says why there is no HTTPS.
TEST(WebServerTLS, HTTPSAskedForWithoutItsFilesIsSaidToBeMissing)
{
	qztest::TempFolder folder("qz-web-no-tls");
	qztest::ToolRun build = qztest::RunTool(QZ_QZAPP_PATH, "build " + qztest::Quote(std::string(QZ_FIXTURES_DIR) + "/web/site") + " " + qztest::Quote(folder.Path("out")));
	ASSERT_EQ(build.fStatus, 0) << build.fOutput;
	qztest::UseProcessFolderHomeWhereUnset();
	const std::string said = qztest::RunCommand("timeout -s TERM 3 " + qztest::Quote(QZ_QZAPP_PATH) + " serve " + qztest::Quote(folder.Path("out/Site.qzbase/Site.QzB")) + " --listen 127.0.0.1:0 --https-port 0 2>&1").fOutput;
	EXPECT_NE(said.find("listening on 127.0.0.1:"), std::string::npos) << said;
	EXPECT_EQ(said.find("listening (https)"), std::string::npos) << said;
	EXPECT_NE(said.find("no HTTPS: " + folder.Path("out/Site.qzbase")), std::string::npos) << said;
	EXPECT_NE(said.find("holds no cert.pem and key.pem"), std::string::npos) << said;
}

// Without "dhparams.pem" the start launches the parameter task and does not wait for it; a
// stop ends the search and leaves no file behind.
TEST(WebServerTLS, TheParameterTaskRunsBesideTheServerAndEndsWithIt)
{
	SecureSite site(false);
	ASSERT_TRUE(site.IsServing());
	const std::string info = site.Curl(qztest::Quote(site.SecureURL("/qzaction/Info")));
	EXPECT_NE(info.find("\"HTTPSEnabled\":true"), std::string::npos) << info;
	EXPECT_NE(info.find("\"perfectForwardSecrecy\":false"), std::string::npos) << info;
	EXPECT_EQ(site.Stop(), 0);
	EXPECT_FALSE(fs::exists(site.Package("dhparams.pem.new")));
	// A search that finished before the stop wrote a file the library accepts.
	if (fs::exists(site.Package("dhparams.pem"))) {
		EXPECT_EQ(qztest::RunCommand("openssl dhparam -check -noout -in " + qztest::Quote(site.Package("dhparams.pem")) + " 2>&1").fStatus, 0);
	}
}

} // namespace
