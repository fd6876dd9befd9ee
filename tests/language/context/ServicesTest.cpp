/*
 * Checks the objects a language context hands out, and above all who holds them: the process, the
 * asking context, the outermost root, or all cooperative processes together. Tests usually make a
 * Process, ask through one attached context and compare with the answer of another, using pointer
 * equality for sharing and reference counts for ownership. Later tests follow the same objects to
 * their end, through a process reset, the end of the process or a change of setting. Process-wide
 * hooks such as the connection manager, the formula parser and the window manager point at test
 * locals, so they are removed before those locals go.
 */
#include "ContextHarness.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VNamedSet.h"
#include "values/VQzPointer.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileDesc.h"
#include "platform/base/VFolder.h"
#include "platform/wire/http/VHTTPResponse.h"
#include "support/TempFolder.h"
#include "platform/base/VTask.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowStandIns.h"
#include "xml/dom/ProcessXMLObjects.h"
#include "xml/dom/VXMLMgr.h"
#include "xml/dom/VXMLSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace ulmo;

namespace {

// An unchecked cast: the argument must really be a TestContext, as the harness's process contexts
// are.
TestContext* AsTest(VDBLanguageContext* inContext)
{
	return static_cast<TestContext*>(inContext);
}

class ServicesTest : public ::testing::Test {
protected:
	// Runs even when a failed ASSERT left the test body early, so errors raised by one test are
	// not met by the next.
	void TearDown() override { VErrorTaskContext::GetCurrent()->FlushErrors(); }
	ContextHarness fHarness;
};

// Records what the language layer asks of the SQL connection manager.
struct RecordingConnectionManager : ISQLConnectionManager {
	// Ids in the order they were closed, which lets a test check the order as well as the set.
	std::vector<int64_t> fClosed;
	int32_t fDroppedContexts = 0;
	void CloseConnection(int64_t inID) override { fClosed.push_back(inID); }
	void StatementContextDropped(VEngineSQLContext*) override { ++fDroppedContexts; }
};

// Removes the manager on every way out of the block. Declare it before the Process whose end is to
// be recorded, so that the process ends while the manager is still installed.
struct ConnectionManagerScope {
	explicit ConnectionManagerScope(ISQLConnectionManager* inManager) { SetSQLConnectionManager(inManager); }
	~ConnectionManagerScope() { SetSQLConnectionManager(nullptr); }
};

} // namespace

// Contexts of one process must agree on these objects and different processes must not. Most pairs
// are asked through a component and the host context, since an object kept on the asking context
// would then differ.
TEST_F(ServicesTest, ProcessObjectsAreMadeOnceAndSharedByTheContextsOfTheProcess)
{
	Process first(fHarness.NewProcess());
	Process second(fHarness.NewProcess());
	VDBLanguageContext* component = first->GetAttachedContext(2);

	// Asked without making, the lists stay missing.
	EXPECT_EQ(first->GetNamedSetList(false), nullptr);
	// Asking with false must not make the list even on the way through a component, which is why
	// the process itself is asked again afterwards.
	EXPECT_EQ(component->GetNamedSelectionList(false), nullptr);
	EXPECT_EQ(first->GetNamedSelectionList(false), nullptr);

	// Made through the component but found through the process, so the list is kept where all of
	// its contexts look.
	VNamedSetList* sets = component->GetNamedSetList(true);
	ASSERT_NE(sets, nullptr);
	EXPECT_FALSE(sets->IsShared()) << "a process's own list takes no lock";
	EXPECT_EQ(first->GetNamedSetList(false), sets);
	VNamedSelectionList* selections = component->GetNamedSelectionList(true);
	EXPECT_EQ(first->GetNamedSelectionList(false), selections);

	// Each getter answers one object per process, whichever context of the process asks.
	EXPECT_EQ(component->GetWindowStack(), first->GetWindowStack());
	EXPECT_TRUE(first->GetWindowStack()->GetBottomMayClose());
	EXPECT_EQ(GetXMLSettings(*component), GetXMLSettings(*first.Get()));
	EXPECT_EQ(GetXMLSettings(*first.Get())->GetEncoding().ToUTF8(), "UTF-8");
	EXPECT_EQ(component->GetEnvironmentVariables(), first->GetEnvironmentVariables());
	EXPECT_EQ(component->GetQRControllerFactory(), first->GetQRControllerFactory());

	EXPECT_NE(second->GetWindowStack(), first->GetWindowStack());
	EXPECT_NE(GetXMLSettings(*second.Get()), GetXMLSettings(*first.Get()));
	EXPECT_NE(second->GetNamedSetList(true), sets);

	// Credentials are the asking context's own.
	EXPECT_NE(component->GetHTTPAuthInfos(), first->GetHTTPAuthInfos());
	EXPECT_EQ(first->GetHTTPAuthInfos(), first->GetHTTPAuthInfos());
	// Server and proxy credentials are separate objects even within one context.
	EXPECT_NE(first->GetHTTPAuthInfos(), first->GetHTTPProxyAuthInfos());
}

