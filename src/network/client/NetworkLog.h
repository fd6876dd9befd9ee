#pragma once

// The client/server layer's entries in the process log: the message, its severity, the
// error that caused it and, when one is given, the peer of the connection.

#include "platform/base/VTypes.h"

#include <string>

class VQzConnection;

void LogNetworkEvent(ulmo::sLONG inSeverity, const std::string& inMessage, ulmo::VError inError = ulmo::VE_OK, VQzConnection* inConnection = nullptr);
