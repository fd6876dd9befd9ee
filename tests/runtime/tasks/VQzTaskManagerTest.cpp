// Language processes over the toolkit's own fiber scheduler: numbering, names, lookups,
// iteration, the start options and what a process inherits from its creator.

#include "platform/base/VTaskMgr.h"
#include "platform/emulation/MacResources.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

// A process that runs until its gate opens.
struct GatedProcess {
	// Polled by the process's body; any value but 0 lets the body return.
	std::atomic<sLONG> fGate{ 0 };
	sLONG fNumber = -1;
	sLONG fUniqueID = 0;
	// Held apart from the manager's table, so the task can still be waited for and asked its state
	// after its number was freed. Null when the look-up after the start found no process.
	VRefPtr<VTask> fTask;

	// Needs fTask to be set. On return without a failure the process is dead, but the manager has
	// not necessarily noticed: its entry stays until a look-up or a start comes across it.
	void Open()
	{
		fGate.store(1);
		ASSERT_TRUE(fTask->WaitForDeath(10000));
	}
};

// Fixture whose processes stay alive until a test opens their gate, which lets a test choose the
// exact order in which numbers are taken and given up.
class ProcessManagerTest : public ::testing::Test {
protected:
	void SetUp() override { VQzTaskManager::Set(&fManager); }
	void TearDown() override
	{
		// Ends what a test left running while the manager is still installed and the gates still
		// exist, since the bodies poll gates owned by fProcesses.
		for (auto& process : fProcesses) {
			if (process->fTask && process->fTask->GetState() != TS_DEAD)
				process->Open();
		}
		VQzTaskManager::Set(nullptr);
	}

	// Starts a process that runs until Open is called on the result. The reference stays valid for
	// the whole test, however many processes are started after it.
	GatedProcess& Start(const char* inName, sLONG inFlags = kProcessWaitForStart)
	{
		// Allocated one by one because the body keeps a reference to its entry: growth of the
		// vector moves the pointers, not the entries.
		fProcesses.push_back(std::make_unique<GatedProcess>());
		GatedProcess& process = *fProcesses.back();
		process.fNumber = NewLanguageProcess(
			[&process](VQzTask*, IRefCountable*) {
				// The sleep gives the other fibers their turn; a bare loop on a cooperative fiber
				// would hold them all up.
				while (process.fGate.load() == 0)
					VTask::GetCurrent()->Sleep(1);
			},
			0, VString(inName), kNewProcessType, inFlags, nullptr, &process.fUniqueID);
		VRefPtr<VQzTask> found(FindProcessByNumber(process.fNumber), false);
		if (found)
			process.fTask.Set(found->GetTask());
		return process;
	}

	// Declared before fProcesses and so destroyed after it: the task references go while the
	// manager object still exists.
	VQzTaskManager fManager;
	std::vector<std::unique_ptr<GatedProcess>> fProcesses;
};

// Ignores what the look-up answers, so a number without a name gives an empty string.
VString NameOf(sLONG inNumber)
{
	VString name;
	GetProcessName(inNumber, name);
	return name;
}

TEST_F(ProcessManagerTest, NumbersLowestFreeFirstAndKeepsEndedNames)
{
	GatedProcess& a = Start("A");
	GatedProcess& b = Start("B");
	GatedProcess& c = Start("C");
	EXPECT_EQ(a.fNumber, 1);
	EXPECT_EQ(b.fNumber, 2);
	EXPECT_EQ(c.fNumber, 3);
	b.Open();
	// Dead but not looked up yet: its entry still counts.
	EXPECT_TRUE(ProcessExists(2));
	EXPECT_EQ(NameOf(2).ToUTF8(), "B");

	// The start comes across B's dead entry and reuses its number, so D gets 2 rather than 4, and
	// the name kept for 2 is replaced.
	GatedProcess& d = Start("D");
	EXPECT_EQ(d.fNumber, 2);
	EXPECT_EQ(NameOf(2).ToUTF8(), "D");
	// A number alone does not identify a process over time. Number 2 with B's unique ID finds
	// nothing, while the same number with D's finds D.
	EXPECT_NE(d.fUniqueID, b.fUniqueID);
	EXPECT_EQ(FindRunningProcess(2, b.fUniqueID), nullptr);
	VRefPtr<VQzTask> running(FindRunningProcess(2, d.fUniqueID), false);
	ASSERT_TRUE(running);
	EXPECT_EQ(running->GetTask(), d.fTask.Get());

	// A lookup that finds the dead process frees its number and keeps its name.
	c.Open();
	EXPECT_EQ(FindProcessByNumber(3), nullptr);
	EXPECT_FALSE(ProcessExists(3));
	EXPECT_EQ(NameOf(3).ToUTF8(), "C");
	// The freed slot 3 is still part of the table and counts here until a start trims it; only A
	// and D are alive.
	EXPECT_EQ(CountProcesses(), 3);
	EXPECT_EQ(CountAliveProcesses(), 2);
}

