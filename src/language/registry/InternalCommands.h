#pragma once

// Internal named commands: tools of the environment (test runner, memory checks, tokenizer
// and parser entry points, object access for generated code, dumps and settings), registered
// by signature string. Their records are internal: hidden from name lists and themes but
// found by name.

#include "language/registry/CommandCallBlock.h"

#include <vector>

class VLegacyLanguage;

struct InternalCommandRow {
	int32_t fNumber;
	int32_t fFlags; // 0, or 2 when the body may run in a preemptive process
	const char* fSignature;
	LanguageCommandProc fBody = nullptr; // null while the body is not written
};

// In registration order.
const std::vector<InternalCommandRow>& GetInternalCommandRows();
void RegisterInternalCommands(VLegacyLanguage& ioCatalog);
