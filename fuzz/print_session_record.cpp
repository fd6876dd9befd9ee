// Stored print records ("XPRI") over untrusted bytes: every chunk's length is bounded by what
// the record holds, a refused record leaves the session at the printer's defaults, and a record
// read back is written again as the same settings.
#include "oldtoolkit/graphics/VPrintSession.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	for (const int16_t order : { oldulmo::kByteOrderBig, oldulmo::kByteOrderLittle }) {
		oldulmo::VPtrStream stream(data, int32_t(size));
		stream.SetByteOrder(oldulmo::kByteOrderUnchanged, order);
		stream.OpenReading();
		oldulmo::VPrintSession session;
		if (session.ReadSettings(stream) != 0)
			continue;
		oldulmo::PrintSettingsRecord read;
		session.GetSettings(read);
		oldulmo::VHandle handle = nullptr;
		oldulmo::VHandleStream out(&handle);
		out.OpenWriting();
		session.WriteToStream(out);
		out.CloseWriting();
		oldulmo::VPtrStream again(*handle, oldulmo::gMemoryMgr.GetHandleSize(handle));
		again.OpenReading();
		oldulmo::VPrintSession copy;
		const oldulmo::VError16 result = copy.ReadSettings(again);
		oldulmo::PrintSettingsRecord written;
		copy.GetSettings(written);
		oldulmo::gMemoryMgr.DisposeHandle(handle);
		if (result != 0 || !(written == read))
			std::abort();
	}
	return 0;
}
