#pragma once

// The statement loop of interpreted methods: runs a method's lines one after the other,
// handling the control-flow statements itself (If, Case of, While, Repeat, For, For each,
// Use, SQL blocks) and handing every other line to the statement executor. Blocks are
// found by scanning the lines forward and counting nesting; nothing is compiled.

#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>

using ulmo::uBYTE;

struct LanguageValue;
struct MethodExecState;

// Runs the lines of the run from line 1; the effective context's error code at the end.
[[nodiscard]] int16_t ExecuteMethodLines(MethodExecState& ioRun);

// A loop open when a compiled run hands over to the token walk (see CompiledMethod.h).
struct OpenLoop {
	int32_t fReturnLine = 0;
	uBYTE fOpen = 0;	// the token kind of the statement that opened it (While, Repeat, For)
	uBYTE fScope = 0;
	const uBYTE* fName = nullptr;	// For: the variable's Pascal name; null for other loops
	bool fStarted = false;
	double fStep = 1;
	double fEnd = 0;
};
// Goes on with the token walk from a line, with these loops open (innermost last).
void ContinueMethodLines(MethodExecState& ioRun, int32_t inLine, const OpenLoop* inLoops, size_t inCount);

// Runs a cursor over the line into outResult (set to kind 5 first), or only executes it.
void EvaluateCondition(MethodExecState& ioRun, MemHandle inLine, bool inExecuteOnly, LanguageValue* outResult);

// Evaluates the tokens of the current line from the run's read offset up to the ";" or ")"
// that ends the argument at depth 0 (or the end of the line); the read offset is left on
// that token.
void EvaluateArgumentTokens(LanguageValue& outResult, MethodExecState& ioRun);
// The tokens from the run's read offset up to the ")" closing the parenthesis already
// opened, as a new formula the caller owns (null when it cannot be made); the read offset
// is left past that ")".
MemHandle CopyParenthesizedTokens(MethodExecState& ioRun);

// After a statement: -1000 when an abort is in progress, else 2001 when the frame asked to
// stop (the request is cleared).
void CheckStopAfterStatement(MethodExecState& ioRun);
