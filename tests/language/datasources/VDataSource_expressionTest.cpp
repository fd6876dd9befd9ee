// The formulas that variable and property sources give: the tokens an expression source is
// built from again.

#include "language/datasources/VDataSource_ds.h"
#include "language/datasources/VDataSource_expression.h"
#include "language/datasources/VDataSource_variable.h"

#include "language/context/FormulaEntryPoints.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Kind and, for named tokens, the name of every token of a formula (which is disposed).
std::vector<std::string> DescribeFormulaTokens(MemHandle inFormula)
{
	std::vector<std::string> out;
	// The visitor returns true to go on to the next token; false would end the visit early and
	// shorten the description.
	EXPECT_TRUE(VisitFormulaTokens(inFormula, [&](const TokenRecord& inToken) {
		std::string text = std::to_string(inToken.Kind());
		// Kinds with their text at offset 2 carry a Pascal string there: byte 2 is the length and
		// the characters follow. The bytes 1, 'o' give " o"; other kinds are described by their
		// number alone.
		if (GetTokenTextOffset(inToken.Kind()) == 2)
			text += " " + std::string(reinterpret_cast<const char*>(inToken.PascalAt(2) + 1), inToken.Byte(2));
		out.push_back(text);
		return true;
	}));
	// Clears this copy of the handle. Callers pass the result of MakeFormula straight in and must
	// not use it again.
	DisposeMemHandleAndClear(&inFormula);
	return out;
}

// A Pascal string: the length 1, then the character, with no zero at the end.
const uBYTE kPointedName[] = { 1, 'o' };

} // namespace

TEST(ExpressionDataSources, FormulasNameTheWholePath)
{
	struct Case {
		uint8_t fScope;
		// -1 stands for the variable itself, without an element.
		int32_t fElement;
		std::vector<std::string> fTokens;
	};
	// The scope changes just the first token: 26, 9 or 35. An element adds three tokens between
	// the variable and the members; their kinds are checked, not the number 3.
	const Case cases[] = {
		{ 0, -1, { "26 o", "41 in", "41 x" } },
		{ 1, -1, { "9 o", "41 in", "41 x" } },
		{ 2, -1, { "35 o", "41 in", "41 x" } },
		{ 1, 3, { "9 o", "24", "2", "25", "41 in", "41 x" } },
	};
	for (const Case& c : cases) {
		VRefPtr<VDataSource> variable(new VDataSource_variable(nullptr, c.fScope, kPointedName, VDataSource::kConvert, c.fElement), false);
		VRefPtr<VDataSource> inner(new VDataSource_ds(variable.Get(), "in", VDataSource::kConvert), false);
		VRefPtr<VDataSource> outer(new VDataSource_ds(inner.Get(), "x", VDataSource::kConvert), false);
		EXPECT_EQ(DescribeFormulaTokens(outer->MakeFormula()), c.fTokens) << int(c.fScope) << " " << c.fElement;
	}
}

TEST(ExpressionDataSources, FirstTokenAndWhetherMoreFollow)
{
	// Alternates literals and operators: 3 tokens are the literal 2, an operator and the literal
	// 4.
	auto formula = [](int inTokens) {
		VQzFormulaBuilder builder;
		for (int i = 0; i < inTokens; ++i)
			EXPECT_TRUE(i % 2 == 0 ? builder.AppendRealLiteral(2.0 + i) : builder.AppendOperatorToken(1));
		return builder.MakeFormulaHandle();
	};
	TokenRecord token;
	VRefPtr<VDataSource_expression> single(new VDataSource_expression(nullptr, nullptr, formula(1), 0), false);
	// The result tells whether more tokens follow, not whether one was found: the token is filled
	// in although this is false.
	EXPECT_FALSE(single->GetFirstToken(token)) << "nothing follows";
	EXPECT_EQ(token.Kind(), TokenLiteral);
	VRefPtr<VDataSource_expression> three(new VDataSource_expression(nullptr, nullptr, formula(3), 0), false);
	EXPECT_TRUE(three->GetFirstToken(token));
	EXPECT_EQ(token.Kind(), TokenLiteral);
	VRefPtr<VDataSource_expression> empty(new VDataSource_expression(nullptr, nullptr, NewEmptyFormulaHandle(), 0), false);
	// Also false, as for a single token, so the kind TokenEnd is what tells an empty formula
	// apart.
	EXPECT_FALSE(empty->GetFirstToken(token));
	EXPECT_EQ(token.Kind(), TokenEnd);
}
