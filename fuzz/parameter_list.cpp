// Parameter lists and results read from untrusted streams: never a crash, and a list that
// reads back writes again.
#include "language/values/VLanguageParameterList.h"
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
	if (data[0] & 4)
		list.ReadResultFromStream(in);
	else
		list.ReadFromStream(in);
	in.CloseReading();
	VPtrStream out;
	out.SetNeedSwap((data[0] & 1) != 0);
	out.OpenWriting();
	list.WriteToStream(out);
	out.CloseWriting();
	return 0;
}
