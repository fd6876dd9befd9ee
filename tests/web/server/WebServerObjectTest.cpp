// The web server object without an application: start failures reach the task's error context
// with what names them, and the status object lists its properties in their order.

#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VTask.h"
#include "platform/win/EventLog.h"
#include "platform/wire/http/HTTPErrors.h"
#include "platform/wire/http/IHTTPServerComponent.h"
#include "support/ShellRun.h"
#include "web/server/VWebServer.h"
#include "web/server/VWebSettings.h"
#include "web/server/WebServerState.h"
#include "web/server/WebSettingsKeys.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "platform/wire/http/VHTTPServerProjectSettings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace ulmo;

namespace {

// A listener of the test on a loopback port the system chose.
class HeldPort {
public:
	// The address is zeroed, so the port asked for is 0 and the system picks a free one, which
	// getsockname reads back. If a step fails, fPort stays 0, and the test checks for that.
	HeldPort()
	{
		fSocket = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t length = sizeof(address);
		if (bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fSocket, 1) == 0 && getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
			fPort = ntohs(address.sin_port);
	}
	// Gives the port back, so the object has to live as long as the port is to be held.
	~HeldPort() { close(fSocket); }
	int fSocket = -1;
	int fPort = 0;
};

// The event log's entries, read back.
class EventEntries : public IEventLogSink {
public:
	// Keeps the type and code in the order they arrive and drops the text, which the test does not
	// compare.
	void WriteEntry(EEventLogType inType, uint32_t inCode, const std::string&) override { fEntries.emplace_back(inType, inCode); }
	std::vector<std::pair<EEventLogType, uint32_t>> fEntries;
};

class WebServerObject : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The server, its settings and the error context outlive a single test. The errors are
		// flushed last, so that one raised during Init is not taken for one of the test's own.
		VWebServer::Get().Init();
		VTask::GetCurrent()->FlushErrors();
	}
	void TearDown() override
	{
		(void)VWebServer::Get().Stop(true);
		// Takes back the address and port a test may have forced. Like the settings reset below,
		// this keeps one test's configuration out of the next.
		VWebServer::Get().SetListenOverride({}, -1);
		VWebSettings::Get().ResetAll();
		VTask::GetCurrent()->FlushErrors();
	}
	// The last error of the task's context and its description.
	static VError LastError(std::string& outDescription)
	{
		// With no error in the context the result is VE_OK and the description stays as the caller
		// passed it.
		VErrorBase* error = VTask::GetCurrent()->GetErrorContext()->GetContext()->GetLast();
		if (!error)
			return VE_OK;
		VString text;
		error->GetErrorDescription(text);
		outDescription = text.ToUTF8();
		return error->GetError();
	}
};

TEST_F(WebServerObject, AnAddressOfAnotherMachineIsNeverListenedOn)
{
	VWebSettings::Get().SetIPAddressToListen(VString("192.0.2.10"));
	EXPECT_FALSE(VWebServer::Get().Start(false));
	EXPECT_FALSE(VWebServer::Get().IsProcessing());
	std::string description;
	// The error must carry the address as well as the code, since the address tells the user which
	// setting to change.
	EXPECT_EQ(LastError(description), MakeHTTPError(1029));
	EXPECT_NE(description.find("192.0.2.10"), std::string::npos) << description;
	EXPECT_TRUE(IsServableListeningAddress("127.0.0.1"));
	EXPECT_TRUE(IsServableListeningAddress("0.0.0.0"));
	EXPECT_TRUE(IsServableListeningAddress(""));
	EXPECT_FALSE(IsServableListeningAddress("192.0.2.10"));
}

TEST_F(WebServerObject, AHeldPortIsReportedWithBothPorts)
{
	HeldPort held;
	ASSERT_GT(held.fPort, 0);
	// The same address the held listener is bound to, so that the two listeners collide on the
	// port.
	VWebSettings::Get().SetIPAddressToListen(VString("127.0.0.1"));
	VWebSettings::Get().SetPortID(held.fPort);
	// Set only to be found in the error's description, which has to name both ports.
	VWebSettings::Get().SetHTTPSPortID(8443);
	EXPECT_FALSE(VWebServer::Get().Start(false));
	std::string description;
	EXPECT_EQ(LastError(description), MakeHTTPError(1030));
	EXPECT_NE(description.find(std::to_string(held.fPort)), std::string::npos) << description;
	EXPECT_NE(description.find("8443"), std::string::npos) << description;
	EXPECT_FALSE(VWebServer::Get().IsProcessing());
}

