/*
 * Keeps a database's menu bars and menus in memory, listed by number and reference, and as
 * resources in its container, and carries them between the two and to and from bags. Stored bars
 * are reached through the 'LIBA' list of their numbers, so storing or deleting a bar handles its
 * resource first and that list afterwards. Load fills the maps and settles whether the list is
 * read-only, which the later store and delete calls by name obey. New numbers come from an
 * allocator that several lists can share and that must know the numbers in use first.
 */
#include "forms/menus/VMenuList.h"

#include "database/application/VQzDatabase.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VBlob.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace ulmo;

namespace {

// Stored resources are in the processor's order (the container swaps foreign ones).
sLONG ReadNativeLong(const uBYTE* inBytes)
{
	sLONG value = 0;
	std::memcpy(&value, inBytes, sizeof value);
	return value;
}

void WriteNativeLong(uBYTE* outBytes, sLONG inValue) { std::memcpy(outBytes, &inValue, sizeof inValue); }

// The id of the first 'LIBA' resource: new structures hold 0, converted ones 1.
sLONG BarListID(CPseudoResContainer* inContainer)
{
	std::vector<sLONG> ids;
	return inContainer && inContainer->GetResourceIDList(kMenuBarListResType, ids) == kPseudoResOK && !ids.empty() ? ids.front() : 0;
}

// A failure leaves outBytes empty, so a caller that ignores the result, as Load does for a bar,
// goes on with no bytes and not with those of an earlier resource.
bool ReadResourceBytes(CPseudoResContainer* inContainer, OsType inType, sLONG inID, VBlobWithPtr& outBytes)
{
	bool swap = false;
	if (!inContainer || inContainer->GetResourceIntoValue(inType, inID, 0, outBytes, &swap) != kPseudoResOK) {
		(void)outBytes.SetSize(0);
		return false;
	}
	return true;
}

// The bag's stream form; false when it cannot be written.
bool WriteMenuBytes(const VTreeMenu& inMenu, VPtrStream& outStream)
{
	return outStream.OpenWriting() == VE_OK && inMenu.WriteBagToStream(&outStream) == VE_OK && outStream.CloseWriting() == VE_OK;
}

bool AddOrReplaceResource(CPseudoResContainer* inContainer, OsType inType, sLONG inID, const VPtrStream& inBytes, const VString& inName)
{
	VString name(inName);
	if (name.IsEmpty())
		name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	if (inContainer->HasResource(inType, inID))
		(void)inContainer->RemoveResource(inType, inID);
	return inContainer->AddResourceData(inBytes.GetDataPtr(), sLONG(inBytes.GetDataSize()), inType, inID, &info, nullptr, false) == kPseudoResOK;
}

} // namespace

bool ReadMenuBarList(const uBYTE* inBytes, size_t inSize, std::vector<sLONG>& outNumbers)
{
	outNumbers.clear();
	// Below 4 bytes the count itself is not there: damaged, never read past the block.
	if (!inBytes || inSize < 4)
		return false;
	const sLONG count = ReadNativeLong(inBytes);
	// The count has to match the block: 12 bytes hold the count 2 and two numbers, since (12 - 4)
	// / 4 is 2. The division drops a remainder, so up to 3 extra bytes at the end are ignored.
	if (count < 0 || size_t(count) != (inSize - 4) / 4)
		return false;
	for (sLONG i = 0; i < count; ++i)
		outNumbers.push_back(ReadNativeLong(inBytes + 4 + 4 * size_t(i)));
	return true;
}

std::vector<uBYTE> WriteMenuBarList(const std::vector<sLONG>& inNumbers)
{
	// The numbers 3 and 7 become 12 bytes: the count 2, then 3, then 7. An empty list still takes
	// 4 bytes, which ReadMenuBarList accepts as valid.
	std::vector<uBYTE> bytes(4 + 4 * inNumbers.size());
	WriteNativeLong(bytes.data(), sLONG(inNumbers.size()));
	for (size_t i = 0; i < inNumbers.size(); ++i)
		WriteNativeLong(bytes.data() + 4 + 4 * i, inNumbers[i]);
	return bytes;
}

