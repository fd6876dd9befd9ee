// Colour icon ('cicn') data over untrusted bytes: its parts are read only where the data holds
// them, bitmaps are made of what fits, and drawing the icon stays inside the painter's image.
#include "oldtoolkit/graphics/VPainter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	oldulmo::VHandle handle = oldulmo::gMemoryMgr.NewHandleFromBytes(data, int32_t(size));
	if (!handle)
		return 0;
	oldulmo::VIcon icon(handle);
	// Sizes past what the painter draws are clipped, not refused.
	icon.SetSize(std::min(icon.width, 64), std::min(icon.height, 64));
	oldulmo::VOffscreenPainter painter(32, 32, 32);
	painter.DrawIcon(icon, int32_t(size % 4));
	if (icon.HasBitmaps() && !oldulmo::VIconLayout::Of(data, int32_t(size)))
		std::abort();
	return 0;
}
