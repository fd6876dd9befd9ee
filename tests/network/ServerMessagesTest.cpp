/*
 * Checks server message boxes and the server's user manager in memory, without a connection or a
 * running server. The message tests write boxes to a stream and read them back, feed hand-made
 * bytes to the reader, and follow stamps through the orderer to the observer that a thread can
 * wait on. The user tests hand the manager its time as a number, in sixtieths of a second, so half
 * a minute passes at once. A user starts pending, is kept by a login or a process, or is orphaned
 * by a purge and leaves at a later detach; tasks registered by users are found again through the
 * manager.
 */
#include "network/client/ServerMessages.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// The key and value survive a round trip, so a test can tell by them which message it got back and
// at which place.
VServerMessage BagMessage(const char* inKey, sLONG inValue)
{
	VValueBag bag;
	bag.SetLong(inKey, inValue);
	return VServerMessage(bag);
}

// Writing changes the box: it loses its messages and its stamp goes up, so the box that comes
// back, not the one passed in, holds the old stamp and messages. Stream failures are only EXPECTed
// here, which is why callers assert the returned pointer before they use it.
std::unique_ptr<VServerMessageBox> RoundTrip(VServerMessageBox& ioBox)
{
	VPtrStream stream;
	EXPECT_EQ(stream.OpenWriting(), VE_OK);
	EXPECT_EQ(ioBox.WriteToStream(stream), VE_OK);
	EXPECT_EQ(stream.CloseWriting(), VE_OK);
	// Reads straight from the writer's data pointer and size, so the writing stream has to stay
	// alive until the box is made.
	VConstPtrStream reading(stream.GetDataPtr(), stream.GetDataSize());
	EXPECT_EQ(reading.OpenReading(), VE_OK);
	return VServerMessageBox::CreateFromStream(reading);
}

// Keeps the stamps in the order of execution and nothing of the boxes, which is enough to compare
// an order.
class VRecordingExecutor : public IServerMessageExecutor {
public:
	void ExecuteBox(const VServerMessageBox& inBox) override { fStamps.push_back(inBox.GetStamp()); }
	std::vector<uint32_t> fStamps;
};

} // namespace

TEST(ServerMessages, BoxesTravelAndAdvance)
{
	VServerMessageBox box;
	box.AddMessage(BagMessage("a", 1));
	// An empty message between two bags shows that it takes a place of its own: the bag with "c"
	// must still be found at index 2.
	box.AddMessage(VServerMessage());
	box.AddMessage(BagMessage("c", 3));
	std::unique_ptr<VServerMessageBox> read = RoundTrip(box);
	ASSERT_TRUE(read);
	// The copy carries the stamp from before the write, 0, while the written box has already moved
	// on to 1.
	EXPECT_EQ(read->GetStamp(), 0u);
	ASSERT_EQ(read->GetMessages().size(), 3u);
	sLONG value = 0;
	ASSERT_TRUE(read->GetMessages()[2].GetBag());
	EXPECT_TRUE(read->GetMessages()[2].GetBag()->GetLong("c", value));
	EXPECT_EQ(value, 3);
	EXPECT_EQ(read->GetMessages()[1].GetBag(), nullptr);
	// Written messages are gone from the box, so one box can be filled and sent again and again
	// without repeating itself.
	EXPECT_TRUE(box.GetMessages().empty());
	EXPECT_EQ(box.GetStamp(), 1u);

	// An empty box is its 8 bytes and still advances.
	VPtrStream stream;
	ASSERT_EQ(stream.OpenWriting(), VE_OK);
	ASSERT_EQ(box.WriteToStream(stream), VE_OK);
	ASSERT_EQ(stream.CloseWriting(), VE_OK);
	// Four bytes of stamp and four of count, the layout that the byte cases of the next test spell
	// out.
	EXPECT_EQ(stream.GetDataSize(), 8u);
	EXPECT_EQ(box.GetStamp(), 2u);
}

