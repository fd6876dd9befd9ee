#pragma once

// What callers that run the array commands' work themselves need to know of their bodies.

#include "language/registry/CommandCallBlock.h"

#include <cstdint>

// Whether inBody is the array commands' own body of command inCommand (array_size,
// array_elements_insert, array_elements_delete, array_find, array_match_count): a context that runs
// another body for it (a table installed by a test, a command replaced) is not one whose calls
// may skip the body.
bool IsArrayCommandBody(int16_t inCommand, LanguageCommandProc inBody);
