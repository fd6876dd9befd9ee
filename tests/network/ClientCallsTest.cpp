/*
 * Calls the registry's request handlers directly, with byte streams in place of network
 * connections. Register and Call build request bodies, Fetch takes the next call owed to a
 * connection, and List reads back names and pending counts. A call is queued once and stays until
 * its targets have fetched it, been refused it or gone. Each test starts with a fresh registry
 * from the fixture and tells connections apart by small keys.
 */
#include "network/server/VClientToClientCalls.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VUUID.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// A request or reply body written with the stream's calls.
class Body {
public:
	Body() { (void)fStream.OpenWriting(); }
	Body& String(const char* inText)
	{
		(void)fStream.PutValue(VString(inText), false);
		return *this;
	}
	Body& Long(sLONG inValue)
	{
		fStream.PutLong(inValue);
		return *this;
	}
	Body& Bytes(size_t inCount)
	{
		std::vector<uBYTE> bytes(inCount, 7);
		// An empty vector may give a null pointer, so no data is put for a count of 0.
		if (inCount > 0)
			(void)fStream.PutData(bytes.data(), VSize(inCount));
		return *this;
	}
	// A reader over what was written.
	VConstPtrStream& Read()
	{
		(void)fStream.CloseWriting();
		fReading = std::make_unique<VConstPtrStream>(fStream.GetDataPtr(), fStream.GetDataSize());
		(void)fReading->OpenReading();
		return *fReading;
	}

private:
	VPtrStream fStream;
	// Kept as a member because Read returns a reference to it; the body must outlive whoever reads
	// from it.
	std::unique_ptr<VConstPtrStream> fReading;
};

class ClientCalls : public testing::Test {
protected:
	// The key is what identifies a connection: the UUID is made anew at each call, yet a second
	// Sender with the same key meets the same registration.
	VClientCallSender Sender(sLONG inKey)
	{
		VClientCallSender sender;
		sender.fConnectionKey = inKey;
		sender.fConnectionUUID = VUUID::Generate();
		sender.fPeerAddress = VString("127.0.0.1");
		return sender;
	}
	int16_t Register(sLONG inKey, const char* inName, std::vector<uBYTE>* outReply = nullptr)
	{
		Body request;
		request.String("login").String(inName).String("host");
		VPtrStream reply;
		(void)reply.OpenWriting();
		int16_t code = fCalls.HandleRegisterClientRequest(request.Read(), reply, Sender(inKey));
		(void)reply.CloseWriting();
		if (outReply) {
			const auto* data = static_cast<const uBYTE*>(reply.GetDataPtr());
			outReply->assign(data, data + reply.GetDataSize());
		}
		return code;
	}
	// inSize is the size the body claims and inSent the number of bytes it carries, so a test can
	// make the two disagree. The address written last is not the sender's, and Fetch expects it to
	// be replaced.
	int16_t Call(sLONG inFrom, const char* inTarget, const char* inMethod, sLONG inCount = 1, sLONG inSize = 10, size_t inSent = 10)
	{
		Body body;
		body.String(inTarget).String(inMethod).Long(inCount).Long(inSize).Bytes(inSent).String("ann@host").String("10.0.0.1");
		return fCalls.HandleExecuteOnClientRequest(body.Read(), Sender(inFrom), fMayRun, [this](VQzServerUser*, sLONG) { ++fNotified; });
	}
	// The method of the next call handed to the connection, "" for none.
	std::string Fetch(sLONG inKey)
	{
		VPtrStream reply;
		(void)reply.OpenWriting();
		EXPECT_EQ(fCalls.HandleFetchClientCallRequest(reply, Sender(inKey), fMayRun), 0);
		(void)reply.CloseWriting();
		VConstPtrStream reading(reply.GetDataPtr(), reply.GetDataSize());
		(void)reading.OpenReading();
		// A first byte of 1 announces a call; anything else means none is waiting for this
		// connection.
		if (reading.GetByte() != 1)
			return std::string();
		VString method;
		sLONG count = 0, size = 0;
		EXPECT_EQ(reading.GetValue(method), VE_OK);
		EXPECT_EQ(reading.GetLong(count), VE_OK);
		EXPECT_EQ(reading.GetLong(size), VE_OK);
		std::vector<uBYTE> block(size_t(size), 0);
		if (size > 0) {
			EXPECT_EQ(reading.GetData(block.data(), VSize(size)), VE_OK);
		}
		VUUID caller(false);
		VString origin, address;
		EXPECT_EQ(reading.GetValue(caller), VE_OK);
		EXPECT_EQ(reading.GetValue(origin), VE_OK);
		EXPECT_EQ(reading.GetValue(address), VE_OK);
		EXPECT_EQ(origin.ToUTF8(), "ann@host");
		// The address is the one the server saw, not the one the caller wrote.
		EXPECT_EQ(address.ToUTF8(), "127.0.0.1");
		EXPECT_FALSE(caller.IsNullUUID());
		return method.ToUTF8();
	}
	// The list reply as name=pending pairs.
	std::vector<std::pair<std::string, sLONG>> List()
	{
		VPtrStream reply;
		(void)reply.OpenWriting();
		EXPECT_EQ(fCalls.HandleListRegisteredClientsRequest(reply), 0);
		(void)reply.CloseWriting();
		VConstPtrStream reading(reply.GetDataPtr(), reply.GetDataSize());
		(void)reading.OpenReading();
		std::vector<std::pair<std::string, sLONG>> listed;
		while (reading.GetByte() == 1) {
			VString name;
			sLONG pending = 0;
			EXPECT_EQ(reading.GetValue(name), VE_OK);
			EXPECT_EQ(reading.GetLong(pending), VE_OK);
			listed.emplace_back(name.ToUTF8(), pending);
		}
		return listed;
	}

