#pragma once

// The byte order of the resources whose layouts are records of their own: the style lists,
// the project method lists, the menus and syntax tables of the typed resources, the stored
// forms. Each converts in place within the resource's size, counts read in the processor's
// order, and answers whether the layout was known.

#include "platform/emulation/MacResourceFork.h"

#include <cstddef>

// 'Stl#', 'Stlx': a record count and size, then records of 238 bytes (name, id, three font
// specs) or 376 bytes (name, id, spec count, five font specs); the specs are bytes.
bool SwapStyleSheetResource(bool inToNative, size_t inSize, void* ioData);

// 'TPQz': the current list (SwapMethodListResource) or the older one (44-byte entries: a name
// and six words).
bool SwapTPQzResource(bool inToNative, size_t inSize, void* ioData);
// The current method list: the marker -1 and a reserved word, a 32-bit count, then the whole
// 76-byte entries the count names (code id, owner, access and the attribute word of each).
void SwapMethodListResource(void* ioData, size_t inSize, bool inToNative);

// The typed resources known here: the older menus ('MENQ': an item count, the title, 86-byte
// items) and the syntax tables ('SYNT'). False, the bytes untouched, for the others.
bool SwapTypedResource(bool inToNative, ResType inType, size_t inSize, void* ioData);

// 'FOQz': a form in the chunked layout reads its own byte order and needs nothing; the older
// object lists are not known here (false).
bool SwapFOQzResource(bool inToNative, size_t inSize, void* ioData);