// A count that the bytes cannot hold is refused before anything is made for it; a message
// of an unknown tag ends the box's messages there.
TEST(ServerMessages, PeerBoxesBoundedByTheirBytes)
{
	// Each case begins with four bytes for stamp 1, then a count with its low byte first, then one
	// tag byte a message. The first count is 0x7FFFFFFF with no byte left behind it; the second
	// asks for 3 messages where 2 bytes remain. With a count of 2, '.' and '.' give two messages,
	// while '.' and 'r' give one and still a box. The last case ends before its count, so no box
	// is made.
	const struct {
		std::vector<uBYTE> fBytes;
		bool fBox;
		size_t fMessages;
	} cases[] = {
		{ { 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F }, false, 0 },
		{ { 1, 0, 0, 0, 3, 0, 0, 0, '.', '.' }, false, 0 },
		{ { 1, 0, 0, 0, 2, 0, 0, 0, '.', '.' }, true, 2 },
		{ { 1, 0, 0, 0, 2, 0, 0, 0, '.', 'r' }, true, 1 },
		{ { 1, 0, 0, 0 }, false, 0 },
	};
	for (const auto& test : cases) {
		VConstPtrStream stream(test.fBytes.data(), test.fBytes.size());
		ASSERT_EQ(stream.OpenReading(), VE_OK);
		std::unique_ptr<VServerMessageBox> box = VServerMessageBox::CreateFromStream(stream);
		EXPECT_EQ(bool(box), test.fBox) << test.fBytes.size();
		if (box) {
			EXPECT_EQ(box->GetMessages().size(), test.fMessages);
		}
	}
}

// A box's messages go to the context in order, bags to the kind's execution, actions to be
// applied; an empty one is skipped.
TEST(ServerMessages, ABoxsMessagesAreExecutedInOrderByWhatTheyHold)
{
	// Turns both kinds of call into text in one list, so a single comparison checks order and kind
	// together. A bag that lost its "n" would show up as "bag 0".
	struct Recorder : IServerMessageContext {
		void ExecuteServerMessage(VValueBag& ioBag) override { fSeen.push_back("bag " + std::to_string(ioBag.GetLongOrDefault("n", 0))); }
		void ApplyResourceAction(const VResourceAction&) override { fSeen.push_back("action"); }
		std::vector<std::string> fSeen;
	};
	VRefPtr<VResourceAction> action(new VResourceAction, false);
	VServerMessageBox box;
	box.AddMessage(BagMessage("n", 1));
	box.AddMessage(VServerMessage(*action));
	box.AddMessage(VServerMessage());
	box.AddMessage(BagMessage("n", 2));
	// The messages are executed from the box that was read, so the action too has to survive the
	// stream.
	std::unique_ptr<VServerMessageBox> read = RoundTrip(box);
	ASSERT_TRUE(read);
	Recorder recorder;
	read->ExecuteMessages(recorder);
	EXPECT_EQ(recorder.fSeen, (std::vector<std::string>{ "bag 1", "action", "bag 2" }));
}

// The first stamp received sets where the order begins, whether 0, 3, 5 or 9. After that a box
// runs only when its stamp is the next one, and the others wait. With 5, 7, 6 the box 5 runs at
// once, 7 is held, and 6 runs and releases 7. With 9, 11 the box 11 is still held at the end,
// since 10 did not come.
TEST(ServerMessages, ExecutedInStampOrder)
{
	const struct {
		std::vector<uint32_t> fReceived;
		std::vector<uint32_t> fExecuted;
		uint32_t fLastStamp;
	} cases[] = {
		{ { 5, 7, 6 }, { 5, 6, 7 }, 7 },
		{ { 0, 1, 2 }, { 0, 1, 2 }, 2 },
		{ { 3, 6, 5, 4 }, { 3, 4, 5, 6 }, 6 },
		{ { 9, 11 }, { 9 }, 9 },
	};
	for (const auto& test : cases) {
		VRecordingExecutor executor;
		VServerMessageBoxObserver observer;
		VServerMessageOrderer orderer(executor, observer);
		for (uint32_t stamp : test.fReceived)
			orderer.Receive(std::make_unique<VServerMessageBox>(stamp));
		EXPECT_EQ(executor.fStamps, test.fExecuted);
		// The observer follows what was executed, not what was received: after 9 and 11 it stands
		// at 9.
		EXPECT_EQ(observer.GetExecutedStamp(), test.fLastStamp);
	}
}

