// Stored-form chunks from untrusted bytes, in either byte order: the drawing and font chunk
// readers never crash, never read past their chunk and allocate nothing from a length read.
#include "FormChunks.h"
#include "forms/layout/LayoutSpecChunks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	LayoutSpecReader reader;
	ReadFormChunks(data, size, MakeIFFID("LAYO"), [&](int32_t id, IFFContext& group) {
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
		return 0;
	});
	return 0;
}
