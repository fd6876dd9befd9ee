#pragma once

// The structure commands' named internal command, which the database enters by name.

#include "database/application/StructureOpenerCommands.h"

struct CommandCallBlock;

// "$GENERATE STRUCTURE FROM DATA": parameter 1 the structure file to make, parameter 2 the data
// file it is made for; the engine manager makes it from what the data file keeps.
void GenerateStructureFromDataCommand(CommandCallBlock& ioBlock);

// What a structure opener's database enters: the command above.
class VLanguageStructureOpenerCommands : public IStructureOpenerCommands {
public:
	static VLanguageStructureOpenerCommands& Get();
	Body GetStructureGenerator() override { return &GenerateStructureFromDataCommand; }
};
