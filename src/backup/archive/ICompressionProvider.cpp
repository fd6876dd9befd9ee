/*
 * Adapts the two codecs to one convention: their negative error codes become 0, so a caller tests
 * a single value for failure.
 */
#include "backup/archive/ICompressionProvider.h"

#include "backup/archive/ARCodec.h"
#include "backup/archive/LZ3ACodec.h"

int32_t VARCompressor::Compress(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput)
{
	if (inLength <= 0)
		return 0;
	int32_t length = CompressAR(inInput, outOutput, inLength, CompressionOutputRoom(inLength));
	return length < 0 ? 0 : length;
}

int32_t VARCompressor::Expand(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput, int32_t inOutLength)
{
	if (inLength < 0 || inOutLength <= 0)
		return 0;
	int32_t produced = ExpandAR(inInput, outOutput, inOutLength, inLength);
	return produced < 0 ? 0 : produced;
}

int32_t VLZ3ACompressor::Compress(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput)
{
	if (inLength <= 0)
		return 0;
	// The codec asks for inLength + 40 bytes, which CompressionOutputRoom covers: 100 bytes of
	// input need 140 and have 264.
	int32_t length = CompressLZ3A(inInput, outOutput, inLength);
	// Flag byte 1: the input follows unchanged.
	return length < kLZ3AHeaderSize || outOutput[0] != 0 ? 0 : length;
}

int32_t VLZ3ACompressor::Expand(const uint8_t* inInput, int32_t inLength, uint8_t* outOutput, int32_t inOutLength)
{
	if (inLength < kLZ3AHeaderSize || inOutLength < 0)
		return 0;
	// Here inOutLength is only a ceiling: the items end with the input, so fewer bytes may come
	// back.
	int32_t produced = ExpandLZ3A(inInput, outOutput, inOutLength, inLength);
	return produced < 0 ? 0 : produced;
}