// A stamp at or below the executed one counts as reached even with a timeout of 0. A later one
// blocks the caller until it is executed or the time is up.
TEST(ServerMessages, WaitForStamp)
{
	VServerMessageBoxObserver observer;
	observer.SetExecutedStamp(7);
	const struct {
		uint32_t fStamp;
		sLONG fTimeout;
		bool fReached;
	} cases[] = {
		{ 5, 0, true },
		{ 7, 0, true },
		{ 9, 100, false },
	};
	for (const auto& test : cases) {
		auto start = std::chrono::steady_clock::now();
		EXPECT_EQ(observer.WaitForStamp(test.fStamp, test.fTimeout), test.fReached) << test.fStamp;
		if (!test.fReached) {
			// The wait was given 100 ms; asking for 90 leaves room for coarse timers and still
			// shows that it did not return at once.
			EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
		}
	}
	EXPECT_EQ(observer.GetWaiterCount(), 1u) << "the event of 9 stays until a stamp reaches it";
	// Either order of the two threads passes: if 9 is set before the wait begins, the wait finds
	// it reached, otherwise it is woken. The 5000 ms are only an upper limit. The thread uses the
	// observer by reference, so it is joined before the test goes on.
	std::thread later([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		observer.SetExecutedStamp(9);
	});
	EXPECT_TRUE(observer.WaitForStamp(9, 5000));
	later.join();
	// Reaching 9 clears the event left by the wait that timed out as well as the one of this wait.
	EXPECT_EQ(observer.GetWaiterCount(), 0u);
}

// Leaving takes two steps: the purge orphans users that waited too long and returns how many, and
// the detach takes them off the list. Until the detach they still count.
TEST(ServerUsers, PendingUsersCappedAndDropped)
{
	VQzServerUserManager users;
	const uLONG start = 1000;
	// Each user gets a fresh client UUID, because a second user of the same client would be
	// refused for that reason and not for the cap.
	for (size_t i = 0; i < kMaxPendingUsers; ++i)
		ASSERT_TRUE(users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", start)) << i;
	EXPECT_FALSE(users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", start)) << "past the cap";

	// 29 seconds: all stay; 31 seconds: the pending ones go, the one with a session stays.
	EXPECT_EQ(users.PurgePendingUsers(start + 29 * 60), 0u);
	// 29 * 60 is 1740 and 31 * 60 is 1860, on either side of the 30 second limit at 1800.
	EXPECT_EQ(users.PurgePendingUsers(start + 31 * 60), kMaxPendingUsers);
	EXPECT_EQ(users.GetCount(), kMaxPendingUsers) << "orphaned, they leave at the next detach";
	EXPECT_EQ(users.DetachPendingUsers(), kMaxPendingUsers);
	VRefPtr<VQzServerUser> kept = users.AddServerUser(VUUID::Generate(), "peer", "127.0.0.1", "m", start + 31 * 60);
	ASSERT_TRUE(kept);
	// The session ends the pending state, so a purge 89 seconds after the user came finds nothing
	// to orphan.
	kept->OpenSession("ann", 1, "P1");
	EXPECT_EQ(users.PurgePendingUsers(start + 120 * 60), 0u);
	EXPECT_EQ(users.DetachPendingUsers(), 0u);
	EXPECT_EQ(users.GetCount(), 1u);
}

// The search leaves out the user passed to it, so each of two users with the same ID finds the
// other. IDs such as "LocalClient-1" and the empty ID match nobody, even when two users share
// them.
TEST(ServerUsers, PersistentPeerIDsFindTheOtherUser)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerUser> first = users.AddServerUser(VUUID::Generate(), "P-1", "127.0.0.1", "m", 0);
	VRefPtr<VQzServerUser> second = users.AddServerUser(VUUID::Generate(), "P-1", "127.0.0.1", "m", 0);
	VRefPtr<VQzServerUser> local = users.AddServerUser(VUUID::Generate(), "LocalClient-1", "127.0.0.1", "m", 0);
	VRefPtr<VQzServerUser> otherLocal = users.AddServerUser(VUUID::Generate(), "LocalClient-1", "127.0.0.1", "m", 0);
	EXPECT_EQ(users.FindUserByPeerId("P-1", second.Get()).Get(), first.Get());
	EXPECT_EQ(users.FindUserByPeerId("P-1", first.Get()).Get(), second.Get());
	EXPECT_FALSE(users.FindUserByPeerId("LocalClient-1", local.Get()));
	EXPECT_FALSE(users.FindUserByPeerId("", nullptr));
	first->ShutDown();
	EXPECT_FALSE(users.FindUserByPeerId("P-1", second.Get())) << "a user shut down is no collision";
	EXPECT_EQ(users.FindUserByContext(second->GetClientUUID()).Get(), second.Get());
}

TEST(ServerUsers, SessionsJSONShapes)
{
	VQzServerUserManager users;
	nlohmann::json none = nlohmann::json::parse(users.GetSessionsJSON());
	EXPECT_EQ(none["count"], 0);
	EXPECT_TRUE(none["users"].is_array());
	EXPECT_TRUE(none["users"].empty());

	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID::Generate(), "peer-a", "127.0.0.1", "desk", 0);
	VRefPtr<VQzServerUser> waiting = users.AddServerUser(VUUID::Generate(), "", "127.0.0.2", "lap", 0);
	// Only ann logs in, so "count" is 2 and "pending" is 1. The user without a login is listed
	// too, with an empty name.
	ann->OpenSession("ann", 2, "P1");
	nlohmann::json two = nlohmann::json::parse(users.GetSessionsJSON());
	EXPECT_EQ(two["count"], 2);
	EXPECT_EQ(two["pending"], 1);
	ASSERT_EQ(two["users"].size(), 2u);
	const nlohmann::json& first = two["users"][0];
	EXPECT_EQ(first["name"], "ann");
	EXPECT_EQ(first["state"], "session");
	EXPECT_EQ(first["peer_ip"], "127.0.0.1");
	EXPECT_EQ(first["persistent_peer_id"], "peer-a");
	EXPECT_EQ(first["tasks"], nlohmann::json::array({ "P1" }));
	// 32 characters are the 16 bytes of a UUID in hexadecimal without hyphens.
	EXPECT_EQ(first["uuid"].get<std::string>().size(), 32u);
	EXPECT_EQ(two["users"][1]["state"], "pending");
	EXPECT_EQ(two["users"][1]["name"], "");
	// Remove takes the user off the list at once, with no orphaning and no detach to wait for.
	users.Remove(*ann);
	EXPECT_EQ(nlohmann::json::parse(users.GetSessionsJSON())["count"], 1);
}

