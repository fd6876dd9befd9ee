#pragma once

// The design environment's menus: read from share/menus/DesignMenus.json, built once into six
// menu bars that share their menus, and given to a process by index (1 the application menu
// on the process's own bar, 2 the general bar, 3 the form editor's, 4 the method editor's,
// 5 and 6 the further ones). Main task's fibers only.

#include "forms/menus/DesignCommands.h"
#include "platform/base/VString.h"
#include "platform/emulation/MacMenus.h"

#include <vector>

class VQzMenuBar;

// Reads the menu resources (the file of the resources folder when inPath is empty); false
// when the file is missing or is no such list. A second read replaces the first.
bool LoadDesignMenuResources(const ulmo::VString& inPath = ulmo::VString());
// A new menu from its resource (title and items); null for an ID the resources lack.
MenuHandle LoadDesignMenuResource(ulmo::sLONG inMenuID);

// Builds the menus and the six bars (again: the previous ones go). The current menu list is
// the same afterwards. Without menu resources it reads them first; false when it cannot.
bool BuildDesignMenus();
// Disposes of the bars and the menus, the Help menu with them.
void DisposeDesignMenus();
// A bar of the table (1 to 6), null before the build or out of range.
VQzMenuBar* GetDesignMenuBar(ulmo::sLONG inIndex);
// Index 1 appends the application menu to the current process's bar; another gives the
// process that design bar. Answers the process's bar (null without one).
VQzMenuBar* SelectDesignMenuBar(ulmo::sLONG inIndex);

// A built design menu of the ID (a bar's or a submenu), null when there is none.
MenuHandle GetDesignMenu(ulmo::sLONG inMenuID);
// The menu of a command's ID among the design menus and the item, when the menu has it
// (from 1 to its count); null, item 0, otherwise.
MenuHandle FindDesignMenuItem(ulmo::sLONG inCommand, ulmo::sLONG& outItem);
// The Tools menu's items from 3 on become a separator and the names (plug-ins' menu
// commands without their leading "_"), or none for no name; nothing before the build.
void SetPluginToolsItems(const std::vector<ulmo::VString>& inNames);
// The code of a design command: the command table, then the menus that are numbered at run
// time (Window: "WSEL" with the item; Open recent: "OpRt" with the item, its last "ClRt";
// menu 46: "mEXM" with the item; Tools from item 3: "OpTl" with the number of the plug-in
// command named "_" and the item's text, 0 for none).
DesignCommandCode GetDesignCommandCode(ulmo::sLONG inCommand);
// The code of a choice made in the menu list shown: a design command when the chosen menu is
// the design menu of its ID (code 0 for a choice in any other menu, or of no command).
DesignCommandCode TranslateMenuCommand(ulmo::sLONG inChoice);
