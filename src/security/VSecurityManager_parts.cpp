/*
 * Loads, creates and saves the four security parts, kept as bag resources in fContainer: 0 and 1
 * are the providers, 2 the access granters and 3 the schema granters. LoadPart turns bytes into a
 * bag and installs it, and SavePart writes the bag back. RefreshModifiedParts saves the modified
 * parts as one group of changes and sets fComplete once all four are present. Until then a missing
 * resource may start as an empty part; afterwards it may not. Changed bits mark parts that
 * ReloadChangedParts has to read again.
 */
#include "security/VSecurityManager.h"

#include "platform/base/VBlob.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

// The localized list supplies the name, with an English fallback when the string is not found. An
// id other than kFirstUserID gets the second name.
VString GetBuiltInUserName(sLONG inID)
{
	VString name;
	const bool found = inID == kFirstUserID ? GetListStringOrId(133, 1, name) : GetListStringOrId(132, 7, name);
	return found ? name : VString(inID == kFirstUserID ? "Designer" : "Administrator");
}

namespace {

// A granter part over its bag: the index made anew and loaded from it.
template <class T>
void InstallGranterPart(std::unique_ptr<VItemsIndex<T>>& outIndex, VRefPtr<VValueBag>& outBag, VValueBag* inBag, sLONG inFirstID)
{
	// The part takes its own reference, because SavePart later writes this same bag.
	outBag = VRefPtr<VValueBag>(inBag);
	outIndex = std::make_unique<VItemsIndex<T>>(inFirstID);
	outIndex->LoadFromArray(inBag);
}

} // namespace

// The bag is borrowed from its owner, and null means the part is not there.
VValueBag* VSecurityManager::GetPartBag(sLONG inPart) const
{
	switch (inPart) {
	case 0: return fProvider0 ? fProvider0->GetBag() : nullptr;
	case 1: return fProvider1 ? fProvider1->GetBag() : nullptr;
	case 2: return fAccessGranterBag.Get();
	case 3: return fSchemaGranterBag.Get();
	default: return nullptr;
	}
}

bool VSecurityManager::IsPartModified(sLONG inPart) const
{
	switch (inPart) {
	case 0: return fProvider0 && fProvider0->IsModified();
	case 1: return fProvider1 && fProvider1->IsModified();
	case 2: return fAccessGranters && fAccessGranters->IsModified();
	case 3: return fSchemaGranters && fSchemaGranters->IsModified();
	default: return false;
	}
}

void VSecurityManager::ClearPartModified(sLONG inPart)
{
	if (inPart == 0 || inPart == 1) {
		if (VSecurityProvider* provider = GetProvider(inPart))
			provider->ClearModified();
	} else if (inPart == 2 && fAccessGranters) {
		fAccessGranters->ClearModified();
	} else if (inPart == 3 && fSchemaGranters) {
		fSchemaGranters->ClearModified();
	}
}

bool VSecurityManager::SavePart(sLONG inPart, bool inForce)
{
	StLocker<VCriticalSection> lock(fLock);
	// A store that cannot be written is no failure for a local database: the answer is true, and
	// the part stays modified.
	if (!inForce && !fWritable)
		return !IsDatabaseRemote();
	if (!fContainer)
		return false;
	const VValueBag* bag = GetPartBag(inPart);
	std::vector<uBYTE> bytes;
	if (!bag || !WriteBagBytes(*bag, bytes))
		return false;
	int16_t result;
	if (fContainer->HasResource(kSecurityPartType, inPart)) {
		result = fContainer->SetResourceData(kSecurityPartType, inPart, bytes.data(), sLONG(bytes.size()), nullptr);
	} else {
		// inForce can overwrite an existing resource, but a new one is added only to a writable
		// store of a database that is not remote.
		if (IsDatabaseRemote() || !fWritable)
			return false;
		result = fContainer->AddResourceData(bytes.data(), sLONG(bytes.size()), kSecurityPartType, inPart, nullptr, nullptr, false);
	}
	if (result != kPseudoResOK)
		return false;
	// The flag is cleared only after a successful write, so a failed save is tried again at the
	// next refresh.
	ClearPartModified(inPart);
	return true;
}

bool VSecurityManager::CreateEmptyPart(sLONG inPart)
{
	StLocker<VCriticalSection> lock(fLock);
	switch (inPart) {
	case 0:
	case 1: {
		// A provider given no bag makes its own and, having no users, marks itself modified.
		VRefPtr<VSecurityProvider> provider(new VSecurityProvider(inPart, nullptr), false);
		SetProvider(provider.Get());
		return GetProvider(inPart) != nullptr;
	}
	case 2:
		// The temporary reference lives until the call ends, and by then the part holds its own.
		InstallGranterPart(fAccessGranters, fAccessGranterBag, VRefPtr<VValueBag>(new VValueBag, false).Get(), kAccessGranterFirstID);
		// The new part counts as a change, so the next refresh writes it.
		fAccessGranters->SetModified();
		return true;
	case 3:
		InstallGranterPart(fSchemaGranters, fSchemaGranterBag, VRefPtr<VValueBag>(new VValueBag, false).Get(), kDefaultSchemaID);
		fSchemaGranters->SetModified();
		return true;
	default:
		return false;
	}
}

