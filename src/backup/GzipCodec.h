#pragma once

// Gzip data over zlib (window bits 31): the compression component of the BLOB commands.

#include "runtime/memory/MemHandles.h"

#include <cstdint>

constexpr int32_t kGzipModeBest = 25;
constexpr int32_t kGzipModeFastest = 17;

constexpr int32_t kGzipUnknownMode = -1;
constexpr int32_t kGzipDamaged = -2;
constexpr int32_t kGzipTooLarge = -3;
constexpr int32_t kGzipNoMemory = -108;

// A new handle with the gzip data of the bytes (mode 25 best, 17 fastest); 0 or an error.
int32_t GzipCompress(const void* inBytes, int64_t inSize, int32_t inMode, MemHandle& outHandle);
// A new handle with the expanded bytes of one or more gzip members. The output grows as the
// data asks, never from the trailer's size, and stops at inLimit bytes with kGzipTooLarge.
int32_t GzipExpand(const void* inBytes, int64_t inSize, int64_t inLimit, MemHandle& outHandle);
