#pragma once

// Token handles as plug-ins hand them over: bare tokens, or tokens after a 32-byte header
// ('TOKN', the token version, 'NRTX', whether the texts are UTF-8).

#include "runtime/memory/MemHandles.h"

#include <cstdint>

constexpr uint32_t kTokenHeaderTag = 0x544F4B4E; // 'TOKN'
constexpr uint32_t kTokenHeaderSwappedTag = 0x4E4B4F54;
constexpr uint32_t kTokenHeaderMark = 0x5854524E; // 'NRTX'
constexpr int32_t kTokenHandleHeaderSize = 32;
// The lowest version a header may carry, and the one this runtime writes.
constexpr int16_t kTokenHeaderVersion = 1616;

struct TokenHandleHeader {
	bool fHeadered = false;
	int16_t fVersion = 0; // 0 for bare tokens
	bool fSwapped = false; // made in the other byte order
	bool fUnicode = false; // the texts are UTF-8
	MemHandle fTokens = nullptr; // a copy without the header, the caller's
};

// -109 without a handle, -50 for a header below kTokenHeaderVersion (or one too short for
// itself), -108 without memory; 0 with the tokens copied.
int16_t ReadTokenHandleHeader(MemHandle inHandle, TokenHandleHeader& outHeader);
// Writes the header in front of the tokens (the handle grows by 32 bytes).
int16_t PrependTokenHeader(MemHandle ioHandle, bool inUnicode);
// A copy the language can run: bare tokens that do not read as tokens of this form are
// rebuilt from the older form; headered texts are made UTF-8. Tokens of the other byte order
// are refused (-50) rather than run as they are.
int16_t PrepareTokensForExecution(MemHandle inHandle, MemHandle* outPrepared);
