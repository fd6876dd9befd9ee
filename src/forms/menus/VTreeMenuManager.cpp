/*
 * Turns menu references and menu numbers into living menus. The registry maps references to
 * pointers it does not own, so ForgetMenu has to run before a menu dies; lifetime comes from
 * elsewhere, such as the held menus and the process slots. A menu command without a reference goes
 * from the process's slot names through the registry to a bar, then to an item's submenu. A slot
 * looks its menu up when its name is set, so the menu must be registered first.
 */
#include "forms/menus/VTreeMenuManager.h"

#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "runtime/ProcessNumbers.h"

#include <algorithm>
#include <new>

using namespace ulmo;

namespace {

VTreeMenuManager* sTreeMenuManager = nullptr;
// Whole length of a padded reference, the four characters of the prefix included.
constexpr VIndex kReferenceLength = 16;
constexpr sLONG kFormMenuBarBase = 2048;

} // namespace

VTreeMenuManager* GetTreeMenuManager()
{
	// A failed allocation gives null, not an exception, so callers test the result; the next call
	// tries again.
	if (!sTreeMenuManager)
		sTreeMenuManager = new (std::nothrow) VTreeMenuManager;
	return sTreeMenuManager;
}

VTreeMenuManager* PeekTreeMenuManager() { return sTreeMenuManager; }

void DeleteTreeMenuManager()
{
	VTreeMenuManager* manager = sTreeMenuManager;
	sTreeMenuManager = nullptr;
	delete manager;
}

// --- Slots

void VTaskTreeMenuBar::SetNumber(sLONG inNumber)
{
	// The name goes even when the number is unchanged, so a later SetName with the old name does
	// its lookup again.
	fName.Clear();
	if (inNumber == fNumber)
		return;
	fNumber = inNumber;
	NumberChanged();
}

void VTaskTreeMenuBar::SetName(const VString& inName)
{
	// An unchanged name returns before the lookup: the slot keeps its menu whatever was registered
	// since.
	if (inName == fName)
		return;
	fName = inName;
	VTreeMenuManager* manager = GetTreeMenuManager();
	fMenu = VRefPtr<VTreeMenu>(manager ? manager->FindMenuBar(inName) : nullptr);
	NameChanged();
}

// --- Registry

VTreeMenuManager::VTreeMenuManager(int64_t inMadeReferences)
	: fCounter(inMadeReferences)
{}

VTreeMenuManager::~VTreeMenuManager()
{
	// The menus held here may die now: they must not find this manager on their way out.
	if (sTreeMenuManager == this)
		sTreeMenuManager = nullptr;
	// Emptied in the body, while the registry maps still exist, because releasing these can
	// destroy menus.
	fProcesses.clear();
	fWorkingLists.clear();
	fHeld.clear();
}

VString VTreeMenuManager::NewMenuReference()
{
	++fCounter;
	VString digits;
	digits.AppendLong8(fCounter);
	VString reference("|MR|");
	// With the counter at 42, padding is 16 - 4 - 2 = 10 zeros, giving "|MR|000000000042". The
	// fixed width makes the registry's text order the creation order; past twelve digits padding
	// is negative and nothing is added.
	const VIndex padding = kReferenceLength - 4 - digits.GetLength();
	if (padding > 0)
		reference.AppendUniCharRepeat(UniChar('0'), padding);
	reference += digits;
	fLastReference = reference;
	return reference;
}

VString VTreeMenuManager::RegisterMenu(VTreeMenu* inMenu)
{
	if (!inMenu)
		return VString();
	VString reference = NewMenuReference();
	fRegistry[reference] = inMenu;
	// The menu is already reachable by its own reference, so the new one is noted as an extra that
	// ForgetMenu can find.
	if (FindMenuBar(inMenu->GetReference()) == inMenu)
		fExtraReferences.emplace(inMenu, reference);
	return reference;
}

