#pragma once

// The command table: every row of the program (CommandRows.h), those of the commands whose
// bodies are not written yet among them.

#include "language/registry/CommandRows.h"

#include <vector>

// Every row registered, in number order.
std::vector<const CommandRow*> GetCommandTableRows();
