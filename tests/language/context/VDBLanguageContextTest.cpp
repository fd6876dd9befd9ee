/*
 * Exercises language contexts from creation to release: the links from a component's context to
 * its host and wrapper, ids and their lookup, command dispatch, errors and aborts, variables, and
 * the stacks of a process. The harness makes a process as a host context with two component
 * contexts attached, and many tests change state through one context and read it through another
 * to show where it is kept. Pending errors belong to the current thread's task, so they outlast a
 * process and are flushed between tests. The last tests follow the context that the task itself
 * answers while frames and a worker's batch run.
 */
#include "ContextHarness.h"
#include "database/application/VProcessContexts.h"

#include "language/registry/CommandCallBlock.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"
#include "platform/base/VCollator.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTask.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzWorker.h"
#include "values/VQzPointer.h"
#include "runtime/errors/TaskErrors.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace ulmo;

namespace {

// The cast is unchecked: the context passed in must have been made as a TestContext, otherwise
// reading its test fields is undefined.
TestContext* AsTest(VDBLanguageContext* inContext)
{
	return static_cast<TestContext*>(inContext);
}

// Runs a routine on a thread of its own: a preemptive task for the toolkit.
template <class F>
void RunPreemptive(F inRoutine)
{
	// The thread is joined before the function returns, so the routine may capture the caller's
	// locals by reference and the caller may read them afterwards without a lock. A failed
	// assertion inside the lambda leaves just the lambda: the routine is then not run, but the
	// calling test goes on.
	std::thread thread([&] {
		ASSERT_FALSE(VTask::GetCurrent()->IsCooperative());
		inRoutine();
	});
	thread.join();
}

class LanguageContextTest : public ::testing::Test {
protected:
	// Errors left pending on the task would be seen by the next test's checks, as the tests share
	// one thread. This flushes the main thread's task; a routine on a thread of its own has to
	// flush for itself.
	void TearDown() override { VErrorTaskContext::GetCurrent()->FlushErrors(); }
	ContextHarness fHarness;
};

} // namespace

TEST_F(LanguageContextTest, ComponentContextsShareTheHostsEffectiveContext)
{
	Process process(fHarness.NewProcess());
	ASSERT_NE(process.Get(), nullptr);
	// Index 0 is the process's own context and the two components follow, which is why component i
	// is compared with entry i - 1 of the harness arrays.
	ASSERT_EQ(process->CountAttachedContexts(), 3);
	EXPECT_EQ(process->GetAttachedContext(0), process.Get());
	for (int i = 1; i <= 2; ++i) {
		VDBLanguageContext* component = process->GetAttachedContext(i);
		ASSERT_NE(component, nullptr);
		EXPECT_EQ(component->GetDatabase(), &fHarness.fComponents[i - 1]);
		EXPECT_EQ(component->GetHost(), process.Get());
		EXPECT_EQ(GetEffectiveLanguageContext(component), process.Get());
		EXPECT_EQ(process->FindContextForDatabase(&fHarness.fComponents[i - 1]), component);
		EXPECT_TRUE(process->IsAttachedComponentContext(component));
	}
	EXPECT_EQ(process->GetAttachedContext(3), nullptr);
	EXPECT_EQ(fHarness.fHostRoot->fPrepareCalls.load(), 1);
	EXPECT_EQ(fHarness.fComponentRoots[0]->fPrepareCalls.load() + fHarness.fComponentRoots[1]->fPrepareCalls.load(), 2);

	// Process state set through a component is the host's.
	VDBLanguageContext* component = process->GetAttachedContext(2);
	// The error code is written through the component and read through the host: neither call may
	// keep a copy in the component, or the two would disagree.
	SetLanguageErrorCode(component, 12);
	EXPECT_EQ(process->GetLanguageErrorCode(), 12);
	component->BeginAbort(false);
	EXPECT_TRUE(process->IsAborting());
	// Although the abort state is the host's, the component is told of the abort too, once.
	EXPECT_EQ(AsTest(component)->fAbortBegins, 1);
	process->EndAbort();
	EXPECT_FALSE(component->IsAborting());
}

