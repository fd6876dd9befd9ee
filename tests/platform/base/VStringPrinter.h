#pragma once

// Lets GoogleTest print strings as their text in failure messages.

#include "platform/base/VString.h"

#include <ostream>

namespace ulmo {

inline void PrintTo(const VString& inString, std::ostream* outStream)
{
	*outStream << '"' << inString.ToUTF8() << '"';
}

} // namespace ulmo
