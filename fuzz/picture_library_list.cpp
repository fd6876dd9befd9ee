// The picture library's "PIC#" list from a structure: an old binary list converts or is refused
// without reading past it, and what converts reads back as a bag of as many items as the old
// count said.
#include "pictures/library/VPictureLibrary.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	std::vector<ulmo::uBYTE> list(data, data + size);
	if (!ConvertOldPictureList(list)) {
		if (list != std::vector<ulmo::uBYTE>(data, data + size))
			__builtin_trap();
		return 0;
	}
	const int16_t count = int16_t((data[0] << 8) | data[1]);
	ulmo::VValueBag bag;
	ulmo::VConstPtrStream stream(list.data(), ulmo::VSize(list.size()));
	if (stream.OpenReading() != ulmo::VE_OK || bag.ReadFromStream(&stream) != ulmo::VE_OK || bag.GetElementsCount("item") != count)
		__builtin_trap();
	(void)stream.CloseReading();
	return 0;
}
