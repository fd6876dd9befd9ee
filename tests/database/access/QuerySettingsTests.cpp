// Query settings and the engine query options made from them: destination and scope give
// the result's form, the current selection filters only searches within or removing from
// it, the lock flag asks for locks and the locked records; the settings count their
// changes and hold one reference to the destination variable.

#include "AccessTestSupport.h"

#include "database/access/VNamedSet.h"
#include "database/access/VQuerySettings.h"
#include "language/datasources/VDataSource_variable.h"
#include "platform/engine/CDBQzQueryOptions.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"

#include <gtest/gtest.h>

using namespace ulmo;
using namespace accesstest;

namespace {

// The options are made for a real engine table, so each test creates a database of its own. The
// folder is declared first and so outlives the database.
class QuerySettings : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(fDB.Create(fFolder.Path("q.qzs"), fFolder.Path("q.qzd"), true)); }

	TempFolder fFolder;
	HostDatabase fDB;
};

TEST_F(QuerySettings, OptionsFollowDestinationScopeLockAndReadOnly)
{
	// Two members, so a filter made from this selection can be recognised below by its count of 2.
	VRefPtr<CDBQzSet> members(fDB.Table(2)->NewSet(), false);
	members->Add(3);
	members->Add(7);
	VRefPtr<VNamedSet> current(new VNamedSet(2, VString("current"), members.Get(), 0, 0), false);
	const uBYTE name[] = "\x01v";
	VRefPtr<VDataSource_variable> variable(new VDataSource_variable(nullptr, 1, name, 0), false);
	struct Case {
		const char* name;
		uBYTE destination;
		uBYTE scope;
		bool lock;
		bool readOnly;
		sLONG resultMode;
		bool toCurrent;
		bool filtered;
	};
	// A plain search gives form 1 for a selection or named selection, 2 for a set and 4 for a
	// count. Adding or removing turns 1 into 3, and removing turns 4 into 6. The filter depends on
	// the scope alone: within and removing look only at records already selected, while adding
	// must also find those outside.
	const Case cases[] = {
		{ "selection, whole table", kQueryToSelection, kQueryWholeTable, false, false, 1, true, false },
		{ "selection, within", kQueryToSelection, kQueryWithinSelection, false, false, 1, true, true },
		{ "selection, removing", kQueryToSelection, kQueryRemoveFromSelection, false, false, 3, true, true },
		{ "selection, adding", kQueryToSelection, kQueryAddToSelection, true, true, 3, true, false },
		{ "set", kQueryToSet, kQueryWithinSelection, false, false, 2, false, true },
		{ "named selection, adding", kQueryToNamedSelection, kQueryAddToSelection, false, false, 3, false, false },
		{ "named selection", kQueryToNamedSelection, kQueryWholeTable, true, false, 1, false, false },
		{ "count", kQueryToVariable, kQueryWholeTable, false, true, 4, false, false },
		{ "count, removing", kQueryToVariable, kQueryRemoveFromSelection, false, false, 6, false, true },
	};
	for (const Case& c : cases) {
		// New settings for each row, so nothing carries over. A row aimed at the selection calls
		// no destination setter and thereby tests the default.
		VQuerySettings settings;
		if (c.destination == kQueryToSet)
			settings.SetDestinationToSet(VString("s"));
		else if (c.destination == kQueryToNamedSelection)
			settings.SetDestinationToNamedSelection(VString("n"));
		else if (c.destination == kQueryToVariable)
			settings.SetDestinationToVariable(variable.Get());
		settings.SetScope(c.scope);
		settings.SetLock(c.lock);
		settings.SetLimit(25);
		VRefPtr<CDBQzQueryOptions> options(MakeQueryOptions(settings, fDB.Table(2), current.Get(), c.readOnly), false);
		ASSERT_TRUE(options) << c.name;
		EXPECT_EQ(options->GetResultMode(), c.resultMode) << c.name;
		EXPECT_EQ(options->GetToCurrentSelection(), c.toCurrent) << c.name;
		// Locking sets the mode and the keeping of locked records together. It is independent of
		// read-only: the "selection, adding" row asks for both.
		EXPECT_EQ(options->GetLockMode(), c.lock ? 3 : 0) << c.name;
		EXPECT_EQ(options->GetKeepsLockedRecords(), c.lock) << c.name;
		EXPECT_EQ(options->GetWantsWritable(), !c.readOnly) << c.name;
		EXPECT_EQ(options->GetLimit(), 25) << c.name;
		// This must be an ASSERT: it ends the test on a mismatch, so the filter is not null when
		// the block below uses it.
		ASSERT_EQ(options->GetFilter() != nullptr, c.filtered) << c.name;
		if (c.filtered) {
			EXPECT_EQ(options->GetFilter()->CountRecords(), 2) << c.name;
			EXPECT_NE(options->GetFilter(), members.Get()) << c.name << ": a copy, not the selection itself";
		}
	}
	// Within a selection the table does not have: nothing is filtered, nothing searched.
	VQuerySettings within;
	// With no current selection the options carry a null filter, just as for a whole-table search.
	// SearchesMissingSelection is what tells the two apart, so a caller has to ask it before
	// running the query.
	within.SetScope(kQueryWithinSelection);
	VRefPtr<CDBQzQueryOptions> unfiltered(MakeQueryOptions(within, fDB.Table(2), nullptr, false), false);
	ASSERT_TRUE(unfiltered);
	EXPECT_EQ(unfiltered->GetFilter(), nullptr);
	EXPECT_TRUE(within.SearchesMissingSelection(nullptr));

	// The default options match those of fresh settings: form 1, to the current selection, no
	// filter. The true asks for read-only.
	VRefPtr<CDBQzQueryOptions> defaults(MakeDefaultQueryOptions(fDB.Table(2), true), false);
	EXPECT_EQ(defaults->GetResultMode(), 1);
	EXPECT_TRUE(defaults->GetToCurrentSelection());
	EXPECT_FALSE(defaults->GetWantsWritable());
	EXPECT_EQ(defaults->GetFilter(), nullptr);
}

