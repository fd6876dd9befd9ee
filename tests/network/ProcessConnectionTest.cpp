// A client's language processes each send their requests on a connection of their own, logged
// in with the session's resume secret: one process's slow request holds no other, the
// connection ends with its process, and a postponed one is woken before it closes.

#include "ServerFixture.h"

#include "network/client/NetworkLayer.h"
#include "network/client/ServerLogin.h"
#include "network/client/VQzConnection.h"
#include "network/client/VQzNetworkManager.h"
#include "network/server/VPostponedConnections.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using namespace ulmo;
using nettest::ServerSession;
using nettest::VIgnoringExecutor;
using nettest::EstablishedTo;

namespace {

// Lets the fibers run until the condition holds; false after 20 s.
bool Eventually(const std::function<bool()>& inCondition)
{
	for (int i = 0; i < 20000; ++i) {
		if (inCondition())
			return true;
		VTask::GetCurrent()->ExecuteMessages(true);
		VTask::Sleep(1);
	}
	return inCondition();
}

// A semaphore request's body: the name, the operation (0 set, 1 set waiting, 3 clear).
std::vector<uBYTE> SemaphoreBody(const char* inName, uBYTE inOperation, sLONG inWait = 0)
{
	VPtrStream stream;
	(void)stream.OpenWriting();
	(void)VString(inName).WriteToStream(&stream);
	(void)stream.PutByte(inOperation);
	if (inOperation == 1)
		(void)stream.PutLong(inWait);
	(void)stream.CloseWriting();
	const auto* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	return std::vector<uBYTE>(bytes, bytes + stream.GetDataSize());
}

sLONG AnswerOf(const std::vector<uBYTE>& inReply)
{
	sLONG answer = -1;
	if (inReply.size() == sizeof answer)
		std::memcpy(&answer, inReply.data(), sizeof answer);
	return answer;
}

class ProcessConnection : public ServerSession {
protected:
	void SetUp() override
	{
		ServerSession::SetUp();
		VQzTaskManager::Set(&fManager);
		VValueBag answer;
		ASSERT_EQ(VQzServerSession::ConnectToServer(Login("ann", "secret"), fSession, answer), 0);
		ASSERT_EQ(fSession->CreateServiceConnection(fExecutor), 0);
		fNetwork = std::make_unique<VQzNetworkManager>(*fSession);
	}
	void TearDown() override
	{
		fEnd.store(true);
		EXPECT_TRUE(Eventually([] { return !IsAnyProcessAlive(); })) << "a process outlived its test";
		VQzTaskManager::Set(nullptr);
		fNetwork.reset();
		fSession.reset();
		ServerSession::TearDown();
	}

	// A process that runs inWork and then waits until told to end (fEnd).
	sLONG StartProcess(const char* inName, std::function<void()> inWork)
	{
		return NewLanguageProcess(
			[this, inWork](VQzTask*, IRefCountable*) {
				inWork();
				while (!fEnd.load())
					VTask::Sleep(2);
			},
			0, VString(inName), kNewProcessType, kProcessWaitForStart, nullptr);
	}

	size_t ProcessesOf(const std::string& inName)
	{
		const nlohmann::json sessions = Sessions();
		for (const auto& user : sessions["users"])
			if (user["name"] == inName)
				return user["processes"].size();
		return 0;
	}

	VQzTaskManager fManager;
	VIgnoringExecutor fExecutor;
	std::unique_ptr<VQzServerSession> fSession;
	std::unique_ptr<VQzNetworkManager> fNetwork;
	std::atomic<bool> fEnd{ false };
};

// Process A waits on the server for a semaphore another client holds; process B's request
// meanwhile is answered at once: it does not wait for A's turn on one shared connection.
TEST_F(ProcessConnection, AProcessWaitingOnTheServerHoldsNoOtherProcess)
{
	std::unique_ptr<VQzServerSession> holder;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(Login("bob", "other"), holder, answer), 0);
	VQzNetworkManager holderNetwork(*holder);
	std::vector<uBYTE> reply;
	ASSERT_EQ(holderNetwork.SendEngineRequest(kRequestSemaphore, SemaphoreBody("slow", 0), reply), VE_OK);
	ASSERT_EQ(AnswerOf(reply), 0) << "bob holds it";

