#pragma once

// The whole variable a command parameter names, for the helpers that read its kind and write
// it without a variable data source. Included by the parameter helpers only.

#include "language/objects/VQzVariables.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandCallBlock.h"

// The variable parameter N names as a whole (no element), where its context keeps it in a
// variable table: the call's record when it still stands, else looked up by name once and kept
// in the call's record. False for anything else (an element, a field, a pointer, a literal, a
// variable of a context that keeps none in tables, a variable not made yet).
bool FindWholeParamVariable(CommandCallBlock& ioBlock, int32_t inNumber, CommandParamVariable& outFound);

// The variable parameter N names, an element of it included (outElement, and outColumn for a
// two-dimension array's, -1 for none), found and kept as FindWholeParamVariable finds them.
bool FindParamVariable(CommandCallBlock& ioBlock, int32_t inNumber, CommandParamVariable& outFound, int32_t& outElement, int32_t& outColumn);

// What the call already holds for parameter N when N names a whole variable and the variable's
// table still stands: no look-up, no check of the name. Null otherwise (nothing held yet, an
// element, any other kind of parameter), where FindWholeParamVariable looks further.
inline const CommandParamVariable* HeldWholeParamVariable(const CommandCallBlock& inBlock, int32_t inNumber)
{
	if (!inBlock.variables || !inBlock.params || inNumber < 1 || inNumber > inBlock.count)
		return nullptr;
	const CommandParamVariable& held = inBlock.variables[inNumber - 1];
	if (!held.fVariable || held.fTable->GetGeneration() != held.fGeneration)
		return nullptr;
	// The call holds the array of an element's reference too.
	const LanguageValue* cell = inBlock.params[inNumber - 1];
	if (!cell || cell->fMode != kPassReference || (cell->fKind != kLocalVariableReference && cell->fKind != kVariableReference)
		|| CellGet<int32_t>(cell, kVariableElementOffset) >= 0)
		return nullptr;
	return &held;
}
