#pragma once

// The name of a token kind as the developer commands list it; empty for kinds without one.

#include "platform/base/VString.h"

ulmo::VString TokenKindName(ulmo::uBYTE inKind);
