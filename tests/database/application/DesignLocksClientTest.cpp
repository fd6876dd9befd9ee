// Design locks of a database opened as a client: requests 86 and 87 answered by a server
// double that keeps its own local lock table and, per client, the identifiers it granted.

#include "database/application/VQzDatabase.h"
#include "database/application/ServerRequests.h"
#include "platform/base/VPtrStream.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace ulmo;

namespace {

using Objects = LockObjectList;

// The server's side of the design-lock requests: answers from its local manager, keeps each
// client's granted identifiers and releases them when the client detaches.
class LockServerDouble {
public:
	LockServerDouble()
		: fLocks(new VQzUserLockManager_local(nullptr), false)
	{}

	// A lock request is a byte, 1 to lock and 0 to test, followed by the request bag. The reply
	// holds the status, an identifier, the holder's bag only when the status is -1, and then the
	// stamp. An unlock request holds just the identifier and is answered with one number. Reader
	// and writer must keep to this order, since nothing in the stream marks the fields.
	void Answer(int inClient, int32_t inCode, VStream& inRequest, VStream& outReply)
	{
		++fRequests;
		fCodes.push_back(inCode);
		if (inCode == kRequestDesignLock) {
			bool lock = inRequest.GetByte() != 0;
			VRefPtr<VValueBag> request(new VValueBag, false);
			(void)inRequest.GetValue(*request);
			VRefPtr<VValueBag> holder;
			VUUID id;
			bool granted = lock ? fLocks->Lock(request.Get(), &holder, id) : fLocks->TestLock(request.Get(), &holder, id);
			// 0 is granted, -1 refused with a known holder, 3 refused without one, as for a
			// request that names no object.
			sLONG status = granted ? 0 : (holder ? -1 : 3);
			if (fForcedStatus != 0)
				status = fForcedStatus;
			// Only real locks are remembered, not tests. This goes by granted and not by status,
			// so under a forced status the lock is held here although the client is told
			// otherwise, until Detach frees it.
			if (granted && lock)
				fClients[inClient].insert(id);
			outReply.PutLong(status);
			outReply.PutValue(id, false);
			if (status == -1)
				(void)outReply.PutValue(*holder);
			// Every lock or test reply raises the stamp, so the first reply carries 1 and the
			// second 2.
			outReply.PutLong(++fStamp);
		} else if (inCode == kRequestDesignUnlock) {
			VUUID id;
			(void)inRequest.GetValue(id);
			// The client's own set is asked first. When the identifier is not in it, erase gives 0
			// and Unlock is never called, so a client can't free a lock granted to another.
			bool released = fClients[inClient].erase(id) > 0 && fLocks->Unlock(id);
			outReply.PutLong(released ? 0 : 1);
		}
	}

	void Detach(int inClient)
	{
		// Frees whatever the client still held. An unlock that arrives later finds no identifier
		// in the set and is refused.
		for (const VUUID& id : fClients[inClient])
			(void)fLocks->Unlock(id);
		fClients.erase(inClient);
	}

	VRefPtr<VQzUserLockManager_local> fLocks;
	std::map<int, std::set<VUUID>> fClients;
	sLONG fStamp = 0;
	sLONG fForcedStatus = 0;
	int fRequests = 0;
	std::vector<int32_t> fCodes;
	bool fSwap = false; // replies in the other byte order
	bool fSendFails = false;
};

LockServerDouble* sServer = nullptr;
// Read when a request is made, so a test sets it before anything that sends, which includes
// dropping the last reference to a lock.
int sClient = 0; // the client whose process sends

class RequestDouble : public VQzRequest {
public:
	explicit RequestDouble(int32_t inCode)
		: fCode(inCode)
		, fClient(sClient)
	{
		(void)fOutput.OpenWriting();
	}

