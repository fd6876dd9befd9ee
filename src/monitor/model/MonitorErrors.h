#pragma once

// The administration monitor's own errors.

#include "platform/base/VTypes.h"

constexpr ulmo::OsType kCOMPONENT_MONITOR = ulmo::MakeOsType("MONI");

// A monitor record names a kind, an identifier or a count the reader cannot resolve: records
// carry no lengths, so the packet cannot be read past it.
constexpr ulmo::VError VE_MONITOR_BAD_RECORD = ulmo::MakeVError(kCOMPONENT_MONITOR, 100);
// The data controller was asked to read an update before it was initialized.
constexpr ulmo::VError VE_MONITOR_NOT_INITIALIZED = 0xFFFF;