VRefPtr<VTreeMenu> LoadMenuFromStoredBytes(const uBYTE* inBytes, size_t inSize, VQzDatabase* inHost)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	// No bytes give a menu loaded from an empty bag; null is returned only for bytes that cannot
	// be read as a bag. Callers for whom empty means absent test the size themselves.
	if (inSize > 0) {
		VConstPtrStream stream(inBytes, inSize);
		if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK)
			return nullptr;
		(void)stream.CloseReading();
	}
	VRefPtr<VTreeMenu> menu = NewTreeMenu(inHost);
	menu->LoadFromBag(std::move(*bag), true);
	return menu;
}

// --- Numbers

sLONG VIdMenuManger::AllocateFreeNumber(std::vector<sLONG>& ioNumbers, sLONG inStart)
{
	// Sorting lets one pass find the first gap from inStart on; smaller numbers and repeats are
	// passed over. With 5, 1, 1, 2 and a start of 1 the candidate goes to 2, then to 3, and 5 ends
	// the search.
	std::sort(ioNumbers.begin(), ioNumbers.end());
	sLONG candidate = inStart;
	for (sLONG used : ioNumbers) {
		if (used < candidate)
			continue;
		if (used > candidate)
			break;
		++candidate;
	}
	// The number counts as used at once, so the next call cannot hand it out again. It goes in out
	// of order, which the next call's sort puts right.
	ioNumbers.push_back(candidate);
	return candidate;
}

void VIdMenuManger::Reserve(std::vector<sLONG>& ioNumbers, sLONG inNumber)
{
	if (std::find(ioNumbers.begin(), ioNumbers.end(), inNumber) == ioNumbers.end())
		ioNumbers.push_back(inNumber);
}

void VIdMenuManger::NoteLoaded(const std::vector<sLONG>& inMenuBarNumbers, const std::vector<sLONG>& inMenuNumbers)
{
	// Once the numbers are built, here or by Rebuild, a later load is ignored: replacing the
	// vectors would lose the numbers handed out since.
	if (fBuilt)
		return;
	fBuilt = true;
	fMenuBarNumbers = inMenuBarNumbers;
	fMenuNumbers = inMenuNumbers;
}

void VIdMenuManger::Rebuild(bool inForce)
{
	// Without inForce this does nothing once the numbers are known, so it can precede each use of
	// them. With inForce, numbers reserved or handed out but not stored are forgotten, as only the
	// container is read.
	if (fBuilt && !inForce)
		return;
	fBuilt = true;
	fMenuBarNumbers.clear();
	fMenuNumbers.clear();
	CPseudoResContainer* container = fDatabase ? fDatabase->GetResourceContainer() : nullptr;
	VBlobWithPtr bytes;
	std::vector<sLONG> numbers;
	if (ReadResourceBytes(container, kMenuBarListResType, BarListID(container), bytes) && ReadMenuBarList(bytes.GetDataPtr(), bytes.GetSize(), numbers)) {
		for (sLONG number : numbers) {
			if (!ReadResourceBytes(container, kMenuBarBagResType, number, bytes))
				continue;
			// The number noted is the ID inside the bar's bag, which can differ from the resource
			// number it is stored under; ImportMenuBar can make such bars.
			if (VRefPtr<VTreeMenu> bar = LoadMenuFromStoredBytes(bytes.GetDataPtr(), bytes.GetSize(), fDatabase))
				fMenuBarNumbers.push_back(bar->GetID());
		}
	}
	std::vector<sLONG> ids;
	if (container && container->GetResourceIDList(kMenuBagResType, ids) == kPseudoResOK) {
		for (sLONG id : ids) {
			if (!ReadResourceBytes(container, kMenuBagResType, id, bytes) || bytes.GetSize() == 0)
				continue;
			if (VRefPtr<VTreeMenu> menu = LoadMenuFromStoredBytes(bytes.GetDataPtr(), bytes.GetSize(), fDatabase))
				fMenuNumbers.push_back(menu->GetDistantID());
		}
	}
}

// --- The list in memory

VMenuList::VMenuList(VQzDatabase* inDatabase, VIdMenuManger* inShared)
	: fDatabase(inDatabase)
	, fNumbers(inShared ? inShared : new VIdMenuManger(inDatabase), inShared != nullptr)
{}

VMenuList::~VMenuList() = default;

CPseudoResContainer* VMenuList::GetResourceManager() const { return fDatabase ? fDatabase->GetResourceContainer() : nullptr; }

