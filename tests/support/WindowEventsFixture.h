#pragma once

// A headless desktop for the tests of windows and events: the main-task scheduler reading
// the window server's input, the process manager, and the application's window manager.
// Listener processes take their events and log them with their own number.

#include "app/scheduler/VQzScheduler.h"
#include "platform/panes/VWindow.h"
#include "runtime/tasks/VQzTaskManager.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

class WindowEventsFixture : public ::testing::Test {
protected:
	struct Taken {
		ulmo::sLONG fProcess;
		VSystemEvent fEvent;
	};

	void SetUp() override
	{
		fEvents.Adopt(new VHeadlessEventSource);
		ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(fEvents.Get()));
		fScheduler = VQzScheduler::Get();
		VQzTaskManager::Set(&fTasks);
		VQzWindowManager::SetApplicationManager(&fManager);
		ulmo::VWindowMgr::Get().SetEventSink(fEvents.Get());
		EventOwnerProcess.store(-1);
	}

	void TearDown() override
	{
		fStop.store(1);
		fScheduler->RunWhile([this] { return fTasks.IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
		VQzWindowManager::SetApplicationManager(nullptr);
		ClearPressedWindow();
		SetExclusiveWindow(nullptr);
		EventOwnerProcess.store(-1);
		ulmo::VWindowMgr::Get().Reset();
	}

	// A process that takes its events until the test ends and logs them.
	ulmo::sLONG StartListener()
	{
		ulmo::sLONG number = NewLanguageProcess([this](VQzTask* inProcess, ulmo::IRefCountable*) {
			while (fStop.load() == 0) {
				VSystemEvent event;
				if (VQzScheduler::Get()->GetNextProcessEvent(5, event))
					fTaken.push_back({ inProcess->GetNumber(), event });
			}
		},
			0, ulmo::VString("Listener"), kNewProcessType, 0, nullptr);
		fScheduler->MainIdlePass(false, true); // into its first wait
		return number;
	}

	// A shown document window of the process, content 20 below its top.
	ulmo::VWindow* NewWindow(ulmo::sLONG inProcess, const ulmo::VRect& inFrame, ulmo::sLONG inLevel = kDocumentWindowLevel)
	{
		ulmo::VWindow* window = ulmo::VWindowMgr::Get().NewWindow(inFrame, { inFrame.fLeft, inFrame.fTop + 20, inFrame.fRight, inFrame.fBottom }, kDocumentWindowLayer);
		ulmo::VWindowMgr::Get().ShowWindow(window, true);
		fManager.AddWindow(window, inProcess, inLevel);
		return window;
	}

	// Runs the main task's loop until the condition holds; false after a few seconds.
	bool RunUntil(const std::function<bool()>& inCondition)
	{
		ulmo::sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(300);
		fScheduler->RunWhile([&] { return !inCondition() && VQzScheduler::Now() < end; });
		return inCondition();
	}

	// Runs the main task's loop for a few ticks: every process takes what waits for it.
	void Settle()
	{
		ulmo::sLONG8 end = VQzScheduler::Now() + VQzScheduler::TicksToClock(6);
		fScheduler->RunWhile([&] { return VQzScheduler::Now() < end; });
	}

	// The mouse, key and wheel events the process took (or every event).
	std::vector<Taken> TakenBy(ulmo::sLONG inProcess, bool inInputOnly = true) const
	{
		std::vector<Taken> taken;
		for (const Taken& entry : fTaken) {
			bool input = entry.fEvent.IsMouse() || entry.fEvent.IsKey() || entry.fEvent.IsWheel();
			if (entry.fProcess == inProcess && (input || !inInputOnly))
				taken.push_back(entry);
		}
		return taken;
	}

	ulmo::VRefPtr<VHeadlessEventSource> fEvents;
	VQzScheduler* fScheduler = nullptr;
	VQzTaskManager fTasks;
	VQzWindowManager fManager;
	std::atomic<ulmo::sLONG> fStop{ 0 };
	std::vector<Taken> fTaken;
};
