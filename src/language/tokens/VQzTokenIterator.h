#pragma once

// Walks one token buffer token by token; the buffer is not owned.

#include "values/tokens/TokenFormat.h"

class VQzTokenIterator {
public:
	explicit VQzTokenIterator(MemHandle inBuffer);

	void Next();
	void SeekTo(int16_t inOffset);
	bool HasToken() const { return fToken.Kind() != TokenEnd; }
	const TokenRecord& GetToken() const { return fToken; }
	int16_t GetOffset() const { return fOffset; }
	// -1 once a malformed token was met (the walk then ends).
	int16_t GetError() const { return fError; }

private:
	void ReadCurrent();

	MemHandle fBuffer;
	TokenRecord fToken;
	int16_t fOffset = 0;
	int16_t fNextOffset = 0;
	int16_t fError = 0;
};
