// The manager's chain of containers, reference numbers, handle owners, purging and the
// listeners told through their processes.

#include "ResourceTestSupport.h"

#include "platform/base/VTaskMgr.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace ulmo;
using namespace restest;

namespace {

constexpr ResType kTest = Type("TEST");

// A container that only answers purges, with a fixed amount each time, and records the
// levels it was asked at.
class PurgeCounter : public CPseudoResContainer {
public:
	// Passing the manager on to the base class puts the counter in that manager's chain, which is
	// how a purge of the manager reaches it.
	PurgeCounter(CPseudoResManager* inManager, sLONG inAnswer)
		: CPseudoResContainer(nullptr, false, inManager)
		, fAnswer(inAnswer)
	{}
	sLONG PurgeResources(sLONG inWanted, sLONG inLevel) override
	{
		fCalls.push_back({ inWanted, inLevel });
		return fAnswer;
	}
	const sLONG fAnswer;
	std::vector<std::pair<sLONG, sLONG>> fCalls;
};

class ChainStores : public Stores {
public:
	// A store holding one resource (kTest, inID) with the bytes, current on top.
	CPseudoResDBQz* OpenWith(const std::string& inName, sLONG inID, const std::string& inBytes)
	{
		// Checked with EXPECT because gtest's ASSERT macros need a function returning void. A
		// failed open therefore comes back as null, and the callers assert on the pointer.
		CPseudoResDBQz* store = MakeAndOpen(inName);
		EXPECT_NE(store, nullptr);
		if (store) {
			EXPECT_EQ(Add(store, kTest, inID, inBytes), 0);
		}
		return store;
	}
};

struct ChainCase {
	const char* fName;
	// Each case is a void lambda, so a failed ASSERT leaves only that case and the loop goes on to
	// the next.
	std::function<void(ChainStores& inTest, CPseudoResManager& inManager)> fRun;
};

TEST(ChainTest, ChainEdgeCases)
{
	const ChainCase cases[] = {
		{ "an empty chain finds nothing and has no current container",
			[](ChainStores&, CPseudoResManager& inManager) {
				int16_t err = 0;
				EXPECT_EQ(inManager.GetPseudoResource(kTest, 1, &err), nullptr);
				EXPECT_EQ(err, kPseudoResNotFound);
				// With no container at all the size is -1. A database container that lacks the
				// resource answers 0, as the next case shows.
				EXPECT_EQ(inManager.GetResourceSize(kTest, 1), -1);
				EXPECT_EQ(inManager.AddResourceToCurrent(nullptr, kTest, 1, false), kPseudoResNoCurrent);
				EXPECT_EQ(inManager.GetUniqueIDInCurrent(kTest, &err), 0);
				EXPECT_EQ(err, kPseudoResNoContainer);
				// Starts with text in it, to show that a failed lookup empties the name and does
				// not leave the old one.
				VString name("stale");
				EXPECT_EQ(inManager.GetResourceName(kTest, 1, name), kPseudoResNotFound);
				EXPECT_TRUE(name.IsEmpty());
			} },
		{ "lookups start at the current container, A or B",
			[](ChainStores& inTest, CPseudoResManager& inManager) {
				// A is opened first and B after it, so the chain runs from B down to A. Both hold
				// ID 1, so the bytes returned tell which container answered.
				CPseudoResDBQz* a = inTest.OpenWith("A.QzB", 1, "from A");
				CPseudoResDBQz* b = inTest.OpenWith("B.QzB", 2, "from B");
				ASSERT_TRUE(a && b);
				ASSERT_EQ(Stores::Add(b, kTest, 1, "B's one"), 0);
				EXPECT_EQ(inManager.GetCurrentContainer(), b);
				EXPECT_EQ(Bytes(inManager.GetPseudoResource(kTest, 1)), "B's one");
				EXPECT_EQ(inManager.FindContainerOfResource(kTest, 2), b);
				// The search goes from the current container towards those opened earlier.
				// Starting at A it never meets B, so ID 2 is not found although B is still open.
				inManager.SetCurrentContainer(a);
				EXPECT_EQ(Bytes(inManager.GetPseudoResource(kTest, 1)), "from A");
				EXPECT_EQ(inManager.GetPseudoResource(kTest, 2), nullptr) << "B was opened after A";
				EXPECT_EQ(inManager.GetResourceSize(kTest, 2), 0) << "a database container answers 0 for a missing resource";
				inManager.SetCurrentContainer(b);
				EXPECT_EQ(Bytes(inManager.GetPseudoResource(kTest, 2)), "from B");
				EXPECT_EQ(inManager.GetResourceSize(kTest, 2), 6);
				sLONG stamp = 0;
				EXPECT_EQ(inManager.GetResourceStamp(kTest, 2, &stamp), 0);
				EXPECT_EQ(stamp, 1);
				// No container has ID 9, so the manager itself answers, and the stamp left at 1 by
				// the call before is reset to 0.
				EXPECT_EQ(inManager.GetResourceStamp(kTest, 9, &stamp), uint16_t(kPseudoResNoContainer));
				EXPECT_EQ(stamp, 0);
			} },
		{ "a null current container makes every lookup fail",
			[](ChainStores& inTest, CPseudoResManager& inManager) {
				CPseudoResDBQz* a = inTest.OpenWith("A.QzB", 1, "from A");
				ASSERT_TRUE(a);
				// This only takes away the starting point of the search. The store stays open, and
				// making it current again below brings its resource back.
				inManager.SetCurrentContainer(nullptr);
				EXPECT_EQ(inManager.GetPseudoResource(kTest, 1), nullptr);
				EXPECT_EQ(inManager.FindContainerOfResource(kTest, 1), nullptr);
				EXPECT_EQ(inManager.CountResourcesInCurrent(kTest), 0);
				inManager.SetCurrentContainer(a);
				EXPECT_NE(inManager.GetPseudoResource(kTest, 1), nullptr);
			} },
		{ "removing the current container without a next makes the one above current",
			[](ChainStores& inTest, CPseudoResManager& inManager) {
				CPseudoResDBQz* a = inTest.OpenWith("A.QzB", 1, "from A");
				CPseudoResDBQz* b = inTest.OpenWith("B.QzB", 2, "from B");
				ASSERT_TRUE(a && b);
				// A is base, current and last in the chain at once, so closing it touches all
				// three roles: current passes up to B, base becomes null and B has nothing after
				// it.
				inManager.SetBaseContainer(a);
				EXPECT_EQ(a->GetRole(), kRoleBaseContainer);
				inManager.SetCurrentContainer(a);
				a->CloseAndDelete(true);
				EXPECT_EQ(inManager.GetCurrentContainer(), b);
				EXPECT_EQ(inManager.GetBaseContainer(), nullptr);
				EXPECT_EQ(inManager.GetTopContainer(), b);
				EXPECT_EQ(b->GetNext(), nullptr);
			} },
		{ "reference numbers are reused and looked up in range only",
			[](ChainStores& inTest, CPseudoResManager& inManager) {
				CPseudoResDBQz* a = inTest.OpenWith("A.QzB", 1, "from A");
				ASSERT_TRUE(a);
				// Kept in a local because the container is gone after CloseAndDelete, while its
				// number must still be looked up.
				int16_t number = a->GetRefNum();
				ASSERT_GT(number, 0);
				EXPECT_EQ(GetResourceContainer(number), a);
				EXPECT_TRUE(inManager.IsContainerOpen(a));
				a->CloseAndDelete(true);
				EXPECT_EQ(GetResourceContainer(number), nullptr);
				// Closing gave the number back, so the store opened next receives the same one. A
				// stored number may thus later name a different container.
				CPseudoResDBQz* again = inTest.Open("A.QzB");
				ASSERT_TRUE(again);
				EXPECT_EQ(again->GetRefNum(), number);
				// Zero and negative values are never valid numbers, and 32767 is the highest
				// possible one, not in use here. All three must give null.
				EXPECT_EQ(GetResourceContainer(0), nullptr);
				EXPECT_EQ(GetResourceContainer(-1), nullptr);
				EXPECT_EQ(GetResourceContainer(32767), nullptr);
			} },
		{ "a handle no container owns answers '!!!!' and -10000",
			[](ChainStores& inTest, CPseudoResManager& inManager) {
				CPseudoResDBQz* a = inTest.OpenWith("A.QzB", 1, "from A");
				ASSERT_TRUE(a);
				// Made by the test and in no container, so the test disposes of it at the end. The
				// handle fetched below belongs to the store and is not disposed of here.
				MemHandle stranger = NewMemHandle(4);
				ResType type = 0;
				sLONG id = 0;
				EXPECT_FALSE(inManager.GetResourceInfo(stranger, &id, &type));
				EXPECT_EQ(type, kResTypeNoOwner);
				EXPECT_EQ(id, kResNoID);
				EXPECT_FALSE(inManager.LockResource(stranger));
				EXPECT_EQ(inManager.WriteResource(stranger), uint16_t(kPseudoResNoContainer));
				EXPECT_EQ(inManager.WriteResource(nullptr), uint16_t(kPseudoResNoContainer));
				EXPECT_EQ(inManager.GetHandleContainer(stranger), nullptr);
				MemHandle owned = inManager.GetPseudoResource(kTest, 1);
				EXPECT_EQ(inManager.GetHandleContainer(owned), a);
				EXPECT_TRUE(inManager.GetResourceInfo(owned, &id, &type));
				EXPECT_EQ(type, kTest);
				EXPECT_EQ(id, 1);
				(void)DisposeMemHandle(stranger);
			} },
		{ "purging 100 asks 400 bytes, level by level while less was freed",
			[](ChainStores&, CPseudoResManager& inManager) {
				auto small = std::make_unique<PurgeCounter>(&inManager, 150);
				// The goal is 4 * 100 = 400. Level 1 frees 150 and leaves 250, level 2 frees 150
				// and leaves 100, and level 32000 frees another 150. The answer is the sum really
				// freed, 450, not the goal.
				EXPECT_EQ(inManager.PurgeResources(100), 450);
				ASSERT_EQ(small->fCalls.size(), 3u);
				EXPECT_EQ(small->fCalls[0], std::make_pair(sLONG(400), sLONG(1)));
				EXPECT_EQ(small->fCalls[1], std::make_pair(sLONG(250), sLONG(2)));
				EXPECT_EQ(small->fCalls[2], std::make_pair(sLONG(100), sLONG(32000)));
				auto big = std::make_unique<PurgeCounter>(&inManager, 500);
				// Drops the three calls of the first purge, so the count below covers the second
				// one only.
				small->fCalls.clear();
				// Both containers are asked at level 1 and free 150 + 500 = 650. That covers the
				// goal of 400, so levels 2 and 32000 are not tried.
				EXPECT_EQ(inManager.PurgeResources(100), 650);
				EXPECT_EQ(small->fCalls.size(), 1u) << "level 1 freed enough";
				EXPECT_EQ(big->fCalls.size(), 1u);
			} },
		{ "renaming through the chain loads the resource first",
			[](ChainStores& inTest, CPseudoResManager& inManager) {
				CPseudoResDBQz* a = inTest.OpenWith("A.QzB", 1, "from A");
				ASSERT_TRUE(a);
				EXPECT_EQ(inManager.SetResourceName(kTest, 1, VString("Named")), 0);
				EXPECT_EQ(inManager.SetResourceName(kTest, 2, VString("Nobody")), kPseudoResNotFound);
				EXPECT_EQ(inManager.GetResourceIDByName(kTest, VString("Named")), 1);
				// A Pascal string: the first byte is the length, 5, and no zero byte ends it.
				uBYTE pascal[] = { 5, 'N', 'a', 'm', 'e', 'd' };
				EXPECT_EQ(inManager.GetResourceIDByPascalName(kTest, pascal), 1);
				EXPECT_EQ(inManager.RemoveResource(kTest, 1), 0);
				EXPECT_EQ(inManager.RemoveResource(kTest, 1), kPseudoResNotFound);
			} },
	};
	for (const ChainCase& testCase : cases) {
		SCOPED_TRACE(testCase.fName);
		// New stores and a new manager for each case, so no open container or current setting
		// carries over.
		ChainStores stores;
		testCase.fRun(stores, stores.fManager);
	}
}

TEST(ContainerRefNumTest, The32768thContainerGetsNoNumber)
{
	std::vector<std::unique_ptr<CPseudoResContainer>> containers;
	while (true) {
		// Containers without a manager are numbered too, and all are kept alive in the vector so
		// that no number returns to the pool while it is being used up.
		containers.push_back(std::make_unique<CPseudoResContainer>(nullptr, false, nullptr));
		if (containers.back()->GetRefNum() == 0)
			break;
		// Keeps the loop from running for ever if 0 is never answered. Numbers 1 to 32767 go to at
		// most 32767 containers, so the 32768th must break out above.
		ASSERT_LE(containers.size(), 32768u);
	}
	EXPECT_EQ(containers[containers.size() - 2]->GetRefNum(), 32767);
	EXPECT_EQ(GetResourceContainer(32767), containers[containers.size() - 2].get());
	// Destroys the sixth container and frees its number. The last one, which got 0, stays in the
	// vector and does not take it, so the next container made can.
	containers.erase(containers.begin() + 5);
	auto reused = std::make_unique<CPseudoResContainer>(nullptr, false, nullptr);
	EXPECT_GT(reused->GetRefNum(), 0) << "a freed number is taken again";
}

TEST(ContainerBaseTest, CompanionsCloseFirstAndCopiesReportDamage)
{
	CPseudoResManager manager;
	// Plain pointers, since CloseAndDelete ends the life of these containers; a smart pointer
	// would delete them a second time.
	auto* first = new CPseudoResContainer(nullptr, false, &manager);
	auto* second = new CPseudoResContainer(nullptr, false, &manager);
	auto* third = new CPseudoResContainer(nullptr, false, &manager);
	first->SetCompanion(second);
	second->SetCompanion(third);
	// Set on the first only: the flag must travel along the companions, through the second to the
	// third.
	first->SetSharedFlag(true);
	EXPECT_TRUE(third->IsShared());
	EXPECT_TRUE(manager.IsContainerOpen(third));
	// Closes all three through the companion links. From here on the pointers serve only as values
	// to look up and must not be followed.
	first->CloseAndDelete(true);
	EXPECT_FALSE(manager.IsContainerOpen(first));
	EXPECT_FALSE(manager.IsContainerOpen(second));
	EXPECT_FALSE(manager.IsContainerOpen(third));

	CPseudoResContainer defaults(nullptr, false, nullptr);
	// Any value but 0 would do; it shows that the base class clears the stamp even when it fails.
	sLONG stamp = 7;
	EXPECT_EQ(defaults.GetResourceStamp(kTest, 1, &stamp), kPseudoResFailed);
	EXPECT_EQ(stamp, 0);
	char bytes[] = "ab";
	// With false there is nothing to swap and the call succeeds. With true it needs a swapper, and
	// the refusal must leave the bytes as they were.
	EXPECT_TRUE(defaults.SwapAfterRead(false, kTest, 2, bytes));
	EXPECT_FALSE(defaults.SwapAfterRead(true, kTest, 2, bytes)) << "no swapper: refused";
	EXPECT_STREQ(bytes, "ab");
}

// A source whose third resource of type 'PI\0T' cannot be loaded.
class DamagedSource : public CPseudoResContainer {
public:
	DamagedSource()
		: CPseudoResContainer(nullptr, true, nullptr)
	{}
	~DamagedSource() override
	{
		// The source owns every handle it gave out, so a copier must not dispose of them.
		for (MemHandle handle : fHandles)
			(void)DisposeMemHandle(handle);
	}
	sLONG CountTypes() override { return 1; }
	ResType GetIndType(sLONG) override { return fType; }
	// Says four although the third fails, so that one good resource follows the damaged one. A
	// copy that skipped the damage would end with three.
	sLONG CountResources(ResType) override { return 4; }
	MemHandle GetIndResource(ResType, sLONG inIndex) override
	{
		if (inIndex == 3)
			return nullptr;
		MemHandle handle = NewMemHandleFilled(2, 'a' + inIndex);
		fHandles.push_back(handle);
		return handle;
	}
	bool GetResourceInfo(MemHandle inHandle, sLONG* outID, ResType* outType) override
	{
		// The ID is the position in the list of loaded handles plus one. It equals the index asked
		// for only while resources are loaded once each and in order, as in 1, 2.
		for (size_t i = 0; i < fHandles.size(); ++i) {
			if (fHandles[i] == inHandle) {
				*outID = sLONG(i + 1);
				*outType = fType;
				return true;
			}
		}
		return false;
	}
	// The third byte, 0xC0, is not ASCII, and the alert text shows it as '?'. The hex escape ends
	// before the T because T is not a hex digit.
	const ResType fType = ulmo::MakeOsType("PI\xC0T");
	std::vector<MemHandle> fHandles;
};

class CopyTest : public StoreFixture {};

TEST_F(CopyTest, CopyingStopsAtADamagedResourceAndSaysWhich)
{
	CPseudoResDBQz* target = MakeAndOpen();
	ASSERT_NE(target, nullptr);
	ASSERT_EQ(Add(target, kTest, 1, "old"), 0);
	DamagedSource source;
	std::vector<AlertRecord> alerts;
	// The sink refers to the local vector, so the previous sink must be put back before the test
	// returns. The check in between is an EXPECT for that reason: an ASSERT could leave early with
	// the sink still set.
	AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert); });
	EXPECT_FALSE(target->CopyResourcesFrom(&source, nullptr));
	SetAlertSink(previous);
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_EQ(alerts[0].fText.ToUTF8(), "Pseudo resource ('PI?T',3) damaged.");
	EXPECT_EQ(target->CountResources(kTest), 0) << "the target was emptied first";
	// Resources 1 and 2 were copied before the failure and stay; there is no roll-back, and the
	// old content is not restored.
	EXPECT_EQ(target->CountResources(source.fType), 2);
}