void VMenuList::AddMenuBar(VTreeMenu* inMenuBar, sLONG inNumber)
{
	// Number and reference both have to be new, so that the two maps mirror each other. The first
	// bar with a number keeps it, and a later one is left out without notice. The entry in
	// fMembers holds the bar alive.
	if (!inMenuBar || fBarsByNumber.count(inNumber) || fBarsByReference.count(inMenuBar->GetReference()))
		return;
	fBarsByNumber[inNumber] = inMenuBar->GetReference();
	fBarsByReference[inMenuBar->GetReference()] = inNumber;
	fMembers[inMenuBar] = VRefPtr<VTreeMenu>(inMenuBar);
}

void VMenuList::AddMenu(VTreeMenu* inMenu)
{
	if (!inMenu || inMenu->GetDistantID() == 0)
		return;
	const sLONG number = inMenu->GetDistantID();
	if (fMenusByNumber.count(number) || fMenusByReference.count(inMenu->GetReference()))
		return;
	fMenusByNumber[number] = inMenu->GetReference();
	fMenusByReference[inMenu->GetReference()] = number;
	fMembers[inMenu] = VRefPtr<VTreeMenu>(inMenu);
}

void VMenuList::RemoveMenuBar(VTreeMenu* inMenuBar)
{
	if (!inMenuBar)
		return;
	auto found = fBarsByReference.find(inMenuBar->GetReference());
	if (found == fBarsByReference.end())
		return;
	// The number is read through found, so this erase has to come before the one that invalidates
	// the iterator.
	fBarsByNumber.erase(found->second);
	fBarsByReference.erase(found);
	fMembers.erase(inMenuBar);
}

void VMenuList::RemoveMenu(VTreeMenu* inMenu)
{
	if (!inMenu)
		return;
	auto found = fMenusByReference.find(inMenu->GetReference());
	if (found == fMenusByReference.end())
		return;
	fMenusByNumber.erase(found->second);
	fMenusByReference.erase(found);
	fMembers.erase(inMenu);
}

namespace {

// Gives the references, in the map's order, that the manager still has registered. Counting and
// indexing both go through here, so indexes from 1 to the count name registered menus as long as
// nothing is registered or dropped between the calls.
template <class Map>
std::vector<VString> ResolvingReferences(const Map& inByReference)
{
	std::vector<VString> references;
	VTreeMenuManager* manager = GetTreeMenuManager();
	for (const auto& [reference, number] : inByReference) {
		if (manager && manager->IsMenuRegistered(reference))
			references.push_back(reference);
	}
	return references;
}

VString NthOf(const std::vector<VString>& inReferences, sLONG inIndex)
{
	return inIndex >= 1 && size_t(inIndex) <= inReferences.size() ? inReferences[size_t(inIndex - 1)] : VString();
}

} // namespace

sLONG VMenuList::CountMenuBars() const { return sLONG(ResolvingReferences(fBarsByReference).size()); }
sLONG VMenuList::CountMenus() const { return sLONG(ResolvingReferences(fMenusByReference).size()); }
VString VMenuList::GetMenuBarName(sLONG inIndex) const { return NthOf(ResolvingReferences(fBarsByReference), inIndex); }
VString VMenuList::GetMenuName(sLONG inIndex) const { return NthOf(ResolvingReferences(fMenusByReference), inIndex); }

VString VMenuList::GetMenuBarNameByID(sLONG inID) const
{
	// Compares the ID that each live bar carries, whereas GetMenuBarNameByNumber looks up the
	// number a bar is listed under. The two differ for a bar stored under a resource number other
	// than its ID.
	VTreeMenuManager* manager = GetTreeMenuManager();
	for (const auto& [reference, number] : fBarsByReference) {
		VTreeMenu* bar = manager ? manager->FindMenuBar(reference) : nullptr;
		if (bar && bar->GetID() == inID)
			return reference;
	}
	return VString();
}

VString VMenuList::GetMenuBarNameByNumber(sLONG inNumber) const
{
	auto found = fBarsByNumber.find(inNumber);
	return found == fBarsByNumber.end() ? VString() : found->second;
}

VString VMenuList::GetMenuNameByID(sLONG inDistantID) const
{
	auto found = fMenusByNumber.find(inDistantID);
	return found == fMenusByNumber.end() ? VString() : found->second;
}

sLONG VMenuList::FindByName(const VString& inReference) const
{
	auto found = fBarsByReference.find(inReference);
	return found == fBarsByReference.end() ? 0 : found->second;
}

