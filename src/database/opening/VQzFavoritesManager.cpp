/*
 * Builds the recent-database lists from shortcut files on disk, which are the only store: nothing
 * is kept elsewhere. A reload scans a folder in name order, deletes shortcuts that lead nowhere,
 * inserts the others by modification time and trims the tail. Names and paths are then served from
 * the lists in memory, so they reflect the last reload or clear.
 */
#include "database/opening/VQzFavoritesManager.h"

#include "database/opening/DatabaseFiles.h"
#include "database/opening/DatabaseShortcut.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/XMLBagFile.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

// The shortcut files of a folder, in name order.
std::vector<fs::path> ShortcutsOf(const VFilePath& inFolder)
{
	std::vector<fs::path> found;
	if (!inFolder.IsValid())
		return found;
	// An error on the folder itself ends the loop with what was found so far. The separate code
	// used for each entry's type keeps one unreadable entry from ending the scan.
	std::error_code ec;
	for (fs::directory_iterator it(inFolder.GetNativePath(), ec), end; !ec && it != end; it.increment(ec)) {
		std::error_code kind;
		if (it->is_regular_file(kind) && HasExtension(VFilePath(VString(it->path().string().c_str())), kShortcutExtension))
			found.push_back(it->path());
	}
	// Directory order is unspecified; sorting makes entries of equal time come out in name order
	// after Insert.
	std::sort(found.begin(), found.end());
	return found;
}

void Remove(const fs::path& inPath)
{
	std::error_code ec;
	fs::remove(inPath, ec);
}

// Newest first; an entry goes after those of the same time found before it.
void Insert(std::vector<VQzFavoritesManager::Entry>& ioEntries, VQzFavoritesManager::Entry inEntry)
{
	// The strict comparison passes over equal times: with 30, 20, 10 in the list, a new 20 lands
	// just before the 10.
	auto at = std::find_if(ioEntries.begin(), ioEntries.end(), [&](const VQzFavoritesManager::Entry& e) { return e.fModified < inEntry.fModified; });
	ioEntries.insert(at, std::move(inEntry));
}

// The package's name without ".qzbase" when the structure is in one, else the file's name.
VString LocalName(const VFilePath& inStructure)
{
	fs::path structure(inStructure.GetNativePath());
	fs::path folder = structure.parent_path();
	VFilePath package(VString(folder.string().c_str()));
	std::string name = folder.filename().string();
	if (HasExtension(package, kPackageExtension) && name.size() > std::string(kPackageExtension).size() + 1)
		return VString(folder.stem().string().c_str());
	return VString(structure.filename().string().c_str());
}

} // namespace

bool IsIPv6ServerHost(const VString& inServerPath)
{
	std::string path = inServerPath.ToUTF8();
	if (!path.empty() && path[0] == '[')
		return true;
	// "host:port" has one colon, a bare "::1" has two.
	return std::count(path.begin(), path.end(), ':') >= 2;
}

void VQzFavoritesManager::Reload()
{
	// A list whose flag is off keeps its old entries, and its files are not touched.
	if (fLoadLocal) {
		fLocal.clear();
		Scan(kLocalList);
		Trim(fLocal);
	}
	if (fLoadRemote) {
		fRemote.clear();
		Scan(kRemoteList);
		Trim(fRemote);
	}
}

void VQzFavoritesManager::Scan(EList inList)
{
	std::vector<Entry>& entries = inList == kLocalList ? fLocal : fRemote;
	for (const fs::path& file : ShortcutsOf(inList == kLocalList ? fLocalFolder : fRemoteFolder)) {
		VRefPtr<VFile> shortcut(new VFile(VFilePath(VString(file.string().c_str()))), false);
		VRefPtr<VValueBag> bag(ReadUntrustedXMLBagFile(*shortcut, VString("database_shortcut")), false);
		if (!bag) {
			Remove(file);
			continue;
		}
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->LoadFromBag(*bag);
		VString name;
		if (inList == kLocalList) {
			VFile* structure = parameters->GetStructureFile();
			// Only local shortcuts are checked for their target; a remote one is kept without
			// asking the server.
			if (!structure || !structure->Exists()) {
				Remove(file);
				continue;
			}
			name = LocalName(structure->GetPath());
		} else {
			name = VString(file.stem().string().c_str());
			// "Sales" on "db:19813" shows as "Sales - db:19813"; on "[::1]:19813" it stays
			// "Sales".
			if (!IsIPv6ServerHost(parameters->GetServerPath())) {
				name += " - ";
				name += parameters->GetServerPath();
			}
		}
		std::error_code ec;
		auto when = fs::last_write_time(file, ec);
		// The file clock's epoch is unspecified, so this number serves to order entries, not as a
		// date.
		sLONG8 modified = ec ? 0 : sLONG8(std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count());
		Insert(entries, Entry{ modified, name, shortcut->GetPath() });
	}
}

void VQzFavoritesManager::Trim(std::vector<Entry>& ioEntries)
{
	// Insert keeps the oldest entry last, so 17 entries with a maximum of 15 lose the last two,
	// files included. A maximum of 0 deletes them all.
	while (ioEntries.size() > fMaximum) {
		Remove(fs::path(ioEntries.back().fShortcut.GetNativePath()));
		ioEntries.pop_back();
	}
}

void VQzFavoritesManager::ClearLocal()
{
	// Goes by the folder, not the list, so shortcuts that were never loaded are deleted too.
	for (const fs::path& file : ShortcutsOf(fLocalFolder))
		Remove(file);
	fLocal.clear();
}

void VQzFavoritesManager::ClearRemote()
{
	for (const fs::path& file : ShortcutsOf(fRemoteFolder))
		Remove(file);
	fRemote.clear();
}

void VQzFavoritesManager::GetNames(EList inList, std::vector<VString>& outNames) const
{
	outNames.clear();
	for (const Entry& entry : GetEntries(inList))
		outNames.push_back(entry.fName);
}

bool VQzFavoritesManager::GetNthPath(EList inList, size_t inN, VFilePath& outPath) const
{
	const std::vector<Entry>& entries = GetEntries(inList);
	outPath = inN >= 1 && inN <= entries.size() ? entries[inN - 1].fShortcut : VFilePath();
	return outPath.IsValid();
}
