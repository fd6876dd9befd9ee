// Older packed users and groups from untrusted bytes (an older users-and-groups file, the Mac
// order): the byte-order conversion both ways and the reader into either provider never read
// or write past the block, what is read saves in a form that reads back, and a file that does
// not convert whole is never imported.
#include "security/VSecurityConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	std::vector<uBYTE> block(inData, inData + inSize);
	const bool converts = SwapOldSecurityData(true, block.size(), block.data());
	std::vector<uBYTE> back(block);
	(void)SwapOldSecurityData(false, back.size(), back.data());
	for (sLONG kind : { 0, 1 }) {
		VRefPtr<VSecurityProvider> provider0(new VSecurityProvider(0, nullptr), false);
		VRefPtr<VSecurityProvider> provider1(new VSecurityProvider(1, nullptr), false);
		if (!ReadOldSecurityData(kind, block, provider0.Get(), provider1.Get()))
			continue;
		for (VSecurityProvider* provider : { provider0.Get(), provider1.Get() }) {
			std::vector<uBYTE> bytes;
			if (!provider->WriteToBytes(bytes) || !ReadBagBytes(bytes.data(), bytes.size()))
				__builtin_trap(); // what is read saves and reads back
		}
	}
	VRefPtr<VSecurityManager> manager(new VSecurityManager(nullptr), false);
	manager->SetRefusalWait([](sLONG8) {});
	(void)manager->InitEmpty();
	const bool bagStream = inSize >= 4 && std::memcmp(inData, "GABV", 4) == 0;
	if (manager->ImportUsersAndGroups(inData, inSize) && !bagStream && !converts)
		__builtin_trap();
	return 0;
}
