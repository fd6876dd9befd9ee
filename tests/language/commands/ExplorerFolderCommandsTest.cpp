// The Explorer groups import through the command table: an object only (54 for a text), and
// nothing at all on a database that runs compiled code (-9762).

#include "language/commands/ShippedCatalogTest.h"
#include "language/values/LanguageConversions.h"
#include "platform/base/VJSONObject.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

using ExplorerGroupsImportTest = ShippedCatalogTest;

TEST_F(ExplorerGroupsImportTest, TakesAnObjectAndRefusesCompiledCode)
{
	VRefPtr<VJSONObject> groups(new VJSONObject, false);
	LanguageValue& groupsCell = NewCell(lkObject);
	SetCellReference(groupsCell, RetainRefCountable(groups.Get()));
	Run(1523, { &groupsCell });
	EXPECT_TRUE(TakeErrors().empty());
	Run(1523, { &Text("groups") });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ 54 });
	fHarness.fHost.SetCompiled(true);
	Run(1523, { &groupsCell });
	EXPECT_EQ(TakeErrors(), std::vector<int32_t>{ -9762 });
}

} // namespace
