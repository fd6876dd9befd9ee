#pragma once

// The program's work while a modal loop (a pop-up menu, a panel, a drag) waits for input: the
// main task's messages run, the control channel's commands among them; from a process's fiber
// the loop yields, so that the main task and the other processes go on.

#include "platform/panes/VModalEventSink.h"

class VQzModalLoopIdle final : public ulmo::IModalLoopIdle {
public:
	// False once the task dies or the application quits: the loop is taken away.
	bool IdleModalLoop() override;

	// Fills ModalLoopIdleSlot with the program's idle round.
	static void Install();
};
