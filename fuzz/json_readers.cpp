// JSON text and the binary JSON form read from untrusted bytes: never a crash, and what
// either reader accepts survives a write and a second read.
#include "StreamRoundTrip.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"
#include "platform/base/VPtrStream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

namespace {

void WriteAndReadBack(const VJSONValue& inValue)
{
	VString text;
	if (VJSONWriter().StringifyValue(inValue, text) == VE_OK) {
		VJSONValue again;
		if (VJSONImporter::ParseString(text, again) != VE_OK)
			__builtin_trap(); // what was written must read back
	}
	CheckStreamRoundTrip([&](VStream& out) { return VJSONBinaryWriter::WriteToStream(inValue, &out); },
		[](VStream& in) {
			VJSONValue again;
			return VJSONBinaryImporter::ReadFromStream(&in, again);
		});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 20))
		return 0;
	// Each input's errors are dropped with it, or the task's error stack grows without end.
	StErrorContextInstaller errors(false);
	// First byte picks the reader, so one corpus serves both.
	std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
	VJSONValue value;
	VError err;
	if (data[0] & 1) {
		err = VJSONImporter::ParseUTF8(bytes, value);
	} else {
		VConstPtrStream stream(bytes.data(), bytes.size());
		err = stream.OpenReading();
		if (err == VE_OK) {
			err = VJSONBinaryImporter::ReadFromStream(&stream, value);
			(void)stream.CloseReading(); // a read-only stream over memory has nothing to flush
		}
	}
	if (err == VE_OK)
		WriteAndReadBack(value);
	return 0;
}
