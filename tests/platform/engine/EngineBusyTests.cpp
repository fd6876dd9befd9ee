/*
 * Checks what creating a table does while another SQLite connection holds the write lock of the
 * structure file. The fixture makes a new database for each test, then a Blocker opens the same
 * file and takes the lock, so CreateTable has to wait. The wait ends by the time-out or by a
 * release, which comes from a fiber or from the busy callback. That callback is set on the
 * connection class and not on one database, so it has to be cleared after each test.
 */
#include "EngineTestSupport.h"

#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/base/VTask.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace ulmo;
using enginetest::TempFolder;

namespace {

// Another connection that holds the structure file's write lock until released.
class Blocker {
public:
	// BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
	// write. If it fails, fHeld stays false and Release does nothing.
	explicit Blocker(const std::string& inPath)
	{
		sqlite3_open(inPath.c_str(), &fDB);
		fHeld = sqlite3_exec(fDB, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
	}
	~Blocker()
	{
		Release();
		sqlite3_close(fDB);
	}
	bool IsHeld() const { return fHeld; }
	// May be called more than once: the tests release early and the destructor calls it again.
	void Release()
	{
		if (fHeld)
			sqlite3_exec(fDB, "COMMIT", nullptr, nullptr, nullptr);
		fHeld = false;
	}

private:
	sqlite3* fDB = nullptr;
	bool fHeld = false;
};

class EngineBusy : public ::testing::Test {
protected:
	void SetUp() override
	{
		fManager.Adopt(CDBQzManager::RetainManager());
		CDBQzDatabase* db = nullptr;
		ASSERT_EQ(fManager->CreateDatabase(fFolder.Path("b.qzs"), fFolder.Path("b.qzd"), &db), VE_OK);
		fDB.Adopt(db);
	}
	// The callbacks capture locals of the test body by reference, so none may stay installed for
	// the next test.
	void TearDown() override { DBQzConnection::SetBusyYield(nullptr); }

	// Members are destroyed in reverse order, so the database and manager references go before the
	// folder.
	TempFolder fFolder;
	VRefPtr<CDBQzManager> fManager;
	VRefPtr<CDBQzDatabase> fDB;
};

TEST_F(EngineBusy, FailsAfterTheTimeOut)
{
	Blocker blocker(fFolder.Path("b.qzs"));
	ASSERT_TRUE(blocker.IsHeld());
	fDB->SetBusyTimeout(std::chrono::milliseconds(30));
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(fDB->CreateTable(nullptr, VString("T"), 0, &err), false);
	EXPECT_EQ(err, VE_DBQZ_BUSY_TIMEOUT);
	EXPECT_FALSE(table);
	EXPECT_EQ(fDB->CountTables(), 0);
	blocker.Release();
	// The same name is accepted now, so the failed attempt left no table behind.
	table.Adopt(fDB->CreateTable(nullptr, VString("T"), 0, &err));
	EXPECT_EQ(err, VE_OK);
}

TEST_F(EngineBusy, FibersRunWhileTheMainTaskWaits)
{
	Blocker blocker(fFolder.Path("b.qzs"));
	ASSERT_TRUE(blocker.IsHeld());
	bool ran = false;
	// The other writer is a fiber: it can only finish if the waiting main task lets it run.
	VRefPtr<VTask> fiber(new VTask(0, eTaskStyleFiber, [&](VTask*) {
		ran = true;
		blocker.Release();
		return 0;
	}),
		false);
	ASSERT_TRUE(fiber->Run());
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(fDB->CreateTable(nullptr, VString("T"), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	EXPECT_TRUE(ran);
	// The fiber's function uses ran and blocker by reference, so it has to end before they go out
	// of scope.
	EXPECT_TRUE(fiber->WaitForDeath(20000));
}

TEST_F(EngineBusy, FibersWaitForTheCatalogWhileAnEditWaits)
{
	Blocker blocker(fFolder.Path("b.qzs"));
	ASSERT_TRUE(blocker.IsHeld());
	// Starting from an error means that VE_OK below can only come from the fiber's own call.
	VError fiberError = VE_UNKNOWN_ERROR;
	sWORD fiberNumber = 0;
	// A second edit from another fiber of the same thread must wait for the first one,
	// not slip into its transaction.
	VRefPtr<VTask> editor(new VTask(0, eTaskStyleFiber, [&](VTask*) {
		VRefPtr<CDBQzTable> table(fDB->CreateTable(nullptr, VString("F"), 0, &fiberError), false);
		fiberNumber = table ? table->GetNumber() : 0;
		return 0;
	}),
		false);
	VRefPtr<VTask> releaser(new VTask(0, eTaskStyleFiber, [&](VTask*) {
		blocker.Release();
		return 0;
	}),
		false);
	ASSERT_TRUE(editor->Run());
	ASSERT_TRUE(releaser->Run());
	VError err = VE_UNKNOWN_ERROR;
	VRefPtr<CDBQzTable> table(fDB->CreateTable(nullptr, VString("M"), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	ASSERT_TRUE(table);
	// The main task's edit began first and gets number 1, although it was waiting when the editor
	// ran. The editor gets 2 after it.
	EXPECT_EQ(table->GetNumber(), 1);
	ASSERT_TRUE(editor->WaitForDeath(20000));
	ASSERT_TRUE(releaser->WaitForDeath(20000));
	EXPECT_EQ(fiberError, VE_OK);
	EXPECT_EQ(fiberNumber, 2);
	EXPECT_EQ(fDB->CheckIntegrity(), VE_OK);
}

TEST_F(EngineBusy, WaitsByYieldingUntilTheLockIsFree)
{
	Blocker blocker(fFolder.Path("b.qzs"));
	ASSERT_TRUE(blocker.IsHeld());
	int yields = 0;
	DBQzConnection::SetBusyYield([&] {
		// Other fibers run here; the third turn lets the other writer finish.
		if (++yields == 3)
			blocker.Release();
		return true;
	});
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(fDB->CreateTable(nullptr, VString("T"), 0, &err), false);
	EXPECT_EQ(err, VE_OK);
	// The lock is released in the third call, so success with fewer yields would mean the lock was
	// not respected.
	EXPECT_GE(yields, 3);
}

TEST_F(EngineBusy, YieldingGivesUpAfterTheTimeOut)
{
	Blocker blocker(fFolder.Path("b.qzs"));
	int yields = 0;
	// This callback never frees the lock, so only the time-out can end the wait, even though it
	// keeps returning true.
	DBQzConnection::SetBusyYield([&] {
		++yields;
		return true;
	});
	fDB->SetBusyTimeout(std::chrono::milliseconds(30));
	VError err = VE_OK;
	VRefPtr<CDBQzTable> table(fDB->CreateTable(nullptr, VString("T"), 0, &err), false);
	EXPECT_EQ(err, VE_DBQZ_BUSY_TIMEOUT);
	EXPECT_GT(yields, 0);
}

} // namespace
