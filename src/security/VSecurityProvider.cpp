/*
 * Keeps the users and groups of a provider as two indexes loaded from one bag, and converts bags
 * to bytes and back. The constructor builds the indexes and then hands the bag to SetBag, which
 * fills them. The provider's own flag and those of the indexes together tell whether the part
 * needs saving. Ids are routed to the group or the user index by IsGroupID.
 */
#include "security/VSecurityProvider.h"

#include "platform/base/VPtrStream.h"

using namespace ulmo;

VSecurityProvider::VSecurityProvider(sLONG inKind, VValueBag* inBag)
	: fKind(inKind)
	, fGroups(std::make_unique<VItemsIndex<VGroup>>(inKind == 0 ? kMaxUserMagnitude + 1 : -(kMaxUserMagnitude + 1)))
	, fUsers(std::make_unique<VItemsIndex<VUser>>(inKind == 0 ? 1 : -11))
{
	SetBag(inBag);
}

bool VSecurityProvider::IsModified() const { return fModified || fUsers->IsModified() || fGroups->IsModified(); }

void VSecurityProvider::ClearModified()
{
	fModified = false;
	fUsers->ClearModified();
	fGroups->ClearModified();
}

void VSecurityProvider::SetBag(VValueBag* inBag)
{
	// The given bag is shared by reference; without one the provider starts on a new bag.
	fBag = inBag ? VRefPtr<VValueBag>(inBag) : VRefPtr<VValueBag>(new VValueBag, false);
	// An element array is in a bag once it holds an element: a bag without users is a new
	// store, a change to save.
	if (fBag->GetElementsCount("user") == 0)
		fModified = true;
	fGroups->LoadFromArray(fBag.Get());
	fUsers->LoadFromArray(fBag.Get());
	// A password of an older store kept in clear is hashed as the part loads.
	for (const VRefPtr<VUser>& user : fUsers->GetItems())
		if (user->HashClearPassword())
			fModified = true;
}

void VSecurityProvider::SetVersion(sLONG inVersion)
{
	fModified = true;
	fBag->SetLong("version", inVersion);
}

bool VSecurityProvider::Exists(sLONG inID) const { return IsGroupID(inID) ? fGroups->HasID(inID) : fUsers->HasID(inID); }

void VSecurityProvider::Remove(sLONG inID)
{
	if (IsGroupID(inID))
		fGroups->Remove(inID);
	else
		fUsers->Remove(inID);
}

bool VSecurityProvider::RemoveFromAllGroups(sLONG inID)
{
	bool changed = false;
	// RemoveMember stands before "|| changed", so it still runs for the remaining groups once one
	// has changed.
	for (const VRefPtr<VGroup>& group : fGroups->GetItems())
		changed = group->RemoveMember(inID) || changed;
	// The groups were edited directly, so the provider records the change itself.
	if (changed)
		fModified = true;
	return changed;
}

void VSecurityProvider::RebuildFreeIDs()
{
	fUsers->RebuildFreeIDs();
	fGroups->RebuildFreeIDs();
}

bool VSecurityProvider::WriteToBytes(std::vector<uBYTE>& outBytes) const { return fBag && WriteBagBytes(*fBag, outBytes); }

bool WriteBagBytes(const VValueBag& inBag, std::vector<uBYTE>& outBytes)
{
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK)
		return false;
	const VError err = inBag.WriteToStream(&stream);
	// CloseWriting comes first in the test, so the stream is closed even when writing failed.
	// outBytes is left untouched on failure.
	if (stream.CloseWriting() != VE_OK || err != VE_OK)
		return false;
	const uBYTE* bytes = static_cast<const uBYTE*>(stream.GetDataPtr());
	// The bytes are copied because the stream's buffer does not outlive this function.
	outBytes.assign(bytes, bytes + stream.GetDataSize());
	return true;
}

VRefPtr<VValueBag> ReadBagBytes(const void* inBytes, size_t inSize)
{
	VConstPtrStream stream(inBytes, VSize(inSize));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (stream.OpenReading() != VE_OK)
		return VRefPtr<VValueBag>();
	const VError err = bag->ReadFromStream(&stream);
	// A bag that was only partly read is dropped and null returned, so callers do not see half a
	// part.
	if (stream.CloseReading() != VE_OK || err != VE_OK)
		return VRefPtr<VValueBag>();
	return bag;
}