	std::atomic<sLONG> a{ -2 };
	std::atomic<sLONG> b{ -2 };
	std::atomic<bool> aSent{ false };
	ASSERT_GE(StartProcess("A", [&] {
		std::vector<uBYTE> got;
		aSent.store(true);
		a.store(fNetwork->SendEngineRequest(kRequestSemaphore, SemaphoreBody("slow", 1, 30000), got) == VE_OK ? AnswerOf(got) : -1);
	}), 1);
	ASSERT_TRUE(Eventually([&] { return aSent.load() && ProcessesOf("ann") == 2; })) << "A has no connection of its own on the server";
	ASSERT_GE(StartProcess("B", [&] {
		std::vector<uBYTE> got;
		b.store(fNetwork->SendEngineRequest(kRequestSemaphore, SemaphoreBody("free", 0), got) == VE_OK ? AnswerOf(got) : -1);
	}), 1);
	ASSERT_TRUE(Eventually([&] { return b.load() != -2; })) << "B's request waited for A's";
	EXPECT_EQ(b.load(), 0);
	EXPECT_EQ(a.load(), -2) << "A no longer waits for bob's semaphore";
	EXPECT_EQ(ProcessesOf("ann"), 3u) << "each process is a process of its own on the server";

	// The semaphores are the processes' own: bob's clear lets A take it.
	ASSERT_EQ(holderNetwork.SendEngineRequest(kRequestSemaphore, SemaphoreBody("slow", 3), reply), VE_OK);
	EXPECT_TRUE(Eventually([&] { return a.load() != -2; }));
	EXPECT_EQ(a.load(), 0) << "A got the semaphore once bob cleared it";
	fEnd.store(true);
}

// A process's connection ends with it, on the client and on the server; the session's stays.
TEST_F(ProcessConnection, AProcessConnectionEndsWithItsProcess)
{
	const uint16_t port = fServer->GetPort();
	ASSERT_EQ(EstablishedTo(port), 2) << "the session's and the service connection";
	std::atomic<int> done{ 0 };
	ASSERT_GE(StartProcess("P", [&] {
		std::vector<uBYTE> got;
		done.store(fNetwork->SendEngineRequest(kRequestNoOperation, {}, got) == VE_OK ? 1 : -1);
	}), 1);
	ASSERT_TRUE(Eventually([&] { return done.load() != 0; }));
	EXPECT_EQ(done.load(), 1);
	EXPECT_EQ(EstablishedTo(port), 3);
	EXPECT_EQ(ProcessesOf("ann"), 2u);
	fEnd.store(true);
	EXPECT_TRUE(Eventually([&] { return EstablishedTo(port) == 2; })) << "the process's connection outlived it";
	EXPECT_TRUE(Eventually([&] { return ProcessesOf("ann") == 1; })) << "the server still serves the ended process";
	std::vector<uBYTE> got;
	EXPECT_EQ(fNetwork->SendEngineRequest(kRequestNoOperation, {}, got), VE_OK) << "the session's connection went too";
}

// A process connection closed while it sleeps is woken first: the server's process that
// waited for it ends with it, not only once the client goes.
TEST_F(ProcessConnection, AClosedPostponedConnectionIsWokenAndItsServerProcessEnds)
{
	VQzConnection* connection = nullptr;
	ASSERT_EQ(fSession->OpenProcessConnection("P", &connection, VUUID::Generate(), 300), 0);
	ASSERT_EQ(Ask(connection, kRequestNoOperation), 0);
	ASSERT_TRUE(Eventually([&] { return connection->IsPostponed() && fServer->GetPostponed().GetCount() == 1; })) << "the idle connection was not postponed";
	ASSERT_EQ(ProcessesOf("ann"), 2u);
	CloseConnection(connection);
	EXPECT_TRUE(Eventually([&] { return fServer->GetPostponed().GetCount() == 0; })) << "the server's process still waits for the closed connection";
	EXPECT_TRUE(Eventually([&] { return ProcessesOf("ann") == 1; }));
	EXPECT_TRUE(fSession->IsServiceConnectionOpen());
}

