#pragma once

// The registry of hierarchical lists by list reference number: one per outermost language
// root, so the host database and its components share one numbering. It does not retain the
// lists: a list registers at construction and leaves at destruction. Numbers are never handed
// out twice. Main task only.

#include "platform/base/VRefCountable.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ulmo {
class VString;
}

class VQzDatabase;
class VTree;

class VTreeCommands : public ulmo::IRefCountable {
public:
	VTreeCommands() = default;
	VTreeCommands(const VTreeCommands&) = delete;
	VTreeCommands& operator=(const VTreeCommands&) = delete;

	// The list's number, handed out on first request; 0 for null.
	int32_t GetListReference(VTree* inList);
	// The number a list already has; 0 when none (nothing handed out).
	int32_t FindListReference(const VTree* inList) const;
	void UnregisterList(int32_t inReference);
	// Borrowed; null when unknown.
	VTree* FindList(int32_t inReference) const;
	// Whether the number names a list; with a calling database, menu trees are no lists.
	bool IsList(int32_t inReference, VQzDatabase* inCallingDatabase) const;
	size_t CountLists() const { return fLists.size(); }
	int32_t GetLastReference() const { return fLastReference; }

	// A new empty list of the database, held for the language; its number.
	int32_t NewList(VQzDatabase* inDatabase);

	// --- List BLOBs
	// Appends 'TREE', 1 and the list's image to the bytes; an unknown reference appends
	// nothing. Always true.
	bool AppendListToBlob(std::vector<uint8_t>& ioBlob, int32_t inReference);
	// The list at the offset (refused below 0 or past the size plus 10): the tagged form or
	// the oldest one. A list read is held for the language, its number in outReference and
	// ioOffset moved past it; otherwise outReference is 0 and the offset stays.
	void LoadListFromBlob(const void* inBlob, size_t inSize, int32_t& outReference, int32_t& ioOffset, VQzDatabase* inDatabase);

	// --- Choice lists of the database (VTreeCommands_choicelists.cpp, in the language area).
	// Each request builds a new list held for the language. Number 0 or -1 gives 0.
	static int32_t GetChoiceListReference(int32_t inNumber, VQzDatabase* inDatabase);
	// Null for an unknown name; an empty list when the store builds none.
	static VTree* GetChoiceListByName(const ulmo::VString& inName, VQzDatabase* inDatabase);
	static int32_t GetChoiceListReferenceByName(const ulmo::VString& inName, VQzDatabase* inDatabase);
	// False when the store refused the list.
	static bool SaveListAsChoiceList(const VTree& inList, int32_t inNumber, VQzDatabase* inDatabase);
	static bool SaveListByName(const VTree& inList, const ulmo::VString& inName, VQzDatabase* inDatabase);

protected:
	// Gives up the language's hold on the lists it numbers: with their root gone no method can
	// reach them again.
	~VTreeCommands() override;

private:
	std::map<int32_t, VTree*> fLists;
	std::map<const VTree*, int32_t> fReferences;
	int32_t fLastReference = 0;
};

// The database's choice list of the number (an empty list when the store builds none), held
// for the language; null for 0 or -1.
VTree* GetChoiceListTree(int32_t inNumber, VQzDatabase* inDatabase);

// Retained; null when unknown.
ulmo::VRefPtr<VTree> GetTreeFromRegistry(VTreeCommands* inRegistry, int32_t inReference);
// Through the registry of the database's outermost language root.
ulmo::VRefPtr<VTree> GetTreeByListReference(int32_t inReference, VQzDatabase* inDatabase);
