#pragma once

// One row per built-in command, in the file of its body: its number, its body and what the
// catalogue, the interpreter, the compiler and the formulas know of it. A file registers its
// rows when the library loads (QZ_REGISTER_COMMAND_ROWS), whichever area it lives in; each
// catalogue's fill gives the rows' bodies and flags to its records and their kernels and direct
// bodies to the interpreter's tables, and the flags answer for a number without a catalogue.

#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandKernels.h"

#include <cstdint>
#include <span>
#include <vector>

class VLegacyLanguage;

// Flags of a row. Its body may run in a preemptive process (the one flag the catalogue's record
// takes of the row).
constexpr int32_t kCommandPreemptive = 2;
// Changes nothing: the formulas of the debugger and of span references may call it.
constexpr uint32_t kCommandSideEffectFree = 1u << 8;
// Makes its text of its arguments alone (insert, delete, replace, overwrite): called again on
// the same arguments it gives the same text.
constexpr uint32_t kCommandMakesTextOnly = 1u << 9;
// Changes nothing, though the formulas may not call it: makes a new value of its arguments'
// values only (a text's split).
constexpr uint32_t kCommandChangesNothing = 1u << 10;
// Its only effect besides its result is writing the variables passed to it.
constexpr uint32_t kCommandWritesItsVariablesOnly = 1u << 11;
// A compiled statement line may call its body straight on its arguments' cells.
constexpr uint32_t kCommandDirectBody = 1u << 12;

struct CommandRow {
	int32_t fNumber;
	LanguageCommandProc fBody = nullptr; // null while the command's body is not written
	uint32_t fFlags = 0;
	CommandKernel fKernel = nullptr; // the body's first step on value arguments, when it has one
	uint32_t fKernelCounts = 0; // the argument counts the kernel takes (KernelCounts)
	// A command the grammar does not name is registered by its signature ("name : theme :
	// parameters", with a result letter and "<==" first when it has a result).
	const char* fSignature = nullptr;
	// The kernel's form that changes its one text argument where it is (CommandInPlaceKernel).
	CommandInPlaceKernel fInPlaceKernel = nullptr;
};

// The rows of one file, registered when the library loads. No two rows of the program share a
// number; the sets are filled in the order of their names.
class VCommandRows {
public:
	// inOnFill, when given, runs at each catalogue fill after the rows are given.
	VCommandRows(const char* inName, std::span<const CommandRow> inRows, void (*inOnFill)(VLegacyLanguage& ioCatalog) = nullptr);
	VCommandRows(const VCommandRows&) = delete;
	VCommandRows& operator=(const VCommandRows&) = delete;

	const char* GetName() const { return fName; }
	std::span<const CommandRow> GetRows() const { return fRows; }

	// Every set registered, by name.
	static std::vector<const VCommandRows*> GetSets();
	// The set of that name ("TextCommands"); null when none has it.
	static const VCommandRows* Find(const char* inName);

	// Gives the set's rows to the catalogue and the interpreter's tables, then runs its fill
	// function.
	void Fill(VLegacyLanguage& ioCatalog) const;

private:
	const char* fName;
	std::span<const CommandRow> fRows;
	void (*fOnFill)(VLegacyLanguage& ioCatalog);
};

#define QZ_REGISTER_COMMAND_ROWS(Name, Rows) \
	[[maybe_unused]] static const VCommandRows qzCommandRows_##Name(#Name, Rows)
#define QZ_REGISTER_COMMAND_ROWS_WITH(Name, Rows, OnFill) \
	[[maybe_unused]] static const VCommandRows qzCommandRows_##Name(#Name, Rows, OnFill)

// Gives every registered row to the catalogue (its body and preemptive flag, or the command its
// signature makes) and to the kernel and direct body tables, set by set in name order.
void FillCommandRows(VLegacyLanguage& ioCatalog);

// The row of command inNumber; null for a number without one.
const CommandRow* FindCommandRow(int32_t inNumber);
// The flags of command inNumber's row; 0 for a number without one.
uint32_t GetCommandRowFlags(int32_t inNumber);
inline bool CommandRowHas(int32_t inNumber, uint32_t inFlags)
{
	return (GetCommandRowFlags(inNumber) & inFlags) != 0;
}
