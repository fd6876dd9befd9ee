#pragma once

// The recently used databases: the shortcut files of two folders ("Favorites v17/Local" and
// "Favorites v17/Remote" in the product's user folder), each list ordered newest first and kept
// to a maximum, the oldest shortcut files deleted beyond it.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

class VQzFavoritesManager {
public:
	enum EList { kLocalList, kRemoteList };

	struct Entry {
		ulmo::sLONG8 fModified; // the shortcut file's modification time
		ulmo::VString fName; // as the recent-list menu shows it
		ulmo::VFilePath fShortcut;
	};

	static constexpr size_t kDefaultMaximum = 15;

	VQzFavoritesManager(const ulmo::VFilePath& inLocalFolder, const ulmo::VFilePath& inRemoteFolder)
		: fLocalFolder(inLocalFolder)
		, fRemoteFolder(inRemoteFolder)
	{}

	void SetLoadLocal(bool inLoad) { fLoadLocal = inLoad; }
	void SetLoadRemote(bool inLoad) { fLoadRemote = inLoad; }
	void SetMaximum(size_t inMaximum) { fMaximum = inMaximum; }

	// Each list whose load flag is set, scanned again: shortcuts that do not parse, and local
	// ones whose structure is gone, are deleted; then the oldest beyond the maximum.
	void Reload();
	// Every shortcut file of the folder deleted (the list is emptied too).
	void ClearLocal();
	void ClearRemote();

	void GetNames(EList inList, std::vector<ulmo::VString>& outNames) const;
	// The n-th shortcut (1-based); false, and an empty path, out of range.
	bool GetNthPath(EList inList, size_t inN, ulmo::VFilePath& outPath) const;
	const std::vector<Entry>& GetEntries(EList inList) const { return inList == kLocalList ? fLocal : fRemote; }

private:
	void Scan(EList inList);
	void Trim(std::vector<Entry>& ioEntries);

	ulmo::VFilePath fLocalFolder;
	ulmo::VFilePath fRemoteFolder;
	bool fLoadLocal = true;
	bool fLoadRemote = true;
	size_t fMaximum = kDefaultMaximum;
	std::vector<Entry> fLocal;
	std::vector<Entry> fRemote;
};

// Whether the host of a server path ("host:port", "[v6]:port") is an IPv6 address.
bool IsIPv6ServerHost(const ulmo::VString& inServerPath);
