// The database container over the table "Resources" of a structure file: handles kept and
// refilled in place, stamps and their counter across clean and unclean closes, the deletion
// log, the open history, unique ids, read-only stores and damaged ones.

#include "ResourceTestSupport.h"

#include "platform/base/VBlob.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzFaults.h"
#include "resources/CPseudoCustResDbQz.h"
#include "resources/PseudoResUtilities.h"
#include "resources/ReservedIDs.h"
#include "runtime/dialogs/Alerts.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace ulmo;
using namespace restest;

namespace {

// Several tests write or query rows in raw SQL with f1 = 1413829460 and then read them back
// through this constant. The four letters and that literal therefore have to change together, or
// the SQL would touch rows that the container does not find under this type.
constexpr ResType kTest = Type("TEST");
constexpr ResType kOther = Type("OTHR");

// Adds ways to look at a store from outside its container: reading or removing the stored counter
// through the database engine, and a child process that writes until it is killed. The counter
// helpers open the file themselves, so a test has to close or delete its container first.
// StoredCounter answers -2 while the container still holds the file.
class DBStoreTest : public StoreFixture {
protected:
	// The stamp counter as the clean close left it; -1 when absent.
	sLONG StoredCounter(const std::string& inName = "App.QzB")
	{
		// The false makes VRefPtr take over the reference it is given instead of adding one. The
		// counts checked in SwappedStreamValuesBagLong8AndRetainAssign show this: an object made
		// with new and wrapped this way has a count of 1.
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* database = nullptr;
		// A file that cannot be opened gives -2, kept apart from the -1 of a file that opens but
		// holds no counter. Tests use the difference to tell a store that is still open from one
		// that was closed uncleanly.
		if (manager->OpenDatabase(Path(inName), "", &database, true) != VE_OK)
			return -2;
		VRefPtr<CDBQzDatabase> held(database, false);
		VRefPtr<VValueBag> bag(database->RetainExtraProperties(), false);
		sLONG stamp = -1;
		// The value is set to -1 again so that the answer does not depend on what a failed lookup
		// leaves in the variable.
		if (!bag || !bag->GetLong("resman_stamp", stamp))
			stamp = -1;
		database->Close();
		return stamp;
	}

	// A store holding "TEST" 1, its addition of "TEST" 2 removed again (the removal in the
	// deletion log), closed cleanly with the stamp counter at 3.
	void MakeClosedStoreWithARemoval()
	{
		// The asserts in this helper leave the helper alone, not the test that called it, so
		// callers check HasFatalFailure before they go on.
		CPseudoResDBQz* store = MakeAndOpen();
		ASSERT_NE(store, nullptr);
		ASSERT_EQ(Add(store, kTest, 1, "one"), 0);
		ASSERT_EQ(Add(store, kTest, 2, "two"), 0);
		ASSERT_EQ(store->RemoveResource(kTest, 2), 0);
		store->CloseAndDelete(true);
		// The additions take stamps 1 and 2 and the removal takes 3, while the one resource left
		// in the table has stamp 1. A later opening that reports 3 has thus used the stored
		// counter, and one that reports 1 has recomputed it from the table.
		ASSERT_EQ(StoredCounter(), 3);
	}

	// Takes the counter out of a closed store and leaves the rest of its extra properties and its
	// deletion log as they are. The next opening then meets a log without a counter, the state
	// that a close cut short leaves behind.
	void RemoveStoredCounter(const std::string& inName = "App.QzB")
	{
		VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
		CDBQzDatabase* database = nullptr;
		ASSERT_EQ(manager->OpenDatabase(Path(inName), "", &database, false), VE_OK);
		VRefPtr<CDBQzDatabase> held(database, false);
		VRefPtr<VValueBag> bag(database->RetainExtraProperties(), false);
		ASSERT_TRUE(bag);
		bag->RemoveAttribute("resman_stamp");
		ASSERT_EQ(database->SetExtraProperties(bag.Get()), VE_OK);
		database->Close();
	}

	// A child process opens the store and adds resources (kTest, 1 2 3 ...), grouped in one
	// group of changes when asked, and is killed once 40 additions have returned.
	void KillWriter(bool inGrouped, std::vector<sLONG>& outWritten)
	{
		// The pipe carries the ids from the child to the parent. An id is sent after its addition
		// has returned, so whatever the parent reads stands for a write that the store had already
		// reported as done.
		int channel[2];
		ASSERT_EQ(pipe(channel), 0);
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			close(channel[0]);
			// The child works with a manager of its own and leaves through _exit, so that no
			// destructors, exit handlers or test reporting inherited from the parent run a second
			// time in it.
			CPseudoResManager manager;
			CPseudoResDBQz* store = manager.OpenDBQz(FileAt(Path()).Get(), nullptr, false);
			if (store && inGrouped && !store->BeginChanges())
				_exit(4);
			// The upper bound ends the child by itself if nobody kills it. Resource id holds id %
			// 50 + 1 bytes, so 49 gives 50 bytes and 50 gives 1; the test that reads them back
			// computes the same length, and the two formulas have to agree.
			for (sLONG id = 1; store && id < 30000; ++id) {
				if (Add(store, kTest, id, std::string(size_t(id % 50 + 1), 'k')) != 0)
					break;
				if (write(channel[1], &id, sizeof(id)) != sizeof(id))
					break;
			}
			_exit(3);
		}
		// The parent gives up its copy of the writing end. While it held one, a child that ended
		// early would not bring end of file, and the read below would wait forever.
		close(channel[1]);
		sLONG id = 0;
		// Reading stops at 40 ids, but the child runs on until the signal reaches it. The store
		// may therefore hold more resources than outWritten lists, and callers must not take the
		// list for the whole content.
		while (outWritten.size() < 40 && read(channel[0], &id, sizeof(id)) == sizeof(id))
			outWritten.push_back(id);
		kill(child, SIGKILL);
		int status = 0;
		waitpid(child, &status, 0);
		close(channel[0]);
		// A child that left through _exit, with 3 or 4, was not signalled. That means it failed or
		// ran out of ids before the kill, and the test would then prove nothing about a killed
		// writer.
		ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own";
		ASSERT_EQ(outWritten.size(), 40u);
	}
};

// Receives the bytes that ReadResourceData hands over. The bytes of the previous call are
// replaced, while fCalls keeps adding up, so a test can check that a failed read did not call it.
struct ReadBytes : IPseudoResFunctor {
	std::string fBytes;
	sLONG fCalls = 0;
	void Read(CPseudoResContainer*, ResType, sLONG, const VBlob& inBytes) override
	{
		++fCalls;
		fBytes.resize(inBytes.GetSize());
		if (!fBytes.empty())
			(void)inBytes.GetData(fBytes.data(), fBytes.size());
	}
};

TEST_F(DBStoreTest, KeepsResourcesStampsAndNamesAcrossACleanClose)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	EXPECT_EQ(StoredCounter(), -2) << "the file is ours while open";
	sLONG stamp = 0;
	// Resource 5 is added with stamp 1, resource 6 with stamp 2, and naming resource 6 moves its
	// stamp to 3. A change of name counts as a change of the resource, which is why the counter
	// ends at 3 after two additions.
	VResourceInfo info(VString("Five"), VTime::Now());
	ASSERT_EQ(store->AddResourceData("abc", 3, kTest, 5, &info, &stamp, true), 0);
	EXPECT_EQ(stamp, 1);
	ASSERT_EQ(Add(store, kTest, 6, "x"), 0);
	ASSERT_EQ(store->SetResourceName(kTest, 6, VString("Six")), 0);
	EXPECT_EQ(store->GetCurrentStamp(), 3);
	store->CloseAndDelete(true);
	EXPECT_EQ(StoredCounter(), 3);

	store = Open();
	ASSERT_NE(store, nullptr);
	EXPECT_EQ(store->GetCurrentStamp(), 3);
	int16_t err = 1;
	EXPECT_EQ(Bytes(store->GetResource(kTest, 5, &err)), "abc");
	EXPECT_EQ(err, 0);
	VString name;
	EXPECT_EQ(store->GetResourceName(kTest, 5, name), 0);
	EXPECT_EQ(name.ToUTF8(), "Five");
	EXPECT_EQ(store->GetResourceIDByName(kTest, VString("Six")), 6);
	sLONG six = 0;
	EXPECT_EQ(store->GetResourceStamp(kTest, 6, &six), 0);
	EXPECT_EQ(six, 3);
	// The list holds the resources with a stamp above the one given. Resource 5 still has stamp 1
	// and is left out; resource 6 has stamp 3 and is in.
	std::vector<sLONG> changed;
	EXPECT_EQ(store->GetResourceIDListMatching(kTest, 1, changed), 0);
	EXPECT_EQ(changed, std::vector<sLONG>{ 6 });
	store->CloseAndDelete(false);

	// The row is a row of the structure file itself, which SQLite finds sound.
	EXPECT_NE(RunSQLite3(Path(), "SELECT count(*) FROM sqlite_schema WHERE name = 't1';").find("1"), std::string::npos);
	EXPECT_EQ(RunSQLite3(Path(), "PRAGMA integrity_check;"), "ok\n");
}

TEST_F(DBStoreTest, AnUncleanCloseRecomputesTheCounterAndDropsTheOldLog)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 1, "one"), 0);
	ASSERT_EQ(Add(store, kTest, 2, "two"), 0);
	ASSERT_EQ(store->RemoveResource(kTest, 2), 0);
	store->CloseAndDelete(true);

	// The log is read again after a clean close.
	store = Open();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(store->GetDeletionLog().size(), 1u);
	// An entry of the log holds the type, the id and the stamp of a removal, in that order, so
	// index 1 is the id that was removed.
	EXPECT_EQ(store->GetDeletionLog()[0][1], 2u);
	ASSERT_EQ(Add(store, kTest, 7, "seven"), 0);
	EXPECT_EQ(store->GetCurrentStamp(), 4);
	delete store; // no close: as a crash would leave it

	store = Open();
	ASSERT_NE(store, nullptr);
	EXPECT_EQ(store->GetCurrentStamp(), 4) << "the highest stamp of the table";
	EXPECT_TRUE(store->GetDeletionLog().empty());
	// With the log dropped, the oldest logged stamp moves up to the recomputed counter. Nothing is
	// known any more about removals up to stamp 4, and this value is how the store says so.
	EXPECT_EQ(store->GetOldestLoggedStamp(), 4);
	store->CloseAndDelete(true);

	// A log written without the counter (a close cut short) is not used either.
	store = Open();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(store->RemoveResource(kTest, 7), 0);
	store->CloseAndDelete(true);
	RemoveStoredCounter();
	store = Open();
	ASSERT_NE(store, nullptr);
	// The removal's stamp lives on in no record: the highest one left is the close's log.
	EXPECT_EQ(store->GetCurrentStamp(), 4);
	EXPECT_TRUE(store->GetDeletionLog().empty());
	EXPECT_EQ(store->GetOldestLoggedStamp(), 4);
}

