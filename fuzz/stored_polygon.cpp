// The polygon's stored form ("POLY", a count, the vertices) over untrusted bytes in either byte
// order: no more vertices are read than the bytes hold, and a polygon read writes back to the
// bytes it was read from.
#include "oldtoolkit/base/VByteStream.h"
#include "oldtoolkit/graphics/VPolygon.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	const int16_t order = data[0] & 1 ? oldulmo::kByteOrderBig : oldulmo::kByteOrderLittle;
	oldulmo::VPtrStream in(data + 1, int32_t(size - 1));
	in.SetByteOrder(oldulmo::kByteOrderUnchanged, order);
	if (in.OpenReading() != 0)
		std::abort();
	oldulmo::VPolygon polygon;
	const oldulmo::VError16 error = polygon.ReadFromStream(in);
	if (polygon.count > int32_t((size - 1) / 8))
		std::abort();
	if (error != 0 || polygon.count == 0)
		return 0;
	oldulmo::VHandle handle = nullptr;
	oldulmo::VHandleStream out(&handle);
	out.SetByteOrder(oldulmo::kByteOrderUnchanged, order);
	if (out.OpenWriting() != 0 || polygon.WriteToStream(out) != 0 || out.CloseWriting() != 0)
		std::abort();
	const size_t written = size_t(oldulmo::gMemoryMgr.GetHandleSize(handle));
	if (written > size - 1 || std::memcmp(*handle, data + 1, written) != 0)
		std::abort();
	oldulmo::gMemoryMgr.DisposeHandle(handle);
	return 0;
}
