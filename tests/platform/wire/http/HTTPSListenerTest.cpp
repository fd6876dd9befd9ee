// The HTTPS port of a project beside its HTTP port, with a certificate and key made by openssl
// for the test: curl checks the server against that certificate, TLS 1.1 is refused even when
// the settings ask for it, HSTS and Secure cookies come only over TLS, and a missing or
// readable-by-all key changes what is served and logged.

#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
#include "platform/win/EventLog.h"
#include "platform/wire/SslFramework.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPRequestHandler.h"
#include "platform/wire/http/IHTTPResponse.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>

using namespace ulmo;

namespace {

// Answers "secure" or "plain" with a session-like cookie.
class SecureEchoHandler : public IHTTPRequestHandler {
public:
	// Both ends are anchored, so only the exact path /echo reaches this handler.
	VError GetPatterns(std::vector<VString>* outPatterns) const override
	{
		*outPatterns = { VString("^/echo$") };
		return VE_OK;
	}
	VError HandleRequest(IHTTPResponse* inResponse) override
	{
		// The same handler serves both ports, so the body tells which listener took the request.
		// The cookie below gets the same arguments either way; a "; Secure" seen in only one
		// answer therefore comes from the server, not from here.
		const std::string body = inResponse->IsSecure() ? "secure" : "plain";
		(void)inResponse->AddCookie(VString("S"), VString("1"), VString(), VString(), VString("/"), false, true, -1, false);
		inResponse->SetResponseBody(body.data(), body.size());
		inResponse->SetResponseStatus(200);
		return VE_OK;
	}
};

// Collects what is logged at warning level or above as one text, a message to a line. The mutex
// covers both the append and the read, so Messages can be called while the project's threads are
// still logging.
class WarningRecorder : public ILogger {
public:
	bool ShouldLog(sLONG inLevel) const override { return inLevel >= EML_Warning; }
	void Log(const VValueBag& inEntry) override
	{
		VString message;
		(void)inEntry.GetString(ILoggerBagKeys::message, message);
		std::lock_guard<std::mutex> lock(fLock);
		fMessages += message.ToUTF8() + "\n";
	}
	std::string Messages()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fMessages;
	}

private:
	std::mutex fLock;
	std::string fMessages;
};

// Keeps the event log entries in the order they were written. There is no lock: the entries are
// read only after the sink has been taken out.
class EventWarnings : public IEventLogSink {
public:
	void WriteEntry(EEventLogType inType, uint32_t, const std::string& inText) override { fEntries.emplace_back(inType, inText); }
	std::vector<std::pair<EEventLogType, std::string>> fEntries;
};