VString VMenuList::FindMenuBarByTitle(const VString& inTitle) const
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	for (const auto& [reference, number] : fBarsByReference) {
		VTreeMenu* bar = manager ? manager->FindMenuBar(reference) : nullptr;
		if (bar && bar->GetDistantName() == inTitle)
			return reference;
	}
	return VString();
}

void VMenuList::GetMenuBars(std::vector<VRefPtr<VTreeMenu>>& outBars) const
{
	outBars.clear();
	VTreeMenuManager* manager = GetTreeMenuManager();
	for (const VString& reference : ResolvingReferences(fBarsByReference))
		outBars.emplace_back(manager->FindMenuBar(reference));
}

void VMenuList::GetMenus(std::vector<VRefPtr<VTreeMenu>>& outMenus) const
{
	outMenus.clear();
	VTreeMenuManager* manager = GetTreeMenuManager();
	for (const VString& reference : ResolvingReferences(fMenusByReference))
		outMenus.emplace_back(manager->FindMenuBar(reference));
}

// --- Loading

bool VMenuList::ReadStoredList(std::vector<sLONG>& outNumbers, bool& outDamaged) const
{
	outNumbers.clear();
	outDamaged = false;
	VBlobWithPtr bytes;
	if (!ReadResourceBytes(GetResourceManager(), kMenuBarListResType, BarListID(GetResourceManager()), bytes))
		return false;
	// A damaged list still returns true. False means there is no list at all, which
	// SaveMenuBarResource answers by writing a new one, while damage makes it stop.
	outDamaged = !ReadMenuBarList(bytes.GetDataPtr(), bytes.GetSize(), outNumbers);
	return true;
}

void VMenuList::WriteStoredList(const std::vector<sLONG>& inNumbers)
{
	CPseudoResContainer* container = GetResourceManager();
	if (!container)
		return;
	const std::vector<uBYTE> bytes = WriteMenuBarList(inNumbers);
	const sLONG id = BarListID(container);
	// An existing list keeps its id, 0 or 1, and gets new data; a new one is added under 0 when
	// there is none.
	if (container->HasResource(kMenuBarListResType, id))
		(void)container->SetResourceData(kMenuBarListResType, id, bytes.data(), sLONG(bytes.size()), nullptr);
	else {
		VString name;
		name.SetNull(true);
		VResourceInfo info(name, VTime::Now());
		(void)container->AddResourceData(bytes.data(), sLONG(bytes.size()), kMenuBarListResType, 0, &info, nullptr, false);
	}
}

namespace {

VQzUserLock* LockStoredMenus(VQzDatabase* inDatabase, VQzUserLock* inExisting)
{
	VQzUserLockManager* locks = inDatabase ? inDatabase->GetUserLockManager() : nullptr;
	return locks ? locks->LockMenus(kLockShowDialog, inExisting) : nullptr;
}

} // namespace

VQzUserLock* VMenuList::Load(bool inReadOnly)
{
	CPseudoResContainer* container = GetResourceManager();
	VRefPtr<VQzUserLock> lock;
	std::vector<sLONG> numbers;
	bool damaged = false;
	bool listed = ReadStoredList(numbers, damaged);
	// A damaged 'LIBA' leaves the stored bars unreachable, not gone: the list stays
	// read-only, so that nothing is written over them.
	if (!inReadOnly && !(listed && damaged))
		lock.Adopt(LockStoredMenus(fDatabase, nullptr));
	fDamaged = listed && damaged;
	std::vector<sLONG> barIDs;
	std::vector<sLONG> menuIDs;
	if (container && listed && !damaged) {
		for (sLONG number : numbers) {
			VBlobWithPtr bytes;
			(void)ReadResourceBytes(container, kMenuBarBagResType, number, bytes);
			// A listed number gets a bar even when its resource is bad: a missing one leaves no
			// bytes and gives an empty bar, and unreadable bytes give a new one.
			VRefPtr<VTreeMenu> bar = LoadMenuFromStoredBytes(bytes.GetDataPtr(), bytes.GetSize(), fDatabase);
			if (!bar)
				bar = NewTreeMenu(fDatabase);
			VString name;
			(void)container->GetResourceName(kMenuBarBagResType, number, name);
			// The title travels as the name of the resource: SaveMenuBarResource passes
			// GetDistantName when it stores, and this puts it back.
			bar->SetDistantName(name);
			barIDs.push_back(bar->GetID());
			AddMenuBar(bar.Get(), number);
		}
	}
	std::vector<sLONG> ids;
	if (container && container->GetResourceIDList(kMenuBagResType, ids) == kPseudoResOK) {
		for (sLONG id : ids) {
			VBlobWithPtr bytes;
			// No list names the menus, so a resource without content is passed over, where a
			// listed bar would be replaced by an empty one.
			if (!ReadResourceBytes(container, kMenuBagResType, id, bytes) || bytes.GetSize() == 0)
				continue;
			if (VRefPtr<VTreeMenu> menu = LoadMenuFromStoredBytes(bytes.GetDataPtr(), bytes.GetSize(), fDatabase)) {
				menuIDs.push_back(menu->GetDistantID());
				AddMenu(menu.Get());
			}
		}
	}
	fNumbers->NoteLoaded(barIDs, menuIDs);
	// The lock in hand decides, not what was asked for: inReadOnly, a damaged list and a lock not
	// obtained all end as read-only. The caller receives the lock's reference, or null.
	fReadOnly = !lock;
	return lock.Forget();
}

