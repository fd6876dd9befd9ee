// Calls from outside threads carried into language processes: direct calls, the bridge
// process's queue, the owners' executor processes, users, and answers when the serving
// process cannot start or ends.

#include "../tasks/ProcessTestSupport.h"

#include "platform/base/VNumbers.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/BridgeSeams.h"
#include "runtime/bridges/VBridgeMethodCall.h"
#include "runtime/bridges/VCooperativeExecutor.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ulmo;
using namespace processtest;

namespace {

// Stand-ins that give processes a language context (a token nothing reads) over a database
// that is only a token too.
// Not answered yet.
constexpr VError kNotYet = ~VError(0);

// Only the addresses of these two are used, cast to pointer types they do not really have. Nothing
// may look through those pointers.
char sDatabaseToken;
char sContextToken;

class TokenDatabases : public VNoOpenDatabase {
public:
	VQzDatabase* GetContextDatabase(VDBLanguageContext*) override { return reinterpret_cast<VQzDatabase*>(&sDatabaseToken); }
};

class TokenContexts : public IProcessContexts {
public:
	// With fWorks false no base context can be had, which makes a process fail in its start after
	// it was created.
	bool NewBaseContext(VQzDatabase*, VQzTask*) override { return fWorks.load(); }
	bool AttachToMainProcess(VQzDatabase*, VQzTask* inProcess) override
	{
		// Paired with CloseContexts, which sets the context back to null.
		inProcess->SetLanguageContext(reinterpret_cast<VDBLanguageContext*>(&sContextToken));
		return true;
	}
	void CleanUpTopLevel(VQzTask*) override {}
	void CloseContexts(VQzTask* inProcess) override { inProcess->SetLanguageContext(nullptr); }
	// Atomic because the test changes it while other threads may ask for contexts.
	std::atomic<bool> fWorks{ true };
};

// Methods by name: "echo" answers its first parameter, "gate" waits for the test, "sum"
// adds its parameters; database methods 1 and 12 exist.
class FakeMethods : public IBridgeMethods {
public:
	// Notes who ran the call before doing anything else, so a call held at the gate is already
	// listed. Whatever the name, the result is the sum of the parameters, or 0 without any.
	VError RunCall(VBridgeMethodCall& ioCall, bool) override
	{
		VQzTask* process = GetCurrentProcessContext();
		// Passing false takes over the reference that the call hands out, without adding another.
		VRefPtr<VSecurityToken> token(GetCurrentSecurityToken(), false);
		VString name = ioCall.fMethodName ? *ioCall.fMethodName : VString();
		{
			// The lock covers the entry alone. Held across the gate's wait, it would block Runs()
			// in the test for as long as the gate is shut.
			std::lock_guard<std::mutex> lock(fMutex);
			fRuns.push_back({ name.ToUTF8(), process ? process->GetNumber() : -1, token ? token->GetUserID() : 0 });
		}
		if (name.EqualToStringRaw(VString("gate"))) {
			// Raised before the wait, so the test can tell a call that is running from one that is
			// still queued.
			fInGate.store(1);
			while (fGate.load() == 0)
				VTask::Sleep(1);
		}
		sLONG sum = 0;
		if (ioCall.fParameters) {
			for (const VValueSingle* value : *ioCall.fParameters)
				sum += value->GetLong();
		}
		// Made with new: the result goes to the caller, who deletes it.
		ioCall.fResult = new VLong(sum);
		// Slot 12 plays the authentication method. It accepts by marking the process it runs in,
		// so a refusal is simply the missing mark.
		if (ioCall.fDatabaseMethod == 12 && fAccepted.load() && process)
			process->SetAuthenticationAccepted(true);
		return 0;
	}
	// Any other slot, such as 2, counts as a method that does not exist.
	bool HasDatabaseMethod(sWORD inSlot) override { return inSlot == 1 || inSlot == 12; }

	struct Run {
		std::string fName;
		sLONG fProcess;
		sLONG fUser;
	};
	std::vector<Run> Runs()
	{
		// Hands out a copy, so tests can index it while processes go on adding runs.
		std::lock_guard<std::mutex> lock(fMutex);
		return fRuns;
	}

