#pragma once

// The code descriptors name the database's code, on the database floor.
#include "database/application/VCodeDescriptor.h"