TEST_F(LanguageContextTest, EffectiveContextFollowsWrapperHostAndHostWrapper)
{
	// Inner host context I wrapped by W; inner component context C wrapped by CW, hosted by W.
	VRefPtr<VDBLanguageContext> wrapper(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	// The third constructor argument is the host. This context gets none, just a wrapper, so the
	// two kinds of link can be told apart.
	VRefPtr<VDBLanguageContext> inner(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	inner->SetWrapper(wrapper.Get());
	VRefPtr<VDBLanguageContext> componentWrapper(new TestContext(fHarness.fComponentRoots[0], nullptr, inner.Get()), false);
	VRefPtr<VDBLanguageContext> componentInner(new TestContext(fHarness.fComponentRoots[0], nullptr, nullptr), false);
	componentInner->SetWrapper(componentWrapper.Get());

	EXPECT_EQ(GetEffectiveLanguageContext(wrapper.Get()), wrapper.Get());
	EXPECT_EQ(GetEffectiveLanguageContext(inner.Get()), wrapper.Get());
	// The host link of the component's wrapper names the inner context: its wrapper is the answer.
	EXPECT_EQ(GetEffectiveLanguageContext(componentWrapper.Get()), wrapper.Get());
	// The longest path: the inner component context leads to its wrapper, that one's host link to
	// the inner host context, and that one's wrapper is the end.
	EXPECT_EQ(GetEffectiveLanguageContext(componentInner.Get()), wrapper.Get());
	EXPECT_EQ(GetEffectiveLanguageContext(nullptr), nullptr);

	// Error method state lives on the outermost wrapper.
	componentInner->SetErrorMethodName(VString("onError"));
	// The name set on the inner component context is found on its wrapper but not on the host's
	// wrapper: this state follows wrapper links and does not cross the host link, unlike the
	// effective context.
	VString name;
	componentWrapper->GetErrorMethodName(name);
	EXPECT_EQ(name.ToUTF8(), "onError");
	wrapper->GetErrorMethodName(name);
	EXPECT_TRUE(name.IsEmpty());
}

TEST_F(LanguageContextTest, OutermostRootHoldsTheRegistryOfEveryRoot)
{
	EXPECT_EQ(VDBLanguageRoot::GetOutermostRoot(fHarness.fComponentRoots[1]), fHarness.fHostRoot);
	// Counts are compared with the value before, and the inner block ends the process so that its
	// three entries must leave the registry again. The component root reports the same number as
	// the host root because both ask the outermost one.
	size_t before = fHarness.fHostRoot->CountRegisteredContexts();
	{
		Process process(fHarness.NewProcess());
		EXPECT_EQ(fHarness.fHostRoot->CountRegisteredContexts(), before + 3);
		EXPECT_EQ(fHarness.fComponentRoots[0]->CountRegisteredContexts(), before + 3);
	}
	EXPECT_EQ(fHarness.fHostRoot->CountRegisteredContexts(), before);
}

TEST_F(LanguageContextTest, IdsCarryTheRootSerialAndAreUnique)
{
	Process a(fHarness.NewProcess());
	Process b(fHarness.NewProcess());
	std::set<uint32_t> ids;
	for (Process* process : { &a, &b }) {
		for (int i = 0; i < 3; ++i) {
			VDBLanguageContext* context = (*process)->GetAttachedContext(i);
			uint32_t id = context->GetID();
			// An id has the root's serial in its low ten bits and a number of its own above them.
			// With serial 5 and number 3 it is (3 << 10) | 5 = 3077. The upper part is not zero,
			// which keeps 0 free to mean that there is no id.
			EXPECT_NE(id >> 10, 0u);
			EXPECT_EQ(id & 0x3FF, context->GetRoot()->GetRootSerial() & 0x3FF);
			EXPECT_TRUE(ids.insert(id).second);
			// The lookup starts from process a for the contexts of both processes: an exact id is
			// found across processes, not just among the caller's attached contexts.
			EXPECT_EQ(a->FindContextById(id, false), context);
		}
	}
	EXPECT_EQ(a->FindContextById(0, false), nullptr);
}

TEST_F(LanguageContextTest, ByRootSerialFindsTheOldestLiveContextOfTheRoot)
{
	Process first(fHarness.NewProcess());
	Process second(fHarness.NewProcess());
	Process third(fHarness.NewProcess());
	VDBLanguageContext* oldest = first->GetAttachedContext(1);
	// The id names a context of the second process, but with the second argument true just the
	// root it belongs to counts, so the first process's context for that root answers.
	uint32_t ownerOfSecond = second->GetAttachedContext(1)->GetID();
	EXPECT_EQ(third->FindContextById(ownerOfSecond, true), oldest);
	// Unregistering the oldest removes only its own entry: the next oldest answers.
	first->DetachComponentContexts();
	EXPECT_EQ(third->FindContextById(ownerOfSecond, true), second->GetAttachedContext(1));
}

TEST_F(LanguageContextTest, RootsWhoseSerialsShareTenBitsAreToldApart)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* hostContext = process.Get();
	// Ten bits tell 1024 serials apart, so serials such as 5 and 1029 give the same low bits: 1029
	// & 0x3FF is 5. The loop opens roots until such a pair exists, keeping each one open so that
	// its serial stays taken.
	uint32_t serial = fHarness.fHostRoot->GetRootSerial();
	// Open roots hosted by the application until one shares the low ten bits of the host's serial.
	std::vector<TestRoot*> roots;
	TestRoot* twin = nullptr;
	// Declared ahead of the loop so that it outlives the roots made on its address; they are
	// released at the end of the test.
	VQzDatabase database(nullptr);
	while (!twin) {
		auto* root = new TestRoot(&database, fHarness.fHostRoot);
		roots.push_back(root);
		if ((root->GetRootSerial() & 0x3FF) == (serial & 0x3FF))
			twin = root;
	}
	// Equal low bits must not come from equal serials, or the lookups below would prove nothing.
	ASSERT_NE(twin->GetRootSerial(), serial);
	{
		VRefPtr<VDBLanguageContext> twinContext(new TestContext(twin, nullptr, nullptr), false);
		// The owner's own root is meant, not the older root with the same bits.
		EXPECT_EQ(hostContext->FindContextById(twinContext->GetID(), true), twinContext.Get());
		// The opposite direction: the host's id must not lead to the twin, even though the low
		// bits of both ids agree.
		EXPECT_EQ(hostContext->FindContextById(hostContext->GetID(), true), hostContext);
		EXPECT_EQ(twinContext->FindContextById(twinContext->GetID(), false), twinContext.Get());
	}
	for (auto* root : roots)
		root->Release();
}

TEST_F(LanguageContextTest, PreemptiveProcessesAreKeptApart)
{
	Process cooperative(fHarness.NewProcess());
	uint32_t cooperativeID = cooperative->GetID();
	VDBLanguageContext* preemptive = nullptr;
	uint32_t preemptiveID = 0;
	// The value 1 stands for an address that no lookup returns. A null seen afterwards is then a
	// real answer and not a lookup that did not run.
	VDBLanguageContext* seenOwn = reinterpret_cast<VDBLanguageContext*>(1);
	VDBLanguageContext* seenOther = reinterpret_cast<VDBLanguageContext*>(1);
	VDBLanguageContext* seenBySerial = reinterpret_cast<VDBLanguageContext*>(1);
	RunPreemptive([&] {
		// The process is made on the other thread but kept in a plain pointer, so that it is still
		// alive for the checks after the join. The Process at the end of the test takes it over
		// and ends it.
		preemptive = fHarness.NewProcess();
		ASSERT_NE(preemptive, nullptr);
		EXPECT_TRUE(preemptive->IsPreemptive());
		preemptiveID = preemptive->GetID();
		seenOwn = preemptive->FindContextById(preemptive->GetAttachedContext(1)->GetID(), false);
		seenOther = preemptive->FindContextById(cooperativeID, false);
		seenBySerial = preemptive->FindContextById(preemptiveID, true);
	});
	EXPECT_EQ(seenOwn, preemptive->GetAttachedContext(1));
	EXPECT_EQ(seenOther, nullptr);
	// By root serial the search reaches the oldest context of the root, here the cooperative one
	// made first. A preemptive caller is not given it and gets null, even though its own context
	// has the same root.
	EXPECT_EQ(seenBySerial, nullptr);
	EXPECT_FALSE(cooperative->IsPreemptive());
	EXPECT_EQ(cooperative->FindContextById(preemptiveID, false), nullptr);
	// By root serial a cooperative caller gets the oldest context, which is cooperative.
	EXPECT_EQ(cooperative->FindContextById(preemptiveID, true), cooperative.Get());
	Process end(preemptive);
}

TEST_F(LanguageContextTest, ContextsMadeOnManyThreadsGetDistinctIds)
{
	constexpr int kThreads = 4;
	constexpr int kPerThread = 50;
	// The outer vector has its full size before a thread starts, and each thread appends to its
	// own inner vector. Nothing is moved under another thread, so the ids need no lock.
	std::vector<std::vector<uint32_t>> ids(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		threads.emplace_back([&, t] {
			for (int i = 0; i < kPerThread; ++i) {
				// Each context is released at the end of its turn while other threads go on making
				// theirs. An id must therefore stay unique after its context is gone, not just
				// among the living.
				VRefPtr<VDBLanguageContext> context(new TestContext(fHarness.fComponentRoots[t % 2], nullptr, nullptr), false);
				ids[size_t(t)].push_back(context->GetID());
				EXPECT_EQ(context->FindContextById(context->GetID(), false), context.Get());
			}
		});
	}
	// The main thread registers contexts on the host root while the others use the component
	// roots, so the shared registry is entered through three roots at once.
	std::vector<VRefPtr<VDBLanguageContext>> mine;
	for (int i = 0; i < kPerThread; ++i)
		mine.emplace_back(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	for (auto& thread : threads)
		thread.join();
	std::set<uint32_t> all;
	for (auto& list : ids)
		all.insert(list.begin(), list.end());
	for (auto& context : mine)
		all.insert(context->GetID());
	// The set drops duplicates, so its size shows whether ids repeat: 4 * 50 from the threads and
	// 50 from here make 250.
	EXPECT_EQ(all.size(), size_t(kThreads * kPerThread + kPerThread));
}

TEST_F(LanguageContextTest, HostContextGetsIntlManagerAndCollator)
{
	struct Case {
		DialectCode fDialect;
		DialectCode fExpectedCollation;
	};
	// The first four dialects collate with 0x409, while DC_FRENCH keeps its own: the collator's
	// dialect may differ from that of the international settings the context was made with.
	const Case cases[] = { { 0x41F, 0x409 }, { 0x405, 0x409 }, { 0x425, 0x409 }, { 0x427, 0x409 }, { DC_FRENCH, DC_FRENCH } };
	for (const Case& c : cases) {
		VRefPtr<VIntlMgr> intl(VIntlMgr::Create(c.fDialect), false);
		ASSERT_TRUE(intl);
		VRefPtr<VDBLanguageContext> context(fHarness.fHostRoot->CreateLanguageContext(fHarness.fBase.Get(), nullptr, intl.Get()), false);
		ASSERT_TRUE(context) << c.fDialect;
		ASSERT_NE(context->GetIntlManager(), nullptr);
		EXPECT_NE(context->GetIntlManager(), intl.Get()) << "a clone is given";
		EXPECT_EQ(context->GetCollator()->GetDialectCode(), c.fExpectedCollation) << c.fDialect;
	}
	// Without international settings there is no context.
	VDBLanguageContext* none = fHarness.fHostRoot->CreateLanguageContext(fHarness.fBase.Get(), nullptr, nullptr);
	EXPECT_EQ(none, nullptr);
	// Zero covers both halves: the contexts of the loop left the registry when their pointers
	// went, and the refused creation left no entry behind.
	EXPECT_EQ(fHarness.fHostRoot->CountRegisteredContexts(), 0u);
}

TEST_F(LanguageContextTest, FailingComponentLeavesNullsAndPreparesNothing)
{
	fHarness.fComponentRoots[0]->fFailNewContext = true;
	// Made directly on the host database, without the harness's NewProcess, because attaching is
	// the step that fails here and must be called by the test.
	Process process(fHarness.fHost.CreateLanguageContext(fHarness.fBase.Get(), nullptr));
	ASSERT_NE(process.Get(), nullptr);
	EXPECT_FALSE(process->AttachComponentContexts());
	ASSERT_EQ(process->CountAttachedContexts(), 3);
	EXPECT_EQ(process->GetAttachedContext(0), process.Get());
	EXPECT_EQ(process->GetAttachedContext(1), nullptr);
	// The second component's root does not fail, yet its slot is null too: after the first failure
	// nothing more is made. The slots still count, so indexes keep their meaning and callers must
	// expect null in them.
	EXPECT_EQ(process->GetAttachedContext(2), nullptr);
	EXPECT_EQ(fHarness.fHostRoot->fPrepareCalls.load(), 0);

	// A failing preparation stops the rest.
	fHarness.fComponentRoots[0]->fFailNewContext = false;
	fHarness.fHostRoot->fFailPrepare = true;
	// Attaching can be tried again on the same process after a failure. Now the contexts are made,
	// but the host is prepared first and fails, so no component is prepared.
	EXPECT_FALSE(process->AttachComponentContexts());
	EXPECT_EQ(fHarness.fHostRoot->fPrepareCalls.load(), 1);
	EXPECT_EQ(fHarness.fComponentRoots[0]->fPrepareCalls.load(), 0);
}

TEST_F(LanguageContextTest, CommandsOutsideTheTableRaise33AndRunNothing)
{
	Process process(fHarness.NewProcess());
	calcblock frame(process.Get(), nullptr);
	// The commands run from 1 to 3. The numbers tried are zero, a negative one, the first past the
	// end, and the smallest integer, for which negating or subtracting in a range check would
	// overflow.
	for (int32_t number : { 0, -1, 4, INT32_MIN }) {
		CommandCallBlock block;
		block.frame = &frame;
		block.commandNumber = number;
		// The code of the previous turn is also 33, so it is cleared to make sure that this call
		// sets it.
		SetLanguageErrorCode(process.Get(), 0);
		// Without process data the error is recorded and returned, not handled.
		EXPECT_EQ(process->CallCommand(block), 33) << number;
		EXPECT_EQ(gCommandRuns[1] + gCommandRuns[2] + gCommandRuns[3], 0) << number;
		EXPECT_EQ(process->GetLanguageErrorCode(), 33) << number;
		EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty()) << "the check flushes the task's errors";
	}
	CommandCallBlock block;
	block.frame = &frame;
	block.commandNumber = 3;
	// The last valid number still runs, which shows the upper bound is inclusive. The call also
	// starts with code 33 left over from the loop and ends with 0.
	EXPECT_EQ(process->CallCommand(block), 0);
	EXPECT_EQ(gCommandRuns[3], 1);
	EXPECT_EQ(process->GetLanguageErrorCode(), 0) << "a check with nothing pending clears the code";
}

TEST_F(LanguageContextTest, PreemptiveProcessDispatchesThroughItsOwnTable)
{
	// Both start at -1, which neither check accepts, so a routine that stopped early cannot pass.
	int16_t codes[2] = { -1, -1 };
	RunPreemptive([&] {
		Process process(fHarness.NewProcess());
		calcblock frame(process.Get(), nullptr);
		CommandCallBlock block;
		block.frame = &frame;
		block.commandNumber = 1;
		codes[0] = process->CallCommand(block);
		block.commandNumber = 3; // cooperative only
		process->CallCommand(block);
		// The code is read before the process ends with the routine; the main thread checks it
		// after the join.
		codes[1] = process->GetLanguageErrorCode();
		// The errors were raised on this thread's task, which the fixture's flush on the main
		// thread does not reach.
		VErrorTaskContext::GetCurrent()->FlushErrors();
	});
	EXPECT_EQ(codes[0], 0);
	EXPECT_EQ(gCommandRuns[1], 1);
	EXPECT_EQ(gCommandRuns[3], 0);
	EXPECT_EQ(codes[1], 33);
}

TEST_F(LanguageContextTest, CheckAfterCommandFollowsCatchAndAbortState)
{
	struct Case {
		const char* fName;
		bool fProcessData; // the process's task is known
		bool fErrorMethod;
		bool fAborting;
		// Passed to the check after the command: with false an error is returned to the caller,
		// and neither an abort nor a run of the error method follows.
		bool fHandle;
		int16_t fExpected;
		// The code kept in the process, which can differ from the returned one. When the error
		// method deals with error 57 the check returns 0 but the code stays 57.
		int16_t fExpectedCode;
		size_t fExpectedRuns;
		bool fAbortsAfter;
	};
	const Case cases[] = {
		// Shown with no one to answer (no error dialog yet): the process stops.
		{ "shown, running", true, false, false, true, kErrorAborted, kErrorAborted, 0, true },
		{ "shown, aborting", true, false, true, true, kErrorAborted, kErrorAborted, 0, true },
		{ "no process data: recorded and aborted", false, false, false, true, kErrorAborted, 57, 0, true },
		{ "no process data, not handled", false, false, false, false, 57, 57, 0, false },
		{ "error method runs", true, true, false, true, 0, 57, 1, false },
		{ "error method, not handled", true, true, false, false, 57, 57, 0, false },
		{ "error method while aborting", true, true, true, true, kErrorAborted, 57, 0, true },
	};
	// Static, because the sink's lambda captures nothing and could not reach a local of the test.
	// It is set back to 0 for each case.
	static int sHandled;
	AlertSink previousSink = SetAlertSink([](const AlertRecord& inAlert) {
		EXPECT_NE(inAlert.fText.ToUTF8().find("57"), std::string::npos) << inAlert.fText.ToUTF8();
		++sHandled;
	});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		sHandled = 0;
		fHarness.fHost.fRuns.clear();
		// The value is the result the method gives when run: 0 means that it succeeds, so the run
		// itself adds no error.
		fHarness.fHost.fMethods["onError"] = 0;
		Process process(fHarness.NewProcess());
		// Without a task there is no process data, and the error can then be recorded but not
		// shown.
		process->SetTask(c.fProcessData ? VTask::GetCurrent() : nullptr);
		if (c.fErrorMethod) {
			process->SetErrorMethodName(VString("onError"));
			process->SetCatchErrors(1);
		}
		if (c.fAborting)
			process->BeginAbort(false);
		calcblock frame(process.Get(), nullptr);
		CommandCallBlock block;
		block.frame = &frame;
		block.commandNumber = 2;
		process->CallCommand(block); // the command fails with 57; its own check does not handle
		// The check inside CallCommand has already taken the command's own error off the task. It
		// is raised anew so that the explicit check below has a pending one to work on.
		RaiseCommandError(57, block);
		EXPECT_EQ(process->CheckErrorsAfterCommand(c.fHandle), c.fExpected);
		EXPECT_EQ(process->GetLanguageErrorCode(), c.fExpectedCode);
		EXPECT_EQ(fHarness.fHost.fRuns.size(), c.fExpectedRuns);
		EXPECT_EQ(process->IsAborting(), c.fAbortsAfter);
		// The dialog is reached just when the process data is known and no error method is set, in
		// both the running and the aborting case.
		EXPECT_EQ(sHandled > 0, c.fProcessData && !c.fErrorMethod);
		// Cases that end in the dialog are left out: the last errors are checked where the error
		// was recorded or caught, and there they must still hold 57.
		if (!c.fProcessData || c.fErrorMethod) {
			ASSERT_NE(process->GetLastErrors(), nullptr);
			EXPECT_EQ(LanguageErrorCodeOf(*process->GetLastErrors()), 57);
		}
		// Errors a case leaves on the task would be counted in the next one, since the loop stays
		// on one thread.
		VErrorTaskContext::GetCurrent()->FlushErrors();
	}
	// The sink is shared beyond this test, so the earlier one is put back.
	SetAlertSink(previousSink);
}

