#pragma once

// The registry of hierarchical lists by list reference number: one per outermost language
// root, so the host database and its components share one numbering. It does not retain the
// lists: a list registers at construction and leaves at destruction. Numbers are never handed
// out twice. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ulmo {
class VCollator;
class VPicture;
} // namespace ulmo

class IDisplayLink;
class VFormContext;
class VQzDatabase;
class VTree;
class VTreeItem;
class VTreeViewArea;

// The list a form object shows, for the commands that name an object: the forms layer serves
// it. Without forms no object shows a list.
class IListObjectFinder {
public:
	virtual ~IListObjectFinder() = default;
	// Retained; null for no such object or context.
	virtual ulmo::VRefPtr<VTree> FindListOfObject(const ulmo::VString& inName, const VFormContext* inContext) = 0;
};
ulmo::VServiceSlot<IListObjectFinder>& ListObjectFinderSlot();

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

	// --- Finding a list and its view. With an object name, the list that object shows; else
	// the list of the reference. Retained; null when none.
	ulmo::VRefPtr<VTree> FindListOperand(int32_t inReference, const ulmo::VString& inObjectName, const VFormContext* inContext) const;
	// The link that shows the list: by the object name, else the form context's. Borrowed.
	IDisplayLink* GetListView(int32_t inReference, const ulmo::VString& inObjectName, VFormContext* inContext) const;
	static IDisplayLink* GetListView(VTree* inList, const ulmo::VString& inObjectName, VFormContext* inContext);
	VTreeViewArea* GetListTreeView(int32_t inReference, const ulmo::VString& inObjectName, VFormContext* inContext) const;
	static VTreeViewArea* GetListTreeView(VTree* inList, const ulmo::VString& inObjectName, VFormContext* inContext);
	// The view of the list, else of the nearest list above it that one shows: ioParentItem
	// becomes the item of each list above that opens the one below.
	VTreeViewArea* GetAncestorTreeView(int32_t inReference, VFormContext* inContext, ulmo::VRefPtr<VTreeItem>& ioParentItem) const;
	static VTreeViewArea* GetAncestorTreeView(VTree* inList, VFormContext* inContext, ulmo::VRefPtr<VTreeItem>& ioParentItem);

	// --- Whole lists (VTreeCommands_lists.cpp). Unknown references do nothing.
	// A language-held copy (0 for an unknown list), with the collapsed states the form
	// context's tree view shows for the source.
	void CopyList(int32_t inReference, int32_t& outReference, VFormContext* inContext);
	// Views lose their selection; the list is emptied, detached from views and parent items
	// and, when the language held it, released.
	void ClearList(int32_t inReference, int32_t inIgnored, bool inRecursive, VQzDatabase* inCallingDatabase);
	void IsList(int32_t inReference, bool& outIsList, VQzDatabase* inCallingDatabase) const;
	// The shown rows; with all, every item at every level.
	void CountItems(int32_t inReference, const ulmo::VString& inObjectName, bool inAll, int32_t& outCount, VFormContext* inContext) const;
	void SortList(int32_t inReference, bool inAscending, const ulmo::VCollator* inCollator);
	void GetListProperties(int32_t inReference, int32_t& outAppearance, int32_t& outExpandIcon, int32_t& outLineHeight, bool& outDoubleClickExpands, bool& outMultipleSelection, bool& outEditable) const;
	// A line height of 0 keeps the current one.
	void SetListProperties(int32_t inReference, int32_t inAppearance, std::optional<int32_t> inExpandIcon, std::optional<int32_t> inLineHeight, std::optional<bool> inDoubleClickExpands, std::optional<bool> inMultipleSelection, std::optional<bool> inEditable);
	// The top-level items' texts and references.
	void ListToArray(int32_t inReference, std::vector<ulmo::VString>& outTexts, std::vector<int32_t>* outReferences) const;
	static void ChoiceListToArray(const ulmo::VString& inName, std::vector<ulmo::VString>& outTexts, std::vector<int32_t>* outReferences, VQzDatabase* inDatabase);
	// The list's items become editable items of the texts, referenced by the array (1..n
	// without one).
	void ArrayToList(const std::vector<ulmo::VString>& inTexts, int32_t inReference, const std::vector<int32_t>* inReferences);
	// False when the store refused the list.
	static bool ArrayToChoiceList(const std::vector<ulmo::VString>& inTexts, const ulmo::VString& inName, const std::vector<int32_t>* inReferences, VQzDatabase* inDatabase);
	// Items whose text is like the pattern: references, or visible positions in the root list;
	// without results, the first only.
	void FindInList(int32_t inRootReference, const ulmo::VString& inObjectName, int32_t inSearchedReference, const ulmo::VString& inPattern, bool inRecursive, std::vector<int32_t>* outResults, bool inByReference, int32_t& outFirst, VFormContext* inContext, const ulmo::VCollator* inCollator) const;
	static void DoNothing(int32_t inIgnored);

	// --- Items and selection (VTreeCommands_items.cpp). An item is named by reference, by
	// the selected flag (the view's last selected item, a menu's current item, the remembered
	// selection) or by 0 (the list's current item). Retained; null when none.
	static ulmo::VRefPtr<VTreeItem> ResolveItem(VTree* inList, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext);
	ulmo::VRefPtr<VTreeItem> ResolveItem(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext) const;
	// False for an unknown list or a refused sublist.
	bool AppendItem(int32_t inReference, const ulmo::VString& inText, int32_t inItemReference, int32_t inSublistReference, bool inExpanded);
	bool InsertItem(int32_t inReference, const ulmo::VString& inObjectName, bool inSelected, int32_t inBeforeReference, const ulmo::VString& inText, int32_t inItemReference, VFormContext* inContext, int32_t inSublistReference);
	// Sublist -1 keeps the item's, 0 or a reference of no list removes it.
	bool SetItem(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, const ulmo::VString& inText, int32_t inNewItemReference, int32_t inSublistReference, bool inExpanded, VFormContext* inContext);
	// The item at the position (or the selected one); the outputs stay as they are without.
	void GetItem(int32_t inReference, const ulmo::VString& inObjectName, int32_t inPosition, bool inSelected, VFormContext* inContext, int32_t& outItemReference, ulmo::VString& outText, int32_t* outSublistReference, bool* outExpanded) const;
	// Without deleting the sublist, a non-empty one lives on under its reference.
	void DeleteItem(int32_t inReference, const ulmo::VString& inObjectName, bool inSelected, int32_t inItemReference, bool inDeleteSublist, VFormContext* inContext);
	ulmo::VString GetItemFont(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext) const;
	// Without a name, the Mac font number's; an empty name clears the item's own font.
	void SetItemFont(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, int32_t inFontNumber, const ulmo::VString* inFontName);
	void GetItemIcon(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, ulmo::VPicture& outPicture) const;
	void SetItemIcon(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VPicture& inPicture);
	void GetItemProperties(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, bool& outEditable, int32_t& outStyle, int32_t& outIconReference, int32_t& outColor) const;
	void SetItemProperties(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, bool inEditable, int32_t inStyle, int32_t inIconReference, std::optional<int32_t> inColor);
	// The named parameter of the item's bag: texts as stored, the others 0 when missing.
	void GetItemParameterText(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VString& inName, ulmo::VString& outText) const;
	int32_t GetItemParameterLong(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VString& inName) const;
	double GetItemParameterReal(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VString& inName) const;
	// The bag's names in order ("DistantChildrenID" left out) and their values as text.
	void GetItemParameterNames(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, std::vector<ulmo::VString>& outNames, std::vector<ulmo::VString>* outValues) const;
	// "Qz_additional_text" also refreshes the tree view that shows the list.
	void SetItemParameterText(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VString& inName, const ulmo::VString& inValue);
	void SetItemParameterLong(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VString& inName, int32_t inValue);
	void SetItemParameterReal(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext, const ulmo::VString& inName, double inValue);
	// The reference of the item that opens the item's list; 0 at the top level.
	int32_t GetItemParent(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, bool inSelected, VFormContext* inContext) const;
	// The item's row (its ancestors expanded), or its visible depth-first position; 0 when
	// not found.
	int32_t GetItemPosition(int32_t inReference, const ulmo::VString& inObjectName, int32_t inItemReference, VFormContext* inContext);
	void SelectItemsByPosition(int32_t inReference, const ulmo::VString& inObjectName, const std::vector<int32_t>& inPositions, VFormContext* inContext);
	void SelectItemsByReference(int32_t inReference, const std::vector<int32_t>& inItemReferences, VFormContext* inContext);
	// References, or rows / positions, in selection order.
	void GetSelectedItems(int32_t inReference, const ulmo::VString& inObjectName, std::vector<int32_t>& outValues, bool inByReference, VFormContext* inContext) const;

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
