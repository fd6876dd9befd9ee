#pragma once

// QZ_ADDRESS_SANITIZER is 1 in a build under AddressSanitizer (GCC tells it by a macro, Clang
// by a feature), else 0.
#if defined(__SANITIZE_ADDRESS__)
#define QZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QZ_ADDRESS_SANITIZER
#define QZ_ADDRESS_SANITIZER 0
#endif