TEST_F(ServicesTest, InterprocessObjectsLiveOnTheOutermostRoot)
{
	VDBLanguageRoot* component = fHarness.fComponentRoots[1];
	EXPECT_EQ(component->GetNamedSetList(false), nullptr);
	EXPECT_EQ(component->GetNamedSelectionList(false), nullptr);
	// Made through a component's root, yet the next check finds it on the host root: the request
	// goes outward, so the host and its components share one list.
	VNamedSetList* sets = component->GetNamedSetList(true);
	ASSERT_NE(sets, nullptr);
	// Several processes may reach this list at the same time, so unlike a process's own it is
	// marked shared.
	EXPECT_TRUE(sets->IsShared());
	EXPECT_EQ(fHarness.fHostRoot->GetNamedSetList(false), sets);
	VNamedSelectionList* selections = fHarness.fHostRoot->GetNamedSelectionList(true);
	EXPECT_EQ(component->GetNamedSelectionList(false), selections);
	EXPECT_EQ(component->GetTreeCommands(), fHarness.fHostRoot->GetTreeCommands());

	Process process(fHarness.NewProcess());
	EXPECT_EQ(process->GetAttachedContext(1)->GetTreeCommands(), fHarness.fHostRoot->GetTreeCommands());
	EXPECT_NE(process->GetNamedSetList(true), sets) << "a process's own sets are not the interprocess ones";
}

TEST_F(ServicesTest, CooperativeProcessesShareManagersAndPreemptiveOnesHaveTheirOwn)
{
	Process first(fHarness.NewProcess());
	Process second(fHarness.NewProcess());
	VQzFileManager* shared = first->GetFileManager();
	ASSERT_NE(shared, nullptr);
	EXPECT_EQ(second->GetAttachedContext(1)->GetFileManager(), shared);
	EXPECT_EQ(fHarness.fHostRoot->GetFileManager(), shared);
	EXPECT_EQ(GetXMLManager(*second.Get()), GetXMLManager(*first.Get()));

	VDBLanguageContext* preemptive = nullptr;
	VQzFileManager* own[3] = {};
	VXMLMgr* ownXML[2] = {};
	// The process has to be made on this thread to be preemptive. It asks through its own context,
	// then a component's, then its own again, so both sharing and stability are covered.
	std::thread thread([&] {
		preemptive = fHarness.NewProcess();
		own[0] = preemptive->GetFileManager();
		own[1] = preemptive->GetAttachedContext(2)->GetFileManager();
		own[2] = preemptive->GetFileManager();
		ownXML[0] = GetXMLManager(*preemptive);
		ownXML[1] = GetXMLManager(*preemptive->GetAttachedContext(1));
	});
	// The arrays are plain memory filled by the thread and may be read only after this.
	thread.join();
	// Takes the process over so that it ends with this test. It is still alive during the checks
	// below, so an address seen by the thread cannot have been freed and reused.
	Process end(preemptive);
	ASSERT_NE(own[0], nullptr);
	EXPECT_NE(own[0], shared);
	EXPECT_EQ(own[1], own[0]);
	EXPECT_EQ(own[2], own[0]);
	EXPECT_NE(ownXML[0], GetXMLManager(*first.Get()));
	EXPECT_EQ(ownXML[1], ownXML[0]);
}

