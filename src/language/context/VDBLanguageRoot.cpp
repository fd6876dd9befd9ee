/*
 * Keeps one registry of language contexts for a group of linked roots, together with the lists,
 * managers and debug logger they share. Calls that touch the registry first climb to the outermost
 * root, then work on its maps under its lock. Links between roots therefore have to be in place
 * before a context registers, because a later link would send lookups to another root. Shared
 * objects sit in atomic slots that are filled on first use and read without the lock.
 */
#include "language/context/VDBLanguageRoot.h"

#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/DirectBodies.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

#include <atomic>

using namespace ulmo;

namespace {

// Roots are made by the opening code, contexts by any process (preemptive ones included):
// both counters are shared between threads.
std::atomic<uint32_t> sRootSerialCounter{ 0 };
std::atomic<uint32_t> sContextSequence{ 0 };

// The low ten bits of a context id hold these bits of the root serial, the upper 22 hold the
// sequence. Serials 3 and 1027 look the same in an id, since 1027 & 0x3FF is 3.
constexpr uint32_t kSerialBits = 0x3FF;

// Dialects whose collation the language's text comparisons do not use: their processes
// compare with the US English rules.
bool UsesEnglishCollation(DialectCode inDialect)
{
	return inDialect == 0x405 || inDialect == 0x41F || inDialect == 0x425 || inDialect == 0x427;
}

} // namespace

VDBLanguageRoot::VDBLanguageRoot(VQzDatabase* inDatabase, VDBLanguageRoot* inHostRoot, bool inUnicodeMode)
	: fDatabase(inDatabase)
	, fHostRoot(inHostRoot)
	, fRootSerial(sRootSerialCounter.fetch_add(1) + 1)
	, fUnicodeMode(inUnicodeMode)
{
	// Read through the host because this root's own wrapper link is still null during
	// construction. A root without a host starts at 1.
	fRangeChecking = inHostRoot ? GetOutermostRoot(inHostRoot)->GetRangeChecking() : 1;
}

VDBLanguageRoot::~VDBLanguageRoot()
{
	ReleaseSlot(fNamedSets);
	ReleaseSlot(fNamedSelections);
	ReleaseSlot(fFileManager);
	ReleaseSlot(fTreeCommands);
	fDebugLogger = nullptr;
	// The exchange tells whether this root is still counted in sDebugLogsOn, so the count drops
	// once for a root that ends with its log on. Left out, AnyDebugLogOn would answer true from
	// then on.
	if (fDebugLogOn.exchange(false, std::memory_order_acq_rel))
		sDebugLogsOn.fetch_sub(1, std::memory_order_acq_rel);
	ReleaseSlot(fSemaphores);
	ReleaseSlot(fXMLManager);
}

VDBLanguageRoot* VDBLanguageRoot::GetOutermostRoot(VDBLanguageRoot* inRoot)
{
	if (!inRoot)
		return nullptr;
	// A missing link leaves the climb where it is. For an inner root C wrapped by W, hosted by H,
	// itself wrapped by X, the steps are C to W, W to H, H to X. Only one host link is followed,
	// so a host's own host is not looked at.
	VDBLanguageRoot* wrapper = inRoot->fWrapperRoot ? inRoot->fWrapperRoot : inRoot;
	VDBLanguageRoot* host = wrapper->fHostRoot ? wrapper->fHostRoot : wrapper;
	return host->fWrapperRoot ? host->fWrapperRoot : host;
}

bool VDBLanguageRoot::IsRemote() const
{
	return fDatabase && fDatabase->IsApplicationRemote();
}

void VDBLanguageRoot::SetRangeChecking(uint8_t inRangeChecking)
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	StLocker<VCriticalSection> lock(outermost->fLock);
	// Every running context follows; new ones copy the outermost root's byte.
	for (auto& entry : outermost->fContextsByRootSerial)
		entry.second->SetRangeChecking(inRangeChecking);
	outermost->fRangeChecking = inRangeChecking;
}

VDBLanguageContext* VDBLanguageRoot::CreateLanguageContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext, VIntlMgr* inIntlManager)
{
	// False makes the pointer take over the reference NewContext returned instead of adding one,
	// so the null returns below also release the new context.
	VRefPtr<VDBLanguageContext> context(NewContext(inBaseContext, inHostContext), false);
	if (!context)
		return nullptr;
	VDBLanguageContext* effective = GetEffectiveLanguageContext(context.Get());
	// These settings go on the effective context, which need not be the one just made. With a host
	// context the step is skipped, so the effective context must already have a manager and a
	// collator to pass the check below.
	if (!inHostContext && inIntlManager) {
		VRefPtr<VIntlMgr> clone(inIntlManager->Clone(), false);
		if (clone) {
			effective->SetIntlManager(clone.Get());
			VCollator* collator = clone->GetCollator();
			if (collator && UsesEnglishCollation(collator->GetDialectCode()))
				effective->SetCollator(new VCollator(DC_ENGLISH_US), true);
			else
				effective->SetCollator(collator, false);
		}
	}
	if (!effective->GetIntlManager() || !effective->GetCollator())
		return nullptr;
	context->InitSystemVariables();
	return context.Forget();
}