// --- Listeners

std::atomic<sLONG> gHeard{ 0 };
// Has no lock. The tests read it only after the control value is back at 1, when the process is
// idle, and that atomic handshake orders the accesses.
std::vector<std::tuple<sLONG, ResType, sLONG, int16_t>> gLog; // by the listening process only

void Listener(ResType inType, sLONG inID, int16_t inAction)
{
	// The process number shows where the listener ran: the main task is logged as 0, a started
	// process with its own number.
	gLog.emplace_back(GetCurrentProcessNumber(), inType, inID, inAction);
	gHeard.fetch_add(1);
}

class ListenerTest : public StoreFixture {
protected:
	void SetUp() override
	{
		VQzTaskManager::Set(&fProcesses);
		(void)CreateResourceManager(); // forgets the listeners of an ended process
		gLog.clear();
		gHeard.store(0);
	}
	void TearDown() override
	{
		// Listeners are registered globally, and one held for the main task outlives the process
		// that made it, so it would otherwise reach the next test.
		UnregisterResourceTypeListener(kTest, Listener);
		// Must come before the fixture is destroyed, since the manager set here is its member.
		VQzTaskManager::Set(nullptr);
	}

	// A process that registers the listener, then dispatches each time it is asked, until
	// told to end.
	sLONG StartListener(std::atomic<sLONG>& ioControl)
	{
		// The control value is the whole protocol: 0 not yet registered, 1 idle, 2 asked to
		// dispatch, 9 asked to end. It is captured by reference, so the test must see the process
		// dead before its local goes away.
		return NewLanguageProcess(
			[&ioControl](VQzTask*, IRefCountable*) {
				RegisterResourceTypeListener(kTest, Listener);
				ioControl.store(1);
				while (ioControl.load() != 9) {
					if (ioControl.load() == 2) {
						DispatchPendingResourceMessages();
						// Set back only after the dispatch has returned, so a test that sees 1
						// knows the listeners have run. Store 9 only while the value is 1, or this
						// line could overwrite it and the process would never end.
						ioControl.store(1);
					}
					VTask::GetCurrent()->Sleep(1);
				}
			},
			0, VString("Listener"), kNewProcessType, kProcessWaitForStart, nullptr);
	}

