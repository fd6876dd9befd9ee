#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/tokens/TokenFormat.h"
#include "language/tokens/VQzFormulaBuilder.h"

#include "../context/ContextHarness.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

struct Formula {
	explicit Formula(VQzFormulaBuilder& inBuilder) : fHandle(inBuilder.MakeFormulaHandle()) {}
	~Formula() { DisposeMemHandle(fHandle); }
	MemHandle fHandle;
};

}	// namespace

TEST(calculLink, ReadsSkipControlFlowKeywordsAndPeekStays)
{
	VQzFormulaBuilder builder;
	ASSERT_TRUE(builder.AppendSimpleToken(TokenIf));
	ASSERT_TRUE(builder.AppendSimpleToken(TokenOpenParen));
	ASSERT_TRUE(builder.AppendCommandToken(34));
	ASSERT_TRUE(builder.AppendSimpleToken(TokenCloseParen));
	Formula formula(builder);
	calcblock frame(nullptr, nullptr);
	frame.SetDefaultTable(nullptr, 4);
	frame.SetCallerValue(11);
	calculLink cursor(frame, formula.fHandle);
	EXPECT_EQ(cursor.GetTableNumber(), 4);
	EXPECT_EQ(cursor.GetCallerValue(), 11);

	EXPECT_EQ(cursor.PeekToken()[0], TokenOpenParen);
	EXPECT_EQ(cursor.GetReadOffset(), 0) << "a peek does not move";
	uint16_t afterParen = cursor.GetTokenEndOffset();
	EXPECT_GT(afterParen, 0);
	EXPECT_EQ(cursor.NextToken()[0], TokenOpenParen);
	EXPECT_EQ(cursor.GetReadOffset(), afterParen);
	EXPECT_EQ(cursor.NextToken()[0], TokenCommand);
	EXPECT_EQ(cursor.NextToken()[0], TokenCloseParen);
	EXPECT_EQ(cursor.NextToken()[0], TokenEnd);
	EXPECT_EQ(cursor.NextToken()[0], TokenEnd) << "the end stays the end";
	EXPECT_EQ(cursor.GetReadError(), 0);
}

TEST(calculLink, NoTokensReadAsTheEnd)
{
	calcblock frame(nullptr, nullptr);
	calculLink cursor(frame, nullptr);
	EXPECT_EQ(cursor.GetCurrentToken()[0], TokenEnd);
	EXPECT_EQ(cursor.NextToken()[0], TokenEnd);
	EXPECT_EQ(cursor.GetReadOffset(), 0);
}

TEST(calculLink, ParametersAreRefusedToFormulasOfACompiledDatabase)
{
	ContextHarness harness;
	VRefPtr<VDBLanguageContext> context(harness.fHost.CreateLanguageContext(harness.fBase.Get(), nullptr), false);
	ASSERT_TRUE(context);
	calcblock frame(context.Get(), nullptr);
	EXPECT_EQ(frame.GetDatabase(), &harness.fHost);
	EXPECT_EQ(frame.GetDatabaseContext(), harness.fBase.Get());
	calculLink cursor(frame, nullptr);
	EXPECT_EQ(cursor.GetContext(), context.Get());
	EXPECT_TRUE(cursor.CanUseParameters());
	harness.fHost.SetCompiled(true);
	EXPECT_FALSE(cursor.CanUseParameters());
}