TEST_F(DBStoreTest, WritesThatReturnedSurviveAKill)
{
	MakeStore();
	{
		CPseudoResDBQz* store = Open();
		ASSERT_NE(store, nullptr);
		// This session closes cleanly with one removal in its log. Without it, the empty log
		// expected after the kill would prove little, since there would have been no earlier log
		// to drop.
		ASSERT_EQ(Add(store, kOther, 1, "gone"), 0);
		ASSERT_EQ(store->RemoveResource(kOther, 1), 0);
		store->CloseAndDelete(true);
	}
	std::vector<sLONG> written;
	ASSERT_NO_FATAL_FAILURE(KillWriter(false, written));

	CPseudoResDBQz* store = Open();
	ASSERT_NE(store, nullptr);
	sLONG highest = 0;
	for (sLONG written_id : written) {
		SCOPED_TRACE(written_id);
		EXPECT_EQ(Bytes(store->GetResource(kTest, written_id, nullptr)), std::string(size_t(written_id % 50 + 1), 'k'));
	}
	std::unique_ptr<std::vector<sLONG>> ids(store->NewResourceIDList(kTest));
	ASSERT_TRUE(ids);
	// The stamps are taken from the ids the store lists rather than from the ids read off the
	// pipe, because the child may have stored further resources between its 40th message and the
	// kill.
	for (sLONG each : *ids) {
		sLONG stamp = 0;
		ASSERT_EQ(store->GetResourceStamp(kTest, each, &stamp), 0);
		highest = std::max(highest, stamp);
	}
	EXPECT_EQ(store->GetCurrentStamp(), highest);
	EXPECT_TRUE(store->GetDeletionLog().empty()) << "the log of the killed session is not used";
	EXPECT_EQ(store->GetOldestLoggedStamp(), highest);
}

// The internal records and the stored counter as the file holds them.
std::string StoreState(const std::string& inPath)
{
	// The bytes are turned into hex so that two states compare as plain text. The second query
	// tells whether a row of extra properties exists but not what it holds, so the caller checks
	// the counter's value separately with StoredCounter.
	return RunSQLite3(inPath, "SELECT f1, f2, hex(f3), f5 FROM t1 WHERE f1 IN (0, 1) ORDER BY f1;"
							  "SELECT count(*) FROM qz_info WHERE key = 'extra_properties';");
}

// What an opening for writing writes (the counter taken out, the deletion log read and taken
// out, the opening recorded) is one transaction: a write that fails anywhere in it refuses the
// opening and leaves the file as the clean close left it; a store that opens has done it all.
TEST_F(DBStoreTest, AnOpeningForWritingWritesAllOrNothing)
{
	MakeClosedStoreWithARemoval();
	if (HasFatalFailure())
		return;
	const std::string closed = StoreState(Path());
	sLONG refused = 0;
	// The fault moves one write further with each turn. A refused opening has to leave the file
	// unchanged, so the same file serves for the next turn. Once nth lies beyond the last write of
	// an opening, the store opens with no fault fired and the loop ends; 500 is just a bound.
	for (sLONG8 nth = 1; nth < 500; ++nth) {
		SCOPED_TRACE(nth);
		DBQzFaults::Arm(DBQzFaults::Kind::kDiskFull, nth, true);
		CPseudoResDBQz* store = Open();
		// Whether the fault fired is noted first and the fault then disarmed, so that the checks
		// below, which open the file again, run without it.
		bool fired = DBQzFaults::HasFired();
		DBQzFaults::Disarm();
		if (!store) {
			ASSERT_TRUE(fired);
			++refused;
			EXPECT_EQ(StoreState(Path()), closed);
			EXPECT_EQ(StoredCounter(), 3);
			continue;
		}
		// The one logged removal was read before its record was taken out of the file, and the
		// history holds two openings: the one that made the content and this one.
		EXPECT_EQ(store->GetDeletionLog().size(), 1u);
		EXPECT_EQ(store->GetOpenHistory().size(), 2u);
		delete store; // no close: the opening's writes are in the file
		EXPECT_EQ(StoredCounter(), -1);
		EXPECT_EQ(RunSQLite3(Path(), "SELECT count(*) FROM t1 WHERE f1 = 0;"), "0\n");
		if (!fired)
			break;
		ADD_FAILURE() << "a write failed and the store opened anyway";
		break;
	}
	// The opening has three things to write: the counter taken out, the log taken out and the
	// opening recorded. Fewer than three refusals would mean that the sweep did not reach them
	// all.
	EXPECT_GT(refused, 2) << "the faults reached the opening's writes";
	EXPECT_EQ(RunSQLite3(Path(), "PRAGMA integrity_check;"), "ok\n");
}

// A clean close writes the deletion log and the counter together: whichever write fails, the
// next opening finds either both (a clean close) or no counter (an unclean one, whose log is
// not used), never the counter beside another session's log.
TEST_F(DBStoreTest, ACloseThatFailsPartWayReadsAsAnUncleanOne)
{
	bool clean = false;
	sLONG unclean = 0;
	for (sLONG8 nth = 1; !clean && nth < 200; ++nth) {
		SCOPED_TRACE(nth);
		// Each turn starts from a new file, unlike the sweep over openings, because here a failed
		// close leaves the session's changes behind and the stamps expected below would no longer
		// hold.
		std::filesystem::remove(Path());
		CPseudoResDBQz* store = MakeAndOpen();
		ASSERT_NE(store, nullptr);
		ASSERT_EQ(Add(store, kTest, 1, "one"), 0);
		ASSERT_EQ(Add(store, kTest, 2, "two"), 0);
		ASSERT_EQ(store->RemoveResource(kTest, 1), 0);
		// The fault is armed after the three changes, so nth counts from the first write of the
		// close and the setup cannot be what fails.
		DBQzFaults::Arm(DBQzFaults::Kind::kDiskFull, nth, true);
		store->CloseAndDelete(true);
		clean = !DBQzFaults::HasFired();
		DBQzFaults::Disarm();
		store = Open();
		ASSERT_NE(store, nullptr);
		// The session adds 1 and 2 with stamps 1 and 2, then removes 1 with stamp 3. An empty log
		// marks the unclean case, where the highest stamp left in the table is 2. A log that is
		// present must come with the stored counter of 3; a log beside 2 would be a mix of both.
		if (store->GetDeletionLog().empty()) {
			++unclean;
			EXPECT_EQ(store->GetCurrentStamp(), 2) << "the highest stamp of the table";
			EXPECT_EQ(store->GetOldestLoggedStamp(), 2);
		} else {
			ASSERT_EQ(store->GetDeletionLog().size(), 1u);
			EXPECT_EQ(store->GetDeletionLog()[0][1], 1u);
			EXPECT_EQ(store->GetCurrentStamp(), 3) << "the counter the close wrote";
		}
		store->CloseAndDelete(true);
	}
	// Both outcomes have to occur. The sweep must get past the last write to a close that
	// succeeds, and at least one earlier turn must have ended as an unclean close.
	EXPECT_TRUE(clean);
	EXPECT_GT(unclean, 0);
}

// What waits for the disk: a writable opening flushes only what SQLite's first write to a new
// log always does (the log's header, with its folder in the same call), not its commit, which the next commit that
// waits carries to the disk with it; a clean close only through the checkpoint that follows
// it (the log, then the file); a read-only opening nothing. Killed processes lose none of it
// (AKillAfterTheOpeningIsFoundAtTheNextOne).
TEST_F(DBStoreTest, OpeningAndClosingFlushOnlyWhatMustLast)
{
	MakeClosedStoreWithARemoval();
	if (HasFatalFailure())
		return;
	// The syncs are counted over the whole process, so each expectation compares two readings
	// taken just before and just after the step in question.
	sLONG8 start = DBQzFaults::CountSyncs();
	CPseudoResDBQz* store = Open();
	ASSERT_NE(store, nullptr);
	sLONG8 opened = DBQzFaults::CountSyncs();
	EXPECT_EQ(opened - start, 1) << "the log's header, not the opening's commit";
	ASSERT_EQ(Add(store, kTest, 3, "three"), 0);
	sLONG8 saved = DBQzFaults::CountSyncs();
	EXPECT_EQ(saved - opened, 1) << "a resource's commit waits for the disk, the opening with it";
	store->CloseAndDelete(true);
	EXPECT_EQ(DBQzFaults::CountSyncs() - saved, 2) << "the checkpoint's log and file, not the close's commit";
	EXPECT_EQ(StoredCounter(), 4) << "closed cleanly";

	// A new starting point is needed, since StoredCounter has just opened and closed the file
	// itself and its syncs, if there were some, must not be charged to the read-only opening.
	sLONG8 beforeReading = DBQzFaults::CountSyncs();
	store = Open("App.QzB", true);
	ASSERT_NE(store, nullptr);
	store->CloseAndDelete(true);
	EXPECT_EQ(DBQzFaults::CountSyncs(), beforeReading) << "a read-only opening writes nothing";
}

// A process killed while its store is open for writing, after changing nothing: the next
// opening finds no counter, so it does not use the log of the last clean close; the file is
// sound and keeps the killed session's opening in its history.
TEST_F(DBStoreTest, AKillAfterTheOpeningIsFoundAtTheNextOne)
{
	MakeClosedStoreWithARemoval();
	if (HasFatalFailure())
		return;

	int channel[2];
	ASSERT_EQ(pipe(channel), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		close(channel[0]);
		CPseudoResManager manager;
		CPseudoResDBQz* opened = manager.OpenDBQz(FileAt(Path()).Get(), nullptr, false);
		// The child reports failure as well as success and then waits in both cases. The byte is
		// sent after OpenDBQz has returned, so once the parent has read it, the kill falls after
		// the opening and not in the middle of it.
		char ready = opened ? 1 : 0;
		if (write(channel[1], &ready, 1) != 1)
			_exit(4);
		pause();
		_exit(3);
	}
	close(channel[1]);
	char ready = 0;
	ASSERT_EQ(read(channel[0], &ready, 1), 1);
	kill(child, SIGKILL);
	int status = 0;
	waitpid(child, &status, 0);
	close(channel[0]);
	// The flag is checked after the child has been killed and waited for, so a failed opening does
	// not leave a process waiting in pause.
	ASSERT_EQ(ready, 1) << "the child opened the store";

	EXPECT_EQ(RunSQLite3(Path(), "PRAGMA integrity_check;"), "ok\n");
	EXPECT_EQ(StoredCounter(), -1) << "taken out by the killed opening";
	CPseudoResDBQz* store = Open();
	ASSERT_NE(store, nullptr);
	EXPECT_TRUE(store->GetDeletionLog().empty()) << "the log is not trusted after an unclean close";
	EXPECT_EQ(store->GetCurrentStamp(), 1) << "the highest stamp of the table, not the stored 3";
	EXPECT_EQ(store->GetOldestLoggedStamp(), 1);
	// The three openings are the one that made the content, the killed one and this one. The
	// second shows that the record of an opening survives a process that did nothing afterwards.
	EXPECT_EQ(store->GetOpenHistory().size(), 3u);
	store->CloseAndDelete(true);
	// Opening and closing use up no stamps. The recomputed 1 is what the close writes, and the 3
	// of the earlier clean close is gone for good.
	EXPECT_EQ(StoredCounter(), 1);
}

