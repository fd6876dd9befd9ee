// Query by form: the comparison an entry starts with, taken off the value that follows it.

#include "database/access/VQueryLines.h"
#include "forms/editors/QueryByForm.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(QueryByFormTest, AnEntryStartsWithItsComparisonOnlyAtItsFirstCharacters)
{
	struct Case {
		const char* fEntry;
		uBYTE fOperator;
		const char* fValue;
	};
	const Case cases[] = {
		{ "<=10", kQueryLessOrEqual, "10" },
		{ "<10", kQueryLess, "10" },
		{ ">=10", kQueryGreaterOrEqual, "10" },
		{ ">10", kQueryGreater, "10" },
		{ "#Lyon", kQueryNotEqual, "Lyon" },
		{ "=Lyon", kQueryEqual, "Lyon" },
		{ "Lyon", kQueryEqual, "Lyon" },
		// Only the start counts: a comparison inside or after the value is part of it.
		{ " <10", kQueryEqual, " <10" },
		{ "10<=", kQueryEqual, "10<=" },
		{ "a#b", kQueryEqual, "a#b" },
		// One comparison only: what follows it is the value as typed.
		{ "<=<3", kQueryLessOrEqual, "<3" },
		{ "=>5", kQueryEqual, ">5" },
		{ "<", kQueryLess, "" },
		{ "", kQueryEqual, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fEntry);
		const QueryEntryCriterion criterion = SplitQueryEntry(VString(c.fEntry));
		EXPECT_EQ(criterion.fOperator, c.fOperator);
		EXPECT_EQ(criterion.fValue, VString(c.fValue));
	}
}

} // namespace