// One certificate and key are made for the whole suite, and each test works on copies in its own
// folder, so it may open up, delete or replace the key without touching the next test. TearDown
// stops only the project held last, so a test that calls Start again first stops the one still
// running.
class HTTPSListener : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sCerts = new qztest::TempFolder("qz-https-certs");
		// An EC key is quick to make; the name and address curl checks against.
		qztest::CommandResult made = qztest::RunCommand("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + qztest::Quote(sCerts->Path("key.pem")) + " -out " + qztest::Quote(sCerts->Path("cert.pem")) + " 2>&1");
		ASSERT_EQ(made.fStatus, 0) << made.fOutput;
	}
	static void TearDownTestSuite()
	{
		delete sCerts;
		sCerts = nullptr;
	}

	void SetUp() override
	{
		std::filesystem::copy_file(sCerts->Path("cert.pem"), fFolder.Path("cert.pem"));
		std::filesystem::copy_file(sCerts->Path("key.pem"), fFolder.Path("key.pem"));
		// The permissions are replaced, not added to, so every test begins with a key only its
		// owner can read (0600), whatever mode the copy got.
		std::filesystem::permissions(fFolder.Path("key.pem"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
	}
	void TearDown() override
	{
		// The pointer is null when a test ends before Start. A project the test has already
		// stopped, or that failed to start, goes through both calls once more here.
		if (fProject) {
			fProject->StopProcessing();
			fProject->WaitForStop();
		}
		// The TLS settings belong to the process and not to a project, so a minimum version
		// changed by one test would otherwise carry over to the next.
		SslFramework::ResetToSecureDefaults();
	}

	// Builds a new project from the test's folder and hands back StartProcessing's code
	// unasserted, so that refused starts can be checked too. The settings and the handler are in
	// place before the start.
	VError Start(bool inHTTP, bool inHTTPS, bool inHSTS = true)
	{
		fProject = VRefPtr<IHTTPServerProject>(GetHTTPServerComponent()->NewHTTPServerProject(), false);
		const std::string folder = fFolder.GetPath().string();
		fProject->GetSettings().Change([&](VHTTPServerProjectSettings::Values& ioValues) {
			ioValues.fListeningAddress = "127.0.0.1";
			// Port 0 lets the system pick a free port, here and for HTTPS below, so the real
			// numbers are known only by asking the running project, as the URL helpers do.
			ioValues.fPort = 0;
			ioValues.fHTTPEnabled = inHTTP;
			ioValues.fHTTPSEnabled = inHTTPS;
			ioValues.fHTTPSPort = 0;
			ioValues.fCertificatesFolder = folder;
			ioValues.fHSTSEnabled = inHSTS;
			// In seconds: 365 days of 86400. The header is expected to carry this same number.
			ioValues.fHSTSMaxAge = 31536000;
			ioValues.fRequestWorkers = 2;
		});
		VRefPtr<SecureEchoHandler> handler(new SecureEchoHandler, false);
		fProject->AddRequestHandler(handler.Get());
		return fProject->StartProcessing();
	}
	// The address has to be the one in the certificate's subjectAltName; a name such as localhost
	// would fail curl's check. The port is read at each call, so the URL is built after a
	// successful start.
	std::string SecureURL(const std::string& inPath) const { return "https://127.0.0.1:" + std::to_string(fProject->GetListeningSecurePort()) + inPath; }
	std::string PlainURL(const std::string& inPath) const { return "http://127.0.0.1:" + std::to_string(fProject->GetListeningPort()) + inPath; }
	// The self-signed certificate serves as its own authority through --cacert. With -s curl
	// prints no error text, so a failed connection gives an empty string.
	std::string Curl(const std::string& inArguments) const { return qztest::RunCommand("curl -s --max-time 10 --cacert " + qztest::Quote(sCerts->Path("cert.pem")) + " " + inArguments + " 2>&1").fOutput; }
	// openssl s_client's handshake with one protocol version, every cipher allowed on the
	// client's side so that only the server can refuse.
	qztest::CommandResult Handshake(const std::string& inVersion) const
	{
		// The empty standard input makes s_client quit once the handshake is over, so its exit
		// status tells whether that succeeded; timeout ends a connection that hangs.
		return qztest::RunCommand("timeout 10 openssl s_client -connect 127.0.0.1:" + std::to_string(fProject->GetListeningSecurePort()) + " " + inVersion + " -cipher 'DEFAULT:@SECLEVEL=0' < /dev/null 2>&1");
	}

	static qztest::TempFolder* sCerts;
	qztest::TempFolder fFolder{ "qz-https" };
	VRefPtr<IHTTPServerProject> fProject;
};

qztest::TempFolder* HTTPSListener::sCerts = nullptr;

TEST_F(HTTPSListener, BothPortsServeAndOnlyTLSAnswersCarryHSTSAndSecureCookies)
{
	ASSERT_EQ(Start(true, true), VE_OK);
	ASSERT_GT(fProject->GetListeningSecurePort(), 0);
	EXPECT_TRUE(fProject->IsHTTPEnabled());
	EXPECT_TRUE(fProject->IsHTTPSEnabled());

	const std::string secure = Curl("-i " + qztest::Quote(SecureURL("/echo")));
	// rfind from position 0 can match only at the very start, which makes this a "begins with"
	// check.
	EXPECT_EQ(secure.rfind("HTTP/1.1 200", 0), 0u) << secure;
	EXPECT_NE(secure.find("\r\n\r\nsecure"), std::string::npos) << secure;
	// The line end is part of the searched text, so a longer number or a further directive after
	// max-age would fail.
	EXPECT_NE(secure.find("Strict-Transport-Security: max-age=31536000\r\n"), std::string::npos) << secure;
	EXPECT_NE(secure.find("; Secure"), std::string::npos) << secure;

	const std::string plain = Curl("-i " + qztest::Quote(PlainURL("/echo")));
	EXPECT_NE(plain.find("\r\n\r\nplain"), std::string::npos) << plain;
	// HSTS is on in this project's settings; the header is absent because of the connection, not
	// the setting.
	EXPECT_EQ(plain.find("Strict-Transport-Security"), std::string::npos) << plain;
	EXPECT_EQ(plain.find("; Secure"), std::string::npos) << plain;

	// Several requests on one TLS connection, and a plain request to the TLS port refused.
	const std::string twice = Curl("-o /dev/null -o /dev/null -w '%{http_code} %{num_connects}\\n' " + qztest::Quote(SecureURL("/echo")) + " " + qztest::Quote(SecureURL("/echo")));
	// num_connects counts the connections opened for each transfer: 1 for the first, then 0
	// because the second reused it. In the next check, 000 is what curl writes when no HTTP answer
	// came.
	EXPECT_EQ(twice, "200 1\n200 0\n");
	EXPECT_EQ(qztest::RunCommand("curl -s --max-time 5 -o /dev/null -w '%{http_code}' " + qztest::Quote("http://127.0.0.1:" + std::to_string(fProject->GetListeningSecurePort()) + "/echo")).fOutput, "000");
	fProject->StopProcessing();
	fProject->WaitForStop();
	EXPECT_FALSE(fProject->IsHTTPSEnabled());
	EXPECT_EQ(fProject->GetListeningSecurePort(), 0);
}

TEST_F(HTTPSListener, TLSBelowOnePointTwoIsRefusedWhateverTheSettingsAsk)
{
	// The low minimum is set before the start and must be accepted, so the refusal below is the
	// listener's and not the setter's.
	ASSERT_TRUE(SslFramework::SetMinTLSVersion(1));
	ASSERT_EQ(Start(false, true, false), VE_OK);
	EXPECT_FALSE(fProject->IsHTTPEnabled());
	qztest::CommandResult old = Handshake("-tls1_1");
	EXPECT_NE(old.fStatus, 0) << old.fOutput;
	// The control for the refusal above: the same command succeeds with TLS 1.2, so neither a dead
	// port nor a bad certificate explains the first failure.
	qztest::CommandResult current = Handshake("-tls1_2");
	EXPECT_EQ(current.fStatus, 0) << current.fOutput;
	EXPECT_NE(current.fOutput.find("TLSv1.2"), std::string::npos) << current.fOutput;
	const std::string answer = Curl("-i " + qztest::Quote(SecureURL("/echo")));
	EXPECT_EQ(answer.find("Strict-Transport-Security"), std::string::npos) << "HSTS is off\n" << answer;
}

TEST_F(HTTPSListener, MissingFilesAndAnOpenKey)
{
	VRefPtr<WarningRecorder> warnings(new WarningRecorder, false);
	std::unique_ptr<VProcess> own;
	// The logger hangs on the process object, so one is made for the length of this test when none
	// exists yet.
	if (!VProcess::Get())
		own = std::make_unique<VProcess>();
	VProcess* process = VProcess::Get();
	VRefPtr<ILogger> previous = process->GetLogger();
	process->SetLogger(warnings.Get());

	// Adds to the owner's bits: 0600 becomes 0644. The start still succeeds with HTTPS on, and the
	// key's mode shows only as a warning.
	std::filesystem::permissions(fFolder.Path("key.pem"), std::filesystem::perms::group_read | std::filesystem::perms::others_read, std::filesystem::perm_options::add);
	ASSERT_EQ(Start(true, true), VE_OK);
	EXPECT_TRUE(fProject->IsHTTPSEnabled());
	std::string logged = warnings->Messages();
	EXPECT_NE(logged.find("key.pem"), std::string::npos) << logged;
	// The warning names the file but must not quote its contents.
	EXPECT_EQ(logged.find("PRIVATE KEY"), std::string::npos) << logged;
	fProject->StopProcessing();
	fProject->WaitForStop();

	// Without a logger the warning goes to the application event log.
	process->SetLogger(nullptr);
	EventWarnings events;
	SetEventLogSink(&events);
	ASSERT_EQ(Start(true, true), VE_OK);
	// The sink is a local object, so it is taken out as soon as Start returns; the single entry
	// expected below was therefore written during the start.
	SetEventLogSink(nullptr);
	ASSERT_EQ(events.fEntries.size(), 1u);
	EXPECT_EQ(events.fEntries[0].first, eEventLogWarning);
	EXPECT_NE(events.fEntries[0].second.find("key.pem"), std::string::npos) << events.fEntries[0].second;
	fProject->StopProcessing();
	fProject->WaitForStop();
	process->SetLogger(warnings.Get());

	// Without a key: HTTPS alone cannot start; beside HTTP, HTTP is served alone.
	std::filesystem::remove(fFolder.Path("key.pem"));
	// With HTTP off there is nothing left to serve, so the missing key becomes the start's error.
	// The project is not running afterwards and needs no stop before the next Start.
	EXPECT_EQ(Start(false, true), VE_HTTP_TLS_FILES_MISSING);
	EXPECT_FALSE(fProject->IsProcessing());
	// The same missing key gives VE_OK once HTTP is on, so the return code alone does not tell
	// whether TLS is served; IsHTTPSEnabled does.
	ASSERT_EQ(Start(true, true), VE_OK);
	EXPECT_TRUE(fProject->IsHTTPEnabled());
	EXPECT_FALSE(fProject->IsHTTPSEnabled());
	EXPECT_EQ(Curl(qztest::Quote(PlainURL("/echo"))), "plain");
	fProject->StopProcessing();
	fProject->WaitForStop();

	// A key of another certificate is refused.
	ASSERT_EQ(qztest::RunCommand("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " + qztest::Quote(fFolder.Path("key.pem")) + " 2>&1").fStatus, 0);
	// The new key is well formed and on the certificate's curve, so only the mismatch of the pair
	// is left to refuse, with a code other than the one for missing files.
	EXPECT_EQ(Start(false, true), VE_HTTP_TLS_ERROR);
	process->SetLogger(previous.Get());
}

} // namespace
