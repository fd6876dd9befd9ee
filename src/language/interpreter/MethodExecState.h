#pragma once

// The state of one interpreted method run: made on the stack by the interpreted context's
// execute-method operation and driven by the statement loop, line by line.

#include "values/LanguageValue.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>

class calcblock;
struct DecodedTokens;
class VDBLanguageContext;
class VDBLanguageContext_interpreted;
class VDBQzTableProxy;
class VQzTokens;
class VQzVariables;

// A made result's tag once the walk took it (no call's place).
constexpr uint16_t kTakenMadeCall = 0xFFFF;

struct MethodExecState {
	VDBLanguageContext* fContext = nullptr;
	int32_t fLine = 0; // 1-based; 0 ends the run
	uint16_t fReadOffset = 0;
	MemHandle fTokens = nullptr; // the current line's buffer
	LanguageValue fResult{ lkUndefined, 0, {} }; // the last value a statement evaluated
	const uBYTE* fCurrentToken = nullptr;
	MemHandle fLines = nullptr; // MemHandle per line, not owned
	int32_t fLineCount = 0;
	int16_t fLineTableWord = 0; // copied from the method's line table, not read here
	int16_t fTableNumber = 0;
	VDBQzTableProxy* fTableContext = nullptr;
	calcblock* fFrame = nullptr;
	int32_t fCallerValue = 0;
	int16_t fReserved[2] = { 0, 0 };
	LanguageValue** fParameters = nullptr;
	int16_t fParameterCount = 0;
	int32_t fMethodReference = 0;
	VQzVariables* fLocals = nullptr; // owned by the execute-method operation
	// The kept reads of the current line (fTokens), set by the statement loop; not owned.
	DecodedTokens* fDecodedLine = nullptr;
	// The method's code, whose compiled form the run may use; not owned.
	const VQzTokens* fCode = nullptr;
	// fContext as the interpreted context that made the run, when it did; not owned.
	VDBLanguageContext_interpreted* fInterpreted = nullptr;
	// The results of the current line's method calls that a compiled run already made when it
	// hands the line to the token walk: the walk takes them, in order, instead of calling again.
	LanguageValue* fMadeCalls = nullptr;
	int32_t fMadeCallCount = 0;
	// Which of them are member calls, a bit each from the next one taken: a member call takes
	// only a member call's result, and a command or method only another's.
	uint32_t fMadeMemberCalls = 0;
	// With calls made inside other calls' arguments: for each made result, the call's place in
	// the order the walk meets the line's calls (low byte; kTakenMadeCall once taken) and how
	// many calls its arguments hold (high byte). The walk counts the calls it meets (fMetCalls)
	// and takes a result by its place; null for results taken in order.
	uint16_t* fMadeTags = nullptr;
	int32_t fMetCalls = 0;
	// A pointer to one of the run's locals was made (for the rest of the run): a method it
	// calls may change them through it.
	bool fLocalsPointed = false;

	MethodExecState() = default;
	MethodExecState(const MethodExecState&) = delete;
	MethodExecState& operator=(const MethodExecState&) = delete;
	~MethodExecState() { ClearLanguageValue(fResult); }

	// Takes the context, table, caller value and parameters of the frame.
	void InitFromFrame(calcblock& inFrame);
	// The token buffer of line N (1-based), null outside the table.
	MemHandle GetLineTokens(int32_t inLine) const;
};
