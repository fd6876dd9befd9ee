/*
 * Reads and runs small token blocks through calculLink cursors. The first tests step through
 * tokens by hand, with peeks, reads and offsets set back; the Run tests evaluate whole lines and
 * check the result cell, the error code and the tokens the frame shows. A cursor is made over
 * either a calcblock frame or a MethodExecState, and that choice decides whether a compiled
 * database refuses it parameters. Language errors stay in the context between runs and stop the
 * next one, so tests that need a clean start call ClearError first.
 */
#include "EvalHarness.h"

#include "language/interpreter/EvaluateError.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "platform/base/VErrorContext.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"

#include "../context/ContextHarness.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

// Owns the handle made from a builder's tokens and disposes of it at the end of the scope, so it
// has to outlive the cursors that read it.
struct Formula {
	explicit Formula(VQzFormulaBuilder& inBuilder)
		: fHandle(inBuilder.MakeFormulaHandle())
	{}
	~Formula() { DisposeMemHandle(fHandle); }
	MemHandle fHandle;
};

} // namespace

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

	// The block begins with TokenIf, yet the first token seen is the parenthesis: the keyword is
	// stepped over by the peek as well as by the read.
	EXPECT_EQ(cursor.PeekToken()[0], TokenOpenParen);
	EXPECT_EQ(cursor.GetReadOffset(), 0) << "a peek does not move";
	// After a peek this is the end of the peeked token, while the read offset is still 0; the read
	// that follows must land exactly there.
	uint16_t afterParen = cursor.GetTokenEndOffset();
	EXPECT_GT(afterParen, 0);
	EXPECT_EQ(cursor.NextToken()[0], TokenOpenParen);
	EXPECT_EQ(cursor.GetReadOffset(), afterParen);
	EXPECT_EQ(cursor.NextToken()[0], TokenCommand);
	EXPECT_EQ(cursor.NextToken()[0], TokenCloseParen);
	EXPECT_EQ(cursor.NextToken()[0], TokenEnd);
	// Reading on at the end is allowed and raises no read error, so a loop may test for TokenEnd
	// after the read.
	EXPECT_EQ(cursor.NextToken()[0], TokenEnd) << "the end stays the end";
	EXPECT_EQ(cursor.GetReadError(), 0);
}

