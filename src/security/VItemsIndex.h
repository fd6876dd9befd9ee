#pragma once

// One kind of security item of a part, by id and by name, over the part's bag: each indexed
// item's bag is an element of that bag under the kind's key, so the bag is the stored form.
// Ids run from the first id away from zero; a removed id is free for the next item. No lock
// of its own: the manager's covers it.

#include "security/VSecurityItem.h"

#include <cstdint>
#include <map>

template <class T>
struct VItemsIndexKind;
template <>
struct VItemsIndexKind<VUser> {
	static constexpr const char* kElementKey = "user";
};
template <>
struct VItemsIndexKind<VGroup> {
	static constexpr const char* kElementKey = "user_group";
};
template <>
struct VItemsIndexKind<VSecurityGranter> {
	static constexpr const char* kElementKey = "access_granter";
};
template <>
struct VItemsIndexKind<VSchemaGranter> {
	static constexpr const char* kElementKey = "schema_granter";
};

template <class T>
class VItemsIndex {
public:
	explicit VItemsIndex(ulmo::sLONG inFirstID)
		: fFirstID(inFirstID)
	{}
	VItemsIndex(const VItemsIndex&) = delete;
	VItemsIndex& operator=(const VItemsIndex&) = delete;

	static const char* GetElementKey() { return VItemsIndexKind<T>::kElementKey; }
	ulmo::sLONG GetFirstID() const { return fFirstID; }

	ulmo::VRefPtr<T> GetByID(ulmo::sLONG inID) const
	{
		auto found = fByID.find(inID);
		return found == fByID.end() ? ulmo::VRefPtr<T>() : found->second;
	}
	bool HasID(ulmo::sLONG inID) const { return fByID.count(inID) != 0; }
	ulmo::VRefPtr<T> FindByName(const ulmo::VString& inName) const
	{
		auto found = fByName.find(inName);
		return found == fByName.end() ? ulmo::VRefPtr<T>() : ulmo::VRefPtr<T>(found->second);
	}
	ulmo::sLONG GetIDByName(const ulmo::VString& inName) const
	{
		auto found = fByName.find(inName);
		return found == fByName.end() ? 0 : found->second->GetID();
	}
	bool GetNameByID(ulmo::sLONG inID, ulmo::VString& outName) const
	{
		outName.Clear();
		auto found = fByID.find(inID);
		return found != fByID.end() && found->second->GetName(outName);
	}
	ulmo::sLONG GetCount() const { return ulmo::sLONG(fByID.size()); }

	// The id the next item takes (out of the free set).
	ulmo::sLONG NextID()
	{
		if (fByID.empty()) {
			fFreeIDs.erase(fFirstID);
			return fFirstID;
		}
		if (!fFreeIDs.empty()) {
			auto taken = Upward() ? fFreeIDs.begin() : std::prev(fFreeIDs.end());
			const ulmo::sLONG id = *taken;
			fFreeIDs.erase(taken);
			return id;
		}
		// Past the extreme id; none (0, which Add refuses) once the extreme is the last there is.
		const ulmo::sLONG extreme = Upward() ? fByID.rbegin()->first : fByID.begin()->first;
		if (extreme == (Upward() ? INT32_MAX : INT32_MIN))
			return 0;
		return Upward() ? extreme + 1 : extreme - 1;
	}

