// Statements a connection keeps for reuse: a statement given back serves the next user of
// the same SQL, reset and unbound, one user at a time, and the connection keeps only a few.

#include "EngineTestSupport.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/DBQzConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

using namespace ulmo;

namespace {

class EngineStatements : public enginetest::NewDatabaseTest {
protected:
	void SetUp() override
	{
		NewDatabaseTest::SetUp();
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		fBase = VRefPtr<CDBQzBaseContext>(context->OpenBaseContext(), false);
		ASSERT_EQ(fBase->GetConnection(&fConnection), VE_OK);
	}
	int CountStatements() const
	{
		int count = 0;
		for (sqlite3_stmt* at = sqlite3_next_stmt(fConnection->GetHandle(), nullptr); at; at = sqlite3_next_stmt(fConnection->GetHandle(), at))
			++count;
		return count;
	}

	VRefPtr<CDBQzBaseContext> fBase;
	DBQzConnection* fConnection = nullptr;
};

} // namespace

TEST_F(EngineStatements, GivenBackStatementsServeTheSameSQLAgain)
{
	const std::string sql = "SELECT ?1, 7 UNION ALL SELECT 2, 8";
	DBQzStatement first;
	ASSERT_EQ(fConnection->PrepareReused(sql, first), VE_OK);
	sqlite3_stmt* handle = first.GetHandle();
	first.BindLong8(1, 41);
	bool hasRow = false;
	ASSERT_EQ(first.Step(&hasRow), VE_OK);
	ASSERT_TRUE(hasRow);
	EXPECT_EQ(first.GetLong8(0), 41);
	// Given back mid-way: it holds no row and no binding for its next user.
	fConnection->GiveBackStatement(sql, first);
	EXPECT_FALSE(first.IsPrepared());
	EXPECT_EQ(sqlite3_stmt_busy(handle), 0);

	DBQzStatement second;
	ASSERT_EQ(fConnection->PrepareReused(sql, second), VE_OK);
	EXPECT_EQ(second.GetHandle(), handle);
	ASSERT_EQ(second.Step(&hasRow), VE_OK);
	ASSERT_TRUE(hasRow);
	EXPECT_TRUE(second.IsNull(0)) << "the binding of the first user went";

	// One user at a time: another user of the same SQL, or of other SQL, gets its own.
	DBQzStatement third;
	ASSERT_EQ(fConnection->PrepareReused(sql, third), VE_OK);
	EXPECT_NE(third.GetHandle(), handle);
	DBQzStatement other;
	ASSERT_EQ(fConnection->PrepareReused("SELECT 3", other), VE_OK);
	EXPECT_NE(other.GetHandle(), handle);
	EXPECT_NE(other.GetHandle(), third.GetHandle());
	fConnection->GiveBackStatement(sql, second);
	fConnection->GiveBackStatement(sql, third);
	fConnection->GiveBackStatement("SELECT 3", other);

	// The SQL that fails to prepare gives its error and keeps nothing.
	DBQzStatement bad;
	EXPECT_NE(fConnection->PrepareReused("SELECT FROM nowhere", bad), VE_OK);
	EXPECT_FALSE(bad.IsPrepared());
}

TEST_F(EngineStatements, OnlyTheLatestGivenBackAreKept)
{
	int before = CountStatements();
	for (int i = 0; i < 40; ++i) {
		std::string sql = "SELECT " + std::to_string(i);
		DBQzStatement statement;
		ASSERT_EQ(fConnection->PrepareReused(sql, statement), VE_OK);
		fConnection->GiveBackStatement(sql, statement);
	}
	int kept = CountStatements();
	EXPECT_LE(kept - before, 16);
	// The latest is among them: taking it prepares nothing.
	DBQzStatement latest;
	ASSERT_EQ(fConnection->PrepareReused("SELECT 39", latest), VE_OK);
	EXPECT_EQ(CountStatements(), kept);
	ASSERT_EQ(latest.Step(), VE_OK);
	EXPECT_EQ(latest.GetLong8(0), 39);
	fConnection->GiveBackStatement("SELECT 39", latest);
}