	VClientToClientRegistry fCalls;
	// Asked when a call is queued and again when it is fetched. It is a member so that a test can
	// change the answer in between.
	VClientToClientRegistry::MethodCheck fMayRun = [](VQzServerUser*, const VString& inMethod) { return !inMethod.EqualToString(VString("Private")); };
	int fNotified = 0;
};

TEST_F(ClientCalls, ARegistrationIsOneRecordAConnectionListedNewestFirst)
{
	std::vector<uBYTE> reply;
	EXPECT_EQ(Register(1, "Bob", &reply), 0);
	EXPECT_EQ(reply, std::vector<uBYTE>{ 1 });
	// The same connection again: success with nothing more, no second record.
	EXPECT_EQ(Register(1, "Other", &reply), 0);
	EXPECT_TRUE(reply.empty());
	EXPECT_EQ(Register(2, "$Bob"), 0);
	// Connection 1 is still listed as Bob: its second request, with the name Other, did not rename
	// it.
	EXPECT_EQ(List(), (std::vector<std::pair<std::string, sLONG>>{ { "$Bob", 0 }, { "Bob", 0 } }));
	// No name: refused, not listed.
	EXPECT_EQ(Register(3, ""), -9991);
	EXPECT_EQ(fCalls.CountRegisteredClients(), 2u);
	EXPECT_EQ(fCalls.HandleUnregisterClientRequest(Sender(1)), 0);
	EXPECT_EQ(List(), (std::vector<std::pair<std::string, sLONG>>{ { "$Bob", 0 } }));
}

TEST_F(ClientCalls, ACallReachesEachClientOfTheNameOnceInTheOrderQueued)
{
	for (sLONG key : { 1, 2, 3 })
		ASSERT_EQ(Register(key, "Sales"), 0);
	ASSERT_EQ(Register(4, "$Sales"), 0);
	EXPECT_EQ(Call(9, "Sales", "First"), 0);
	EXPECT_EQ(Call(9, "Sales", "Second"), 0);
	// Each of the three named so is told twice; the local registration is not reached.
	EXPECT_EQ(fNotified, 6);
	EXPECT_EQ(List(), (std::vector<std::pair<std::string, sLONG>>{ { "$Sales", 0 }, { "Sales", 2 }, { "Sales", 2 }, { "Sales", 2 } }));
	EXPECT_EQ(Fetch(4), "");
	for (sLONG key : { 1, 2, 3 }) {
		// A fetch takes the call from this connection only, so the next key still finds First and
		// Second.
		EXPECT_EQ(Fetch(key), "First");
		EXPECT_EQ(Fetch(key), "Second");
		EXPECT_EQ(Fetch(key), "");
	}
	// Delivered to every target: gone, and the counts back at 0.
	EXPECT_EQ(fCalls.CountQueuedCalls(), 0u);
	EXPECT_EQ(List(), (std::vector<std::pair<std::string, sLONG>>{ { "$Sales", 0 }, { "Sales", 0 }, { "Sales", 0 }, { "Sales", 0 } }));
	// A wildcard reaches every name it matches.
	EXPECT_EQ(Call(9, "@Sales", "Third"), 0);
	EXPECT_EQ(Fetch(4), "Third");
	// A name nobody registered: dropped, nobody told.
	fNotified = 0;
	EXPECT_EQ(Call(9, "Nobody", "Lost"), 0);
	EXPECT_EQ(fNotified, 0);
	// The one left is Third, which connections 1 to 3 have not fetched; Lost was not added.
	EXPECT_EQ(fCalls.CountQueuedCalls(), 1u);
}

