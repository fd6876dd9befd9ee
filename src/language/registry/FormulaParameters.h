#pragma once

// Formulas a command takes unevaluated: the calling code's tokens from where the argument
// starts, read up to the end of that argument (a separator or a closing parenthesis outside
// any bracket of its own), or split into each of the arguments that follow.

#include "language/registry/CommandCallBlock.h"

#include <cstdint>
#include <vector>

// A new formula (the caller disposes it) of the argument's tokens from ioPosition: opening
// and closing parentheses, braces and character-index brackets nest, and a separator, a
// closing token at level 0 or the end token ends the argument. After a closing parenthesis
// ioPosition is back on it, else past the token that ended the argument. *outCount is the
// number of tokens taken. Null tokens, an empty argument or tokens that cannot be read give
// null (count 0 for null tokens).
MemHandle BuildFormulaFromTokens(MemHandle inTokens, int16_t& ioPosition, int32_t* outCount);

// A new formula (the caller disposes it) of the argument parameter N passes unevaluated;
// null for another parameter, an empty argument or tokens that cannot be read.
MemHandle GetParamFormula(const CommandCallBlock& ioBlock, int32_t inNumber);

// The arguments parameter N passes unevaluated, up to the parenthesis that closes the call,
// each made as BuildFormulaFromTokens makes it (empty ones skipped), with its count of
// tokens, the kind of its first token and, for a lone operator token, that operator's code
// (0 for any other argument). False, with nothing made, for another parameter or tokens that
// cannot be read.
struct VFormulaPart {
	MemHandle fFormula = nullptr;
	int32_t fTokenCount = 0;
	uint8_t fFirstKind = 0;
	uint8_t fOperatorCode = 0;
};
bool ReadFormulasUntilSeparators(const CommandCallBlock& ioBlock, int32_t inNumber, std::vector<VFormulaPart>& outParts);
