// The negotiate handshake between a client and a server over requests held in memory, against
// a Kerberos realm of its own (a KDC in a temporary folder, a keytab for the server, alice's
// ticket): alice authenticates by Kerberos, the steps after the end exchange the
// acknowledgement, a client without a ticket fails on both sides, a server that has nothing to
// negotiate ends the client done without a user, and broken steps fail cleanly. The token
// scanner's markers are checked on their own.

#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/wire/negotiate/VNegotiate.h"
#include "support/KerberosRealm.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <vector>

using namespace ulmo;
using qztest::SharedRealm;

namespace {

// The server's side of one request: what the client wrote, and the reply it writes.
class ServerSide final : public INegotiateRequest {
public:
	ServerSide(const void* inBytes, VSize inSize)
	{
		(void)fRequest.SetData(inBytes, inSize);
		(void)fRequest.OpenReading();
		(void)fReply.OpenWriting();
	}
	VStream* GetRequestStream() override { return &fRequest; }
	bool Send() override { return false; }
	VStream* GetReplyStream() override { return &fReply; }

	VPtrStream fRequest;
	VPtrStream fReply;
};

// A client's request handed to the server's state in memory; the codes the client sent are
// noted. A server that answers a code of its own instead (fAnswer) never sees the request.
class LoopRequest final : public INegotiateRequest {
public:
	LoopRequest(VNegotiateInternalState* inServer, std::vector<sLONG>& ioSent, sLONG inAnswer = 0)
		: fServer(inServer)
		, fSent(ioSent)
		, fAnswer(inAnswer)
	{
		(void)fRequest.OpenWriting();
	}
	VStream* GetRequestStream() override { return &fRequest; }
	bool Send() override
	{
		(void)fRequest.CloseWriting();
		if (fRequest.GetDataSize() >= 4)
			fSent.push_back(*static_cast<const sLONG*>(fRequest.GetDataPtr()));
		ServerSide server(fRequest.GetDataPtr(), fRequest.GetDataSize());
		if (fAnswer != 0)
			(void)server.fReply.PutLong(fAnswer);
		else if (StepNegotiateServer(fServer, &server) != VE_OK)
			return false;
		(void)server.fReply.CloseWriting();
		(void)fReply.SetData(server.fReply.GetDataPtr(), server.fReply.GetDataSize());
		return fReply.OpenReading() == VE_OK;
	}
	VStream* GetReplyStream() override { return &fReply; }

private:
	VNegotiateInternalState* fServer;
	std::vector<sLONG>& fSent;
	sLONG fAnswer;
	VPtrStream fRequest;
	VPtrStream fReply;
};

// Runs the client's steps while the negotiation is pending; the codes it sent.
std::vector<sLONG> RunHandshake(VNegotiateInternalState* ioClient, VNegotiateInternalState* ioServer, sLONG inAnswer = 0)
{
	std::vector<sLONG> sent;
	for (int step = 0; step < 10 && IsNegotiationPending(ioClient); ++step) {
		LoopRequest request(ioServer, sent, inAnswer);
		EXPECT_EQ(StepNegotiateClient(ioClient, &request), VE_OK);
	}
	return sent;
}

class NegotiateTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!SharedRealm().IsReady())
			GTEST_SKIP() << "no Kerberos realm could be made here (krb5-kdc, krb5-admin-server, krb5-user)";
	}
};

} // namespace

TEST_F(NegotiateTest, AliceAuthenticatesByKerberos)
{
	VNegotiateInternalState* client = NewNegotiateClient(VString("HTTP/localhost@QZ.TEST"));
	VNegotiateInternalState* server = NewNegotiateServer();
	ASSERT_TRUE(client && server);
	EXPECT_EQ(client->fState, kNegotiateClientStart);
	EXPECT_EQ(server->fState, kNegotiateServerStart);
	const std::vector<sLONG> sent = RunHandshake(client, server);
	ASSERT_GE(sent.size(), 2u);
	EXPECT_EQ(sent.front(), kNegotiateStart);
	EXPECT_EQ(sent[1], kNegotiateToken);
	VString user, domain;
	bool kerberos = false;
	ASSERT_TRUE(GetNegotiateResult(client, &user, &domain, &kerberos));
	EXPECT_EQ(user.ToUTF8(), "alice");
	EXPECT_EQ(domain.ToUTF8(), "QZ.TEST");
	EXPECT_TRUE(kerberos);
	ASSERT_TRUE(GetNegotiateResult(server, &user, &domain, &kerberos));
	EXPECT_EQ(user.ToUTF8(), "alice");
	EXPECT_TRUE(kerberos);
	EXPECT_FALSE(IsNegotiationPending(server));

	// Done: each further step exchanges the acknowledgement.
	std::vector<sLONG> after;
	LoopRequest again(server, after);
	EXPECT_EQ(StepNegotiateClient(client, &again), VE_OK);
	EXPECT_EQ(after, std::vector<sLONG>{ kNegotiateAcknowledge });
	sLONG answer = 0;
	EXPECT_EQ(again.GetReplyStream()->GetLong(answer), VE_OK);
	EXPECT_EQ(answer, kNegotiateAcknowledge);
	EXPECT_EQ(client->fState, kNegotiateDone);
	DeleteNegotiateState(client);
	DeleteNegotiateState(server);
	EXPECT_EQ(client, nullptr);
}