TEST_F(ClientCalls, AClientThatGoesTakesItsCallsWithIt)
{
	ASSERT_EQ(Register(1, "A"), 0);
	ASSERT_EQ(Register(2, "A"), 0);
	ASSERT_EQ(Register(3, "B"), 0);
	EXPECT_EQ(Call(9, "A", "Shared"), 0);
	EXPECT_EQ(Call(9, "B", "Only"), 0);
	// Connection 3 was the single target of Only, so that call goes with it; Shared stays for 1
	// and 2.
	fCalls.ForgetConnection(3);
	EXPECT_EQ(fCalls.CountQueuedCalls(), 1u);
	fCalls.ForgetConnection(1);
	EXPECT_EQ(Fetch(2), "Shared");
	EXPECT_EQ(fCalls.CountQueuedCalls(), 0u);
	// A connection that is no longer registered is handed nothing, even a call for its name.
	EXPECT_EQ(Call(9, "A", "Later"), 0);
	EXPECT_EQ(Fetch(1), "");
	fCalls.ForgetConnection(2);
	EXPECT_EQ(fCalls.CountQueuedCalls(), 0u);
}

TEST_F(ClientCalls, ARefusedOrHostileCallQueuesNothing)
{
	// With A registered, a call that got past the checks would be queued and show in the count at
	// the end.
	ASSERT_EQ(Register(1, "A"), 0);
	struct Case {
		const char* fWhat;
		const char* fMethod;
		sLONG fCount, fSize;
		size_t fSent;
		int16_t fCode;
	};
	// The third row claims 1 << 30 bytes and sends 10, so the size is held against what the body
	// has left. The count is bounded by the block in the same way: 1 << 20 parameters cannot fit
	// in 10 bytes.
	const Case cases[] = {
		{ "a method the caller may not run", "Private", 1, 10, 10, -9991 },
		{ "no method", "", 0, 0, 0, -9991 },
		{ "a block past the body", "M", 1, 1 << 30, 10, -9991 },
		{ "a negative size", "M", 0, -1, 0, -9991 },
		{ "a negative count", "M", -1, 10, 10, -9991 },
		{ "more parameters than the block holds", "M", 1 << 20, 10, 10, -9991 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Call(9, "A", c.fMethod, c.fCount, c.fSize, c.fSent), c.fCode) << c.fWhat;
	// A body cut before its origin.
	Body cut;
	cut.String("A").String("M").Long(0).Long(0);
	EXPECT_EQ(fCalls.HandleExecuteOnClientRequest(cut.Read(), Sender(9), fMayRun, nullptr), -9991);
	EXPECT_EQ(fCalls.CountQueuedCalls(), 0u);
	EXPECT_EQ(fNotified, 0);
	EXPECT_EQ(Fetch(1), "");
}

TEST_F(ClientCalls, TheQueueIsBoundedAndATargetOnlyGetsWhatItsUserMayRun)
{
	ASSERT_EQ(Register(1, "A"), 0);
	for (size_t n = 0; n < kMaxQueuedClientCalls; ++n)
		ASSERT_EQ(Call(9, "A", "M", 0, 0, 0), 0);
	// Nobody fetches, so the calls pile up to the limit and the next one is refused with a code of
	// its own, -108. Forgetting the one target then empties the queue for the second half of the
	// test.
	EXPECT_EQ(Call(9, "A", "M", 0, 0, 0), -108);
	fCalls.ForgetConnection(1);
	EXPECT_EQ(fCalls.CountQueuedCalls(), 0u);

	// The caller may, the target's user may not: the call is taken from it, not handed over.
	ASSERT_EQ(Register(2, "B"), 0);
	EXPECT_EQ(Call(9, "B", "Guarded"), 0);
	EXPECT_EQ(Call(9, "B", "Open"), 0);
	// Changed only after both calls are queued, so Guarded passes the check for the caller and
	// fails it at the fetch.
	fMayRun = [](VQzServerUser*, const VString& inMethod) { return !inMethod.EqualToString(VString("Guarded")); };
	// One fetch drops Guarded and goes on to Open. The count of 0 afterwards shows that Guarded
	// was removed, not just passed over.
	EXPECT_EQ(Fetch(2), "Open");
	EXPECT_EQ(fCalls.CountQueuedCalls(), 0u);
}

} // namespace
