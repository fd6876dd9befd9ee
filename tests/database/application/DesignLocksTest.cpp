// Design locks of a database: which lock paths conflict, requests granted whole or not at
// all, group unlocks, covering locks reused, retries bounded, two fibers asking at once, and
// the design edits of the method list and of project methods under those locks.

#include "DatabaseObjectFixture.h"

#include "database/application/VMethodList_resource.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/VTask.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/dialogs/LockDialogs.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ulmo;

namespace {

using Objects = LockObjectList;

class DesignLocksTest : public ::testing::Test {
protected:
	DesignLocksTest()
		: fManager(new VQzUserLockManager_local(nullptr), false)
	{}

	// Gives the caller a reference to own, or null when refused. The callers wrap it with false,
	// so the lock ends with that pointer.
	VQzUserLock* Lock(const Objects& inObjects, sLONG inFlags = 0) { return fManager->LockObjects(inObjects, "LOCKED_CS_Form", "LOCKED_CS_ExplainRetryLater", nullptr, inFlags); }

	VRefPtr<VQzUserLockManager_local> fManager;
};

// An object is a kind and an id, and id 0 is the kind alone, so it begins every path of that kind
// in either order of asking. Whole steps are compared and not characters: 12 does not begin 123,
// and "form" does not begin "form_list".
TEST_F(DesignLocksTest, LockPathsConflictWhenOneBeginsTheOther)
{
	struct Case {
		const char* fWhat;
		Objects fHeld;
		Objects fAsked;
		bool fGranted;
	} cases[] = {
		{ "every form, then form 12", { { "form", 0 } }, { { "form", 12 } }, false },
		{ "form 12, then every form", { { "form", 12 } }, { { "form", 0 } }, false },
		{ "form 12, then form 123", { { "form", 12 } }, { { "form", 123 } }, true },
		{ "form 12, then form 12", { { "form", 12 } }, { { "form", 12 } }, false },
		{ "every form, then the form list", { { "form", 0 } }, { { "form_list", 0 } }, true },
		{ "a method, then its comment", { { "method", 4 } }, { { "method_comment", 4 } }, true },
		{ "the method list, then the list again", { { "method_list", 0 } }, { { "method_list", 0 } }, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VRefPtr<VQzUserLock> held(Lock(c.fHeld), false);
		ASSERT_TRUE(held);
		VRefPtr<VQzUserLock> asked(Lock(c.fAsked), false);
		EXPECT_EQ(bool(asked), c.fGranted);
	}
	// The two locks of a row end with the loop body, so a row also starts from an empty table.
	EXPECT_EQ(fManager->CountLockedObjects(), 0u) << "each lock given back with its last reference";
}

TEST_F(DesignLocksTest, RequestsAreGrantedWholeOrNotAtAll)
{
	VRefPtr<VQzUserLock> held(Lock({ { "method", 7 } }), false);
	ASSERT_TRUE(held);
	VRefPtr<VValueBag> request(new VValueBag, false);
	// The held method comes last on purpose: form 3 and the form list are granted before the
	// refusal and have to be taken back.
	for (auto [kind, id] : Objects{ { "form", 3 }, { "form_list", 0 }, { "method", 7 } }) {
		VRefPtr<VValueBag> object(new VValueBag, false);
		object->SetString("object_kind", VString(kind.c_str()));
		object->SetLong("object_id", id);
		request->AddElement("object", object.Get());
	}
	VRefPtr<VValueBag> locker(new VValueBag, false);
	locker->SetString("task_name", VString("designer"));
	request->AddElement("locker", locker.Get());
	VRefPtr<VValueBag> holder;
	VUUID id;
	EXPECT_FALSE(fManager->Lock(request.Get(), &holder, id));
	// On a refusal the identifier is the holder's, which lets the caller say whose lock is in the
	// way.
	EXPECT_EQ(id, held->GetID()) << "the third object's holder";
	ASSERT_TRUE(holder);
	EXPECT_EQ(fManager->CountLockedObjects(), 1u) << "the first two were given back";
	EXPECT_FALSE(fManager->TestLock(request.Get(), nullptr, id));

	// A request of two objects is one group; unlocking the group frees both.
	held = VRefPtr<VQzUserLock>();
	ASSERT_TRUE(fManager->TestLock(request.Get(), nullptr, id));
	ASSERT_TRUE(fManager->Lock(request.Get(), nullptr, id));
	// The request has one identifier for all its objects, yet each object counts: 3 here, and 0
	// after a single Unlock.
	EXPECT_EQ(fManager->CountLockedObjects(), 3u);
	EXPECT_TRUE(fManager->Unlock(id));
	EXPECT_EQ(fManager->CountLockedObjects(), 0u);
	EXPECT_FALSE(fManager->Unlock(id)) << "no longer held";

	// Nothing to lock, or no one asking: refused.
	VRefPtr<VValueBag> empty(new VValueBag, false);
	// An empty request can't be locked, but testing it succeeds, since nothing stands in its way.
	// Callers must not take a successful test as proof that the lock will be granted.
	EXPECT_FALSE(fManager->Lock(empty.Get(), nullptr, id));
	EXPECT_TRUE(fManager->TestLock(empty.Get(), nullptr, id));
	EXPECT_EQ(Lock({}), nullptr);
}

TEST_F(DesignLocksTest, ACoveringLockIsReusedWithoutARequest)
{
	VRefPtr<VQzUserLock> list(Lock({ { "method_list", 0 }, { "form", 9 } }), false);
	ASSERT_TRUE(list);
	// The count is taken before the reuse. A reused lock comes back with one more reference, so a
	// caller releases what it got in the same way whether it was new or already held.
	int32_t references = list->GetRefCount();
	VRefPtr<VQzUserLock> again(fManager->LockProjectMethodList(5, 0, list.Get()), false);
	EXPECT_EQ(again.Get(), list.Get()) << "method_list with id 0 covers every id";
	EXPECT_EQ(list->GetRefCount(), references + 1);
	VRefPtr<VQzUserLock> form(fManager->LockForm(9, VString("Entry"), 0, list.Get(), "LOCKED_CS_ExplainRetryLater"), false);
	EXPECT_EQ(form.Get(), list.Get());
	// Covering needs the same kind, with the same id or with id 0 in the lock. Form 9 covers
	// neither form 10 nor the form list, although method_list 0 covers method list 5.
	EXPECT_FALSE(list->Covers("form", 10));
	EXPECT_FALSE(list->Covers("form_list", 0));
	VRefPtr<VQzUserLock> ten(fManager->LockForm(10, VString("Other"), 0, list.Get(), "x"), false);
	EXPECT_TRUE(ten);
	EXPECT_NE(ten.Get(), list.Get()) << "not covered: a request of its own";
}

TEST_F(DesignLocksTest, RefusalsAreToldOnceAndRetriesEnd)
{
	std::vector<std::string> alerts;
	// The sink writes into a local vector, so the previous one is put back before the test ends.
	AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert.fMessageKey.ToUTF8() + " " + inAlert.fExplanationKey.ToUTF8()); });
	VRefPtr<VQzUserLock> held(Lock({ { "form", 0 } }), false);
	VString name("Invoices");
	EXPECT_EQ(fManager->LockForm(4, name, kLockShowDialog, nullptr, "LOCKED_CS_ExplainRetryLater"), nullptr);
	EXPECT_EQ(alerts, std::vector<std::string>{ "LOCKED_CS_Form LOCKED_CS_ExplainRetryLater" });
	// A holder that never lets go: the wait ends with a refusal.
	fManager->SetRetryLimit(600);
	// Many tries are made while waiting, but only the final refusal is told: one alert from the
	// first call and one from this make 2.
	EXPECT_EQ(fManager->LockForm(4, name, kLockWaitAndRetry | kLockShowDialog, nullptr, "LOCKED_CS_ExplainRetryLater"), nullptr);
	EXPECT_EQ(alerts.size(), 2u);
	SetAlertSink(previous);
}