	VStream* GetOutputStream() override { return &fOutput; }
	void Send() override
	{
		(void)fOutput.CloseWriting();
		// A failed send counts as a request but never reaches the server: no code is recorded,
		// nothing is locked and the reply stream is not opened. The client sees only the error
		// code.
		if (sServer->fSendFails) {
			++sServer->fRequests;
			fError = -10002;
			return;
		}
		VPtrStream request(fOutput.GetDataPtr(), fOutput.GetDataSize());
		(void)request.OpenReading();
		VPtrStream reply;
		(void)reply.OpenWriting();
		// The writing and the reading side get the same setting, so the bytes really travel
		// swapped and the values still come out right.
		reply.SetNeedSwap(sServer->fSwap);
		sServer->Answer(fClient, fCode, request, reply);
		(void)reply.CloseWriting();
		fReply.SetData(reply.GetDataPtr(), reply.GetDataSize());
		(void)fReply.OpenReading();
		fReply.SetNeedSwap(sServer->fSwap);
	}
	VStream* GetReplyStream() override { return &fReply; }
	int16_t GetErrorCode() const override { return fError; }

private:
	int32_t fCode;
	int fClient;
	VPtrStream fOutput;
	VPtrStream fReply;
	int16_t fError = 0;
};

struct RequestsDouble : IServerRequests {
	// With no server in place there is no request either.
	VQzRequest* MakeRequest(VDBLanguageContext*, int32_t inCode) override { return sServer ? new RequestDouble(inCode) : nullptr; }
};
RequestsDouble MakeRequestDouble;

class StampsDouble : public IServerMessageStamps {
public:
	// Answers at once instead of waiting and notes what was asked. fArrived starts at the largest
	// value, so every stamp counts as arrived until a test lowers it.
	bool WaitForStamp(sLONG inStamp, sLONG inTimeout) override
	{
		fWaits.push_back({ inStamp, inTimeout });
		return inStamp <= fArrived;
	}
	sLONG fArrived = 0x7FFFFFFF;
	std::vector<std::pair<sLONG, sLONG>> fWaits;
};

class DesignLocksClientTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The server, the request maker and the stamps are in place before the clients exist.
		// SetApplicationRemote is what makes GetUserLockManager give the proxy rather than the
		// local manager.
		sServer = &fServer;
		ServerRequestsSlot().Install(&MakeRequestDouble);
		SetServerMessageStamps(&fStamps);
		for (auto& client : fClients) {
			client = std::make_unique<VQzDatabase>(nullptr);
			client->SetApplicationRemote(true);
		}
	}
	void TearDown() override
	{
		// The clients go while the doubles are still installed, so nothing they send on the way
		// out meets an empty slot.
		fClients[0].reset();
		fClients[1].reset();
		SetServerMessageStamps(nullptr);
		ServerRequestsSlot().Install(nullptr);
		sServer = nullptr;
		sClient = 0;
	}

	// A lock of the objects by client n.
	VQzUserLock* Lock(int inClient, const Objects& inObjects)
	{
		sClient = inClient;
		return fClients[inClient]->GetUserLockManager()->LockObjects(inObjects, "LOCKED_CS_Form", "LOCKED_CS_ExplainRetryLater", nullptr, 0);
	}
	static VRefPtr<VValueBag> Request(const Objects& inObjects, const char* inTask)
	{
		// Builds by hand the bag for calls made straight to Lock and TestLock: one "object"
		// element for each object, and a "locker" whose task name comes back to others as the
		// holder.
		VRefPtr<VValueBag> request(new VValueBag, false);
		for (const auto& [kind, id] : inObjects) {
			VRefPtr<VValueBag> object(new VValueBag, false);
			object->SetString("object_kind", VString(kind.c_str()));
			object->SetLong("object_id", id);
			request->AddElement("object", object.Get());
		}
		VRefPtr<VValueBag> locker(new VValueBag, false);
		locker->SetString("task_name", VString(inTask));
		request->AddElement("locker", locker.Get());
		return request;
	}

	LockServerDouble fServer;
	StampsDouble fStamps;
	std::unique_ptr<VQzDatabase> fClients[2];
};

TEST_F(DesignLocksClientTest, AClientAsksTheServerOnlyWhenOpenedAsOne)
{
	VQzDatabase local(nullptr);
	EXPECT_NE(dynamic_cast<VQzUserLockManager_local*>(local.GetUserLockManager()), nullptr);
	EXPECT_NE(dynamic_cast<VQzUserLockManager_proxy*>(fClients[0]->GetUserLockManager()), nullptr);
	VRefPtr<VQzUserLock> lock(Lock(0, { { "form", 1 } }), false);
	ASSERT_TRUE(lock);
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 1u) << "held on the server";
	// Dropping the last reference is the unlock; no other call is needed. That is why exactly two
	// codes are recorded.
	lock = VRefPtr<VQzUserLock>();
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 0u) << "the last reference sends the unlock";
	EXPECT_EQ(fServer.fCodes, (std::vector<int32_t>{ kRequestDesignLock, kRequestDesignUnlock }));
}

