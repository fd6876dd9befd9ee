#pragma once

// A seam between areas: an interface that the owning area implements and installs once at
// start-up. Until then (and in tests that start nothing) the slot answers with its fallback,
// an implementation that answers as a program without that area would. The program's start-up
// fills every slot, with the real service or by naming the fallback as the stand-in it serves
// with (InstallStandIn); every slot of the library is registered when it loads, so that the
// start-up check (ListUnfilledServiceSlots) names each one left silently unserved.

#include <atomic>
#include <string>
#include <vector>

namespace ulmo {

class VServiceSlotBase {
public:
	VServiceSlotBase(const VServiceSlotBase&) = delete;
	VServiceSlotBase& operator=(const VServiceSlotBase&) = delete;

	// The interface's name ("IRuntimeDatabases").
	const char* GetName() const { return fName; }
	// A real implementation is installed.
	virtual bool IsInstalled() const = 0;
	// What the fallback stands in for, when the start-up named it; null otherwise.
	const char* GetStandInName() const { return fStandIn.load(std::memory_order_acquire); }
	// The fallback serves on purpose, as the stand-in described by inWhat (a literal), until a
	// real implementation is installed.
	void InstallStandIn(const char* inWhat) { fStandIn.store(inWhat, std::memory_order_release); }
	bool IsFilled() const { return IsInstalled() || GetStandInName() != nullptr; }

	// Every slot of the program, in the order they were made.
	static std::vector<const VServiceSlotBase*> GetSlots();

protected:
	explicit VServiceSlotBase(const char* inName);
	virtual ~VServiceSlotBase();

private:
	const char* fName;
	std::atomic<const char*> fStandIn{ nullptr };
};

// The names of the slots neither installed nor filled by a named stand-in, in their order.
std::vector<std::string> ListUnfilledServiceSlots();

template <class Interface>
class VServiceSlot : public VServiceSlotBase {
public:
	// inAfterInstall, when given, runs after each Install (the new implementation in place).
	VServiceSlot(const char* inName, Interface& inFallback, void (*inAfterInstall)() = nullptr)
		: VServiceSlotBase(inName)
		, fFallback(inFallback)
		, fAfterInstall(inAfterInstall)
	{}

	// The installed implementation, else the fallback.
	Interface& Get() const
	{
		Interface* installed = fInstalled.load(std::memory_order_acquire);
		return installed ? *installed : fFallback;
	}
	// Not owned; null puts the fallback back. Answers what was installed before.
	Interface* Install(Interface* inImplementation)
	{
		Interface* const previous = fInstalled.exchange(inImplementation, std::memory_order_acq_rel);
		if (fAfterInstall)
			fAfterInstall();
		return previous;
	}
	bool IsInstalled() const override { return fInstalled.load(std::memory_order_acquire) != nullptr; }
	// The fallback itself, whatever is installed.
	Interface& GetFallback() const { return fFallback; }

private:
	std::atomic<Interface*> fInstalled{ nullptr };
	Interface& fFallback;
	void (*const fAfterInstall)();
};

// A slot that holds its own fallback.
template <class Interface, class Fallback>
class VServiceSlotWith : public VServiceSlot<Interface> {
public:
	// The base keeps a reference to the member, which is constructed right after it.
	explicit VServiceSlotWith(const char* inName, void (*inAfterInstall)() = nullptr)
		: VServiceSlot<Interface>(inName, fOwnFallback, inAfterInstall)
	{}

private:
	Fallback fOwnFallback;
};

// Defines a slot's accessor; the slot is made when the library loads, so that the start-up
// check sees it even when nothing has asked for it yet.
#define QZ_DEFINE_SERVICE_SLOT(Interface, Fallback, Accessor) \
	::ulmo::VServiceSlot<Interface>& Accessor() \
	{ \
		static ::ulmo::VServiceSlotWith<Interface, Fallback> slot(#Interface); \
		return slot; \
	} \
	[[maybe_unused]] static const bool qzServiceSlotMade_##Accessor = (Accessor(), true)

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

} // namespace ulmo
