#pragma once

// Stand-ins for what the window code calls before it exists, each with the least that the
// window manager and the event routing need of it and counting what is asked of it.
// VQzFormRecord stands in for the running form of a window until the form runtime is built.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/panes/VGeometry.h"
#include "runtime/tasks/VQzWorker.h"

#include <mutex>
#include <vector>

namespace ulmo {
class VWindow;
}

struct VQzEvent;

// The running form of a window: who owns it, its disable and busy counts, and how often it
// was drawn, resized and sent window events.
class VQzFormRecord : public ulmo::IRefCountable {
public:
	VQzFormRecord(ulmo::sLONG inProcess, ulmo::VWindow* inWindow)
		: fProcess(inProcess)
		, fWindow(inWindow)
	{}

	ulmo::sLONG GetProcess() const { return fProcess; }
	ulmo::VWindow* GetWindow() const { return fWindow; }
	const ulmo::VString& GetDisplayName() const { return fDisplayName; }
	void SetDisplayName(const ulmo::VString& inName) { fDisplayName = inName; }

	ulmo::sLONG fDisableCount = 0;
	ulmo::sLONG fBusyCount = 0;
	bool fDrawsFromMainTask = false; // may be drawn on the main task, outside its process
	bool fDialog = false; // driven by a dialog delegate
	bool fFollowingSize = false; // inside a resize already
	bool fInEntry = false; // in data entry
	bool fUpdateRequested = false; // asked to redraw its window
	ulmo::sLONG fEndTrackingCount = 0; // mouse tracking ended in it

	// Ends the data entry (what the entry's finishing does: its records are validated).
	void FinishEntry()
	{
		fInEntry = false;
		++fFinishEntryCount;
	}
	// Draws the region: counts it and notes the process that runs the drawing.
	void DrawRegion(const ulmo::VRegion& inRegion);
	// Makes the form follow its window's size.
	void FollowWindowSize();
	// An activation event handed to the form (or its dialog delegate) at once.
	void HandleWindowEvent(const VQzEvent& inEvent);
	// The dialog delegate of a dialog's form: offered an event, it counts it and takes it
	// while fDelegateTakesEvents holds; false for a form that is no dialog.
	bool HandleDialogEvent(const VQzEvent& inEvent);
	// The delegate's step when no event came.
	void StepDialog() { ++fDialogStepCount; }
	// A call posted to the form from outside (any task), queued for the form to run in its
	// context; the owning process is woken to see it.
	void AppendPendingCall(VQzWorkerMessage* inMessage);
	// The queued calls, oldest first; the queue is left empty.
	std::vector<ulmo::VRefPtr<VQzWorkerMessage>> TakePendingCalls();

	ulmo::sLONG fFinishEntryCount = 0;
	ulmo::sLONG fDrawCount = 0;
	ulmo::sLONG fGrowCount = 0;
	ulmo::sLONG fWindowEventCount = 0;
	ulmo::sLONG fDialogEventCount = 0;
	ulmo::sLONG fDialogStepCount = 0;
	bool fDelegateTakesEvents = true;
	std::vector<ulmo::sLONG> fDrawProcesses; // the current process of each drawing
	std::vector<ulmo::sLONG> fGrowProcesses;
	ulmo::VRegion fDrawn; // every region drawn

private:
	const ulmo::sLONG fProcess;
	ulmo::VWindow* const fWindow;
	ulmo::VString fDisplayName;
	std::mutex fPendingLock;
	std::vector<ulmo::VRefPtr<VQzWorkerMessage>> fPendingCalls;
};
