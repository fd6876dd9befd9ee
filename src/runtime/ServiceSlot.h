#pragma once

// The service slots as the areas above the platform name them, outside its namespace.

#include "platform/base/VServiceSlot.h"

using ulmo::ListUnfilledServiceSlots;
using ulmo::StServiceInstaller;
using ulmo::VServiceSlot;
using ulmo::VServiceSlotBase;
using ulmo::VServiceSlotWith;
