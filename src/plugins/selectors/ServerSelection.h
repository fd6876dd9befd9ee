#pragma once

// Choosing a server that answers, for the plug-ins' server selector.

#include "platform/base/VString.h"

#include <functional>

// A test connection to the address ("host", "host:port", ...) is made and closed at once.
bool IsServerReachable(const ulmo::VString& inAddress);
// Asks inChoose for a name and an address until it gives none (false: cancelled) or the
// address chosen answers; an empty choice asks again. outName is the last name chosen,
// outAddress the one that answered (empty when none did).
bool SelectReachableServer(const std::function<bool(ulmo::VString& outName, ulmo::VString& outAddress)>& inChoose, ulmo::VString& outName, ulmo::VString& outAddress);
