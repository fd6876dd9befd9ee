#pragma once

// The application's signals around its database: opened, once the open sequence and the
// application's own steps after it have ended; closing, at the start of the close sequence
// (the administration window already closed) and when the database is about to close for a
// shutdown or a restart. The closing signal carries the settings bag, the start-up parameters
// to reopen with (null when none) and a proceed flag: a receiver that sets it to false keeps
// the application from closing and reopening (server) or quitting (client) by itself. The
// flag is null when a shutdown was cancelled. Receivers connect with their own task.

#include "database/opening/VDatabaseStartupParameters.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"
#include "platform/link/VSignal.h"

using VDatabaseOpenedSignal = ulmo::VSignalT_0;
using VDatabaseClosingSignal = ulmo::VSignalT_3<ulmo::VRefPtr<ulmo::VValueBag>, ulmo::VRefPtr<VDatabaseStartupParameters>, bool*>;

// Asynchronous: each receiver is told in its task.
VDatabaseOpenedSignal& GetDatabaseOpenedSignal();
// Synchronous: the trigger returns once every receiver has run (20 s at most for each).
VDatabaseClosingSignal& GetDatabaseClosingSignal();
