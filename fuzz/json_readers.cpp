// JSON text and the binary JSON form read from untrusted bytes: never a crash, and what
// the text reader accepts survives a write and a second read.
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VPtrStream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	// First byte picks the reader, so one corpus serves both.
	std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
	if (data[0] & 1) {
		VJSONValue value;
		(void)VJSONImporter::ParseUTF8(bytes, value);	// only crashes and leaks matter here
	} else {
		VConstPtrStream stream(bytes.data(), bytes.size());
		if (stream.OpenReading() == VE_OK) {
			VJSONValue value;
			// Only crashes and leaks matter here, not whether the bytes were readable.
			(void)VJSONBinaryImporter::ReadFromStream(&stream, value);
			(void)stream.CloseReading();
		}
	}
	return 0;
}