TEST_F(DBStoreTest, AGroupOfChangesReachesTheFileWholeWhenItEnds)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 1, "one"), 0);
	// The query runs in a separate reader of the file, so it shows what has been committed and not
	// what the store holds in an open group. The type is turned into a signed number because the
	// column is compared with one.
	const std::string ids = "SELECT group_concat(f2, ',') FROM (SELECT f2 FROM t1 WHERE f1 = " + std::to_string(sLONG(kTest)) + " ORDER BY f2);";
	{
		StPseudoResChanges outer(store);
		ASSERT_EQ(Add(store, kTest, 2, "two"), 0);
		ASSERT_EQ(store->SetResourceData(kTest, 1, "uno", 3, nullptr), 0);
		ASSERT_EQ(store->RemoveResource(kTest, 2), 0);
		{
			// Groups nest. The end of this inner group commits nothing by itself, and its addition
			// waits for the outer group along with the rest.
			StPseudoResChanges inner(store);
			ASSERT_EQ(Add(store, kTest, 3, "three"), 0);
			EXPECT_EQ(inner.End(), 0);
		}
		// The store reads its own changes; another reader of the file sees none of them,
		// not even once the inner group has ended.
		EXPECT_EQ(Bytes(store->GetResource(kTest, 3, nullptr)), "three");
		EXPECT_EQ(Bytes(store->GetResource(kTest, 1, nullptr)), "uno");
		// Stamps go on counting inside a group: adding 1, adding 2, changing 1, removing 2 and
		// adding 3 take 1 to 5. The file still shows just resource 1 at this moment.
		EXPECT_EQ(store->GetCurrentStamp(), 5);
		EXPECT_EQ(RunSQLite3(Path(), ids), "1\n");
		EXPECT_EQ(outer.End(), 0);
	}
	EXPECT_EQ(RunSQLite3(Path(), ids), "1,3\n");
	EXPECT_EQ(RunSQLite3(Path(), "SELECT f3 FROM t1 WHERE f1 = " + std::to_string(sLONG(kTest)) + " AND f2 = 1;"), "uno\n");

	// A group left open when the store closes is ended with it.
	ASSERT_TRUE(store->BeginChanges());
	ASSERT_EQ(Add(store, kTest, 4, "four"), 0);
	store->CloseAndDelete(true);
	EXPECT_EQ(RunSQLite3(Path(), ids), "1,3,4\n");
	EXPECT_EQ(RunSQLite3(Path(), "PRAGMA integrity_check;"), "ok\n");

	// A read-only store has no group to begin; its changes are refused one by one.
	store = Open("App.QzB", true);
	ASSERT_NE(store, nullptr);
	EXPECT_FALSE(store->BeginChanges());
}

TEST_F(DBStoreTest, AGroupCutShortByAKillLeavesNoneOfItsChanges)
{
	MakeStore();
	{
		CPseudoResDBQz* store = Open();
		ASSERT_NE(store, nullptr);
		// This resource is committed before the writer starts. It shows that the kill takes back
		// the open group and not what was in the file earlier.
		ASSERT_EQ(Add(store, kOther, 1, "kept"), 0);
		store->CloseAndDelete(true);
	}
	std::vector<sLONG> written;
	ASSERT_NO_FATAL_FAILURE(KillWriter(true, written));

	CPseudoResDBQz* store = Open();
	ASSERT_NE(store, nullptr);
	// Forty additions had returned success inside the group, yet none is found. Inside a group,
	// success means that the change is accepted, and it lasts once the outermost group has ended.
	EXPECT_EQ(store->CountResources(kTest), 0);
	EXPECT_EQ(Bytes(store->GetResource(kOther, 1, nullptr)), "kept");
	EXPECT_EQ(RunSQLite3(Path(), "PRAGMA integrity_check;"), "ok\n");
}

TEST_F(DBStoreTest, AGroupThatCannotBeWrittenIsUndoneInTheCacheToo)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 1, "old"), 0);
	MemHandle held = store->GetResource(kTest, 1, nullptr);
	ASSERT_EQ(Bytes(held), "old");
	// This handle belongs to the test until AddResource makes it a resource of the store. Undoing
	// the group has to give it back, so the test disposes of it at the end; a store that still
	// owned it would be left with a freed handle.
	MemHandle added = NewMemHandle(5);
	ASSERT_NE(added, nullptr);
	std::memcpy(*added, "added", 5);
	{
		StPseudoResChanges changes(store);
		// The new data is one byte longer than the old, so undoing the change has to restore the
		// size of the held handle as well as its bytes.
		ASSERT_EQ(store->SetResourceData(kTest, 1, "new!", 4, nullptr), 0);
		ASSERT_EQ(store->AddResource(added, kTest, 2, nullptr, true), 0);
		ASSERT_EQ(Bytes(held), "new!");
		// Arming the fault here, after both changes have been accepted, makes the end of the group
		// the step that fails.
		DBQzFaults::Arm(DBQzFaults::Kind::kDiskFull, 1, true);
		EXPECT_EQ(changes.End(), kPseudoResFailed);
		DBQzFaults::Disarm();
	}
	EXPECT_EQ(Bytes(held), "old") << "the held handle is refilled in place";
	// The cache is asked before GetResource is called, because GetResource may load from the table
	// and so would not show whether a loaded entry had been left over.
	EXPECT_EQ(store->GetLoadedResource(kTest, 2), nullptr);
	EXPECT_FALSE(store->OwnsHandle(added)) << "no longer a resource: the caller's again";
	EXPECT_EQ(Bytes(added), "added");
	(void)DisposeMemHandle(added);
	EXPECT_EQ(store->GetResource(kTest, 2, nullptr), nullptr);
	EXPECT_EQ(store->CountResources(kTest), 1);
	// The store goes on working, each change on its own again.
	ASSERT_EQ(Add(store, kTest, 3, "three"), 0);
	store->CloseAndDelete(true);
	EXPECT_EQ(RunSQLite3(Path(), "SELECT group_concat(f2, ',') FROM t1 WHERE f1 = " + std::to_string(sLONG(kTest)) + ";"), "1,3\n");
}

// Inside a group an addition is first written as a new record; a key already there, from
// before the group or from earlier in it, is updated instead: one row per key with the last
// bytes, name and stamp, and the group still commits.
TEST_F(DBStoreTest, AdditionsInAGroupReplaceKeysAlreadyThere)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 1, "before", "first"), 0);
	MemHandle held = store->GetResource(kTest, 1, nullptr);
	ASSERT_EQ(Bytes(held), "before");
	{
		StPseudoResChanges changes(store);
		ASSERT_EQ(Add(store, kTest, 1, "replaced", "renamed"), 0);
		ASSERT_EQ(Add(store, kTest, 2, "new"), 0);
		ASSERT_EQ(Add(store, kTest, 2, "newer", "two"), 0);
		EXPECT_EQ(Bytes(held), "replaced") << "the held handle is refilled";
		EXPECT_EQ(changes.End(), 0);
	}
	// The line for a row joins its id, bytes, name and stamp. The first addition takes stamp 1 and
	// the three in the group take 2, 3 and 4, so resource 1 ends with 2 and resource 2 with 4. A
	// second row for a key would appear as an extra line.
	const std::string rows = "SELECT f2 || ':' || CAST(f3 AS TEXT) || ':' || f7 || ':' || f5 FROM t1 WHERE f1 = " + std::to_string(sLONG(kTest)) + " ORDER BY f2, rowid;";
	EXPECT_EQ(RunSQLite3(Path(), rows), "1:replaced:renamed:2\n2:newer:two:4\n");
	EXPECT_EQ(store->CountResources(kTest), 2);
}

// Additions in a group hold their records' locks only until it ends: another context of the
// database then changes any of them, the last one included, and so does a second group.
TEST_F(DBStoreTest, AGroupLeavesNoRecordLockedOnceItEnds)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 1, "before"), 0);
	CDBQzDatabase* database = store->GetResourceDatabase();
	ASSERT_NE(database, nullptr);
	CDBQzTable* table = nullptr;
	// Tables are numbered from 1. The loop stops at the first one named Resources, and table stays
	// null when there is none.
	for (sLONG n = 1; n <= database->CountTables() && !table; ++n)
		if (CDBQzTable* each = database->GetTable(n); each && each->GetName().EqualToString(VString("Resources")))
			table = each;
	ASSERT_NE(table, nullptr);
	// Record locks belong to a context. A second base context on the same database therefore meets
	// the locks of the store as a stranger would, although both run in one process.
	VRefPtr<CDBQzContext> owner(database->NewContext(), false);
	ASSERT_TRUE(owner);
	VRefPtr<CDBQzBaseContext> other(owner->OpenBaseContext(), false);
	ASSERT_TRUE(other);
	// Tries to rename a resource through the other context and tells in words how far it got. The
	// record reference goes away when the lambda returns; if its lock outlived the call, the next
	// group could not change the same record.
	auto changeElsewhere = [&](sLONG inID) {
		sLONG number = store->FindRecordNumber(kTest, inID);
		VRefPtr<CDBQzRecord> record = table->LoadRecord(other.Get(), number, true).ValueOr(nullptr);
		if (!record)
			return std::string("not loaded");
		// A record that another context has locked is still loaded, but as read-only. This is how
		// the test tells a lock from a record that is not there.
		if (record->IsReadOnly())
			return std::string("locked");
		VValueSingle* name = record->GetFieldValue(kResFieldName).ValueOr(nullptr);
		name->FromString(VString("elsewhere"));
		// The name was changed directly in the value object, so the record is told that this field
		// has to be saved.
		record->TouchField(kResFieldName);
		return record->Save() == VE_OK ? std::string("changed") : std::string("refused");
	};
	for (sLONG round = 0; round < 2; ++round) {
		// Round 0 uses ids 2 to 5 and round 1 uses 6 to 9. In each round the highest of the four
		// is added and removed again, which leaves 2, 3, 4 and 6, 7, 8 beside resource 1, as the
		// final listing expects.
		const sLONG first = 2 + round * 4;
		{
			StPseudoResChanges changes(store);
			// The first key is there already (updated), the others new (inserted); one is
			// removed right after its addition.
			ASSERT_EQ(Add(store, kTest, 1, "again"), 0);
			ASSERT_EQ(Add(store, kTest, first, "new"), 0);
			ASSERT_EQ(Add(store, kTest, first + 3, "gone"), 0);
			ASSERT_EQ(store->RemoveResource(kTest, first + 3), 0);
			ASSERT_EQ(Add(store, kTest, first + 1, "new"), 0);
			ASSERT_EQ(Add(store, kTest, first + 2, "last"), 0);
			EXPECT_EQ(changeElsewhere(1), "locked") << "until the group ends";
			ASSERT_EQ(changes.End(), 0);
		}
		for (sLONG id : { sLONG(1), first, first + 1, first + 2 })
			EXPECT_EQ(changeElsewhere(id), "changed") << "round " << round << ", id " << id;
	}
	const std::string rows = "SELECT group_concat(f2 || ':' || CAST(f3 AS TEXT) || ':' || f7, ',') FROM (SELECT * FROM t1 WHERE f1 = " + std::to_string(sLONG(kTest)) + " ORDER BY f2);";
	EXPECT_EQ(RunSQLite3(Path(), rows), "1:again:elsewhere,2:new:elsewhere,3:new:elsewhere,4:last:elsewhere,6:new:elsewhere,7:new:elsewhere,8:last:elsewhere\n");
}