// Several preemptive processes (threads) and cooperative ones (fibers of the main task) ask
// for their services at once: every object is made once per holder.
TEST_F(ServicesTest, ProcessesRacingForServicesGetOneObjectPerHolder)
{
	constexpr int kThreads = 4;
	constexpr int kFibers = 3;
	constexpr int kRounds = 100;
	// One record per process, written by that process alone, so the records need no lock.
	struct Seen {
		VDBLanguageContext* fProcess = nullptr;
		VQzFileManager* fFiles = nullptr;
		VXMLMgr* fXML = nullptr;
		VTreeCommands* fTrees = nullptr;
		VNamedSetList* fSets = nullptr;
		VNamedSelectionList* fSelections = nullptr;
		bool fStable = true;
	};
	// Sized before the first start: the threads and fibers keep references to elements, which a
	// growing vector would invalidate. Indexes 0 to 3 are the threads, 4 to 6 the fibers.
	std::vector<Seen> seen(kThreads + kFibers);
	// Counts the threads only. The fibers wait for the go signal too but do not report, since they
	// share the main thread and run when it yields.
	std::atomic<int> ready{ 0 };
	std::atomic<bool> go{ false };
	auto ask = [&](Seen& ioSeen, bool inYield) {
		for (int round = 0; round < kRounds; ++round) {
			// Rounds 0, 1, 2, 3 ask contexts 0, 1, 2, 0, so the host and both components have to
			// give the same answers.
			VDBLanguageContext* context = ioSeen.fProcess->GetAttachedContext(round % 3);
			VQzFileManager* files = context->GetFileManager();
			VXMLMgr* xml = GetXMLManager(*context);
			VTreeCommands* trees = context->GetTreeCommands();
			VNamedSetList* sets = context->GetRoot()->GetNamedSetList(true);
			VNamedSelectionList* selections = context->GetRoot()->GetNamedSelectionList(true);
			// The first round records the answers and the other 99 are compared with them; a
			// service made twice in a race would show up as a change.
			if (round == 0) {
				ioSeen.fFiles = files;
				ioSeen.fXML = xml;
				ioSeen.fTrees = trees;
				ioSeen.fSets = sets;
				ioSeen.fSelections = selections;
			} else if (files != ioSeen.fFiles || xml != ioSeen.fXML || trees != ioSeen.fTrees || sets != ioSeen.fSets || selections != ioSeen.fSelections) {
				ioSeen.fStable = false;
			}
			// Fibers switch only when they yield, so without this one fiber would finish its 100
			// rounds before the next began.
			if (inYield)
				VTask::YieldNow();
		}
	};
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t) {
		// The index is captured by value because the loop variable changes while the thread is
		// starting.
		threads.emplace_back([&, t] {
			Seen& mine = seen[size_t(t)];
			mine.fProcess = fHarness.NewProcess();
			++ready;
			// Holds every thread at the gate, so the first requests fall as close together as
			// possible.
			while (!go.load())
				std::this_thread::yield();
			ask(mine, false);
		});
	}
	std::vector<VRefPtr<VTask>> fibers;
	for (int f = 0; f < kFibers; ++f) {
		fibers.emplace_back(new VTask(0, eTaskStyleFiber, [&, f](VTask*) -> sLONG {
			Seen& mine = seen[size_t(kThreads + f)];
			mine.fProcess = fHarness.NewProcess();
			// Has to yield to other fibers and not just to other threads: the code that sets the
			// signal runs on this same thread.
			while (!go.load())
				VTask::YieldNow();
			ask(mine, true);
			return 0;
		}),
			false);
		ASSERT_TRUE(fibers.back()->Run());
	}
	// Waits for the four threads to have their processes; the signal is given only then.
	while (ready.load() < kThreads)
		std::this_thread::yield();
	go = true;
	// Waiting here lets the fibers run on the main task, each with a limit on the wait.
	for (auto& fiber : fibers)
		ASSERT_TRUE(fiber->WaitForDeath(60000));
	for (auto& thread : threads)
		thread.join();

	// A set drops equal pointers, so a size of 4 at the end proves that the four preemptive
	// processes had four different managers.
	std::set<VQzFileManager*> preemptiveFiles;
	std::set<VXMLMgr*> preemptiveXML;
	for (int i = 0; i < kThreads + kFibers; ++i) {
		const Seen& s = seen[size_t(i)];
		SCOPED_TRACE(i);
		ASSERT_NE(s.fProcess, nullptr);
		EXPECT_TRUE(s.fStable);
		EXPECT_EQ(s.fProcess->IsPreemptive(), i < kThreads);
		EXPECT_EQ(s.fTrees, fHarness.fHostRoot->GetTreeCommands());
		EXPECT_EQ(s.fSets, fHarness.fHostRoot->GetNamedSetList(false));
		EXPECT_EQ(s.fSelections, fHarness.fHostRoot->GetNamedSelectionList(false));
		if (i < kThreads) {
			EXPECT_NE(s.fFiles, fHarness.fHostRoot->GetFileManager());
			EXPECT_NE(s.fXML, GetXMLManager(*fHarness.fHostRoot));
			preemptiveFiles.insert(s.fFiles);
			preemptiveXML.insert(s.fXML);
		} else {
			EXPECT_EQ(s.fFiles, fHarness.fHostRoot->GetFileManager());
			EXPECT_EQ(s.fXML, GetXMLManager(*fHarness.fHostRoot));
		}
	}
	EXPECT_EQ(preemptiveFiles.size(), size_t(kThreads));
	EXPECT_EQ(preemptiveXML.size(), size_t(kThreads));
	// The processes end only after the comparisons, since a manager freed earlier could have had
	// its address given to another one.
	for (Seen& s : seen)
		Process end(s.fProcess);
}

TEST_F(ServicesTest, SettersKeepOneReferenceAndRetainedGettersHandOneOut)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(1);
	VRefPtr<VSOAPRequestContext> a(new VSOAPRequestContext, false);
	VRefPtr<VSOAPRequestContext> b(new VSOAPRequestContext, false);
	EXPECT_FALSE(process->HasSoapContext());
	EXPECT_EQ(process->GetSoapContext(), nullptr);
	component->SetSoapContext(a.Get());
	// One reference is the local one and one the process's, although a component's context was
	// asked to store it.
	EXPECT_EQ(a->GetRefCount(), 2);
	component->SetSoapContext(a.Get());
	EXPECT_EQ(a->GetRefCount(), 2) << "the same object again changes nothing";
	EXPECT_TRUE(process->HasSoapContext());
	// This getter adds a reference that the caller must release: the count goes from 2 to 3 and
	// back.
	VSOAPRequestContext* retained = process->GetSoapContext();
	EXPECT_EQ(retained, a.Get());
	EXPECT_EQ(a->GetRefCount(), 3);
	retained->Release();
	// Replacing gives up the old object's reference, leaving a with its local one, and takes one
	// on b.
	process->SetSoapContext(b.Get());
	EXPECT_EQ(a->GetRefCount(), 1);
	EXPECT_EQ(b->GetRefCount(), 2);

	// The other retained getters and the plain ones.
	VRefPtr<VSOAPClientObject> client(new VSOAPClientObject, false);
	VRefPtr<VBeginEndSQLSession> session(new VBeginEndSQLSession, false);
	VRefPtr<VDirectoryConnection> directory(new VDirectoryConnection, false);
	VRefPtr<VHTTPResponse> request(new VHTTPResponse(std::make_unique<VHTTPRequest>("GET", "/", 11, VHTTPHeader(), std::string()), nullptr), false);
	VRefPtr<VQzUserLockManager_local> locks(new VQzUserLockManager_local(nullptr), false);
	VRefPtr<VQzUserLock> lock(locks->LockObjects({ { "form", 1 } }, "", "", nullptr, 0), false);
	ASSERT_TRUE(lock);
	VRefPtr<VPHPContext> php(new VPHPContext, false);
	component->SetSoapClient(client.Get());
	component->SetSQLSession(session.Get());
	component->SetDirectoryConnection(directory.Get());
	component->SetWebRequest(request.Get());
	component->SetUserLock(lock.Get());
	component->SetPHPContext(php.Get());
	// These getters hand out a reference, so the VRefPtr adopts it with false; adding another
	// would leave the object alive for good.
	VRefPtr<VSOAPClientObject> gotClient(process->GetSoapClient(), false);
	VRefPtr<VBeginEndSQLSession> gotSession(process->GetSQLSession(), false);
	VRefPtr<VDirectoryConnection> gotDirectory(process->GetDirectoryConnection(), false);
	VRefPtr<IHTTPResponse> gotRequest(process->RetainWebRequest(), false);
	EXPECT_EQ(gotClient.Get(), client.Get());
	EXPECT_EQ(gotSession.Get(), session.Get());
	EXPECT_EQ(gotDirectory.Get(), directory.Get());
	EXPECT_EQ(gotRequest.Get(), request.Get());
	// The three holders are the local client, the process and gotClient.
	EXPECT_EQ(client->GetRefCount(), 3);
	EXPECT_EQ(process->GetUserLock(), lock.Get());
	EXPECT_EQ(process->GetPHPContext(), php.Get());
	EXPECT_EQ(lock->GetRefCount(), 2) << "plain getters take no reference";
	// The process is declared before the lock manager and so ends after it. Left in place, its
	// reference would keep the lock beyond its manager.
	component->SetUserLock(nullptr); // given back while its manager lives
}

