// Single sign-on before the login, against a Kerberos realm of its own: a server that asks for
// it hands the client the principal, the client runs the negotiate handshake in requests 99 and
// logs in on the last step's connection, and the server records the account. A client without
// a ticket, a login that skips the handshake and a step for another client's user are refused;
// a handshake left unfinished expires.

#include "ServerFixture.h"

#include "network/server/VQzServer.h"
#include "platform/base/VSystem.h"
#include "support/KerberosRealm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace ulmo;
using nettest::ServerSession;

namespace {

class SignOn : public ServerSession {
protected:
	void SetUp() override
	{
		if (!qztest::SharedRealm().IsReady())
			GTEST_SKIP() << "no Kerberos realm here";
		ASSERT_TRUE(qztest::SharedRealm().TakeTicket());
		ServerSession::SetUp();
	}
	void ConfigureServer(VQzServerSettings& ioSettings) override
	{
		ioSettings.fSignOnAuthenticate = true;
		ioSettings.fSignOnServicePrincipal = "HTTP/localhost@QZ.TEST";
	}

	// Request 13 on a connection of a client: the server's answer.
	static VValueBag Open(VQzConnection* inConnection)
	{
		VQzClientRequest open(inConnection, kRequestOpenNewClient, false, false);
		VValueBag bag;
		bag.SetBool("sso_protocol", true);
		EXPECT_EQ(bag.WriteToStream(open.GetOutputStream()), VE_OK);
		EXPECT_EQ(open.SendRequest(), VE_OK);
		VValueBag answer;
		EXPECT_EQ(answer.ReadFromStream(open.GetReplyStream()), VE_OK);
		return answer;
	}
	static int16_t Login(VQzConnection* inConnection, const char* inUser, const char* inPassword)
	{
		VQzClientRequest login(inConnection, kRequestAuthenticateClient, false, false);
		VStream& out = *login.GetOutputStream();
		(void)out.PutValue(VString("Application process"), false);
		(void)out.PutValue(VString(inUser), false);
		(void)out.PutValue(VString(inPassword), false);
		(void)out.PutValue(VUUID::Generate(), false);
		login.SendRequest();
		return login.GetErrorCode();
	}
	size_t LoggedInUsers()
	{
		size_t count = 0;
		auto sessions = Sessions(); // the loop reads into it: it must outlive the loop
		for (const auto& user : sessions["users"])
			count += user["state"] == "session";
		return count;
	}
	using ServerSession::Login;
};

std::string TextOf(const VValueBag& inBag, const char* inKey)
{
	VString text;
	inBag.GetString(inKey, text);
	return text.ToUTF8();
}

} // namespace

TEST_F(SignOn, AliceSignsOnByKerberosBeforeHerLogin)
{
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), 0);
	EXPECT_TRUE(answer.GetBoolOrDefault("sso_authenticate", false));
	EXPECT_EQ(TextOf(answer, "sso_spn"), "HTTP/localhost@QZ.TEST");
	EXPECT_EQ(TextOf(answer, "sso_login"), "alice");
	EXPECT_EQ(TextOf(answer, "sso_domain"), "QZ.TEST");
	EXPECT_TRUE(answer.GetBoolOrDefault("sso_kerberos", false));

	const nlohmann::json users = Sessions()["users"];
	ASSERT_EQ(users.size(), 1u) << "the step connections belong to the one user";
	EXPECT_EQ(users[0]["name"], "ann");
	EXPECT_EQ(users[0]["state"], "session");
	EXPECT_EQ(users[0]["sign_on"], "alice@QZ.TEST");
	EXPECT_EQ(fServer->GetPendingSSOUserCount(), 0u);
	// The session works on the connection the last step kept.
	EXPECT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
}

TEST_F(SignOn, WhatIsRefused)
{
	// No ticket: the client's handshake fails, so does its login.
	qztest::SharedRealm().ForgetTicket();
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	EXPECT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), session, answer), kSignOnRefused);
	EXPECT_FALSE(session);
	EXPECT_EQ(LoggedInUsers(), 0u);

	// A login that skips the handshake, with the right password.
	VQzConnection* skipping = OpenUnlogged();
	ASSERT_TRUE(skipping);
	VValueBag opened = Open(skipping);
	EXPECT_TRUE(opened.GetBoolOrDefault("sso_authenticate", false));
	EXPECT_EQ(Login(skipping, "ann", "secret"), kReplyBadPassword);
	EXPECT_EQ(LoggedInUsers(), 0u);

	// A step for that user from another client.
	VQzConnection* other = OpenUnlogged();
	ASSERT_TRUE(other);
	VQzClientRequest step(other, kRequestSignOnStep, false, false);
	VUUID userUUID(false);
	VString text;
	ASSERT_TRUE(opened.GetString("server_user_uuid", text));
	userUUID.FromString(text);
	(void)step.GetOutputStream()->PutValue(userUUID, false);
	(void)step.GetOutputStream()->PutValue(VUUID::Generate(), false);
	(void)step.GetOutputStream()->PutLong(kNegotiateStart);
	step.SendRequest();
	EXPECT_EQ(step.GetErrorCode(), kReplyUnknownUser);
	CloseConnection(other);
	CloseConnection(skipping);
}

TEST_F(SignOn, AnUnfinishedHandshakeExpires)
{
	VQzConnection* connection = OpenUnlogged();
	ASSERT_TRUE(connection);
	(void)Open(connection);
	// The client goes away to reconnect for its first step and never comes back.
	CloseConnection(connection);
	EXPECT_EQ(fServer->GetPendingSSOUserCount(), 1u);
	const uLONG now = VSystem::GetCurrentTicks();
	fServer->ExpirePendingSSOUsers(now);
	EXPECT_EQ(Sessions()["count"], 1) << "kept while its client reconnects";
	fServer->ExpirePendingSSOUsers(now + kPendingUserLifeTicks + 1);
	EXPECT_EQ(fServer->GetPendingSSOUserCount(), 0u);
	// The server ends the closed connection's session on its own thread.
	for (int wait = 0; wait < 500 && Sessions()["count"] != 0; ++wait)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_EQ(Sessions()["count"], 0);
}

TEST_F(ServerSession, ASignOnStepIsRefusedWhenNoneWasAsked)
{
	VQzConnection* connection = OpenUnlogged();
	ASSERT_TRUE(connection);
	EXPECT_EQ(Ask(connection, kRequestSignOnStep), kReplyUnknownRequest);
	CloseConnection(connection);
}
