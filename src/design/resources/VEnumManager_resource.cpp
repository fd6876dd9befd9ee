/*
 * Keeps the index of the choice lists in the map fLists, from ID to name entry, and stores it with
 * the lists in the database's resource container. A change takes the lock first, then touches the
 * list's own resource, the map, the modification count and the index as far as it concerns them.
 * The lock sits in a local variable, so it is still held while the index is written. ReadIndex
 * fills the map and has to run before the lists are used, as the factory does for a manager it
 * makes. Without a database there is neither container nor lock.
 */
#include "design/resources/VEnumManager_resource.h"

#include "database/application/VQzDatabase.h"
#include "design/resources/ChoiceListDialogs.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValue.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/text/MacText.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <algorithm>
#include <cstring>

using ulmo::sLONG;
using ulmo::VRefPtr;
using ulmo::VString;
using ulmo::VValueBag;

namespace {

constexpr ResType kIndexType = ulmo::MakeOsType("LEQz");
constexpr ResType kListType = ulmo::MakeOsType("List");

class VResourceChoiceListManagers final : public IChoiceListManagerFactory {
public:
	VEnumManager* NewChoiceListManager(VQzDatabase* inDatabase) override
	{
		VRefPtr<VEnumManager_resource> manager(new VEnumManager_resource(inDatabase), false);
		if (!manager->ReadIndex())
			return nullptr;
		return manager.Forget();
	}
};

// The initialiser runs while the library's static objects are set up; its value is not needed,
// only its effect. The factory is a static of the lambda, so the installed pointer stays valid
// after the lambda returns.
[[maybe_unused]] const bool sFactoryInstalled = [] {
	static VResourceChoiceListManagers sFactory;
	ChoiceListManagerFactorySlot().Install(&sFactory);
	return true;
}();

int16_t WriteResourceBytes(CPseudoResContainer* inContainer, ResType inType, sLONG inID, const void* inBytes, size_t inSize)
{
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, ulmo::VTime::Now());
	sLONG stamp = 0;
	return inContainer->AddResourceData(inBytes, sLONG(inSize), inType, inID, &info, &stamp, true);
}

} // namespace

