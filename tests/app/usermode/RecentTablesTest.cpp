// The recent tables of user mode: the 15 newest kept, touches that change nothing, the
// structure's changes (trashed tables leave, new ones come first), and the stored form per
// user ('MUTt' minus the user's number), a content of the wrong size read as empty.

#include "../../resources/ResourceTestSupport.h"

#include "app/usermode/RecentTables.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace ulmo;
using namespace restest;

namespace {

// Tables 1..count, each usable unless trashed; hidden ones are not put forward.
class Structure final : public IRecentTablesStructure {
public:
	explicit Structure(sWORD inCount)
		: fCount(inCount)
	{
	}
	sWORD CountTables() const override { return fCount; }
	bool IsUsableTable(sWORD inTable, bool inVisible) const override { return inTable >= 1 && inTable <= fCount && !fTrashed.count(inTable) && !(inVisible && fHidden.count(inTable)); }
	uLONG GetStructureStamp() const override { return fStamp; }

	sWORD fCount;
	std::map<sWORD, bool> fTrashed;
	std::map<sWORD, bool> fHidden;
	uLONG fStamp = 1;
};

using Tables = std::vector<sWORD>;

TEST(RecentTablesTest, KeepsTheFifteenNewestAndTouchingTheFirstChangesNothing)
{
	VQzRecentTables recent;
	EXPECT_EQ(GetRecentTables(), &recent);
	for (sWORD table = 1; table <= 16; ++table)
		recent.TouchRecentTable(table);
	ASSERT_EQ(recent.GetTables().size(), VQzRecentTables::kMaxTables);
	EXPECT_EQ(recent.GetNthRecentTable(1), 16);
	EXPECT_EQ(recent.GetNthRecentTable(15), 2); // table 1, the oldest, went
	EXPECT_EQ(recent.GetNthRecentTable(16), 0);
	EXPECT_EQ(recent.GetNthRecentTable(0), 0);
	const uLONG changes = recent.GetChangeCount();
	recent.TouchRecentTable(16);
	recent.TouchRecentTable(0);
	EXPECT_EQ(recent.GetChangeCount(), changes);
	// A table already listed moves to the front; nothing drops.
	recent.TouchRecentTable(9);
	EXPECT_EQ(recent.GetNthRecentTable(1), 9);
	EXPECT_EQ(recent.GetNthRecentTable(2), 16);
	EXPECT_EQ(recent.GetTables().size(), VQzRecentTables::kMaxTables);
	EXPECT_EQ(CopyRecentTables(), recent.GetTables());
}

TEST(RecentTablesTest, StructureChangesTakeTrashedTablesOutAndNewOnesIn)
{
	Structure structure(3);
	VQzRecentTables recent;
	recent.LoadRecentTables(nullptr, 1, structure);
	EXPECT_TRUE(recent.GetTables().empty());
	recent.TouchRecentTable(2);
	recent.TouchRecentTable(3);
	// The same stamp: only the current table is touched.
	structure.fStamp = 0;
	EXPECT_TRUE(recent.UpdateRecentTables(structure, 1));
	EXPECT_FALSE(recent.UpdateRecentTables(structure, 1));
	EXPECT_EQ(recent.GetTables(), (Tables { 1, 3, 2 }));

	structure.fTrashed[3] = true;
	structure.fCount = 5;
	structure.fHidden[5] = true;
	structure.fStamp = 7;
	EXPECT_TRUE(recent.UpdateRecentTables(structure, 1));
	// Table 4 is new and visible: first, before it was ever used; 5 is hidden, 3 trashed.
	EXPECT_EQ(recent.GetTables(), (Tables { 1, 4, 2 }));
}

class RecentTablesStoreTest : public StoreFixture {};

TEST_F(RecentTablesStoreTest, EachUserStoresItsListAndAWrongSizeReadsAsEmpty)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	Structure structure(20);
	{
		VQzRecentTables recent;
		recent.TouchRecentTable(2);
		recent.TouchRecentTable(7);
		recent.SaveRecentTables(store, 3);
	}
	int16_t error = 0;
	MemHandle stored = store->GetResource(Type("MUTt"), -3, &error);
	EXPECT_EQ(Bytes(stored), std::string("\x07\0\0\0\x02\0\0\0", 8));
	{
		VQzRecentTables recent;
		recent.LoadRecentTables(store, 3, structure);
		EXPECT_EQ(recent.GetTables(), (Tables { 7, 2 }));
		recent.LoadRecentTables(store, 1, structure);
		EXPECT_TRUE(recent.GetTables().empty()); // user 1 has none
		// A table gone from the structure is not read back.
		Structure smaller(5);
		recent.LoadRecentTables(store, 3, smaller);
		EXPECT_EQ(recent.GetTables(), (Tables { 2 }));
	}
	ASSERT_EQ(Add(store, Type("MUTt"), -1, std::string("\x02\0\0\0\x03\0", 6)), 0);
	{
		VQzRecentTables recent;
		recent.LoadRecentTables(store, 1, structure);
		EXPECT_TRUE(recent.GetTables().empty());
		// An empty list removes the resource.
		recent.SaveRecentTables(store, 3);
	}
	EXPECT_FALSE(store->HasResource(Type("MUTt"), -3));
}

} // namespace