TEST_F(LanguageContextTest, ErrorMethodRunSetsErrorVariablesAndReportsItsFailure)
{
	Process process(fHarness.NewProcess());
	process->SetErrorMethodName(VString("onError"));
	process->SetCatchErrors(1);
	// A result of 12 makes the method itself fail, which is a different error from the 57 it is
	// run for.
	fHarness.fHost.fMethods["onError"] = 12;
	// Its failure reaches the error dialog at once, counted as a report: left pending, it would
	// be caught and run the error method again.
	static std::vector<std::string> sShown;
	sShown.clear();
	AlertSink previousSink = SetAlertSink([](const AlertRecord& inAlert) { sShown.push_back(inAlert.fText.ToUTF8()); });
	int32_t reports = GetRuntimeErrorReportCount();
	fHarness.fHost.RunErrorMethod(process.Get(), 57);
	ASSERT_EQ(fHarness.fHost.fRuns.size(), 1u);
	// Catching is off while the method runs and is back at 1 afterwards. If it stayed on, an error
	// inside the method would start the method again.
	EXPECT_EQ(fHarness.fHost.fCatchDuringRun[0], 0) << "no re-entry while it runs";
	EXPECT_EQ(process->GetCatchErrors(), 1);
	EXPECT_FALSE(process->IsInErrorMethod());
	EXPECT_EQ(AsTest(process.Get())->GetLong("Error"), 57);
	// No frame is running here, so there is no line to report and the variable is 0.
	EXPECT_EQ(AsTest(process.Get())->GetLong("Error line"), 0);
	EXPECT_TRUE(AsTest(process.Get())->HasVariable("Error method"));
	VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
	EXPECT_TRUE(errors->IsEmpty()) << "nothing left to catch";
	ASSERT_EQ(sShown.size(), 1u);
	EXPECT_NE(sShown[0].find("Error -10532 (QzRT)"), std::string::npos) << sShown[0];
	EXPECT_NE(sShown[0].find("methodName=\"onError\""), std::string::npos) << sShown[0];
	// The counter is compared with its value before the run, as other tests may have reported
	// errors already.
	EXPECT_EQ(GetRuntimeErrorReportCount(), reports + 1);

	// An aborted error method is no failure; no name runs nothing.
	fHarness.fHost.fMethods["onError"] = kErrorAborted;
	fHarness.fHost.RunErrorMethod(process.Get(), 57);
	EXPECT_TRUE(errors->IsEmpty());
	process->SetErrorMethodName(VString());
	fHarness.fHost.RunErrorMethod(process.Get(), 57);
	// Two runs in all: the failing one and the aborted one. The third call had an empty name and
	// ran nothing, and neither of the later calls added to the shown errors.
	EXPECT_EQ(fHarness.fHost.fRuns.size(), 2u);
	EXPECT_EQ(sShown.size(), 1u);
	SetAlertSink(previousSink);
}

