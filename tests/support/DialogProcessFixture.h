#pragma once

// Dialogs run for real on a headless desk: the runtime started, a screen, the shell's traps and
// the painters; bodies run in a process with the contexts of the dialog database, and a loop
// as application mode runs it feeds the forms of that process.

#include "WindowEventsFixture.h"

#include "app/ProgramEntry.h"
#include "app/win32/ShellTraps.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/context/FormWindowServices.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/FormInputRuns.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowSeams.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class DialogProcessFixture : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		WindowEventsFixture::SetUp();
		ulmo::VWindowMgr::Get().SetScreens({ ulmo::VRect::FromSize(0, 0, 1280, 1024) });
		InstallShellTraps();
		VI_Manager::Create();
	}
	void TearDown() override
	{
		VI_Manager::Destroy();
		RemoveShellTraps();
		WindowEventsFixture::TearDown();
		ulmo::VWindowMgr::Get().SetScreens({});
	}

	// The body runs in its process until it ends, inEachPass (when given) at every pass of the
	// main loop meanwhile; the windows of the process's stack close after it.
	void RunInDialogTask(const std::function<void(VQzTask*)>& inBody, const std::function<void()>& inEachPass = {})
	{
		bool done = false;
		const ulmo::sLONG process = NewLanguageProcess(
			[&](VQzTask* inProcess, ulmo::IRefCountable*) {
				if (ProcessContextsSlot().Get().AttachToMainProcess(VQzDatabase_dialqz::Get(), inProcess)) {
					inBody(inProcess);
					inProcess->GetLanguageContext()->GetWindowStack()->CloseAllWindows();
					ProcessContextsSlot().Get().CloseContexts(inProcess);
				} else {
					ADD_FAILURE() << "no contexts for the dialogs";
				}
				done = true;
			},
			0, ulmo::VString("Dialogs"), kNewProcessType, 0, nullptr);
		ASSERT_GT(process, 0);
		ASSERT_TRUE(RunUntil([&] {
			if (inEachPass)
				inEachPass();
			return done;
		}));
	}
	void RunInDialogProcess(const std::function<void(VDBLanguageContext*)>& inBody)
	{
		RunInDialogTask([&](VQzTask* inProcess) { inBody(inProcess->GetLanguageContext()); });
	}

	// The context's front dialog while it runs its loop and no close was asked; null otherwise.
	static ulmo::VRefPtr<VQzDialog> RunningFrontDialog(VDBLanguageContext* inContext)
	{
		ulmo::VWindow* front = inContext ? inContext->GetWindowStack()->GetFrontWindow() : nullptr;
		ulmo::VRefPtr<VQzDialog> dialog(front ? GetDialogOfWindow(front) : nullptr, false);
		if (!dialog || !dialog->IsInEventLoop() || dialog->IsAccepted() || dialog->IsCancelled())
			return ulmo::VRefPtr<VQzDialog>();
		return dialog;
	}

	// The texts of a text array of the dialog, in order.
	static std::vector<std::string> ArrayTexts(VQzDialog& inDialog, const char* inName)
	{
		std::vector<std::string> texts;
		for (ulmo::sLONG i = 1; i <= CountDialogArrayElements(inDialog.GetDialogRecord(), inName); ++i) {
			ulmo::VString text;
			GetDialogArrayElementString(inDialog.GetDialogRecord(), inName, i, text);
			texts.push_back(text.ToUTF8());
		}
		return texts;
	}

	// A shown plain window of the context's stack (its front window), of that rectangle.
	static ulmo::VWindow* OpenStackWindow(VDBLanguageContext* inContext, const MacRect& inRect)
	{
		const ulmo::sLONG reference = FormWindowOpenerSlot().Get().OpenLanguageWindow(inContext, inRect, 8, 1, false, 0x2, ulmo::VString("Host"), ulmo::VString());
		return reference != 0 ? GetWindowByReference(reference) : nullptr;
	}

	// The process's loop as application mode runs it, until the condition holds (false after
	// that many passes).
	static bool Feed(const std::function<bool()>& inUntil, int inPasses = 200)
	{
		for (int pass = 0; pass < inPasses; ++pass) {
			if (inUntil())
				return true;
			// As a process's loop: events to the registered dialogs, then to the modeless
			// forms; idle passes turn both.
			VQzEvent event;
			if (ProcessEventsSlot().Get().GetNextProcessEvent(1, event)) {
				if (!DispatchEventToDialogDelegate(event))
					(void)DispatchEventToEntryContext(event);
			} else {
				IdleModelessWindows();
				StepRegisteredDialogsOfProcess();
			}
		}
		return inUntil();
	}
};
