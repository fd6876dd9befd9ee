// Parameter lists and results read from untrusted streams: never a crash, and a list that
// reads back writes again.
#include "values/VLanguageParameterList.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	VConstPtrStream in(data + 1, size - 1);
	in.SetNeedSwap((data[0] & 1) != 0);
	if (in.OpenReading() != VE_OK)
		return 0;
	VLanguageParameterList list(2, (data[0] & 2) ? lkLongInteger : lkUndefined);
	// Only crashes and leaks matter here: whatever was read, even in part, is written back.
	if (data[0] & 4)
		(void)list.ReadResultFromStream(in);
	else
		(void)list.ReadFromStream(in);
	(void)in.CloseReading();
	VPtrStream out;
	out.SetNeedSwap((data[0] & 1) != 0);
	(void)out.OpenWriting();
	(void)list.WriteToStream(out);
	(void)out.CloseWriting();
	return 0;
}
