/*
 * Finds help files on disk, keeps them as a list of items and mirrors that list into a menu;
 * separately, opens help files and command pages through the shell. Rebuild fills the list, then
 * Sync writes it to the menu and records the item numbers by which FindMenuItem maps a chosen
 * entry back. The counter fChanges ties these together: changes to the list raise it, and Sync
 * compares it with the value it last wrote. The command page functions use only the settings
 * passed to them, not the list.
 */
#include "runtime/help/VHelpList.h"

#include "platform/base/VFile.h"
#include "platform/link/VShellServices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultHelpServer = "https://doc.qz-marrowin.invalid/Qzv12/Help/Command/en/";

bool IsFile(const fs::path& inPath)
{
	// The error_code overload does not throw: a missing or unreadable path simply gives false.
	std::error_code error;
	return fs::is_regular_file(inPath, error);
}

// The format of a help file's extension, 0 for another file.
sLONG FormatOfExtension(std::string inExtension)
{
	// The unsigned char parameter matters: std::tolower is undefined for negative char values,
	// which non-ASCII bytes can be.
	std::transform(inExtension.begin(), inExtension.end(), inExtension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	if (inExtension == ".htm" || inExtension == ".html")
		return kHelpFormatHTML;
	if (inExtension == ".hlp")
		return kHelpFormatWinHelp;
	if (inExtension == ".chm")
		return kHelpFormatCompiled;
	return 0;
}

VHelpItem FileItem(const VString& inTitle, const fs::path& inPath, sLONG inFormat)
{
	VHelpItem item;
	item.fKind = kHelpFile;
	item.fFormat = inFormat;
	item.fTitle = inTitle;
	item.fPath = inPath.string();
	return item;
}

bool StartsWith(const std::string& inText, const char* inPrefix) { return inText.rfind(inPrefix, 0) == 0; }

} // namespace

bool AddHelpFileFor(const std::string& inFile, const VString& inTitle, std::vector<VHelpItem>& ioItems)
{
	if (inFile.empty())
		return false;
	const fs::path file(inFile);
	// The folder is the outer loop, so a ".chm" beside the file wins over an ".html" in
	// "Resources". Only the last extension is replaced: "Tool.v2.bin" looks for "Tool.v2.html"
	// first.
	for (const fs::path& folder : { file.parent_path(), file.parent_path() / "Resources" }) {
		for (const char* extension : { ".html", ".htm", ".chm" }) {
			fs::path candidate = folder / file.filename();
			candidate.replace_extension(extension);
			if (IsFile(candidate)) {
				ioItems.push_back(FileItem(inTitle, candidate, FormatOfExtension(extension)));
				return true;
			}
		}
	}
	return false;
}

bool AddFirstHelpFileOfFolder(const std::string& inFolder, std::vector<VHelpItem>& ioItems)
{
	std::error_code error;
	if (inFolder.empty() || !fs::is_directory(inFolder, error))
		return false;
	// In name order, so that the first one is the same on every file system.
	std::vector<fs::path> files;
	for (const fs::directory_entry& entry : fs::directory_iterator(inFolder, error))
		if (entry.is_regular_file(error))
			files.push_back(entry.path());
	std::sort(files.begin(), files.end());
	for (const fs::path& path : files)
		if (const sLONG format = FormatOfExtension(path.extension().string())) {
			ioItems.push_back(FileItem(VString(path.stem().string()), path, format));
			return true;
		}
	return false;
}

void VHelpList::Add(const VHelpItem& inItem)
{
	fItems.push_back(inItem);
	++fChanges;
}

void VHelpList::AddSeparator()
{
	// No separator at the start or after another one, so callers may ask for one without checking
	// what came before.
	if (!fItems.empty() && fItems.back().fKind != kHelpSeparator)
		Add(VHelpItem());
}

void VHelpList::Rebuild(const VHelpSources* inSources)
{
	fItems.clear();
	// Counted even if the same items come back: the new ones have no menu numbers until Sync runs
	// again.
	++fChanges;
	if (inSources) {
		std::vector<VHelpItem> found;
		(void)AddFirstHelpFileOfFolder(inSources->fPluginFolder, found);
		// A bundle can give two items, one from each of its folders.
		for (const std::string& bundle : inSources->fPluginBundles) {
			const fs::path contents = fs::path(bundle) / "Contents";
			(void)AddFirstHelpFileOfFolder((contents / "Resources").string(), found);
			(void)AddFirstHelpFileOfFolder((contents / "Windows").string(), found);
		}
		for (const auto& [name, file] : inSources->fComponents)
			(void)AddHelpFileFor(file, name, found);
		for (const VHelpItem& item : found)
			Add(item);
		AddSeparator();
		std::vector<VHelpItem> structure;
		if (AddHelpFileFor(inSources->fStructureFile, inSources->fStructureTitle, structure))
			Add(structure.front());
	}
	// The separator was added before it was known whether the structure has a help file. Without
	// one, [A, separator] shrinks back to [A].
	if (!fItems.empty() && fItems.back().fKind == kHelpSeparator) {
		fItems.pop_back();
		++fChanges;
	}
}

