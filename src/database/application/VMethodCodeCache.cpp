#include "database/application/VMethodCodeCache.h"

#include "database/application/ProjectMethodsStamp.h"
#include "values/tokens/VQzTokens.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CodeSourcesEpoch.h"

#include <array>

using namespace ulmo;

namespace {

std::atomic<uint64_t> sGenerations{ 0 };

// A hit a thread remembers: the cache and its generation, the id, the container and the stamps
// the entry was found under, and the code (held, so that it outlives a cleared entry). With
// them the code sources' epoch read before them: while it is the same, none of them moved.
struct RememberedHit {
	uint64_t fEpoch = 0;
	const VMethodCodeCache* fCache = nullptr;
	uint64_t fGeneration = 0;
	sLONG fMethodID = 0;
	const CPseudoResContainer* fContainer = nullptr;
	uLONG fMethodsStamp = 0;
	sLONG fContainerStamp = 0;
	VRefPtr<VQzTokens> fCode;
};
constexpr size_t kRememberedHits = 32;
struct RememberedHits;
// Reached through a plain initial-exec pointer: a thread-local with a destructor needs a guard
// that only the general model (a __tls_get_addr call) reaches.
__attribute__((tls_model("initial-exec"))) thread_local RememberedHits* tHits = nullptr;
struct RememberedHits {
	std::array<RememberedHit, kRememberedHits> fSlots;
	~RememberedHits() { tHits = nullptr; }
};

// The thread's hits, made at its first ask; null once they are gone (in other thread-locals'
// destructors). Apart: the usual ask finds them made.
[[gnu::noinline]] RememberedHits* MakeHits()
{
	static __attribute__((tls_model("initial-exec"))) thread_local bool tMade = false;
	if (tMade)
		return nullptr;
	tMade = true;
	static thread_local RememberedHits tHolder;
	return tHits = &tHolder;
}

// The slot of the id among the thread's hits; null once they are gone, when nothing is
// remembered.
inline RememberedHit* HitSlot(sLONG inMethodID)
{
	RememberedHits* hits = tHits;
	if (!hits) [[unlikely]] {
		hits = MakeHits();
		if (!hits)
			return nullptr;
	}
	return &hits->fSlots[uLONG(inMethodID) % kRememberedHits];
}

} // namespace

VMethodCodeCache::VMethodCodeCache()
{
	NewGeneration();
}

void VMethodCodeCache::NewGeneration()
{
	fGeneration.store(sGenerations.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_release);
	NoteCodeSourcesChanged();
}

bool VMethodCodeCache::IsCurrent(CPseudoResContainer* inContainer, sLONG inMethodID, const VQzTokens* inCode) const
{
	// Retain's remembered hit while nothing it was found under moved: the stamps and the
	// generation move the epoch.
	const uint64_t epoch = GetCodeSourcesEpoch();
	const RememberedHit* slot = HitSlot(inMethodID);
	return inCode && slot && slot->fEpoch == epoch && slot->fCode.Get() == inCode && slot->fCache == this && slot->fMethodID == inMethodID && slot->fContainer == inContainer;
}

VQzTokens* VMethodCodeCache::Retain(CPseudoResContainer* inContainer, sLONG inMethodID, sWORD* outError, const Reader& inRead)
{
	// The stamps are taken before the read: a change made while it reads moves them past
	// what the entry remembers, so the entry is not trusted again. The epoch before them.
	const uint64_t epoch = GetCodeSourcesEpoch();
	uLONG methodsStamp = GetProjectMethodsStamp();
	sLONG containerStamp = inContainer ? inContainer->GetCurrentStamp() : 0;
	// The generation before the stamps' entry is looked at: an entry dropped after this moves
	// it, and the hit remembered below is then not trusted.
	const uint64_t generation = fGeneration.load(std::memory_order_acquire);
	RememberedHit* slot = HitSlot(inMethodID);
	if (slot && slot->fCache == this && slot->fGeneration == generation && slot->fMethodID == inMethodID && slot->fContainer == inContainer
		&& slot->fMethodsStamp == methodsStamp && slot->fContainerStamp == containerStamp && slot->fCode) {
		if (outError)
			*outError = 0;
		return RetainRefCountable(slot->fCode.Get());
	}
	auto remember = [&](VQzTokens* inCode) {
		if (!slot)
			return;
		RememberedHit& hit = *slot;
		hit.fEpoch = epoch;
		hit.fCache = this;
		hit.fGeneration = generation;
		hit.fMethodID = inMethodID;
		hit.fContainer = inContainer;
		hit.fMethodsStamp = methodsStamp;
		hit.fContainerStamp = containerStamp;
		hit.fCode = VRefPtr<VQzTokens>(inCode);
	};
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (inContainer != fContainer) {
			// Another container (the structure was closed and another opened): nothing held
			// belongs to it.
			fEntries.clear();
			fContainer = inContainer;
			NewGeneration();
		}
		auto found = fEntries.find(inMethodID);
		if (found != fEntries.end()) {
			const Entry& entry = found->second;
			if (entry.fMethodsStamp == methodsStamp && entry.fContainerStamp == containerStamp) {
				if (outError)
					*outError = 0;
				if (fGeneration.load(std::memory_order_relaxed) == generation)
					remember(entry.fCode.Get());
				return RetainRefCountable(entry.fCode.Get());
			}
			fEntries.erase(found);
			NewGeneration();
		}
	}
	sWORD error = 0;
	VQzTokens* code = inRead(inMethodID, &error);
	if (outError)
		*outError = error;
	if (!code)
		return nullptr;
	std::lock_guard<std::mutex> lock(fLock);
	if (inContainer == fContainer) {
		Entry& entry = fEntries[inMethodID];
		entry.fCode = VRefPtr<VQzTokens>(code);
		entry.fMethodsStamp = methodsStamp;
		entry.fContainerStamp = containerStamp;
	}
	return code;
}

void VMethodCodeCache::Clear()
{
	std::lock_guard<std::mutex> lock(fLock);
	fEntries.clear();
	NewGeneration();
}

size_t VMethodCodeCache::CountEntries() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fEntries.size();
}

std::shared_ptr<VMethodCodeCache> NewMethodCodeCache()
{
	return std::make_shared<VMethodCodeCache>();
}
