// Untrusted bytes read as a kvq styled document: never a crash, a leak or a hang; a document
// read is written again the same way it reads back.
#include "platform/scribe/VDocText.h"
#include "platform/base/VErrorContext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 65536)
		return 0;
	ulmo::StErrorContextInstaller errors(false);
	VDocText document;
	if (!document.ReadKvq(std::string_view(reinterpret_cast<const char*>(data), size)))
		return 0;
	const std::string written = document.WriteKvq();
	VDocText again;
	if (!again.ReadKvq(written) || again.WriteKvq() != written)
		__builtin_trap();
	return 0;
}