TEST_F(QuerySettings, ChangesAreCountedAndTheVariableHeldOnce)
{
	const uBYTE name[] = "\x01v";
	VRefPtr<VDataSource_variable> variable(new VDataSource_variable(nullptr, 1, name, 0), false);
	// The later checks are relative to this count, so they hold however many references the
	// variable starts with.
	const int32_t alone = variable->GetRefCount();
	VQuerySettings settings;
	settings.SetDestinationToVariable(variable.Get());
	// Setting the same variable again still counts as a change, yet the settings hold only one
	// reference to it.
	settings.SetDestinationToVariable(variable.Get());
	EXPECT_EQ(variable->GetRefCount(), alone + 1);
	EXPECT_EQ(settings.GetChangeCount(), 2);
	{
		// A copy takes a reference of its own, released at the end of this block, and starts its
		// change count at 0.
		VQuerySettings copy(settings);
		EXPECT_EQ(variable->GetRefCount(), alone + 2);
		EXPECT_EQ(copy.GetChangeCount(), 0);
		VDataSource* held = nullptr;
		// Filled beforehand to show that GetDestination empties the name when the destination has
		// none.
		VString destinationName("x");
		EXPECT_EQ(copy.GetDestination(&held, &destinationName), kQueryToVariable);
		EXPECT_EQ(held, variable.Get());
		EXPECT_TRUE(destinationName.IsEmpty());
	}
	EXPECT_EQ(variable->GetRefCount(), alone + 1);
	// Moving to another destination releases the variable.
	settings.SetDestinationToSet(VString("found"));
	EXPECT_EQ(variable->GetRefCount(), alone);
	// Preset to the variable, so the null below must have been written by GetDestination.
	VDataSource* held = variable.Get();
	VString destinationName;
	EXPECT_EQ(settings.GetDestination(&held, &destinationName), kQueryToSet);
	EXPECT_EQ(held, nullptr);
	EXPECT_EQ(destinationName.ToUTF8(), "found");
	settings.SetLimit(10);
	settings.SetScope(kQueryWithinSelection);
	// The five changes are two variables, one set, one limit and one scope; Reset adds none.
	settings.Reset(); // the name and the change count stay
	EXPECT_EQ(settings.GetDestination(nullptr, nullptr), kQueryToSelection);
	EXPECT_EQ(settings.GetLimit(), 0);
	EXPECT_EQ(settings.GetScope(), kQueryWholeTable);
	EXPECT_EQ(settings.GetChangeCount(), 5);
	// Reset put the scope back to the whole table, so a null selection no longer counts as
	// missing.
	EXPECT_FALSE(settings.SearchesMissingSelection(nullptr));
}

} // namespace
