#pragma once

// The tab order of a running form: per page, a ring of object names (next and previous) and
// the page's first name, built once from the description order of each page's object list
// (page 0's objects, then the page's own), then changed only by SetOrder and the inserts.
// Objects are referenced by their description handle; a walk never takes more steps than the
// ring has entries (plus a small margin), so a damaged ring cannot loop. Each entry keeps the
// object it was linked for, so that a walk finds it without a lookup by name while that object
// is still the context's under that name.

#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <map>
#include <vector>

class VFormContext;

class VTabOrderManager {
public:
	explicit VTabOrderManager(VFormContext* inContext);
	virtual ~VTabOrderManager();

	// Rebuilds every page from the context's object lists; the context stays on its page.
	void Build(VFormContext* inContext);
	// Whether the rings were built (they are built on first use).
	bool IsBuilt() const { return fIsBuilt; }

	MemHandle GetFirstObject(int32_t inPage);
	MemHandle GetLastObject(int32_t inPage);
	MemHandle GetAdjacentObject(MemHandle inObject, int32_t inPage, bool inForward, bool inWrap);
	// The page's names in tab order, from its first entry round to its last.
	void GetOrderNames(std::vector<ulmo::VString>& outNames, int32_t inPage);
	// The page's names in tab order whose objects may take the focus now.
	void GetEnterableNames(std::vector<ulmo::VString>& outNames, int32_t inPage);
	// The list last given to SetOrder for the page, as given.
	void GetDeclaredNames(std::vector<ulmo::VString>& outNames, int32_t inPage) const;
	// The ring becomes the first occurrence of each name of an object of the page or page 0.
	void SetOrder(const std::vector<ulmo::VString>& inNames, int32_t inPage);
	// A name already in the ring is left where it is.
	void InsertFirst(MemHandle inObject, int32_t inPage);
	void InsertAfter(MemHandle inObject, MemHandle inAfter, int32_t inPage);
	void InsertLast(MemHandle inObject, int32_t inPage);
	ulmo::VString DumpToString() const;

private:
	struct TabLink {
		ulmo::VString fNext;
		ulmo::VString fPrevious;
		MemHandle fObject = nullptr; // the description the entry was linked for; null: by name
	};
	struct TabPageOrder {
		ulmo::VString fFirst;
		bool fHasFirst = false;
		std::map<ulmo::VString, TabLink> fLinks;
	};

	void EnsureBuilt();
	TabPageOrder* GetPageOrder(int32_t inPage);
	int32_t GetPageCount() const;
	void BuildPageOrder(TabPageOrder& outOrder);
	ulmo::VString GetObjectName(MemHandle inObject) const;
	MemHandle FindObjectNamed(const ulmo::VString& inName) const;
	// The object of the ring's entry of that name: the one it was linked for while the context
	// still has it under that name, else FindObjectNamed's.
	MemHandle FindEntryObject(const TabPageOrder& inOrder, const ulmo::VString& inName) const;
	bool IsFocusable(MemHandle inObject) const;
	// The last name of the ring (the first entry's previous); null when the ring is empty.
	MemHandle GetRingLast(int32_t inPage);
	void LinkAfter(TabPageOrder& ioOrder, const ulmo::VString* inPosition, const ulmo::VString& inName, MemHandle inObject);

	std::vector<TabPageOrder> fPages;
	std::vector<std::vector<ulmo::VString>> fDeclaredOrders;
	VFormContext* fFormContext;
	bool fIsBuilt = false;
};
