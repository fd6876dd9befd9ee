/*
 * Builds the folder tree from the "#GRP" resources, answers which folder holds a method, and
 * writes changed folders back. The manager owns every folder; parent and sub-folder links are
 * plain pointers into that set, so they hold only while the manager lives. Loading creates all
 * folders first, then links their members, with the trash last. Moves and removals change the
 * lists in memory and save on request, while export and import go through JSON and match folders
 * by name.
 */
#include "database/application/ObjectQzGroupManager.h"

#include "database/application/VQzDatabase.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTime.h"
#include "runtime/memory/MemHandles.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr int16_t kGroupDataTag = 251;
constexpr sLONG kGroupDataEnd = -1;

bool IsGroupMemberKind(sLONG inKind)
{
	return inKind == kGroupMemberTable || inKind == kGroupMemberMethod || inKind == kGroupMemberFolder || inKind == kGroupMemberForm;
}

// Appends the value as 32 bits in the machine's byte order, the layout ReadGroupData copies back.
void AppendWord(std::vector<char>& ioBytes, sLONG inValue)
{
	char bytes[sizeof(sLONG)];
	std::memcpy(bytes, &inValue, sizeof bytes);
	ioBytes.insert(ioBytes.end(), bytes, bytes + sizeof bytes);
}

// GetMemberIDs returns a reference, so a kind without a list needs a vector that outlives the
// call.
const std::vector<sLONG> kNoMembers;

} // namespace

// --- Folders

const std::vector<sLONG>& ObjectQzGroup::GetMemberIDs(sLONG inKind) const
{
	switch (inKind) {
	case kGroupMemberTable:
		return fTables;
	case kGroupMemberMethod:
		return fMethods;
	case kGroupMemberForm:
		return fForms;
	default:
		return kNoMembers;
	}
}

void ObjectQzGroup::AddSubgroup(ObjectQzGroup* inChild)
{
	if (!inChild || inChild == this)
		return;
	// A second call with the same child adds no second link, but still sets the parent.
	if (std::find(fSubgroups.begin(), fSubgroups.end(), inChild) == fSubgroups.end())
		fSubgroups.push_back(inChild);
	inChild->fParent = this;
}

void ObjectQzGroup::AddMemberID(sLONG inKind, sLONG inID)
{
	// Ids are appended without a test for duplicates; a folder or unknown kind is ignored, since
	// sub-folders go through AddSubgroup.
	switch (inKind) {
	case kGroupMemberTable:
		fTables.push_back(inID);
		break;
	case kGroupMemberMethod:
		fMethods.push_back(inID);
		break;
	case kGroupMemberForm:
		fForms.push_back(inID);
		break;
	default:
		break;
	}
}

bool ObjectQzGroup::RemoveMemberID(sLONG inKind, sLONG inID)
{
	// Only the first occurrence of the id goes; a kind without a list gives a null pointer and so
	// false.
	std::vector<sLONG>* ids = inKind == kGroupMemberTable ? &fTables : inKind == kGroupMemberMethod ? &fMethods : inKind == kGroupMemberForm ? &fForms : nullptr;
	auto found = ids ? std::find(ids->begin(), ids->end(), inID) : std::vector<sLONG>::iterator();
	if (!ids || found == ids->end())
		return false;
	ids->erase(found);
	return true;
}

void ObjectQzGroup::SetTrashFlag(bool inOn)
{
	// A folder met again lower down (a loop in damaged data) is not walked twice.
	if (!fVisiting) {
		// Set before the descent and cleared after it: if A holds B and B holds A, the call that
		// comes back to A changes only its state byte and returns.
		fVisiting = true;
		for (ObjectQzGroup* child : fSubgroups)
			child->SetTrashFlag(inOn);
		fVisiting = false;
	}
	// Only the trash bit changes; the other bits of the state are kept.
	fState = inOn ? uint8_t(fState | kInTrashState) : uint8_t(fState & ~kInTrashState);
}

