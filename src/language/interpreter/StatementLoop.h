#pragma once

// The statement loop of interpreted methods: runs a method's lines one after the other,
// handling the control-flow statements itself (If, Case of, While, Repeat, For, For each,
// Use, SQL blocks) and handing every other line to the statement executor. Blocks are
// found by scanning the lines forward and counting nesting; nothing is compiled.

#include "language/objects/VQzVariables.h"
#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/memory/MemHandles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using ulmo::uBYTE;

struct LanguageValue;
struct MethodExecState;
namespace ulmo {
class VJSONIter;
class VJSONValue;
}

// Runs the lines of the run from line 1; the effective context's error code at the end.
[[nodiscard]] int16_t ExecuteMethodLines(MethodExecState& ioRun);
// The token walk of ExecuteMethodLines alone, for a run whose compiled form was tried (its
// error code already cleared).
[[nodiscard]] int16_t WalkMethodLines(MethodExecState& ioRun);

// A For header's variable (its Pascal name and scope: 0 local, 1 process, 2 interprocess)
// and bounds, as the walk and compiled runs read it.
struct ForHeader {
	uBYTE fScope = 0;
	uBYTE fName[256] = { 0 };
	double fEnd = 0;
	double fStep = 1;
};
// Reads a For header from the run's read offset (past the keyword) and assigns the start to
// its variable: the start, end and step evaluated in that order. False when it fails (the
// error raised): no loop is open then.
[[nodiscard]] bool OpenForLoop(MethodExecState& ioRun, ForHeader& outHeader);

// How the loops assign their variables (VQzVariables::SetVariable's options): For's start value
// handed over and converted, each value of For each converted.
constexpr int32_t kForStartFlags = kSetVariableHandOver | kSetVariableConvert;
constexpr int32_t kForEachFlags = kSetVariableConvert;

// A For step as an integer of the loop variable's width: rounded for longs and times, cut for
// 64-bit integers; steps beyond the width (inLimit) are clamped. FiniteIntegerStep takes a
// finite step (the compiled loops read no other); IntegerStep makes one that is no number 0.
inline int64_t FiniteIntegerStep(double inStep, double inLimit, bool inRound)
{
	const double clamped = std::clamp(inStep, -inLimit, inLimit);
	return inRound ? int64_t(std::round(clamped)) : int64_t(std::trunc(clamped));
}
inline int64_t IntegerStep(double inStep, double inLimit, bool inRound)
{
	return std::isnan(inStep) ? 0 : FiniteIntegerStep(inStep, inLimit, inRound);
}

// An open For each (its variable, iterator and While or Until clause), shared by the walk
// and compiled runs.
struct ForEachLoop;
struct ForEachLoopDeleter {
	void operator()(ForEachLoop* inLoop) const;
};
using ForEachLoopPtr = std::unique_ptr<ForEachLoop, ForEachLoopDeleter>;
ForEachLoopPtr NewForEachLoop();
// Evaluates the header's iterated expression into outValue (an empty cell) by its caller:
// false, nothing raised nor changed, for the walk to evaluate it.
using ForEachIterated = std::function<bool(LanguageValue& outValue)>;
// Reads a For each header from the run's read offset (past the keyword) into the loop, the
// iterated expression evaluated through inIterated when given and it takes it. False when it
// fails (the error raised): the loop then has nothing to iterate.
[[nodiscard]] bool OpenForEachLoop(MethodExecState& ioRun, ForEachLoop& ioLoop, const ForEachIterated& inIterated = {});
// Assigns a value to the loop's variable; the result of the context's ExecuteTokens.
using ForEachAssign = std::function<int32_t(const ForEachLoop& inLoop, LanguageValue& ioValue)>;
// The While or Until clause tested by its caller: 1 true, 0 false, -1 not a boolean, -2 empty,
// or kForEachClauseWalked for the walk to test it.
constexpr int kForEachClauseWalked = -3;
using ForEachClause = std::function<int()>;
// Writes the next element into the loop variable as the assignment would, without a value
// cell: true when written, false (nothing changed) for the assignment.
using ForEachAssignElement = std::function<bool(const ulmo::VJSONValue& inElement)>;
// End for each: tests the clause (through inClause when given, else as the walk does), assigns
// the next value (through inElement, else inAssign when given, else as the walk does); true
// when the body runs again. False when the loop ends, an error raised or not; a null loop ends.
[[nodiscard]] bool StepForEachLoop(MethodExecState& ioRun, ForEachLoop* ioLoop, const ForEachAssign& inAssign, const ForEachClause& inClause = {}, const ForEachAssignElement& inElement = {});
// The loop variable's Pascal name and scope (0 local, 1 process, 2 interprocess).
const uBYTE* ForEachLoopName(const ForEachLoop& inLoop, uBYTE* outScope);
// The loop's iterator when it has no While or Until clause (a step of its own then only
// reads the next value and assigns it); null otherwise, or when the header failed.
ulmo::VJSONIter* ForEachLoopPlainIterator(const ForEachLoop& inLoop);

// A loop open when a compiled run hands over to the token walk (see CompiledMethod.h).
struct OpenLoop {
	int32_t fReturnLine = 0;
	uBYTE fOpen = 0; // the token kind of the statement that opened it (While, Repeat, For, For each)
	uBYTE fScope = 0;
	const uBYTE* fName = nullptr; // For: the variable's Pascal name; null for other loops
	bool fStarted = false;
	double fStep = 1;
	double fEnd = 0;
	ForEachLoopPtr fForEach; // For each: handed to the walk
};
// Goes on with the token walk from a line, with these loops open (innermost last).
void ContinueMethodLines(MethodExecState& ioRun, int32_t inLine, OpenLoop* ioLoops, size_t inCount);

// The scans over the first token kinds of a method's lines (inKinds[0] is line 1) that find
// where blocks go, shared by the walk and the compiler; 0 when the block has no end.
// The line of the inClose that closes the block opened before inFrom, nesting counted.
int32_t ScanBlockEnd(const std::vector<uBYTE>& inKinds, int32_t inFrom, uBYTE inOpen, uBYTE inClose);
// Where a false If goes: the line after its Else, or past its End if.
int32_t ScanIfFalse(const std::vector<uBYTE>& inKinds, int32_t inFrom);
// Where an Else (or the end of a Case of branch that ran) goes: past its End if or End case.
int32_t ScanElse(const std::vector<uBYTE>& inKinds, int32_t inFrom);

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

// After a line left error inCode: runs the error method when one is installed (showing it
// line inLine; the error is then cleared and the run goes on), then checks for a stop as
// after any statement. Whether the error method ran.
bool RunErrorMethodAfterLine(MethodExecState& ioRun, int32_t inLine, int16_t inCode);

// After a statement: -1000 when an abort is in progress, else 2001 when the frame asked to
// stop (the request is cleared).
void CheckStopAfterStatement(MethodExecState& ioRun);
