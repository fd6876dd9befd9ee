#pragma once

// The check of a method's code before it is stored or run from its text: what the
// interpreter would refuse once it reached the line. Each line is read as the interpreter
// reads it (every token readable, every command, table and field known, parentheses, braces
// and character indexes balanced, no text the tokenizer could not parse), calls name a
// command or a method that exists, and the control structures open and close in order.
// Nothing that runs is refused: style is not checked.

#include "platform/base/VString.h"

#include <cstdint>
#include <vector>

class ICodeDatabase;
class ILanguageCatalog;
class VQzTokens;

struct MethodTextProblem {
	int32_t fLine = 0; // 1-based line of the method text
	ulmo::VString fMessage;
	// The line's parentheses, braces or character indexes are out of balance: no reading of its
	// text gives it a meaning, whatever the names it meets and the lines around it.
	bool fUnbalanced = false;
};

// The problems of the code, in line order. Null structure or catalogue: the host database's
// and the program's (GetHostCodeDatabase, GetProgramLanguageCatalog).
std::vector<MethodTextProblem> CheckMethodTokens(const VQzTokens* inTokens, const ICodeDatabase* inStructure = nullptr,
	const ILanguageCatalog* inCatalog = nullptr);
