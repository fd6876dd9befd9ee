#pragma once

// The compression container of BLOB handles: a 12-byte header (magic "JiVa", the method tag,
// the uncompressed size) and chunks of at most 32,000 uncompressed bytes, each compressed on
// its own or stored when it does not shrink by its 16-byte header. Integers are big-endian.

#include "runtime/memory/MemHandles.h"

#include <cstdint>

constexpr int32_t kContainerMethodAR = 1; // tag "LZSS"
constexpr int32_t kContainerMethodLZ3A = 2; // tag "LZ3a"
constexpr int32_t kContainerChunkSize = 32000;
constexpr int32_t kContainerHeaderSize = 12;
constexpr int32_t kContainerChunkHeaderSize = 16;
// Handles shorter than this are never taken for a container.
constexpr int32_t kContainerMinimumSize = 29;
constexpr int32_t kContainerMinimumInput = 255;

// Results of the container operations.
constexpr int32_t kContainerNotContainer = -1;
constexpr int32_t kContainerUnknownMethod = -2;
constexpr int32_t kContainerDamagedChunk = -3;
constexpr int32_t kContainerWrongExpansion = -4;
constexpr int32_t kContainerTooSmall = -5;
constexpr int32_t kContainerAlreadyCompressed = -6;
constexpr int32_t kContainerNoMemory = -108;

// XOR of the big-endian 32-bit groups, the sum rotated left by 1 after each, then the same for
// each remaining byte.
uint32_t ComputeRotatingChecksum(const uint8_t* inBytes, int32_t inLength);

// Compresses the handle in place: the new size, 0 for no handle, or a negative result above
// (a memory error leaves the handle as it was).
int32_t CompressBlob(int32_t inMethod, MemHandle ioHandle);
// One chunk of CompressBlob: the inLength bytes at ioRead (ioLeft of them not yet read, this
// chunk's included) go to ioWrite as a header and their compressed form through inWork (64,000
// bytes), or stored plain when that does not save the header's 16 bytes. Both positions and
// the count advance. When fewer than 16 bytes separate the positions, a stored chunk first
// moves every byte not yet read up behind its header: ioBytes then holds ioWrite + 16 + ioLeft.
void CompressBlobChunk(int32_t inMethod, uint8_t* ioBytes, int32_t& ioRead, int32_t& ioWrite, uint8_t* inWork, int32_t inLength, int32_t& ioLeft);
// Expands a container in place: the uncompressed size, 0 for no handle, or a negative result.
// A damaged container is refused before anything is sized from its header where that can be
// seen; after a failure the handle's bytes are undefined.
int32_t ExpandBlob(MemHandle ioHandle);
// Method 1 or 2 for a container (with its uncompressed size), else 0 and the handle's size.
void GetBlobCompressionProperties(MemHandle inHandle, int32_t& outMethod, int32_t& outCurrentSize, int32_t& outExpandedSize);