VEnumManager_resource::VEnumManager_resource(VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
{}

CPseudoResContainer* VEnumManager_resource::GetContainer() const
{
	return fDatabase ? fDatabase->GetResourceContainer() : nullptr;
}

bool VEnumManager_resource::LockForChange(VQzUserLock* inHeldLock, VRefPtr<VQzUserLock>& outLock) const
{
	// Without a lock manager the change is allowed and outLock stays as it was, so callers have to
	// go by the result and not by the pointer.
	VQzUserLockManager* locks = fDatabase ? fDatabase->GetUserLockManager() : nullptr;
	if (!locks)
		return true;
	outLock.Adopt(locks->LockChoiceLists(kLockWaitAndRetry, inHeldLock));
	return outLock.Get() != nullptr;
}

VQzUserLock* VEnumManager_resource::LockForEditing(ulmo::VWindow*, VQzUserLock* inHeldLock)
{
	VQzUserLockManager* locks = fDatabase ? fDatabase->GetUserLockManager() : nullptr;
	return locks ? locks->LockChoiceLists(kLockShowDialog, inHeldLock) : nullptr;
}

bool VEnumManager_resource::ReadIndex()
{
	CPseudoResContainer* container = GetContainer();
	if (!container)
		return true;
	int16_t err = 0;
	MemHandle handle = container->GetResource(kIndexType, 0, &err);
	if (!handle || GetMemHandleSize(handle) == 0)
		return true;
	ulmo::VConstPtrStream stream(*handle, ulmo::VSize(GetMemHandleSize(handle)));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	ulmo::VError read = stream.OpenReading();
	if (read == ulmo::VE_OK)
		read = bag->ReadFromStream(&stream);
	(void)stream.CloseReading();
	// The map has not been touched yet, so a failed read leaves it empty after Reload and in a new
	// manager, for which the factory then answers null.
	if (read != ulmo::VE_OK)
		return false;
	ulmo::VIndex count = bag->GetElementsCount("Enum");
	for (ulmo::VIndex i = 1; i <= count; ++i) {
		VRefPtr<VEnumInfo> info(NewEnumInfoFromBag(bag->GetNthElement("Enum", i)), false);
		// Elements count from 1. Of two elements with the same ID the later one stays; one that
		// gives no info is passed over.
		if (info)
			fLists[info->GetID()] = info;
	}
	return true;
}

bool VEnumManager_resource::Reload()
{
	fLists.clear();
	return ReadIndex();
}

void VEnumManager_resource::WriteIndexBag(VValueBag& ioBag) const
{
	for (const auto& entry : fLists)
		entry.second->WriteToBag(*ioBag.AddNewElement("Enum"));
}

bool VEnumManager_resource::SaveIndex()
{
	CPseudoResContainer* container = GetContainer();
	VValueBag bag;
	WriteIndexBag(bag);
	ulmo::VPtrStream stream;
	ulmo::VError err = stream.OpenWriting();
	if (err == ulmo::VE_OK)
		err = bag.WriteToStream(&stream);
	ulmo::VError closed = stream.CloseWriting();
	// The index is stored only when both writing and closing the stream succeeded, so a
	// half-written bag does not replace the one in the container.
	if (err == ulmo::VE_OK && closed == ulmo::VE_OK && container)
		(void)WriteResourceBytes(container, kIndexType, 0, stream.GetDataPtr(), stream.GetDataSize());
	return true;
}

VTree* VEnumManager_resource::LoadListTree(int32_t inID)
{
	CPseudoResContainer* container = GetContainer();
	if (!container)
		return nullptr;
	int16_t err = 0;
	MemHandle handle = container->GetResource(kListType, inID, &err);
	if (!handle)
		return nullptr;
	return ReadListImage(*handle, size_t(GetMemHandleSize(handle)), 0, fDatabase, nullptr);
}

bool VEnumManager_resource::ChooseFromList(ulmo::VWindow* inWindow, int32_t inID, VString& outText, int32_t& outReference)
{
	return ChooseFromChoiceList(fDatabase, inWindow, inID, outText, outReference);
}

int16_t VEnumManager_resource::SaveList(const VTree& inList, const VString& inName, VQzUserLock* inHeldLock, int32_t* outID)
{
	// The image is made before the lock is asked for: a list that cannot be turned into one
	// answers -1 with nothing locked or changed.
	std::vector<uint8_t> image;
	if (MakeListImage(inList, image) != ulmo::VE_OK)
		return -1;
	CPseudoResContainer* container = GetContainer();
	if (!container)
		return 0;
	VRefPtr<VQzUserLock> lock;
	if (!LockForChange(inHeldLock, lock))
		return 0;
	int32_t id = 0;
	// A list already known by this name keeps its ID and has its stored tree overwritten. Only a
	// new name takes an unused ID from the container, enters the map and makes the index be saved
	// again.
	bool isNew = !FindListByName(inName, &id);
	if (isNew) {
		int16_t err = 0;
		id = container->GetUniqueID(kListType, &err);
		if (err != 0)
			return err;
	}
	int16_t written = WriteResourceBytes(container, kListType, id, image.data(), image.size());
	if (written == kPseudoResOK) {
		if (isNew)
			fLists[id] = VRefPtr<VEnumInfo>(new VEnumInfo(id, inName), false);
		if (outID)
			*outID = id;
	}
	++fModificationCount;
	if (written == kPseudoResOK && isNew)
		(void)SaveIndex();
	return written;
}

int16_t VEnumManager_resource::SaveListContent(const VTree& inList, int32_t inID, VQzUserLock* inHeldLock)
{
	std::vector<uint8_t> image;
	if (MakeListImage(inList, image) != ulmo::VE_OK)
		return -1;
	CPseudoResContainer* container = GetContainer();
	if (!container)
		return 0;
	VRefPtr<VQzUserLock> lock;
	if (!LockForChange(inHeldLock, lock) || fLists.find(inID) == fLists.end())
		return 0;
	int16_t written = WriteResourceBytes(container, kListType, inID, image.data(), image.size());
	++fModificationCount;
	return written;
}

bool VEnumManager_resource::DeleteList(int32_t inID, VQzUserLock* inHeldLock)
{
	VRefPtr<VQzUserLock> lock;
	if (!LockForChange(inHeldLock, lock))
		return false;
	auto found = fLists.find(inID);
	if (found == fLists.end())
		return false;
	if (CPseudoResContainer* container = GetContainer())
		(void)container->RemoveResource(kListType, inID);
	fLists.erase(found);
	++fModificationCount;
	(void)SaveIndex();
	return true;
}

void VEnumManager_resource::RenameList(int32_t inID, const VString& inName, VQzUserLock* inHeldLock)
{
	VRefPtr<VQzUserLock> lock;
	if (!LockForChange(inHeldLock, lock))
		return;
	auto found = fLists.find(inID);
	if (found == fLists.end())
		return;
	// Renaming puts a new entry in the map and leaves the old object unchanged. The list's tree is
	// not rewritten, because the name is kept in the index.
	found->second = VRefPtr<VEnumInfo>(new VEnumInfo(inID, inName), false);
	++fModificationCount;
	(void)SaveIndex();
}

void VEnumManager_resource::AddOrphanList(int32_t inID)
{
	VString name("__recovered_");
	name += VString::Printf("%d", int(inID));
	// List 12 is entered as "__recovered_12", replacing an entry with that ID. This changes the
	// map alone; it reaches the container with the next SaveIndex.
	fLists[inID] = VRefPtr<VEnumInfo>(new VEnumInfo(inID, name), false);
}

bool VEnumManager_resource::GetListName(int32_t inID, ulmo::VValueSingle& outName) const
{
	outName.FromString(VString());
	auto found = fLists.find(inID);
	if (found == fLists.end())
		return false;
	outName.FromString(found->second->GetNameRef());
	return true;
}

void VEnumManager_resource::ReadLegacyIndex(MemHandle inHandle)
{
	int32_t size = GetMemHandleSize(inHandle);
	if (size < 2)
		return;
	const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*inHandle);
	int16_t count = 0;
	std::memcpy(&count, bytes, 2);
	for (int32_t k = 0; k < count; ++k) {
		// With a count of 3 and a handle of 100 bytes the entries start at 6, 40 and 74. The third
		// would end at 108, so two are read. A negative count reads none.
		size_t entry = 6 + 34 * size_t(k);
		// An entry past the handle's end ends the index.
		if (entry + 34 > size_t(size))
			break;
		// The first byte of the entry is the name's length. It is held to 31 so that a larger
		// value cannot run into the ID at byte 32.
		uint8_t length = std::min<uint8_t>(bytes[entry], 31);
		VString name;
		CopyMacTextToString(bytes + entry + 1, length, name);
		int16_t id = 0;
		std::memcpy(&id, bytes + entry + 32, 2);
		fLists[id] = VRefPtr<VEnumInfo>(new VEnumInfo(id, name), false);
	}
}

VEnumManager* NewChoiceListManagerFromLegacyIndex(MemHandle inHandle)
{
	// With no database the manager has no container, so its entries stay in memory; WriteIndexBag
	// can hand them on.
	auto* manager = new VEnumManager_resource(nullptr);
	manager->ReadLegacyIndex(inHandle);
	return manager;
}
