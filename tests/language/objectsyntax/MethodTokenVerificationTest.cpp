// Verification of method tokens: a table of handmade lines, one for each fault the
// verification names, and the listing of variables whose names object notation would read
// differently.

#include "language/interpreter/MethodTokenVerification.h"
#include "language/parser/CodeTestSupport.h"
#include "values/tokens/VQzFormulaBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Builds single token lines in memory and checks the code the verifier returns for each. MakeLine
// runs a builder callback and can then overwrite one byte, which makes damage the builder's own
// calls do not produce; FieldReference writes a field token by hand. The lines go to
// VerifyTokenLine one at a time, or are collected in a VQzTokens for VerifyTokens, which also
// returns names with their line numbers. Database and catalogue come from the CodeTest fixture. A
// line kept as a bare handle is disposed by the test that made it.
class MethodTokenVerificationTest : public CodeTest {};

// A buffer of the builder's tokens, then a byte of it changed (offset from the first token).
MemHandle MakeLine(const std::function<void(VQzFormulaBuilder&)>& inBuild, int inPatchOffset = -1, uBYTE inPatch = 0)
{
	VQzFormulaBuilder builder;
	inBuild(builder);
	// The handle may be null; the patch is then skipped and the caller finds out by asserting on
	// the result.
	MemHandle buffer = builder.MakeFormulaHandle();
	if (buffer && inPatchOffset >= 0)
		reinterpret_cast<uBYTE*>(*buffer)[kTokenHeaderSize + inPatchOffset] = inPatch;
	return buffer;
}

// Lays the record out by byte offset: field number at 2, table number at 4, number of steps at 6,
// then one 16-bit step after another from 8. Steps { 3, 1 } put 2 at offset 6, 3 at offset 8 and 1
// at offset 10. Table and field are passed in the opposite order to the one they are stored in.
void FieldReference(VQzFormulaBuilder& ioBuilder, int16_t inTable, int16_t inField, std::initializer_list<int16_t> inSteps)
{
	TokenRecord token(TokenFieldRef);
	token.Set<int16_t>(2, inField);
	token.Set<int16_t>(4, inTable);
	token.Set<int16_t>(6, int16_t(inSteps.size()));
	int offset = 8;
	for (int16_t step : inSteps) {
		token.Set<int16_t>(offset, step);
		offset += 2;
	}
	ioBuilder.AppendToken(token);
}

TEST_F(MethodTokenVerificationTest, EachFaultHasItsCode)
{
	struct Case {
		const char* fName;
		std::function<void(VQzFormulaBuilder&)> fBuild;
		// -1 leaves the line as built. Other offsets count from the first token's kind byte, so 0
		// changes the kind and 2 the operator code or literal type.
		int fPatchOffset;
		uBYTE fPatch;
		int32_t fCode;
	};
	const uBYTE name[] = { 1, 'a' };
	// Rejected rows stand beside accepted ones to fix where each limit lies: parameter -1 passes
	// and -2 fails, step 3 of the subtable passes and step 4 fails, field 0 of table 1 passes
	// while field 9 does not.
	const Case cases[] = {
		{ "sound", [&](VQzFormulaBuilder& b) { b.AppendVariableReference(0, name, -1, -1); b.AppendSimpleToken(TokenAssign); b.AppendRealLiteral(1); }, -1, 0, 0 },
		{ "unreadable token", [](VQzFormulaBuilder& b) { b.AppendCommentToken(VString("text")); }, 4, 200, kVerifyUnreadable },
		{ "command beyond the catalogue", [](VQzFormulaBuilder& b) { b.AppendCommandToken(30000); }, -1, 0, kVerifyUnknownCommand },
		{ "kind above 50", [](VQzFormulaBuilder& b) { b.AppendOperatorToken(OpPlus); }, 0, 60, kVerifyUnknownKind },
		{ "operator code 25", [](VQzFormulaBuilder& b) { b.AppendOperatorToken(OpPlus); }, 2, 25, kVerifyUnknownOperator },
		{ "literal type 7", [](VQzFormulaBuilder& b) { b.AppendRealLiteral(1); }, 2, 7, kVerifyUnknownLiteral },
		{ "no such table", [](VQzFormulaBuilder& b) { FieldReference(b, 9, 1, {}); }, -1, 0, kVerifyNoSuchField },
		{ "no such field", [](VQzFormulaBuilder& b) { FieldReference(b, 1, 9, {}); }, -1, 0, kVerifyNoSuchField },
		{ "negative table", [](VQzFormulaBuilder& b) { FieldReference(b, -1, 1, {}); }, -1, 0, kVerifyNoSuchField },
		{ "field 0 of a table", [](VQzFormulaBuilder& b) { FieldReference(b, 1, 0, {}); }, -1, 0, 0 },
		{ "subtable path", [](VQzFormulaBuilder& b) { FieldReference(b, 1, 3, { 3, 1 }); }, -1, 0, 0 },
		{ "step beyond the subtable", [](VQzFormulaBuilder& b) { FieldReference(b, 1, 3, { 4 }); }, -1, 0, kVerifyNoSuchField },
		{ "path through a plain field", [](VQzFormulaBuilder& b) { FieldReference(b, 1, 1, { 1 }); }, -1, 0, kVerifyNoSuchField },
		// No path has more than five steps.
		{ "six steps", [](VQzFormulaBuilder& b) { FieldReference(b, 1, 3, { 3, 1, 1, 1, 1, 1 }); }, -1, 0, kVerifyNoSuchField },
		{ "parameter -2", [](VQzFormulaBuilder& b) { b.AppendParameterToken(-2); }, -1, 0, kVerifyBadParameter },
		{ "indirect parameter", [](VQzFormulaBuilder& b) { b.AppendParameterToken(-1); }, -1, 0, 0 },
	};
	for (const Case& c : cases) {
		MemHandle line = MakeLine(c.fBuild, c.fPatchOffset, c.fPatch);
		ASSERT_TRUE(line) << c.fName;
		// A new list for each row, so names from one line cannot reach the next.
		VerifyNameList names;
		EXPECT_EQ(VerifyTokenLine(&fDatabase, 0, line, names, 1, &fCatalog), c.fCode) << c.fName;
		DisposeMemHandle(line);
	}
	VerifyNameList names;
	// Absent code has a code of its own, so it is not mistaken for a sound line, which gives 0.
	EXPECT_EQ(VerifyTokenLine(&fDatabase, 0, nullptr, names, 1, &fCatalog), kVerifyNoCode);
	EXPECT_EQ(VerifyTokens(&fDatabase, 0, nullptr, names, &fCatalog), kVerifyNoCode);
}

