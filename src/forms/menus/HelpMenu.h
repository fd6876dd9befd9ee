#pragma once

// The Help menu of the design environment: the last menu of the main window's bar, whatever
// bar the front process shows. Above its own last item (the product help) it lists the help
// files of the open database's plug-ins, components and structure; a chosen one opens with
// the desktop's handler. Main task's fibers only.

#include "platform/emulation/MacMenus.h"
#include "runtime/help/VHelpList.h"

class VQzDatabase;

inline constexpr ulmo::sLONG kHelpMenuID = 1700;

// The menu, made from the menu resources on first use; null without them.
MenuHandle GetHelpMenu();
// Disposes of the menu and empties the list.
void DisposeHelpMenu();
// The process's help list.
VHelpList& GetHelpList();

// Where the database's help files are looked for: the first help file of its plug-in folder
// and of each plug-in bundle of its "Plugins" folder, its components' files and its
// structure's, titled "Help for " and the database's name. Null: no database.
VHelpSources GetHelpSources(const VQzDatabase* inDatabase);
// Forced or with an empty list, the list is made again from the database's sources and the
// menu follows. Answers the list's count.
ulmo::sLONG RebuildHelpMenu(const VQzDatabase* inDatabase, bool inForce);
// Rebuilds when the open database is another one than at the last call (opened, closed or
// switched).
void FollowOpenDatabaseInHelpMenu(const VQzDatabase* inDatabase);

// A chosen item: a help file opens, a command item posts its command, the menu's last item
// posts the product help. False for an item of nothing (a separator, out of range).
bool DoHelpMenuItem(ulmo::sLONG inItem);
