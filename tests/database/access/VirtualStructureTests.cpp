/*
 * Checks that titles laid over a database's tables and fields can rename, reorder and hide them.
 * The fixture makes a database for each test; a test puts titles into its virtual structure, then
 * reads names, lookups and iterator walks back, through that object or through free functions that
 * take no structure. Table titles hide the tables they leave out, while field titles restrict
 * their own table alone. The last test also sets two global process numbers, which decide whether
 * invisible items are listed.
 */
#include "AccessTestSupport.h"

#include "database/access/StructureAccess.h"
#include "database/access/VVirtualStructure.h"
#include "runtime/ProcessNumbers.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace accesstest;

namespace {

class VirtualStructure : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fDB.Create(fFolder.Path("v.qzs"), fFolder.Path("v.qzd"), true)); }

	// The free functions read this structure when called with 0: once Invoices is titled Bills,
	// they answer Bills for 0 and still Invoices for 1.
	VVirtualStructure* Shown() { return fDB.Host()->GetVirtualStructure(false); }
	VVirtualStructure* Code() { return fDB.Host()->GetVirtualStructure(true); }

	static std::vector<sWORD> Walk(VDBQzTableProxy* inProxy, const VVirtualStructure* inStructure)
	{
		std::vector<sWORD> fields;
		// Field numbers start at 1, so 0 marks the end. It is tested before the first push, so an
		// empty list gives an empty vector.
		for (VVirtualFieldIterator it(inProxy, inStructure); it.GetFieldNumber() != 0; it.Next())
			fields.push_back(it.GetFieldNumber());
		return fields;
	}

	static std::vector<sWORD> WalkTables(const VVirtualStructure* inStructure)
	{
		std::vector<sWORD> tables;
		for (VVirtualTableIterator it(inStructure); it.GetTableProxy(); it.Next())
			tables.push_back(GetTableNumber(it.GetTableProxy()));
		return tables;
	}

	static VRefPtr<VectorOfStVirtualField> Titles(std::vector<StVirtualField> inFields)
	{
		return VRefPtr<VectorOfStVirtualField>(new VectorOfStVirtualField(std::move(inFields)), false);
	}

	static std::string Text(const VString& s) { return s.ToUTF8(); }

	// Declared before fDB and so destroyed after it: the folder outlives the database whose files
	// lie in it.
	TempFolder fFolder;
	HostDatabase fDB;
};

TEST_F(VirtualStructure, StartsEmptyAndShowsOwnNames)
{
	EXPECT_FALSE(Shown()->IsActive());
	VString name;
	GetVirtualTableName(GetTableProxy(2), name, 0);
	EXPECT_EQ(Text(name), "Invoices");
	GetVirtualFieldReferenceText(GetTableProxy(2), 6, name, 1);
	EXPECT_EQ(Text(name), "[Invoices]Total");
	EXPECT_EQ(WalkTables(Shown()), (std::vector<sWORD>{ 1, 2, 3, 4 }));
	EXPECT_EQ(Walk(GetTableProxy(1), Shown()), (std::vector<sWORD>{ 1, 2, 5 }));
	EXPECT_EQ(FindVirtualTableNumber(VString("invoices"), 0), 2);
	EXPECT_EQ(FindVirtualFieldNumber(GetTableProxy(2), VString("Total"), 0), 6);
}

