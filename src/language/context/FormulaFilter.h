#pragma once

// The formula command filter: which built-in commands and project methods a formula entered
// at run time may call. One object for the program: a fixed set of always allowed command
// numbers and the method names (exact names and wildcard patterns) the application sets.
// Two database settings turn it off. Formulas parsed under it are checked once more after
// parsing, token by token: whatever names code the filter did not allow refuses the formula.

#include "language/parser/CParser.h"
#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ulmo {
class VValueBag;
}

class VFormulaCommandEnabler : public ACommandEnabler {
public:
	VFormulaCommandEnabler();

	// True when the filter is off or the number is in the set.
	bool IsCommandEnabled(int32_t inCommand) const override;
	// True when the filter is off, or the name matches a pattern, or is in the name set.
	bool IsMethodNameEnabled(const ulmo::VString& inName) const override;
	// False outside 1 to the catalogue's theme count; else whether a command of it is allowed.
	bool IsThemeEnabled(int32_t inTheme) const;
	// Replaces the names: those holding the wildcard character become patterns.
	void SetMethodNames(const std::vector<ulmo::VString>& inNames);
	// The exact names in their order, then the patterns.
	void ListMethodNames(std::vector<ulmo::VString>& outNames) const;

	// Every command, method and plug-in token of the formula is allowed, and the formula
	// holds no line the parser refused; false for a malformed buffer. Fails closed.
	bool AllowsFormula(MemHandle inTokens) const;
	// Changes whenever what the filter allows may change: part of a cached formula's key.
	uint32_t GetGeneration() const;

private:
	mutable std::mutex fLock;
	std::set<int32_t> fCommands;
	std::set<std::u16string> fNames;
	std::vector<ulmo::VString> fPatterns;
};

// The program's filter, made on first use.
VFormulaCommandEnabler* GetCommandEnabler();
// Off only when the database settings say so ("formula_editor_with_full_lists", or
// "disable_formula_editor_filtering"): without settings the filter holds.
bool IsFormulaFilterOff();
// Reads the two settings from the database's settings bag (a missing one reads false).
void LoadFormulaFilterSettings(const ulmo::VValueBag* inSettings);
// Sets them directly (tests, and the settings code of the database).
void SetFormulaFilterSettings(bool inFullLists, bool inFilteringDisabled);