TEST_F(WebServerObject, StatusListsItsPropertiesInOrderAndCountsRequests)
{
	VWebSettings::Get().SetMaxConcurrentProcesses(12);
	// Port 0 lets the system choose a free port, so the test does not depend on a fixed one. The
	// number is asked from the project after the start.
	VWebServer::Get().SetListenOverride("127.0.0.1", 0);
	EventEntries events;
	// Installed before the start, as the start itself writes the first expected entry.
	SetEventLogSink(&events);
	// The argument decides the start mode reported: true gives "automatic" in the status below,
	// while the tests that do not look at the mode pass false.
	ASSERT_TRUE(VWebServer::Get().Start(true));
	EXPECT_TRUE(GetWebServerState());
	VRefPtr<IHTTPServerProject> project(VWebServer::Get().RetainServerProject(), false);
	ASSERT_TRUE(project);
	const std::string url = "http://127.0.0.1:" + std::to_string(project->GetListeningPort()) + "/qzblank";
	// The output and the result of curl are dropped. What counts is that two requests arrive,
	// which the status must show as "httpRequestCount":2.
	for (int i = 0; i < 2; ++i)
		(void)qztest::RunCommand("curl -s --max-time 10 -o /dev/null " + qztest::Quote(url));

	VRefPtr<VJSONObject> status(VWebServer::Get().GetStatus(nullptr), false);
	VString text;
	ASSERT_EQ(VJSONWriter().StringifyObject(status.Get(), text), VE_OK);
	const std::string json = text.ToUTF8();
	size_t at = 0;
	// Each search begins where the previous key was found, so a key that comes too early in the
	// text is missed. If "uptime" stood before "started", for example, the second search would
	// fail.
	for (const char* key : { "\"started\":true", "\"uptime\":", "\"startMode\":\"automatic\"", "\"httpRequestCount\":2", "\"SOAPServerStarted\":true", "\"security\":{\"HTTPEnabled\":true,\"HTTPSEnabled\":false", "\"minTLSVersion\":\"1.2\"", "\"options\":{\"webCharacterSet\":", "\"webIPAddressToListen\":[\"127.0.0.1\"]", "\"webMaxConcurrentProcesses\":12" }) {
		size_t next = json.find(key, at);
		ASSERT_NE(next, std::string::npos) << key << " after " << at << " in " << json;
		at = next;
	}
	EXPECT_EQ(json.find("\"cache\""), std::string::npos) << "no cache without options";
	VRefPtr<VJSONObject> options(new VJSONObject, false);
	// The cache figures are only listed when the options ask for them.
	options->SetPropertyAsBool(VString("cacheInfo"), true);
	VRefPtr<VJSONObject> withCache(VWebServer::Get().GetStatus(options.Get()), false);
	EXPECT_TRUE(withCache->GetProperty(VString("cache")).IsObject());

	(void)VWebServer::Get().Stop(false);
	// Detached only after the stop, whose entry is still wanted. The sink is a local of this test
	// and must not be used once the test has returned.
	SetEventLogSink(nullptr);
	// A start and a stop in the event log, as success entries.
	const std::vector<std::pair<EEventLogType, uint32_t>> logged = { { eEventLogSuccess, 3u }, { eEventLogSuccess, 4u } };
	EXPECT_EQ(events.fEntries, logged);
	EXPECT_FALSE(GetWebServerState());
	EXPECT_EQ(GetWebServerHitCount(), 0);
	VRefPtr<VJSONObject> stopped(VWebServer::Get().GetStatus(nullptr), false);
	// Preset to the opposite of what is expected, so that a read which leaves it alone cannot
	// pass.
	bool started = true;
	EXPECT_TRUE(stopped->GetPropertyAsBool(VString("started"), started));
	EXPECT_FALSE(started);
	EXPECT_EQ(stopped->GetProperty(VString("startMode")).GetString().ToUTF8(), "manual") << "not published at start-up";
}

