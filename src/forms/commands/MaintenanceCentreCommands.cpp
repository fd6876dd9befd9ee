// 1018: the maintenance centre on the open database, in a process of its own.

#include "forms/dialogs/MaintenanceCentreDialog.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"

namespace {

void MaintenanceCenterOpen(CommandCallBlock&) { (void)OpenMaintenanceCentre(0); }

} // namespace

const CommandRow kMaintenanceCentreRows[] = {
	{ 1018, &MaintenanceCenterOpen, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MaintenanceCentreCommands, kMaintenanceCentreRows);
