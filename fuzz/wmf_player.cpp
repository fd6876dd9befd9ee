// Windows metafile bytes from outside (SetWinMetaFileBits): refused unless every record lies
// within the data up to the end record; records whose counts run past them end the playback.
#include "platform/win/gdi/Metafile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 18))
		return 0;
	const METAFILEPICT picture { MM_ANISOTROPIC, 1000, 1000, nullptr };
	HENHMETAFILE metafile = SetWinMetaFileBits(UINT(size), data, nullptr, size % 2 ? &picture : nullptr);
	DeleteEnhMetaFile(metafile);
	return 0;
}
