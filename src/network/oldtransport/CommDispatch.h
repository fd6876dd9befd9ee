#pragma once

// The older transport's one entry point: every operation is a CommPB whose selector names it.
// Nothing blocks: a pending block (result 1) is completed by a later Idle, and the caller
// yields until its result is no longer positive. One call at a time.
//
// A raw line read (AltRead with length 0) may deliver up to kSockReceiveBufferSize bytes: its
// buffer must hold that many.

#include "network/oldtransport/CommPB.h"

#include <cstdint>

namespace oldtransport {

enum CommSelector : int32_t {
	kCommInit = 0,
	kCommIdle = 1,
	kCommShutdown = 2,
	kCommStartServer = 3,
	kCommStopServer = 4,
	kCommAccept = 5,
	kCommAddress = 6,
	kCommOpen = 7,
	kCommClose = 8,
	kCommRead = 9,
	kCommWrite = 10,
	kCommSetParam = 11,
	kCommGetParam = 12,
	kCommAltAccept = 13,
	kCommAltPoll = 14,
	kCommAltClose = 15,
	kCommAltRead = 16,
	kCommAltWrite = 17,
	kCommAltListen = 18,
	kCommAltStopListen = 19,
	kCommWriteSmall = 20,
	kCommAltIsSecure = 21,
	kCommLocalAddresses = 22,
	kCommBrowseOpen = 24,
	kCommBrowseClose = 25,
	kCommBrowseSend = 26,
	kCommBrowseRead = 27,
	kCommUnsupported = 28,
	kCommSetDrop = 29,
	kCommAltConnect = 30,
	kCommAltSecure = 31,
	kCommAbort = 32,
	kCommSetEventCallback = 33,
	kCommGetEventCallback = 34,
	kCommAltCheck = 35,
	kCommSetDiagnosticHandler = 36,
	kCommGetDiagnosticHandler = 37,
	kCommRelease = 38,
	kCommAltRelease = 39,
	kCommConvertText = 40,
};

int32_t CommDispatch(CommPB& ioPB);

} // namespace oldtransport
