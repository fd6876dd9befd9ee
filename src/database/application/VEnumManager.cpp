/*
 * Serves lookups over a map of choice-list entries sorted by ID, so name search, access by
 * position and ID listing all follow ascending ID. An iterator copies the IDs once, then asks the
 * manager again for each entry it visits, so a list removed meanwhile reads as null rather than as
 * a stale entry. Managers come from whatever factory sits in the service slot, and the database
 * keeps the one set on it.
 */
#include "database/application/VEnumManager.h"

#include "database/application/VQzDatabase.h"
#include "platform/base/VValueBag.h"
#include "runtime/locks/VQzUserLockManager.h"

using ulmo::VRefPtr;
using ulmo::VString;

void VEnumInfo::WriteToBag(ulmo::VValueBag& ioBag) const
{
	ioBag.SetLong("ID", fID);
	ioBag.SetString("Name", fName);
}

VEnumInfo* NewEnumInfoFromBag(const ulmo::VValueBag* inBag)
{
	ulmo::sLONG id = 0;
	VString name;
	if (!inBag || !inBag->GetLong("ID", id) || !inBag->GetString("Name", name))
		return nullptr;
	return new VEnumInfo(id, name);
}

VQzUserLock* VEnumManager::LockForEditing(ulmo::VWindow*, VQzUserLock* inHeldLock)
{
	return ulmo::RetainRefCountable(inHeldLock);
}

bool VEnumManager::FindListByName(const VString& inName, int32_t* outID) const
{
	for (const auto& [id, info] : fLists) {
		if (info->GetNameRef().EqualToString(inName, false)) {
			if (outID)
				*outID = id;
			return true;
		}
	}
	if (outID)
		*outID = 0;
	return false;
}

VRefPtr<VEnumInfo> VEnumManager::RetainListInfo(int32_t inID) const
{
	auto found = fLists.find(inID);
	return found == fLists.end() ? VRefPtr<VEnumInfo>() : found->second;
}

VRefPtr<VEnumInfo> VEnumManager::RetainNthList(int32_t inIndex) const
{
	if (inIndex < 0 || size_t(inIndex) >= fLists.size())
		return VRefPtr<VEnumInfo>();
	auto it = fLists.begin();
	// Map iterators only step one at a time, so the cost grows with the index; the check above
	// keeps this walk from passing the end.
	std::advance(it, inIndex);
	return it->second;
}

void VEnumManager::GetListIDs(std::vector<int32_t>& ioIDs) const
{
	// Appends without clearing, so IDs already in the caller's vector stay in front.
	for (const auto& entry : fLists)
		ioIDs.push_back(entry.first);
}

VEnumIterator::VEnumIterator(VQzDatabase* inDatabase)
	: fManager(inDatabase ? inDatabase->GetChoiceListManager() : nullptr)
{
	if (fManager)
		fManager->GetListIDs(fIDs);
}

VRefPtr<VEnumInfo> VEnumIterator::Current() const
{
	return (fManager && !AtEnd()) ? fManager->RetainListInfo(fIDs[fPosition]) : VRefPtr<VEnumInfo>();
}

QZ_DEFINE_SERVICE_SLOT(IChoiceListManagerFactory, VNoChoiceListManagers, ChoiceListManagerFactorySlot);

VEnumManager* NewChoiceListManager(VQzDatabase* inDatabase)
{
	return ChoiceListManagerFactorySlot().Get().NewChoiceListManager(inDatabase);
}

void VQzDatabase::SetChoiceListManager(VEnumManager* inManager)
{
	fChoiceLists = VRefPtr<VEnumManager>(inManager);
}