// The start time and uptime follow the project: cleared before the start and after the stop,
// the start time taken at the start, the uptime growing while it runs.
TEST_F(WebServerObject, StartTimeAndUpTimeFollowTheProject)
{
	VTime start;
	VDuration upTime;
	GetWebServerStartTime(start);
	GetWebServerUpTime(upTime);
	EXPECT_TRUE(start.IsNull());
	EXPECT_EQ(upTime.ConvertToMilliseconds(), 0);

	VWebServer::Get().SetListenOverride("127.0.0.1", 0);
	// The times taken just before and after the start enclose the start time, which makes the
	// check independent of how long the start takes.
	const sLONG8 before = VTime::Now().GetStamp();
	ASSERT_TRUE(VWebServer::Get().Start(false));
	const sLONG8 after = VTime::Now().GetStamp();
	GetWebServerStartTime(start);
	ASSERT_FALSE(start.IsNull());
	EXPECT_GE(start.GetStamp(), before);
	EXPECT_LE(start.GetStamp(), after);

	VDuration first, later;
	GetWebServerUpTime(first);
	EXPECT_GE(first.ConvertToMilliseconds(), 0);
	// Waits for the clock to move on, however slowly the machine runs.
	for (int i = 0; i < 10000 && later.ConvertToMilliseconds() <= first.ConvertToMilliseconds(); ++i) {
		// The loop ends after 10000 turns at the latest. A clock that stands still then fails the
		// check below instead of hanging the test.
		VTask::Sleep(1);
		GetWebServerUpTime(later);
	}
	EXPECT_GT(later.ConvertToMilliseconds(), first.ConvertToMilliseconds());

	(void)VWebServer::Get().Stop(false);
	GetWebServerStartTime(start);
	GetWebServerUpTime(upTime);
	EXPECT_TRUE(start.IsNull()) << "stopped, the project is kept but does not process";
	EXPECT_EQ(upTime.ConvertToMilliseconds(), 0);
	EXPECT_EQ(GetWebServerUpTimeSeconds(), 0);
}

// Settings of the running project itself: web option 85 and the root and home page, which a
// running server takes at once.
TEST_F(WebServerObject, TheRunningProjectTakesItsOwnSwitchAndItsRootAndHomePage)
{
	VWebSettings& settings = VWebSettings::Get();
	// Must come before the start: the switch lives in the project's settings, and without a
	// project the call has no effect.
	settings.SetWebOption85(true);
	EXPECT_FALSE(settings.GetWebOption85()) << "no project, nothing kept";

	VWebServer::Get().SetListenOverride("127.0.0.1", 0);
	ASSERT_TRUE(VWebServer::Get().Start(false));
	VRefPtr<IHTTPServerProject> project(VWebServer::Get().RetainServerProject(), false);
	ASSERT_TRUE(project);
	// Still false after the start, so the value set earlier was not held back and applied later.
	EXPECT_FALSE(settings.GetWebOption85());
	settings.SetWebOption85(true);
	EXPECT_TRUE(settings.GetWebOption85());
	// Read from the project directly, to show that the setter reached it and that the getter above
	// does not answer from a copy of its own.
	EXPECT_TRUE(project->GetSettings().Get().fWebOption85);
	settings.SetWebOption85(false);
	EXPECT_FALSE(project->GetSettings().Get().fWebOption85);

	VRefPtr<VValueBag> stored(new VValueBag, false);
	VRefPtr<VValueBag> host(new VValueBag, false);
	host->SetString("html_root", VString("Site"));
	// The home page has a folder in it on purpose: that part is expected to move into the web
	// folder, leaving only the file name as the index page.
	host->SetString("home_page", VString("docs/start.html"));
	VRefPtr<VValueBag> hosts(new VValueBag, false);
	hosts->AddElement("host", host.Get());
	// Writing a value creates the configuration element that the next line looks up and adds the
	// hosts to. The port itself is not checked.
	websettings::WriteString(stored.Get(), false, "configuration", "port_number", VString("8080"));
	stored->GetUniqueElementByPath(websettings::FamilyPath(false, "configuration"))->AddElement("hosts", hosts.Get());
	// The base path, the root "Site" and the folder "docs" of the home page are joined to
	// "/base/app/Site/docs/", and "start.html" remains as the index page. The server is not
	// restarted in between.
	EXPECT_EQ(ApplyRootAndHomePage(stored.Get(), VString("/base/app/")), VE_OK);
	const VHTTPServerProjectSettings::Values values = project->GetSettings().Get();
	EXPECT_EQ(values.fWebFolder, "/base/app/Site/docs/");
	EXPECT_EQ(values.fDefaultIndexPage.ToUTF8(), "start.html");
	EXPECT_EQ(settings.GetHTMLRoot().ToUTF8(), "/base/app/Site/docs/");
}

} // namespace
