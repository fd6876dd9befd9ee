// Byte-order marks from untrusted bytes: the set is replaced only for the Unicode sets, and
// the mark never reaches past the bytes.
#include "language/commands/BlobParameters.h"
#include "platform/base/VTextConverters.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	const ulmo::CharSet sets[] = { ulmo::VTC_UTF_8, ulmo::VTC_UTF_16, ulmo::VTC_UTF_16_BIGENDIAN, ulmo::VTC_UTF_16_SMALLENDIAN, ulmo::VTC_UTF_32, ulmo::VTC_MacOSAnsi };
	ulmo::CharSet set = sets[data[0] % (sizeof(sets) / sizeof(sets[0]))];
	const ulmo::CharSet given = set;
	const ulmo::VSize mark = DetectBOMCharSet(set, data + 1, size - 1);
	if (mark > size - 1 || (given == ulmo::VTC_MacOSAnsi && (mark != 0 || set != given)))
		__builtin_trap();
	return 0;
}
