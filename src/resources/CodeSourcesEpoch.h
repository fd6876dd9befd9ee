#pragma once

// A process-wide count of changes to what method code is read from: a container's resource
// stamps, the project methods and the kept code of a database. Code found current under one
// count stays current while the count is the same, which one compare tells.

#include <atomic>
#include <cstdint>

inline std::atomic<uint64_t> gCodeSourcesEpoch{ 1 };

inline uint64_t GetCodeSourcesEpoch()
{
	return gCodeSourcesEpoch.load(std::memory_order_acquire);
}

// After the change is made: a reader that sees the new count sees the change.
inline void NoteCodeSourcesChanged()
{
	gCodeSourcesEpoch.fetch_add(1, std::memory_order_acq_rel);
}

// A container's stamp counter: every change of it moves the epoch.
class VResourceStampCounter {
public:
	using Stamp = int32_t;
	Stamp load(std::memory_order inOrder = std::memory_order_seq_cst) const { return fValue.load(inOrder); }
	operator Stamp() const { return fValue.load(); }
	VResourceStampCounter& operator=(Stamp inValue)
	{
		fValue.store(inValue);
		NoteCodeSourcesChanged();
		return *this;
	}
	Stamp operator++()
	{
		const Stamp moved = fValue.fetch_add(1) + 1;
		NoteCodeSourcesChanged();
		return moved;
	}

private:
	std::atomic<Stamp> fValue{ 0 };
};
