#pragma once

// The whole variable a command parameter names, for the helpers that read its kind and write
// it without a variable data source. Included by the parameter helpers only.

#include "language/registry/CommandCallBlock.h"

// The variable parameter N names as a whole (no element), where its context keeps it in a
// variable table: the call's record when it still stands, else looked up by name once and kept
// in the call's record. False for anything else (an element, a field, a pointer, a literal, a
// variable of a context that keeps none in tables, a variable not made yet).
bool FindWholeParamVariable(CommandCallBlock& ioBlock, int32_t inNumber, CommandParamVariable& outFound);

// The variable parameter N names, an element of it included (outElement, and outColumn for a
// two-dimension array's, -1 for none), found and kept as FindWholeParamVariable finds them.
bool FindParamVariable(CommandCallBlock& ioBlock, int32_t inNumber, CommandParamVariable& outFound, int32_t& outElement, int32_t& outColumn);
