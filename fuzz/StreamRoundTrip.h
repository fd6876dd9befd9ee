#pragma once

// A form written to a memory stream must read back: shared by the fuzz targets.

#include "platform/base/VPtrStream.h"

// Writes through inWrite(VStream&) and, when that succeeds, reads the bytes back through
// inRead(VStream&); a failure to read back stops the run as a finding.
template <typename Write, typename Read>
void CheckStreamRoundTrip(Write&& inWrite, Read&& inRead)
{
	ulmo::VPtrStream out;
	ulmo::VError written = out.OpenWriting();
	if (written == ulmo::VE_OK)
		written = inWrite(out);
	if (ulmo::VError closed = out.CloseWriting(); written == ulmo::VE_OK)
		written = closed;
	if (written != ulmo::VE_OK)
		return;
	ulmo::VConstPtrStream in(out.GetDataPtr(), out.GetDataSize());
	if (in.OpenReading() != ulmo::VE_OK || inRead(in) != ulmo::VE_OK)
		__builtin_trap();
	(void)in.CloseReading(); // a read-only stream over memory has nothing to flush
}
