#pragma once

// The interpreter's cursor over one token buffer (a method line or a formula): the read
// position and what the evaluator takes from the frame it runs in.

#include "platform/base/VTypes.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>

using ulmo::uBYTE;

class calcblock;
class VDBLanguageContext;

class calculLink {
public:
	calculLink(calcblock& inFrame, MemHandle inTokens);
	calculLink(const calculLink&) = delete;
	calculLink& operator=(const calculLink&) = delete;

	// The next token, decoded in place, without moving; control-flow keywords are skipped,
	// so a line that starts with one reads as what follows it.
	const uBYTE* PeekToken();
	// The same, moving past it.
	const uBYTE* NextToken();

	uint16_t GetReadOffset() const { return fReadOffset; }
	void SetReadOffset(uint16_t inOffset) { fReadOffset = inOffset; }
	// Where the last read ended; errors point there.
	uint16_t GetTokenEndOffset() const { return fTokenEndOffset; }
	// -1 when the last read met a malformed token.
	int16_t GetReadError() const { return fReadError; }
	const uBYTE* GetCurrentToken() const { return fCurrentToken; }

	VDBLanguageContext* GetContext() const;
	calcblock& GetFrame() const { return fFrame; }
	MemHandle GetTokens() const { return fTokens; }
	int16_t GetTableNumber() const { return fTableNumber; }
	int32_t GetCallerValue() const { return fCallerValue; }
	// $n is refused in formulas of a compiled database (error 60); methods always have them.
	bool CanUseParameters() const;

	bool fStoppedAtSeparator = false;
	bool fStoppedAtClose = false;
	bool fStatementPosition = false;
	bool fMemberFollows = false;
	bool fAssignmentFollows = false;
	const uBYTE* fStopToken = nullptr;

private:
	const uBYTE* Read(bool inMove);

	uint16_t fReadOffset = 0;
	uint16_t fTokenEndOffset = 0;
	int16_t fReadError = 0;
	const uBYTE* fCurrentToken;
	uBYTE fScratch[2] = { 8, 0 };	// the end token until something is read
	MemHandle fTokens;
	int16_t fTableNumber;
	int32_t fCallerValue;
	calcblock& fFrame;
};