void VDBLanguageRoot::RegisterContext(VDBLanguageContext* inContext, uint32_t* outID)
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	StLocker<VCriticalSection> lock(outermost->fLock);
	// The sequence has 22 bits: once it wraps, an id still in use is skipped rather than
	// given to a second context.
	uint32_t id = 0;
	// Sequence 5 on root serial 3 gives 5 << 10 | 3 = 5123. A sequence that is a multiple of
	// 4,194,304 shifts out to zero and is skipped as well, so 0 is never given as an id. The test
	// and the insertion share one lock, so two threads cannot settle on the same id.
	do {
		uint32_t n = sContextSequence.fetch_add(1) + 1;
		id = (n << 10) | (fRootSerial & kSerialBits);
	} while ((id >> 10) == 0 || outermost->fContextsByID.count(id) != 0);
	outermost->fContextsByID[id] = inContext;
	outermost->fContextsByRootSerial.emplace(fRootSerial, inContext); // after existing entries of the key
	if (outID)
		*outID = id;
}

void VDBLanguageRoot::UnregisterContext(VDBLanguageContext* inContext)
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	StLocker<VCriticalSection> lock(outermost->fLock);
	auto found = outermost->fContextsByID.find(inContext->GetID());
	// The pointer is compared too, so that an entry belonging to another context is left alone.
	if (found != outermost->fContextsByID.end() && found->second == inContext)
		outermost->fContextsByID.erase(found);
	// The second map is searched under this root's serial, so the call has to be made on the root
	// that registered the context.
	auto range = outermost->fContextsByRootSerial.equal_range(fRootSerial);
	for (auto it = range.first; it != range.second; ++it) {
		if (it->second == inContext) {
			outermost->fContextsByRootSerial.erase(it);
			// The erased iterator can no longer be advanced, and a context is entered once per
			// registration.
			break;
		}
	}
}

VDBLanguageContext* VDBLanguageRoot::FindContextByIdLocked(uint32_t inOwnerID, bool inByRootSerial) const
{
	auto byID = fContextsByID.find(inOwnerID);
	VDBLanguageContext* owner = byID != fContextsByID.end() ? byID->second : nullptr;
	if (!inByRootSerial)
		return owner;
	// The id carries ten bits of the root serial. The root is the owner's when the owner is
	// still registered; otherwise the bits must name exactly one registered root.
	uint32_t serial = 0;
	if (owner) {
		serial = owner->GetRoot()->GetRootSerial();
	} else {
		bool found = false;
		// upper_bound jumps over the other contexts of a serial, so a root with several contexts
		// does not count as two. For id 5123 the bits are 3: with serials 3 and 1027 both
		// registered the answer is null, with 1027 alone it is that root's.
		for (auto it = fContextsByRootSerial.begin(); it != fContextsByRootSerial.end(); it = fContextsByRootSerial.upper_bound(it->first)) {
			if ((it->first & kSerialBits) != (inOwnerID & kSerialBits))
				continue;
			if (found)
				return nullptr; // two roots share the bits: no guess
			found = true;
			serial = it->first;
		}
		if (!found)
			return nullptr;
	}
	auto oldest = fContextsByRootSerial.find(serial);
	return oldest != fContextsByRootSerial.end() ? oldest->second : nullptr;
}

VDBLanguageContext* VDBLanguageRoot::FindContextById(const VDBLanguageContext* inCaller, uint32_t inOwnerID, bool inByRootSerial)
{
	// A null caller counts as cooperative.
	bool callerPreemptive = inCaller && inCaller->IsPreemptive();
	if (inByRootSerial && callerPreemptive)
		return nullptr;
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	StLocker<VCriticalSection> lock(outermost->fLock);
	VDBLanguageContext* found = outermost->FindContextByIdLocked(inOwnerID, inByRootSerial);
	if (!found)
		return nullptr;
	if (callerPreemptive) {
		auto caller = const_cast<VDBLanguageContext*>(inCaller);
		// Contexts of one process are recognised by their common effective context, so the two
		// pointers need not be equal.
		return GetEffectiveLanguageContext(found) == GetEffectiveLanguageContext(caller) ? found : nullptr;
	}
	return found->IsPreemptive() ? nullptr : found;
}

