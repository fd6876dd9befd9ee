#pragma once

// What the set and named-selection operations send to a server for the names it keeps: the
// request codes and one way of sending. Shared by the sources of the two families only.

#include "platform/base/VString.h"

#include <cstdint>
#include <functional>

class VDBLanguageContext;
namespace ulmo {
class VStream;
}

enum : int32_t {
	kRequestUseNamedSelection = 21,
	kRequestClearNamedSelection = 22,
	kRequestStoreNamedSelection = 23,
	kRequestGetNamedSelection = 24,
	kRequestIsCurrentRecordInSet = 26,
	kRequestCountSet = 27,
	kRequestStoreSet = 28,
	kRequestCreateEmptySet = 29,
	kRequestAddOrRemoveRecord = 30,
	kRequestAddSelectionRange = 31,
	kRequestClearSetRecords = 32,
	kRequestGetSet = 34,
	kRequestClearSet = 35,
	kRequestUseSet = 36,
	kRequestCombineSets = 37,
	kRequestCopySet = 38
};

// The process's application was opened from a server.
bool IsRemoteProcess(VDBLanguageContext* inContext);
// Sends the request with what inWrite puts and, when it succeeded, lets inRead (when given)
// read the reply. The request's code; kErrorUnavailable when the process has no connection,
// and nothing is sent when the request could not be written whole.
int16_t SendNamedRequest(VDBLanguageContext* inContext, int32_t inCode, const std::function<ulmo::VError(ulmo::VStream&)>& inWrite, const std::function<int16_t(ulmo::VStream&)>& inRead = nullptr);
// A name as requests carry it.
ulmo::VError PutRequestName(ulmo::VStream& ioStream, const ulmo::VString& inName);