namespace {

// Answers as a user would: asks the retry fRetries times, letting the holder go before the
// last when fReleaseBeforeLast, and remembers what the dialog was asked to show.
class ScriptedLockDialogs : public ILockDialogs {
public:
	// Plays the dialog's part of the contract: each call of inRetry is one more attempt at the
	// lock. True means that the lock was granted and the dialog closes with success; false at the
	// end means that the user gave up.
	bool RunLockDialog(const VValueBag& inRequest, const VValueBag* inHolder, const VString& inFirstKey, const VString& inSecondKey, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry) override
	{
		++fRuns;
		fShowRetry = inShowRetry;
		fRetryByItself = inRetryByItself;
		fKeys = inFirstKey.ToUTF8() + " " + inSecondKey.ToUTF8();
		fHeld = inHolder != nullptr;
		(void)inRequest;
		for (int i = 0; i < fRetries; ++i) {
			// Let go just before the last attempt, so with three retries the first two are refused
			// and the third is granted. With one retry it would be granted at once, and no refused
			// retry would be seen.
			if (i == fRetries - 1 && fReleaseBeforeLast)
				fRelease();
			VRefPtr<VValueBag> holder;
			if (inRetry(holder))
				return true;
			// inRetry fills the holder again on each refusal, which lets a dialog show a new
			// holder if the lock has changed hands.
			fHolderAfterRetry = holder.Get() != nullptr;
		}
		return false;
	}