TEST_F(LanguageContextTest, AbortTable)
{
	// One action together with the code and the abort state expected right after it, so a case is
	// checked at each step and not just at its end.
	struct Step {
		enum {
			kSet33,
			kBegin,
			kBeginLatched,
			kEnd,
			kReset
		} fAction;
		int16_t fCode;
		bool fAborting;
	};
	struct Case {
		const char* fName;
		std::vector<Step> fSteps;
	};
	// Ending an abort clears the code just when it is the abort's own -1000: a 33 set before
	// survives both begin and end. A latched abort is different in one point: its end clears the
	// code to 0 but IsAborting stays true until the process is reset.
	const Case cases[] = {
		{ "begin sets -1000, end clears", { { Step::kBegin, -1000, true }, { Step::kEnd, 0, false } } },
		{ "an earlier code stays", { { Step::kSet33, 33, false }, { Step::kBegin, 33, true }, { Step::kEnd, 33, false } } },
		{ "a latched abort survives its end", { { Step::kBeginLatched, -1000, true }, { Step::kEnd, 0, true }, { Step::kBegin, -1000, true }, { Step::kEnd, 0, true } } },
		{ "a latch once set stays", { { Step::kBegin, -1000, true }, { Step::kBeginLatched, -1000, true }, { Step::kEnd, 0, true } } },
		{ "a pooled process's reset clears the latch", { { Step::kBeginLatched, -1000, true }, { Step::kReset, 0, false }, { Step::kBegin, -1000, true }, { Step::kEnd, 0, false } } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// A new process for each case, because a latch left by one would keep the next one
		// aborting.
		Process process(fHarness.NewProcess());
		// The steps act through a component, apart from the reset, while the results are read from
		// the process. That shows the abort state and code are shared.
		VDBLanguageContext* component = process->GetAttachedContext(1);
		for (const Step& step : c.fSteps) {
			switch (step.fAction) {
				case Step::kSet33: SetLanguageErrorCode(component, 33); break;
				case Step::kBegin: component->BeginAbort(false); break;
				case Step::kBeginLatched: component->BeginAbort(true); break;
				case Step::kEnd: component->EndAbort(); break;
				case Step::kReset: process->ResetProcess(); break;
			}
			EXPECT_EQ(process->GetLanguageErrorCode(), step.fCode);
			EXPECT_EQ(process->IsAborting(), step.fAborting);
		}
	}
}

TEST_F(LanguageContextTest, AbortNotifiesEveryAttachedContext)
{
	Process process(fHarness.NewProcess());
	process->BeginAbort(false);
	process->EndAbort();
	// Begin and end were called on the host, and each of the three contexts must hear of both
	// exactly once.
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(AsTest(process->GetAttachedContext(i))->fAbortBegins, 1);
		EXPECT_EQ(AsTest(process->GetAttachedContext(i))->fAbortEnds, 1);
	}
	process->BeginAbort(true);
	process->EndAbort();
	EXPECT_EQ(AsTest(process.Get())->fAbortEnds, 1) << "a latched abort does not end";
}

TEST_F(LanguageContextTest, DeferredErrorsWaitForTheErrorMethodToEnd)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(2);
	// With nothing waiting the flush answers false, the same answer it gives when errors wait but
	// may not be delivered yet. The count tells the two apart.
	EXPECT_FALSE(process->FlushDeferredErrors());
	VRefPtr<VErrorBase> first(new VErrorBase(MakeVError(MakeOsType("QzRT"), 1)), false);
	VRefPtr<VErrorBase> second(new VErrorBase(MakeVError(MakeOsType("QzRT"), 2)), false);
	component->PushDeferredError(first.Get());
	component->PushDeferredError(second.Get());
	EXPECT_EQ(process->CountDeferredErrors(), 2u);

	// True enters an error method and false leaves it. While the depth is above zero a flush must
	// keep the errors, or they would be raised into the method that is handling another one.
	process->ChangeErrorMethodDepth(true);
	EXPECT_FALSE(process->FlushDeferredErrors());
	EXPECT_EQ(process->CountDeferredErrors(), 2u);
	process->ChangeErrorMethodDepth(false);

	EXPECT_TRUE(process->FlushDeferredErrors());
	EXPECT_EQ(process->CountDeferredErrors(), 0u);
	VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
	// The task receives the same error objects in the order they were pushed, not copies and not
	// reversed.
	ASSERT_EQ(errors->GetErrorCount(), 2u);
	EXPECT_EQ(errors->GetFirst(), first.Get());
	EXPECT_EQ(errors->GetLast(), second.Get());
}

