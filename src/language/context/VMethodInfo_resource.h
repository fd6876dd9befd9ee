#pragma once

// The method information lives with the method list, on the database floor.
#include "database/application/VMethodInfo_resource.h"
