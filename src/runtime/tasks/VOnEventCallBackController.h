#pragma once

// The event-call method: a method the application installs to run for every mouse-down and
// key-down anywhere, before (or instead of) the event's normal handling. A cooperative
// process of its own (type -8) owns the events while it runs, sets the six event variables
// for each and runs the method; the method clears the pass-on flag to keep the event from
// its window. The installed method is swapped atomically, so the running process never
// reads a half-written one.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <atomic>

class VQzDatabase;
class VQzTask;
struct VQzEvent;
struct VEventCallVariables;

// Set before each event; the event-call method clears it to stop the normal handling.
extern std::atomic<bool> EventPassOnFlag;

class VOnEventCallBackController : public ulmo::IRefCountable {
public:
	VOnEventCallBackController() = default;

	// Installs the method (and starts the process when none runs); false when no process
	// could be made. An empty method name stops the process.
	bool Install(VQzDatabase* inDatabase, const ulmo::VString& inProcessName, const ulmo::VString& inMethodName);
	void Stop();
	bool IsRunning() const;
	// The installed method's name while the process runs; else empty.
	void GetRunningMethodName(ulmo::VString& outName) const;
	ulmo::sLONG GetProcessNumber() const;
	void CallMethodForEvent(const VQzEvent& inEvent);

	// The process's entry: its parameters are the controller.
	static void RunEventCallProcess(VQzTask* inProcess, ulmo::IRefCountable* inParameters);
	// The event variables of an event: false for events the method does not see.
	static bool ComputeEventVariables(const VQzEvent& inEvent, ulmo::sLONG inProcess, VEventCallVariables& outValues);

protected:
	~VOnEventCallBackController() override;

private:
	ulmo::VString fMethodName;
	VQzTask* fProcess = nullptr; // not retained
	std::atomic<ulmo::IRefCountable*> fMethod{ nullptr }; // retained
};