TEST_F(DesignLocksClientTest, TwoClientsConflictAsOnTheServersTable)
{
	struct Case {
		const char* fWhat;
		Objects fHeld;
		Objects fAsked;
		bool fGranted;
	} cases[] = {
		{ "every form, then form 12", { { "form", 0 } }, { { "form", 12 } }, false },
		{ "form 12, then form 123", { { "form", 12 } }, { { "form", 123 } }, true },
		{ "every form, then the form list", { { "form", 0 } }, { { "form_list", 0 } }, true },
		{ "three objects, the third held", { { "method", 7 } }, { { "form", 3 }, { "form_list", 0 }, { "method", 7 } }, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VRefPtr<VQzUserLock> held(Lock(0, c.fHeld), false);
		ASSERT_TRUE(held);
		// Taken after the first client's lock, so an equal count later shows that the free objects
		// of a refused request, such as form 3 and the form list in the last row, were given back.
		size_t before = fServer.fLocks->CountLockedObjects();
		VRefPtr<VQzUserLock> asked(Lock(1, c.fAsked), false);
		EXPECT_EQ(bool(asked), c.fGranted);
		if (!c.fGranted) {
			EXPECT_EQ(fServer.fLocks->CountLockedObjects(), before) << "nothing of a refused request stays";
		}
		// Each client gives back its own lock over its own connection.
		asked = VRefPtr<VQzUserLock>();
		// sClient is still 1 from the second Lock while that lock is released, and must be 0
		// before the first one goes, or the server would look in the wrong client's set.
		sClient = 0;
		held = VRefPtr<VQzUserLock>();
	}
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 0u);

	// A conflict names the holder and its lock; a test locks nothing.
	sClient = 0;
	VRefPtr<VValueBag> first(Request({ { "form", 5 } }, "designer"));
	VUUID heldID;
	VQzUserLockManager* manager0 = fClients[0]->GetUserLockManager();
	// No lock object wraps this identifier, so nothing releases it by itself and it stays held to
	// the end of the test.
	ASSERT_TRUE(manager0->Lock(first.Get(), nullptr, heldID));
	sClient = 1;
	VQzUserLockManager* manager1 = fClients[1]->GetUserLockManager();
	VRefPtr<VValueBag> holder;
	VUUID id;
	// Form 0 stands for every form, so it meets the held form 5. On a refusal the identifier that
	// comes back is the holder's.
	EXPECT_FALSE(manager1->TestLock(Request({ { "form", 0 } }, "other").Get(), &holder, id));
	ASSERT_TRUE(holder);
	EXPECT_EQ(holder->GetStringOrDefault("task_name", VString()).ToUTF8(), "designer");
	EXPECT_EQ(id, heldID);
	EXPECT_TRUE(manager1->TestLock(Request({ { "form", 6 } }, "other").Get(), &holder, id));
	EXPECT_FALSE(holder) << "emptied by the request";
	EXPECT_FALSE(manager1->Unlock(heldID)) << "another client's lock";
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 1u);
}

TEST_F(DesignLocksClientTest, ADetachedClientsLocksAreReleased)
{
	VRefPtr<VQzUserLock> group(Lock(0, { { "form", 1 }, { "method", 2 } }), false);
	VRefPtr<VQzUserLock> single(Lock(0, { { "method_list", 0 } }), false);
	VRefPtr<VQzUserLock> others(Lock(1, { { "form", 9 } }), false);
	ASSERT_TRUE(group && single && others);
	// Client 0 holds two objects in one group and one alone, client 1 holds one: 2 + 1 + 1 = 4.
	// Detaching client 0 leaves 1, and the new request for two of the freed objects makes it 3.
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 4u);
	fServer.Detach(0);
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 1u) << "only the other client's lock stays";
	VRefPtr<VQzUserLock> again(Lock(1, { { "form", 1 }, { "method_list", 0 } }), false);
	EXPECT_TRUE(again);
	// The detached client's references go later: its unlocks are refused, nothing of client 1 is freed.
	group = VRefPtr<VQzUserLock>();
	single = VRefPtr<VQzUserLock>();
	// The old identifiers are in no client's set any more, so the late unlocks free nothing and
	// the count stays at 3.
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 3u);
}

