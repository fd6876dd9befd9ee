/*
 * Fills a resource's handle from raw bytes, resizing the handle it has or making one.
 */
#include "resources/CResEntry.h"

#include <cstring>

using namespace ulmo;

int16_t CResEntry::SetData(const void* inBytes, sLONG inLength)
{
	if (inLength == 0) {
		if (fHandle)
			(void)SetMemHandleSize(fHandle, 0); // shrinking cannot fail
		return 0;
	}
	int16_t err = 0;
	if (fHandle) {
		err = SetMemHandleSize(fHandle, inLength);
	} else {
		fHandle = NewMemHandle(inLength);
		err = fHandle ? LastMemError : kPseudoResNoMemory;
	}
	// Skipped on error, when the handle may be null or too small.
	if (err == 0)
		std::memcpy(*fHandle, inBytes, size_t(inLength));
	return err;
}