sLONG VHelpList::Sync(MenuHandle inHelpMenu)
{
	if ((fChanges == fSyncedChanges && inHelpMenu == fSyncedMenu) || !inHelpMenu)
		return sLONG(fItems.size());
	// From the back, so that a deletion does not renumber the items still to go: with 4 items, 3,
	// 2 and 1 are deleted and the old fourth stays.
	for (int16_t item = int16_t(CountMenuItems(inHelpMenu) - 1); item >= 1; --item)
		DeleteMenuItem(inHelpMenu, item);
	for (VHelpItem& item : fItems) {
		// Before the menu's last item, a separator between.
		if (CountMenuItems(inHelpMenu) == 1)
			InsertMenuItem(inHelpMenu, VString("(-"), 0);
		// The count less the separator and the kept last item is the number of list items already
		// in. The first goes in after 0 and becomes item 1; the count is then 3, so the second
		// goes in after 1 and becomes item 2.
		const int16_t after = int16_t(std::max<sLONG>(CountMenuItems(inHelpMenu) - 2, 0));
		// "(-" relies on InsertMenuItem reading metacharacters; titles go through the text call,
		// which takes such characters literally.
		if (item.fKind == kHelpSeparator)
			InsertMenuItem(inHelpMenu, VString("(-"), after);
		else
			MacInsertMenuItemText(inHelpMenu, item.fTitle, after);
		item.fMenuItem = after + 1;
		if (item.fKind != kHelpSeparator && !item.fEnabled)
			DisableMenuItem(inHelpMenu, int16_t(item.fMenuItem));
	}
	fSyncedChanges = fChanges;
	fSyncedMenu = inHelpMenu;
	return sLONG(fItems.size());
}

const VHelpItem* VHelpList::FindMenuItem(sLONG inItem) const
{
	// Uses the numbers of the last Sync. The pointer leads into fItems, so it must not be kept
	// across a Rebuild.
	for (const VHelpItem& item : fItems)
		if (item.fMenuItem == inItem && item.fKind != kHelpSeparator)
			return &item;
	return nullptr;
}

void VHelpList::EnableCommandItems(OsType inCommand, bool inEnabled)
{
	// Only a real change of the flag is counted, so repeating the same state does not make the
	// next Sync refill the menu.
	for (VHelpItem& item : fItems)
		if (item.fKind == kHelpCommand && item.fCommand == inCommand && item.fEnabled != inEnabled) {
			item.fEnabled = inEnabled;
			++fChanges;
		}
}

int16_t OpenHelpFile(sLONG inFormat, const std::string& inPath, sLONG inMapID)
{
	if (!IsFile(inPath))
		return -43;
	const std::string url = "file://" + fs::absolute(inPath).string();
	if (inMapID != 0 && inFormat == kHelpFormatHTML)
		return OpenURLWithShell(url + "#" + std::to_string(inMapID), true);
	if (inMapID != 0)
		std::fprintf(stderr, "qz: help map id %d of \"%s\" dropped: the file opens at its start\n", int(inMapID), inPath.c_str());
	return OpenURLWithShell(url, true);
}

std::string GetCommandHelpPage(sLONG inCommand) { return "page" + std::to_string(inCommand) + ".html"; }

std::string GetCommandHelpBaseURL(const VDocumentationSettings& inSettings)
{
	std::string base = inSettings.fURL.ToUTF8();
	// A localization key has no text of its own here: the built-in server stands for it.
	if (base.empty() || StartsWith(base, ":xliff:"))
		base = kDefaultHelpServer;
	// back() needs a non-empty string, which the fallback above guarantees.
	if (base.back() != '/')
		base += '/';
	return base;
}

std::string GetLocalCommandHelpPath(const VDocumentationSettings& inSettings, const std::string& inLocalBase, const std::string& inPage)
{
	std::string local = inSettings.fLocalPath.ToUTF8();
	if (local.empty() || StartsWith(local, ":xliff:"))
		return std::string();
	fs::path folder;
	// With the base "/app", "./docs" and "page12.html" give "/app/docs/page12.html". A relative
	// setting without a base counts as no local folder.
	if (StartsWith(local, "./")) {
		if (inLocalBase.empty())
			return std::string();
		folder = fs::path(inLocalBase) / local.substr(2);
	} else if (StartsWith(local, "file://")) {
		folder = local.substr(7);
	} else {
		folder = local;
	}
	// Resolves "." and ".." in the text alone; whether the file exists is left to the caller.
	return (folder / inPage).lexically_normal().string();
}

int16_t ShowCommandHelp(sLONG inCommand, const VDocumentationSettings& inSettings, const std::string& inLocalBase)
{
	const std::string page = GetCommandHelpPage(inCommand);
	if (!inSettings.fSource.EqualToString(VString("url"))) {
		const std::string local = GetLocalCommandHelpPath(inSettings, inLocalBase, page);
		if (!local.empty() && IsFile(local))
			return OpenURLWithShell("file://" + fs::absolute(local).string(), true);
	}
	return OpenURLWithShell(GetCommandHelpBaseURL(inSettings) + page, false);
}
