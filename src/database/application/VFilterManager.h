#pragma once

// The named entry filters and display formats of a database ("|name" in a filter or a format
// stands for the value of the filter of that name). The manager keeps them in memory by ID
// and stores them as 'STQz' 0 of the structure's container: a value bag with one "filters"
// element ("name", "value") per filter in ascending ID order. IDs are not stored: after a
// load they run from 1. The database swaps in a reloaded manager under its lock; readers
// retain the one they use.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <map>
#include <set>

namespace ulmo {
class VValueBag;
class VWindow;
}

class CPseudoResContainer;
class VQzDatabase;
class VQzUserLock;

// One named filter; never changed in place (replacing one stores a new filter).
class VFilter : public ulmo::IRefCountable {
public:
	VFilter(const ulmo::VString& inName, const ulmo::VString& inValue)
		: fName(inName)
		, fValue(inValue)
	{}
	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VString& GetValue() const { return fValue; }
	// "name" and "value".
	void WriteToBag(ulmo::VValueBag& ioBag) const;

private:
	const ulmo::VString fName;
	const ulmo::VString fValue;
};

// A new filter from "name" and "value" (a missing one reads as empty); one reference.
VFilter* NewFilterFromBag(const ulmo::VValueBag& inBag);

using VFilterMap = std::map<int32_t, ulmo::VRefPtr<VFilter>>;

class VFilterManager : public ulmo::IRefCountable {
public:
	virtual VQzDatabase* GetDatabase() const = 0;

protected:
	~VFilterManager() override = default;

	VFilterMap fFilters;
};

class VFilterManager_resource : public VFilterManager {
public:
	// inDatabase null: a manager for the conversion of an old database, which never loads
	// nor saves.
	explicit VFilterManager_resource(VQzDatabase* inDatabase = nullptr);

	VQzDatabase* GetDatabase() const override { return fDatabase; }

	int32_t CountFilters() const { return int32_t(fFilters.size()); }
	// Not retained; null when none.
	VFilter* FindFilterByID(int32_t inID) const;
	// The first filter in ID order whose name equals the given one; null when none.
	VFilter* FindFilterByName(const ulmo::VString& inName) const;
	// 0 when none.
	int32_t FindFilterIDByName(const ulmo::VString& inName) const;
	// Clears the name, then fills it when the ID exists.
	bool GetFilterName(int32_t inID, ulmo::VString& outName) const;
	// Fills the value when the name exists; leaves it alone otherwise.
	bool GetFilterValue(const ulmo::VString& inName, ulmo::VString& outValue) const;
	// The text of the first filter of that name; out unchanged when none.
	bool GetFilterTextByName(const ulmo::VString& inName, ulmo::VString& outText) const;
	void CopyFiltersTo(VFilterMap& outMap) const { outMap = fFilters; }

	// In memory; SaveFilters stores them. New IDs take the smallest freed ID first.
	int32_t AddFilter(const ulmo::VString& inName, const ulmo::VString& inValue);
	int32_t AddFilterObject(VFilter* inFilter);
	// Adds a filter named after string 8 of list 358 (a number appended until no filter has
	// the name) with string 9 as its value; one reference for the caller.
	void CreateNewFilter(VFilter*& outFilter);
	// The new ID, or -1 when no filter has the name.
	int32_t DuplicateFilter(const ulmo::VString& inName);
	void ReplaceFilter(const ulmo::VString& inOldName, const ulmo::VString& inNewName, const ulmo::VString& inNewValue);
	void DeleteFilter(const ulmo::VString& inName);

	// False without a database or for a damaged resource (the filters are then unchanged); a
	// missing resource leaves them as they are and answers true.
	bool LoadFilters();
	// False without a database, on a stream error or when the container refuses the write.
	bool SaveFilters();
	void ReadFiltersBag(const ulmo::VValueBag& inBag);
	void WriteFiltersBag(ulmo::VValueBag& ioBag) const;
	// Records of an old handle: a 16-bit count, then 114 bytes per filter (a Pascal name in 32
	// bytes, a Pascal value in 80, 2 unread), in the Mac character set. False for no handle.
	bool ReadLegacyFilters(MemHandle inHandle);

	// The "filters" design lock (interactive); null when another user holds it.
	VQzUserLock* LockForEditing(ulmo::VWindow* inWindow, VQzUserLock* inHeldLock);

protected:
	~VFilterManager_resource() override = default;

private:
	CPseudoResContainer* GetContainer() const;
	void Clear();

	VQzDatabase* fDatabase; // not retained
	std::set<int32_t> fFreeIDs;
};

// A manager of the database, loaded unless it is the internal dialogs database (a failed
// load gives it empty); one reference.
VFilterManager_resource* NewFilterManager(VQzDatabase* inDatabase);

// A snapshot of a manager's filters, walked in ID order.
class VFilterIterator {
public:
	// The database's current manager.
	explicit VFilterIterator(VQzDatabase* inDatabase);
	explicit VFilterIterator(const VFilterManager_resource* inManager);

	bool IsAtEnd() const { return fCurrent == fFilters.end(); }
	void Next();
	// Retained; only while not at the end.
	VFilter* RetainCurrentFilter() const;

private:
	VFilterMap fFilters;
	VFilterMap::const_iterator fCurrent;
};