TEST_F(ServicesTest, SVGStyleSheetIsMadeOnTheOutermostWrapperOnly)
{
	VRefPtr<VDBLanguageContext> wrapper(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	VRefPtr<VDBLanguageContext> inner(new TestContext(fHarness.fHostRoot, nullptr, nullptr), false);
	inner->SetWrapper(wrapper.Get());
	// Asked of the inner context first, so the wrapper finding the same sheet afterwards shows
	// that it was stored there.
	VGraphSVG_xsl* fromInner = inner->GetSVGStyleSheet();
	ASSERT_NE(fromInner, nullptr);
	EXPECT_EQ(wrapper->GetSVGStyleSheet(), fromInner);
	EXPECT_EQ(fromInner->GetRefCount(), 1) << "one holder: the wrapper";
}

TEST_F(ServicesTest, InnerRootsUseTheirWrappersSemaphores)
{
	VQzDatabase database(nullptr);
	VRefPtr<TestRoot> wrapper(new TestRoot(&database, nullptr), false);
	VRefPtr<TestRoot> inner(new TestRoot(&database, nullptr), false);
	inner->SetWrapperRoot(wrapper.Get());
	// The getter does not make the list; it stays null until CreateSemaphoreList is called on the
	// wrapper.
	EXPECT_EQ(inner->GetSemaphoreList(), nullptr);
	wrapper->CreateSemaphoreList();
	VQzSemaphoreList* list = wrapper->GetSemaphoreList();
	ASSERT_NE(list, nullptr);
	EXPECT_EQ(inner->GetSemaphoreList(), list);
	wrapper->CreateSemaphoreList();
	EXPECT_EQ(wrapper->GetSemaphoreList(), list) << "made once";
	// Owner 7 takes "job", so owner 8 can neither lock nor clear it; only the holder's own clear
	// frees the name.
	EXPECT_TRUE(list->TryLock(VString("job"), 7));
	EXPECT_FALSE(list->TryLock(VString("job"), 8));
	EXPECT_FALSE(list->Clear(VString("job"), 8));
	EXPECT_TRUE(list->Clear(VString("job"), 7));
	// Starts at -1, so the 0 checked below must have been written by Test to say that nobody holds
	// the name.
	sLONG owner = -1;
	EXPECT_FALSE(list->Test(VString("job"), owner));
	EXPECT_EQ(owner, 0);
}

TEST_F(ServicesTest, FormulaCacheFollowsTheRootsSize)
{
	int parses = 0;
	// The default parser is shared by all caches and captures a local counter by reference, hence
	// the reset at the end of the test. Empty text stands for a text that does not parse.
	VQzFormulaCache::SetDefaultParser([&](VQzDatabase*, VDBQzTableProxy*, const VString& inText, bool, uint8_t, const ACommandEnabler*) -> MemHandle {
		++parses;
		return inText.IsEmpty() ? nullptr : NewMemHandle(4);
	});
	{
		// The block ends the process, and its cache with it, before the parser is taken away.
		Process process(fHarness.NewProcess());
		VDBLanguageContext* component = process->GetAttachedContext(1);
		EXPECT_EQ(process->GetCachedFormula(nullptr, VString("1+1")), nullptr) << "size 0: no cache";
		EXPECT_FALSE(process->HasFormulaCache());

		fHarness.fHostRoot->SetFormulaCacheSize(2);
		MemHandle x = component->GetCachedFormula(nullptr, VString("X"));
		ASSERT_NE(x, nullptr);
		EXPECT_TRUE(process->HasFormulaCache());
		// The cache now holds X and Y. The next hit on X makes Y the older one, so Z, the third
		// parse, pushes Y out and X stays.
		component->GetCachedFormula(nullptr, VString("Y"));
		EXPECT_EQ(process->GetCachedFormula(nullptr, VString("X")), x);
		process->GetCachedFormula(nullptr, VString("Z"));
		EXPECT_EQ(parses, 3);
		process->GetCachedFormula(nullptr, VString("X"));
		EXPECT_EQ(parses, 3) << "X stayed";
		process->GetCachedFormula(nullptr, VString("Y"));
		EXPECT_EQ(parses, 4) << "Y was the least recently used";
		// X without the option is still cached here, next to Y, so a fifth parse means that the
		// option is part of the key.
		process->GetCachedFormula(nullptr, VString("X"), true);
		EXPECT_EQ(parses, 5) << "the option makes another entry";
		EXPECT_EQ(process->GetCachedFormula(nullptr, VString()), nullptr);
		EXPECT_EQ(parses, 6);
		EXPECT_EQ(process->GetCachedFormula(nullptr, VString()), nullptr);
		EXPECT_EQ(parses, 7) << "a text that does not parse is not cached";

		// Buffers dropped during an evaluation stay valid until the process runs no frame.
		fHarness.fHostRoot->SetFormulaCacheSize(1);
		// The eighth parse. During the run below "inner" and "inner2" make it ten, and with room
		// for one entry each drops the one before.
		MemHandle outer = process->GetCachedFormula(nullptr, VString("outer"));
		ASSERT_NE(outer, nullptr);
		// The running frame is what keeps the dropped buffer: outer is being executed while the
		// cache lets it go, and freeing it then would pull the code out from under the evaluation.
		AsTest(process.Get())->fFormula = [&](calcblock&) -> int16_t {
			process->GetCachedFormula(nullptr, VString("inner")); // drops "outer" from the cache
			EXPECT_EQ(GetMemHandleSize(outer), 4) << "still readable";
			process->GetCachedFormula(nullptr, VString("inner2"));
			return 0;
		};
		EXPECT_EQ(process->ExecuteInFrame(outer, nullptr, nullptr, 0, nullptr, -1, nullptr), 0);
		// The callback refers to outer, which may be freed once no frame is running, so it must
		// not be called again.
		AsTest(process.Get())->fFormula = nullptr;
		process->GetCachedFormula(nullptr, VString("inner2"));
		EXPECT_EQ(parses, 10) << "inner2 stayed";

		// Size 0 again: the next lookup finds no cache.
		fHarness.fHostRoot->SetFormulaCacheSize(0);
		EXPECT_EQ(process->GetCachedFormula(nullptr, VString("X")), nullptr);
		EXPECT_FALSE(process->HasFormulaCache());
		fHarness.fHostRoot->SetFormulaCacheSize(0);
	}
	// The parser refers to the local counter and must not remain installed after this function
	// returns.
	VQzFormulaCache::SetDefaultParser(nullptr);
}

TEST(FormulaCache, CapacityChangeEmptiesTheCache)
{
	int parses = 0;
	VQzFormulaCache cache(nullptr, 10, 0, [&](VQzDatabase*, VDBQzTableProxy*, const VString&, bool, uint8_t, const ACommandEnabler*) -> MemHandle {
		++parses;
		return NewMemHandle(4);
	});
	cache.GetFormula(nullptr, VString("a"));
	cache.GetFormula(nullptr, VString("b"));
	// A new capacity empties the cache even when it grows, so "a" is parsed a third time. Setting
	// 20 again changes nothing: one entry remains and the last lookup is a hit.
	cache.SetCapacity(20);
	EXPECT_EQ(cache.Count(), 0u);
	cache.GetFormula(nullptr, VString("a"));
	cache.SetCapacity(20);
	EXPECT_EQ(cache.Count(), 1u);
	cache.GetFormula(nullptr, VString("a"));
	EXPECT_EQ(parses, 3);
}

// A login is closed when it has an id, no name and is not marked as kept; an ODBC link when it has
// an id and carries the local name. In the "both" case 4 comes before 6, so the login is closed
// first.
TEST_F(ServicesTest, ConnectionsOpenedForTheProcessAloneCloseWithIt)
{
	struct Case {
		const char* fName;
		int64_t fLoginID;
		const char* fLoginName;
		bool fKept;
		int64_t fODBCID;
		const char* fODBCName;
		std::vector<int64_t> fClosed;
	};
	const Case cases[] = {
		{ "unnamed login", 5, "", false, 0, "", { 5 } },
		{ "named login", 5, "main", false, 0, "", {} },
		{ "kept login", 5, "", true, 0, "", {} },
		{ "login without id", 0, "", false, 0, "", {} },
		{ "local ODBC", 0, "", false, 9, ";DBQz_SQL_LOCAL;", { 9 } },
		{ "other ODBC", 0, "", false, 9, "remote", {} },
		{ "local ODBC without id", 0, "", false, 0, ";DBQz_SQL_LOCAL;", {} },
		{ "both", 4, "", false, 6, ";DBQz_SQL_LOCAL;", { 4, 6 } },
	};
	// The first pass closes by ending the process, the second by resetting it. Expecting the same
	// list after the end shows that a reset connection is not closed a second time.
	for (int reset = 0; reset < 2; ++reset) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.fName) + (reset ? " (reset)" : ""));
			RecordingConnectionManager manager;
			ConnectionManagerScope scope(&manager);
			{
				Process process(fHarness.NewProcess());
				VRefPtr<VSQLConnection> login(new VSQLConnection(c.fLoginID, VString(c.fLoginName), c.fKept), false);
				process->SetSQLConnection(login.Get());
				// The link is passed as a bare new object for the process to take over, unlike the
				// login, of which this test keeps a reference.
				process->AdoptODBCLink(new VODBCLink(c.fODBCID, VString(c.fODBCName)));
				if (reset) {
					process->ResetProcess();
					EXPECT_EQ(process->GetODBCLink(), nullptr);
					EXPECT_EQ(VRefPtr<VSQLConnection>(process->GetSQLConnection(), false).Get(), nullptr);
				}
				// Before the process ends, only a reset may have closed something.
				EXPECT_EQ(manager.fClosed, reset ? c.fClosed : std::vector<int64_t>{});
			}
			EXPECT_EQ(manager.fClosed, c.fClosed);
		}
	}
}