// One case per behaviour of the database container, each on a store of its own.
struct StoreCase {
	const char* fName;
	// A case may close its store and open it again under the same name, since the loop below
	// cleans up whatever containers are left rather than the one it passed in.
	std::function<void(CPseudoResDBQz* inStore, DBStoreTest& inTest)> fRun;
};

TEST_F(DBStoreTest, DatabaseContainerEdgeCases)
{
	const StoreCase cases[] = {
		{ "a handle keeps its identity across loads, writes and replaced data",
			[](CPseudoResDBQz* inStore, DBStoreTest&) {
				ASSERT_EQ(Add(inStore, kTest, 1, "first"), 0);
				MemHandle handle = inStore->GetResource(kTest, 1, nullptr);
				ASSERT_NE(handle, nullptr);
				EXPECT_EQ(inStore->GetResource(kTest, 1, nullptr), handle);
				sLONG stamp = 0;
				ASSERT_EQ(inStore->SetResourceData(kTest, 1, "second!", 7, &stamp), 0);
				EXPECT_EQ(stamp, 2);
				EXPECT_EQ(inStore->GetResource(kTest, 1, nullptr), handle);
				EXPECT_EQ(Bytes(handle), "second!");
				// WriteResource stores the handle as it is at that moment, so shrinking it to 2
				// bytes first makes the resource "se". The reload then fills the same handle from
				// the store. The addition, the replaced data and this write account for stamps 1,
				// 2 and 3.
				ASSERT_EQ(SetMemHandleSize(handle, 2), 0);
				ASSERT_EQ(inStore->WriteResource(handle), 0);
				EXPECT_EQ(inStore->GetCurrentStamp(), 3);
				EXPECT_TRUE(inStore->ReloadResource(handle));
				EXPECT_EQ(inStore->GetResource(kTest, 1, nullptr), handle);
				EXPECT_EQ(Bytes(handle), "se");
				ResType type = 0;
				sLONG id = 0;
				EXPECT_TRUE(inStore->GetResourceInfo(handle, &id, &type));
				EXPECT_EQ(type, kTest);
				EXPECT_EQ(id, 1);
			} },
		{ "operation 5 detaches the handle, which stays alive",
			[](CPseudoResDBQz* inStore, DBStoreTest&) {
				ASSERT_EQ(Add(inStore, kTest, 1, "mine"), 0);
				MemHandle handle = inStore->GetResource(kTest, 1, nullptr);
				// After the detach the store no longer knows the handle, refuses further
				// operations on it and loads a second one at the next request. The first handle
				// now belongs to the caller, who has to dispose of it.
				ASSERT_TRUE(inStore->HandleOperation(handle, kHandleDetach));
				EXPECT_FALSE(inStore->OwnsHandle(handle));
				EXPECT_FALSE(inStore->HandleOperation(handle, kHandleLock));
				EXPECT_EQ(Bytes(handle), "mine");
				MemHandle again = inStore->GetResource(kTest, 1, nullptr);
				EXPECT_NE(again, handle);
				EXPECT_EQ(Bytes(again), "mine");
				EXPECT_EQ(DisposeMemHandle(handle), 0);
			} },
		{ "unique ids fill the first gap, and count + 1 after non-positive ids",
			[](CPseudoResDBQz* inStore, DBStoreTest&) {
				int16_t err = 1;
				EXPECT_EQ(inStore->GetUniqueID(kTest, &err), 1);
				EXPECT_EQ(err, 0);
				for (sLONG id : { 1, 2, 4 })
					ASSERT_EQ(Add(inStore, kTest, id, "u"), 0);
				EXPECT_EQ(inStore->GetUniqueID(kTest, &err), 3);
				for (sLONG id : { -3, 1, 2 })
					ASSERT_EQ(Add(inStore, kOther, id, "u"), 0);
				// Ids below 1 are not part of the search for a gap but still count. The three ids
				// -3, 1 and 2 have no gap after 1, so the answer is 3 + 1 = 4, although 3 is free.
				EXPECT_EQ(inStore->GetUniqueID(kOther, &err), 4);
				ASSERT_EQ(Add(inStore, kTest, 3, "u"), 0);
				EXPECT_EQ(inStore->GetUniqueID(kTest, &err), 5);
				// Handed-out ids are reserved until a record takes them.
				ASSERT_EQ(inStore->RemoveResource(kTest, 4), 0);
				ASSERT_EQ(inStore->RemoveResource(kTest, 3), 0);
				// With 1 and 2 stored, the first call answers 3 and reserves it, so the second
				// answers 4. Adding a resource 3 turns that reservation into a record while 4
				// stays reserved, hence 5 next. GetUniqueIDAcrossTypes looks at stored ids and not
				// at reservations, so it still answers 4.
				EXPECT_EQ(inStore->GetUniqueID1(kTest, &err), 3);
				EXPECT_EQ(inStore->GetUniqueID1(kTest, &err), 4);
				ASSERT_EQ(Add(inStore, kTest, 3, "u"), 0);
				EXPECT_EQ(inStore->GetUniqueID1(kTest, &err), 5);
				EXPECT_EQ(inStore->GetUniqueIDAcrossTypes(kTest, kOther, &err), 4);
			} },
		{ "the 2,001st logged removal drops the oldest and moves the oldest stamp",
			[](CPseudoResDBQz* inStore, DBStoreTest& inTest) {
				// Entry i carries stamp 100 + i, so the stamps run from 101 to 2101. The log keeps
				// 2000 entries; the one for id 1 is dropped, and its stamp 101 becomes the oldest
				// logged stamp, the limit up to which removals are no longer known.
				for (uLONG i = 1; i <= 2001; ++i)
					inStore->LogDeletion(kTest, i, 100 + i);
				auto log = inStore->GetDeletionLog();
				ASSERT_EQ(log.size(), 2000u);
				EXPECT_EQ(log.front()[1], 2u);
				EXPECT_EQ(inStore->GetOldestLoggedStamp(), 101);
				inStore->CloseAndDelete(true);
				// The close has deleted the store the case was given, so from here on the test
				// works with the newly opened one.
				CPseudoResDBQz* again = inTest.Open("Case.QzB");
				ASSERT_NE(again, nullptr);
				log = again->GetDeletionLog();
				ASSERT_EQ(log.size(), 2000u);
				EXPECT_EQ(log.back()[2], 2101u);
				EXPECT_EQ(again->GetOldestLoggedStamp(), 101);
			} },
		{ "the 21st opening for writing drops the oldest of the open history",
			[](CPseudoResDBQz* inStore, DBStoreTest& inTest) {
				std::vector<sLONG8> first = inStore->GetOpenHistory();
				ASSERT_EQ(first.size(), 1u);
				inStore->CloseAndDelete(true);
				CPseudoResDBQz* store = nullptr;
				// These 20 openings follow the one above, 21 in all, and the last is left open to
				// be looked at. The comparison of the first entries allows equality, because two
				// openings close together may record the same value.
				for (int i = 2; i <= 21; ++i) {
					store = inTest.Open("Case.QzB");
					ASSERT_NE(store, nullptr);
					if (i < 21)
						store->CloseAndDelete(true);
				}
				std::vector<sLONG8> history = store->GetOpenHistory();
				ASSERT_EQ(history.size(), 20u);
				EXPECT_TRUE(std::is_sorted(history.begin(), history.end()));
				EXPECT_GE(history.front(), first.front());
				store->CloseAndDelete(true);
				store = inTest.Open("Case.QzB", true);
				ASSERT_NE(store, nullptr);
				EXPECT_EQ(store->GetOpenHistory(), history) << "a read-only opening is not recorded";
			} },
		{ "purging 1 byte frees the first purgeable handle only",
			[](CPseudoResDBQz* inStore, DBStoreTest&) {
				for (sLONG id : { 1, 2, 3 })
					ASSERT_EQ(Add(inStore, kTest, id, std::string(10, 'p')), 0);
				MemHandle one = inStore->GetResource(kTest, 1, nullptr);
				MemHandle two = inStore->GetResource(kTest, 2, nullptr);
				MemHandle three = inStore->GetResource(kTest, 3, nullptr);
				ASSERT_TRUE(inStore->MakeResourcePurgeable(two));
				ASSERT_TRUE(inStore->MakeResourcePurgeable(three));
				// Handles are freed whole, so asking for 1 byte frees the 10 of resource 2.
				// Resource 1 was not made purgeable and stays. The next call asks for 1000 bytes
				// and gets the 10 of resource 3, and the one after it finds nothing left.
				EXPECT_EQ(inStore->PurgeResources(1, 1), 10);
				EXPECT_TRUE(inStore->OwnsHandle(one));
				EXPECT_FALSE(inStore->OwnsHandle(two));
				EXPECT_TRUE(inStore->OwnsHandle(three));
				// Less can be freed than asked: the walk ends when nothing purgeable is left.
				EXPECT_EQ(inStore->PurgeResources(1000, 1), 10);
				EXPECT_EQ(inStore->PurgeResources(1000, 1), 0);
			} },
		{ "the type list is built once; counts see new types at once",
			[](CPseudoResDBQz* inStore, DBStoreTest&) {
				ASSERT_EQ(Add(inStore, kTest, 1, "t"), 0);
				std::vector<ResType> types;
				for (sLONG i = 1; inStore->GetIndType(i) != kResTypeUnknown; ++i)
					types.push_back(inStore->GetIndType(i));
				EXPECT_EQ(inStore->GetIndType(0), kResTypeUnknown);
				EXPECT_NE(std::find(types.begin(), types.end(), kTest), types.end());
				ASSERT_EQ(Add(inStore, kOther, 1, "o"), 0);
				// Adding a type does not renew the list that GetIndType walks, so the count is
				// already one higher while the index just past the old end is still unknown.
				// Removing the last resource of the other type does renew it; one type went and
				// one came, so kOther stands in the last place.
				EXPECT_EQ(inStore->CountTypes(), sLONG(types.size()) + 1);
				EXPECT_EQ(inStore->GetIndType(sLONG(types.size()) + 1), kResTypeUnknown);
				ASSERT_EQ(inStore->RemoveResource(kTest, 1), 0);
				EXPECT_EQ(inStore->GetIndType(sLONG(types.size())), kOther);
			} },
		{ "removing a type removes its records and its loaded handles, once logged",
			[](CPseudoResDBQz* inStore, DBStoreTest&) {
				for (sLONG id : { 1, 2 })
					ASSERT_EQ(Add(inStore, kTest, id, "r"), 0);
				ASSERT_EQ(Add(inStore, kOther, 1, "o"), 0);
				ASSERT_NE(inStore->GetResource(kTest, 1, nullptr), nullptr);
				ASSERT_EQ(inStore->RemoveResourcesOfType(kTest), 0);
				EXPECT_EQ(inStore->CountResources(kTest), 0);
				EXPECT_EQ(inStore->CountResources(kOther), 1);
				EXPECT_EQ(inStore->GetLoadedResource(kTest, 1), nullptr);
				// Removing a whole type makes one entry, not one per resource. It has 0 where the
				// type of a single removal stands and the type where the id stands. Code that
				// reads the log has to check the first value before it takes the second for an id.
				auto log = inStore->GetDeletionLog();
				ASSERT_EQ(log.size(), 1u);
				EXPECT_EQ(log[0][0], 0u);
				EXPECT_EQ(log[0][1], kTest);
				EXPECT_EQ(sLONG(log[0][2]), inStore->GetCurrentStamp());
				int16_t err = 0;
				EXPECT_EQ(inStore->GetResource(kTest, 2, &err), nullptr);
				EXPECT_EQ(err, kPseudoResNotFound);
				EXPECT_EQ(inStore->RemoveResource(kTest, 2), kPseudoResNotFound);
			} },
		{ "names are listed as 32-byte Pascal strings cut to 31 bytes",
			[](CPseudoResDBQz* inStore, DBStoreTest&) {
				ASSERT_EQ(Add(inStore, kTest, 1, "a", "Short"), 0);
				ASSERT_EQ(Add(inStore, kTest, 2, "b", ""), 0);
				ASSERT_EQ(Add(inStore, kTest, 3, "c", "A name that is much longer than thirty-one bytes"), 0);
				MemHandle names = inStore->GetResourceNameList(kTest);
				ASSERT_NE(names, nullptr);
				// Three resources give two entries of 32 bytes, because the unnamed one is left
				// out. The first byte of an entry is the length and the text follows, so the
				// second entry has its length at offset 32 and its text at 33. An entry's place in
				// the list does not tell which id it belongs to.
				ASSERT_EQ(GetMemHandleSize(names), 64);
				EXPECT_EQ(std::string(*names + 1, size_t(uBYTE((*names)[0]))), "Short");
				EXPECT_EQ(uBYTE((*names)[32]), 31);
				EXPECT_EQ(std::string(*names + 33, 31), std::string("A name that is much longer than"));
				(void)DisposeMemHandle(names);
			} },
	};
	for (const StoreCase& testCase : cases) {
		SCOPED_TRACE(testCase.fName);
		MakeStore("Case.QzB");
		CPseudoResDBQz* store = Open("Case.QzB");
		ASSERT_NE(store, nullptr);
		testCase.fRun(store, *this);
		// A case may have left its store open, closed it or opened another. Deleting the top
		// container until none is left handles all three, and relies on a deleted container
		// leaving the manager.
		while (CPseudoResContainer* top = fManager.GetTopContainer())
			delete top;
		std::filesystem::remove(Path("Case.QzB"));
		// SQLite keeps its write-ahead log and shared memory in companion files. Containers
		// deleted without a close may leave them behind, and the next case makes a new database
		// under the same name, which must not meet the log of the old one.
		for (const char* suffix : { "-wal", "-shm" })
			std::filesystem::remove(Path("Case.QzB") + suffix);
	}
}

