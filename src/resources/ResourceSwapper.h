#pragma once

// The byte order of the program's resources by type: the swap procedure of the pseudo-resource
// containers. Coded layouts, tables of numbers, the types that hold bytes only, and the types
// whose layout is a template of "ByteSwap.TXT" (VSwapMgr). Nothing is read or written past the
// byte count: a layout that does not fit stops there and sets the swap error flag.

#include "platform/base/VTypes.h"

#include <cstdint>

// inToNative: big-endian bytes to the machine's order (counts read after their swap), else
// back (counts read before). True when the type's layout is known and was converted (or needs
// nothing); false for a layout not known here, the bytes then left as they were.
bool SwapResourceData(bool inToNative, ulmo::uLONG inType, ulmo::sLONG inSize, void* ioData);
