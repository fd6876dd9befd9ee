// Language expressions read from untrusted streams, in both byte orders: never a crash, an
// over-read or a reservation larger than the bytes left; what is read writes back and reads
// again.
#include "StreamRoundTrip.h"

#include "language/context/VDBLanguageExpression.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"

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
	DBQzLanguageExpression* expression = ReadLanguageExpression(in);
	(void)in.CloseReading();
	if (!expression)
		return 0;
	VString text;
	(void)expression->GetDescription(text);
	CheckStreamRoundTrip([&](VStream& ioStream) { return expression->WriteToStream(ioStream); },
		[](VStream& ioStream) {
			DBQzLanguageExpression* again = ReadLanguageExpression(ioStream);
			if (!again)
				return ioStream.GetLastError() != VE_OK ? ioStream.GetLastError() : VE_STREAM_BAD_DATA;
			again->Release();
			return VE_OK;
		});
	expression->Release();
	return 0;
}