VQzUserLock* VMenuList::Reload(sLONG inMode)
{
	// This has to come first, since AddMenuBar and AddMenu refuse numbers already listed.
	Clear();
	// Mode 1 forces read-only, mode 2 asks for writing, and other values keep the present mode,
	// which has to be read before Load sets it anew.
	const bool readOnly = inMode == 1 ? true : inMode == 2 ? false : fReadOnly;
	VQzUserLock* lock = Load(readOnly);
	// NoteLoaded, called in Load, is ignored once the numbers are built, so they are brought up to
	// date by force here.
	fNumbers->Rebuild(true);
	return lock;
}

void VMenuList::Clear()
{
	fBarsByNumber.clear();
	fBarsByReference.clear();
	fMenusByNumber.clear();
	fMenusByReference.clear();
}

// --- Storing

sLONG VMenuList::SaveMenuBarResource(VTreeMenu* inMenuBar, sLONG inNumber)
{
	// An inNumber of 0 means the bar's own resource ID. The number is returned whether or not the
	// bar was stored, so it is no sign of success.
	const sLONG number = inNumber != 0 ? inNumber : inMenuBar->GetResourceID();
	CPseudoResContainer* container = GetResourceManager();
	// Over a damaged 'LIBA' nothing is stored: the bars it listed would be lost with it.
	std::vector<sLONG> numbers;
	bool damaged = false;
	(void)ReadStoredList(numbers, damaged);
	VPtrStream stream;
	if (!container || damaged || !WriteMenuBytes(*inMenuBar, stream))
		return number;
	if (!AddOrReplaceResource(container, kMenuBarBagResType, number, stream, inMenuBar->GetDistantName()))
		return number;
	// The list is touched only after the bar's resource was added, so a failed store does not put
	// a new number into it. A number already listed keeps its place.
	if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
		numbers.push_back(number);
	WriteStoredList(numbers);
	return number;
}

void VMenuList::SaveMenuResource(VTreeMenu* inMenu)
{
	CPseudoResContainer* container = GetResourceManager();
	VPtrStream stream;
	if (inMenu && container && WriteMenuBytes(*inMenu, stream))
		(void)AddOrReplaceResource(container, kMenuBagResType, inMenu->GetDistantID(), stream, VString());
}

void VMenuList::StoreMenu(const VString& inName)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VTreeMenu* menu = manager && !fReadOnly ? manager->FindMenuBar(inName) : nullptr;
	if (!menu)
		return;
	// The stored bytes come from a copy built from the live menu's list, while the live menu
	// itself is what joins the list in memory.
	VRefPtr<VTreeMenu> copy = NewTreeMenuFromList(menu->GetList(), false, menu->GetHost());
	SaveMenuResource(copy.Get());
	AddMenu(menu);
}

void VMenuList::StoreMenuBar(const VString& inName, sLONG inNumber)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VTreeMenu* bar = manager && !fReadOnly ? manager->FindMenuBar(inName) : nullptr;
	if (!bar)
		return;
	VRefPtr<VTreeMenu> copy = NewTreeMenuFromList(bar->GetList(), false, bar->GetHost());
	AddMenuBar(bar, SaveMenuBarResource(copy.Get(), inNumber));
}