TEST_F(ServicesTest, DroppedStatementContextIsReported)
{
	RecordingConnectionManager manager;
	ConnectionManagerScope scope(&manager);
	{
		Process process(fHarness.NewProcess());
		VRefPtr<VEngineSQLContext> first(new VEngineSQLContext, false);
		VRefPtr<VEngineSQLContext> second(new VEngineSQLContext, false);
		process->SetEngineSQLContext(first.Get());
		// Setting the same object again is no change, so it must not be reported as dropped.
		process->SetEngineSQLContext(first.Get());
		EXPECT_EQ(manager.fDroppedContexts, 0);
		process->SetEngineSQLContext(second.Get());
		EXPECT_EQ(manager.fDroppedContexts, 1);
		EXPECT_EQ(first->GetRefCount(), 1);
	}
	EXPECT_EQ(manager.fDroppedContexts, 2) << "the context's end drops the last one";
}

// Records, when released, which level of a window stack it was attached to.
class LevelMark : public IRefCountable {
public:
	// Keeps a reference to the vector, which therefore has to outlive the mark.
	LevelMark(std::vector<int>& ioReleased, int inLevel)
		: fReleased(ioReleased)
		, fLevel(inLevel)
	{}

protected:
	// Writes its level when the last reference goes, so the order in the vector is the order of
	// release.
	~LevelMark() override { fReleased.push_back(fLevel); }

private:
	std::vector<int>& fReleased;
	const int fLevel;
};

