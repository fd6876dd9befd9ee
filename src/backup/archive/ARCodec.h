#pragma once

// The AR codec: LZ77 over an 8,192-byte window with static Huffman codes sent in blocks, the
// bit stream of the LHA archiver's -lh5- method. The output has no header, no end marker and
// no checksum: the caller keeps the uncompressed length and asks the expander for exactly
// that many bytes.

#include <cstdint>

constexpr int32_t kARNoMemory = -108;
// The output area was too small (compressing) or the bit stream is not a valid one (expanding).
constexpr int32_t kAROverflow = -1;
constexpr int32_t kARDamaged = -3;

// The output length, kAROverflow when more than inOutCapacity bytes would be needed, or
// kARNoMemory. Twice the input length is always enough.
int32_t CompressAR(const uint8_t* inInput, uint8_t* outOutput, int32_t inLength, int32_t inOutCapacity);
// Produces exactly inWanted bytes (answered), kARDamaged for codes no encoder makes or copies
// from before the start, kARNoMemory. Bits past the end of the input read as zeros.
int32_t ExpandAR(const uint8_t* inInput, uint8_t* outOutput, int32_t inWanted, int32_t inLength);
