#pragma once

// The code of a database's project methods as calls run it: a method's code resource is read
// and turned into tokens once, and those tokens (with the compiled form the interpreter keeps
// with them) serve every later call. An entry holds while the process-wide methods stamp and
// the container's stamp counter are those it was read under: every change of code, of the
// method list or of the container's resources moves one of them, so the next call reads the
// code again.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

class CPseudoResContainer;
class VQzTokens;

class VMethodCodeCache {
public:
	VMethodCodeCache();

	// Reads a method's code: one reference, or null and the error.
	using Reader = std::function<VQzTokens*(ulmo::sLONG inMethodID, ulmo::sWORD* outError)>;

	// The code of the id (one reference): the kept tokens while they hold, else what the
	// reader answers, kept when it answers code. Errors are not kept.
	VQzTokens* Retain(CPseudoResContainer* inContainer, ulmo::sLONG inMethodID, ulmo::sWORD* outError, const Reader& inRead);
	// Whether inCode is what Retain would answer for the id now from the hits this thread
	// remembers, without the lock or a reference; false when they do not tell.
	bool IsCurrent(CPseudoResContainer* inContainer, ulmo::sLONG inMethodID, const VQzTokens* inCode) const;
	void Clear();
	size_t CountEntries() const;

private:
	struct Entry {
		ulmo::VRefPtr<VQzTokens> fCode;
		ulmo::uLONG fMethodsStamp = 0;
		ulmo::sLONG fContainerStamp = 0;
	};

	// A new generation, unique in the process, whenever an entry goes (dropped, cleared, or
	// another container): what a thread remembers of an older one is not trusted.
	void NewGeneration();

	mutable std::mutex fLock; // runs of preemptive processes share the cache
	std::unordered_map<ulmo::sLONG, Entry> fEntries;
	const CPseudoResContainer* fContainer = nullptr; // the entries' container
	// Each thread remembers its last hits, so that a call finds its code without the lock;
	// one is good while the cache's generation and both stamps are those it was found under.
	std::atomic<uint64_t> fGeneration{ 0 };
};

std::shared_ptr<VMethodCodeCache> NewMethodCodeCache();
