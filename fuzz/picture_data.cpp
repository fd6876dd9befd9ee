// Picture data over untrusted bytes: the streamed form (a size and that many bytes, the size
// bounded by the stream) and the hexadecimal form; what is read writes back to the same bytes.
#include "oldtoolkit/graphics/VImageData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	const uint8_t* bytes = data + 1;
	const int32_t length = int32_t(size - 1);
	oldulmo::VPictData picture;
	oldulmo::VPtrStream in(bytes, length);
	in.SetByteOrder(oldulmo::kByteOrderUnchanged, data[0] & 1 ? oldulmo::kByteOrderBig : oldulmo::kByteOrderLittle);
	in.OpenReading();
	if (data[0] & 2) {
		picture.ReadHex(in, '}', data[0] & 4);
		if (picture.GetDataSize() > length / 2 + 10)
			std::abort();
		return 0;
	}
	if (picture.ReadFromStream(in) != 0)
		return 0;
	if (picture.GetDataSize() > length - 4)
		std::abort();
	oldulmo::VHandle out = nullptr;
	oldulmo::VHandleStream stream(&out);
	stream.SetByteOrder(oldulmo::kByteOrderUnchanged, data[0] & 1 ? oldulmo::kByteOrderBig : oldulmo::kByteOrderLittle);
	stream.OpenWriting();
	picture.WriteToStream(stream);
	stream.CloseWriting();
	const size_t written = size_t(oldulmo::gMemoryMgr.GetHandleSize(out));
	if (written > size_t(length) || std::memcmp(*out, bytes, written) != 0)
		std::abort();
	oldulmo::gMemoryMgr.DisposeHandle(out);
	int32_t width, height;
	picture.GetSize(width, height);
	(void)picture.HasQz05Comment();
	(void)picture.HasQuickTimeImage();
	return 0;
}
