#pragma once

// The record handed to every built-in command, and the command tables the language
// contexts dispatch through. The command registry fills the tables at start-up.

#include <cstdint>

struct LanguageValue;
class calcblock;

struct CommandCallBlock {
	LanguageValue* result = nullptr;	// receives the command's function result
	calcblock* frame = nullptr;			// context, database and default table of the call
	LanguageValue** params = nullptr;	// parameter 1 is element 0
	int32_t count = 0;					// parameters actually passed
	int32_t commandNumber = 0;			// 1-based
};

using LanguageCommandProc = void (*)(CommandCallBlock& ioBlock);

// One table: entry n - 1 runs command n.
struct LanguageCommandTable {
	const LanguageCommandProc* fHandlers = nullptr;
	int32_t fCount = 0;
};

// The table of a process: the preemptive one holds only the commands that are safe off
// the main thread.
LanguageCommandTable GetLanguageCommandTable(bool inPreemptive);
// Installed by the command registry before any context is made (and by tests).
void SetLanguageCommandTables(const LanguageCommandTable& inCooperative, const LanguageCommandTable& inPreemptive);

// Raises runtime error inCode (component "QzRT") on the language context of the block's frame.
void RaiseCommandError(int32_t inCode, CommandCallBlock& ioBlock);
