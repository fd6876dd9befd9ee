#pragma once

// The compression providers of the compression streams: the AR codec (compact) and the LZ3A
// codec (fast) behind one interface that answers 0 when the input was not made smaller.

#include <cstdint>

class ICompressionProvider {
public:
	virtual ~ICompressionProvider() = default;
	// The output length, 0 when the input was not compressed; nothing past
	// CompressionOutputRoom(inLength) bytes of outOutput is written. The caller stores the
	// input plain when the answer is 0 or not below inLength.
	virtual int32_t Compress(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput) = 0;
	// Produces at most inOutLength bytes and answers how many; 0 when the input is damaged or
	// memory ran out.
	virtual int32_t Expand(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput, int32_t inOutLength) = 0;
};

// The room Compress needs for inLength bytes of input, for either provider.
constexpr int32_t CompressionOutputRoom(int32_t inLength)
{
	return 2 * inLength + 64;
}

class VARCompressor : public ICompressionProvider {
public:
	// The codec's output length, 0 for no input or when memory ran out.
	int32_t Compress(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput) override;
	// Asks the codec for exactly inOutLength bytes: the bit stream has no end of its own.
	int32_t Expand(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput, int32_t inOutLength) override;
};

class VLZ3ACompressor : public ICompressionProvider {
public:
	// The codec's output with its 4 flag bytes, 0 when it chose to store the input unchanged.
	int32_t Compress(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput) override;
	int32_t Expand(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput, int32_t inOutLength) override;
};
