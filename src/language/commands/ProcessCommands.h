#pragma once

// Calls delivered to the form shown in a window (window_form_call): straight to the form of a
// window of the calling process, else through the main task, which owns the forms' records.

#include "platform/base/VMessage.h"
#include "platform/base/VRefCountable.h"

#include <cstdint>

struct CommandCallBlock;
class VQzWindowManager;
class VQzWorkerMessage;
class VWindowStack;

namespace ulmo {
class VStream;
}

// Requests of the client commands to the server.
constexpr int32_t kRequestCountUsers = 40;
constexpr int32_t kRequestCountUserProcesses = 41;
constexpr int32_t kRequestFindServerProcess = 67;
constexpr int32_t kRequestStartServerProcess = 65;
constexpr int32_t kRequestSetServerProcessVariables = 68;
constexpr int32_t kRequestGetServerProcessVariables = 69;
constexpr int32_t kRequestListClients = 76;
constexpr int32_t kRequestExecuteOnClient = 77;

// Posted to the main task: the call for the form of the window of the reference. Executed
// there, it goes to the window's form record; without one it is dropped.
class VMessage_CallForm : public ulmo::VMessage {
public:
	VMessage_CallForm(ulmo::sLONG inWindowReference, VQzWorkerMessage* inMessage);

protected:
	~VMessage_CallForm() override;
	void DoExecute() override;

private:
	const ulmo::sLONG fWindowReference;
	VQzWorkerMessage* const fMessage; // retained
};

// Local (the window is the calling process's, its code not preemptive): the window's form
// record queues the call; without one the call waits on the top level of the process's window
// stack when that level is the window's, for the form about to open there. Otherwise the call
// is posted to the main task. A reference that designates no window drops the call.
void DeliverCallToForm(VQzWindowManager& inManager, ulmo::sLONG inWindowReference, VQzWorkerMessage* inMessage, VWindowStack* inStack, bool inLocal);

// The stack bytes asked for a process a method starts: 0 (its type's) for 0 and for a negative
// size, any other size at least 16384; the process manager cuts a size above its maximum.
ulmo::sLONG NewProcessStackSize(ulmo::sLONG inRequested);

// The server's list of registered clients: parameter 1 becomes an empty text array and
// parameter 2 an empty long array (false when either cannot), then while the next byte is 1
// a name and a 4-byte number are appended to them.
bool ReadClientListAnswer(CommandCallBlock& ioBlock, ulmo::VStream& inAnswer);
