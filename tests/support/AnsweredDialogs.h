#pragma once

// Dialogs answered as a user would: while a body runs in a dialog process, a responder on the
// main loop waits for the front dialog to run its loop (and to be ready, when asked), acts on
// it, then presses a key.

#include "support/DialogProcessFixture.h"

#include "forms/dialogs/VQzDialog.h"
#include "platform/panes/KeyNames.h"
#include "platform/panes/VWindow.h"

#include <functional>

// Once the front dialog runs its loop and is ready, the action is done on it and the key
// pressed.
class DialogResponder {
public:
	DialogResponder(std::function<void(VQzDialog*)> inAction, const char* inKey, std::function<bool(VQzDialog*)> inReady)
		: fAction(std::move(inAction))
		, fKey(inKey)
		, fReady(std::move(inReady))
	{
	}
	void Step()
	{
		if (fAnswered)
			return;
		VQzDialog* dialog = GetDialogOfWindow(ulmo::VWindowMgr::Get().GetFrontWindow());
		if (!dialog)
			return;
		if (dialog->IsInEventLoop() && (!fReady || fReady(dialog))) {
			fAction(dialog);
			uint32_t key = 0, modifiers = 0;
			if (ulmo::FindKeyOfName(fKey, key, modifiers)) {
				ulmo::VWindowMgr::Get().InjectKey(key, modifiers, true);
				ulmo::VWindowMgr::Get().InjectKey(key, modifiers, false);
			}
			fAnswered = true;
		}
		dialog->Release();
	}
	bool fAnswered = false;

private:
	std::function<void(VQzDialog*)> fAction;
	const char* fKey;
	std::function<bool(VQzDialog*)> fReady;
};

class AnsweredDialogFixture : public DialogProcessFixture {
protected:
	// The entry point runs in a dialog process while the responder answers; its answer.
	bool RunAnswered(const std::function<bool()>& inRun, std::function<void(VQzDialog*)> inAction, const char* inKey, std::function<bool(VQzDialog*)> inReady = {})
	{
		DialogResponder responder(std::move(inAction), inKey, std::move(inReady));
		bool accepted = false;
		RunInDialogTask([&](VQzTask*) { accepted = inRun(); }, [&] { responder.Step(); });
		EXPECT_TRUE(responder.fAnswered) << "no dialog came up";
		return accepted;
	}
};