	int fRetries = 0;
	bool fReleaseBeforeLast = false;
	std::function<void()> fRelease;
	int fRuns = 0;
	bool fShowRetry = false, fRetryByItself = false, fHeld = false, fHolderAfterRetry = false;
	std::string fKeys;
};

} // namespace

TEST_F(DesignLocksTest, TheLockDialogRetriesUntilTheHolderLetsGoOrTheUserGivesUp)
{
	ScriptedLockDialogs dialogs;
	// Installed for this scope only. It is declared after the dialogs and so is removed before
	// they go.
	StServiceInstaller<ILockDialogs> installed(LockDialogsSlot(), &dialogs);
	VString name("Invoices");
	struct Case {
		sLONG fFlags;
		int fRetries;
		bool fRelease;
		bool fGranted;
	};
	const Case cases[] = {
		// Retry clicked while still held, then after the holder let go.
		{ kLockShowDialog, 2, true, true },
		// Waiting: no Retry button, the dialog retries by itself.
		{ kLockShowDialog | kLockWaitAndRetry, 3, true, true },
		// Closed while still held.
		{ kLockShowDialog, 1, false, false },
	};
	for (const Case& c : cases) {
		VRefPtr<VQzUserLock> held(Lock({ { "form", 0 } }), false);
		ASSERT_TRUE(held);
		dialogs.fRetries = c.fRetries;
		dialogs.fReleaseBeforeLast = c.fRelease;
		// Clearing the pointer drops the last reference and so unlocks every form in the middle of
		// the dialog. The function refers to this row's own lock and is set anew in each row.
		dialogs.fRelease = [&] { held = nullptr; };
		dialogs.fRuns = 0;
		dialogs.fHolderAfterRetry = false;
		VRefPtr<VQzUserLock> got(fManager->LockForm(4, name, c.fFlags, nullptr, "LOCKED_CS_ExplainRetryLater"), false);
		EXPECT_EQ(got.Get() != nullptr, c.fGranted) << c.fFlags << " " << c.fRetries;
		// One run for each call, however many retries: the repeating happens inside the dialog and
		// not by opening it again.
		EXPECT_EQ(dialogs.fRuns, 1);
		EXPECT_TRUE(dialogs.fHeld) << "the holder is shown";
		EXPECT_EQ(dialogs.fShowRetry, (c.fFlags & kLockWaitAndRetry) == 0);
		EXPECT_EQ(dialogs.fRetryByItself, (c.fFlags & kLockWaitAndRetry) != 0);
		EXPECT_EQ(dialogs.fKeys, "LOCKED_CS_Form LOCKED_CS_ExplainRetryLater");
		EXPECT_TRUE(dialogs.fHolderAfterRetry) << "a refused retry names the holder again";
	}
	// Without the dialog flag nothing is shown.
	VRefPtr<VQzUserLock> held(Lock({ { "form", 0 } }), false);
	dialogs.fRuns = 0;
	// The lock is refused at once, and the flags alone decide that no dialog opens, even with one
	// installed.
	EXPECT_EQ(fManager->LockForm(4, name, 0, nullptr, nullptr), nullptr);
	EXPECT_EQ(dialogs.fRuns, 0);
}