	std::mutex fMutex;
	std::vector<Run> fRuns;
	std::atomic<int> fGate{ 0 };
	std::atomic<int> fInGate{ 0 };
	std::atomic<bool> fAccepted{ true };
};

class Owner : public ICooperativeOwner {
public:
	VUUID GetEngineContextID() const override { return VUUID(); }
};

// A scheduler that takes no process.
class RefusingScheduler : public IProcessScheduler {
public:
	// The negative number means that the process was not taken.
	sLONG AddProcess(sLONG, VTask*, sLONG, sLONG) override { return -1; }
	void AbortProcessStatusWait(sLONG) override {}
	void SetCpuPriorities(sLONG) override {}
	void RecordLowestFreeStack(sLONG, sLONG) override {}
	void SuspendProcessSwitching() override {}
	void ResumeProcessSwitching() override {}
};

class BridgeTest : public ::testing::Test {
protected:
	void SetUp() override { VQzTaskManager::Set(&fManager); }
	void TearDown() override
	{
		// The order matters: the gate opens first so that a call waiting in it can finish, then
		// the owners' processes stop, then all others. The manager is taken away only once the
		// bridge process is gone.
		fMethods.fGate.store(1);
		fExecutor->StopAll();
		EXPECT_TRUE(AbortAllProcesses());
		EXPECT_TRUE(WaitUntil([] { return !IsBridgeProcessRunning(); }));
		VQzTaskManager::Set(nullptr);
	}

	// A call by name from a thread of its own; answers the error and the result.
	std::thread CallFromThread(const char* inName, std::atomic<VError>& outError, std::atomic<sLONG>* outResult = nullptr)
	{
		// The atomics are captured by reference and the name as a bare pointer, so all of them
		// must live until the thread is joined.
		return std::thread([inName, &outError, outResult] {
			VString name(inName);
			VBridgeMethodCall call;
			call.fMethodName = &name;
			VValueSingle* result = nullptr;
			outError.store(CallMethodFromAnyTask(call, &result));
			// A missing result is reported as -1, which keeps it apart from a result of 0.
			if (outResult)
				outResult->store(result ? result->GetLong() : -1);
			delete result;
		});
	}

