// Stored regions ('Wrgn' and region data) over untrusted bytes: a region is made only from data
// whose counts fit its size, and what it makes stores and reads back as the same area.
#include "oldtoolkit/graphics/VRegionShape.h"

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
	oldulmo::VRegion region(oldulmo::VRect(1, 2, 3, 4));
	region.FromHandle(handle);
	oldulmo::gMemoryMgr.DisposeHandle(handle);
	oldulmo::VHandle stored = region.ToHandle();
	oldulmo::VRegion back;
	back.FromHandle(stored);
	oldulmo::gMemoryMgr.DisposeHandle(stored);
	if (!EqualRgn(back.hrgn, region.hrgn) || back.width != region.width || back.height != region.height)
		std::abort();
	return 0;
}