// The process login: only the logged-in user's own name with the session's secret, on a
// connection of that client.
TEST_F(ProcessConnection, AProcessLoginNeedsTheSessionsSecretTheUsersNameAndItsClient)
{
	// A session logged in by hand, whose secret the test reads from the login's reply.
	const VUUID client = VUUID::Generate();
	VQzConnection* first = nullptr;
	ASSERT_EQ(OpenServerConnection(fAddress, fTrust, client, 5000, &first), 0);
	{
		VQzClientRequest open(first, kRequestOpenNewClient, false, false);
		VValueBag bag;
		ASSERT_EQ(bag.WriteToStream(open.GetOutputStream()), VE_OK);
		ASSERT_EQ(open.SendRequest(), VE_OK);
	}
	std::array<uBYTE, kResumeSecretSize> secret{};
	{
		VQzClientRequest login(first, kRequestAuthenticateClient, false, false);
		VStream& out = *login.GetOutputStream();
		(void)out.PutValue(VString("T"), false);
		(void)out.PutValue(VString("cal"), false);
		(void)out.PutValue(VString("third"), false);
		(void)out.PutValue(VUUID::Generate(), false);
		ASSERT_EQ(login.SendRequest(), VE_OK);
		ASSERT_EQ(login.GetReplyStream()->GetData(secret.data(), secret.size()), VE_OK);
	}
	std::array<uBYTE, kResumeSecretSize> wrong = secret;
	wrong[7] ^= 1;
	struct Case {
		const char* fWhat;
		bool fSameClient;
		const char* fName;
		const std::array<uBYTE, kResumeSecretSize>* fSecret;
		uBYTE fMark;
		int16_t fCode;
	} const cases[] = {
		{ "the user's name and secret", true, "cal", &secret, kProcessLoginMark, 0 },
		{ "one bit of the secret changed", true, "cal", &wrong, kProcessLoginMark, kReplyBadPassword },
		{ "another user's name", true, "ann", &secret, kProcessLoginMark, kReplyBadPassword },
		{ "another client's connection", false, "cal", &secret, kProcessLoginMark, kReplyUnknownRequest },
		{ "no mark before the secret", true, "cal", &secret, 0, -1 },
	};
	// The server learns a closed connection's end on its own time: each case waits for its
	// process to be gone, so that the next one counts from the session alone.
	const size_t before = ProcessesOf("cal");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VQzConnection* connection = nullptr;
		ASSERT_EQ(OpenServerConnection(fAddress, fTrust, c.fSameClient ? client : VUUID::Generate(), 5000, &connection), 0);
		VQzClientRequest login(connection, kRequestAuthenticateClient, false, false);
		VStream& out = *login.GetOutputStream();
		(void)out.PutValue(VString("P"), false);
		(void)out.PutValue(VString(c.fName), false);
		(void)out.PutValue(VString(), false);
		(void)out.PutValue(VUUID::Generate(), false);
		(void)out.PutByte(c.fMark);
		(void)out.PutData(c.fSecret->data(), c.fSecret->size());
		login.SendRequest();
		EXPECT_EQ(login.GetErrorCode(), c.fCode);
		// Only a process logged in is served past the gate.
		EXPECT_EQ(Ask(connection, kRequestNoOperation), c.fCode == 0 ? 0 : -54);
		EXPECT_EQ(ProcessesOf("cal"), before + (c.fCode == 0 ? 1 : 0));
		CloseConnection(connection);
		ASSERT_TRUE(Eventually([&] { return ProcessesOf("cal") == before; })) << "the closed connection's process stays on the server";
	}
	CloseConnection(first);
}

} // namespace