	static void WaitFor(std::atomic<sLONG>& inControl, sLONG inValue)
	{
		for (int i = 0; i < 10000 && inControl.load() != inValue; ++i)
			VTask::GetCurrent()->Sleep(1);
		// A failed ASSERT here leaves only this helper. The calling test is marked as failed but
		// carries on.
		ASSERT_EQ(inControl.load(), inValue);
	}

	VQzTaskManager fProcesses;
};

TEST_F(ListenerTest, ChangesReachTheListeningProcessWhenItDispatches)
{
	std::atomic<sLONG> control{ 0 };
	sLONG number = StartListener(control);
	ASSERT_GT(number, 0);
	// The listener must be registered before the first change, or that change would be told to
	// nobody.
	WaitFor(control, 1);
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 4, "v1"), 0);
	ASSERT_EQ(store->SetResourceName(kTest, 4, VString("four")), 0);
	ASSERT_EQ(store->SetResourceData(kTest, 4, "v2", 2, nullptr), 0);
	ASSERT_EQ(store->RemoveResource(kTest, 4), 0);
	// This type has no listener, so it must be missing from the log below.
	ASSERT_EQ(Add(store, ulmo::MakeOsType("ELSE"), 1, "not listened to"), 0);
	EXPECT_EQ(gHeard.load(), 0) << "nothing runs in the notifying task";

	control.store(2);
	WaitFor(control, 1);
	using Entry = std::tuple<sLONG, ResType, sLONG, int16_t>;
	std::vector<Entry> expected{ { number, kTest, 4, kResActionAdded }, { number, kTest, 4, kResActionRenamed }, { number, kTest, 4, kResActionDataReplaced }, { number, kTest, 4, kResActionRemoved } };
	EXPECT_EQ(gLog, expected);

	// Registered again from the main task: one entry, now the main task's, run only when the
	// main task dispatches its own.
	RegisterResourceTypeListener(kTest, Listener);
	ASSERT_EQ(Add(store, kTest, 5, "v"), 0);
	// The process dispatches once more but its entry has moved to the main task, so the log stays
	// at four entries and the notice waits in the main task's queue.
	control.store(2);
	WaitFor(control, 1);
	EXPECT_EQ(gLog.size(), expected.size());
	EXPECT_EQ(CountMainTaskResourceMessages(), 1);
	DispatchPendingResourceMessages();
	expected.push_back({ 0, kTest, 5, kResActionAdded });
	EXPECT_EQ(gLog, expected);
	EXPECT_EQ(CountMainTaskResourceMessages(), 0);

	control.store(9);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	// The process may already have ended and no longer be found, in which case there is nothing to
	// wait for.
	if (process) {
		ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	}
}