void VTreeMenuManager::ForgetMenu(VTreeMenu* inMenu)
{
	if (!inMenu)
		return;
	// Reads the menu, which must still be alive. The pointer check spares an entry that belongs to
	// another menu under the same reference.
	auto own = fRegistry.find(inMenu->GetReference());
	if (own != fRegistry.end() && own->second == inMenu)
		fRegistry.erase(own);
	auto [first, last] = fExtraReferences.equal_range(inMenu);
	for (auto extra = first; extra != last; ++extra)
		fRegistry.erase(extra->second);
	fExtraReferences.erase(first, last);
}

VTreeMenu* VTreeMenuManager::FindMenuBar(const VString& inReference) const
{
	auto found = fRegistry.find(inReference);
	return found == fRegistry.end() ? nullptr : found->second;
}

bool VTreeMenuManager::IsMenuRegistered(const VString& inReference) const { return FindMenuBar(inReference) != nullptr; }

void VTreeMenuManager::FindMenuBarByID(VRefPtr<VTreeMenu>& outMenu, sLONG inNumber) const
{
	outMenu = nullptr;
	// Walks in reference order, so the first match is the oldest when several menus share the
	// number.
	for (const auto& [reference, menu] : fRegistry) {
		if (menu && menu->GetDistantID() == inNumber) {
			outMenu = VRefPtr<VTreeMenu>(menu);
			return;
		}
	}
}

void VTreeMenuManager::ResolveMenu(VRefPtr<VTreeMenu>& outMenu, const VString& inReference, sLONG inMenuNumber, sLONG inProcess, VRefPtr<VTreeMenuItem>* outItem)
{
	outMenu = nullptr;
	// A given reference decides alone: when it is not registered the result is null, with no
	// fallback to the number.
	if (!inReference.IsEmpty()) {
		outMenu = VRefPtr<VTreeMenu>(FindMenuBar(inReference));
		return;
	}
	VString name;
	GetProcessMenuBarName(name, inProcess);
	VTreeMenu* bar = FindMenuBar(name);
	const sLONG count = bar ? bar->CountItems() : 0;
	// The item is handed out even when it opens no submenu and outMenu ends up null; without an
	// item, outItem is left untouched.
	auto subMenuOf = [&](VTreeMenu* inMenu, sLONG inPosition) {
		VRefPtr<VTreeMenuItem> item(inMenu->GetItem(inPosition), false);
		if (!item)
			return;
		outMenu = VRefPtr<VTreeMenu>(item->GetSubMenu(), false);
		if (outItem)
			*outItem = item;
	};
	if (inMenuNumber <= -1) {
		outMenu = VRefPtr<VTreeMenu>(bar);
		return;
	}
	if (inMenuNumber >= 1 && inMenuNumber <= count) {
		subMenuOf(bar, inMenuNumber);
		return;
	}
	if (inMenuNumber == 0)
		return;
	VString formName;
	GetProcessFormMenuBarNames(formName, inProcess, nullptr);
	VTreeMenu* form = FindMenuBar(formName);
	if (!form)
		return;
	// With 5 menus in the process bar, 6 gives 6 - 5 = 1 and 2049 gives 2049 - 2048 = 1, both the
	// form bar's first menu. Without a process bar count is 0, so 1 already means that menu.
	subMenuOf(form, inMenuNumber > kFormMenuBarBase ? inMenuNumber - kFormMenuBarBase : inMenuNumber - count);
}

sLONG VTreeMenuManager::ResolveItemNumber(const VTreeMenu* inMenu, sLONG inItemNumber)
{
	// Without a menu, -1 comes back unchanged.
	if (inItemNumber != -1 || !inMenu)
		return inItemNumber;
	VRefPtr<VTreeMenuItem> last(inMenu->GetLastInsertedItem(), false);
	return last ? inMenu->GetItemPosition(last.Get()) : 0;
}

void VTreeMenuManager::HoldMenu(VTreeMenu* inMenu)
{
	// Holds do not add up: holding a menu twice keeps one reference, and one DropMenu releases it.
	if (inMenu)
		fHeld[inMenu] = VRefPtr<VTreeMenu>(inMenu);
}

void VTreeMenuManager::DropMenu(VTreeMenu* inMenu) { fHeld.erase(inMenu); }

bool VTreeMenuManager::IsMenuHeld(const VTreeMenu* inMenu) const { return fHeld.count(inMenu) != 0; }

// --- Working lists

