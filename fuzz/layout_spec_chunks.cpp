// Stored-form chunks from untrusted bytes, in either byte order: the drawing and font chunk
// readers never crash, never read past their chunk and allocate nothing from a length read.
#include "forms/layout/LayoutSpecChunks.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 16))
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	// The first byte picks the byte order of the FORM around the bytes; the rest are chunks.
	bool big = data[0] & 1;
	uint32_t body = uint32_t(size - 1 + 4);
	uint8_t header[12];
	const uint32_t words[3] = { uint32_t(kIFF_FORM), body, uint32_t(MakeIFFID("LAYO")) };
	for (int w = 0; w < 3; ++w)
		for (int i = 0; i < 4; ++i)
			header[w * 4 + i] = big ? uint8_t(words[w] >> (8 * (3 - i))) : uint8_t(words[w] >> (8 * i));
	MemHandle h = NewMemHandle(int32_t(12 + size - 1));
	if (!h)
		return 0;
	std::memcpy(*h, header, 12);
	std::memcpy(*h + 12, data + 1, size - 1);
	IFFContext root, group;
	LayoutSpecReader reader;
	if (OpenIFFOnHandle(h, 0, false, root) == 0 && IFFNextChunk(root) == kIFF_FORM && OpenReadGroup(root, group) == 0) {
		for (int32_t id = IFFNextChunk(group); id > 0; id = IFFNextChunk(group)) {
			int32_t left = IFFChunkBytesLeft(group);
			if (id == kIFF_draw)
				(void)ReadDrawingSpecChunk(reader, group);
			else if (id == kIFF_font)
				(void)ReadFontSpecChunk(reader, group);
			else if (id == kIFF_DRAW)
				(void)ReadLegacyDrawingChunk(reader, group);
			else if (id == kIFF_FONT)
				(void)ReadLegacyFontChunk(reader, group, nullptr);
			else if (id == kIFF_FONTable)
				(void)reader.fFonts.Read(group);
			if (IFFChunkBytesLeft(group) < 0 || IFFChunkBytesLeft(group) > left)
				__builtin_trap(); // a reader went past its chunk
		}
		CloseReadGroup(group);
	}
	(void)CloseIFF(root);
	DisposeMemHandle(h);
	return 0;
}
