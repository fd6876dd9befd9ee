// Field designations over a structure with a table and a subtable.

#include "../objects/PointerFixtures.h"

#include "database/access/StructureAccess.h"
#include "language/context/FieldDesignations.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

using FieldDesignationTest = PointerStructureTest;

// Each row is a round trip: a table and field become a designation, which must resolve back to the
// same pair.
TEST_F(FieldDesignationTest, DesignatesAndResolvesFieldsOfTablesAndSubtables)
{
	struct Case {
		const char* fName;
		VDBQzTableProxy* fTable;
		int16_t fField;
		int16_t fFirstField;
		int16_t fTableNumber;
		std::vector<int16_t> fPath;
	};
	// A designation starts at the main table. Field 3 of Lines becomes first field 2 of table 1
	// with path 3, because field 2 of Orders holds the subtable.
	const Case cases[] = {
		{ "a field of a main table", Orders(), 3, 3, 1, {} },
		{ "a field of a subtable", Lines(), 3, 2, 1, { 3 } },
		{ "no table", nullptr, 4, 4, 0, {} },
	};
	for (const Case& c : cases) {
		FieldDesignation designation;
		MakeFieldDesignation(c.fTable, c.fField, designation);
		EXPECT_EQ(designation.fKind, 3) << c.fName;
		EXPECT_EQ(designation.fFirstField, c.fFirstField) << c.fName;
		EXPECT_EQ(designation.fTable, c.fTableNumber) << c.fName;
		EXPECT_EQ(designation.fPath, c.fPath) << c.fName;
		// Without a table there is no starting point, so this row checks only the designation.
		if (!c.fTable)
			continue;
		VDBQzTableProxy* table = nullptr;
		int16_t field = 0;
		EXPECT_TRUE(ResolveFieldPath(nullptr, designation, &table, &field)) << c.fName;
		EXPECT_EQ(table, c.fTable) << c.fName;
		EXPECT_EQ(field, c.fField) << c.fName;
	}

	// A path through a field that is no subtable field, and a table that does not exist.
	VDBQzTableProxy* table = Orders();
	int16_t field = 0;
	FieldDesignation broken;
	broken.fFirstField = 1;
	broken.fTable = 1;
	// Field 1 of table 1 is not a subtable field, so the step to field 2 cannot be taken.
	broken.fPath = { 2 };
	EXPECT_FALSE(ResolveFieldPath(nullptr, broken, &table, &field));
	// The variable held Orders before the call, so null here shows that a failed resolution clears
	// it.
	EXPECT_EQ(table, nullptr);
	// A table number that does not exist fails even though a starting table is passed; that table
	// is no fallback.
	broken.fTable = 40;
	EXPECT_FALSE(ResolveFieldPath(Orders(), broken, &table, &field));
	// Table 0 starts from the table given.
	FieldDesignation relative;
	relative.fFirstField = 2;
	relative.fPath = { 2 };
	EXPECT_TRUE(ResolveFieldPath(Orders(), relative, &table, &field));
	// Field 2 of Orders leads into Lines, and the path then picks field 2 there.
	EXPECT_EQ(table, Lines());
	EXPECT_EQ(field, 2);
}

TEST_F(FieldDesignationTest, TableNumbersAndFieldIteration)
{
	VQzDatabase* db = fDatabase.get();
	int32_t count = CountTablesOfDatabase(db);
	EXPECT_TRUE(IsValidTableNumber(db, 1));
	for (int32_t number : { 0, -1, count + 1 })
		EXPECT_FALSE(IsValidTableNumber(db, number)) << number;
	EXPECT_TRUE(IsSubtableProxy(Lines()));
	EXPECT_FALSE(IsSubtableProxy(Orders()));

	std::vector<int16_t> fields;
	// Field number 0 marks the end of the iteration, and an iterator over no table starts there.
	for (VFieldIterator i(Orders()); i.GetField() != 0; i.Next())
		fields.push_back(i.GetField());
	EXPECT_EQ(fields, (std::vector<int16_t>{ 1, 2, 3 }));
	VFieldIterator none(nullptr);
	EXPECT_EQ(none.GetField(), 0);
}
