#pragma once

// The interpreter's cursor over one token buffer (a method line or a formula): the read
// position and what the evaluator takes from the frame or method run it belongs to.

#include "platform/base/VTypes.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <vector>

using ulmo::uBYTE;

// The reads of one token block, kept across the cursors made over it (a method line that
// runs again and again): for each offset, where the read ends and which token it met.
// Valid for one block address and header length; a cursor over another empties it.
struct DecodedTokens {
	struct Entry {
		uint16_t fEnd; // the read's end offset + 1; 0: not read yet
		uint16_t fToken; // the token's offset + 1; 0: the end token
	};
	const void* fBlock = nullptr;
	int16_t fHeaderLength = -1;
	std::vector<Entry> fEntries;
};

class calcblock;
class VDBLanguageContext;
class VDBQzTableProxy;
struct LanguageValue;
struct MethodExecState;

class calculLink {
public:
	calculLink(calcblock& inFrame, MemHandle inTokens);
	// A cursor of a method run: table, caller value and parameters from the run.
	calculLink(MethodExecState& inState, MemHandle inTokens);
	// The same, keeping its reads in ioDecoded for the next cursors over the block.
	calculLink(MethodExecState& inState, MemHandle inTokens, DecodedTokens* ioDecoded);
	calculLink(const calculLink&) = delete;
	calculLink& operator=(const calculLink&) = delete;

	// The next token, decoded in place, without moving; control-flow keywords are skipped,
	// so a line that starts with one reads as what follows it.
	const uBYTE* PeekToken();
	// The same, moving past it.
	const uBYTE* NextToken();

	// Evaluates the buffer as one expression into outResult, or runs it as a statement line
	// without one; answers the effective context's language error code afterwards.
	int16_t Run(LanguageValue* outResult);

	uint16_t GetReadOffset() const { return fReadOffset; }
	void SetReadOffset(uint16_t inOffset) { fReadOffset = inOffset; }
	// Where the last read ended; errors point there.
	uint16_t GetTokenEndOffset() const { return fTokenEndOffset; }
	// -1 when the last read met a malformed token.
	int16_t GetReadError() const { return fReadError; }
	const uBYTE* GetCurrentToken() const { return fCurrentToken; }

	VDBLanguageContext* GetContext() const { return fContext; }
	calcblock& GetFrame() const { return fFrame; }
	MethodExecState* GetOwner() const { return fOwner; }
	MemHandle GetTokens() const { return fTokens; }
	VDBQzTableProxy* GetTableContext() const { return fTableContext; }
	int16_t GetTableNumber() const { return fTableNumber; }
	int32_t GetCallerValue() const { return fCallerValue; }
	int16_t GetParameterCount() const { return fParameterCount; }
	LanguageValue** GetParameters() const { return fParameters; }
	// $n is refused in formulas of a compiled database (error 60); methods always have them.
	bool CanUseParameters() const;

	bool fStoppedAtSeparator = false;
	bool fStoppedAtClose = false;
	bool fStatementPosition = false;
	// Set while the start of an object path is evaluated: member accesses are left to the
	// statement executor.
	bool fPathStart = false;
	// Set by a command call before it evaluates an argument that may be a lone operator
	// ("*"), which the call matches itself; read and cleared by the evaluation.
	bool fOperatorArgument = false;
	bool fMemberFollows = false;
	bool fAssignmentFollows = false;
	const uBYTE* fStopToken = nullptr;
	// Set by "$v:=$v+..." before its value is evaluated: the variable (Pascal name, scope 0 or
	// 1, of the running method) whose text the value may grow in place. Read and cleared by
	// the evaluation it is for.
	const uBYTE* fAppendTargetName = nullptr;
	uBYTE fAppendTargetScope = 0;

private:
	const uBYTE* Read(bool inMove);

	uint16_t fReadOffset = 0;
	uint16_t fTokenEndOffset = 0;
	// Tokens decoded so far, by a slot of their offset, so that reading again at an offset
	// (a peek then its read, a scan then the evaluation) does not decode twice. Kept for one
	// block: fDecodedBlock is the block's address when they were decoded, fLength its checked
	// token length then.
	// Left unset until the first decode sets the block and empties them.
	struct DecodedToken {
		const uBYTE* fToken;
		uint16_t fOffset;
		uint16_t fEnd;
	};
	static constexpr size_t kDecodedSlots = 8;
	DecodedToken fDecoded[kDecodedSlots];
	const void* fDecodedBlock = nullptr;
	int32_t fLength = -1;
	const uBYTE* Decode(int16_t& ioOffset, int16_t& outError);
	DecodedTokens* fShared = nullptr;
	int16_t fReadError = 0;
	const uBYTE* fCurrentToken;
	uBYTE fScratch[2] = { 8, 0 }; // the end token until something is read
	VDBQzTableProxy* fTableContext;
	MemHandle fTokens;
	int16_t fTableNumber;
	int32_t fCallerValue;
	int16_t fParameterCount;
	LanguageValue** fParameters;
	calcblock& fFrame;
	MethodExecState* fOwner = nullptr;
	VDBLanguageContext* fContext; // the frame's or run's, fixed for the cursor's life
};

// Evaluation errors: each makes a syntax error object pointing at the code (table context,
// token buffer, offset), pushes it on the task's error stack and lets the language context
// in force take it, so that every loop of the interpreter stops at its next test.
// The cursor's token end offset; nothing without a cursor.
void RaiseEvalError(int16_t inNumber, calculLink* inCursor);
// The frame's current token buffer, no offset; nothing without a frame.
void RaiseFrameError(int16_t inNumber, calcblock* inFrame);
// The line's buffer, no offset; the run's language context takes the error.
void RaiseLineError(int16_t inNumber, MemHandle inTokens, MethodExecState* inState);
// Error 59 with the item codes the argument matching tried.
void RaiseParameterSyntaxError(calculLink* inCursor, const uBYTE* inItemsTried, int32_t inCount);