TEST_F(LanguageContextTest, DeferredErrorFlagReachesTheCompiledSides)
{
	// Set before the process is made, so that the context created from this root already has its
	// compiled side.
	fHarness.fComponentRoots[1]->fRole = 2; // the second component runs compiled
	Process process(fHarness.NewProcess());
	auto* compiled = AsTest(process->GetAttachedContext(2));
	auto* interpreted = AsTest(process->GetAttachedContext(1));
	VRefPtr<VErrorBase> error(new VErrorBase(MakeVError(MakeOsType("QzRT"), 1)), false);
	process->PushDeferredError(error.Get());
	process->SetDeferredErrorFlag(true);
	EXPECT_EQ(compiled->fPendingErrorByte, 1);
	EXPECT_EQ(interpreted->fPendingErrorByte, -1) << "no compiled side";
	process->SetDeferredErrorFlag(false);
	// Clearing the flag has no effect while an error is still queued: compiled code watching the
	// byte would otherwise miss it. After the flush has emptied the queue the same call sets it to
	// 0.
	EXPECT_EQ(compiled->fPendingErrorByte, 1) << "an error still waits";
	EXPECT_TRUE(process->FlushDeferredErrors());
	process->SetDeferredErrorFlag(false);
	EXPECT_EQ(compiled->fPendingErrorByte, 0);
}

TEST_F(LanguageContextTest, ResetProcessClearsStateOfEveryContext)
{
	Process process(fHarness.NewProcess());
	calcblock frame(process.Get(), nullptr);
	CommandCallBlock block;
	block.frame = &frame;
	RaiseCommandError(57, block);
	// The errors are recorded while they are still pending on the task, and flushed after that. In
	// the other order there would be nothing to record.
	process->RecordLastErrors();
	VErrorTaskContext::GetCurrent()->FlushErrors();
	VRefPtr<VErrorBase> error(new VErrorBase(MakeVError(MakeOsType("QzRT"), 1)), false);
	process->PushDeferredError(error.Get());
	ASSERT_NE(process->GetLastErrors(), nullptr);
	// Read just before the reset, so that the difference of 3 is one selection reset for each
	// attached context. The end of a top level run, further down, resets the table contexts once.
	int32_t resets = fHarness.fBase->CountSelectionResets();
	process->ResetProcess();
	EXPECT_EQ(process->GetLastErrors(), nullptr);
	EXPECT_EQ(process->CountDeferredErrors(), 0u);
	EXPECT_EQ(process->GetLanguageErrorCode(), 0);
	EXPECT_EQ(fHarness.fBase->CountSelectionResets(), resets + 3);
	int32_t tableResets = fHarness.fBase->CountTableContextResets();
	process->EndTopLevelExecution(0);
	EXPECT_EQ(fHarness.fBase->CountTableContextResets(), tableResets + 1);
}

TEST_F(LanguageContextTest, NestedFormulasSeeTheirOwnFrame)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(1);
	std::vector<calcblock*> seen;
	// The formula runs itself once more from inside: called with 1 it makes a nested call with 2,
	// and with 2 it returns. The caller value thus both stops the recursion and sets the result, 1
	// * 10 = 10 for the outer call.
	AsTest(component)->fFormula = [&](calcblock& ioFrame) -> int16_t {
		seen.push_back(process->GetCurrentFrame());
		EXPECT_EQ(&ioFrame, process->GetCurrentFrame());
		if (ioFrame.GetCallerValue() == 1) {
			(void)component->ExecuteInFrame(nullptr, nullptr, nullptr, 2, nullptr, -1, nullptr); // only the frames it saw matter here
			seen.push_back(process->GetCurrentFrame());
		}
		return int16_t(ioFrame.GetCallerValue() * 10);
	};
	EXPECT_EQ(component->ExecuteInFrame(nullptr, nullptr, nullptr, 1, nullptr, 0, nullptr), 10);
	// Noted in order: the outer frame, the nested one, and the outer again after the nested call
	// has returned. The first and third being equal shows that the earlier frame is put back.
	ASSERT_EQ(seen.size(), 3u);
	EXPECT_NE(seen[0], seen[1]);
	EXPECT_EQ(seen[0], seen[2]);
	// The frame is read from the process although the component ran the formula, and it is null
	// again once the outermost call is over.
	EXPECT_EQ(process->GetCurrentFrame(), nullptr);
}

