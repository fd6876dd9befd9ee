// The users and groups' stored parts read from untrusted bytes: a 'PAQz' part as a provider
// and as an import. Never a crash or a hang (cyclic and self-member groups included), and what
// is saved after a verify and repair reads back.
#include "security/VSecurityManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize)
{
	VRefPtr<VSecurityManager> imported(new VSecurityManager(nullptr), false);
	imported->SetRefusalWait([](sLONG8) {});
	(void)imported->InitEmpty();
	(void)imported->ImportUsersAndGroups(inData, inSize);

	VRefPtr<VValueBag> bag = ReadBagBytes(inData, inSize);
	if (!bag)
		return 0;
	VRefPtr<VSecurityManager> manager(new VSecurityManager(nullptr), false);
	manager->SetRefusalWait([](sLONG8) {});
	(void)manager->InitEmpty();
	VRefPtr<VSecurityProvider> provider(new VSecurityProvider(0, bag.Get()), false);
	manager->SetProvider(provider.Get());
	std::vector<VSecurityID> groups, users;
	(void)manager->GetItemList(0, groups);
	(void)manager->GetUserList(0, users);
	for (const VSecurityID& group : groups)
		for (const VSecurityID& user : users)
			(void)manager->IsMemberOfGroup(group.fID, user.fID);
	(void)manager->VerifyAndRepair(false, nullptr);
	(void)manager->VerifyAndRepair(true, nullptr);
	std::vector<uBYTE> bytes;
	if (!provider->WriteToBytes(bytes) || !ReadBagBytes(bytes.data(), bytes.size()))
		__builtin_trap(); // what is saved must read back
	return 0;
}
