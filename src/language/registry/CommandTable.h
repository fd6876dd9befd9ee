#pragma once

// The command table: the body and preemptive flag of every built-in command number, and
// number 1520, registered by signature.

#include "language/registry/CommandCallBlock.h"

#include <vector>

class VLegacyLanguage;

struct CommandTableRow {
	int32_t fNumber;
	LanguageCommandProc fBody; // null while the command's body is not written
	int32_t fFlags; // 0, or 2 when the body may run in a preemptive process
};

// The rows registered by number, in number order.
const std::vector<CommandTableRow>& GetCommandTableRows();
// The number and signature registered by signature string.
constexpr int32_t kThrowErrorCommand = 1520;
extern const char kThrowErrorSignature[];

// Registers every row by number, then 1520 by signature.
void RegisterCommandTable(VLegacyLanguage& ioCatalog);
