/*
 * Defines the database switch slot, with VNoDatabaseSwitch as its fallback.
 */
#include "database/opening/DatabaseSwitch.h"

QZ_DEFINE_SERVICE_SLOT(IDatabaseSwitch, VNoDatabaseSwitch, DatabaseSwitchSlot);