TEST_F(LanguageContextTest, VariablesGoToTheContextThatOwnsThem)
{
	Process process(fHarness.NewProcess());
	Process other(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(1);
	// A name in Pascal form, with its length first. Together with the scope and the owner's id it
	// decides which context holds the variable.
	const uint8_t name[] = { 1, 'v' };
	const uint8_t compiled[] = { 6, 2, 0, 0 }; // reference form
	struct Case {
		const char* fName;
		uint8_t fScope;
		const uint8_t* fReference;
		// The id of the owning context, where 0 stands for the caller itself.
		uint32_t fOwner;
		VDBLanguageContext* fExpected;
	};
	// The interprocess case asks with an id from the other process but gets the first process's
	// component, because that scope goes by root and the oldest context answers. The id 0xFFFFFC00
	// belongs to no context, and null is the result. A compiled local does not cross to another
	// process, while a compiled process variable does.
	const Case cases[] = {
		{ "local, no wrapper", 0, name, 0, component },
		{ "process, own id", 1, name, component->GetID(), component },
		{ "process, caller", 1, name, 0, component },
		{ "process, other context of the process", 1, name, process->GetID(), process.Get() },
		{ "interprocess, by root serial", 2, name, other->GetAttachedContext(1)->GetID(), component },
		{ "unknown owner", 1, name, 0xFFFFFC00u, nullptr },
		{ "compiled, caller", 1, compiled, 0, component },
		{ "compiled local of another process", 0, compiled, other->GetID(), nullptr },
		{ "compiled process variable of another process", 1, compiled, other->GetID(), other.Get() },
	};
	for (const Case& c : cases)
		EXPECT_EQ(component->GetContextForCode(c.fScope, c.fReference, c.fOwner), c.fExpected) << c.fName;

	StLanguageValue value;
	value->fKind = lkLongInteger;
	CellSet<int32_t>(&value.Get(), kValueOffset, 42);
	// The component runs the assignment but names the process as owner, so the value 42 must be
	// found in the process's variable afterwards.
	EXPECT_EQ(component->ExecuteTokens(1, name, process->GetID(), value.Get(), 0), 0);
	EXPECT_EQ(AsTest(process.Get())->GetLong("v"), 42);
	EXPECT_EQ(component->ExecuteTokens(1, name, 0xFFFFFC00u, value.Get(), 0), kNoContextForVariable);
	EXPECT_EQ(component->AssignVariableFor(1, name, 0xFFFFFC00u, value.Get()), kNoContextForVariable);
	EXPECT_EQ(component->GetVariableCellFor(1, name, 0xFFFFFC00u), nullptr);
	StLanguageValue result;
	bool error = false;
	// The result is given a kind beforehand, so that lkUndefined after the failed evaluation
	// proves the cell was reset and not just left alone.
	result->fKind = lkLongInteger;
	EXPECT_FALSE(component->EvaluateTokens(1, name, 0xFFFFFC00u, result.Get(), error));
	EXPECT_TRUE(error);
	EXPECT_EQ(result->fKind, lkUndefined);
	EXPECT_TRUE(component->EvaluateTokens(1, name, process->GetID(), result.Get(), error));
	// The value written through the component is read back through it, by the same owner id.
	EXPECT_EQ(GetLanguageValueAsLong(result.Get()), 42);
}

TEST_F(LanguageContextTest, WrapperRoutesLocalsToItsInterpretedContext)
{
	VRefPtr<VDBLanguageContext> wrapper(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	VRefPtr<VDBLanguageContext> interpreted(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	VRefPtr<VDBLanguageContext> compiled(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	interpreted->SetWrapper(wrapper.Get());
	compiled->SetWrapper(wrapper.Get());
	// The wrapper is told of both inner contexts, since a request from either of them is decided
	// by the pair: a local goes to the interpreted side even when compiled code asks.
	AsTest(wrapper.Get())->fInterpreted = interpreted.Get();
	AsTest(wrapper.Get())->fCompiled = compiled.Get();
	const uint8_t name[] = { 1, 'v' };
	const uint8_t reference[] = { 6, 2 };
	EXPECT_EQ(interpreted->GetContextForCode(0, name, 0), interpreted.Get());
	EXPECT_EQ(compiled->GetContextForCode(0, name, 0), interpreted.Get());
	// With the same scope the form of the reference decides: a name is looked up in the wrapper,
	// while a compiled reference goes to the compiled side, although the interpreted context
	// asked.
	EXPECT_EQ(interpreted->GetContextForCode(1, name, 0), wrapper.Get());
	EXPECT_EQ(interpreted->GetContextForCode(1, reference, 0), compiled.Get());
}

TEST_F(LanguageContextTest, ModeFlagsAndDefaultTable)
{
	Process process(fHarness.NewProcess());
	struct Case {
		int32_t fMode;
		bool fLegacy;
		uint32_t fCode;
		uint32_t fDataSource;
	};
	// Legacy value forms add one bit to each result: 4 to the code flags and 0x400 to the data
	// source flags. So mode 0 goes from 2 to 6 and from 0x200 to 0x600, and mode 2 goes from 0 to
	// 4 and from 4 to 0x404.
	const Case cases[] = { { 0, false, 2, 0x200 }, { 1, false, 3, 0x220 }, { 2, false, 0, 4 }, { 0, true, 6, 0x600 }, { 2, true, 4, 0x404 } };
	for (const Case& c : cases) {
		process->SetDateConversionMode(c.fMode);
		fHarness.fHost.SetLegacyValueForms(c.fLegacy);
		EXPECT_EQ(process->GetCodeModeFlags(), c.fCode) << c.fMode << c.fLegacy;
		EXPECT_EQ(process->GetDataSourceModeFlags(), c.fDataSource) << c.fMode << c.fLegacy;
	}
	fHarness.fHost.SetLegacyValueForms(false);
	process->SetDefaultTableNumber(7);
	EXPECT_EQ(process->GetDefaultTableNumber(), 7);
}

TEST_F(LanguageContextTest, JsonDatesSettingChoosesTheDateConversionMode)
{
	struct Case {
		const char* fName;
		bool fSettings;
		int fValue; // -1: attribute missing
		int32_t fMode;
	};
	// A missing attribute counts as on and gives mode 2, the same as true. Having no settings at
	// all is not the same as having empty ones: it gives mode 1, like false.
	const Case cases[] = { { "no settings", false, -1, 1 }, { "default", true, -1, 2 }, { "on", true, 1, 2 }, { "off", true, 0, 1 } };
	for (const Case& c : cases) {
		if (c.fSettings) {
			VRefPtr<VValueBag> settings(new VValueBag, false);
			// The setting is found under com.qz, database, misc, so the bags are built from the
			// inside out. With -1 none of them is made and the settings bag stays empty.
			if (c.fValue >= 0) {
				VRefPtr<VValueBag> misc(new VValueBag, false);
				misc->SetBool("allow_json_dates", c.fValue != 0);
				VRefPtr<VValueBag> database(new VValueBag, false);
				database->AddElement("misc", misc.Get());
				VRefPtr<VValueBag> qz(new VValueBag, false);
				qz->AddElement("database", database.Get());
				settings->AddElement("com.qz", qz.Get());
			}
			fHarness.fHost.SetSettings(settings.Get());
		} else {
			fHarness.fHost.SetSettings(nullptr);
		}
		// The process is made after the settings are in place, as its mode is read straight after
		// creation.
		Process process(fHarness.NewProcess());
		EXPECT_EQ(process->GetDateConversionMode(), c.fMode) << c.fName;
	}
}

TEST_F(LanguageContextTest, SystemVariablesOfANewProcess)
{
	Process process(fHarness.NewProcess());
	TestContext* context = AsTest(process.Get());
	EXPECT_EQ(context->GetLong("OK"), 0);
	EXPECT_EQ(context->GetLong("FldDelimit"), 9);
	EXPECT_EQ(context->GetLong("RecDelimit"), 13);
	EXPECT_EQ(context->GetLong("Error"), 0);
	EXPECT_TRUE(context->HasVariable("Document"));
	// The list is compared with its order, so a variable marked twice, or in another place, fails
	// as well.
	EXPECT_EQ(context->fMarked, (std::vector<std::string>{ "OK", "Document", "FldDelimit", "RecDelimit", "Error" }));

	EXPECT_FALSE(process->IsOKSet());
	process->SetOK(true);
	EXPECT_TRUE(process->IsOKSet());
	EXPECT_EQ(context->GetLong("OK"), 1);
	process->SetOK(false);
	EXPECT_FALSE(process->IsOKSet());
	process->SetDocument(VString("/data/report.txt"));
	StLanguageValue document;
	bool missing = true;
	// The literal is split after the length byte on purpose. A hex escape takes as many hex digits
	// as follow, and the D of "Document" is one, so in a single literal it would be read as \x08D.
	ASSERT_TRUE(process->EvaluateTokens(1, reinterpret_cast<const uint8_t*>("\x08"
																			"Document"),
		0, document.Get(), missing));
	VString path;
	LanguageValueToString(document.Get(), path);
	EXPECT_EQ(path.ToUTF8(), "/data/report.txt");

	int16_t field = 0, record = 0;
	process->GetTextDelimiters(&field, &record);
	EXPECT_EQ(field, 9);
	EXPECT_EQ(record, 13);
	StLanguageValue value;
	value->fKind = lkLongInteger;
	// The delimiter comes back as one byte: 300 is 256 + 44, so 44 is the answer. A value from 0
	// to 255 would come back unchanged.
	CellSet<int32_t>(&value.Get(), kValueOffset, 300);
	const uint8_t name[] = { 10, 'F', 'l', 'd', 'D', 'e', 'l', 'i', 'm', 'i', 't' };
	process->ExecuteTokens(1, name, 0, value.Get(), 0);
	process->GetTextDelimiters(&field, &record);
	EXPECT_EQ(field, 44);
}

TEST_F(LanguageContextTest, FormVariableNames)
{
	Process process(fHarness.NewProcess());
	VString name;
	// The number is written in hexadecimal, so 42 becomes 2A. The unique names below add a counter
	// behind the last underscore.
	MakeFormVariableName(42, name);
	EXPECT_EQ(name.ToUTF8(), "$form_2A_");
	// The component asks first and gets 1, the process then gets 2: one counter serves the
	// contexts of the process, or both names would end in 1.
	VString first, second;
	process->GetAttachedContext(1)->MakeUniqueFormVariableName(42, first);
	process->MakeUniqueFormVariableName(42, second);
	EXPECT_EQ(first.ToUTF8(), "$form_2A_1");
	EXPECT_EQ(second.ToUTF8(), "$form_2A_2");
}

TEST(ValueTypeNames, EveryKind)
{
	struct Case {
		std::vector<int> fKinds;
		const char* fName;
	};
	const Case cases[] = {
		{ { 0, 2, 24, 33 }, "String" },
		{ { 1, 8, 9, 25, 27, 28, 35 }, "Number" },
		{ { 3 }, "Graph" },
		{ { 4 }, "Date" },
		{ { 5 }, "None" },
		{ { 6 }, "Boolean" },
		{ { 7 }, "SubTable" },
		{ { 10 }, "Picture" },
		{ { 11 }, "Time" },
		{ { 12 }, "Variant" },
		{ { 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 26, 29, 31, 32, 34, 39, 41 }, "Array" },
		{ { 23, 40 }, "Pointer" },
		{ { 30 }, "Blob" },
		{ { 38 }, "Object" },
		{ { 42 }, "Collection" },
		{ { 36, 37, 43, 100, 254, 255 }, "unknown" },
	};
	for (const Case& c : cases) {
		for (int kind : c.fKinds) {
			// The cell holds nothing but its kind, with a null reference. The name must therefore
			// come from the kind byte alone, without following the reference.
			LanguageValue cell{};
			cell.fKind = uBYTE(kind);
			SetCellReference(cell, nullptr);
			VString name;
			GetValueTypeName(cell, name);
			EXPECT_EQ(name.ToUTF8(), c.fName) << kind;
			EXPECT_TRUE(ValueHasTypeName(cell, VString(c.fName))) << kind;
		}
	}
	LanguageValue text{};
	text.fKind = lkUnicodeText;
	// The comparison respects case, so a lower case "string" does not match.
	EXPECT_FALSE(ValueHasTypeName(text, VString("string")));
}

TEST_F(LanguageContextTest, PerProcessStacks)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(2);

	// Current object: empty and "no object" both answer null, but differ in depth.
	EXPECT_EQ(process->GetCurrentFormObject(), nullptr);
	// Popping an empty stack is allowed and answers false.
	EXPECT_FALSE(process->PopCurrentObject());
	process->PushNoObject();
	EXPECT_EQ(process->GetCurrentFormObject(), nullptr);
	EXPECT_EQ(component->CountCurrentObjects(), 1u);
	// Made-up addresses. The stack may hand them back for comparison, but following them would
	// crash the test.
	auto* outer = reinterpret_cast<VFormObject*>(0x10);
	auto* inner = reinterpret_cast<VFormObject*>(0x20);
	VRefPtr<VQzPointer> pointer(VQzPointer::MakeField(3, 0), false);
	process->PushCurrentObject(nullptr, outer);
	component->PushCurrentObject(pointer.Get(), inner);
	EXPECT_EQ(process->GetCurrentFormObject(), inner);
	EXPECT_EQ(process->GetCurrentObjectPointer(), pointer.Get());
	// One reference is the test's own pointer and the other the stack's. The pop below must give
	// the second one back, or the pointer would leak.
	EXPECT_EQ(pointer->GetRefCount(), 2) << "the stack holds a reference";
	EXPECT_TRUE(process->PopCurrentObject());
	EXPECT_EQ(pointer->GetRefCount(), 1);
	EXPECT_EQ(component->GetCurrentFormObject(), outer);

	// This.
	process->PopThisObject();
	// Popping and replacing on an empty stack change nothing; in particular, a replace does not
	// push, as the count of 0 shows.
	process->ReplaceThisObject(nullptr);
	EXPECT_EQ(process->CountThisObjects(), 0u);
	VRefPtr<VJSONObject> row1(new VJSONObject, false);
	VRefPtr<VJSONObject> row2(new VJSONObject, false);
	component->PushThisObject(row1.Get());
	EXPECT_EQ(process->GetThisObject(), row1.Get());
	process->ReplaceThisObject(row2.Get());
	EXPECT_EQ(process->GetThisObject(), row2.Get());
	// Replacing lets go of the old top: row1 is held by the test alone again, and the depth stays
	// at 1.
	EXPECT_EQ(row1->GetRefCount(), 1);
	EXPECT_EQ(process->CountThisObjects(), 1u);
	process->PopThisObject();
	EXPECT_EQ(process->GetThisObject(), nullptr);
	EXPECT_EQ(row2->GetRefCount(), 1);

	// Menu selection.
	uint8_t flag = 7;
	EXPECT_EQ(process->GetMenuSelection(&flag), 0);
	// An empty stack answers 0 and does not write to the flag, so the 7 set before is still there.
	// A caller has to give the flag a value first.
	EXPECT_EQ(flag, 7);
	// Two numbers share one value, 2 in the upper and 5 in the lower 16 bits, which makes 131077.
	// The second push comes through the component and lands on the same stack.
	process->PushMenuSelection((2 << 16) | 5, 1);
	component->PushMenuSelection((3 << 16) | 1, 0);
	EXPECT_EQ(process->GetMenuSelection(&flag), (3 << 16) | 1);
	EXPECT_EQ(flag, 0);
	process->PopMenuSelection();
	EXPECT_EQ(component->GetMenuSelection(&flag), (2 << 16) | 5);
	EXPECT_EQ(flag, 1);
}

TEST_F(LanguageContextTest, RangeCheckingFollowsTheRootAndSettleOnTheWrapper)
{
	Process process(fHarness.NewProcess());
	EXPECT_EQ(process->GetRangeChecking(), 1);
	// Set on one component's root, the value reaches the host root and the contexts already living
	// on the other roots too.
	fHarness.fComponentRoots[0]->SetRangeChecking(0);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(process->GetAttachedContext(i)->GetRangeChecking(), 0) << i;
	EXPECT_EQ(fHarness.fHostRoot->GetRangeChecking(), 0);
	Process later(fHarness.NewProcess());
	EXPECT_EQ(later->GetAttachedContext(2)->GetRangeChecking(), 0) << "new contexts copy the outermost root";
	// On a context the setting stays with its process: the later one changes to 1 while the first
	// keeps 0. Setting it on a root is what reaches existing contexts.
	later->SetRangeChecking(1);
	EXPECT_EQ(later->GetRangeChecking(), 1);
	EXPECT_EQ(process->GetRangeChecking(), 0);
}

TEST_F(LanguageContextTest, WebSessionOfTheProcess)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(1);
	VString id;
	// Without a session the call answers false.
	EXPECT_FALSE(process->GetWebSessionId(id));
	VUUID uuid;
	uuid.Regenerate();
	component->SetWebSessionIdFromUUID(uuid);
	EXPECT_TRUE(process->GetWebSessionId(id));
	VString expected;
	uuid.GetString(expected);
	EXPECT_EQ(id.ToUTF8(), expected.ToUTF8());
	// A default UUID stands for no session and removes the one set before. The getter then also
	// empties its output, so the old id held in the variable is not mistaken for a current one.
	component->SetWebSessionIdFromUUID(VUUID());
	EXPECT_FALSE(process->GetWebSessionId(id));
	EXPECT_TRUE(id.IsEmpty());

	VTime time;
	process->CopyWebSessionTime(time);
	// The time starts out null, which is how a caller tells that none was set; it is kept apart
	// from the id removed just above.
	EXPECT_TRUE(time.IsNull());
	VTime now;
	now.FromSystemTime();
	component->SetWebSessionTime(now);
	process->CopyWebSessionTime(time);
	EXPECT_FALSE(time.IsNull());
	EXPECT_EQ(time.GetMilliseconds(), now.GetMilliseconds());
}

TEST_F(LanguageContextTest, MethodFrameTakesTheTableAndDeliversDeferredErrors)
{
	Process process(fHarness.NewProcess());
	TestContext* context = AsTest(process.Get());
	LanguageValue* parameters[1] = { nullptr };
	struct Case {
		int16_t fTable;
		int16_t fExpected;
	};
	// The frame takes the table number without its sign, so -5 and 5 both give 5. INT16_MIN is the
	// edge: its opposite, 32768, does not fit in 16 bits, and the result is held at 32767.
	for (const Case& c : { Case{ -5, 5 }, Case{ 5, 5 }, Case{ 0, 0 }, Case{ INT16_MIN, INT16_MAX } }) {
		int16_t seen = -1;
		context->fMethod = [&](calcblock& ioFrame) -> int16_t {
			seen = ioFrame.GetDefaultTableNumber();
			EXPECT_EQ(ioFrame.GetParameterCount(), 1);
			// The same array is expected, not a copy, so the caller's parameters must stay alive
			// for as long as the method runs.
			EXPECT_EQ(ioFrame.GetParameters(), parameters);
			EXPECT_EQ(ioFrame.GetCallerValue(), 9);
			return 0;
		};
		EXPECT_EQ(process->ExecuteMethodInFrame(nullptr, nullptr, c.fTable, 9, 1, parameters, nullptr), 0);
		EXPECT_EQ(seen, c.fExpected) << c.fTable;
	}
	// Errors thrown by the method's code reach the task when it returns.
	VRefPtr<VErrorBase> thrown(new VErrorBase(MakeVError(MakeOsType("QzRT"), 3)), false);
	context->fMethod = [&](calcblock&) -> int16_t {
		process->PushDeferredError(thrown.Get());
		return 3;
	};
	EXPECT_EQ(process->ExecuteMethodInFrame(nullptr, nullptr, 0, 0, -1, nullptr, nullptr), 3);
	// The queue is empty on return and the error is the last one on the task: the method's own
	// result of 3 is passed on and does not hold the delivery back.
	EXPECT_EQ(process->CountDeferredErrors(), 0u);
	EXPECT_EQ(VErrorTaskContext::GetCurrent()->GetContext()->GetLast(), thrown.Get());
}

TEST_F(LanguageContextTest, TheTaskKeepsAKeptContextBetweenRunsAndLosesItAtTheKeepsEnd)
{
	Process process(fHarness.NewProcess());
	Process other(fHarness.NewProcess());
	// What the task answers before, during and after a run of the context in a frame.
	auto run = [](VDBLanguageContext* inContext) {
		std::vector<VDBLanguageContext*> seen{ GetTaskLanguageContext() };
		calcblock frame(inContext, nullptr);
		// Putting a frame in makes its context the task's, and putting the previous one back ends
		// the run. The frame lives on this function's stack, so it must be swapped out before the
		// function returns.
		calcblock* previous = inContext->SwapCurrentFrame(&frame);
		seen.push_back(GetTaskLanguageContext());
		inContext->SwapCurrentFrame(previous);
		seen.push_back(GetTaskLanguageContext());
		return seen;
	};
	using Seen = std::vector<VDBLanguageContext*>;
	VDBLanguageContext* const p = process.Get();
	// The three entries are the task's context before, during and after the run.
	EXPECT_EQ(run(p), (Seen{ nullptr, p, nullptr })) << "unkept, a run's end clears the task's context";

	p->KeepTaskContext();
	EXPECT_EQ(GetTaskLanguageContext(), nullptr) << "a keep alone sets nothing";
	EXPECT_EQ(run(p), (Seen{ nullptr, p, p }));
	EXPECT_EQ(run(p), (Seen{ p, p, p })) << "the next run finds it";
	// Another context's run in between takes the task and, unkept, clears it: the next run of
	// the kept context sets it again.
	EXPECT_EQ(run(other.Get()), (Seen{ p, other.Get(), nullptr }));
	EXPECT_EQ(run(p), (Seen{ nullptr, p, p }));
	// Keeps nest; the last end clears.
	p->KeepTaskContext();
	// Two keeps are open here, so this end leaves one and the context stays; the next end closes
	// the last one.
	p->EndKeepTaskContext();
	EXPECT_EQ(GetTaskLanguageContext(), p);
	p->EndKeepTaskContext();
	EXPECT_EQ(GetTaskLanguageContext(), nullptr);
	// An end without a keep changes nothing, and leaves no debt for the next keep.
	p->EndKeepTaskContext();
	p->KeepTaskContext();
	// If the stray end had been counted, the keep after it would just have balanced it, and the
	// last entry would be null here instead of p.
	EXPECT_EQ(run(p), (Seen{ nullptr, p, p }));
	p->EndKeepTaskContext();
	EXPECT_EQ(GetTaskLanguageContext(), nullptr);

	// A keep that ends while a frame runs leaves the context to the run, whose end clears it.
	calcblock frame(p, nullptr);
	p->KeepTaskContext();
	// The frame goes in while the keep is open and the keep ends before the frame does, so two
	// reasons to hold the context overlap and go in turn.
	calcblock* previous = p->SwapCurrentFrame(&frame);
	p->EndKeepTaskContext();
	EXPECT_EQ(GetTaskLanguageContext(), p);
	p->SwapCurrentFrame(previous);
	EXPECT_EQ(GetTaskLanguageContext(), nullptr);
}

namespace {

// A worker's call that runs in a frame of the context, noting what the task answers before and
// during the run; it fails with inResult.
class NotedRun : public VQzWorkerMessage {
public:
	// The vector is held by reference, so it must outlive the message, which runs later than it is
	// posted.
	NotedRun(std::vector<std::pair<VDBLanguageContext*, VDBLanguageContext*>>& ioSeen, sWORD inResult = 0)
		: fSeen(ioSeen)
		, fResult(inResult)
	{}
	sWORD Execute(VDBLanguageContext* inContext, void*) override
	{
		// Read before the frame goes in: this is where a context kept from the previous call of
		// the batch shows.
		VDBLanguageContext* before = GetTaskLanguageContext();
		calcblock frame(inContext, nullptr);
		calcblock* previous = inContext->SwapCurrentFrame(&frame);
		fSeen.emplace_back(before, GetTaskLanguageContext());
		inContext->SwapCurrentFrame(previous);
		return fResult;
	}

private:
	std::vector<std::pair<VDBLanguageContext*, VDBLanguageContext*>>& fSeen;
	sWORD fResult;
};

} // namespace

TEST_F(LanguageContextTest, AWorkersBatchKeepsItsContextFromCallToCallAndAnIdleWorkerHasNone)
{
	StServiceInstaller<IProcessLanguageControl> control(ProcessLanguageControlSlot(), &VProcessContexts::Get());
	Process process(fHarness.NewProcess());
	VDBLanguageContext* const p = process.Get();
	VRefPtr<VQzWorker> worker(new VQzWorker(VString("batch"), nullptr, true), false);
	std::vector<std::pair<VDBLanguageContext*, VDBLanguageContext*>> seen;
	auto post = [&](sWORD inResult) {
		// The local pointer goes away when the lambda returns, while the call runs later. The
		// worker therefore needs a reference of its own from Post.
		VRefPtr<VQzWorkerMessage> call(new NotedRun(seen, inResult), false);
		worker->Post(call.Get());
	};
	using Seen = std::vector<std::pair<VDBLanguageContext*, VDBLanguageContext*>>;
	for (int i = 0; i < 3; ++i)
		post(0);
	EXPECT_EQ(worker->ProcessMessages(p), 0);
	// The first call finds no context on the task and the next two find p, although each of them
	// took its own frame out again.
	EXPECT_EQ(seen, (Seen{ { nullptr, p }, { p, p }, { p, p } }));
	EXPECT_EQ(GetTaskLanguageContext(), nullptr) << "the idle worker";

	// A failing call ends the batch and the task loses the context; the calls after it wait
	// for the next batch, which starts as the first did.
	seen.clear();
	post(0);
	post(7);
	post(0);
	// Three calls are posted and the second one fails. Its 7 becomes the batch's result, two runs
	// are noted, and one message stays in the queue.
	EXPECT_EQ(worker->ProcessMessages(p), 7);
	EXPECT_EQ(seen, (Seen{ { nullptr, p }, { p, p } }));
	EXPECT_EQ(GetTaskLanguageContext(), nullptr);
	EXPECT_EQ(worker->CountMessages(), 1u);
	seen.clear();
	EXPECT_EQ(worker->ProcessMessages(p), 0);
	// The call left over runs as the first of a new batch, so it finds no context, just as the
	// very first call did.
	EXPECT_EQ(seen, (Seen{ { nullptr, p } }));
	EXPECT_EQ(GetTaskLanguageContext(), nullptr);
}
