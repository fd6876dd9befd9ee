// The designations a table context keeps for forms described by files, which have no number
// in a form list: negative (never a list's number, never the 0 of no form), the same for the
// same path, another for another path, and read back only for what was handed out.

#include "forms/entry/FormInputRuns.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(FormInputRuns, FormFilesHaveStableNegativeDesignations)
{
	const sLONG customer = GetFormFileDesignation(VString("Forms/Customer.json"));
	const sLONG ask = GetFormFileDesignation(VString("Forms/Ask.json"));
	EXPECT_LT(customer, 0);
	EXPECT_LT(ask, 0);
	EXPECT_NE(customer, ask);
	EXPECT_EQ(GetFormFileDesignation(VString("Forms/Customer.json")), customer);
	VString path;
	ASSERT_TRUE(GetFormFileOfDesignation(ask, path));
	EXPECT_EQ(path, VString("Forms/Ask.json"));
	// A list's number, no form, and a designation never handed out name no file.
	for (sLONG other : { sLONG(5), sLONG(0), sLONG(-1000) })
		EXPECT_FALSE(GetFormFileOfDesignation(other, path)) << other;
}
