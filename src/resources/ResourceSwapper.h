#pragma once

// The byte order of the program's resources by type: the swap procedure of the pseudo-resource
// containers. Coded layouts, tables of numbers, the types that hold bytes only, and the types
// whose layout is a template of "ByteSwap.TXT" (VSwapMgr). Nothing is read or written past the
// byte count: a layout that does not fit stops there and sets the swap error flag.

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>

// inToNative: big-endian bytes to the machine's order (counts read after their swap), else
// back (counts read before). True when the type's layout is known and was converted (or needs
// nothing); false for a layout not known here, the bytes then left as they were.
bool SwapResourceData(bool inToNative, ulmo::uLONG inType, ulmo::sLONG inSize, void* ioData);

// The layouts other areas own (the forms' form lists, 'TFQz'), registered by type when the
// library loads and used before the ones above; a type registered again takes the new one.
// The procedure swaps in place within the size, counts read in native order.
using ResourceLayoutProc = void (*)(ulmo::uBYTE* ioData, size_t inSize, bool inToNative);
void RegisterResourceLayout(ulmo::uLONG inType, ResourceLayoutProc inProc);

// 'CCQz', 'ccqz': tokenized method code. The 10-byte header's five words (the last the line
// count), then each line: its length, its buffer header and its tokens (counts read in native
// order). False, the bytes as they were and the swap error flag set, when the code is cut short
// or malformed: half-swapped code is never handed to its reader.
bool SwapMethodCode(bool inToNative, size_t inSize, void* ioData);
