#pragma once

// The CUPS client library, opened at its first use: few runs print to a queue, and none
// other needs it mapped.

#include <cups/cups.h>

namespace ulmo::cups {

struct Library {
	decltype(&::cupsGetDests2) fGetDests2 = nullptr;
	decltype(&::cupsFreeDests) fFreeDests = nullptr;
	decltype(&::cupsGetDest) fGetDest = nullptr;
	decltype(&::cupsCopyDestInfo) fCopyDestInfo = nullptr;
	decltype(&::cupsFreeDestInfo) fFreeDestInfo = nullptr;
	decltype(&::cupsGetDestMediaCount) fGetDestMediaCount = nullptr;
	decltype(&::cupsGetDestMediaByIndex) fGetDestMediaByIndex = nullptr;
	decltype(&::cupsCreateDestJob) fCreateDestJob = nullptr;
	decltype(&::cupsStartDestDocument) fStartDestDocument = nullptr;
	decltype(&::cupsWriteRequestData) fWriteRequestData = nullptr;
	decltype(&::cupsFinishDestDocument) fFinishDestDocument = nullptr;
	decltype(&::cupsCancelDestJob) fCancelDestJob = nullptr;
	decltype(&::cupsAddOption) fAddOption = nullptr;
	decltype(&::cupsFreeOptions) fFreeOptions = nullptr;
	decltype(&::cupsLastErrorString) fLastErrorString = nullptr;
	decltype(&::cupsGetOption) fGetOption = nullptr;
	decltype(&::cupsSetServer) fSetServer = nullptr;
};

// Null when the library or one of its functions is missing. The calling thread's calls that
// follow go to the server CUPS_SERVER names now (else the local one).
const Library* GetLibrary();

} // namespace ulmo::cups