TEST_F(VirtualStructure, ListedTablesHideTheOthers)
{
	VDBQzTableProxy* customers = GetTableProxy(1);
	VDBQzTableProxy* invoices = GetTableProxy(2);
	// The order of the pairs becomes the order of the walk, so table 2 comes before table 1. A
	// pair with an empty title still counts as listing its table.
	ASSERT_TRUE(Shown()->SetTableTitles({ { VString("Bills"), invoices }, { VString(), customers } }));
	EXPECT_TRUE(Shown()->IsActive());
	EXPECT_EQ(WalkTables(Shown()), (std::vector<sWORD>{ 2, 1 }));
	VString name;
	Shown()->GetTableName(invoices, name);
	EXPECT_EQ(Text(name), "Bills");
	Shown()->GetTableName(customers, name);
	EXPECT_EQ(Text(name), "Customers"); // no shown name: its own
	Shown()->GetTableName(GetTableProxy(4), name);
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_TRUE(Walk(GetTableProxy(4), Shown()).empty());
	EXPECT_FALSE(Shown()->IsTableShown(GetTableProxy(4), false));
	EXPECT_TRUE(Shown()->IsTableShown(invoices, true));
	EXPECT_EQ(Shown()->FindTableNumber(VString("Bills")), 2);
	EXPECT_EQ(Shown()->FindTableNumber(VString("Invoices")), 0);
	EXPECT_EQ(Shown()->FindTableNumber(VString("Archive")), 0);
	EXPECT_EQ(Shown()->FindTableNumber(VString("Customers")), 0); // compared by its empty shown name
	// A subtable proxy is never listed and shows all its fields.
	EXPECT_EQ(Walk(GetSubtableProxy(invoices, 18), Shown()), (std::vector<sWORD>{ 1, 2, 3 }));
	// Only the parent's part of the reference takes a title. The rest are own names: field 18 of
	// Invoices is Lines, and field 2 of that subtable is Amount.
	GetVirtualFieldReferenceText(GetSubtableProxy(invoices, 18), 2, name, 0);
	EXPECT_EQ(Text(name), "[Bills]Lines'Amount");
	EXPECT_TRUE(Shown()->IsFieldListed(GetSubtableProxy(invoices, 18), 3));
	EXPECT_EQ(Shown()->FindFieldNumber(GetSubtableProxy(invoices, 18), VString("Label")), 3);
	// The other kind is unchanged.
	GetVirtualTableName(invoices, name, 1);
	EXPECT_EQ(Text(name), "Invoices");

	Shown()->Reset();
	EXPECT_FALSE(Shown()->IsActive());
	EXPECT_EQ(WalkTables(Shown()), (std::vector<sWORD>{ 1, 2, 3, 4 }));
}

TEST_F(VirtualStructure, FieldTitles)
{
	VDBQzTableProxy* invoices = GetTableProxy(2);
	auto titles = Titles({ { VString("Customer no"), 4 }, { VString("Paid?"), 1 } });
	ASSERT_TRUE(Shown()->SetFieldTitles(invoices, titles.Get()));
	EXPECT_FALSE(Shown()->IsHidingUnlisted());
	EXPECT_EQ(Walk(invoices, Shown()), (std::vector<sWORD>{ 4, 1 }));
	VString name;
	Shown()->GetFieldName(invoices, 4, name);
	EXPECT_EQ(Text(name), "Customer no");
	Shown()->GetFieldName(invoices, 6, name);
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_FALSE(Shown()->IsFieldListed(invoices, 6));
	EXPECT_TRUE(Shown()->IsFieldListed(invoices, 1));
	// The @ stands for the rest of the name and case is ignored, so paid@ finds the title Paid?
	// and gives 1.
	EXPECT_EQ(Shown()->FindFieldNumber(invoices, VString("paid@")), 1);
	EXPECT_EQ(Shown()->FindFieldNumber(invoices, VString("Total")), 0);
	// The other tables keep their own names and fields.
	EXPECT_EQ(Walk(GetTableProxy(1), Shown()), (std::vector<sWORD>{ 1, 2, 5 }));
	Shown()->GetFieldName(GetTableProxy(1), 2, name);
	EXPECT_EQ(Text(name), "Full name");
	// Field 1 (Paid) is not visible: the table's listed fields still include a visible one.
	EXPECT_TRUE(Shown()->IsTableShown(invoices, true));
	// Replaces the list of 4 and 1 by field 1 alone. Asked with true, a table needs a listed field
	// that is visible; field 4 met that before, and field 1 does not. Asked with false, the table
	// still counts as shown.
	auto hidden = Titles({ { VString("Paid?"), 1 } });
	ASSERT_TRUE(Shown()->SetFieldTitles(invoices, hidden.Get()));
	EXPECT_FALSE(Shown()->IsTableShown(invoices, true));
	EXPECT_TRUE(Shown()->IsTableShown(invoices, false));

	// Table titles keep the field titles of the tables they name, and drop the others'.
	ASSERT_TRUE(Shown()->SetFieldTitles(GetTableProxy(1), Titles({ { VString("Who"), 2 } }).Get()));
	ASSERT_TRUE(Shown()->SetTableTitles({ { VString("Bills"), invoices } }));
	Shown()->GetFieldName(invoices, 1, name);
	EXPECT_EQ(Text(name), "Paid?");
	// Table 1 had field titles but is not in the new table list, so its whole entry is gone and
	// the lookup gives null.
	VRefPtr<VVirtualTable> table(Shown()->FindTable(GetTableProxy(1)), false);
	EXPECT_FALSE(table);
	// Field titles on a listed table keep its shown name.
	ASSERT_TRUE(Shown()->SetFieldTitles(invoices, titles.Get()));
	Shown()->GetTableName(invoices, name);
	EXPECT_EQ(Text(name), "Bills");
	EXPECT_EQ(Walk(invoices, Shown()), (std::vector<sWORD>{ 4, 1 }));
}

