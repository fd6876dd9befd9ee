#pragma once

// The LZ3A codec: byte-oriented LZ77 whose copies name a slot of a 4,096-entry hash table
// that compressor and expander keep in step (LZRW3-A), behind a 4-byte flag header whose
// first byte is 0 for items and 1 for the input stored unchanged.

#include <cstdint>

constexpr int32_t kLZ3ANoMemory = -108;
constexpr int32_t kLZ3ADamaged = -3;
// Bytes the output area needs beyond the input length.
constexpr int32_t kLZ3AOutputMargin = 40;
constexpr int32_t kLZ3AHeaderSize = 4;

// The output length, header included; the output area holds inLength + kLZ3AOutputMargin
// bytes. Input that does not shrink is stored unchanged (inLength + 4 bytes).
int32_t CompressLZ3A(const uint8_t* inInput, uint8_t* outOutput, int32_t inLength);
// The number of bytes produced, or kLZ3ADamaged when the items would write past
// inOutCapacity bytes or end inside an item.
int32_t ExpandLZ3A(const uint8_t* inInput, uint8_t* outOutput, int32_t inOutCapacity, int32_t inLength);