// Cursors of a method run may keep their reads for the next cursors over the same line:
// what they read is what a cursor without kept reads reads, for peeks, reads and offsets set
// back, and a cursor over another block empties the kept reads rather than using them.
TEST(calculLink, KeptReadsMatchFreshReadsAndFollowTheirBlock)
{
	VQzFormulaBuilder ifLine;
	ASSERT_TRUE(ifLine.AppendSimpleToken(TokenIf));
	ASSERT_TRUE(ifLine.AppendSimpleToken(TokenOpenParen));
	ASSERT_TRUE(ifLine.AppendCommandToken(34));
	ASSERT_TRUE(ifLine.AppendOperatorToken(OpPlus));
	ASSERT_TRUE(ifLine.AppendTextLiteral(VString("abc")));
	ASSERT_TRUE(ifLine.AppendSimpleToken(TokenCloseParen));
	// Differs from the first line in token kinds and lengths, so reads kept from one block and
	// used for the other would show up as wrong kinds or offsets.
	VQzFormulaBuilder otherLine;
	ASSERT_TRUE(otherLine.AppendTextLiteral(VString("a longer text")));
	ASSERT_TRUE(otherLine.AppendSimpleToken(TokenSemicolon));
	ASSERT_TRUE(otherLine.AppendCommandToken(7));
	Formula first(ifLine);
	Formula second(otherLine);
	calcblock frame(nullptr, nullptr);
	MethodExecState run;
	// This run gets its frame set directly, without InitFromFrame; the cursors here only read
	// tokens and never evaluate them.
	run.fFrame = &frame;

	// Each read as "kind@start-end", peeked first; then the first token again from offset 0.
	auto readAll = [&](MemHandle inTokens, DecodedTokens* ioKept) {
		// Each call makes a new cursor, so only ioKept can carry reads from one call to the next;
		// null gives the plain reads used as the reference.
		calculLink cursor(run, inTokens, ioKept);
		std::string reads;
		// The limit ends the loop if TokenEnd never comes; the longer line needs six reads, the
		// end included.
		for (int guard = 0; guard < 20; ++guard) {
			uBYTE peeked = cursor.PeekToken()[0];
			uint16_t start = cursor.GetReadOffset();
			const uBYTE* token = cursor.NextToken();
			reads += std::to_string(peeked) + "/" + std::to_string(token[0]) + "@" + std::to_string(start) + "-" + std::to_string(cursor.GetReadOffset()) + " ";
			if (token[0] == TokenEnd)
				break;
		}
		// Going back to 0 after the end must give the first token again with the same end offset,
		// also when the reads come from the kept ones.
		cursor.SetReadOffset(0);
		reads += "again " + std::to_string(cursor.NextToken()[0]) + "-" + std::to_string(cursor.GetReadOffset());
		EXPECT_EQ(cursor.GetReadError(), 0);
		return reads;
	};
	const std::string freshFirst = readAll(first.fHandle, nullptr);
	const std::string freshSecond = readAll(second.fHandle, nullptr);
	EXPECT_NE(freshFirst.find("again " + std::to_string(TokenOpenParen)), std::string::npos) << freshFirst;

	DecodedTokens kept;
	// Within a round the first call starts on an empty or foreign set of reads, the second finds
	// its own block's reads, and the other line then replaces them. The second round repeats this
	// with a set that has already changed blocks.
	for (int round = 0; round < 2; ++round) {
		EXPECT_EQ(readAll(first.fHandle, &kept), freshFirst) << "round " << round;
		EXPECT_EQ(readAll(first.fHandle, &kept), freshFirst) << "round " << round;
		// The kept reads are tied to the address of the block the handle points to, not to the
		// handle itself.
		EXPECT_EQ(kept.fBlock, static_cast<const void*>(*first.fHandle));
		EXPECT_EQ(readAll(second.fHandle, &kept), freshSecond) << "round " << round;
		EXPECT_EQ(kept.fBlock, static_cast<const void*>(*second.fHandle));
	}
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
	// The same cursor changes its answer, so the compiled state is looked up at the call and not
	// stored when the cursor is made.
	harness.fHost.SetCompiled(true);
	EXPECT_FALSE(cursor.CanUseParameters());
}

namespace {

// Gives the token offset of the first evaluation error on the context's error stack, or -2 when
// there is none. That keeps "no such error" apart from -1, the offset of an error raised without a
// token position. outTokens is written only when an error is found.
int32_t LastErrorOffset(VDBLanguageContext* inContext, MemHandle* outTokens = nullptr)
{
	VErrorContext* errors = inContext->GetLastErrors();
	if (!errors)
		return -2;
	for (const auto& error : errors->GetErrorStack()) {
		if (auto* eval = dynamic_cast<const VEvalErrorQz*>(error.Get())) {
			if (outTokens)
				*outTokens = eval->GetTokens();
			return eval->GetTokenOffset();
		}
	}
	return -2;
}

} // namespace

TEST(calculLinkRun, NullTokensOrAHeldErrorEvaluateNothing)
{
	EvalHarness harness;
	harness.SetLong("count", 4);
	calcblock frame(harness.Context(), nullptr);
	{
		calculLink cursor(frame, nullptr);
		StLanguageValue value;
		// Set to a long beforehand, so that lkUndefined afterwards proves Run reset the cell even
		// with nothing to evaluate.
		value->fKind = lkLongInteger;
		EXPECT_EQ(cursor.Run(&*value), 0);
		EXPECT_EQ(value->fKind, lkUndefined);
	}
	// With error 12 already held, Run hands back 12 and leaves the assignment undone: count stays
	// 4 instead of becoming 5. The result cell may be null.
	SetLanguageErrorCode(harness.Context(), 12);
	MemHandle tokens = harness.Tokens("count := 5");
	calculLink cursor(frame, tokens);
	EXPECT_EQ(cursor.Run(nullptr), 12);
	EXPECT_DOUBLE_EQ(harness.GetReal("count"), 4) << "nothing was run";
	StLanguageValue value;
	EXPECT_EQ(cursor.Run(&*value), 12);
	EXPECT_EQ(value->fKind, lkUndefined);
}