// A listener a process registers for the main task: queued for the main task whatever
// process notifies, run only by its dispatch, in order, and kept when the process ends.
TEST_F(ListenerTest, AMainTaskListenerRegisteredByAProcessRunsInTheMainTask)
{
	std::atomic<sLONG> control{ 0 };
	sLONG number = NewLanguageProcess(
		[&control](VQzTask*, IRefCountable*) {
			RegisterMainTaskResourceTypeListener(kTest, Listener);
			control.store(1);
			while (control.load() != 9) {
				// The process does dispatch, which gives the empty log below its meaning: the
				// notices were passed over, not merely left waiting for a dispatch.
				if (control.load() == 2) {
					DispatchPendingResourceMessages();
					control.store(1);
				}
				VTask::GetCurrent()->Sleep(1);
			}
		},
		0, VString("Registrar"), kNewProcessType, kProcessWaitForStart, nullptr);
	ASSERT_GT(number, 0);
	WaitFor(control, 1);
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 7, "v1"), 0);
	ASSERT_EQ(store->SetResourceData(kTest, 7, "v2", 2, nullptr), 0);
	control.store(2);
	WaitFor(control, 1);
	EXPECT_TRUE(gLog.empty()) << "the registering process does not run them";
	EXPECT_EQ(CountMainTaskResourceMessages(), 2);

	using Entry = std::tuple<sLONG, ResType, sLONG, int16_t>;
	DispatchPendingResourceMessages();
	std::vector<Entry> expected{ { 0, kTest, 7, kResActionAdded }, { 0, kTest, 7, kResActionDataReplaced } };
	EXPECT_EQ(gLog, expected);

	control.store(9);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	if (process) {
		ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	}
	// Lets go of the ended process before the next change, so that the notice cannot depend on it.
	process = nullptr;
	ASSERT_EQ(store->RemoveResource(kTest, 7), 0);
	DispatchPendingResourceMessages();
	expected.push_back({ 0, kTest, 7, kResActionRemoved });
	EXPECT_EQ(gLog, expected) << "the main task's entry outlives the process that made it";
}

