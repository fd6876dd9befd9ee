#pragma once

// A script for the waits of a modal loop (a drag, a menu): each wait of the loop runs the next
// step, which may inject input into the window server; past the last step the loop is told to
// end, as the program's idle work ending it would.

#include "platform/panes/VModalEventSink.h"

#include <deque>
#include <functional>
#include <optional>

class ScriptedModalLoop {
public:
	using Step = std::function<void()>;
	void Script(std::deque<Step> inSteps)
	{
		fSteps = std::move(inSteps);
		fIdle.emplace([this] {
			if (fSteps.empty())
				return false;
			Step step = std::move(fSteps.front());
			fSteps.pop_front();
			step();
			return true;
		});
	}
	void Reset() { fIdle.reset(); }

private:
	std::deque<Step> fSteps;
	std::optional<ulmo::StModalLoopIdle> fIdle;
};