// --- The manager

ObjectQzGroupManager::ObjectQzGroupManager(CPseudoResContainer* inResources)
	: fResources(inResources)
{
	LoadGroupResources();
}

ObjectQzGroupManager::~ObjectQzGroupManager() = default;

bool ObjectQzGroupManager::ReadGroupData(const void* inData, size_t inSize, std::vector<std::pair<sLONG, sLONG>>& outMembers)
{
	outMembers.clear();
	// The smallest accepted size is 8: the tag word and one more word.
	if (!inData || inSize <= 7 || inSize % 4 != 0)
		return false;
	const char* bytes = static_cast<const char*>(inData);
	int16_t tag = 0;
	std::memcpy(&tag, bytes, sizeof tag);
	if (tag != kGroupDataTag)
		return false;
	// Pairs start after the 4-byte tag word. With 251, 2, 7, -1 (16 bytes), the pair (2, 7) is
	// read at 4, then -1 at 12 ends the loop.
	for (size_t at = 4; at + 4 <= inSize;) {
		sLONG kind = 0;
		std::memcpy(&kind, bytes + at, sizeof kind);
		// The last test stops at a kind in the final word, whose id would lie beyond the data.
		if (kind == kGroupDataEnd || !IsGroupMemberKind(kind) || at + 8 > inSize)
			break;
		sLONG id = 0;
		std::memcpy(&id, bytes + at + 4, sizeof id);
		outMembers.emplace_back(kind, id);
		at += 8;
	}
	return true;
}

void ObjectQzGroupManager::LoadGroupResources()
{
	if (!fResources)
		return;
	std::vector<sLONG> ids;
	if (fResources->GetResourceIDList(kExplorerGroupResType, ids) != kPseudoResOK)
		return;
	std::sort(ids.begin(), ids.end());
	for (sLONG id : ids) {
		VString name;
		(void)fResources->GetResourceName(kExplorerGroupResType, id, name);
		// Id 0 is the trash and is kept out of fGroups, so searches and exports over that map
		// don't meet it; negative ids are skipped.
		if (id == 0)
			fTrash = std::make_unique<ObjectQzGroup>(0, name);
		else if (id > 0)
			fGroups[id] = std::make_unique<ObjectQzGroup>(id, name);
	}
	// Members are linked only once every folder exists, because LoadMembers looks sub-folders up
	// in fGroups.
	for (auto& [id, group] : fGroups)
		LoadMembers(*group);
	// The trash comes last because loading an ordinary folder clears the trash state of everything
	// below it. By now the nesting is complete, so the flag reaches folders at any depth.
	if (fTrash)
		LoadMembers(*fTrash);
}

void ObjectQzGroupManager::LoadMembers(ObjectQzGroup& ioGroup)
{
	int16_t err = 0;
	// The container keeps the handle.
	MemHandle data = fResources->HasResource(kExplorerGroupResType, ioGroup.GetID()) ? fResources->GetResource(kExplorerGroupResType, ioGroup.GetID(), &err) : nullptr;
	std::vector<std::pair<sLONG, sLONG>> members;
	// A folder with missing or unreadable data stays in the list, without members.
	if (!data || !ReadGroupData(*data, size_t(GetMemHandleSize(data)), members))
		return;
	for (const auto& [kind, id] : members) {
		if (kind != kGroupMemberFolder) {
			ioGroup.AddMemberID(kind, id);
			continue;
		}
		// Only a folder that no other holds, and never the folder itself.
		auto child = fGroups.find(id);
		// The first folder loaded, in id order, keeps a child that several claim: if 3 and 5 both
		// list 8, it goes under 3.
		if (child != fGroups.end() && child->second.get() != &ioGroup && !child->second->GetParent())
			ioGroup.AddSubgroup(child->second.get());
	}
	// Sets the state below the trash and clears it below any other folder.
	ioGroup.SetTrashFlag(ioGroup.IsTrash());
}

