#pragma once

#include "platform/base/Sanitizers.h"

// QZ_FORCE_INLINE marks a hot kernel to be inlined at every call, in declarations and on
// lambdas alike. Under the sanitizers the compiler decides instead: forced inlining there
// doubles the compile of the interpreter, and an instrumented build is never measured.
#if QZ_ADDRESS_SANITIZER
#define QZ_FORCE_INLINE
#else
#define QZ_FORCE_INLINE __attribute__((always_inline))
#endif