TEST_F(DesignLocksClientTest, ALostConnectionFailsLocksAndFreesUnlocksWithoutRequests)
{
	VRefPtr<VQzUserLock> held(Lock(0, { { "form", 1 } }), false);
	ASSERT_TRUE(held);
	int requests = fServer.fRequests;
	fClients[0]->SetConnectionLost(true);
	EXPECT_EQ(Lock(0, { { "form", 2 } }), nullptr);
	VUUID id;
	VRefPtr<VValueBag> holder(new VValueBag, false);
	EXPECT_FALSE(fClients[0]->GetUserLockManager()->TestLock(Request({ { "form", 3 } }, "x").Get(), &holder, id));
	EXPECT_FALSE(holder);
	// Without a connection an unlock reports success although nothing is sent, so code that gives
	// locks back does not fail on the way out. Lock and TestLock do fail, and they empty a holder
	// bag passed in.
	EXPECT_TRUE(fClients[0]->GetUserLockManager()->Unlock(VUUID(true)));
	held = VRefPtr<VQzUserLock>();
	EXPECT_EQ(fServer.fRequests, requests) << "nothing was sent";
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 1u) << "the server frees it when the client detaches";
}

TEST_F(DesignLocksClientTest, AGrantedLockWaitsForTheServersMessages)
{
	VRefPtr<VQzUserLock> first(Lock(0, { { "form", 1 } }), false);
	ASSERT_TRUE(first);
	ASSERT_EQ(fStamps.fWaits.size(), 1u);
	// The first reply carries stamp 1, and that is the one waited for.
	EXPECT_EQ(fStamps.fWaits[0], std::make_pair(fServer.fStamp, kLockStampWait)) << "the reply's stamp, 3 s at most";

	// The messages do not come: the lock goes back and the request fails.
	fStamps.fArrived = fServer.fStamp;
	// fArrived is 1 now and this reply carries stamp 2, so the wait fails. The server had already
	// granted the lock, so the client must send an unlock, or form 2 would stay held by nobody.
	EXPECT_EQ(Lock(0, { { "form", 2 } }), nullptr);
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 1u);
	EXPECT_EQ(fServer.fCodes.back(), kRequestDesignUnlock);
	EXPECT_TRUE(fServer.fClients[0].size() == 1u);
	// A test does not wait.
	size_t waits = fStamps.fWaits.size();
	VUUID id;
	EXPECT_TRUE(fClients[0]->GetUserLockManager()->TestLock(Request({ { "form", 2 } }, "x").Get(), nullptr, id));
	EXPECT_EQ(fStamps.fWaits.size(), waits);
}

TEST_F(DesignLocksClientTest, FailedExchangesRefuseWithoutHolder)
{
	struct Case {
		const char* fWhat;
		sLONG fForcedStatus;
		bool fSendFails;
		bool fSwap;
		bool fGranted;
	} cases[] = {
		{ "granted, reply in the other byte order", 0, false, true, true },
		{ "a status other than 0 and -1", 5, false, false, false },
		{ "the send fails", 0, true, false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		// In the second row the server does grant the lock and only reports 5. The client must
		// treat any status it doesn't know as a refusal, without a holder and with an empty
		// identifier.
		fServer.fForcedStatus = c.fForcedStatus;
		fServer.fSendFails = c.fSendFails;
		fServer.fSwap = c.fSwap;
		sClient = 0;
		// The holder starts filled so that the check below proves the call emptied it, even when
		// the exchange failed.
		VRefPtr<VValueBag> holder(new VValueBag, false);
		VUUID id(true);
		bool granted = fClients[0]->GetUserLockManager()->Lock(Request({ { "form", 4 } }, "x").Get(), &holder, id);
		EXPECT_EQ(granted, c.fGranted);
		EXPECT_FALSE(holder);
		EXPECT_EQ(id.IsNullUUID(), !c.fGranted);
		if (granted) {
			EXPECT_TRUE(fClients[0]->GetUserLockManager()->Unlock(id));
		}
		fServer.fForcedStatus = 0;
		fServer.fSendFails = false;
		fServer.fSwap = false;
		// Frees what the forced status left held on the server. Without it form 4 would still be
		// locked in the next row.
		fServer.Detach(0);
	}
	EXPECT_EQ(fServer.fLocks->CountLockedObjects(), 0u);
}

} // namespace
