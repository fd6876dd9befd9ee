/*
 * Cuts unevaluated arguments out of a token buffer and turns them into formulas of their own. A
 * parameter first yields its buffer and a checked start position; AppendArgument then reads tokens
 * from there, copies them to a formula builder and reports what ended the argument. That answer
 * steers the callers: one argument is enough for a single formula, while the splitting reader goes
 * on for as long as a separator ended the previous one. The position is shared through a
 * reference, so each read resumes where the last stopped.
 */
#include "language/registry/FormulaParameters.h"

#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageValue.h"

#include <utility>

using namespace ulmo;

namespace {

enum class ArgumentEnd { kSeparator, kClosing, kEnd, kUnreadable };

bool IsOpeningKind(uBYTE inKind)
{
	return inKind == TokenOpenParen || inKind == TokenOpenBrace || inKind == TokenOpenCharIndex;
}

bool IsClosingKind(uBYTE inKind)
{
	return inKind == TokenCloseParen || inKind == TokenCloseBrace || inKind == TokenCloseCharIndex;
}

// Appends one argument's tokens to ioBuilder, counting them in ioCount; the first token
// appended is copied to outFirst. Answers what ended the argument.
ArgumentEnd AppendArgument(MemHandle inTokens, int16_t& ioPosition, VQzFormulaBuilder& ioBuilder, int32_t& ioCount, TokenRecord& outFirst)
{
	// Open brackets of the argument itself. In "a;(b;c))" the second separator is read at level 1
	// and kept, and the last parenthesis at level 0 ends the argument, giving parts of 1 and 5
	// tokens.
	int32_t level = 0;
	for (;;) {
		const int16_t before = ioPosition;
		TokenRecord token;
		if (ReadNextToken(inTokens, token, ioPosition) != 0)
			return ArgumentEnd::kUnreadable;
		const uBYTE kind = token.Kind();
		if (kind == TokenEnd)
			return ArgumentEnd::kEnd;
		if (level == 0 && kind == TokenSemicolon)
			return ArgumentEnd::kSeparator;
		if (level == 0 && IsClosingKind(kind)) {
			// Only a parenthesis is handed back, for the caller to read again; a closing brace or
			// character-index bracket stays consumed.
			if (kind == TokenCloseParen)
				ioPosition = before;
			return ArgumentEnd::kClosing;
		}
		if (IsOpeningKind(kind))
			++level;
		else if (IsClosingKind(kind))
			--level;
		if (!ioBuilder.AppendToken(token))
			return ArgumentEnd::kUnreadable;
		// Counted after the append, so a token the builder refuses is not in the count.
		if (ioCount++ == 0)
			outFirst = token;
	}
}

// The tokens and start of a token range parameter, checked against the buffer.
bool GetParamTokenRange(const CommandCallBlock& inBlock, int32_t inNumber, MemHandle& outTokens, int16_t& outStart)
{
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params || !inBlock.params[inNumber - 1])
		return false;
	int32_t start = 0;
	// A start equal to the length passes; the first read then decides what is found there.
	if (!GetTokenRangeCell(*inBlock.params[inNumber - 1], &outTokens, &start) || !outTokens || start < 0 || start > GetCheckedTokensLength(outTokens))
		return false;
	outStart = int16_t(start);
	return true;
}

} // namespace

MemHandle BuildFormulaFromTokens(MemHandle inTokens, int16_t& ioPosition, int32_t* outCount)
{
	int32_t count = 0;
	MemHandle formula = nullptr;
	if (inTokens) {
		VQzFormulaBuilder builder;
		TokenRecord first;
		if (AppendArgument(inTokens, ioPosition, builder, count, first) != ArgumentEnd::kUnreadable && count > 0)
			formula = builder.MakeFormulaHandle();
	}
	if (outCount)
		*outCount = count;
	return formula;
}

MemHandle GetParamFormula(const CommandCallBlock& ioBlock, int32_t inNumber)
{
	MemHandle tokens = nullptr;
	int16_t position = 0;
	if (!GetParamTokenRange(ioBlock, inNumber, tokens, position))
		return nullptr;
	return BuildFormulaFromTokens(tokens, position, nullptr);
}

bool ReadFormulasUntilSeparators(const CommandCallBlock& ioBlock, int32_t inNumber, std::vector<VFormulaPart>& outParts)
{
	outParts.clear();
	MemHandle tokens = nullptr;
	int16_t position = 0;
	if (!GetParamTokenRange(ioBlock, inNumber, tokens, position))
		return false;
	// The parts own their formulas until the caller takes them over, so a failure midway disposes
	// those already made before it empties the list.
	auto dropAll = [&outParts] {
		for (VFormulaPart& part : outParts)
			DisposeMemHandle(part.fFormula);
		outParts.clear();
		return false;
	};
	for (;;) {
		VQzFormulaBuilder builder;
		VFormulaPart part;
		TokenRecord first;
		const ArgumentEnd end = AppendArgument(tokens, position, builder, part.fTokenCount, first);
		if (end == ArgumentEnd::kUnreadable)
			return dropAll();
		if (part.fTokenCount > 0) {
			part.fFormula = builder.MakeFormulaHandle();
			if (!part.fFormula)
				return dropAll();
			part.fFirstKind = first.Kind();
			// A lone operator is the one case where the code is taken from the token; other parts
			// keep 0.
			if (part.fTokenCount == 1 && part.fFirstKind == TokenOperator)
				part.fOperatorCode = first.Byte(2);
			outParts.push_back(part);
		}
		if (end != ArgumentEnd::kSeparator)
			return true;
	}
}
