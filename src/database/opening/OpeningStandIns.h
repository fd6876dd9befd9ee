#pragma once

// Stand-ins for the areas the opening calls that are not built yet. Each one answers as a
// program without that area would, and names the work that replaces it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

// The primary key check of the design tools. Replaced by the design object model's validator:
// until then no table is counted with a problem.
struct VPrimaryKeyCheck {
	ulmo::sLONG fTablesWithProblems = 0;
	ulmo::sLONG fTablesInError = 0;
};
VPrimaryKeyCheck RunPrimaryKeyCheck();