TEST_F(NegotiateTest, WhatEndsAHandshakeEarly)
{
	StErrorContextInstaller errors;
	// A server with nothing to negotiate: the client is done, without a user.
	VNegotiateInternalState* client = NewNegotiateClient(VString("HTTP/localhost@QZ.TEST"));
	ASSERT_TRUE(client);
	EXPECT_EQ(RunHandshake(client, nullptr, kNegotiateNothingToDo), std::vector<sLONG>{ kNegotiateStart });
	VString user("kept");
	EXPECT_TRUE(GetNegotiateResult(client, &user, nullptr, nullptr));
	EXPECT_TRUE(user.IsEmpty());
	DeleteNegotiateState(client);

	// A target the realm has no key for: the client's step fails, writes 8 and both end failed.
	client = NewNegotiateClient(VString("HTTP/nowhere@QZ.TEST"));
	VNegotiateInternalState* server = NewNegotiateServer();
	EXPECT_EQ(RunHandshake(client, server), (std::vector<sLONG>{ kNegotiateStart, kNegotiateFailure }));
	EXPECT_EQ(client->fState, kNegotiateFailed);
	EXPECT_EQ(server->fState, kNegotiateFailed);
	EXPECT_FALSE(GetNegotiateResult(client, nullptr, nullptr, nullptr));
	EXPECT_EQ(errors.GetLastError(), MakeVError(kNegotiateSignature, kNegotiateContextStepError));
	DeleteNegotiateState(client);
	DeleteNegotiateState(server);

	// A start the server does not expect, and a token of garbage, fail the server.
	for (const std::vector<sLONG>& codes : { std::vector<sLONG>{ kNegotiateToken }, std::vector<sLONG>{} }) {
		server = NewNegotiateServer();
		VPtrStream bytes;
		(void)bytes.OpenWriting();
		for (sLONG code : codes)
			(void)bytes.PutLong(code);
		(void)bytes.CloseWriting();
		ServerSide side(bytes.GetDataPtr(), bytes.GetDataSize());
		EXPECT_EQ(StepNegotiateServer(server, &side), VE_OK);
		EXPECT_EQ(server->fState, kNegotiateFailed);
		DeleteNegotiateState(server);
	}
	server = NewNegotiateServer();
	server->fState = kNegotiateServerWaiting;
	VPtrStream bytes;
	(void)bytes.OpenWriting();
	(void)bytes.PutLong(kNegotiateToken);
	(void)VString("bm90IGEgdG9rZW4=").WriteToStream(&bytes);
	(void)bytes.CloseWriting();
	ServerSide garbage(bytes.GetDataPtr(), bytes.GetDataSize());
	EXPECT_EQ(StepNegotiateServer(server, &garbage), VE_OK);
	EXPECT_EQ(server->fState, kNegotiateFailed);
	DeleteNegotiateState(server);

	EXPECT_EQ(StepNegotiateClient(nullptr, nullptr), VE_INDEX_OUT_OF_RANGE);
	EXPECT_EQ(StepNegotiateServer(nullptr, nullptr), VE_INDEX_OUT_OF_RANGE);
	errors.Flush();
}

TEST_F(NegotiateTest, WithoutATicketBothSidesFail)
{
	StErrorContextInstaller errors;
	SharedRealm().ForgetTicket();
	VNegotiateInternalState* client = NewNegotiateClient(VString("HTTP/localhost@QZ.TEST"));
	VNegotiateInternalState* server = NewNegotiateServer();
	ASSERT_TRUE(client && server);
	EXPECT_NE(client->fCredentials.GetStatus(), 0u);
	RunHandshake(client, server);
	EXPECT_EQ(client->fState, kNegotiateFailed);
	EXPECT_FALSE(GetNegotiateResult(server, nullptr, nullptr, nullptr));
	DeleteNegotiateState(client);
	DeleteNegotiateState(server);
	(void)std::system("echo alice-secret | kinit alice >/dev/null 2>&1");
	errors.Flush();
}

// The markers: NTLM anywhere up to five bytes before the end, SPNEGO's identifier up to seven;
// once one mechanism alone is known the next tokens are not looked at; with both, the next is.
TEST(NegotiateTokens, TheScannerFindsTheMechanism)
{
	const std::string spnego("\x60\x28\x06\x06\x2b\x06\x01\x05\x05\x02\xa0", 11);
	struct Case {
		std::string fToken;
		bool fNTLM, fSPNEGO;
	};
	const Case cases[] = {
		{ "NTLMSSP", true, false },
		{ "xNTLM", false, false }, // at length - 4: past the last position looked at
		{ "NTLMx", true, false },
		{ spnego, false, true },
		{ std::string("\x2b\x06\x01\x05\x05\x02", 6), false, false },
		{ spnego + "NTLMSSP", true, true },
		{ "", false, false },
	};
	for (const Case& c : cases) {
		VNegotiateContext context;
		context.ScanToken(reinterpret_cast<const uint8_t*>(c.fToken.data()), c.fToken.size());
		EXPECT_EQ(context.SawNTLM(), c.fNTLM) << c.fToken;
		EXPECT_EQ(context.SawSPNEGO(), c.fSPNEGO) << c.fToken;
	}
	VNegotiateContext kerberos;
	kerberos.ScanToken(reinterpret_cast<const uint8_t*>(spnego.data()), spnego.size());
	kerberos.ScanToken(reinterpret_cast<const uint8_t*>("NTLMSSP"), 7);
	EXPECT_TRUE(kerberos.IsKerberos()) << "a later token is not scanned once SPNEGO alone was seen";
	VNegotiateContext both;
	const std::string mixed = spnego + "NTLMSSP";
	both.ScanToken(reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size());
	both.ScanToken(reinterpret_cast<const uint8_t*>(spnego.data()), spnego.size());
	EXPECT_TRUE(both.IsKerberos()) << "with both markers the next token is scanned again";
}