TEST_F(DBStoreTest, WithEveryPositiveIDTakenNoIDIsHandedOut)
{
	MakeStore();
	// The recursive query fills ids 1 to 32767, the whole range that can be handed out, in a
	// single statement instead of one addition per id.
	ASSERT_EQ(RunSQLite3(Path(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767)"
								 " INSERT INTO t1(f1, f2, f3, f4, f5) SELECT 1413829460, i, x'00', 1, i FROM n;"),
		"");
	CPseudoResDBQz* store = Open();
	ASSERT_NE(store, nullptr);
	int16_t err = 0;
	// The next number would be 32768, which is outside the range. The store answers 0 with an
	// error instead, so a caller can treat 0 as no id. The limit holds per type: kOther still gets
	// 1 at the end of the test.
	EXPECT_EQ(store->GetUniqueID(kTest, &err), 0) << "never a wrapped id";
	EXPECT_EQ(err, kPseudoResNoUniqueID);
	err = 0;
	EXPECT_EQ(store->GetUniqueID1(kTest, &err), 0);
	EXPECT_EQ(err, kPseudoResNoUniqueID);
	err = 0;
	EXPECT_EQ(store->GetUniqueIDAcrossTypes(kTest, kOther, &err), 0);
	EXPECT_EQ(err, kPseudoResNoUniqueID);
	EXPECT_EQ(store->GetUniqueID(kOther, &err), 1);
}

TEST_F(DBStoreTest, ReadOnlyStoresReadAndRefuseEveryChange)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 1, "kept"), 0);
	store->CloseAndDelete(true);
	// The state of the folder is taken after the close, once the file has settled, and compared
	// again after the read-only session has closed. Refused changes and plain reads alike must
	// leave it the same.
	auto before = fFolder.Snapshot();

	store = Open("App.QzB", true);
	ASSERT_NE(store, nullptr);
	ReadBytes reader;
	EXPECT_EQ(store->ReadResourceData(kTest, 1, &reader), 0) << "reading needs no write access";
	EXPECT_EQ(reader.fBytes, "kept");
	EXPECT_EQ(store->ReadResourceData(kTest, 9, &reader), kPseudoResNotFound);
	EXPECT_EQ(Add(store, kTest, 2, "new"), kPseudoResReadOnly);
	EXPECT_EQ(store->RemoveResource(kTest, 1), kPseudoResReadOnly);
	EXPECT_EQ(store->SetResourceName(kTest, 1, VString("x")), kPseudoResReadOnly);
	EXPECT_EQ(store->SetResourceData(kTest, 1, "y", 1, nullptr), kPseudoResReadOnly);
	EXPECT_FALSE(store->RemoveAllResources());
	EXPECT_EQ(Bytes(store->GetResource(kTest, 1, nullptr)), "kept");
	store->CloseAndDelete(true);
	EXPECT_EQ(fFolder.Snapshot(), before) << "a read-only opening writes nothing";
}

TEST_F(DBStoreTest, BytesInTheForeignOrderAreSwappedOrRefused)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	ASSERT_EQ(Add(store, kTest, 1, "abcd"), 0);
	store->CloseAndDelete(true);
	// Sets the row's order mark to the foreign one and leaves the bytes alone. The container now
	// has to swap the bytes before it hands them out as a handle.
	ASSERT_EQ(RunSQLite3(Path(), "UPDATE t1 SET f4 = 0 WHERE f1 = 1413829460 AND f2 = 1;"), "");

	store = Open();
	ASSERT_NE(store, nullptr);
	int16_t err = 0;
	EXPECT_EQ(store->GetResource(kTest, 1, &err), nullptr) << "unswapped bytes are never handed out";
	EXPECT_EQ(err, kPseudoResFailed);
	bool needsSwap = false;
	VBlobWithPtr value;
	// This reader gives the stored bytes as they are and reports through the flag that they need
	// swapping, so it succeeds where GetResource has to fail for lack of a swap procedure.
	EXPECT_EQ(store->GetResourceIntoValue(kTest, 1, 0, value, &needsSwap), 0);
	EXPECT_TRUE(needsSwap);

	// This swap reverses the whole value, which makes a swapped read easy to recognise: abcd comes
	// back as dcba.
	store->SetSwapProc([](bool inReading, ResType, sLONG inSize, void* ioBytes) {
		auto* bytes = static_cast<char*>(ioBytes);
		std::reverse(bytes, bytes + inSize);
		return inReading;
	});
	EXPECT_EQ(Bytes(store->GetResource(kTest, 1, &err)), "dcba");
	store->CloseAndDelete(true);
	EXPECT_EQ(RunSQLite3(Path(), "SELECT f4 FROM t1 WHERE f1 = 1413829460 AND f2 = 1;"), "0\n") << "the record keeps its order";
}

