#include "database/application/VMethodCodeCache.h"

#include "database/application/ProjectMethodsStamp.h"
#include "language/tokens/VQzTokens.h"
#include "resources/CPseudoResContainer.h"

using namespace ulmo;

VQzTokens* VMethodCodeCache::Retain(CPseudoResContainer* inContainer, sLONG inMethodID, sWORD* outError, const Reader& inRead)
{
	// The stamps are taken before the read: a change made while it reads moves them past
	// what the entry remembers, so the entry is not trusted again.
	uLONG methodsStamp = GetProjectMethodsStamp();
	sLONG containerStamp = inContainer ? inContainer->GetCurrentStamp() : 0;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (inContainer != fContainer) {
			// Another container (the structure was closed and another opened): nothing held
			// belongs to it.
			fEntries.clear();
			fContainer = inContainer;
		}
		auto found = fEntries.find(inMethodID);
		if (found != fEntries.end()) {
			const Entry& entry = found->second;
			if (entry.fMethodsStamp == methodsStamp && entry.fContainerStamp == containerStamp) {
				if (outError)
					*outError = 0;
				return RetainRefCountable(entry.fCode.Get());
			}
			fEntries.erase(found);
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
