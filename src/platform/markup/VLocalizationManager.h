#pragma once

// Texts of one dialect read from XLIFF files: keys (trans-units outside numbered lists),
// numbered string lists (groups of restype "x-STR#" whose resname is the list number, items
// by their 1-based resname) and named groups. Files are read with the bag's XML reader, so
// external entities and DTDs are never fetched.

#include "platform/base/ILocalizer.h"
#include "platform/base/VCollator.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

namespace ulmo {

class VFile;
class VFolder;

// Options of LoadFile.
enum ELocalizationLoadOption : sLONG {
	LLO_Default = 0,
	LLO_Override = 1 // the file's texts replace those already loaded
};

class VLocalizationManager : public IRefCountable, public ILocalizer {
public:
	explicit VLocalizationManager(DialectCode inDialect);

	DialectCode GetDialectCode() const { return fDialect; }

	// Loads every ".xlf" file of the folder's localization sub-folders of the dialect (most
	// specific first), then, for a dialect other than English, of the English ones: texts a
	// translation lacks come from English. False when the dialect has no localization folder of
	// its own (the English texts are loaded still) or a file could not be read.
	bool LoadDefaultLocalizationFolders(const VFolder& inFolder);
	bool LoadDefaultLocalizationFolders(const std::filesystem::path& inFolder);
	// One more file. Texts already loaded win unless inOption is LLO_Override.
	[[nodiscard]] VError LoadFile(const VFile& inFile, ELocalizationLoadOption inOption = LLO_Default);
	[[nodiscard]] VError LoadFile(const std::filesystem::path& inFile, ELocalizationLoadOption inOption = LLO_Default);
	// Reads again the files that changed since they were loaded; false when one of them can no
	// longer be read.
	bool UpdateIfNeeded();

	bool LocalizeStringWithKey(const VString& inKey, VString& outText) override;
	bool LocalizeErrorMessage(VError inError, VString& outMessage) override;
	// Item inIndex (from 1) of list inList.
	bool LocalizeStringWithSTRSharpCodes(sLONG inList, sLONG inIndex, VString& outText) const;
	// Every item of a list, in index order (missing indexes skipped); false when the list is unknown.
	bool LocalizeGroupOfStringsWithAStrSharpID(sLONG inList, std::vector<VString>& outTexts) const;
	// The texts of the group of that resname (or id), in file order.
	bool GetOrderedStringsOfGroup(const VString& inGroupName, std::vector<VString>& outTexts) const;
	// The bags (as read from XML) of the groups of that restype.
	void RetainGroupBags(const VString& inResType, std::vector<VRefPtr<VValueBag>>& outBags) const;

	size_t GetLoadedFileCount() const { return fFiles.size(); }

	// The dialect's localization sub-folders of a folder, most specific first.
	static bool GetLocalizationFolders(DialectCode inDialect, const std::filesystem::path& inFolder, std::vector<std::filesystem::path>& outFolders);

protected:
	~VLocalizationManager() override = default;

private:
	struct LoadedFile {
		std::filesystem::path path;
		std::filesystem::file_time_type stamp;
		ELocalizationLoadOption option;
	};
	[[nodiscard]] VError ReadFile(const std::filesystem::path& inFile, ELocalizationLoadOption inOption);
	void Clear();
	void ReadGroup(const VValueBag& inGroup, bool inOverride);
	void ReadUnits(const VValueBag& inParent, const std::string& inGroupName, sLONG inList, bool inOverride);

	DialectCode fDialect;
	std::unordered_map<VString, VString> fKeys;
	std::map<sLONG, std::map<sLONG, VString>> fLists;
	std::unordered_map<std::string, std::vector<VString>> fGroups;
	std::vector<std::pair<VString, VRefPtr<VValueBag>>> fGroupBags; // restype, group
	std::vector<LoadedFile> fFiles;
};

} // namespace ulmo
