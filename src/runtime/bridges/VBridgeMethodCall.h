#pragma once

// Calls that arrive on threads of the database engine or the SQL server, carried into a
// language process and answered: at once when the caller already is a language process,
// else through the bridge process, which runs the queued calls one after the other. The
// caller always gets an answer: a call whose executing process cannot start or dies fails
// with kBridgeMethodNotRun.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VSyncEvent.h"
#include "platform/base/VUUID.h"

#include <vector>

namespace ulmo {
class VValueSingle;
}

// Signalled once the call's answer is stored. Counted, so that the signalling side keeps it
// while the caller, already answered, lets go of the call.
class VBridgeCallDone : public ulmo::IRefCountable {
public:
	ulmo::VSyncEvent fEvent;
};

// Built on the caller's stack; the executing process fills it and signals it.
struct VBridgeMethodCall {
	VBridgeMethodCall();
	~VBridgeMethodCall();
	VBridgeMethodCall(const VBridgeMethodCall&) = delete;
	VBridgeMethodCall& operator=(const VBridgeMethodCall&) = delete;

	const ulmo::VString* fComponentName = nullptr; // may be null
	const ulmo::VString* fMethodName = nullptr;
	// -1: the project method named; 1 to 16: a database method.
	ulmo::sWORD fDatabaseMethod = -1;
	// The engine's value kind the caller expects back.
	ulmo::sWORD fResultKind = 0;
	const std::vector<const ulmo::VValueSingle*>* fParameters = nullptr; // may be null
	ulmo::VValueSingle* fResult = nullptr; // new, handed to the caller
	ulmo::VError fError = 0;
	ulmo::VString fErrorText; // a language error's text
	ulmo::VRefPtr<ulmo::IRefCountable> fContextObject;
	const ulmo::VString* fUserName = nullptr;
	const ulmo::VString* fPassword = nullptr;
	uint8_t fPasswordOption = 0;
	// After a database method: the number of the user it ran as.
	ulmo::sLONG fUserNumber = -1;
	ulmo::VRefPtr<VBridgeCallDone> fDone;
	ulmo::VUUID fUUID;

	// Hands the result over to the caller (null when none).
	ulmo::VValueSingle* TakeResult();
};

class VCooperativeExecutor;
class ICooperativeOwner;

// Runs the call in the current language process; stores and answers its error and
// signals the call in every case.
ulmo::VError ExecuteBridgeMethodCall(VBridgeMethodCall& ioCall, bool inBypass);
// A project method: at once in a language process, else through the bridge process.
// Answers the error; outResult gets the result value (null when none).
ulmo::VError CallMethodFromAnyTask(VBridgeMethodCall& ioCall, ulmo::VValueSingle** outResult);
// A database method: through the owner's executor process, or at once in a language
// process; kBridgeNoOwner from any other task.
ulmo::VError CallDatabaseMethodFromAnyTask(VBridgeMethodCall& ioCall, ICooperativeOwner* inOwner, VCooperativeExecutor* inExecutor, ulmo::VValueSingle** outResult, ulmo::sLONG* outUserNumber);

// --- The bridge process
// Starts it unless it runs; false when it cannot be started.
bool StartBridgeProcess();
bool IsBridgeProcessRunning();
// The calls waiting for the bridge process.
size_t CountQueuedBridgeCalls();