TEST_F(DBStoreTest, EveryReaderGivesTheStoredRowWithOrWithoutTheKeyIndex)
{
	CPseudoResDBQz* made = MakeAndOpen();
	ASSERT_NE(made, nullptr);
	ASSERT_EQ(Add(made, kTest, 1, "abc"), 0);
	ASSERT_EQ(Add(made, kTest, 2, ""), 0);
	ASSERT_EQ(Add(made, kTest, 3, "null"), 0);
	ASSERT_EQ(Add(made, kTest, 4, "wxyz"), 0);
	ASSERT_EQ(Add(made, kOther, 1, "other"), 0);
	made->CloseAndDelete(true);
	ASSERT_EQ(RunSQLite3(Path(), "UPDATE t1 SET f3 = NULL WHERE f1 = 1413829460 AND f2 = 3; UPDATE t1 SET f4 = 0 WHERE f1 = 1413829460 AND f2 = 4;"), "");

	// Resource 2 has bytes of length zero, which is a normal result. Resource 3 has none at all,
	// which gives kPseudoResEmpty and no handle, although the resource exists. Resource 9 has no
	// row. The three must not be confused, and a size of 0 does not tell them apart; HasResource
	// and the result code do.
	const struct {
		sLONG fID;
		int16_t fResult;
		const char* fStored; // what GetResourceIntoValue gives
		bool fNeedsSwap;
		const char* fLoaded; // what the other readers give, swapped
	} cases[] = {
		{ 1, kPseudoResOK, "abc", false, "abc" },
		{ 2, kPseudoResOK, "", false, "" },
		{ 3, kPseudoResEmpty, "", false, "<null>" },
		{ 4, kPseudoResOK, "wxyz", true, "zyxw" },
		{ 9, kPseudoResNotFound, "", false, "<null>" },
	};
	// The pass with the index has to come first. The second pass drops the index from the file for
	// good, and it opens read-only so that the container cannot make it again.
	for (bool keyIndex : { true, false }) {
		SCOPED_TRACE(keyIndex ? "through the key index" : "without it");
		if (!keyIndex) {
			// Read-only: the dropped index is not made again.
			std::string drop = RunSQLite3(Path(), "SELECT 'DROP INDEX ' || name || ';' FROM sqlite_schema WHERE type = 'index' AND sql LIKE '%UNIQUE%' AND tbl_name = 't1';");
			ASSERT_NE(drop.find("DROP INDEX"), std::string::npos);
			ASSERT_EQ(RunSQLite3(Path(), drop), "");
		}
		CPseudoResDBQz* store = Open("App.QzB", !keyIndex);
		ASSERT_NE(store, nullptr);
		EXPECT_EQ(store->HasCompositeIndex(), keyIndex);
		store->SetSwapProc([](bool inReading, ResType, sLONG inSize, void* ioBytes) {
			auto* bytes = static_cast<char*>(ioBytes);
			std::reverse(bytes, bytes + inSize);
			return inReading;
		});
		for (const auto& c : cases) {
			SCOPED_TRACE(c.fID);
			// Before anything is loaded: the stored bytes and their order.
			VBlobWithPtr value;
			bool needsSwap = false;
			EXPECT_EQ(store->GetResourceIntoValue(kTest, c.fID, 0, value, &needsSwap), c.fResult);
			EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.GetDataPtr()), value.GetSize()), c.fStored);
			EXPECT_EQ(needsSwap, c.fNeedsSwap);
			ReadBytes reader;
			EXPECT_EQ(store->ReadResourceData(kTest, c.fID, &reader), c.fResult);
			// The functor is called once for a read that succeeds, even with zero bytes, and not
			// at all for an empty or unknown resource. A caller must therefore look at the result
			// code and not wait for a call.
			EXPECT_EQ(reader.fCalls, c.fResult == kPseudoResOK ? 1 : 0);
			if (c.fResult == kPseudoResOK) {
				EXPECT_EQ(reader.fBytes, c.fLoaded);
			}
			int16_t err = 0;
			EXPECT_EQ(Bytes(store->GetResource(kTest, c.fID, &err)), c.fLoaded);
			EXPECT_EQ(err, c.fResult);
			EXPECT_EQ(store->GetResourceSize(kTest, c.fID), c.fResult == kPseudoResOK ? sLONG(std::strlen(c.fLoaded)) : 0);
			EXPECT_EQ(store->HasResource(kTest, c.fID), c.fResult != kPseudoResNotFound);
		}
		// Another type under the same number, and a resource written since the first reads.
		EXPECT_EQ(Bytes(store->GetResource(kOther, 1, nullptr)), "other");
		if (keyIndex) {
			// This part needs a writable store and so runs in the first pass. The readers have
			// already been used at this point, and they must see an addition and a removal made
			// afterwards.
			ASSERT_EQ(Add(store, kTest, 5, "late"), 0);
			VBlobWithPtr late;
			EXPECT_EQ(store->GetResourceIntoValue(kTest, 5, 0, late, nullptr), kPseudoResOK);
			EXPECT_EQ(std::string(reinterpret_cast<const char*>(late.GetDataPtr()), late.GetSize()), "late");
			ASSERT_EQ(store->RemoveResource(kTest, 5), 0);
			EXPECT_EQ(store->GetResourceIntoValue(kTest, 5, 0, late, nullptr), kPseudoResNotFound);
		}
		store->CloseAndDelete(true);
	}
}

TEST_F(DBStoreTest, DamagedStoresAreRefusedOrRepaired)
{
	// A truncated file.
	MakeStore();
	{
		std::filesystem::resize_file(Path(), 600);
		EXPECT_EQ(Open(), nullptr);
	}
	// A deletion log whose size is no multiple of its entries.
	MakeStore("Log.QzB");
	{
		CPseudoResDBQz* store = Open("Log.QzB");
		ASSERT_NE(store, nullptr);
		store->LogDeletion(kTest, 1, 1);
		store->CloseAndDelete(true);
		ASSERT_EQ(RunSQLite3(Path("Log.QzB"), "UPDATE t1 SET f3 = zeroblob(13) WHERE f1 = 0 AND f2 = 0;"), "");
		store = Open("Log.QzB");
		ASSERT_NE(store, nullptr);
		EXPECT_TRUE(store->GetDeletionLog().empty());
		// Only the log is given up. The store still opens, and its history keeps both openings, so
		// damage in one internal record does not spread to the other.
		EXPECT_EQ(store->GetOpenHistory().size(), 2u);
	}
	// A duplicate (type, id): the newest stays, the pair is reported once.
	MakeStore("Dup.QzB");
	{
		// The unique index on type and id would refuse the two rows inserted below, so it is
		// looked up by its definition and dropped first.
		std::string drop = RunSQLite3(Path("Dup.QzB"), "SELECT 'DROP INDEX ' || name || ';' FROM sqlite_schema WHERE type = 'index' AND sql LIKE '%UNIQUE%' AND tbl_name = 't1';");
		ASSERT_NE(drop.find("DROP INDEX"), std::string::npos);
		ASSERT_EQ(RunSQLite3(Path("Dup.QzB"), drop + "INSERT INTO t1(rec, f1, f2, f3, f4, f5) VALUES(10, 1413829460, 5, x'01', 1, 7), (11, 1413829460, 5, x'02', 1, 9);"), "");
		CPseudoResDBQz* store = Open("Dup.QzB");
		ASSERT_NE(store, nullptr);
		// The index cannot be made while two rows share a key. It comes back once the duplicates
		// are gone. The row with stamp 9 wins over the one with stamp 7, so the byte left is 2.
		EXPECT_FALSE(store->HasCompositeIndex());
		std::vector<std::pair<ResType, sLONG>> pairs;
		store->FixDuplicateResources({}, pairs);
		ASSERT_EQ(pairs.size(), 1u);
		EXPECT_EQ(pairs[0], std::make_pair(kTest, sLONG(5)));
		EXPECT_TRUE(store->HasCompositeIndex());
		EXPECT_EQ(store->CountResources(kTest), 1);
		EXPECT_EQ(Bytes(store->GetResource(kTest, 5, nullptr)), "\x02");
		store->CloseAndDelete(true);
		EXPECT_EQ(RunSQLite3(Path("Dup.QzB"), "PRAGMA integrity_check;"), "ok\n");
	}
}

TEST_F(DBStoreTest, TheAlternateStoreIsMadeOnItsFirstWriteOnly)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	// The container for the alternate file is handed out before that file exists. Until the first
	// write it answers as an empty store and reports that it is not open, so callers can hold it
	// without checking for the file.
	auto* alternate = static_cast<CPseudoCustResDbQz*>(store->OpenAlternateContainer(0, 0));
	ASSERT_NE(alternate, nullptr);
	EXPECT_EQ(alternate->GetRole(), kRoleAlternate);
	EXPECT_EQ(alternate->GetContainerKind(), kContainerKindAlternate);
	EXPECT_FALSE(alternate->IsOpen());
	int16_t err = 0;
	EXPECT_EQ(alternate->GetIndType(1), kResTypeUnknown);
	EXPECT_EQ(alternate->GetResource(kTest, 1, &err), nullptr);
	EXPECT_EQ(err, kPseudoResNotFound);
	EXPECT_EQ(alternate->GetUniqueID(kTest, &err), 1);
	EXPECT_EQ(err, kPseudoResNoUniqueID);
	ReadBytes reader;
	EXPECT_EQ(alternate->ReadResourceData(kTest, 1, &reader), kPseudoResFailed);
	EXPECT_FALSE(std::filesystem::exists(Path("App.QzA"))) << "no file for a read";

	ASSERT_EQ(Add(alternate, kTest, 1, "alt"), 0);
	EXPECT_TRUE(alternate->IsOpen());
	EXPECT_TRUE(std::filesystem::exists(Path("App.QzA")));
	store->CloseAndDelete(true); // closes its companion too

	store = Open();
	ASSERT_NE(store, nullptr);
	// The earlier pointer went away with the store that owned it, so the alternate has to be asked
	// for again. This time its file exists and it is open from the start.
	alternate = static_cast<CPseudoCustResDbQz*>(store->OpenAlternateContainer(0, 0));
	ASSERT_NE(alternate, nullptr);
	EXPECT_TRUE(alternate->IsOpen());
	EXPECT_EQ(Bytes(alternate->GetResource(kTest, 1, nullptr)), "alt");
	store->CloseAndDelete(true);

	// Read-only: nothing is made.
	std::filesystem::remove(Path("App.QzA"));
	store = Open("App.QzB", true);
	ASSERT_NE(store, nullptr);
	alternate = static_cast<CPseudoCustResDbQz*>(store->OpenAlternateContainer(0, 0));
	ASSERT_NE(alternate, nullptr);
	// The structure was opened read-only, so its alternate may not create a file either. The
	// refusal is the general failure code, not the read-only code that an existing read-only store
	// gives.
	EXPECT_EQ(Add(alternate, kTest, 1, "no"), kPseudoResFailed);
	EXPECT_FALSE(std::filesystem::exists(Path("App.QzA")));
	store->CloseAndDelete(true);

	// A damaged alternate file is reported and left out; the structure stays usable.
	{
		std::ofstream damaged(Path("App.QzA"), std::ios::binary);
		damaged << "not a database at all, not even close to one";
	}
	std::vector<AlertRecord> alerts;
	// The sink writes into a local vector, so the previous one is put back as soon as the
	// alternate has been asked for. An alert raised later must not reach the vector once the test
	// has ended.
	AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert); });
	store = Open();
	ASSERT_NE(store, nullptr);
	EXPECT_EQ(store->OpenAlternateContainer(0, 0), nullptr);
	SetAlertSink(previous);
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_EQ(alerts[0].fText.ToUTF8(), "TBD:Your alternate file is damaged.");
	EXPECT_EQ(Add(store, kTest, 3, "still"), 0);
	EXPECT_EQ(Bytes(store->GetResource(kTest, 3, nullptr)), "still");
}

TEST(PseudoResUtilitiesTest, DatesAndByteOrder)
{
	VTime time;
	// Second 0 of this count is the start of 1904. The variable below starts at 7 so that the 0
	// that comes back is known to have been written, and -86400 shows that a day before the start
	// survives the way there and back.
	MacSecondsToTime(0, time, false);
	sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
	time.GetUTCTime(year, month, day, hour, minute, second, ms);
	EXPECT_EQ(year, 1904);
	EXPECT_EQ(month, 1);
	EXPECT_EQ(day, 1);
	EXPECT_EQ(hour, 0);
	sLONG seconds = 7;
	TimeToMacSeconds(time, seconds);
	EXPECT_EQ(seconds, 0);
	MacSecondsToTime(-86400, time, false);
	TimeToMacSeconds(time, seconds);
	EXPECT_EQ(seconds, -86400);

	uBYTE bytes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
	FlipLong8(bytes);
	EXPECT_EQ(std::vector<uBYTE>(bytes, bytes + 8), (std::vector<uBYTE>{ 8, 7, 6, 5, 4, 3, 2, 1 }));
	// The range runs from the first pointer up to but not including the second. The bytes 9 to 16
	// are reversed once, so the first is 16; if the call with its end before its start did
	// something, that byte would no longer be 16.
	FlipLong8Array(bytes + 8, bytes + 16);
	EXPECT_EQ(bytes[8], 16);
	FlipLong8Array(bytes + 8, bytes);
	EXPECT_EQ(bytes[8], 16) << "an end before the start flips nothing";
}

