// Lists read from bags in their stream form (the payload of list BLOBs and of choice-list
// resources): both bag descriptions. Never a crash; what reads writes a bag that reads back.
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValueBag.h"
#include "widgets/hierlist/VTree.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	VConstPtrStream stream(data, size);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (stream.OpenReading() != VE_OK)
		return 0;
	VError err = bag->ReadFromStream(&stream);
	(void)stream.CloseReading();
	if (err != VE_OK)
		return 0;
	VRefPtr<VTree> legacy(new VTree, false);
	if (legacy->ReadFromLegacyBag(*bag)) {
		VValueBag written;
		legacy->WriteToLegacyBag(written, nullptr);
		VRefPtr<VTree> again(new VTree, false);
		if (!again->ReadFromLegacyBag(written) || again->GetCount() != legacy->GetCount())
			__builtin_trap();
	}
	VRefPtr<VTree> plain(VTree::ReadFromBag(nullptr, *bag), false);
	if (plain) {
		VValueBag written;
		plain->WriteToBag(written);
		VRefPtr<VTree> again(VTree::ReadFromBag(nullptr, written), false);
		if (!again || again->GetCount() != plain->GetCount())
			__builtin_trap();
	}
	return 0;
}