// A token with table 0 takes its table from the second argument of VerifyTokenLine. The same line
// therefore passes for table 1, where field 2 is found, and fails for table 6.
TEST_F(MethodTokenVerificationTest, BareFieldsBelongToTheMethodsTable)
{
	MemHandle line = MakeLine([](VQzFormulaBuilder& b) { FieldReference(b, 0, 2, {}); });
	VerifyNameList names;
	EXPECT_EQ(VerifyTokenLine(&fDatabase, 1, line, names, 1, &fCatalog), 0);
	EXPECT_EQ(VerifyTokenLine(&fDatabase, 6, line, names, 1, &fCatalog), kVerifyNoSuchField);
	DisposeMemHandle(line);
}

TEST_F(MethodTokenVerificationTest, TheFirstFaultOfAMethodIsKept)
{
	VRefPtr<VQzTokens> tokens(NewEmptyTokens(), false);
	tokens->AppendBuffer(MakeLine([](VQzFormulaBuilder& b) { b.AppendParameterToken(-3); }));
	tokens->AppendBuffer(MakeLine([](VQzFormulaBuilder& b) { b.AppendCommandToken(30000); }));
	tokens->AppendBuffer(MakeLine([](VQzFormulaBuilder& b) { b.AppendRealLiteral(2); }));
	VerifyNameList names;
	EXPECT_EQ(VerifyTokens(&fDatabase, 0, tokens.Get(), names, &fCatalog), kVerifyBadParameter);
}

TEST_F(MethodTokenVerificationTest, DottedNamesAreListedOnceWithTheirFirstLine)
{
	VRefPtr<VQzTokens> tokens(NewEmptyTokens(), false);
	const uBYTE dotted[] = { 3, 'a', '.', 'b' };
	const uBYTE bracket[] = { 3, 'v', '[', ']' };
	const uBYTE plain[] = { 1, 'p' };
	tokens->AppendBuffer(MakeLine([&](VQzFormulaBuilder& b) { b.AppendVariableReference(0, plain, -1, -1); }));
	tokens->AppendBuffer(MakeLine([&](VQzFormulaBuilder& b) { b.AppendVariableReference(0, dotted, -1, -1); }));
	tokens->AppendBuffer(MakeLine([&](VQzFormulaBuilder& b) { b.AppendVariableReference(2, bracket, -1, -1); b.AppendVariableReference(0, dotted, -1, -1); }));
	tokens->AppendBuffer(MakeLine([&](VQzFormulaBuilder& b) { b.AppendVariableReference(1, dotted, -1, -1); }));
	VerifyNameList names;
	EXPECT_EQ(VerifyTokens(&fDatabase, 0, tokens.Get(), names, &fCatalog), 0);
	const VerifyNameList expected = { { "$a.b", 2 }, { "<>v[]", 3 }, { "a.b", 4 } };
	EXPECT_EQ(names, expected);
}

TEST_F(MethodTokenVerificationTest, TheFirstArgumentIsCopied)
{
	// Reads as cmd16((1)+2;3). The inner closing parenthesis must not end the argument; the
	// semicolon at the outer level does, which leaves (1)+2.
	MemHandle line = MakeLine([](VQzFormulaBuilder& b) {
		b.AppendCommandToken(16);
		b.AppendSimpleToken(TokenOpenParen);
		b.AppendSimpleToken(TokenOpenParen);
		b.AppendRealLiteral(1);
		b.AppendSimpleToken(TokenCloseParen);
		b.AppendOperatorToken(OpPlus);
		b.AppendRealLiteral(2);
		b.AppendSimpleToken(TokenSemicolon);
		b.AppendRealLiteral(3);
		b.AppendSimpleToken(TokenCloseParen);
	});
	MemHandle argument = CopyFirstArgumentTokens(line, 0);
	ASSERT_TRUE(argument);
	MemHandle expected = MakeLine([](VQzFormulaBuilder& b) {
		b.AppendSimpleToken(TokenOpenParen);
		b.AppendRealLiteral(1);
		b.AppendSimpleToken(TokenCloseParen);
		b.AppendOperatorToken(OpPlus);
		b.AppendRealLiteral(2);
	});
	EXPECT_EQ(DescribeBuffer(argument), DescribeBuffer(expected));
	DisposeMemHandle(expected);
	DisposeMemHandle(argument);
	// A command with no parentheses has no first argument, so the copy is null and there is
	// nothing to dispose.
	MemHandle empty = MakeLine([](VQzFormulaBuilder& b) { b.AppendCommandToken(16); });
	EXPECT_EQ(CopyFirstArgumentTokens(empty, 0), nullptr);
	DisposeMemHandle(empty);
	DisposeMemHandle(line);
}

} // namespace