TEST_F(ProcessManagerTest, TrimmedEndedProcessesLeaveTheirNames)
{
	GatedProcess& a = Start("A");
	Start("Old").Open();
	EXPECT_EQ(FindProcessByNumber(2), nullptr); // "Old" is kept for number 2
	GatedProcess& b = Start("B");
	GatedProcess& c = Start("C");
	// The rest depends on these two being the last entries of the table, so the test stops if they
	// are not.
	ASSERT_EQ(b.fNumber, 2);
	ASSERT_EQ(c.fNumber, 3);
	b.Open();
	c.Open();
	// The next start trims 2 and 3 from the table's end: both names must stay theirs.
	GatedProcess& e = Start("E");
	// With 2 and 3 trimmed only A's entry is left, so the lowest free number is 2 and the table
	// ends up with two entries. Number 3 now lies past its end, yet still answers "C".
	EXPECT_EQ(e.fNumber, 2);
	EXPECT_EQ(NameOf(3).ToUTF8(), "C");
	EXPECT_EQ(CountProcesses(), 2);
	a.Open();
}

TEST_F(ProcessManagerTest, FindsProcessesByNumberTaskAndFromInside)
{
	// The main task is no process, yet it has a number of its own, 0. A null task and a thread the
	// manager did not start both answer -1.
	EXPECT_EQ(GetCurrentProcessContext(), nullptr);
	EXPECT_EQ(VQzTaskManager::GetTaskProcessNumber(VTask::GetMain()), 0);
	EXPECT_EQ(VQzTaskManager::GetTaskProcessNumber(nullptr), -1);
	sLONG threadNumber = 0;
	std::thread([&] { threadNumber = VQzTaskManager::GetTaskProcessNumber(VTask::GetCurrent()); }).join();
	EXPECT_EQ(threadNumber, -1);

	// A plain pointer, read only after the process's death has been waited for.
	VQzTask* seen = nullptr;
	std::atomic<sLONG> done{ 0 };
	sLONG number = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			seen = GetCurrentProcessContext() == inProcess ? inProcess : nullptr;
			done.store(1);
		},
		0, VString("Inside"), kNewProcessType, 0, nullptr);
	// Started without kProcessWaitForStart: the body is short, and the look-ups below need the
	// process to be still alive.
	ASSERT_EQ(number, 1);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	ASSERT_TRUE(process);
	VRefPtr<VQzTask> byTask(FindProcessOfTask(process->GetTask()), false);
	EXPECT_EQ(byTask.Get(), process.Get());
	EXPECT_EQ(GetProcessType(number), kNewProcessType);
	SetProcessType(number, kWorkerProcessType);
	EXPECT_EQ(process->GetType(), kWorkerProcessType);
	EXPECT_EQ(VQzTaskManager::GetTaskProcessNumber(process->GetTask()), number);
	EXPECT_EQ(process->GetTask()->GetKind(), kProcessTaskKind);
	// The start passed a stack size of 0, which stands for the default of the type; the extra
	// stack is added on top.
	EXPECT_EQ(process->GetTask()->GetStackSize(), kDefaultProcessStack + kProcessExtraStack);

	ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	// The reference held in process keeps the object readable after its task died.
	EXPECT_EQ(seen, process.Get());
	EXPECT_EQ(process->GetStartState(), kProcessEntryReturned);
	// Nothing answers for numbers out of range.
	EXPECT_EQ(FindProcessByNumber(-1), nullptr);
	EXPECT_EQ(FindProcessByNumber(99), nullptr);
	EXPECT_EQ(GetProcessType(99), 0);
	EXPECT_EQ(NameOf(-1).ToUTF8(), "");
	EXPECT_EQ(NameOf(99).ToUTF8(), "");
}