void VMenuList::SaveMenuBar(const VString& inReference)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VTreeMenu* bar = manager ? manager->FindMenuBar(inReference) : nullptr;
	CPseudoResContainer* container = GetResourceManager();
	if (fReadOnly || !bar || !container)
		return;
	// A bar that is not listed gives 0. This only updates: without a resource under the number
	// nothing is stored, and 'LIBA' is left alone. StoreMenuBar is the way to add a bar.
	const sLONG number = FindByName(inReference);
	VRefPtr<VTreeMenu> copy = NewTreeMenuFromList(bar->GetList(), false, bar->GetHost());
	VPtrStream stream;
	if (container->HasResource(kMenuBarBagResType, number) && WriteMenuBytes(*copy, stream))
		(void)container->SetResourceData(kMenuBarBagResType, number, stream.GetDataPtr(), sLONG(stream.GetDataSize()), nullptr);
}

void VMenuList::SaveMenu(const VString& inReference)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VTreeMenu* menu = manager ? manager->FindMenuBar(inReference) : nullptr;
	CPseudoResContainer* container = GetResourceManager();
	if (fReadOnly || !menu || !container)
		return;
	VRefPtr<VTreeMenu> copy = NewTreeMenuFromList(menu->GetList(), false, menu->GetHost());
	VPtrStream stream;
	if (container->HasResource(kMenuBagResType, copy->GetDistantID()) && WriteMenuBytes(*copy, stream))
		(void)container->SetResourceData(kMenuBagResType, copy->GetDistantID(), stream.GetDataPtr(), sLONG(stream.GetDataSize()), nullptr);
}

void VMenuList::DeleteMenuBar(const VString& inReference)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	// This reference keeps the bar alive after RemoveMenuBar drops the one in fMembers.
	VRefPtr<VTreeMenu> bar(manager ? manager->FindMenuBar(inReference) : nullptr);
	CPseudoResContainer* container = GetResourceManager();
	if (fReadOnly || !bar || !container)
		return;
	const sLONG number = bar->GetResourceID();
	(void)container->RemoveResource(kMenuBarBagResType, number);
	RemoveMenuBar(bar.Get());
	std::vector<sLONG> numbers;
	bool damaged = false;
	// Without a list there is nothing to take the number out of, and a damaged one is not written
	// over.
	if (!ReadStoredList(numbers, damaged) || damaged)
		return;
	auto found = std::find(numbers.begin(), numbers.end(), number);
	if (found == numbers.end())
		return;
	numbers.erase(found);
	WriteStoredList(numbers);
}

void VMenuList::DeleteMenu(const VString& inReference)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VRefPtr<VTreeMenu> menu(manager ? manager->FindMenuBar(inReference) : nullptr);
	CPseudoResContainer* container = GetResourceManager();
	if (fReadOnly || !menu || !container)
		return;
	(void)container->RemoveResource(kMenuBagResType, menu->GetDistantID());
	RemoveMenu(menu.Get());
}

void VMenuList::ClearStoredMenuBars()
{
	CPseudoResContainer* container = GetResourceManager();
	if (!container)
		return;
	// An empty list is stored rather than none: its 4 bytes hold the count 0 and read back as
	// valid. Only the container changes here; the maps in memory are emptied by Clear.
	WriteStoredList({});
	(void)container->RemoveResourcesOfType(kMenuBarBagResType);
	(void)container->RemoveResourcesOfType(kMenuBagResType);
}

// --- Bag forms

void VMenuList::SaveToBag(VValueBag& ioBag) const
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	// Count and name go by the same registered references, so each index finds its bar. Without a
	// manager the count is 0 and the pointer is not used.
	for (sLONG index = 1; index <= CountMenuBars(); ++index) {
		VRefPtr<VValueBag> element(new VValueBag, false);
		manager->FindMenuBar(GetMenuBarName(index))->SaveToBag(*element);
		ioBag.AddElement("MenuBar", element.Get());
	}
	for (sLONG index = 1; index <= CountMenus(); ++index) {
		VRefPtr<VValueBag> element(new VValueBag, false);
		manager->FindMenuBar(GetMenuName(index))->SaveToBag(*element);
		ioBag.AddElement("Menu", element.Get());
	}
}