void ObjectQzGroupManager::Save(const ObjectQzGroup& inGroup)
{
	if (!fResources)
		return;
	std::vector<char> bytes;
	// On a little-endian machine the 32-bit word 251 is stored as the 16-bit tag followed by 16
	// zero bits.
	AppendWord(bytes, kGroupDataTag);
	for (sLONG kind : { kGroupMemberTable, kGroupMemberForm, kGroupMemberMethod }) {
		// A copy is sorted, so the data comes out in ascending id order while the folder in memory
		// keeps its own order.
		std::vector<sLONG> ids = inGroup.GetMemberIDs(kind);
		std::sort(ids.begin(), ids.end());
		for (sLONG id : ids) {
			AppendWord(bytes, kind);
			AppendWord(bytes, id);
		}
	}
	std::vector<sLONG> folders;
	for (const ObjectQzGroup* child : inGroup.GetSubgroups())
		folders.push_back(child->GetID());
	std::sort(folders.begin(), folders.end());
	for (sLONG id : folders) {
		AppendWord(bytes, kGroupMemberFolder);
		AppendWord(bytes, id);
	}
	AppendWord(bytes, kGroupDataEnd);
	// An existing resource gets new data only; the name and time are given just when it is added.
	if (fResources->HasResource(kExplorerGroupResType, inGroup.GetID())) {
		(void)fResources->SetResourceData(kExplorerGroupResType, inGroup.GetID(), bytes.data(), sLONG(bytes.size()), nullptr);
		return;
	}
	VResourceInfo info(inGroup.GetName(), VTime::Now());
	(void)fResources->AddResourceData(bytes.data(), sLONG(bytes.size()), kExplorerGroupResType, inGroup.GetID(), &info, nullptr, false);
}

ObjectQzGroup* ObjectQzGroupManager::FindFolderByName(const VString& inName) const
{
	// The map runs in ascending id order, so the lowest id wins among equal names.
	for (const auto& [id, group] : fGroups) {
		if (group->GetName().EqualToString(inName, false))
			return group.get();
	}
	return nullptr;
}

ObjectQzEntry ObjectQzGroupManager::FindObjectGroupEntry(sLONG inCodeID) const
{
	// The null folder stays when nothing holds the method, which means the top level. Ordinary
	// folders are searched before the trash.
	ObjectQzEntry entry { kGroupMemberMethod, inCodeID, nullptr };
	auto holds = [inCodeID](const ObjectQzGroup& inFolder) {
		const std::vector<sLONG>& ids = inFolder.GetMemberIDs(kGroupMemberMethod);
		return std::find(ids.begin(), ids.end(), inCodeID) != ids.end();
	};
	for (const auto& [id, group] : fGroups) {
		if (holds(*group)) {
			entry.fFolder = group.get();
			return entry;
		}
	}
	if (fTrash && holds(*fTrash))
		entry.fFolder = fTrash.get();
	return entry;
}

bool ObjectQzGroupManager::MoveObjectToFolder(ObjectQzEntry& ioEntry, ObjectQzGroup* inFolder, bool inSave)
{
	if (!inFolder || inFolder == ioEntry.fFolder)
		return false;
	// The removal must come first: it needs the old folder in the entry and then sets it to null.
	RemoveObjectFromFolder(ioEntry, inSave);
	inFolder->AddMemberID(ioEntry.fKind, ioEntry.fID);
	ioEntry.fFolder = inFolder;
	if (inSave)
		Save(*inFolder);
	return true;
}

void ObjectQzGroupManager::RemoveObjectFromFolder(ObjectQzEntry& ioEntry, bool inSave)
{
	// The order of the tests matters: the folder is saved only if it really listed the object.
	if (ioEntry.fFolder && ioEntry.fFolder->RemoveMemberID(ioEntry.fKind, ioEntry.fID) && inSave)
		Save(*ioEntry.fFolder);
	ioEntry.fFolder = nullptr;
}