TEST_F(ProcessManagerTest, IteratesInNumberOrder)
{
	{
		VQzTaskIterator empty;
		EXPECT_EQ(empty.GetCurrentTask(), nullptr);
		EXPECT_EQ(empty.GetCurrentNumber(), -1);
	}
	Start("A");
	GatedProcess& b = Start("B");
	Start("C");
	// Ended but not looked up yet: the iterator has to pass over its entry by itself.
	b.Open();
	std::vector<sLONG> seen;
	for (VQzTaskIterator it; it.GetCurrentTask(); it.Next())
		seen.push_back(it.GetCurrentTask()->GetNumber());
	EXPECT_EQ(seen, (std::vector<sLONG>{ 1, 3 }));
}

TEST_F(ProcessManagerTest, PreemptiveProcessesRunAsThreadsWithoutLanguageContext)
{
	std::atomic<sLONG> threadID{ 0 };
	// Starts as true, so false below proves that the body ran and found itself on a preemptive
	// task.
	bool cooperative = true;
	sLONG number = NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			cooperative = VTask::GetCurrent()->IsCooperative();
			threadID.store(inProcess->GetTask()->GetSystemID());
		},
		0, VString("Thread"), kNewProcessType, kProcessPreemptive | kProcessWaitForStart, nullptr);
	ASSERT_EQ(number, 1);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	if (process) {
		EXPECT_TRUE(process->IsPreemptive());
		EXPECT_EQ(process->GetLanguageContext(), nullptr);
		ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	}
	EXPECT_FALSE(cooperative);
	EXPECT_NE(threadID.load(), VTask::GetMain()->GetSystemID());
}

// Contexts that can be told to fail, over a database that is only a token.
class FakeContexts : public IProcessContexts {
public:
	// The comma counts the call first and then answers the configured result, so failed calls are
	// counted too.
	bool NewBaseContext(VQzDatabase*, VQzTask*) override { return ++fBaseCalls, fBaseWorks; }
	bool AttachToMainProcess(VQzDatabase*, VQzTask*) override { return ++fLanguageCalls, fLanguageWorks; }
	void CleanUpTopLevel(VQzTask*) override { ++fCleanUps; }
	void CloseContexts(VQzTask*) override { ++fCloses; }

	bool fBaseWorks = true;
	bool fLanguageWorks = true;
	int fBaseCalls = 0;
	int fLanguageCalls = 0;
	int fCleanUps = 0;
	int fCloses = 0;
};

TEST_F(ProcessManagerTest, FailedStartAnswersMinusOneAndFreesTheNumber)
{
	FakeContexts contexts;
	// Declared after contexts and so destroyed before it: the installer never outlives the object
	// it points to.
	StServiceInstaller<IProcessContexts> installed(ProcessContextsSlot(), &contexts);
	int token = 0;
	VQzDatabase* database = reinterpret_cast<VQzDatabase*>(&token);
	struct Case {
		bool fBaseWorks;
		bool fLanguageWorks;
		sLONG fFlags;
		sLONG fExpected;
		int fLanguageCalls;
	};
	// The database context comes first: when it fails, the language context is not asked for,
	// hence 0 calls in the second row. The third row expects number 1 again, which holds only if
	// both failed starts gave their number back.
	const Case cases[] = {
		{ true, false, kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart, -1, 1 },
		{ false, true, kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart, -1, 0 },
		{ true, true, kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart, 1, 1 },
		// A process window needs a language context.
		{ true, true, kProcessOwnWindow | kProcessWaitForStart, -1, 0 },
	};
	for (const Case& test : cases) {
		// Assigned in place, so the installed pointer stays valid while counters and answers start
		// afresh for each row.
		contexts = FakeContexts();
		contexts.fBaseWorks = test.fBaseWorks;
		contexts.fLanguageWorks = test.fLanguageWorks;
		bool entered = false;
		VRefPtr<VTaskStartupOptions> options(new VTaskStartupOptions(test.fFlags, database), false);
		// A value no start answers, so the 0 expected after a failure shows that it was written.
		sLONG uniqueID = -5;
		sLONG number = NewProcessWithOptions([&](VQzTask*, IRefCountable*) { entered = true; }, 0, VString("P"), kNewProcessType, options.Get(), nullptr, nullptr, &uniqueID);
		EXPECT_EQ(number, test.fExpected) << test.fFlags;
		// Can be read at once because kProcessWaitForStart holds the call back until the body was
		// entered or the start failed.
		EXPECT_EQ(entered, test.fExpected > 0);
		EXPECT_EQ(contexts.fLanguageCalls, test.fLanguageCalls);
		if (number < 0) {
			EXPECT_EQ(uniqueID, 0);
			EXPECT_FALSE(ProcessExists(1));
		} else {
			VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
			if (process) {
				EXPECT_TRUE(process->GetTask()->WaitForDeath(10000));
			}
			// This look-up finds the process dead and frees number 1, which the next row expects
			// to be unused.
			EXPECT_EQ(FindProcessByNumber(number), nullptr);
		}
	}
}

