#pragma once

// The server's system service seen from its command line: the unit written for a structure
// runs qzserver with "-s", the structure and the server options it was installed with, every
// path among them made absolute (the service manager starts it from "/").

#include "app/application/VQzServerApplication.h"

#include <string>
#include <vector>

// The options after "-s STRUCTURE" in the unit's ExecStart.
std::vector<std::string> ServiceUnitArguments(const VQzServerApplication::Options& inOptions);

// --install-service or --remove-service run: the exit status (0 done, 1 refused or failed),
// what was done or why not printed.
int RunServiceAction(const VQzServerApplication::Options& inOptions);
