#pragma once

// The Explorer's folders of a database, as the language sees them: every folder ("#GRP"
// resource of the structure: id = folder id, name = folder name, data = its members), the
// trash (id 0), the nesting and the in-trash state. The members that are no folder (tables,
// methods, forms) are kept as stored, in their kinds' stored order. Folder data in memory:
// tag 251 (16 bits), 0 (16 bits), then (kind, id) pairs of 32 bits, ended by -1.

#include "platform/base/VString.h"
#include "resources/CPseudoResContainer.h"

#include <map>
#include <memory>
#include <vector>

namespace ulmo {
class VJSONObject;
}

constexpr ResType kExplorerGroupResType = ulmo::MakeOsType("#GRP");

// Kinds of folder members.
constexpr ulmo::sLONG kGroupMemberTable = 1;
constexpr ulmo::sLONG kGroupMemberMethod = 2;
constexpr ulmo::sLONG kGroupMemberFolder = 23;
constexpr ulmo::sLONG kGroupMemberForm = 24;

class ObjectQzGroup {
public:
	// Bit 1 (mask 2) of the state byte: the folder is in the trash.
	static constexpr uint8_t kInTrashState = 0x02;

	ObjectQzGroup(ulmo::sLONG inID, const ulmo::VString& inName)
		: fID(inID)
		, fName(inName)
	{}
	ObjectQzGroup(const ObjectQzGroup&) = delete;
	ObjectQzGroup& operator=(const ObjectQzGroup&) = delete;

	ulmo::sLONG GetID() const { return fID; }
	const ulmo::VString& GetName() const { return fName; }
	bool IsTrash() const { return fID == 0; }
	uint8_t GetState() const { return fState; }
	bool IsInTrash() const { return (fState & kInTrashState) != 0; }
	ObjectQzGroup* GetParent() const { return fParent; }
	// Sub-folders in stored order.
	const std::vector<ObjectQzGroup*>& GetSubgroups() const { return fSubgroups; }
	// Ids of the members of a kind that is no folder (1, 2 or 24), in stored order.
	const std::vector<ulmo::sLONG>& GetMemberIDs(ulmo::sLONG inKind) const;

	// Sets the parent and lists the folder among the sub-folders (not taken out of another).
	void AddSubgroup(ObjectQzGroup* inChild);
	void AddMemberID(ulmo::sLONG inKind, ulmo::sLONG inID);
	// False when the folder does not list it.
	bool RemoveMemberID(ulmo::sLONG inKind, ulmo::sLONG inID);
	// Sets or clears the in-trash state of every member folder, depth first, then its own.
	void SetTrashFlag(bool inOn);

private:
	const ulmo::sLONG fID;
	const ulmo::VString fName;
	uint8_t fState = 0;
	bool fVisiting = false;
	ObjectQzGroup* fParent = nullptr;
	std::vector<ObjectQzGroup*> fSubgroups;
	std::vector<ulmo::sLONG> fTables, fMethods, fForms;
};

// The Explorer entry of a design object: its kind, its id and the folder that holds it
// (null at the top level).
struct ObjectQzEntry {
	ulmo::sLONG fKind = 0;
	ulmo::sLONG fID = 0;
	ObjectQzGroup* fFolder = nullptr;
};

class ObjectQzGroupManager {
public:
	// The folders of the container's "#GRP" resources (none without a container).
	explicit ObjectQzGroupManager(CPseudoResContainer* inResources);
	ObjectQzGroupManager(const ObjectQzGroupManager&) = delete;
	ObjectQzGroupManager& operator=(const ObjectQzGroupManager&) = delete;
	~ObjectQzGroupManager();

	// The folder list (kind 23): every folder but the trash, in id order.
	const std::map<ulmo::sLONG, std::unique_ptr<ObjectQzGroup>>& GetFolderList() const { return fGroups; }
	// Null when the structure holds none.
	ObjectQzGroup* GetTrash() const { return fTrash.get(); }
	// The first folder, in id order, of that name (compared without regard to case).
	ObjectQzGroup* FindFolderByName(const ulmo::VString& inName) const;

	// The entry of a project method (its code id): every method has one, the trash being the
	// folder of a method thrown away.
	ObjectQzEntry FindObjectGroupEntry(ulmo::sLONG inCodeID) const;
	// Moves the entry into the folder (out of the one that held it), each folder's resource
	// written again when inSave; false for no folder or the one that holds it already.
	bool MoveObjectToFolder(ObjectQzEntry& ioEntry, ObjectQzGroup* inFolder, bool inSave);
	// Takes the entry out of its folder to the top level.
	void RemoveObjectFromFolder(ObjectQzEntry& ioEntry, bool inSave);

	// A new object (one reference for the caller): "folders", the names of every folder not
	// in the trash in id order; "groups", for each such folder with sub-folders, the names of
	// those in id order.
	ulmo::VJSONObject* ExportExplorerGroups() const;
	// Makes each folder "folders" names that does not exist (saved at once, empty), then
	// nests the folders as "groups" says; what is missing or of another type is skipped.
	void ImportExplorerGroups(const ulmo::VJSONObject* inGroups);

	// Reads the members of a "#GRP" resource's data: false, with nothing read, unless its
	// size is above 7, a multiple of 4 and its tag 251. Stops at -1, at the end of the data
	// or at a kind that is none of 1, 2, 23, 24.
	static bool ReadGroupData(const void* inData, size_t inSize, std::vector<std::pair<ulmo::sLONG, ulmo::sLONG>>& outMembers);

private:
	void LoadGroupResources();
	void LoadMembers(ObjectQzGroup& ioGroup);
	// The folder's members written as its resource (added when new).
	void Save(const ObjectQzGroup& inGroup);

	CPseudoResContainer* const fResources;
	std::map<ulmo::sLONG, std::unique_ptr<ObjectQzGroup>> fGroups;
	std::unique_ptr<ObjectQzGroup> fTrash;
};
