// The readers of compressed BLOBs and of variable images over untrusted bytes: the container
// reader, the two expanders and the image reader never crash, read out of bounds or size an
// output from a header alone.
#include "backup/archive/ARCodec.h"
#include "backup/BlobContainer.h"
#include "backup/archive/LZ3ACodec.h"
#include "values/LanguageValueStream.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 3 || size > (1 << 20))
		return 0;
	// The first byte picks the reader, the next two a wanted length for the expanders.
	const uint8_t reader = data[0] % 4;
	const int32_t wanted = int32_t((data[1] << 8) | data[2]) * 2;
	const uint8_t* bytes = data + 3;
	const int32_t length = int32_t(size - 3);
	switch (reader) {
		case 0: {
			MemHandle h = NewMemHandle(length);
			if (!h)
				return 0;
			if (length > 0)
				std::memcpy(*h, bytes, size_t(length));
			(void)ExpandBlob(h);
			DisposeMemHandle(h);
			break;
		}
		case 1: {
			std::vector<uint8_t> out(static_cast<size_t>(wanted));
			(void)ExpandAR(bytes, out.data(), wanted, length);
			break;
		}
		case 2: {
			std::vector<uint8_t> out(static_cast<size_t>(wanted));
			(void)ExpandLZ3A(bytes, out.data(), wanted, length);
			break;
		}
		default: {
			ulmo::StErrorContextInstaller errors(false);
			ulmo::VConstPtrStream stream(bytes, ulmo::VSize(length));
			if (stream.OpenReading() != ulmo::VE_OK)
				return 0;
			uint32_t tag = uint32_t(stream.GetLong());
			stream.SetNeedSwap(tag == 0x52564C42);
			StLanguageValue value;
			if (ReadLanguageValueFromStream(stream, value.Get(), nullptr) != ulmo::VE_OK)
				value.Get().fKind = lkUndefined;
			(void)stream.CloseReading();
			break;
		}
	}
	return 0;
}
