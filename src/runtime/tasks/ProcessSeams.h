#pragma once

// What language processes ask of the areas above the runtime. Each is an interface that its
// owner installs: the scheduler that runs cooperative processes (the application's main-task
// scheduler), the database object that makes a process's contexts, and the shell that gives a
// process its window. Until then each slot answers as a program without that area would.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

namespace ulmo {
class VTask;
}

class VDBLanguageContext;
class VQzDatabase;
class VQzTask;

// The value an aborted status wait finds in the waited-on value.
constexpr ulmo::sLONG kAbortedStatusWait = -10052;

// --- The scheduler of cooperative processes (installed with the main-task scheduler)
class IProcessScheduler {
public:
	virtual ~IProcessScheduler() = default;
	// Takes the fiber of a new cooperative process (not run yet) and starts it under the
	// scheduler. Answers the number, or -1 when it cannot be registered: the task is then
	// never run.
	virtual ulmo::sLONG AddProcess(ulmo::sLONG inNumber, ulmo::VTask* inTask, ulmo::sLONG inSliceTicks, ulmo::sLONG inLayer) = 0;
	// Ends a status wait of the process by storing kAbortedStatusWait in the waited-on value.
	virtual void AbortProcessStatusWait(ulmo::sLONG inNumber) = 0;
	// The time slices the settings ask for, packed as they store them (-3, -2 and -1 name the
	// presets).
	virtual void SetCpuPriorities(ulmo::sLONG inPacked) = 0;
	// Keeps the smallest free stack (bytes, not negative) the process was found with.
	virtual void RecordLowestFreeStack(ulmo::sLONG inNumber, ulmo::sLONG inFree) = 0;
	// A bracket for code that handles windows itself: the shell's window traps come out and
	// no drawing is handed to other processes until the matching resume. Suspensions nest; a
	// resume without one leaves the count at 0.
	virtual void SuspendProcessSwitching() = 0;
	virtual void ResumeProcessSwitching() = 0;
};

// Without the main-task scheduler the toolkit's own round robin runs the fibers: a process
// is started as any fiber, and has no status wait to end.
class VToolkitProcessScheduler : public IProcessScheduler {
public:
	ulmo::sLONG AddProcess(ulmo::sLONG inNumber, ulmo::VTask* inTask, ulmo::sLONG inSliceTicks, ulmo::sLONG inLayer) override;
	void AbortProcessStatusWait(ulmo::sLONG) override {}
	// The round robin gives every fiber its turn alike: it has no time slices to set.
	void SetCpuPriorities(ulmo::sLONG) override {}
	// The round robin keeps no process records to write it in.
	void RecordLowestFreeStack(ulmo::sLONG, ulmo::sLONG) override {}
	// No traps are installed and no drawing is handed out without the main-task scheduler.
	void SuspendProcessSwitching() override {}
	void ResumeProcessSwitching() override {}
};

// --- The contexts of a process (installed by the database object's start-up)
class IProcessContexts {
public:
	virtual ~IProcessContexts() = default;
	// Option 0x04: the process's database context (its engine context first). False when
	// none could be made.
	virtual bool NewBaseContext(VQzDatabase* inDatabase, VQzTask* inProcess) = 0;
	// Option 0x08: the process's language context (the database context first when it is
	// missing), linked to the process. False when none could be made.
	virtual bool AttachToMainProcess(VQzDatabase* inDatabase, VQzTask* inProcess) = 0;
	// The top-level clean-up of the language context once the entry routine returned.
	virtual void CleanUpTopLevel(VQzTask* inProcess) = 0;
	// Closes and releases the language, database and engine contexts, in that order.
	virtual void CloseContexts(VQzTask* inProcess) = 0;
	// Before a long delay: the engine context of the process's database context lets go of
	// what it keeps (no read snapshot stays open through the wait).
	virtual void FlushEngineContext(VQzTask*) {}
};

// A program without databases makes no contexts.
class VNoProcessContexts : public IProcessContexts {
public:
	bool NewBaseContext(VQzDatabase*, VQzTask*) override { return false; }
	bool AttachToMainProcess(VQzDatabase*, VQzTask*) override { return false; }
	void CleanUpTopLevel(VQzTask*) override {}
	void CloseContexts(VQzTask*) override {}
};