// Follows three windows through a partial end and then a full reset. The vector of levels is
// declared after the process and is destroyed before it, so the reset has to release the last mark
// while the vector still exists.
TEST_F(ServicesTest, TopLevelEndAndResetCloseWindowsAndDropObjects)
{
	VQzWindowManager manager;
	VQzWindowManager::SetApplicationManager(&manager);
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(1);
	VWindowStack* windows = component->GetWindowStack();
	std::vector<int> released;
	std::vector<VWindow*> opened;
	VQzFormRecord front(0, nullptr);
	front.fInEntry = true;
	for (int i = 1; i <= 3; ++i) {
		VWindow* window = VWindowMgr::Get().NewWindow({ 0, 0, 100, 100 }, { 0, 20, 100, 100 }, 0);
		CreateWindowState(window, 0, kDocumentWindowKind);
		ShowWindow(window);
		opened.push_back(window);
		windows->Push(window, VString(), false, nullptr);
		// The local reference ends with this pass of the loop. From then on the stack's entry
		// holds the mark, and the mark records its level when that entry goes.
		VRefPtr<LevelMark> mark(new LevelMark(released, i), false);
		windows->AppendToTopEntry(window, mark.Get());
	}
	// Gives the top window a form that is in entry, so closing it has to finish the entry first.
	SetWindowFormRecord(&front, opened[2]);
	// The argument is the number of levels to keep: with 1, levels 3 and 2 are closed and window 1
	// stays visible.
	process->EndTopLevelExecution(1);
	EXPECT_EQ(windows->GetCount(), 1u);
	EXPECT_EQ(released, (std::vector<int>{ 3, 2 })) << "top first";
	EXPECT_EQ(front.fFinishEntryCount, 1) << "the front one finishes its entry, then closes";
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(opened[2]));
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(opened[1]));
	EXPECT_TRUE(opened[0]->IsVisible());

	// From here the process is filled with objects and settings that differ from the defaults, so
	// the checks after the reset can tell a new object from one left over.
	process->GetNamedSetList(true);
	GetXMLSettings(*process.Get())->SetEncoding(VString("ISO-8859-1"));
	process->GetEnvironmentVariables()->Set(VString("PATH"), VString("/bin"));
	process->GetSVGStyleSheet();
	VRefPtr<VSOAPClientObject> client(new VSOAPClientObject, false);
	process->SetSoapClient(client.Get());
	process->SetHTTPClient(new VHTTPClient);
	process->SetSettingsBuffer(0, "ab", 2);
	process->ResetProcess();
	EXPECT_EQ(released.size(), 3u) << "every window closes at a reset";
	EXPECT_FALSE(VWindowMgr::Get().IsWindow(opened[0]));
	EXPECT_EQ(process->GetNamedSetList(false), nullptr);
	EXPECT_EQ(GetXMLSettings(*process.Get())->GetEncoding().ToUTF8(), "UTF-8") << "made again with the defaults";
	EXPECT_EQ(process->GetEnvironmentVariables()->Count(), 0u);
	// Just the local reference remains, so the reset gave up the process's.
	EXPECT_EQ(client->GetRefCount(), 1);
	EXPECT_EQ(process->GetHTTPClient(), nullptr);
	EXPECT_EQ(process->GetSettingsBuffer(0), nullptr);
	EXPECT_EQ(process->GetWindowStack()->GetCount(), 0u);
	VWindowMgr::Get().Reset();
	VQzWindowManager::SetApplicationManager(nullptr);
}

