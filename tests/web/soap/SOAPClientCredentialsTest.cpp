// The SOAP client asking for credentials (option 4) on a headless desk: a server that refuses
// the call brings up the credentials dialog, whose answer the call is sent again with. With
// option 5 off the credentials the dialog gave serve the later calls without asking again;
// with it on (the default) every call forgets them and asks anew.

#include "support/DialogProcessFixture.h"
#include "support/HTTPTestServers.h"

#include "web/soap/VSOAPClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The echo server's log lines of the path, in order.
std::vector<std::string> RequestsOf(const qztest::EchoServer& inServer, const std::string& inPath)
{
	std::vector<std::string> lines;
	const std::string log = inServer.Log();
	for (size_t at = 0; at < log.size();) {
		const size_t end = log.find('\n', at);
		const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
		if (line.find("\"path\": \"" + inPath + "\"") != std::string::npos)
			lines.push_back(line);
		at = end == std::string::npos ? log.size() : end + 1;
	}
	return lines;
}

} // namespace

using SOAPClientCredentials = DialogProcessFixture;

TEST_F(SOAPClientCredentials, TheDialogsAnswerServesLaterCallsOnlyWhileCredentialsAreKept)
{
	qztest::EchoServer echo;
	ASSERT_GT(echo.Port(), 0);
	struct Case {
		const char* fMark;
		bool fReset;
		int fDialogs;
	};
	for (const Case& c : { Case{ "kept", false, 1 }, Case{ "reset", true, 2 } }) {
		std::atomic<VDBLanguageContext*> running{ nullptr };
		int dialogs = 0;
		std::string realm;
		RunInDialogTask(
			[&](VQzTask* inProcess) {
				running = inProcess->GetLanguageContext();
				VRefPtr<VSOAPClient> client(new VSOAPClient, false);
				client->SetShowDialog(true);
				client->SetResetCredentials(c.fReset);
				for (int call = 1; call <= 2; ++call) {
					const std::string url = echo.URL("/auth?case=" + std::string(c.fMark) + std::to_string(call));
					(void)client->Call(inProcess->GetLanguageContext(), VString(url.c_str()), VString(), VString("Ping"), VString("urn:test"), 0, false);
					EXPECT_EQ(client->GetHTTPStatus(), 200) << c.fMark << " call " << call;
				}
				running = nullptr;
			},
			[&] {
				VRefPtr<VQzDialog> dialog = RunningFrontDialog(running.load());
				if (!dialog)
					return;
				++dialogs;
				realm = dialog->GetTextVariable("vrealm").ToUTF8();
				dialog->SetTextVariable("vusername", VString("ann"));
				dialog->SetTextVariable("vpassword", VString("pw"));
				dialog->Accept();
			});
		EXPECT_EQ(dialogs, c.fDialogs) << c.fMark;
		EXPECT_EQ(realm, "tests") << "the challenge's realm is shown";
		// Each call's last request carries the dialog's answer.
		for (int call = 1; call <= 2; ++call) {
			const std::vector<std::string> requests = RequestsOf(echo, "/auth?case=" + std::string(c.fMark) + std::to_string(call));
			ASSERT_FALSE(requests.empty()) << c.fMark << " call " << call;
			EXPECT_NE(requests.back().find("[\"Authorization\", \"Basic YW5uOnB3\"]"), std::string::npos) << requests.back();
		}
	}
}
