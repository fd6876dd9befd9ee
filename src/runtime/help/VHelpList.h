#pragma once

// The help items a process adds to its Help menu: the help files of the application's
// plug-in folder, of its plug-in bundles, of its components and of the structure, between
// separators; and the opening of a help file, or of a language command's documentation page
// on the web or in a local copy. Paths are native paths.

#include "platform/base/VString.h"
#include "platform/emulation/MacMenus.h"

#include <string>
#include <utility>
#include <vector>

enum : ulmo::sLONG {
	kHelpSeparator = 0,
	kHelpFile = 1,
	kHelpCommand = 2,
};

enum : ulmo::sLONG {
	kHelpFormatWinHelp = 1, // "hlp"
	kHelpFormatHTML = 2, // "htm", "html"
	kHelpFormatCompiled = 4, // "chm"
};

struct VHelpItem {
	ulmo::sLONG fKind = kHelpSeparator;
	ulmo::OsType fCommand = 0; // kHelpCommand: the application command posted
	ulmo::sLONG fFormat = 0; // kHelpFile
	ulmo::VString fTitle;
	std::string fPath;
	ulmo::sLONG fMenuItem = 0; // the item in the Help menu, 0 when not there
	bool fEnabled = true;
};

// Where the help files are looked for; an empty path is no place.
struct VHelpSources {
	std::string fPluginFolder;
	std::vector<std::string> fPluginBundles;
	std::vector<std::pair<ulmo::VString, std::string>> fComponents; // name, file
	ulmo::VString fStructureTitle;
	std::string fStructureFile;
};

// A file of the same name with the extension "html", "htm" or "chm" beside inFile, else in its
// folder's "Resources": an item of that title. False when there is none.
bool AddHelpFileFor(const std::string& inFile, const ulmo::VString& inTitle, std::vector<VHelpItem>& ioItems);
// The first file of the folder that is a help file, titled with its name without extension.
bool AddFirstHelpFileOfFolder(const std::string& inFolder, std::vector<VHelpItem>& ioItems);

class VHelpList {
public:
	const std::vector<VHelpItem>& GetItems() const { return fItems; }
	bool IsEmpty() const { return fItems.empty(); }
	// The items of the sources (null: no database open), never a lone separator.
	void Rebuild(const VHelpSources* inSources);
	// The menu keeps its last item and gets the list's items before it (and a separator
	// between); nothing when the list did not change since it was given to the same menu.
	// Answers the list's count.
	ulmo::sLONG Sync(MenuHandle inHelpMenu);
	// The menu last given to Sync is gone: the next Sync fills the one it gets.
	void ForgetMenu() { fSyncedMenu = nullptr; }
	// The item shown as the menu's item, null when none.
	const VHelpItem* FindMenuItem(ulmo::sLONG inItem) const;
	// The enabled flag of the items of the command.
	void EnableCommandItems(ulmo::OsType inCommand, bool inEnabled);

private:
	void Add(const VHelpItem& inItem);
	void AddSeparator();

	std::vector<VHelpItem> fItems;
	ulmo::sLONG fChanges = 0;
	ulmo::sLONG fSyncedChanges = 0;
	MenuHandle fSyncedMenu = nullptr;
};

// Opens an existing help file with the desktop's handler; an HTML file at the anchor of the
// map id (0: none), the other formats without it (their map ids have no meaning here).
// Answers 0, -43 when the file does not exist, or the launch's error.
int16_t OpenHelpFile(ulmo::sLONG inFormat, const std::string& inPath, ulmo::sLONG inMapID);

// The documentation preferences: "source" ("url": the web first), "url", "local_path" (a path
// relative to inLocalBase when it begins with "./", else a file URL).
struct VDocumentationSettings {
	ulmo::VString fSource;
	ulmo::VString fURL;
	ulmo::VString fLocalPath;
};

// "page" + the number + ".html".
std::string GetCommandHelpPage(ulmo::sLONG inCommand);
// The base URL, ending with "/"; the built-in server's when the settings give none.
std::string GetCommandHelpBaseURL(const VDocumentationSettings& inSettings);
// The local file of a page; empty without a local folder.
std::string GetLocalCommandHelpPath(const VDocumentationSettings& inSettings, const std::string& inLocalBase, const std::string& inPage);
// The page of the command, from the local copy unless "source" is "url", else (or when the
// local page is missing) from the web. Answers the opening's result.
int16_t ShowCommandHelp(ulmo::sLONG inCommand, const VDocumentationSettings& inSettings, const std::string& inLocalBase);