// The method processes' special user is made once, numbered among the users but counted,
// found and purged as none of the clients' users, and listed apart.
TEST(ServerUsers, SpecialUserMadeOnceAndApart)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	// Made between ann and bob on purpose: ann has number 1, the special user takes 2, and bob
	// gets 3.
	VQzServerUser* special = users.GetSpecialUser(kMethodProcessesContext, 218, 1);
	ASSERT_TRUE(special);
	EXPECT_EQ(users.GetSpecialUser(kMethodProcessesContext, 218, 1), special);
	EXPECT_EQ(special->GetClientContext(), kMethodProcessesContext);
	EXPECT_FALSE(special->GetUserName().empty());
	EXPECT_EQ(special->GetState(), VQzServerUser::EState::kSession);
	VRefPtr<VQzServerUser> bob = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	EXPECT_EQ(ann->GetServerNumber(), 1);
	EXPECT_EQ(bob->GetServerNumber(), 3) << "the special user took a number of its own";
	EXPECT_EQ(users.GetNextUserId(), 3);
	EXPECT_EQ(users.GetCount(), 2u);
	EXPECT_FALSE(users.FindUserByContext(special->GetClientUUID()));
	// Both clients' users were added at time 0 and 1861 is past the limit of 1800, so a result of
	// 2 shows that the special user was passed over.
	EXPECT_EQ(users.PurgePendingUsers(31 * 60 + 1), 2u);
	EXPECT_EQ(users.DetachPendingUsers(), 2u);
	EXPECT_EQ(users.GetSpecialUser(kMethodProcessesContext, 218, 1), special) << "never purged";

	nlohmann::json listed = nlohmann::json::parse(users.GetSessionsJSON());
	EXPECT_EQ(listed["count"], 0);
	ASSERT_EQ(listed["special_users"].size(), 1u);
	EXPECT_EQ(listed["special_users"][0]["context"], kMethodProcessesContext);
	EXPECT_EQ(listed["special_users"][0]["name"], special->GetUserName());
	EXPECT_TRUE(listed["special_users"][0]["language_processes"].is_array());
}