TEST(FileManager, NumbersAreTheSmallestFreeAndFilesCloseWithTheManager)
{
	qztest::TempFolder folder("qz-files");
	// The file object is let go on return and the open descriptor is handed out alone; once
	// registered, it is the manager that closes it.
	auto open = [&](const char* inName) {
		VRefPtr<VFile> file(new VFile(VString(folder.Path(inName).c_str()), FPS_POSIX), false);
		VFileDesc* desc = nullptr;
		EXPECT_EQ(file->Open(FA_READ_WRITE, &desc, FO_CreateIfNotFound), VE_OK);
		return desc;
	};
	VRefPtr<VQzFileManager> manager(new VQzFileManager, false);
	manager->CloseFileDesc(1); // nothing under 1: nothing happens
	VFileDesc* a = open("a");
	VFileDesc* b = open("b");
	VFileDesc* c = open("c");
	ASSERT_TRUE(a && b && c);
	EXPECT_EQ(manager->RegisterFileDesc(a), 1);
	EXPECT_EQ(manager->RegisterFileDesc(b), 2);
	EXPECT_EQ(manager->RegisterFileDesc(c), 3);
	EXPECT_EQ(manager->RegisterFileDesc(b), 2) << "a registered file keeps its number";
	manager->CloseFileDesc(2);
	EXPECT_EQ(manager->FindFileDesc(2), nullptr);
	VFileDesc* d = open("d");
	// Closing number 2 left a gap below 3, so the fourth file gets 2 and not 4, while c keeps its
	// number.
	EXPECT_EQ(manager->RegisterFileDesc(d), 2);
	EXPECT_EQ(manager->FindFileDesc(3), c);
	EXPECT_EQ(manager->CountOpenFiles(), 3u);

	manager->SetFolder(3, VFilePath(VString((folder.Path("") + "/").c_str()), FPS_POSIX));
	VRefPtr<VFolder> remembered(manager->RetainFolder(3), false);
	EXPECT_TRUE(remembered);
	// Number 4 is given the path of the file "a", and 5 is never set; both have to answer null.
	manager->SetFolder(4, VFilePath(VString(folder.Path("a").c_str()), FPS_POSIX));
	EXPECT_EQ(manager->RetainFolder(4), nullptr) << "a file path is no folder";
	EXPECT_EQ(manager->RetainFolder(5), nullptr);
	// The files still registered are closed (and freed) with the manager.
}

TEST_F(ServicesTest, DebugLogRecordsEveryCommandCallEvenRefusedOnes)
{
	struct Logger : VDebugLogger {
		VDBLanguageContext* fProcess = nullptr;
		std::vector<int32_t> fWritten;
		std::vector<size_t> fDepthAtWrite;
		VDebugLoggerInfo* MakeCommandRecord(VDBLanguageContext* inContext, const CommandCallBlock& inBlock) override
		{
			// A null record means the call is not logged, but the command still runs, as its run
			// count of 1 shows below.
			if (inBlock.commandNumber == 1)
				return nullptr; // left out of the log
			auto* record = new VDebugLoggerInfo(inBlock.commandNumber);
			record->fStartDepth = int32_t(inContext->CountDebugLogEntries());
			return record;
		}
		void WriteRecord(VDebugLoggerInfo* inRecord) override
		{
			fWritten.push_back(inRecord->GetCommandNumber());
			// Read while the record is being written. Zero means the record was already taken off
			// the process's stack, so writers do not see the call they are logging as still open.
			fDepthAtWrite.push_back(fProcess->CountDebugLogEntries());
			EXPECT_EQ(inRecord->fEndDepth, inRecord->fStartDepth) << "start values copied to the end";
			VDebugLogger::WriteRecord(inRecord);
		}
	};
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(2);
	calcblock frame(component, nullptr);
	auto call = [&](int32_t inNumber) {
		CommandCallBlock block;
		block.frame = &frame;
		block.commandNumber = inNumber;
		return component->CallCommand(block);
	};
	EXPECT_EQ(call(3), 0);
	VRefPtr<Logger> logger(new Logger, false);
	logger->fProcess = process.Get();
	// Set on a component's root but found on the host's: the log belongs to the outermost root, so
	// a component's calls reach it too.
	fHarness.fComponentRoots[0]->SetDebugLogger(logger.Get());
	EXPECT_EQ(VRefPtr<VDebugLogger>(fHarness.fHostRoot->RetainDebugLogger(), false).Get(), logger.Get());
	// The numbers 0 and -1 are included because a call that names no command still has to leave a
	// record.
	for (int32_t number : { 3, 0, -1, 4, 1 })
		call(number);
	EXPECT_EQ(logger->fWritten, (std::vector<int32_t>{ 3, 0, -1, 4 }));
	EXPECT_EQ(logger->fDepthAtWrite, (std::vector<size_t>{ 0, 0, 0, 0 }));
	EXPECT_EQ(process->CountDebugLogEntries(), 0u);
	// One run came before the logger was set and one after, so logging neither skips a command nor
	// runs it twice.
	EXPECT_EQ(gCommandRuns[3], 2);
	EXPECT_EQ(gCommandRuns[1], 1);
	fHarness.fHostRoot->SetDebugLogger(nullptr);
	call(3);
	EXPECT_EQ(logger->fWritten.size(), 4u);
	EXPECT_EQ(logger->GetRefCount(), 1);
}