TEST(PseudoResUtilitiesTest, SwappedStreamValuesBagLong8AndRetainAssign)
{
	for (bool swapped : { false, true }) {
		VPtrStream out;
		out.SetNeedSwap(swapped);
		ASSERT_EQ(out.OpenWriting(), VE_OK);
		EXPECT_EQ(PutLongSwapped(out, 0x01020304), VE_OK);
		EXPECT_EQ(PutLong8Swapped(out, sLONG8(0x0A0B0C0D0E0F1011LL)), VE_OK);
		ASSERT_EQ(out.CloseWriting(), VE_OK);
		const uBYTE* b = static_cast<const uBYTE*>(out.GetDataPtr());
		// The first value takes bytes 0 to 3 and the second bytes 4 to 11. Without swapping the
		// lowest byte comes first, with swapping the highest. For the longer value the two end
		// bytes, 0x0A and 0x11, are enough to tell the order.
		EXPECT_EQ(std::vector<uBYTE>(b, b + 4), swapped ? (std::vector<uBYTE>{ 1, 2, 3, 4 }) : (std::vector<uBYTE>{ 4, 3, 2, 1 }));
		EXPECT_EQ(b[4], swapped ? 0x0A : 0x11);
		EXPECT_EQ(b[11], swapped ? 0x11 : 0x0A);
	}
	VPtrStream closed;
	EXPECT_NE(PutLongSwapped(closed, 1), VE_OK) << "a stream not open for writing";

	VValueBag bag;
	// The value is -5 times 2 to the power 33, or -42949672960. It does not fit into 32 bits and
	// is negative, so a lost upper half or a lost sign would both show.
	SetBagLong8(bag, "stamp", sLONG8(-5) << 33);
	sLONG8 value = 3;
	EXPECT_TRUE(GetBagLong8(bag, "stamp", value));
	EXPECT_EQ(value, sLONG8(-5) << 33);
	// An unknown name gives false and also sets the value to 0, overwriting what was there. A
	// caller cannot keep a default in the variable across the call.
	EXPECT_FALSE(GetBagLong8(bag, "other", value));
	EXPECT_EQ(value, 0);

	VValueBag* held = nullptr;
	VRefPtr<VValueBag> first(new VValueBag, false);
	VRefPtr<VValueBag> second(new VValueBag, false);
	RetainAssign(&held, first.Get());
	EXPECT_EQ(held, first.Get());
	// Retain returns the new count, which makes it usable as a probe: 1 from the creation, 1 from
	// held and 1 from this call make 3. The Release that follows takes the probe's own reference
	// back, so the later counts start from the same state.
	EXPECT_EQ(first->Retain(), 3) << "held once more";
	first->Release();
	RetainAssign(&held, first.Get());
	EXPECT_EQ(first->Retain(), 3) << "the same object is not retained twice";
	first->Release();
	RetainAssign(&held, second.Get());
	EXPECT_EQ(first->Retain(), 2) << "the object held before is released";
	first->Release();
	RetainAssign(&held, static_cast<VValueBag*>(nullptr));
	EXPECT_EQ(held, nullptr);
	EXPECT_EQ(second->Retain(), 2);
	second->Release();
	// A null address for the variable is accepted and there is nothing to store into; coming back
	// from the call is all that is checked.
	RetainAssign(static_cast<VValueBag**>(nullptr), first.Get());
}

// The unique-id rules as they were first written: the ids of the type in order, reserved
// ids kept one by one, each reservation stepped over one at a time.
struct UniqueIDModel {
	// The stored ids are kept sorted, which the searches below depend on. They are multisets
	// because AcrossTypes merges two types that may hold the same id.
	std::map<ResType, std::multiset<sLONG>> fStored;
	std::map<ResType, std::set<sLONG>> fReserved;

	// Ids run from 1 to 32767. Whatever falls outside becomes 0, which stands for no id.
	static sLONG Checked(sLONG inAnswer) { return inAnswer < 1 || inAnswer > 0x7FFF ? 0 : inAnswer; }

	// Walks the sorted ids beside an expected value that starts at 1, and answers the first value
	// that does not match. With 1, 2, 4 it expects 3 when it meets 4 and answers 3. With -3, 1, 2
	// there is no gap, so the count plus one, 4, stands.
	sLONG UniqueID(ResType inType)
	{
		const std::multiset<sLONG>& ids = fStored[inType];
		sLONG count = sLONG(ids.size());
		sLONG answer = count + 1;
		sLONG expected = 1;
		bool leading = true;
		for (sLONG id : ids) {
			if (leading && id < 1)
				continue;
			leading = false;
			if (id != expected) {
				// The expected value starts at 1 and has its lower 16 bits all zero for the first
				// time at 65536. Both answers are above 32767 by then, so Checked turns either
				// into 0.
				answer = (expected & 0xFFFF) == 0 ? count + 1 : expected;
				break;
			}
			++expected;
		}
		return Checked(answer);
	}

	// Answers a free id and reserves it, so that a second call gives another one even if no record
	// was added between them. Ids met among the records lose their reservation, as a record has
	// taken them. Ids below 1 match neither branch and are passed over.
	sLONG UniqueID1(ResType inType)
	{
		std::set<sLONG>& reserved = fReserved[inType];
		sLONG candidate = 1;
		for (sLONG id : fStored[inType]) {
			reserved.erase(id);
			if (candidate < id) {
				if (!reserved.count(candidate))
					break;
				// A gap whose first id is reserved is left behind as a whole. With 1 and 5 stored
				// and 2 reserved, the candidate moves from 2 to 6, although 3 and 4 are free. The
				// store has to give the same answers, so this jump is part of the rule.
				candidate = id + 1;
			} else if (id == candidate) {
				++candidate;
			}
		}
		while (reserved.count(candidate))
			++candidate;
		// An id outside the range is refused before it is reserved, so asking again on a full type
		// does not let the reservations grow.
		if (Checked(candidate) == 0)
			return 0;
		reserved.insert(candidate);
		return candidate;
	}

	// Looks for the lowest positive id that neither type uses and ignores reservations. An id in
	// both types raises the answer at its first copy; the second copy is then below the answer and
	// changes nothing. 1, 2, 3 merged with -3, 1, 2 gives 4.
	sLONG AcrossTypes(ResType inType1, ResType inType2)
	{
		std::multiset<sLONG> ids = fStored[inType1];
		ids.insert(fStored[inType2].begin(), fStored[inType2].end());
		sLONG answer = 1;
		for (sLONG id : ids) {
			if (answer < id)
				break;
			if (id == answer)
				++answer;
		}
		return Checked(answer);
	}
};

TEST_F(DBStoreTest, UniqueIDsAreTheOnesTheFirstRulesDraw)
{
	MakeStore();
	CPseudoResDBQz* store = Open();
	ASSERT_NE(store, nullptr);
	UniqueIDModel model;
	// The fixed seed makes the same operations come in the same order in each run, so a difference
	// that was found once can be found again.
	std::mt19937 random(33);
	const ResType types[] = { kTest, kOther };
	std::string trail; // the operations so far, to tell which one differs
	for (int step = 0; step < 1500; ++step) {
		ResType type = types[random() % 2];
		int16_t err = 0;
		// Of the eight outcomes two add, one removes, three ask for a reserving id, one for a
		// plain id and one for an id across both types. The reserving call is drawn most often
		// because it alone builds up state beyond the records.
		switch (random() % 8) {
			case 0:
			case 1: {
				// Ids mostly low so that gaps, reservations and records meet; a few not positive.
				sLONG id = sLONG(random() % 70) - 3;
				// A key already stored is skipped. Adding it again would replace the resource in
				// the store, while the multiset of the model would count a second one.
				if (model.fStored[type].count(id))
					break;
				ASSERT_EQ(Add(store, type, id, "u"), 0);
				model.fStored[type].insert(id);
				// The addition ends the reservation at once. If the model waited for the next
				// UniqueID1 walk to notice the record, a removal before that walk would leave the
				// id reserved in the model and free in the store.
				if (auto reserved = model.fReserved.find(type); reserved != model.fReserved.end())
					reserved->second.erase(id);
				trail += " add " + std::to_string(id);
				break;
			}
			case 2: {
				if (model.fStored[type].empty())
					break;
				auto victim = std::next(model.fStored[type].begin(), long(random() % model.fStored[type].size()));
				sLONG id = *victim;
				ASSERT_EQ(store->RemoveResource(type, id), 0);
				model.fStored[type].erase(victim);
				trail += " remove " + std::to_string(id);
				break;
			}
			case 3:
			case 4:
			case 5:
				trail += " id1";
				// Both sides reserve the id they answer, so each of them has to be asked exactly
				// once per step to stay in line with the other.
				ASSERT_EQ(store->GetUniqueID1(type, &err), model.UniqueID1(type)) << trail;
				break;
			case 6:
				trail += " id";
				ASSERT_EQ(store->GetUniqueID(type, &err), model.UniqueID(type)) << trail;
				break;
			default:
				trail += " across";
				// The index picks the other type: it is 1 for kTest and 0 for kOther, so the two
				// arguments are different types whichever was drawn.
				ASSERT_EQ(store->GetUniqueIDAcrossTypes(type, types[1 - (type == kOther)], &err), model.AcrossTypes(type, types[1 - (type == kOther)])) << trail;
				break;
		}
	}
}

TEST(ReservedIDs, RunsAnswerAsASetOfIDs)
{
	// A plain set of ids serves as the reference for the runs. Insertions come twice as often as
	// removals over just 200 ids, so runs meet, join and split often, and ids are inserted twice
	// or erased while absent.
	VReservedIDs runs;
	std::set<sLONG> ids;
	std::mt19937 random(7);
	for (int step = 0; step < 20000; ++step) {
		sLONG id = sLONG(random() % 200);
		if (random() % 3 == 0) {
			runs.Erase(id);
			ids.erase(id);
		} else {
			runs.Insert(id);
			ids.insert(id);
		}
		// Probes reach 209 while ids stop at 199, so the range past the last run is tried too.
		// FirstFreeFrom may answer the probe itself when that is free.
		sLONG probe = sLONG(random() % 210);
		ASSERT_EQ(runs.Contains(probe), ids.count(probe) == 1) << probe;
		sLONG free = probe;
		while (ids.count(free))
			++free;
		ASSERT_EQ(runs.FirstFreeFrom(probe), free) << probe;
	}
	EXPECT_EQ(runs.IsEmpty(), ids.empty());
}

} // namespace

