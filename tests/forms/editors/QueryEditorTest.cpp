// The query editor's destination as the dialog shows it and as the settings store it (two
// choices numbered the other way on the form), and the named values it opens with.

#include "database/access/VQuerySettings.h"
#include "forms/editors/QueryEditor.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(QueryEditorTest, DestinationsShowOneHigherAndComeBackWithTheLastTwoSwapped)
{
	struct Case {
		uBYTE fStored;
		sLONG fShown;
		uBYTE fStoredBack; // what accepting the shown value unchanged stores
	};
	const Case cases[] = {
		{ kQueryToSelection, 1, kQueryToSelection },
		{ kQueryToSet, 2, kQueryToSet },
		{ kQueryToNamedSelection, 3, kQueryToVariable },
		{ kQueryToVariable, 4, kQueryToNamedSelection },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(int(c.fStored));
		EXPECT_EQ(ShownQueryDestination(c.fStored), c.fShown);
		ASSERT_TRUE(StoredQueryDestination(c.fShown));
		EXPECT_EQ(*StoredQueryDestination(c.fShown), c.fStoredBack);
	}
	for (double outside : { 0.0, 5.0, 2.5, -1.0 })
		EXPECT_FALSE(StoredQueryDestination(outside)) << outside;
}

TEST(QueryEditorTest, OpensWithAnEmptyQueryTheShownDestinationAndTheRestriction)
{
	VQuerySettings settings;
	settings.SetDestinationCode(kQueryToNamedSelection);
	const sLONG changes = settings.GetChangeCount();
	VQueryDialogDelegate delegate(nullptr, &settings, true, 0);
	EXPECT_EQ(delegate.GetFormName().ToUTF8(), "query");
	const VJSONObject* values = delegate.GetVariables();
	EXPECT_TRUE(values->GetProperty(VString("C_QueryString")).IsString());
	EXPECT_TRUE(values->GetProperty(VString("C_QueryString")).GetString().IsEmpty());
	EXPECT_EQ(values->GetProperty(VString("C_QueryDestination")).GetNumber(), 3);
	EXPECT_TRUE(values->GetProperty(VString("C_RestrictToCurrentSelection")).GetBool());
	EXPECT_EQ(settings.GetChangeCount(), changes); // opening changes nothing
	// The destination code alone keeps the set's name.
	settings.SetDestinationToSet(VString("found"));
	settings.SetDestinationCode(kQueryToSet);
	VString name;
	EXPECT_EQ(settings.GetDestination(nullptr, &name), kQueryToSet);
	EXPECT_EQ(name.ToUTF8(), "found");
}

} // namespace