	// Indexes the item: refused on the wrong side of the first id or without a name. Another
	// item of its id, or of its name, leaves the index (the newer wins).
	bool Add(T* inItem)
	{
		if (!inItem || (Upward() ? inItem->GetID() < 1 : inItem->GetID() >= 0))
			return false;
		ulmo::VString name;
		if (!inItem->GetName(name))
			return false;
		auto same = fByID.find(inItem->GetID());
		if (same != fByID.end() && same->second.Get() != inItem) {
			Remove(inItem->GetID());
		} else if (same != fByID.end()) {
			for (auto it = fByName.begin(); it != fByName.end(); ++it)
				if (it->second == inItem) {
					fByName.erase(it);
					break;
				}
		}
		fFreeIDs.erase(inItem->GetID());
		auto named = fByName.find(name);
		if (named != fByName.end() && named->second != inItem && named->second->GetID() != 0)
			Remove(named->second->GetID());
		fByID[inItem->GetID()] = ulmo::VRefPtr<T>(inItem);
		fByName[name] = inItem;
		fModified = true;
		return true;
	}
	// Add, then the item's bag joins the part's bag.
	bool AddItem(T* inItem)
	{
		if (!Add(inItem))
			return false;
		if (fOwner)
			fOwner->AddElement(GetElementKey(), inItem->GetBag());
		return true;
	}
	// A new item of the next id, held by the index; null for an empty name or when refused.
	ulmo::VRefPtr<T> NewItem(const ulmo::VString& inName)
	{
		if (inName.IsEmpty())
			return ulmo::VRefPtr<T>();
		ulmo::VRefPtr<T> item(new T(NextID(), inName), false);
		return AddItem(item.Get()) ? item : ulmo::VRefPtr<T>();
	}
	void Remove(ulmo::sLONG inID)
	{
		auto found = fByID.find(inID);
		if (found == fByID.end())
			return;
		ulmo::VRefPtr<T> item = found->second;
		RemoveBagFromPart(item->GetBag());
		fByID.erase(found);
		auto named = fByName.find(item->GetName());
		if (named != fByName.end() && named->second == item.Get())
			fByName.erase(named);
		fFreeIDs.insert(inID);
		fModified = true;
	}
	// Granters: false for an empty name, a name another item has, or no item of the id.
	bool Rename(ulmo::sLONG inID, const ulmo::VString& inName)
	{
		auto found = fByID.find(inID);
		if (inName.IsEmpty() || found == fByID.end() || fByName.count(inName) != 0)
			return false;
		fByName.erase(found->second->GetName());
		found->second->SetName(inName);
		fByName[inName] = found->second.Get();
		fModified = true;
		return true;
	}
	// (id, name) of every item in allocation order; the list's size.
	ulmo::sLONG GetIDList(std::vector<VSecurityID>& ioList) const
	{
		auto add = [&ioList](const auto& inEntry) { ioList.push_back({ inEntry.first, inEntry.second->GetName() }); };
		if (Upward())
			for (auto it = fByID.begin(); it != fByID.end(); ++it)
				add(*it);
		else
			for (auto it = fByID.rbegin(); it != fByID.rend(); ++it)
				add(*it);
		return ulmo::sLONG(ioList.size());
	}
	std::vector<ulmo::VRefPtr<T>> GetItems() const
	{
		std::vector<ulmo::VRefPtr<T>> items;
		for (const auto& entry : fByID)
			items.push_back(entry.second);
		return items;
	}
	ulmo::sLONG GetNames(std::set<ulmo::VString>& ioNames) const
	{
		for (const auto& entry : fByName)
			ioNames.insert(entry.first);
		return ulmo::sLONG(ioNames.size());
	}
	// The part's bag (retained) becomes the index's; each of its elements of the kind's key
	// is indexed over its bag (refused ones stay in the bag, unindexed).
	void LoadFromArray(ulmo::VValueBag* inOwner)
	{
		fOwner = ulmo::VRefPtr<ulmo::VValueBag>(inOwner);
		if (!inOwner)
			return;
		for (ulmo::VIndex i = 1, n = inOwner->GetElementsCount(GetElementKey()); i <= n; ++i) {
			ulmo::VRefPtr<T> item(new T(inOwner->GetNthElement(GetElementKey(), i)), false);
			(void)Add(item.Get());
		}
	}
	// The bag of every item, in by-id order, as elements of the bag.
	void AddToBag(ulmo::VValueBag& ioBag) const
	{
		for (const auto& entry : fByID)
			ioBag.AddElement(GetElementKey(), entry.second->GetBag());
	}
	ulmo::VValueBag* GetOwnerBag() const { return fOwner.Get(); }

	bool IsModified() const { return fModified; }
	void SetModified() { fModified = true; }
	void ClearModified() { fModified = false; }

	// The gaps between the ids, the nearest to the first id first, as far as kMaxFreeIDs of
	// them: a part from outside may hold ids far apart, whose gap is not kept whole (an id past
	// the kept ones is simply not used again).
	static constexpr size_t kMaxFreeIDs = 100000;
	void RebuildFreeIDs()
	{
		fFreeIDs.clear();
		const ulmo::sLONG step = Upward() ? 1 : -1;
		ulmo::sLONG expected = fFirstID;
		auto visit = [&](ulmo::sLONG inID) {
			for (ulmo::sLONG id = expected; id != inID && (Upward() ? id < inID : id > inID) && fFreeIDs.size() < kMaxFreeIDs; id += step)
				fFreeIDs.insert(id);
			expected = inID == (Upward() ? INT32_MAX : INT32_MIN) ? inID : inID + step;
		};
		if (Upward())
			for (auto it = fByID.begin(); it != fByID.end(); ++it)
				visit(it->first);
		else
			for (auto it = fByID.rbegin(); it != fByID.rend(); ++it)
				visit(it->first);
	}
	const std::set<ulmo::sLONG>& GetFreeIDs() const { return fFreeIDs; }

private:
	bool Upward() const { return fFirstID > 0; }
	void RemoveBagFromPart(const ulmo::VValueBag* inBag)
	{
		if (!fOwner)
			return;
		for (ulmo::VIndex i = 1, n = fOwner->GetElementsCount(GetElementKey()); i <= n; ++i)
			if (fOwner->GetNthElement(GetElementKey(), i) == inBag) {
				(void)fOwner->RemoveNthElement(GetElementKey(), i);
				return;
			}
	}

	const ulmo::sLONG fFirstID;
	std::set<ulmo::sLONG> fFreeIDs;
	bool fModified = false;
	std::map<ulmo::sLONG, ulmo::VRefPtr<T>> fByID;
	std::map<ulmo::VString, T*> fByName;
	ulmo::VRefPtr<ulmo::VValueBag> fOwner;
};