	// Members are destroyed in reverse order: the executor goes first, then the installers, and
	// the services they point to last. Keep the installers below the services.
	VQzTaskManager fManager;
	TokenDatabases fDatabases;
	TokenContexts fContexts;
	FakeMethods fMethods;
	StServiceInstaller<IRuntimeDatabases> fInstallDatabases{ RuntimeDatabasesSlot(), &fDatabases };
	StServiceInstaller<IProcessContexts> fInstallContexts{ ProcessContextsSlot(), &fContexts };
	StServiceInstaller<IBridgeMethods> fInstallMethods{ BridgeMethodsSlot(), &fMethods };
	VRefPtr<VCooperativeExecutor> fExecutor{ new VCooperativeExecutor, false };
};

TEST_F(BridgeTest, ACallFromALanguageProcessRunsThereWithoutTheBridge)
{
	std::atomic<VError> error{ kNotYet };
	std::atomic<sLONG> result{ 0 };
	sLONG number = NewLanguageProcess(
		[&](VQzTask*, IRefCountable*) {
			VString name("sum");
			VLong two(2), three(3);
			// 2 + 3 gives the 5 expected below. The values live on the process's stack, which is
			// enough because the call is over when it returns.
			std::vector<const VValueSingle*> parameters{ &two, &three };
			VBridgeMethodCall call;
			call.fMethodName = &name;
			call.fParameters = &parameters;
			VValueSingle* value = nullptr;
			error.store(CallMethodFromAnyTask(call, &value));
			result.store(value ? value->GetLong() : -1);
			delete value;
		},
		0, VString("Caller"), kNewProcessType, kProcessDatabaseContext | kProcessLanguageContext | kProcessWaitForStart, nullptr);
	ASSERT_GE(number, 1);
	ASSERT_TRUE(WaitUntil([&] { return error.load() != kNotYet; }));
	EXPECT_EQ(error.load(), 0);
	EXPECT_EQ(result.load(), 5);
	ASSERT_EQ(fMethods.Runs().size(), 1u);
	// The run carries the calling process's own number: the call was not handed to another
	// process.
	EXPECT_EQ(fMethods.Runs()[0].fProcess, number);
	EXPECT_FALSE(IsBridgeProcessRunning());
}

TEST_F(BridgeTest, CallsFromTwoThreadsRunInQueueOrderInTheBridgeProcess)
{
	std::atomic<VError> first{ kNotYet }, second{ kNotYet };
	std::thread a = CallFromThread("gate", first);
	// Only when the first call sits in the gate is it certain that the second one has to queue
	// behind it.
	ASSERT_TRUE(WaitUntil([&] { return fMethods.fInGate.load() == 1; }));
	std::thread b = CallFromThread("echo", second);
	// The running call has left the queue, so just the second one is counted.
	ASSERT_TRUE(WaitUntil([&] { return CountQueuedBridgeCalls() == 1; }));
	EXPECT_EQ(second.load(), kNotYet);
	fMethods.fGate.store(1);
	ASSERT_TRUE(WaitUntil([&] { return first.load() != kNotYet && second.load() != kNotYet; }));
	a.join();
	b.join();
	EXPECT_EQ(first.load(), 0);
	EXPECT_EQ(second.load(), 0);
	auto runs = fMethods.Runs();
	ASSERT_EQ(runs.size(), 2u);
	EXPECT_EQ(runs[0].fName, "gate");
	EXPECT_EQ(runs[1].fName, "echo");
	EXPECT_EQ(runs[0].fProcess, runs[1].fProcess);
	EXPECT_EQ(GetProcessType(runs[0].fProcess), kBridgeProcessType);
	EXPECT_TRUE(IsBridgeProcessRunning());
	// Serving outside calls, it acts for no user.
	EXPECT_EQ(runs[0].fUser, 0);
}

TEST_F(BridgeTest, ABridgeThatCannotStartOrDiesAnswersInsteadOfHanging)
{
	{
		// The block ends the refusal: the installer is destroyed before the scheduler it points
		// to, and the steps after it can create processes again.
		RefusingScheduler refusing;
		StServiceInstaller<IProcessScheduler> install(ProcessSchedulerSlot(), &refusing);
		std::atomic<VError> error{ kNotYet };
		std::thread caller = CallFromThread("echo", error);
		ASSERT_TRUE(WaitUntil([&] { return error.load() != kNotYet; }));
		caller.join();
		EXPECT_EQ(error.load(), kBridgeMethodNotRun);
		EXPECT_FALSE(IsBridgeProcessRunning());
		// The failed call was taken out of the queue, so a bridge started later does not find it
		// there.
		EXPECT_EQ(CountQueuedBridgeCalls(), 0u);
	}
	// The process is made but fails to start: its contexts cannot be had.
	fContexts.fWorks.store(false);
	std::atomic<VError> error{ kNotYet };
	std::thread caller = CallFromThread("echo", error);
	ASSERT_TRUE(WaitUntil([&] { return error.load() != kNotYet; }));
	caller.join();
	EXPECT_EQ(error.load(), kBridgeMethodNotRun);
	EXPECT_FALSE(IsBridgeProcessRunning());
	// Neither failure reached the method itself.
	EXPECT_TRUE(fMethods.Runs().empty());

	// Once processes start again, so does the bridge.
	fContexts.fWorks.store(true);
	std::atomic<VError> again{ kNotYet };
	std::thread later = CallFromThread("echo", again);
	ASSERT_TRUE(WaitUntil([&] { return again.load() != kNotYet; }));
	later.join();
	EXPECT_EQ(again.load(), 0);
}

TEST_F(BridgeTest, DatabaseMethodsNeedAnOwnerOutsideLanguageProcesses)
{
	std::atomic<VError> error{ kNotYet };
	std::atomic<VError> missing{ kNotYet };
	std::thread([&] {
		VBridgeMethodCall call;
		call.fDatabaseMethod = 1;
		// Starts as a non-null address that is never followed, so the check below proves that the
		// failing call sets the result to null.
		VValueSingle* result = reinterpret_cast<VValueSingle*>(&sDatabaseToken);
		error.store(CallDatabaseMethodFromAnyTask(call, nullptr, fExecutor.Get(), &result, nullptr));
		EXPECT_EQ(result, nullptr);
		VBridgeMethodCall empty;
		empty.fDatabaseMethod = 2;
		// This call has no owner either, yet the answer is kBridgeNoSuchMethod: whether the method
		// exists is decided before the owner is looked at.
		missing.store(CallDatabaseMethodFromAnyTask(empty, nullptr, fExecutor.Get(), nullptr, nullptr));
	}).join();
	EXPECT_EQ(error.load(), kBridgeNoOwner);
	EXPECT_EQ(missing.load(), kBridgeNoSuchMethod);
	EXPECT_TRUE(fMethods.Runs().empty());
	EXPECT_EQ(fExecutor->Execute(nullptr, nullptr), kBridgeBadParameter);
}

TEST_F(BridgeTest, AnOwnersActionsRunInOneProcessUntilItIsRemoved)
{
	VRefPtr<Owner> owner(new Owner, false);
	VRefPtr<Owner> other(new Owner, false);
	fExecutor->RemoveOwner(owner.Get()); // never ran: nothing happens
	// Filled from the calling threads without a lock, which works because each thread is joined
	// before the next call starts.
	std::vector<sLONG> users;
	auto call = [&](Owner* inOwner, sWORD inSlot) {
		std::atomic<VError> error{ kNotYet };
		std::thread thread([&] {
			VBridgeMethodCall record;
			record.fDatabaseMethod = inSlot;
			// A number no user here has, so the 0 checked later must have been written by the
			// call.
			sLONG user = -5;
			error.store(CallDatabaseMethodFromAnyTask(record, inOwner, fExecutor.Get(), nullptr, &user));
			users.push_back(user);
		});
		EXPECT_TRUE(WaitUntil([&] { return error.load() != kNotYet; }));
		thread.join();
		return error.load();
	};
	EXPECT_EQ(call(owner.Get(), 1), 0);
	EXPECT_EQ(call(owner.Get(), 1), 0);
	EXPECT_EQ(call(other.Get(), 1), 0);
	auto runs = fMethods.Runs();
	ASSERT_EQ(runs.size(), 3u);
	// Runs 0 and 1 belong to the first owner and share its process; run 2 is the other owner's and
	// has its own.
	EXPECT_EQ(runs[0].fProcess, runs[1].fProcess);
	EXPECT_NE(runs[2].fProcess, runs[0].fProcess);
	EXPECT_EQ(GetProcessType(runs[0].fProcess), kBridgeProcessType);
	EXPECT_EQ(fExecutor->CountOwners(), 2u);
	EXPECT_EQ(users[0], 0); // the user number of a process without user

	fExecutor->RemoveOwner(owner.Get());
	EXPECT_EQ(fExecutor->CountOwners(), 1u);
	// A removed owner's process ends in its own time. Either sign will do: its number is gone or
	// its type reads 0.
	EXPECT_TRUE(WaitUntil([&] { return !ProcessExists(runs[0].fProcess) || GetProcessType(runs[0].fProcess) == 0; }));
	// Removal is not final: the same owner may call again, and this fourth run, index 3, is kept
	// out of the other owner's process.
	EXPECT_EQ(call(owner.Get(), 1), 0);
	EXPECT_NE(fMethods.Runs()[3].fProcess, runs[2].fProcess);

	// The authentication method's refusal keeps its result; an acceptance lasts one call.
	EXPECT_EQ(call(owner.Get(), 12), 0);
	// From here slot 12 leaves the process unmarked. A mark left over from the call before would
	// turn the refusal into a 0.
	fMethods.fAccepted.store(false);
	EXPECT_EQ(call(owner.Get(), 12), kBridgeAuthenticationRefused);
}

TEST_F(BridgeTest, ACallRunsAsItsUserAndTheProcessGetsItsOwnBack)
{
	VUserTable users;
	users.AddUser(VString("ann"), VString("pw"), 7);
	StServiceInstaller<IBridgeUsers> install(BridgeUsersSlot(), &users);
	const struct {
		const char* fUser;
		const char* fPassword;
		VError fError;
		// The user number the method must see; -1 means that it must not run at all.
		sLONG fRunsAs;
	} cases[] = { { "ann", "pw", 0, 7 }, { "ann", "bad", kBridgeBadUser, -1 }, { "bob", "pw", kBridgeBadUser, -1 }, { "", "", 0, 0 } };
	for (const auto& test : cases) {
		// Runs pile up over the cases: "ann" brings the count from 0 to 1, the two refusals leave
		// it at 1, and the empty name, which runs as user 0, makes it 2.
		size_t before = fMethods.Runs().size();
		std::atomic<VError> error{ kNotYet };
		std::thread caller([&] {
			VString name("echo"), user(test.fUser), password(test.fPassword);
			VBridgeMethodCall call;
			call.fMethodName = &name;
			call.fUserName = &user;
			call.fPassword = &password;
			error.store(CallMethodFromAnyTask(call, nullptr));
		});
		ASSERT_TRUE(WaitUntil([&] { return error.load() != kNotYet; }));
		caller.join();
		EXPECT_EQ(error.load(), test.fError) << test.fUser;
		auto runs = fMethods.Runs();
		if (test.fRunsAs < 0) {
			EXPECT_EQ(runs.size(), before) << test.fUser;
		} else {
			ASSERT_EQ(runs.size(), before + 1) << test.fUser;
			EXPECT_EQ(runs.back().fUser, test.fRunsAs) << test.fUser;
			// The process is looked up after the answer: by then it must have dropped the user's
			// token and hold none, as before the call.
			VRefPtr<VQzTask> bridge(FindProcessByNumber(runs.back().fProcess), false);
			ASSERT_TRUE(bridge);
			EXPECT_EQ(VRefPtr<VSecurityToken>(bridge->GetSecurityToken(), false), nullptr);
		}
	}
}

} // namespace