void VMenuList::SaveMenuBarToBag(const VString& inReference, VValueBag& ioBag) const
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	VTreeMenu* bar = manager ? manager->FindMenuBar(inReference) : nullptr;
	if (!bar)
		return;
	VRefPtr<VValueBag> element(new VValueBag, false);
	bar->SaveToBag(*element);
	ioBag.AddElement("MenuBar", element.Get());
	for (sLONG position = 1; position <= bar->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(bar->GetItem(position), false);
		VRefPtr<VTreeMenu> menu;
		if (item)
			manager->FindMenuBarByID(menu, item->GetDistantChildrenID());
		if (!menu)
			continue;
		VRefPtr<VValueBag> menuBag(new VValueBag, false);
		menu->SaveToBag(*menuBag);
		ioBag.AddElement("Menu", menuBag.Get());
	}
}

std::vector<sLONG> VMenuList::StoreListBag(const VValueBag& inBag)
{
	return StoreListBagContent(inBag, false);
}

std::vector<sLONG> VMenuList::StoreListBag(VValueBag&& ioBag)
{
	return StoreListBagContent(ioBag, true);
}

// Taking, the bag's own child bags (GetNthElement answers them writable) give up their content.
std::vector<sLONG> VMenuList::StoreListBagContent(const VValueBag& inBag, bool inTake)
{
	static const VValueBag::StKey kMenu("Menu");
	static const VValueBag::StKey kMenuBar("MenuBar");
	std::vector<sLONG> barNumbers;
	CPseudoResContainer* container = GetResourceManager();
	if (!container)
		return barNumbers;
	// The numbers in use have to be known before others are reserved or handed out. If a load has
	// noted them already, this call changes nothing.
	fNumbers->Rebuild(false);
	auto load = [this, inTake](VValueBag& ioElement) {
		VRefPtr<VTreeMenu> menu = NewTreeMenu(fDatabase);
		if (inTake)
			menu->LoadFromBag(std::move(ioElement), true);
		else
			menu->LoadFromBag(ioElement, true);
		return menu;
	};
	// The number an element gives in its attributes (as the menu loaded from it reads it).
	auto given = [](const VValueBag& inElement, const char* inKey) {
		static const VValueBag::StKey kCustomData("CustomData");
		const VValueBag* attributes = inElement.GetNthElement(kCustomData, 1);
		sLONG number = 0;
		return attributes && attributes->GetLong(inKey, number) ? number : 0;
	};
	// The numbers given are kept (by the first giving one) and reserved before any new one is
	// handed out, so that no new number lands on a menu or bar given it further on.
	for (VIndex i = 1; i <= inBag.GetElementsCount(kMenu); ++i)
		if (const sLONG number = given(*inBag.GetNthElement(kMenu, i), MenuKeys::kDistantID); number != 0)
			fNumbers->ReserveMenuNumber(number);
	for (VIndex i = 1; i <= inBag.GetElementsCount(kMenuBar); ++i)
		if (const sLONG number = given(*inBag.GetNthElement(kMenuBar, i), MenuKeys::kID); number > 0)
			fNumbers->ReserveMenuBarNumber(number);
	// Menus first: the ones without a number get new ones, and the bars' links follow them.
	std::map<sLONG, sLONG> renumbered;
	std::vector<VRefPtr<VTreeMenu>> menus;
	for (VIndex i = 1; i <= inBag.GetElementsCount(kMenu); ++i) {
		VRefPtr<VTreeMenu> menu = load(*inBag.GetNthElement(kMenu, i));
		const sLONG kept = menu->GetDistantID();
		// Three menus that give 5, no number and 5 end up with 5 for the first and new numbers for
		// the other two.
		if (kept == 0 || renumbered.count(kept)) {
			const sLONG number = fNumbers->NewMenuNumber();
			if (kept != 0)
				renumbered[kept] = number;
			menu->SetDistantID(number);
		} else {
			// Mapping the number to itself marks it as taken, so that the test above catches the
			// next menu that gives it.
			renumbered[kept] = kept;
		}
		menus.push_back(menu);
	}
	// Each link is looked up once in the finished map, so a new number that equals another menu's
	// old one is not changed a second time.
	auto relink = [&renumbered](VTreeMenu& ioMenu) {
		for (sLONG position = 1; position <= ioMenu.CountItems(); ++position) {
			VRefPtr<VTreeMenuItem> item(ioMenu.GetItem(position), false);
			auto found = item ? renumbered.find(item->GetDistantChildrenID()) : renumbered.end();
			if (found != renumbered.end())
				item->SetDistantChildrenID(found->second);
		}
	};
	// All menus are numbered before the first is relinked, since a menu may link to one further
	// on. The links change before storing, because the stored bytes carry them.
	for (const VRefPtr<VTreeMenu>& menu : menus) {
		relink(*menu);
		SaveMenuResource(menu.Get());
		AddMenu(menu.Get());
	}
	for (VIndex i = 1; i <= inBag.GetElementsCount(kMenuBar); ++i) {
		VRefPtr<VTreeMenu> bar = load(*inBag.GetNthElement(kMenuBar, i));
		relink(*bar);
		sLONG number = bar->GetID();
		// A bar keeps a positive number that no earlier bar of this bag has taken. Bars giving 2,
		// 2 and 0 are stored as 2 and two new numbers.
		if (number <= 0 || std::find(barNumbers.begin(), barNumbers.end(), number) != barNumbers.end())
			number = fNumbers->NewMenuBarNumber();
		bar->SetID(number);
		bar->SetResourceID(number);
		(void)SaveMenuBarResource(bar.Get(), number);
		AddMenuBar(bar.Get(), number);
		barNumbers.push_back(number);
	}
	return barNumbers;
}

