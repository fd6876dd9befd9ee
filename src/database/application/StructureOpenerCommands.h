#pragma once

// The internal command a database opened by the structure opener enters by name ("$GENERATE
// STRUCTURE FROM DATA"). Its body is the language's, which installs it when it starts; until
// then a database enters none.

#include "runtime/ServiceSlot.h"

struct CommandCallBlock;

class IStructureOpenerCommands {
public:
	using Body = void (*)(CommandCallBlock& ioBlock);
	virtual ~IStructureOpenerCommands() = default;
	// The body of "$GENERATE STRUCTURE FROM DATA"; null when there is none.
	virtual Body GetStructureGenerator() = 0;
};

class VNoStructureOpenerCommands : public IStructureOpenerCommands {
public:
	Body GetStructureGenerator() override { return nullptr; }
};

VServiceSlot<IStructureOpenerCommands>& StructureOpenerCommandsSlot();
