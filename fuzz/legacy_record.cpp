// Legacy records over untrusted bytes: the first byte says whether they are big-endian (then
// swapped first), the rest is the record. Swapping never writes past the record, decoding never
// reads past it, and every field can be asked for in every kind.
#include "database/legacy/LegacyQzRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 16))
		return 0;
	const bool big = data[0] & 1;
	const size_t length = size - 1;
	constexpr size_t kGuard = 16;
	std::vector<uint8_t> bytes(length + kGuard, 0xA5);
	std::memcpy(bytes.data(), data + 1, length);
	if (SwapLegacyRecordData(bytes.data(), length, !big) > length)
		std::abort();
	for (size_t i = length; i < bytes.size(); ++i)
		if (bytes[i] != 0xA5)
			std::abort();
	LegacyQzRecord record(1, 1, 0, false);
	size_t position = 0;
	(void)record.Read(bytes.data(), length, position, nullptr, big);
	static const uint8_t kKinds[] = { kLegacyAlpha, kLegacyReal, kLegacyText, kLegacyPicture, kLegacyDate, kLegacyBoolean, kLegacySubtable, kLegacyInteger, kLegacyLong, kLegacyTime, kLegacyLong8, kLegacyBlob };
	for (ulmo::sLONG f = 0; f <= record.CountFields() + 1; ++f) {
		for (uint8_t kind : kKinds)
			(void)record.GetFieldValue(kind, f);
		for (const LegacyQzRecord& sub : record.GetSubrecords(f))
			(void)sub.GetFieldValue(kLegacyAlpha, 1);
	}
	return 0;
}