TEST_F(ListenerTest, AGroupOfChangesIsToldWhenItEnds)
{
	std::atomic<sLONG> control{ 0 };
	sLONG number = StartListener(control);
	ASSERT_GT(number, 0);
	WaitFor(control, 1);
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	{
		StPseudoResChanges changes(store);
		ASSERT_EQ(Add(store, kTest, 6, "v"), 0);
		ASSERT_EQ(store->RemoveResource(kTest, 6), 0);
		// Dispatching inside the group must find nothing, as the notices are held back until it
		// ends.
		control.store(2);
		WaitFor(control, 1);
		EXPECT_TRUE(gLog.empty()) << "told before the changes were in the file";
		// Ended by hand, not left to the destructor, so that the result can be checked.
		EXPECT_EQ(changes.End(), 0);
	}
	control.store(2);
	WaitFor(control, 1);
	using Entry = std::tuple<sLONG, ResType, sLONG, int16_t>;
	// Both changes are told in order, although together they leave the store as it was.
	std::vector<Entry> expected{ { number, kTest, 6, kResActionAdded }, { number, kTest, 6, kResActionRemoved } };
	EXPECT_EQ(gLog, expected);

	control.store(9);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	if (process) {
		ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	}
}

TEST_F(ListenerTest, AnEndedProcessLeavesNoListener)
{
	std::atomic<sLONG> control{ 0 };
	sLONG number = StartListener(control);
	ASSERT_GT(number, 0);
	WaitFor(control, 1);
	// Fetched before the process is told to end, so it is certain to be found and its death can be
	// awaited.
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	ASSERT_TRUE(process);
	control.store(9);
	ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	process = nullptr;
	EXPECT_EQ(FindProcessByNumber(number), nullptr); // frees the number

	// A new process of the same number must not inherit the notices.
	std::atomic<sLONG> next{ 0 };
	sLONG again = NewLanguageProcess(
		[&next](VQzTask*, IRefCountable*) {
			next.store(1);
			while (next.load() != 9)
				VTask::GetCurrent()->Sleep(1);
		},
		0, VString("Next"), kNewProcessType, kProcessWaitForStart, nullptr);
	WaitFor(next, 1);
	// The check is worth something only if the number really was reused; with another number an
	// inherited listener would go unnoticed.
	ASSERT_EQ(again, number);
	NotifyResourceListeners(kTest, 1, kResActionAdded);
	VRefPtr<VQzTask> nextProcess(FindProcessByNumber(again), false);
	ASSERT_TRUE(nextProcess);
	// Looking at the queue is enough, so this process has no dispatch step: a listener left from
	// the old process would have put one message here.
	EXPECT_EQ(nextProcess->CountResourceMessages(), 0);
	next.store(9);
	ASSERT_TRUE(nextProcess->GetTask()->WaitForDeath(10000));
}

} // namespace