namespace {

// Records each session's message and length, and stops the run at its inStopAt-th move.
class RecordingProgress : public VProgressIndicator {
public:
	// With 0 the run is not stopped, because fMoves is raised before it is compared and so is at
	// least 1. The count goes on across runs with the same object, so a test that stops at a given
	// move uses a new one.
	explicit RecordingProgress(int inStopAt = 0)
		: fStopAt(inStopAt)
	{}
	std::vector<std::pair<std::string, sLONG8>> fSessions;
	int fMoves = 0;

protected:
	void DoBeginSession(sLONG) override
	{
		VProgressSessionInfo info;
		// The last entry belongs to the session that has just begun, and the entries before it to
		// sessions around it. Its message and maximum are copied as text and number, so they can
		// be compared after the session has ended.
		if (GetProgressInfo(info) && info.GetInfoCount() > 0) {
			const VProgressIndicatorInfo* last = info.GetInfo(info.GetInfoCount() - 1);
			fSessions.emplace_back(last->fMessage.ToUTF8(), last->fMax);
		}
	}
	void DoProgress() override
	{
		if (++fMoves == fStopAt)
			UserAbort();
	}

private:
	int fStopAt;
};

} // namespace

TEST_F(DBStoreTest, ExportAndImportReportTheirProgressByType)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	for (sLONG id : { 1, 2, 3 })
		ASSERT_EQ(Add(store, kTest, id, "t" + std::to_string(id)), 0);
	for (sLONG id : { 5, 6 })
		ASSERT_EQ(Add(store, kOther, id, "o" + std::to_string(id)), 0);
	const std::string other = GetResourceTypeFolderName(kOther), test = GetResourceTypeFolderName(kTest);
	const std::string folder = Path("Exported");
	VRefPtr<VFolder> exported(new VFolder(VString(folder.c_str())), false);

	RecordingProgress whole;
	ASSERT_TRUE(store->ExportResources(*exported, &whole));
	// The types come in the order kOther, kTest, not in the order they were added, and each
	// session knows its number of resources in advance.
	EXPECT_EQ(whole.fSessions, (std::vector<std::pair<std::string, sLONG8>>{ { other, 2 }, { test, 3 } }));
	EXPECT_EQ(whole.GetSessionCount(), 0) << "every session ended";

	// Stopped in the second type: the list is closed, the rest is not written, the answer false.
	RecordingProgress stopped(4);
	// Moves 1 and 2 belong to kOther, 3 and 4 to kTest, so the stop comes at resource 2, which is
	// reported before it is written. The whole export above had put a 2.blob into the same folder,
	// so its absence afterwards also shows that an export clears out the earlier one.
	EXPECT_FALSE(store->ExportResources(*exported, &stopped));
	EXPECT_EQ(stopped.GetSessionCount(), 0);
	EXPECT_TRUE(std::filesystem::exists(folder + "/" + test + "/1.blob"));
	EXPECT_FALSE(std::filesystem::exists(folder + "/" + test + "/2.blob"));
	std::ifstream list(folder + "/AllResources.xml");
	const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text.substr(text.size() - 11), "</database>") << "the list is closed";

	// The folder holds a partial export at this point, so a complete one is written again before
	// the store is emptied and read back from it.
	ASSERT_TRUE(store->ExportResources(*exported, &whole));
	ASSERT_TRUE(store->RemoveAllResources());
	RecordingProgress imported;
	ASSERT_TRUE(store->ImportResources(*FileAt(folder + "/AllResources.xml"), &imported));
	// An import reads its list as it goes and does not know how many resources a type has, so its
	// sessions carry -1 as their maximum. The five moves are the two and three resources.
	EXPECT_EQ(imported.fSessions, (std::vector<std::pair<std::string, sLONG8>>{ { other, -1 }, { test, -1 } }));
	EXPECT_EQ(imported.fMoves, 5);
	EXPECT_EQ(imported.GetSessionCount(), 0);
	EXPECT_EQ(Bytes(store->GetResource(kTest, 3, nullptr)), "t3");
	store->CloseAndDelete(true);
}

// An imported resource is a change of this store: a stamp of the list at or below the store's
// counter (another file's, or an older one) gives way to the store's next, so that a copy of
// the resource it replaces, kept with the store's stamp of then, reads as changed; one above
// the counter is kept. Later changes stamp above both.
TEST_F(DBStoreTest, AnImportedResourceStampsAboveTheStoresCounter)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	// The three further resources serve to bring the counter to 4, well above the stamp 1 that the
	// imported list gives for resource 1.
	for (sLONG id : { 1, 10, 11, 12 })
		ASSERT_EQ(Add(store, kTest, id, "old"), 0);
	const sLONG seen = store->GetCurrentStamp();
	ASSERT_EQ(seen, 4);
	const std::string folder = Path("Other");
	const std::string test = GetResourceTypeFolderName(kTest);
	std::filesystem::create_directories(folder + "/" + test);
	std::ofstream(folder + "/" + test + "/1.blob", std::ios::binary) << "new";
	std::ofstream(folder + "/" + test + "/2.blob", std::ios::binary) << "two";
	// The element name is spelled ressource in these lists, and the import knows it by that
	// spelling.
	std::ofstream(folder + "/AllResources.xml", std::ios::binary) << "<database><ressource type=\"" + test + "\" id=\"1\" stamp=\"1\" little_endian=\"true\"/>"
		"<ressource type=\"" + test + "\" id=\"2\" stamp=\"9\" little_endian=\"true\"/></database>";
	ASSERT_TRUE(store->ImportResources(*FileAt(folder + "/AllResources.xml")));
	EXPECT_EQ(Bytes(store->GetResource(kTest, 1, nullptr)), "new");
	sLONG one = 0, two = 0;
	ASSERT_EQ(store->GetResourceStamp(kTest, 1, &one), 0);
	ASSERT_EQ(store->GetResourceStamp(kTest, 2, &two), 0);
	// The counter stands at 4. The list gives resource 1 the stamp 1, which is not above 4, so it
	// gets the next one, 5. Resource 2 comes with 9, which is above the counter and is kept, and
	// the counter follows it to 9.
	EXPECT_EQ(one, 5);
	EXPECT_EQ(two, 9);
	EXPECT_EQ(store->GetCurrentStamp(), 9);
	std::vector<sLONG> changed;
	// Asking for changes after stamp 4 finds both imported resources. Had resource 1 kept the
	// stamp 1 of the list, someone who had last looked at stamp 4 would not learn that its bytes
	// are new. The ids are sorted because the order of the answer is not relied on.
	EXPECT_EQ(store->GetResourceIDListMatching(kTest, seen, changed), 0);
	std::sort(changed.begin(), changed.end());
	EXPECT_EQ(changed, (std::vector<sLONG>{ 1, 2 }));
	ASSERT_EQ(Add(store, kTest, 3, "three"), 0);
	EXPECT_EQ(store->GetCurrentStamp(), 10) << "the next change stamps after the imported ones";
	store->CloseAndDelete(true);
}

// Lists written by hand: attributes in any order, either form of the type, other elements and
// attributes passed over; a stop in the second type leaves it unread; a list declaring a
// document type, or whose root is another element, stores nothing.
TEST_F(DBStoreTest, ImportReadsListsAsTheyComeAndStopsWhenAsked)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	const std::string folder = Path("Listed");
	const std::string test = GetResourceTypeFolderName(kTest), other = GetResourceTypeFolderName(kOther);
	// One resource file lies in a group folder inside its type folder and the other directly in
	// its type folder. The list mentions neither place, so the import has to look in both.
	std::filesystem::create_directories(folder + "/" + test + "/Group0");
	std::filesystem::create_directories(folder + "/" + other);
	std::ofstream(folder + "/" + test + "/Group0/4.blob", std::ios::binary) << "four";
	std::ofstream(folder + "/" + other + "/9.blob", std::ios::binary) << "nine";
	// The type may be written as the full folder name or without its first five characters. The
	// list below uses one form for each of its two types.
	const std::string hexOnly = test.substr(5);
	const auto write = [&](const std::string& inName, const std::string& inText) {
		std::ofstream(folder + "/" + inName, std::ios::binary) << inText;
		return FileAt(folder + "/" + inName);
	};
	// The ressource inside the note element has no file and must be passed over along with its
	// parent. The escaped name has to come back as plain text, with its angle brackets and
	// ampersand.
	const std::string body = "<database><note>skipped<ressource type=\"" + test + "\" id=\"99\"/></note>\r\n"
		"<ressource id=\"4\" unknown=\"x\" name=\"a &lt;b&gt; &amp; c\" type=\"" + hexOnly + "\" stamp=\"12\" little_endian=\"true\" />\r\n"
		"<ressource type=\"" + other + "\" id=\"9\" options=\"2\" stamp=\"3\" little_endian=\"true\"/>\r\n</database>";
	ASSERT_TRUE(store->ImportResources(*write("AllResources.xml", body)));
	EXPECT_EQ(Bytes(store->GetResource(kTest, 4, nullptr)), "four");
	VString name;
	EXPECT_EQ(store->GetResourceName(kTest, 4, name), 0);
	EXPECT_EQ(name.ToUTF8(), "a <b> & c");
	EXPECT_EQ(Bytes(store->GetResource(kOther, 9, nullptr)), "nine");
	EXPECT_EQ(store->CountResources(kTest), 1) << "a ressource outside the list's own children is not read";

	// Stopped at the first resource of the second type (the list holds OTHR before TEST).
	ASSERT_TRUE(store->RemoveAllResources());
	const std::string sorted = "<database><ressource type=\"" + other + "\" id=\"9\" stamp=\"3\"/><ressource type=\"" + test + "\" id=\"4\" stamp=\"1\"/><ressource type=\"" + test + "\" id=\"5\" stamp=\"1\"/></database>";
	// Move 1 is resource 9 of kOther and move 2 is resource 4 of kTest. Unlike in the export, the
	// resource at which the run stops is still carried out, so kTest ends with one resource, and
	// the one listed after it is not read.
	RecordingProgress stopped(2);
	EXPECT_FALSE(store->ImportResources(*write("Stopped.xml", sorted), &stopped));
	EXPECT_EQ(stopped.GetSessionCount(), 0) << "the session is ended";
	EXPECT_EQ(store->CountResources(kOther), 1);
	EXPECT_EQ(store->CountResources(kTest), 1) << "nothing after the resource reported last";

	ASSERT_TRUE(store->RemoveAllResources());
	// The store is empty before these three lists, and each of them names resource 9, whose file
	// exists. Counts of zero at the end thus mean that the lists themselves were refused. The last
	// one breaks off before its elements are closed, and even the resource that was already
	// readable is not kept.
	EXPECT_FALSE(store->ImportResources(*write("Typed.xml", "<!DOCTYPE database [<!ENTITY e \"x\">]>" + sorted)));
	EXPECT_FALSE(store->ImportResources(*write("Other.xml", "<resources><ressource type=\"" + other + "\" id=\"9\"/></resources>")));
	EXPECT_FALSE(store->ImportResources(*write("Broken.xml", "<database><ressource type=\"" + other + "\" id=\"9\">")));
	EXPECT_EQ(store->CountResources(kOther), 0);
	EXPECT_EQ(store->CountResources(kTest), 0);
	store->CloseAndDelete(true);
}
