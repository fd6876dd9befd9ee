#pragma once

// How much the strings' shared buffers have asked for, for tests of how texts grow.

#include <cstdint>

namespace ulmo {

// The code units of every buffer allocated so far (their capacities), all threads together.
uint64_t GetStringBufferUnitsAllocated();
// The freed buffers the live threads keep for their next small texts (none under
// AddressSanitizer, where every buffer goes back to free).
uint64_t GetStringBuffersKept();

} // namespace ulmo
