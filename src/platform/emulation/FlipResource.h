#pragma once

// The byte order of the fields of the program's Mac-format resources, by resource type:
// which parts of a resource are 16-bit values, which 32-bit, which counts of records. Every
// conversion stays within the resource's size: a range or a count reaching past it stops at
// its last whole value.

#include "platform/emulation/MacResourceFork.h"

#include <cstddef>

// Converts the resource's values in place: inToNative from the file's big-endian order to the
// processor's (counts read after their own conversion), else back (counts read before). True
// when the type's layout is known here, converted or needing nothing (the style lists, method
// lists, older menus and syntax tables, the chunked forms and the older toolkit's resources
// by their own swappers); false for the layouts of other layers (method code, masks, the older
// forms' object lists, typed resources of no known layout), whose bytes are left as they are.
bool FlipResource(bool inToNative, ResType inType, size_t inSize, void* ioData);