// --- The language state of a process's context (installed with the process contexts)
class IProcessLanguageControl {
public:
	virtual ~IProcessLanguageControl() = default;
	virtual bool IsAborting(VDBLanguageContext* inContext) = 0;
	// The flag IsAborting reads, for a loop that tests it before each of many steps while the
	// context keeps its wrapper and host (a batch of calls served): one read a test.
	virtual const bool* GetAbortFlag(VDBLanguageContext* inContext) = 0;
	// The context starts aborting with the abort code.
	virtual void StartAborting(VDBLanguageContext* inContext) = 0;
	// Around a batch of calls the process serves in the context: the task keeps the context
	// from one call's run to the next, and loses it at the end as at the end of a run.
	virtual void BeginServingCalls(VDBLanguageContext*) {}
	virtual void EndServingCalls(VDBLanguageContext*) {}
};

// Without language contexts there is nothing to abort.
class VNoProcessLanguageControl : public IProcessLanguageControl {
public:
	bool IsAborting(VDBLanguageContext*) override { return false; }
	const bool* GetAbortFlag(VDBLanguageContext*) override
	{
		static const bool sNever = false;
		return &sNever;
	}
	void StartAborting(VDBLanguageContext*) override {}
};

// --- Windows of a process (installed by the application shell)
struct VProcessWindowRect {
	ulmo::sLONG fLeft = 0;
	ulmo::sLONG fTop = 0;
	ulmo::sLONG fRight = 0;
	ulmo::sLONG fBottom = 0;
};

using ProcessWindowRef = uintptr_t;

class IProcessShell {
public:
	virtual ~IProcessShell() = default;
	// The height of the first visible window of level 3 (a tool bar), 0 when none.
	virtual ulmo::sLONG GetToolBarHeight() = 0;
	virtual VProcessWindowRect GetMainScreenRect() = 0;
	// A window of the process titled with its name; 0 when none could be made.
	virtual ProcessWindowRef NewProcessWindow(VQzTask* inProcess, const VProcessWindowRect& inRect) = 0;
	// Closes every window of the process.
	virtual void CloseProcessWindows(VQzTask* inProcess) = 0;
	// Hides or shows every window of the process; showing leaves windows the process hid
	// itself hidden.
	virtual void SetProcessWindowsVisible(VQzTask* inProcess, bool inVisible) = 0;
};

// Until the shell exists: a screen of 1024 by 768 without tool bar, and a placeholder
// window for each process (its number), which nothing draws.
class VPlaceholderProcessShell : public IProcessShell {
public:
	ulmo::sLONG GetToolBarHeight() override { return 0; }
	VProcessWindowRect GetMainScreenRect() override { return { 0, 0, 1024, 768 }; }
	ProcessWindowRef NewProcessWindow(VQzTask* inProcess, const VProcessWindowRect& inRect) override;
	void CloseProcessWindows(VQzTask*) override {}
	void SetProcessWindowsVisible(VQzTask*, bool) override {}
};

// --- What is forgotten when a process ends (installed with the resource manager)
class IProcessEndListeners {
public:
	virtual ~IProcessEndListeners() = default;
	// The process of that number has ended: entries registered under it go.
	virtual void ProcessEnded(ulmo::sLONG inNumber) = 0;
};

// Nothing registered for processes.
class VNoProcessEndListeners : public IProcessEndListeners {
public:
	void ProcessEnded(ulmo::sLONG) override {}
};

// --- The web server's settings (installed by the web area)
class IProcessWebSettings {
public:
	virtual ~IProcessWebSettings() = default;
	// The settings' flag that each new process copies at its creation.
	virtual bool GetNewProcessWebFlag() = 0;
};

// No web server: the flag is clear.
class VNoProcessWebSettings : public IProcessWebSettings {
public:
	bool GetNewProcessWebFlag() override { return false; }
};

VServiceSlot<IProcessScheduler>& ProcessSchedulerSlot();
VServiceSlot<IProcessContexts>& ProcessContextsSlot();
VServiceSlot<IProcessShell>& ProcessShellSlot();
VServiceSlot<IProcessEndListeners>& ProcessEndListenersSlot();
VServiceSlot<IProcessLanguageControl>& ProcessLanguageControlSlot();
VServiceSlot<IProcessWebSettings>& ProcessWebSettingsSlot();
