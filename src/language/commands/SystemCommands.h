#pragma once

// What the command files about the machine and other programs share: their registration.

#include "language/commands/CommandBodies.h"

void RegisterSystemInfoCommands(VLegacyLanguage& ioCatalog);
void RegisterSystemUtilityCommands(VLegacyLanguage& ioCatalog);
void RegisterExternalProcessCommands(VLegacyLanguage& ioCatalog);