TEST_F(ProcessManagerTest, NewProcessTakesItsCreatorsTokenOrNone)
{
	VRefPtr<VSecurityToken> admin(new VSecurityToken(7), false);
	// Process 1 carries a token with user 7, so a child that wrongly fell back on the first
	// process would report 7 instead of 0.
	GatedProcess& first = Start("First");
	VRefPtr<VQzTask> firstProcess(FindProcessByNumber(first.fNumber), false);
	SetProcessSecurityToken(firstProcess.Get(), admin.Get());

	// Made from the main task, which has no token: none, not process 1's.
	std::atomic<sLONG> childUser{ -1 };
	// -1 means not reported yet, 0 a process without a token, anything else the token's user ID.
	std::atomic<sLONG> grandchildUser{ -1 };
	std::atomic<sLONG> done{ 0 };
	NewLanguageProcess(
		[&](VQzTask* inProcess, IRefCountable*) {
			VRefPtr<VSecurityToken> own(inProcess->GetSecurityToken(), false);
			childUser.store(own ? own->GetUserID() : 0);
			VRefPtr<VSecurityToken> mine(new VSecurityToken(42), false);
			// Set before the grandchild is made, since a process takes its creator's token at its
			// creation. The grandchild must report 42, neither 0 nor 7.
			inProcess->SetSecurityToken(mine.Get());
			NewLanguageProcess(
				[&](VQzTask* inChild, IRefCountable*) {
					VRefPtr<VSecurityToken> inherited(inChild->GetSecurityToken(), false);
					grandchildUser.store(inherited ? inherited->GetUserID() : 0);
					// Stored last: once the test sees it, both user IDs are in place and the
					// captured locals are no longer used.
					done.store(1);
				},
				0, VString("Grandchild"), kNewProcessType, kProcessWaitForStart, nullptr);
		},
		0, VString("Child"), kNewProcessType, 0, nullptr);
	while (done.load() == 0)
		VTask::Sleep(1);
	EXPECT_EQ(childUser.load(), 0);
	EXPECT_EQ(grandchildUser.load(), 42);
	// The tokens set inside the processes have not leaked to the main task.
	EXPECT_EQ(GetCurrentSecurityToken(), nullptr);
}

TEST_F(ProcessManagerTest, AProcessCopiesTheWebFlagAtItsCreation)
{
	struct Settings : IProcessWebSettings {
		bool fFlag = false;
		bool GetNewProcessWebFlag() override { return fFlag; }
	} settings;
	StServiceInstaller<IProcessWebSettings> installed(ProcessWebSettingsSlot(), &settings);
	// Also answers false for a process that is gone, so the processes must still be running when
	// asked.
	auto flagOf = [](const GatedProcess& inProcess) {
		VRefPtr<VQzTask> process(FindProcessByNumber(inProcess.fNumber), false);
		return process && process->GetWebFlag();
	};
	settings.fFlag = true;
	GatedProcess& on = Start("On");
	settings.fFlag = false;
	GatedProcess& off = Start("Off");
	// Later changes of the settings leave the processes' copies alone.
	settings.fFlag = true;
	EXPECT_TRUE(flagOf(on));
	EXPECT_FALSE(flagOf(off));
}

