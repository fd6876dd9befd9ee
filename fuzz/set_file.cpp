// The reader of set files over untrusted bytes: the header, the older bit format and the
// engine's content never crash, read out of bounds or size a buffer from a count alone.
#include "database/access/SetFiles.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/engine/CDBQzSet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	ulmo::StErrorContextInstaller quiet(false);
	ulmo::VRefPtr<CDBQzSet> set(new CDBQzSet(nullptr), false);
	ulmo::VConstPtrStream stream(data, size);
	if (stream.OpenReading() != ulmo::VE_OK)
		return 0;
	ulmo::sLONG current = -1;
	if (ReadSetFileContent(stream, *set, &current) == 0) {
		// What was read is a set: its members lie under its capacity.
		ulmo::sLONG last = -1;
		for (ulmo::sLONG n = set->FindNextOn(0); n >= 0; n = set->FindNextOn(n + 1))
			last = n;
		if (last >= set->GetCapacity())
			__builtin_trap();
	}
	(void)stream.CloseReading();
	return 0;
}