VMenuList& VTreeMenuManager::GetWorkingList(VQzDatabase* inDatabase)
{
	std::unique_ptr<VMenuList>& list = fWorkingLists[inDatabase];
	if (!list) {
		// The structure's numbers are read only here, so a structure list set later does not reach
		// a working list already made.
		VMenuList* structure = FindStructureList(inDatabase);
		list = std::make_unique<VMenuList>(inDatabase, structure ? structure->GetNumbers() : nullptr);
		(void)list->Load(true);
	}
	return *list;
}

void VTreeMenuManager::DeleteWorkingList(VQzDatabase* inDatabase) { fWorkingLists.erase(inDatabase); }

void VTreeMenuManager::DeleteAllWorkingLists() { fWorkingLists.clear(); }

void VTreeMenuManager::ForgetDatabase(VQzDatabase* inDatabase)
{
	DeleteWorkingList(inDatabase);
	fStructureLists.erase(inDatabase);
	// Erasing returns the next entry, which keeps the walk valid. The pointers need no test, since
	// HoldMenu stores no null.
	for (auto held = fHeld.begin(); held != fHeld.end();) {
		if (held->second->GetHost() == inDatabase)
			held = fHeld.erase(held);
		else
			++held;
	}
}

void VTreeMenuManager::SetStructureList(VQzDatabase* inDatabase, VMenuList* inList)
{
	if (inList)
		fStructureLists[inDatabase] = inList;
	else
		fStructureLists.erase(inDatabase);
}

VMenuList* VTreeMenuManager::FindStructureList(VQzDatabase* inDatabase) const
{
	auto found = fStructureLists.find(inDatabase);
	return found == fStructureLists.end() ? nullptr : found->second;
}

// --- Processes

VProcessMenuBars& VTreeMenuManager::GetProcessMenuBars(sLONG inProcess)
{
	const sLONG process = inProcess == -1 ? CurrentProcessNumber.load() : inProcess;
	// The slots live behind a pointer, so a returned reference survives the adding of other
	// processes, until ForgetProcess.
	std::unique_ptr<VProcessMenuBars>& bars = fProcesses[process];
	if (!bars)
		bars = std::make_unique<VProcessMenuBars>();
	return *bars;
}

// Takes the number as given: -1 is not turned into the current process here, nor in the suspend
// and resume calls.
void VTreeMenuManager::ForgetProcess(sLONG inProcess) { fProcesses.erase(inProcess); }

void VTreeMenuManager::GetProcessMenuBarName(VString& outName, sLONG inProcess)
{
	const sLONG process = inProcess == -1 ? CurrentProcessNumber.load() : inProcess;
	// Looks up without creating, so asking about an unknown process yields an empty name and adds
	// no slots.
	auto found = fProcesses.find(process);
	outName = found == fProcesses.end() ? VString() : found->second->fProcessSource.GetName();
}

void VTreeMenuManager::GetProcessFormMenuBarNames(VString& outName, sLONG inProcess, VString* outCopyName)
{
	const sLONG process = inProcess == -1 ? CurrentProcessNumber.load() : inProcess;
	auto found = fProcesses.find(process);
	outName = found == fProcesses.end() ? VString() : found->second->fFormSource.GetName();
	if (outCopyName)
		*outCopyName = found == fProcesses.end() ? VString() : found->second->fFormWorking.GetName();
}

void VTreeMenuManager::SuspendProcess(sLONG inProcess)
{
	// Listed at most once: suspensions do not nest, and one ResumeProcess ends them.
	if (std::find(fSuspended.begin(), fSuspended.end(), inProcess) == fSuspended.end())
		fSuspended.push_back(inProcess);
}

void VTreeMenuManager::ResumeProcess(sLONG inProcess) { fSuspended.erase(std::remove(fSuspended.begin(), fSuspended.end(), inProcess), fSuspended.end()); }

bool VTreeMenuManager::IsRefreshSuspended(sLONG inProcess) const
{
	// The updating flag suspends the refresh of every process, listed or not.
	return fUpdatingActionStates || std::find(fSuspended.begin(), fSuspended.end(), inProcess) != fSuspended.end();
}