TEST(calculLinkRun, TheFrameShowsTheRunningTokensOnlyWhileTheyRun)
{
	EvalHarness harness;
	MemHandle outer = harness.Tokens("1");
	// The second plus has no operand before it, so the run stops with error 50 partway through;
	// the frame must get its outer tokens back on this failing path too.
	MemHandle inner = harness.Tokens("1 + + 2");
	calcblock frame(harness.Context(), nullptr);
	frame.SwapCurrentTokens(outer);
	calculLink cursor(frame, inner);
	StLanguageValue value;
	harness.ClearError();
	EXPECT_EQ(cursor.Run(&*value), 50);
	EXPECT_EQ(frame.GetCurrentTokens(), outer) << "restored after the run";
	MemHandle raisedIn = nullptr;
	EXPECT_EQ(LastErrorOffset(harness.Context(), &raisedIn), cursor.GetTokenEndOffset()) << "the error points after the token read";
	EXPECT_EQ(raisedIn, inner);
}

TEST(calculLinkRun, RaisersRecordWhereTheErrorIs)
{
	EvalHarness harness;
	MemHandle tokens = harness.Tokens("1 + 2");
	calcblock frame(harness.Context(), nullptr);
	frame.SwapCurrentTokens(tokens);

	harness.ClearError();
	// Raised from a frame or a line rather than from a cursor, an error has no token position,
	// hence the offset -1.
	RaiseFrameError(53, &frame);
	EXPECT_EQ(harness.Context()->GetLanguageErrorCode(), 53);
	EXPECT_EQ(LastErrorOffset(harness.Context()), -1);

	harness.ClearError();
	MethodExecState run;
	run.InitFromFrame(frame);
	RaiseLineError(7, tokens, &run);
	EXPECT_EQ(harness.Context()->GetLanguageErrorCode(), 7);
	EXPECT_EQ(LastErrorOffset(harness.Context()), -1);

	harness.ClearError();
	// Without a cursor, frame or run there is no context to hold the error, so these calls must
	// return quietly and leave the code at 0.
	RaiseEvalError(8, nullptr);
	RaiseFrameError(8, nullptr);
	RaiseLineError(8, tokens, nullptr);
	EXPECT_EQ(harness.Context()->GetLanguageErrorCode(), 0) << "nothing to raise against";
}

TEST(calculLinkRun, CursorsOfAMethodRunTakeTheRunsValues)
{
	EvalHarness harness;
	LanguageValue** parameters = NewParameters(1);
	(*parameters)[1].fKind = lkLongInteger;
	CellSet<int32_t>(&(*parameters)[1], 2, 5);
	calcblock frame(harness.Context(), nullptr, 1, parameters);
	frame.SetDefaultTable(nullptr, 3);
	frame.SetCallerValue(9);
	MethodExecState run;
	run.InitFromFrame(frame);
	MemHandle tokens = harness.Tokens("$1 * 2");
	calculLink cursor(run, tokens);
	EXPECT_EQ(cursor.GetOwner(), &run);
	EXPECT_EQ(cursor.GetTableNumber(), 3);
	EXPECT_EQ(cursor.GetCallerValue(), 9);
	EXPECT_EQ(cursor.GetParameterCount(), 1);
	// Compiled is the state in which a cursor made over a bare frame loses its parameters; this
	// one is made over a method run and keeps them, so $1 * 2 gives 5 * 2 = 10.
	harness.Context()->GetDatabase()->SetCompiled(true);
	EXPECT_TRUE(cursor.CanUseParameters()) << "methods always have their parameters";
	StLanguageValue value;
	harness.ClearError();
	EXPECT_EQ(cursor.Run(&*value), 0);
	EXPECT_DOUBLE_EQ(CellReal(*value), 10);
	harness.Context()->GetDatabase()->SetCompiled(false);
	FreeParameters(parameters, 1);

	calcblock formFrame(harness.Context(), nullptr);
	MethodExecState noParameters;
	noParameters.InitFromFrame(formFrame);
	EXPECT_EQ(noParameters.fParameterCount, 0) << "a frame without a parameter list gives none";
}
