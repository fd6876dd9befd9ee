#pragma once

// A seam between areas: an interface that the owning area implements and installs once at
// start-up. Until then (and in tests that start nothing) the slot answers with its fallback,
// an implementation that answers as a program without that area would; the start-up check
// (IsInstalled) tells the two apart, so that nothing is left silently unserved.

#include <atomic>

template <class Interface>
class VServiceSlot {
public:
	explicit VServiceSlot(Interface& inFallback)
		: fFallback(inFallback)
	{}
	VServiceSlot(const VServiceSlot&) = delete;
	VServiceSlot& operator=(const VServiceSlot&) = delete;

	// The installed implementation, else the fallback.
	Interface& Get() const
	{
		Interface* installed = fInstalled.load(std::memory_order_acquire);
		return installed ? *installed : fFallback;
	}
	// Not owned; null puts the fallback back. Answers what was installed before.
	Interface* Install(Interface* inImplementation) { return fInstalled.exchange(inImplementation, std::memory_order_acq_rel); }
	bool IsInstalled() const { return fInstalled.load(std::memory_order_acquire) != nullptr; }

private:
	std::atomic<Interface*> fInstalled{ nullptr };
	Interface& fFallback;
};

// A slot that holds its own fallback.
template <class Interface, class Fallback>
class VServiceSlotWith : public VServiceSlot<Interface> {
public:
	// The base keeps a reference to the member, which is constructed right after it.
	VServiceSlotWith()
		: VServiceSlot<Interface>(fOwnFallback)
	{}

private:
	Fallback fOwnFallback;
};

// Installs an implementation for a scope and puts the previous one back (tests).
template <class Interface>
class StServiceInstaller {
public:
	StServiceInstaller(VServiceSlot<Interface>& ioSlot, Interface* inImplementation)
		: fSlot(ioSlot)
		, fPrevious(ioSlot.Install(inImplementation))
	{}
	~StServiceInstaller() { fSlot.Install(fPrevious); }
	StServiceInstaller(const StServiceInstaller&) = delete;
	StServiceInstaller& operator=(const StServiceInstaller&) = delete;

private:
	VServiceSlot<Interface>& fSlot;
	Interface* fPrevious;
};
