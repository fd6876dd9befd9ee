#pragma once

// What the theme files of the command bodies share: their rows (CommandRows.h) and the few
// helpers every body family needs on top of the registry's getters and setters.

#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "values/LanguageValue.h"

#include <cstddef>

class VDBLanguageContext;

// The calling process's context (null without a frame).
VDBLanguageContext* GetCommandContext(const CommandCallBlock& inBlock);
// The code mode flags of the calling context (0 without one), the options of value conversions.
uint32_t GetCommandCodeModeFlags(const CommandCallBlock& inBlock);
// True when the calling database keeps its texts in Unicode.
bool IsCommandUnicodeMode(const CommandCallBlock& inBlock);
// True when a language error was raised and waits (a getter or an earlier step raised it).
bool HasPendingLanguageError(const CommandCallBlock& inBlock);
// Whether the command may take input from the user or show a dialog: no, raising 79, inside
// code run once a record of a selection.
bool CheckCommandAllowedInProcessState(CommandCallBlock& ioBlock);

// The whole variable of the process parameter N names, where its context keeps it (no copy);
// null for any other parameter (an element, a field, a method parameter, a value) or a
// variable kept elsewhere. Found once a call: by the call when it holds the variable, else
// by the first helper that looks it up.
LanguageValue* GetParamVariableCell(CommandCallBlock& ioBlock, int32_t inNumber);
// Counts a change made in that cell as a write of the variable (always counted, as the data
// source's writes are): what was found for the parameter, else by its name.
void CountParamVariableChange(CommandCallBlock& ioBlock, int32_t inNumber);

// A parameter's value to read without changing it: the variable's own cell when the parameter
// names a whole variable of the process (no copy), else a copy of its own. Kind 5 when the
// parameter is absent or designates nothing.
class StParamValue {
public:
	StParamValue(CommandCallBlock& ioBlock, int32_t inNumber);
	~StParamValue();
	StParamValue(const StParamValue&) = delete;
	StParamValue& operator=(const StParamValue&) = delete;

	const LanguageValue& Get() const { return *fValue; }
	// The data-source result of the read: 0, or the code to report.
	int32_t GetReadResult() const { return fReadResult; }

private:
	const LanguageValue* fValue;
	LanguageValue fCopy;
	int32_t fReadResult = 0;
};
