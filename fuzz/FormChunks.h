#pragma once

// Untrusted bytes as the chunks of a FORM of the given type: the first byte picks the byte
// order of the FORM around the rest. Each chunk is handed to the reader, which must answer
// 0 or a stream error and stay inside its chunk.

#include "printing/iff/IFFChunkStream.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class Reader>
void ReadFormChunks(const uint8_t* data, size_t size, int32_t inFormType, Reader&& inRead)
{
	if (size == 0 || size > (1 << 16))
		return;
	ulmo::StErrorContextInstaller errors(false);
	bool big = data[0] & 1;
	uint32_t body = uint32_t(size - 1 + 4);
	uint8_t header[12];
	const uint32_t words[3] = { uint32_t(kIFF_FORM), body, uint32_t(inFormType) };
	for (int w = 0; w < 3; ++w)
		for (int i = 0; i < 4; ++i)
			header[w * 4 + i] = big ? uint8_t(words[w] >> (8 * (3 - i))) : uint8_t(words[w] >> (8 * i));
	MemHandle h = NewMemHandle(int32_t(12 + size - 1));
	if (!h)
		return;
	std::memcpy(*h, header, 12);
	std::memcpy(*h + 12, data + 1, size - 1);
	IFFContext root, group;
	if (IFFOpenHandleRoot(h, 0, false, root) == 0 && IFFNextChunk(root) == kIFF_FORM && IFFOpenReadGroup(root, group) == 0) {
		for (int32_t id = IFFNextChunk(group); id > 0; id = IFFNextChunk(group)) {
			int32_t left = IFFChunkBytesLeft(group);
			int32_t err = inRead(id, group);
			if (err > 0 || err < kIFFBadIFF)
				__builtin_trap(); // not an answer of the stream
			if (IFFChunkBytesLeft(group) < 0 || IFFChunkBytesLeft(group) > left)
				__builtin_trap(); // a reader went past its chunk
		}
		IFFCloseReadGroup(group);
	}
	(void)IFFCloseRoot(root);
	DisposeMemHandle(h);
}