VJSONObject* ObjectQzGroupManager::ExportExplorerGroups() const
{
	VRefPtr<VJSONArray> folders(new VJSONArray, false);
	VRefPtr<VJSONObject> groups(new VJSONObject, false);
	for (const auto& [id, group] : fGroups) {
		if (group->IsInTrash())
			continue;
		folders->Push(VJSONValue(group->GetName()));
		// Sorting pointers in a copy leaves the stored order of the sub-folders alone.
		std::vector<const ObjectQzGroup*> children(group->GetSubgroups().begin(), group->GetSubgroups().end());
		if (children.empty())
			continue;
		std::sort(children.begin(), children.end(), [](const ObjectQzGroup* inA, const ObjectQzGroup* inB) { return inA->GetID() < inB->GetID(); });
		VRefPtr<VJSONArray> names(new VJSONArray, false);
		for (const ObjectQzGroup* child : children)
			names->Push(VJSONValue(child->GetName()));
		groups->SetProperty(group->GetName(), VJSONValue(names.Get()));
	}
	VJSONObject* result = new VJSONObject;
	result->SetProperty(VString("folders"), VJSONValue(folders.Get()));
	result->SetProperty(VString("groups"), VJSONValue(groups.Get()));
	return result;
}

void ObjectQzGroupManager::ImportExplorerGroups(const VJSONObject* inGroups)
{
	if (!inGroups)
		return;
	if (VJSONArray* names = inGroups->GetProperty(VString("folders")).GetArray()) {
		for (VSize i = 0; i < names->GetCount(); ++i) {
			const VJSONValue& name = names->GetNth(i);
			// Names match without regard to case, so "Forms" followed by "forms" makes one folder.
			if (!name.IsString() || FindFolderByName(name.GetString()))
				continue;
			int16_t err = 0;
			sLONG id = fResources ? fResources->GetUniqueID(kExplorerGroupResType, &err) : 0;
			// With folders 3 and 9 held the next id is 10, and with none it is 1, so 0 stays
			// reserved for the trash.
			if (id <= 0 || fGroups.count(id) != 0) {
				// No free id from the store: the next one after the folders held.
				id = std::max<sLONG>(fGroups.empty() ? 0 : fGroups.rbegin()->first, 0) + 1;
			}
			auto group = std::make_unique<ObjectQzGroup>(id, name.GetString());
			// Saving comes before the move, which leaves group null.
			Save(*group);
			fGroups[id] = std::move(group);
		}
	}
	// Nesting runs after all folders are made, so it can name any of those created above.
	if (VJSONObject* nesting = inGroups->GetProperty(VString("groups")).GetObject()) {
		for (VIndex i = 0; i < nesting->GetCount(); ++i) {
			ObjectQzGroup* parent = FindFolderByName(nesting->GetNameAt(i));
			VJSONArray* children = nesting->GetValueAt(i).GetArray();
			if (!parent || !children)
				continue;
			for (VSize n = 0; n < children->GetCount(); ++n) {
				const VJSONValue& name = children->GetNth(n);
				if (ObjectQzGroup* child = name.IsString() ? FindFolderByName(name.GetString()) : nullptr)
					parent->AddSubgroup(child);
			}
		}
	}
}

// --- The database's manager

void VQzDatabase::GroupManagerDeleter::operator()(ObjectQzGroupManager* inManager) const { delete inManager; }

ObjectQzGroupManager* VQzDatabase::GetGroupManager()
{
	if (IsComponent())
		return nullptr;
	// The lock covers both the test and the creation, so threads asking at once share one manager.
	StLocker<VCriticalSection> locker(fStructureLock);
	if (!fGroupManager)
		fGroupManager.reset(new ObjectQzGroupManager(GetResourceContainer()));
	return fGroupManager.get();
}