namespace {

// The task is not started; the registry tests need it only as an object to register and look up.
VRefPtr<VTask> MakeIdleTask()
{
	return VRefPtr<VTask>(new VTask(0, eTaskStylePreemptive, [](VTask*) { return 0; }), false);
}

} // namespace

// A client process's two tasks lead to each other, to their process and to their user; each
// task detached leaves the maps, and the last one leaves the user without processes.
TEST(ServerUsers, TaskRegistryPairsAProcesssTasksAndFindsTheirUser)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	VRefPtr<VQzServerUser> bob = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	VRefPtr<VTask> language = MakeIdleTask();
	VRefPtr<VTask> engine = MakeIdleTask();
	VRefPtr<VTask> other = MakeIdleTask();
	const VUUID process = VUUID::Generate();

	// The flag tells a process's two tasks apart: false for the first, true for its twin.
	// FindProcessTask takes the same flag to choose between them.
	ann->RegisterTask(process, language.Get(), false, 7, "Client ann 7");
	EXPECT_FALSE(users.GetPairedTask(language.Get())) << "a process with one task has no pair";
	ann->RegisterTask(process, engine.Get(), true, 8, "Client ann twin");
	bob->AttachProcess(other.Get(), 9, "Bob's method");

	EXPECT_EQ(users.GetPairedTask(language.Get()), engine.Get());
	EXPECT_EQ(users.FindTwinTask(engine.Get()), language.Get());
	EXPECT_EQ(users.FindProcessTask(process, false), language.Get());
	EXPECT_EQ(users.FindProcessTask(process, true), engine.Get());
	EXPECT_EQ(users.FindServerUserOfTask(engine.Get()).Get(), ann.Get());
	EXPECT_EQ(users.FindUserByTask(other.Get()).Get(), bob.Get());
	EXPECT_EQ(users.FindUserByProcessUUID(process).Get(), ann.Get());
	EXPECT_FALSE(users.FindUserByProcessUUID(VUUID::Generate()));
	// Infos are counted by process but language processes are listed by task, so ann has one info
	// and two entries.
	EXPECT_EQ(ann->GetTaskInfoCount(), 1u) << "two tasks, one process";
	EXPECT_EQ(bob->GetMainTask(), other.Get());
	using Processes = std::vector<std::pair<sLONG, std::string>>;
	EXPECT_EQ(ann->GetLanguageProcesses(), (Processes{ { 7, "Client ann 7" }, { 8, "Client ann twin" } }));
	EXPECT_EQ(bob->GetLanguageProcesses(), (Processes{ { 9, "Bob's method" } }));

	nlohmann::json listed = nlohmann::json::parse(users.GetSessionsJSON());
	ASSERT_EQ(listed["users"].size(), 2u);
	EXPECT_EQ(listed["users"][0]["language_processes"].size(), 2u);
	EXPECT_EQ(listed["users"][1]["language_processes"][0]["number"], 9);

	// Detaching one task breaks the pair in both directions, yet the process UUID stays known
	// through the other task.
	ann->UnregisterTask(language.Get());
	EXPECT_FALSE(users.FindUserByTask(language.Get()));
	EXPECT_FALSE(users.GetPairedTask(engine.Get()));
	EXPECT_EQ(users.FindProcessTask(process, true), engine.Get()) << "the process lives on with its second task";
	bob->UnregisterTask(engine.Get());
	EXPECT_TRUE(users.FindUserByTask(engine.Get())) << "another user cannot unregister ann's task";
	// The last task takes the process info with it and orphans ann, who has no login. Bob still
	// has a task, so the detach that follows removes one user.
	ann->UnregisterTask(engine.Get());
	EXPECT_FALSE(users.FindTaskInfoByUUID(process));
	EXPECT_EQ(ann->GetTaskInfoCount(), 0u);
	EXPECT_TRUE(ann->GetLanguageProcesses().empty());
	EXPECT_EQ(users.GetCount(), 2u) << "an orphaned user stays until the next detach";
	EXPECT_EQ(users.GetDetachListCount(), 1u);
	EXPECT_EQ(users.DetachPendingUsers(), 1u);
	// The test's own reference keeps ann's object alive after the detach, so its UUID can still be
	// asked for.
	EXPECT_FALSE(users.FindUserByUUID(ann->GetUUID()));
	EXPECT_TRUE(users.FindUserByUUID(bob->GetUUID()));
}

