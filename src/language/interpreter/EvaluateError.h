#pragma once

// The error object of evaluation errors: where in the code it was raised. The token buffer
// is the one that ran (not owned; valid while the code runs); the offset is -1 when the
// error was raised against a frame or a line rather than a token.

#include "runtime/errors/VErrorQz.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <vector>

class VDBQzTableProxy;

class VEvalErrorQz : public VSyntaxErrorQz {
public:
	// inItemsTried: for error 59, the item codes that the argument matching tried.
	VEvalErrorQz(int16_t inNumber, VDBQzTableProxy* inTable, MemHandle inTokens, int32_t inOffset, std::vector<ulmo::uBYTE> inItemsTried = {});

	VDBQzTableProxy* GetTableContext() const { return fTable; }
	MemHandle GetTokens() const { return fTokens; }
	int32_t GetTokenOffset() const { return fOffset; }

private:
	VDBQzTableProxy* fTable;
	MemHandle fTokens;
	int32_t fOffset;
};
