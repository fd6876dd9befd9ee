#pragma once

// What processes do to each other, and what is asked about them. A process is never acted
// on directly: pause, delay, resume and abort leave requests that it consumes itself where it
// waits and at the interpreter's check points, and it is woken through its task's
// message-queue event. Operations on a negative, free or never used number do nothing.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"

#include <atomic>

namespace ulmo {
class VJSONArray;
}
class VQzDatabase;

// User states pushed while a process waits.
enum : ulmo::sLONG {
	kDelayedUserState = 1,
	kPausedUserState = 2
};

// The debugger's request to step into the next process or call started from code: set by the
// debugger, taken (read and cleared) by the commands that start a process or post a call,
// whether or not they succeed.
extern std::atomic<bool> gStepIntoProcessRequest;
inline std::atomic<bool>& StepIntoProcessRequest() { return gStepIntoProcessRequest; }
// Its value, the request cleared. Inline: every worker call takes it. Read before it is taken:
// most calls find none, and a read costs no exclusive access.
inline bool TakeStepIntoProcessRequest()
{
	return gStepIntoProcessRequest.load(std::memory_order_relaxed) && gStepIntoProcessRequest.exchange(false);
}

// The process pauses until resumed; on the calling process itself it pauses at once.
void PauseProcess(ulmo::sLONG inNumber);
// Nothing on the calling process itself.
void ResumeProcess(ulmo::sLONG inNumber);
// Milliseconds; below 1 nothing happens. A delay replaces one the process is already in.
void DelayProcess(ulmo::sLONG inNumber, ulmo::sLONG inAmount);
// Numbers below 2 are ignored. Answers 0.
ulmo::sLONG HideProcess(ulmo::sLONG inNumber);
void ShowProcess(ulmo::sLONG inNumber);
// The windows of a process that is not hidden come to the front, one after the other in the
// window layer's order. The window layer finds them by process number: the database, whose
// language context holds the process's window stack, is not read.
void BringProcessToFront(ulmo::sLONG inNumber, VQzDatabase* inDatabase);
// Waits, letting others run, until the process of that number and unique ID has ended.
void WaitForProcessEnd(ulmo::sLONG inNumber, ulmo::sLONG inUniqueID);

// --- Queries
// Processes that are not of the types the user does not count (-31, -25, -15).
ulmo::sWORD CountUserProcesses();
// The first process by number whose name matches the pattern (wildcards of the language's
// text comparison); 0 when none.
ulmo::sLONG FindProcessByName(const ulmo::VString& inPattern);
// The thread id in decimal; for a task without one, the task id in hexadecimal.
void GetTaskSystemID(ulmo::VTask* inTask, ulmo::VString& outText);
// The process-list type of a task that is no language process, from its kind.
ulmo::sLONG GetTaskTypeCode(ulmo::VTask* inTask);
// A task's user state as the language's process state.
ulmo::sLONG MapTaskStateToProcessState(ulmo::sLONG inUserState);
// One object per task, in the toolkit's order; one reference.
ulmo::VJSONArray* GetProcessesAsJSON();