// A task registered again, for another process, leaves the first one's info; one that ended
// without unregistering leaves the registry when the user's processes are listed.
TEST(ServerUsers, TaskRegistryReplacesAndForgetsEndedTasks)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	VRefPtr<VQzServerUser> bob = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	VRefPtr<VTask> task = MakeIdleTask();
	const VUUID first = VUUID::Generate();
	const VUUID second = VUUID::Generate();
	ann->RegisterTask(first, task.Get(), false, 3, "p");
	// A task belongs to one process at a time: registering it through bob takes it away from ann,
	// whose process then has no task left.
	bob->RegisterTask(second, task.Get(), false, 3, "p");
	EXPECT_EQ(users.FindUserByTask(task.Get()).Get(), bob.Get());
	EXPECT_FALSE(users.FindTaskInfoByUUID(first)) << "the process without a task left the process map";
	EXPECT_EQ(ann->GetTaskInfoCount(), 0u);

	VRefPtr<VTask> ended(new VTask(0, eTaskStylePreemptive, [](VTask*) { return 0; }), false);
	ASSERT_TRUE(ended->Run());
	// The task must be dead before it is attached, so that the registry holds one that nobody will
	// unregister.
	ASSERT_TRUE(ended->WaitForDeath(5000));
	ann->AttachProcess(ended.Get(), 4, "done");
	// Listing the processes is what drops the ended task, so this call has to come before the
	// search below.
	EXPECT_TRUE(ann->GetLanguageProcesses().empty());
	EXPECT_FALSE(users.FindUserByTask(ended.Get()));
}

// The monitor asks for the users that came since the last one it saw, and counts departures.
TEST(ServerUsers, UserUUIDsSinceANumberAndTheDetachCount)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	VRefPtr<VQzServerUser> bob = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	const sLONG seen = users.GetLastUserID();
	VRefPtr<VQzServerUser> cid = users.AddServerUser(VUUID::Generate(), "", "127.0.0.1", "m", 0);
	// The vector starts with a stray UUID to show that the call replaces its content instead of
	// adding to it.
	std::vector<VUUID> uuids{ VUUID::Generate() };
	users.GetUserUUIDsSince(0, uuids);
	EXPECT_EQ(uuids, (std::vector<VUUID>{ ann->GetUUID(), bob->GetUUID(), cid->GetUUID() }));
	// The last number seen is bob's, 2, and only users with a higher number are returned, so cid
	// alone remains.
	users.CollectUserUUIDs(uuids, seen);
	EXPECT_EQ(uuids, (std::vector<VUUID>{ cid->GetUUID() }));
	EXPECT_EQ(users.GetDetachCount(), 0);
	users.Remove(*bob);
	users.Remove(*bob);
	EXPECT_EQ(users.GetDetachCount(), 1) << "a user not in the list is not counted";
	EXPECT_EQ(users.PurgePendingUsers(31 * 60 + 1), 2u);
	EXPECT_EQ(users.GetDetachCount(), 1) << "orphaned, not yet detached";
	EXPECT_EQ(users.DetachPendingUsers(), 2u);
	// Bob's removal gave 1, and detaching the orphans ann and cid adds 2.
	EXPECT_EQ(users.GetDetachCount(), 3);
}