// A process made without a stack size takes its type's stack-size resource from the current
// resource files; types without one, resources that name no size and threads take the default.
TEST_F(ProcessManagerTest, StackSizesComeFromTheTypesStackResource)
{
	qztest::TempFolder folder{ "qz-stacks" };
	std::string path = folder.Path("stacks.rsrc");
	unsigned char name[256] = {};
	// The resource calls take a Pascal string: the length in the first byte, then the characters.
	// The path must therefore fit in 255 bytes.
	name[0] = uint8_t(path.size());
	std::memcpy(name + 1, path.data(), path.size());
	CreateResFile(name);
	ResFileRefNum file = OpenResFile(name);
	ASSERT_NE(file, -1);
	// Adds a resource to the current file, which is the one just opened. AddResource makes the
	// handle part of that file's resource map, so it is not disposed of here.
	auto addSize = [](int16_t inID, std::vector<char> inBytes) {
		Handle data = NewHandle(Size(inBytes.size()));
		std::memcpy(*data, inBytes.data(), inBytes.size());
		AddResource(data, kStackSizeResourceType, inID, reinterpret_cast<const unsigned char*>(""));
		EXPECT_EQ(ResError(), noErr) << inID;
	};
	auto bytesOf = [](sLONG inValue) {
		std::vector<char> bytes(sizeof(inValue));
		std::memcpy(bytes.data(), &inValue, sizeof(inValue));
		return bytes;
	};
	// IDs 3 and 8 hold usable sizes. The table below shows which types share them: -1, -17 and 3
	// read ID 3, while -3 and -32 read ID 8. IDs 4, 5 and 6 exist but hold no usable size.
	addSize(3, bytesOf(200000));
	addSize(4, bytesOf(0));
	addSize(5, bytesOf(-4096));
	addSize(6, { 1, 2 }); // cut short
	addSize(8, bytesOf(131072));

	struct Case {
		sLONG fType;
		VSize fExpected;
	};
	const Case cases[] = {
		{ -1, 200000 },
		{ -17, 200000 },
		{ 3, 200000 },
		{ -3, 131072 },
		{ -32, 131072 },
		{ 2, kDefaultProcessStack }, // a size of 0
		{ -18, kDefaultProcessStack }, // a negative size
		{ -20, kDefaultProcessStack }, // too short to hold a size
		{ -7, kDefaultProcessStack }, // its resource is missing
		{ kNewProcessType, kDefaultProcessStack }, // no resource for the type
	};
	for (const Case& test : cases)
		EXPECT_EQ(GetStackSizeForType(test.fType), test.fExpected) << test.fType;
	// The same type gives 200000 on the main task; a plain thread gets the default although the
	// resource is there.
	VSize fromThread = 0;
	std::thread([&] { fromThread = GetStackSizeForType(-1); }).join();
	EXPECT_EQ(fromThread, kDefaultProcessStack);

	std::atomic<sLONG> done{ 0 };
	// Passes a stack size of 0 with type -1, so the start itself has to read the resource: 200000
	// plus the extra stack.
	sLONG number = NewLanguageProcess([&](VQzTask*, IRefCountable*) { done.store(1); }, 0, VString("Sized"), -1, 0, nullptr);
	ASSERT_GE(number, 1);
	VRefPtr<VQzTask> process(FindProcessByNumber(number), false);
	ASSERT_TRUE(process);
	EXPECT_EQ(process->GetTask()->GetStackSize(), 200000 + kProcessExtraStack);
	ASSERT_TRUE(process->GetTask()->WaitForDeath(10000));
	EXPECT_EQ(done.load(), 1);
	// Closed before folder goes out of scope, as the file lies inside it.
	CloseResFile(file);
}

TEST(ProcessWindow, PlacementByNumberInsideTheScreen)
{
	VProcessWindowRect screen{ 0, 0, 1024, 768 };
	struct Case {
		sLONG fNumber;
		sLONG fToolBar;
		VProcessWindowRect fScreen;
		VProcessWindowRect fExpected;
	};
	// Each rectangle on the large screen is 490 by 260. Number 4 lies 10 to the right of number 3
	// and 20 below it, and a tool bar of 30 moves the top and bottom down by 30: 70 + 30 = 100 for
	// number 4. In the last row clipping leaves 50, 50, 395, 235, which is 345 by 185, so the left
	// edge moves 5 and the top 15.
	const Case cases[] = {
		{ 3, 0, screen, { 50, 50, 540, 310 } },
		{ 3, 30, screen, { 50, 80, 540, 340 } },
		{ 4, 30, screen, { 60, 100, 550, 360 } },
		// Clipped 5 pixels inside the screen, then grown back to 350 by 200 up and left.
		{ 3, 0, { 0, 0, 400, 240 }, { 45, 35, 395, 235 } },
	};
	for (const Case& test : cases) {
		VProcessWindowRect rect = VQzTask::ComputeProcessWindowRect(test.fNumber, test.fToolBar, test.fScreen);
		EXPECT_EQ(rect.fLeft, test.fExpected.fLeft) << test.fNumber;
		EXPECT_EQ(rect.fTop, test.fExpected.fTop) << test.fNumber;
		EXPECT_EQ(rect.fRight, test.fExpected.fRight) << test.fNumber;
		EXPECT_EQ(rect.fBottom, test.fExpected.fBottom) << test.fNumber;
	}
}

} // namespace