// Each outermost root has its own log: turning one on, again, or off, or ending a root whose
// log is on, leaves the others' as they were.
TEST_F(ServicesTest, DebugLogsOfSeparateRootsComeAndGoApart)
{
	// What the root holds; whether a log is on, asked without taking it, says the same.
	auto held = [](VDBLanguageRoot* inRoot) {
		// Adopts the reference the getter hands out, so asking does not change the logger's count.
		VRefPtr<VDebugLogger> logger(inRoot->RetainDebugLogger(), false);
		EXPECT_EQ(inRoot->IsDebugLogOn(), logger.Get() != nullptr);
		// The reference is gone once this returns, so the pointer is for comparing only; first and
		// second are kept alive by the test.
		return logger.Get();
	};
	VDBLanguageRoot* host = fHarness.fHostRoot;
	VRefPtr<VDBLanguageRoot> other(NewInterpretedRoot(nullptr, nullptr), false);
	ASSERT_TRUE(other);
	VRefPtr<VDebugLogger> first(new VDebugLogger, false), second(new VDebugLogger, false);
	EXPECT_EQ(held(host), nullptr);
	host->SetDebugLogger(first.Get());
	EXPECT_EQ(held(host), first.Get());
	EXPECT_EQ(held(other.Get()), nullptr);
	other->SetDebugLogger(second.Get());
	// Setting the same logger twice must count once, since the single null that follows has to
	// turn the log off completely.
	host->SetDebugLogger(first.Get()); // on again
	host->SetDebugLogger(nullptr);
	EXPECT_EQ(held(host), nullptr);
	EXPECT_EQ(held(other.Get()), second.Get());
	{
		// This root ends with its log still on. Its end has to release the logger without touching
		// the log of the other root.
		VRefPtr<VDBLanguageRoot> ended(NewInterpretedRoot(nullptr, nullptr), false);
		ASSERT_TRUE(ended);
		ended->SetDebugLogger(first.Get());
		EXPECT_EQ(held(ended.Get()), first.Get());
	}
	other->SetDebugLogger(nullptr);
	EXPECT_EQ(held(other.Get()), nullptr);
	other->SetDebugLogger(second.Get());
	EXPECT_EQ(held(other.Get()), second.Get());
	host->SetDebugLogger(first.Get());
	EXPECT_EQ(held(host), first.Get());
	other->SetDebugLogger(nullptr);
	host->SetDebugLogger(nullptr);
	EXPECT_EQ(held(host), nullptr);
	// A count of 1 is the local reference alone, so every time a log was turned on was matched,
	// including the one on the ended root.
	EXPECT_EQ(first->GetRefCount(), 1);
	EXPECT_EQ(second->GetRefCount(), 1);
}

TEST_F(ServicesTest, DebugLogStackHandsItsReferenceToThePopper)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* component = process->GetAttachedContext(1);
	EXPECT_EQ(process->PopDebugLogEntry(), nullptr);
	VRefPtr<VDebugLoggerInfo> entry(new VDebugLoggerInfo(12), false);
	component->PushDebugLogEntry(entry.Get());
	// Null is a valid entry and takes a place on the stack, so the count is 2. The next pop
	// answers that null, which looks the same as the answer of an empty stack; the count tells
	// them apart.
	process->PushDebugLogEntry(nullptr);
	EXPECT_EQ(entry->GetRefCount(), 2);
	EXPECT_EQ(process->CountDebugLogEntries(), 2u);
	EXPECT_EQ(component->PopDebugLogEntry(), nullptr);
	VDebugLoggerInfo* popped = process->PopDebugLogEntry();
	EXPECT_EQ(popped, entry.Get());
	EXPECT_EQ(entry->GetRefCount(), 2) << "the stack's reference went to the caller";
	// The popper owns the reference it was handed and has to give it back itself.
	popped->Release();
}

TEST_F(ServicesTest, TriggerPushesAPointerToItsTable)
{
	Process process(fHarness.NewProcess());
	// With no table given, an entry is still pushed: a field pointer with table 0 and field 0. It
	// is not a form object, and it has to be popped like any other entry.
	process->PushTableObject(nullptr);
	VQzPointer* pointer = process->GetCurrentObjectPointer();
	ASSERT_NE(pointer, nullptr);
	EXPECT_TRUE(pointer->IsField());
	EXPECT_EQ(pointer->GetTable(), 0);
	EXPECT_EQ(pointer->GetField(), 0);
	EXPECT_EQ(process->GetCurrentFormObject(), nullptr);
	EXPECT_TRUE(process->PopCurrentObject());
}