// A new user waits in the pending users for its first process or its login; past 30 seconds
// it is orphaned, and the orphans leave together at the next detach, each with the server's
// detach work done once. A client context has one user: a second one waits for an orphan of
// the same context to leave, and is refused while the first one stays.
TEST(ServerUsers, PendingAndDetachLists)
{
	VQzServerUserManager users;
	std::vector<std::string> detached;
	// Records each detach by peer ID, which here holds the case's label, so the list shows who
	// left, in which order and how often.
	users.SetDetachWork([&](VQzServerUser& inUser) { detached.push_back(inUser.GetPersistentPeerID()); });
	const uLONG start = 6000;
	VRefPtr<VTask> task = MakeIdleTask();
	const struct {
		const char* fPeer;
		uLONG fProcessAfter; // seconds, 0 for none
		bool fLogsIn;
		bool fStays;
	} cases[] = {
		{ "process at 25 s", 25, false, true },
		{ "login at 20 s", 0, true, true },
		{ "nothing", 0, false, false },
		{ "process at 31 s", 31, false, false },
	};
	std::vector<VRefPtr<VQzServerUser>> made;
	for (const auto& test : cases)
		made.push_back(users.AddServerUser(VUUID::Generate(), test.fPeer, "127.0.0.1", "m", start));
	EXPECT_EQ(users.GetPendingCount(), 4u);
	EXPECT_EQ(made[2]->GetServerNumber(), 3);
	// Each turn is one second, 60 units of time, and purges before it registers. The process at 25
	// s therefore arrives in time, while the one at 31 s finds its user already purged and does
	// not bring it back.
	for (uLONG second = 1; second <= 32; ++second) {
		// The loop's turn, then what came meanwhile.
		(void)users.PurgePendingUsers(start + second * 60);
		(void)users.DetachPendingUsers();
		for (size_t i = 0; i < made.size(); ++i) {
			// The first user's task is held outside the loop because that user must keep its
			// process to the end. The last user's task is a temporary whose reference ends with
			// the statement.
			if (cases[i].fProcessAfter == second)
				made[i]->RegisterTask(VUUID::Generate(), i == 0 ? task.Get() : MakeIdleTask().Get(), false, sLONG(i), "p");
			if (cases[i].fLogsIn && second == 20)
				made[i]->OpenSession("ann", 1, "P");
		}
	}
	for (size_t i = 0; i < made.size(); ++i)
		EXPECT_EQ(bool(users.FindUserByUUID(made[i]->GetUUID())), cases[i].fStays) << cases[i].fPeer;
	EXPECT_EQ(detached, (std::vector<std::string>{ "nothing", "process at 31 s" }));
	EXPECT_EQ(users.GetPendingCount(), 0u);

	// Orphaned twice, detached once; a user not in the list is left alone.
	users.OrphanUser(*made[1]);
	// The second call must not add another entry, or the detach work would run twice for the same
	// user.
	users.OrphanUser(*made[1]);
	EXPECT_EQ(users.GetDetachListCount(), 1u);
	EXPECT_EQ(users.DetachPendingUsers(), 1u);
	users.DetachUser(*made[1]);
	// Two users left during the loop and one just now; the extra DetachUser call on a user already
	// gone ran no work.
	EXPECT_EQ(detached.size(), 3u);
	EXPECT_EQ(users.GetDetachCount(), 3);
	users.OrphanUser(*users.GetMethodProcessUser());
	EXPECT_EQ(users.GetDetachListCount(), 0u) << "a special user is never orphaned";

	// One user a client context: refused while the first stays, after one wait.
	const VUUID client = VUUID::Generate();
	VRefPtr<VQzServerUser> first = users.AddServerUser(client, "first", "127.0.0.1", "m", start);
	ASSERT_TRUE(first);
	int16_t error = 0;
	auto before = std::chrono::steady_clock::now();
	EXPECT_FALSE(users.AddServerUser(client, "second", "127.0.0.1", "m", start, &error));
	// The refusal is not immediate: the manager first gives an earlier user of that client at
	// least 100 ms to leave.
	EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
	EXPECT_EQ(error, kReplyUserExists);
	// An orphan of it is detached first, and the second one comes.
	users.OrphanUser(*first);
	// No detach is called in between: adding the user makes the orphan leave by itself. The error
	// still holds kReplyUserExists from the refusal, so the 0 below shows that a success resets
	// it.
	VRefPtr<VQzServerUser> second = users.AddServerUser(client, "second", "127.0.0.1", "m", start, &error);
	ASSERT_TRUE(second);
	EXPECT_EQ(error, 0);
	EXPECT_FALSE(users.FindUserByUUID(first->GetUUID()));
	EXPECT_EQ(users.FindUserByContext(client).Get(), second.Get());
}