TEST_F(DesignLocksTest, TwoFibersAskAtOnce)
{
	// Puts the two fibers in order: 1 once form 12 is held, 2 once the other fiber has asked for
	// form 123. The second request is thus surely made while the first lock is held.
	std::atomic<int> step{ 0 };
	bool releasedFirst = false, waiterGranted = false, otherGranted = false;
	VRefPtr<VTask> holder(new VTask(0, eTaskStyleFiber, [&](VTask*) {
		VRefPtr<VQzUserLock> lock(fManager->LockForm(12, VString("Invoices"), 0, nullptr, "x"), false);
		if (!lock)
			return 1;
		step = 1;
		while (step < 2)
			VTask::YieldNow();
		// Set before the lock ends with the function, so a fiber that gets form 12 afterwards must
		// find it true. A grant that came too early would find it false.
		releasedFirst = true;
		return 0;
	}),
		false);
	VRefPtr<VTask> waiter(new VTask(0, eTaskStyleFiber, [&](VTask*) {
		while (step < 1)
			VTask::YieldNow();
		// Form 123 is another object; form 12 waits for the holder.
		VRefPtr<VQzUserLock> other(fManager->LockForm(123, VString("Other"), 0, nullptr, "x"), false);
		otherGranted = bool(other);
		step = 2;
		// The holder can let go only if it gets to run, so this passes only when the waiting lets
		// other fibers go on.
		VRefPtr<VQzUserLock> lock(fManager->LockForm(12, VString("Invoices"), kLockWaitAndRetry, nullptr, "x"), false);
		waiterGranted = lock && releasedFirst;
		return 0;
	}),
		false);
	holder->Run();
	waiter->Run();
	ASSERT_TRUE(holder->WaitForDeath(20000));
	ASSERT_TRUE(waiter->WaitForDeath(20000));
	EXPECT_EQ(holder->GetExitCode(), 0);
	EXPECT_TRUE(otherGranted);
	EXPECT_TRUE(waiterGranted);
	EXPECT_EQ(fManager->CountLockedObjects(), 0u);
}

class DesignEditsTest : public dbotest::StructureFixture {};

TEST_F(DesignEditsTest, MethodEditsWaitForTheirLocks)
{
	ASSERT_TRUE(fDatabase->InitMethodList());
	VMethodList_resource* list = fDatabase->GetMethodList();
	MethodListEntry entry;
	ASSERT_TRUE(entry.SetName(VString("Report")));
	VRefPtr<VQzTokens> code(TokenizeText(VString("$a:=1"), 0), false);
	// The tokens are stored as a resource of their own, apart from the list entry, so a deletion
	// has two things to remove.
	ASSERT_EQ(fDatabase->StoreMethodTokens(3, code.Get()), 0);
	ASSERT_EQ(list->AddMethod(3, entry), kMethodListChanged);

	// The refusals below are expected, so what they tell the user is swallowed.
	AlertSink previous = SetAlertSink([](const AlertRecord&) {});
	VQzUserLockManager* locks = fDatabase->GetUserLockManager();
	{
		// Another editor holds the method list: no change goes through.
		VRefPtr<VQzUserLock> editor(locks->LockProjectMethodList(0, 0, nullptr), false);
		ASSERT_TRUE(editor);
		// No lock is passed here, so each edit asks for its own, meets the editor's and gives up.
		// A null or absent lock is not a way round.
		EXPECT_EQ(list->AddMethod(4, entry), 0);
		EXPECT_EQ(list->RenameMethod(3, VString("Renamed")), 0);
		EXPECT_FALSE(fDatabase->DeleteProjectMethod(3));
		// A refused deletion must leave both halves: the entry in the list and the code resource.
		EXPECT_EQ(list->CountMethods(), 1);
		EXPECT_TRUE(fStore->HasResource(kMethodCodeResType, 3));
		// The holder's own lock serves.
		EXPECT_EQ(list->RenameMethod(3, VString("Renamed"), editor.Get()), kMethodListChanged);
	}
	{
		// The method list is free again by now, so the refusal can come only from the lock on the
		// method. A deletion needs both.
		VRefPtr<VQzUserLock> method(locks->LockMethod(3, VString("Renamed"), 0, nullptr, "x"), false);
		EXPECT_FALSE(fDatabase->DeleteProjectMethod(3)) << "the method itself is being edited";
	}
	SetAlertSink(previous);
	EXPECT_TRUE(fDatabase->DeleteProjectMethod(3));
	EXPECT_EQ(list->CountMethods(), 0);
	EXPECT_FALSE(fStore->HasResource(kMethodCodeResType, 3));
	// A method that is not there is reported as a failure and not as a deletion already done.
	EXPECT_FALSE(fDatabase->DeleteProjectMethod(3)) << "gone";
	// The cast holds because this database was not opened as a client and so has the local
	// manager. Zero shows that the edits gave back every lock they took, after refusals too.
	EXPECT_EQ(static_cast<VQzUserLockManager_local*>(locks)->CountLockedObjects(), 0u);
}

} // namespace