bool VMenuList::ImportMenuBar(const VValueBag& inBag, sLONG* outNumber, VQzUserLock* inLock)
{
	// Works only on a list opened read-only: it obtains the lock itself, for this call alone, and
	// the VRefPtr lets go of it on return.
	if (!fReadOnly)
		return false;
	VRefPtr<VQzUserLock> lock;
	lock.Adopt(LockStoredMenus(fDatabase, inLock));
	if (!lock)
		return false;
	CPseudoResContainer* container = GetResourceManager();
	// The bag has to hold exactly one bar. The test comes before anything is numbered or stored,
	// so a refusal leaves the container as it was.
	if (inBag.GetElementsCount("MenuBar") != 1 || !container)
		return false;
	fNumbers->Rebuild(false);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(fDatabase);
	bar->LoadFromBag(*inBag.GetNthElement("MenuBar", 1), true);
	// One mapping from old to new numbers, so that each link changes once.
	std::map<sLONG, sLONG> renumbered;
	std::vector<VRefPtr<VTreeMenu>> menus;
	for (VIndex i = 1; i <= inBag.GetElementsCount("Menu"); ++i) {
		VRefPtr<VTreeMenu> menu = NewTreeMenu(fDatabase);
		menu->LoadFromBag(*inBag.GetNthElement("Menu", i), false);
		const sLONG number = fNumbers->NewMenuNumber();
		// The first entry for an old number stays: if two menus give 5, both get new numbers and
		// links to 5 lead to the first.
		renumbered.emplace(menu->GetDistantID(), number);
		menu->SetDistantID(number);
		menus.push_back(menu);
	}
	auto relink = [&renumbered](VTreeMenu& ioMenu) {
		for (sLONG position = 1; position <= ioMenu.CountItems(); ++position) {
			VRefPtr<VTreeMenuItem> item(ioMenu.GetItem(position), false);
			auto found = item ? renumbered.find(item->GetDistantChildrenID()) : renumbered.end();
			if (found != renumbered.end())
				item->SetDistantChildrenID(found->second);
		}
	};
	relink(*bar);
	for (const VRefPtr<VTreeMenu>& menu : menus) {
		relink(*menu);
		// Imported menus go to the container only; unlike StoreListBagContent, this does not add
		// them to the list in memory.
		SaveMenuResource(menu.Get());
	}
	const sLONG number = fNumbers->NewMenuBarNumber();
	if (outNumber)
		*outNumber = number;
	bar->SetID(number);
	sLONG resourceID = number;
	std::vector<sLONG> used;
	// Numbers are allotted by the IDs inside the bars, so a new one can still be in use as a
	// resource number. If 4 is taken and GetUniqueID gives 9, the bar has ID 4 but is stored and
	// listed in 'LIBA' as 9, and outNumber still says 4.
	if (container->GetResourceIDList(kMenuBarBagResType, used) == kPseudoResOK && std::find(used.begin(), used.end(), number) != used.end()) {
		int16_t error = 0;
		const sLONG free = container->GetUniqueID(kMenuBarBagResType, &error);
		if (error == kPseudoResOK)
			resourceID = free;
	}
	// This has to be set before the store, which passes 0 and so makes SaveMenuBarResource use
	// this ID.
	bar->SetResourceID(resourceID);
	(void)SaveMenuBarResource(bar.Get(), 0);
	return true;
}