size_t VDBLanguageRoot::CountRegisteredContexts()
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	StLocker<VCriticalSection> lock(outermost->fLock);
	return outermost->fContextsByID.size();
}

void VDBLanguageRoot::SetAssertionsOfEveryContext(bool inEnabled)
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	StLocker<VCriticalSection> lock(outermost->fLock);
	for (auto& [id, context] : outermost->fContextsByID)
		context->SetAssertionsEnabled(inEnabled);
}

// --- Database-wide objects

VNamedSetList* VDBLanguageRoot::GetNamedSetList(bool inCreate)
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	if (!inCreate)
		return outermost->fNamedSets.load(std::memory_order_acquire);
	return PublishOnce(outermost->fNamedSets, [] { return new VNamedSetList(true); });
}

VNamedSelectionList* VDBLanguageRoot::GetNamedSelectionList(bool inCreate)
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	if (!inCreate)
		return outermost->fNamedSelections.load(std::memory_order_acquire);
	return PublishOnce(outermost->fNamedSelections, [] { return new VNamedSelectionList; });
}

VQzFileManager* VDBLanguageRoot::GetFileManager()
{
	return PublishOnce(GetOutermostRoot(this)->fFileManager, [] { return new VQzFileManager; });
}

ulmo::IRefCountable* VDBLanguageRoot::GetXMLManager(ProcessObjectMaker inMake)
{
	return PublishOnce(GetOutermostRoot(this)->fXMLManager, inMake);
}

VTreeCommands* VDBLanguageRoot::GetTreeCommands()
{
	return PublishOnce(GetOutermostRoot(this)->fTreeCommands, [] { return new VTreeCommands; });
}

VTreeCommands* VDBLanguageRoot::FindTreeCommands()
{
	return GetOutermostRoot(this)->fTreeCommands.load(std::memory_order_acquire);
}

void VDBLanguageRoot::SetTreeCommands(VTreeCommands* inCommands)
{
	// Retained before the exchange, so that setting the object already in the slot cannot drop its
	// last reference. Null just empties the slot.
	if (inCommands)
		inCommands->Retain();
	if (VTreeCommands* old = fTreeCommands.exchange(inCommands, std::memory_order_acq_rel))
		old->Release();
}

void VDBLanguageRoot::CreateSemaphoreList()
{
	PublishOnce(fSemaphores, [] { return new VQzSemaphoreList; });
}

VQzSemaphoreList* VDBLanguageRoot::GetSemaphoreList()
{
	// The nearest list on the way up the wrapper links wins. Host links are not followed.
	for (VDBLanguageRoot* root = this; root; root = root->fWrapperRoot)
		if (VQzSemaphoreList* list = root->fSemaphores.load(std::memory_order_acquire))
			return list;
	return nullptr;
}

VDebugLogger* VDBLanguageRoot::RetainDebugLogger()
{
	if (sDebugLogsOn.load(std::memory_order_acquire) == 0)
		return nullptr;
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	if (!outermost->fDebugLogOn.load(std::memory_order_acquire))
		return nullptr;
	// The log may have been turned off since the flag was read, hence the null test below.
	// Retaining under the lock keeps SetDebugLogger from letting the logger go between the read
	// and the Retain.
	StLocker<VCriticalSection> lock(outermost->fLock);
	VDebugLogger* logger = outermost->fDebugLogger.Get();
	if (logger)
		logger->Retain();
	return logger;
}

bool VDBLanguageRoot::IsOutermostDebugLogOn()
{
	return GetOutermostRoot(this)->fDebugLogOn.load(std::memory_order_acquire);
}

void VDBLanguageRoot::SetDebugLogger(VDebugLogger* inLogger)
{
	VDBLanguageRoot* outermost = GetOutermostRoot(this);
	// Declared outside the locked block, so the old logger's reference is released after the lock
	// is left.
	VRefPtr<VDebugLogger> previous;
	{
		StLocker<VCriticalSection> lock(outermost->fLock);
		previous = outermost->fDebugLogger;
		outermost->fDebugLogger = VRefPtr<VDebugLogger>(inLogger);
		const bool on = inLogger != nullptr;
		// Only a change between on and off moves the count and the epoch. Replacing one logger by
		// another leaves both as they are.
		if (outermost->fDebugLogOn.exchange(on, std::memory_order_acq_rel) != on) {
			sDebugLogsOn.fetch_add(on ? 1 : -1, std::memory_order_acq_rel);
			MoveDirectRoadsEpoch();
		}
	}
}
