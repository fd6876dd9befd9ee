// The last chosen menu item answers code run as a method or statements of the kinds 0, 18 and
// 20 only; formulas evaluated for other callers see no choice.

#include "language/commands/ShippedCatalogTest.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class MenuChoiceKindTest : public ShippedCatalogTest {};

TEST_F(MenuChoiceKindTest, OnlyMethodKindsSeeTheChoice)
{
	const int32_t chosen = (3 << 16) | 2;
	fContext->PushMenuSelection(chosen, 0);
	for (int32_t kind : { 0, 18, 20, 3, -1, 1 }) {
		SCOPED_TRACE(kind);
		fFrame->SetCallerValue(kind);
		Run(152, {});
		EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), (kind == 0 || kind == 18 || kind == 20) ? chosen : 0);
	}
	fFrame->SetCallerValue(0);
	fContext->PopMenuSelection();
	Run(152, {});
	EXPECT_EQ(CellGet<int32_t>(&fResult, kValueOffset), 0) << "no choice made";
}

} // namespace
