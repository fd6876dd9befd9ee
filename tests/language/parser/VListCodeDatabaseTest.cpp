// The list-backed code database's method lookups: names are found in any case, and when two
// names fold alike the first added answers with its own spelling and flags.

#include "language/parser/VListCodeDatabase.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(ListCodeDatabase, FindsMethodsByFoldedNameFirstAddedFirst)
{
	VListCodeDatabase database;
	database.AddMethod(VString("Compute_Total"));
	database.AddMethod(VString("Hidden_One"), false, true);
	database.AddMethod(VString("COMPUTE_TOTAL"), false, true); // folds as the first: never answers
	database.AddMethod(VString("Émile"));
	struct Case {
		const char* fName;
		const char* fStored; // null: not found
		bool fVisible;
		bool fFlagged;
	} cases[] = {
		{ "Compute_Total", "Compute_Total", true, false },
		{ "compute_total", "Compute_Total", true, false },
		{ "COMPUTE_TOTAL", "Compute_Total", true, false },
		{ "hidden_one", "Hidden_One", false, true },
		{ "émile", "Émile", true, false },
		{ "Compute_Tota", nullptr, false, false },
		{ "Compute_Totals", nullptr, false, false },
		{ "", nullptr, false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		VString stored("unchanged");
		bool visible = !c.fVisible;
		bool flagged = !c.fFlagged;
		bool found = database.FindMethodByName(VString(c.fName), stored, visible, flagged);
		ASSERT_EQ(found, c.fStored != nullptr);
		if (!found)
			continue;
		EXPECT_EQ(stored.ToUTF8(), c.fStored);
		EXPECT_EQ(visible, c.fVisible);
		EXPECT_EQ(flagged, c.fFlagged);
	}
	// A name added later is found at once.
	database.AddMethod(VString("Late"));
	VString stored;
	bool visible = false, flagged = false;
	EXPECT_TRUE(database.FindMethodByName(VString("LATE"), stored, visible, flagged));
	EXPECT_EQ(stored.ToUTF8(), "Late");
}