TEST_F(VirtualStructure, ReadersKeepTheirView)
{
	VDBQzTableProxy* invoices = GetTableProxy(2);
	ASSERT_TRUE(Shown()->SetFieldTitles(invoices, Titles({ { VString("A"), 6 }, { VString("B"), 8 } }).Get()));
	// The iterator and the held table are both taken before Reset and must go on reading the list
	// of that moment: 6, then 8, then the end.
	VVirtualFieldIterator it(invoices, Shown());
	VRefPtr<VVirtualTable> held(Shown()->FindTable(invoices), false);
	Shown()->Reset();
	EXPECT_EQ(it.GetFieldNumber(), 6);
	EXPECT_TRUE(it.Next());
	EXPECT_EQ(it.GetFieldNumber(), 8);
	EXPECT_FALSE(it.Next());
	VString name;
	// Positions start at 1: 2 is the second title, B, and 3 lies past the end and must clear the
	// name, which still holds B.
	held->GetFieldNameAt(2, name);
	EXPECT_EQ(Text(name), "B");
	held->GetFieldNameAt(3, name);
	EXPECT_TRUE(name.IsEmpty());
}

TEST_F(VirtualStructure, EmptyTitleListShowsNoField)
{
	VDBQzTableProxy* invoices = GetTableProxy(2);
	// An empty list differs from no list, which would leave the table its own fields. Here even
	// the pattern @ finds nothing, and with no visible field left the table itself is not shown.
	ASSERT_TRUE(Shown()->SetFieldTitles(invoices, Titles({}).Get()));
	EXPECT_TRUE(Walk(invoices, Shown()).empty());
	EXPECT_EQ(Shown()->FindFieldNumber(invoices, VString("@")), 0);
	EXPECT_FALSE(Shown()->IsTableShown(invoices, true));
}

TEST_F(VirtualStructure, ListsLeaveOutHiddenThingsOutsideTheDesignProcess)
{
	VDBQzTableProxy* invoices = GetTableProxy(2);
	ASSERT_TRUE(Shown()->SetFieldTitles(invoices, Titles({ { VString("Paid?"), 1 }, { VString("Sum"), 6 } }).Get()));
	struct Case {
		const char* name;
		sLONG current;
		sLONG design;
		// With titles the candidates are fields 1 and 6; outside the design process the invisible
		// field 1 falls away and leaves 6. The flag does not change the table lists, as no table
		// titles are set.
		bool useTitles;
		std::vector<sWORD> fields; // of Invoices
		std::vector<sWORD> tables;
	};
	const std::vector<sWORD> allFields{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };
	const std::vector<sWORD> visibleFields{ 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };
	const Case cases[] = {
		{ "no design process", 3, -1, false, visibleFields, { 1, 2, 3 } },
		{ "another process", 3, 2, false, visibleFields, { 1, 2, 3 } },
		{ "the design process", 2, 2, false, allFields, { 1, 2, 3, 4 } },
		{ "titles, design process", 2, 2, true, { 1, 6 }, { 1, 2, 3, 4 } },
		{ "titles, another process", 3, 2, true, { 6 }, { 1, 2, 3 } },
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.name);
		CurrentProcessNumber = c.current;
		DesignProcessNumber = c.design;
		std::vector<sWORD> numbers;
		GetVirtualFieldNumbers(invoices, numbers, c.useTitles);
		EXPECT_EQ(numbers, c.fields);
		// The same vector is passed again, so the table numbers must replace the field numbers,
		// not follow them.
		GetVirtualTableNumbers(numbers, c.useTitles);
		EXPECT_EQ(numbers, c.tables);
	}
	// These globals outlive the test and would change the lists read by later ones. The loop uses
	// EXPECT, which does not return on failure, so a failing case still gets here.
	CurrentProcessNumber = 0;
	DesignProcessNumber = -1;
}

} // namespace
