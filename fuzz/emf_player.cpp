// Enhanced metafile bytes from outside: refused unless whole, played only as far as their
// records hold, never past a record, a count or a bitmap's bits; and converted to a Windows
// metafile, which plays back again.
#include "platform/win/gdi/Metafile.h"

#include "platform/paint/VImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 18))
		return 0;
	HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(size), data);
	if (!metafile)
		return 0;
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(64, 64, ulmo::kWhiteColor);
	{
		ulmo::VImageGraphicContext context(*image);
		PlayEnhMetaFileOnContext(data, size, context, ulmo::VRect { 0, 0, 64, 64 });
	}
	std::vector<uint8_t> wmf(GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, nullptr));
	if (!wmf.empty() && GetWinMetaFileBits(metafile, UINT(wmf.size()), wmf.data(), MM_ANISOTROPIC, nullptr)) {
		HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, nullptr);
		DeleteEnhMetaFile(back);
	}
	DeleteEnhMetaFile(metafile);
	return 0;
}
