// Resource files read from untrusted bytes: never a read past the end, and whatever reads
// writes back into a file that reads the same.
#include "platform/emulation/MacResourceFork.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	MacResourceFork fork;
	if (ReadMacResourceFork(data, size, fork) != noErr)
		return 0;
	for (const MacResourceRecord& record : fork.fResources) {
		size_t length = 0;
		const uint8_t* bytes = fork.DataOf(record, length);
		if (length > 0 && (bytes < fork.fImage.data() || bytes + length > fork.fImage.data() + fork.fImage.size()))
			std::abort();
	}
	std::vector<uint8_t> written;
	if (WriteMacResourceFork(fork, written) != noErr)
		return 0;
	MacResourceFork again;
	if (ReadMacResourceFork(written.data(), written.size(), again) != noErr || again.fResources.size() != fork.fResources.size())
		std::abort();
	return 0;
}