bool VSecurityManager::LoadPart(sLONG inPart)
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fContainer || inPart < 0 || inPart > 3)
		return false;
	if (!fContainer->HasResource(kSecurityPartType, inPart)) {
		// A store without users and groups yet: the part starts empty (saved once changed).
		return fWritable && IsDatabaseLocal() && !fComplete && CreateEmptyPart(inPart);
	}
	VBlobWithPtr blob;
	bool swap = false;
	const int16_t read = fContainer->GetResourceIntoValue(kSecurityPartType, inPart, 0, blob, &swap);
	// A resource without bytes is treated like a missing one: it becomes an empty part during the
	// first load and is refused once fComplete is set.
	if (read == kPseudoResEmpty || (read == kPseudoResOK && blob.GetSize() == 0))
		return !fComplete && fWritable && CreateEmptyPart(inPart);
	if (read != kPseudoResOK)
		return false;
	// A part that is no bag stream leaves the previous part in place.
	VRefPtr<VValueBag> bag = ReadBagBytes(blob.GetDataPtr(), blob.GetSize());
	if (!bag)
		return false;
	if (inPart >= 2) {
		if (inPart == 2)
			InstallGranterPart(fAccessGranters, fAccessGranterBag, bag.Get(), kAccessGranterFirstID);
		else
			InstallGranterPart(fSchemaGranters, fSchemaGranterBag, bag.Get(), kDefaultSchemaID);
		ClearChangedBit(inPart);
		return true;
	}
	// The new provider is fully built before SetProvider, so the previous one stays in use until
	// then.
	VRefPtr<VSecurityProvider> provider(new VSecurityProvider(inPart, bag.Get()), false);
	// A clear password hashed as it loaded is a change to save (a bag with users is modified
	// by nothing else); an empty part is not.
	const bool changed = provider->IsModified() && provider->CountUsers() > 0;
	// This also clears the flags of the user and group indexes, which IsModified takes into
	// account.
	provider->ClearModified();
	if (changed)
		provider->SetModified();
	SetProvider(provider.Get());
	ClearChangedBit(inPart);
	return true;
}

// The order matters: the built-in users need provider 0, the default schema needs part 3, and the
// closing refresh saves what these steps added. The result is true in each case; fComplete tells
// whether all four parts are there.
bool VSecurityManager::LoadAll()
{
	StLocker<VCriticalSection> lock(fLock);
	(void)LoadPart(0);
	(void)LoadPart(1);
	(void)LoadPart(2);
	(void)CreateEmptyPart(3);
	(void)LoadPart(3);
	EnsureBuiltInUsers();
	if (!fAccessGranters && IsDatabaseLocal())
		(void)CreateEmptyPart(2);
	EnsureDefaultSchema();
	(void)RefreshModifiedParts();
	return true;
}

// Nothing is saved here. The new parts stay modified until a refresh.
bool VSecurityManager::InitEmpty()
{
	StLocker<VCriticalSection> lock(fLock);
	(void)CreateEmptyPart(0);
	(void)CreateEmptyPart(1);
	(void)CreateEmptyPart(2);
	(void)CreateEmptyPart(3);
	EnsureBuiltInUsers();
	EnsureDefaultSchema();
	fComplete = true;
	return true;
}

void VSecurityManager::EnsureBuiltInUsers()
{
	StLocker<VCriticalSection> lock(fLock);
	// InitEmpty calls back into this method, but it installs provider 0 first, so the nested call
	// goes on to add the users.
	if (!fProvider0) {
		(void)InitEmpty();
		return;
	}
	for (sLONG id : { kFirstUserID, kSecondUserID }) {
		// A built-in user is recognised by id, so one that was renamed is kept as it is.
		if (fProvider0->Users().HasID(id))
			continue;
		const VString base = GetBuiltInUserName(id);
		VString name = base;
		// A taken name gets a counter: with "Administrator" in use the next tries are
		// "Administrator_1" and "Administrator_2".
		for (sLONG counter = 1; FindUserByName(name); ++counter)
			name = base + VString("_") + VString::Printf("%d", int(counter));
		VRefPtr<VUser> user(new VUser(id, name), false);
		(void)fProvider0->Users().AddItem(user.Get());
	}
}

bool VSecurityManager::RefreshModifiedParts()
{
	StLocker<VCriticalSection> lock(fLock);
	bool saved = true;
	const bool grouped = fContainer && fContainer->BeginChanges();
	// SavePart stands before "&& saved", so one failed part does not stop the others from being
	// saved.
	for (sLONG part = 0; part <= 3; ++part)
		if (IsPartModified(part))
			saved = SavePart(part, false) && saved;
	if (grouped && fContainer->EndChanges() != kPseudoResOK)
		saved = false;
	fComplete = fProvider0 && fProvider1 && fAccessGranters && fSchemaGranters;
	return saved;
}

void VSecurityManager::ReloadChangedParts()
{
	StLocker<VCriticalSection> lock(fLock);
	if (!fComplete || !fProvider0)
		return;
	// LoadPart clears the bit when it succeeds, so a part that failed to load is tried again at
	// the next call.
	for (sLONG part = 0; part <= 3 && fProvider0; ++part)
		if (IsChangedBitSet(part))
			(void)LoadPart(part);
}

void VSecurityManager::SetChangedBit(sLONG inPart)
{
	StLocker<VCriticalSection> lock(fLock);
	// Each part has the bit of its own number, so part 3 is the value 8. The range check keeps the
	// shift within the four parts.
	if (inPart >= 0 && inPart <= 3)
		fChangedBits |= uLONG(1) << inPart;
}

void VSecurityManager::ClearChangedBit(sLONG inPart)
{
	StLocker<VCriticalSection> lock(fLock);
	if (inPart >= 0 && inPart <= 3)
		fChangedBits &= ~(uLONG(1) << inPart);
}

bool VSecurityManager::IsChangedBitSet(sLONG inPart) const
{
	return inPart >= 0 && inPart <= 3 && (fChangedBits & (uLONG(1) << inPart)) != 0;
}
