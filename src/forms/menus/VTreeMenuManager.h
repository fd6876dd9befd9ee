#pragma once

// The menu manager: the one registry of every living menu under its reference ("|MR|" and
// twelve digits, in creation order), the menus held for the application's code, the working
// menu lists of the databases, and the menu-bar slots of each process. Made on first use,
// destroyed by the core application's shutdown. Main task only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <map>
#include <memory>
#include <vector>

class VMenuList;
class VQzDatabase;
class VTreeMenu;
class VTreeMenuItem;

// One menu-bar slot of a process: the menu its name designates, a number, the name.
class VTaskTreeMenuBar {
public:
	virtual ~VTaskTreeMenuBar() = default;
	ulmo::sLONG GetNumber() const { return fNumber; }
	const ulmo::VString& GetName() const { return fName; }
	VTreeMenu* GetMenu() const { return fMenu.Get(); }
	// Empties the name (the held menu stays).
	void SetNumber(ulmo::sLONG inNumber);
	// Holds the registry's menu of the name (null when not registered).
	void SetName(const ulmo::VString& inName);
	virtual void NumberChanged() {}
	virtual void NameChanged() {}

private:
	ulmo::VRefPtr<VTreeMenu> fMenu;
	ulmo::sLONG fNumber = 0;
	ulmo::VString fName;
};

// The four slots of a process: A the process bar's source, B its working copy, C the form bar's
// source, D its working copy; and the stamps of A and C when B and D were built.
struct VProcessMenuBars {
	VTaskTreeMenuBar fProcessSource;
	VTaskTreeMenuBar fProcessWorking;
	VTaskTreeMenuBar fFormSource;
	VTaskTreeMenuBar fFormWorking;
	int32_t fProcessBarStamp = 0;
	int32_t fFormBarStamp = 0;
};

class VTreeMenuManager {
public:
	// inMadeReferences: how many references were made before (0 for the program's manager).
	explicit VTreeMenuManager(int64_t inMadeReferences = 0);
	VTreeMenuManager(const VTreeMenuManager&) = delete;
	VTreeMenuManager& operator=(const VTreeMenuManager&) = delete;
	~VTreeMenuManager();

	// "|MR|" and the counter on twelve digits (more digits past 10^12).
	ulmo::VString NewMenuReference();
	const ulmo::VString& GetLastReference() const { return fLastReference; }
	// A new reference under which the menu is registered; empty for null.
	ulmo::VString RegisterMenu(VTreeMenu* inMenu);
	void ForgetMenu(VTreeMenu* inMenu);
	// Not retained; null when not registered.
	VTreeMenu* FindMenuBar(const ulmo::VString& inReference) const;
	bool IsMenuRegistered(const ulmo::VString& inReference) const;
	// The oldest registered menu of the "DistantID", retained into outMenu.
	void FindMenuBarByID(ulmo::VRefPtr<VTreeMenu>& outMenu, ulmo::sLONG inNumber) const;
	size_t CountRegisteredMenus() const { return fRegistry.size(); }

	// The menu a menu command designates: by reference, else by number in the process's bars
	// (-1 the process bar itself, 1..n its menus, then the form bar's, or from 2049).
	void ResolveMenu(ulmo::VRefPtr<VTreeMenu>& outMenu, const ulmo::VString& inReference, ulmo::sLONG inMenuNumber, ulmo::sLONG inProcess, ulmo::VRefPtr<VTreeMenuItem>* outItem = nullptr);
	// -1: the position of the menu's last inserted item (0 when none).
	static ulmo::sLONG ResolveItemNumber(const VTreeMenu* inMenu, ulmo::sLONG inItemNumber);

	void HoldMenu(VTreeMenu* inMenu);
	void DropMenu(VTreeMenu* inMenu);
	bool IsMenuHeld(const VTreeMenu* inMenu) const;

	// The database's working list, made on first use.
	VMenuList& GetWorkingList(VQzDatabase* inDatabase);
	void DeleteWorkingList(VQzDatabase* inDatabase);
	void DeleteAllWorkingLists();
	// The working list and the held menus of the database go.
	void ForgetDatabase(VQzDatabase* inDatabase);

	// The structure's own list of a database (its open sequence's), not owned; null when none.
	void SetStructureList(VQzDatabase* inDatabase, VMenuList* inList);
	VMenuList* FindStructureList(VQzDatabase* inDatabase) const;

	// The slots of a process (-1: the current one), made on first use.
	VProcessMenuBars& GetProcessMenuBars(ulmo::sLONG inProcess);
	void ForgetProcess(ulmo::sLONG inProcess);
	void GetProcessMenuBarName(ulmo::VString& outName, ulmo::sLONG inProcess);
	void GetProcessFormMenuBarNames(ulmo::VString& outName, ulmo::sLONG inProcess, ulmo::VString* outCopyName);

	void SuspendProcess(ulmo::sLONG inProcess);
	void ResumeProcess(ulmo::sLONG inProcess);
	bool IsRefreshSuspended(ulmo::sLONG inProcess) const;
	bool IsMenuBarShown() const { return fMenuBarShown; }
	void SetMenuBarShown(bool inShown) { fMenuBarShown = inShown; }

private:
	// 64-bit: a 32-bit count would overflow past 2^31 - 1 into negative texts.
	int64_t fCounter = 0;
	ulmo::VString fLastReference;
	std::map<ulmo::VString, VTreeMenu*> fRegistry; // not owned
	std::map<const VTreeMenu*, ulmo::VRefPtr<VTreeMenu>> fHeld;
	std::map<VQzDatabase*, VMenuList*> fStructureLists;
	std::map<VQzDatabase*, std::unique_ptr<VMenuList>> fWorkingLists;
	std::map<ulmo::sLONG, std::unique_ptr<VProcessMenuBars>> fProcesses;
	std::vector<ulmo::sLONG> fSuspended;
	bool fUpdatingActionStates = false;
	bool fMenuBarShown = true;
};

// The one manager, made on first use.
VTreeMenuManager* GetTreeMenuManager();
// The manager, when one was made; null otherwise (nothing is made).
VTreeMenuManager* PeekTreeMenuManager();
// The core application's shutdown.
void DeleteTreeMenuManager();
