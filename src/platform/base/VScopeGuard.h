#pragma once

// StScopeGuard: runs a callable when the scope ends, whichever way it ends (return, error
// path or exception), unless dismissed first. For clean-ups that have no owner object of
// their own: a pushed state popped, a half-made result thrown away.

#include <utility>

namespace ulmo {

template <class Callable>
class [[nodiscard]] StScopeGuard {
public:
	explicit StScopeGuard(Callable inCallable)
		: fCallable(std::move(inCallable))
	{}
	~StScopeGuard()
	{
		if (fArmed)
			fCallable();
	}
	StScopeGuard(const StScopeGuard&) = delete;
	StScopeGuard& operator=(const StScopeGuard&) = delete;

	// The clean-up is not wanted any more (the work succeeded and took over).
	void Dismiss() { fArmed = false; }

private:
	Callable fCallable;
	bool fArmed = true;
};

} // namespace ulmo
