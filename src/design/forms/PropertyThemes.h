#pragma once

// What the form editor builds from the property list file's "thems" and "domains": the
// themes the properties are grouped in, the filters that show a chosen set of themes, the
// property commands, and the groups of synonymous properties of which one is shown when
// objects of several kinds are selected.

#include "platform/base/VString.h"
#include "platform/paint/VPicture.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ulmo {
class VJSONArray;
class VJSONObject;
class VJSONValue;
} // namespace ulmo
class VPropListErrorLogger;
class VQzPictureManager;

// The property commands' special id: it stands for the six alignment buttons 1000 to 1005.
constexpr ulmo::sLONG kAlignButtonsCommand = -999;
// The constant theme of the form events, which names the event properties 370 to 429.
constexpr int16_t kFormEventsConstantTheme = 7;

struct VLayoutPropertyCommand {
	ulmo::sLONG fID = 0;
	ulmo::VString fName;
	ulmo::OsType fControlKind = 0;
	ulmo::sLONG fControlID = 0;
};

class VLayoutPropertyTheme {
public:
	enum : ulmo::sLONG { kLocked = 0, kUnlocked = 1, kPlain = 2 };

	// From a member of "thems"; a member lacking a key keeps the defaults (id -1, no name).
	void Init(const ulmo::VJSONValue& inTheme, VQzPictureManager* inPictures, VPropListErrorLogger& ioLogger);
	void AddCommand(const VLayoutPropertyCommand* inCommand) { fCommands.push_back(inCommand); }
	size_t GetCommandCount() const { return fCommands.size(); }
	const std::vector<const VLayoutPropertyCommand*>& GetCommands() const { return fCommands; }
	const ulmo::VString& GetDisplayName() const;
	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VString& GetIconPath() const { return fIconPath; }
	const ulmo::VPicture& GetIcon() const { return fIcon; }
	ulmo::sLONG GetID() const { return fID; }
	ulmo::sLONG GetUserLockCommand() const { return fUserLockCommand; }
	void SetDisplayState(ulmo::sLONG inState) { fDisplayState = inState; }

private:
	ulmo::VString fName;
	ulmo::VString fLockedName;
	ulmo::VString fUnlockedName;
	ulmo::VString fIconPath;
	ulmo::sLONG fID = -1;
	ulmo::sLONG fUserLockCommand = 0;
	ulmo::VPicture fIcon;
	std::vector<const VLayoutPropertyCommand*> fCommands;
	bool fFirstFlag = true;
	bool fSecondFlag = true;
	ulmo::sLONG fDisplayState = kPlain;
};

class VLayoutPropertyThemeFilter {
public:
	VLayoutPropertyThemeFilter(const ulmo::VString& inName, ulmo::sLONG inDisablingMode)
		: fName(inName)
		, fDisablingMode(inDisablingMode)
	{}
	void AddThemeID(ulmo::sLONG inID) { fThemeIDs.push_back(inID); }
	const ulmo::VString& GetName() const { return fName; }
	ulmo::sLONG GetDisablingMode() const { return fDisablingMode; }
	const std::vector<ulmo::sLONG>& GetThemeIDs() const { return fThemeIDs; }

private:
	ulmo::VString fName;
	ulmo::sLONG fDisablingMode;
	std::vector<ulmo::sLONG> fThemeIDs;
};

// One filter for each member of "domains", in file order.
std::vector<VLayoutPropertyThemeFilter> MakeThemeFilters(const ulmo::VJSONValue& inPropertyList);

// Groups of a property and its synonyms, each ended by the id -1, with a state for each entry.
class VSynonymProperties {
public:
	enum : ulmo::sLONG { kMarked = 0, kHidden = 1, kShown = 2, kUnresolved = 3 };

	VSynonymProperties() = default;
	VSynonymProperties(const VSynonymProperties& inOther) { *this = inOther; }
	VSynonymProperties& operator=(const VSynonymProperties& inOther);

	void AddSynonyms(ulmo::sLONG inProperty, const ulmo::VJSONArray& inSynonyms);
	void ResetStates();
	void MarkSelected(ulmo::sLONG inProperty);
	// A marked group shows its marked entries and hides the rest; an unmarked one shows its
	// first property and hides its synonyms.
	void ResolveGroups();
	ulmo::sLONG GetState(ulmo::sLONG inProperty) const;
	bool IsBusy() const { return fBusy; }
	void SetBusy(bool inBusy) { fBusy = inBusy; }

private:
	std::vector<std::pair<ulmo::sLONG, ulmo::sLONG>> fEntries;
	bool fBusy = false;
};

// The form editor's property commands as the check reads them from the file.
class VLayoutCommandMgr {
public:
	VLayoutCommandMgr();
	~VLayoutCommandMgr();

	// Reads "thems": the themes, their property commands and the synonyms (a command's
	// "resName" localized, but the event properties named by their form events' constants
	// while the constants are loaded); with logging on the file's errors are logged and its
	// "formObjects" checked against the commands. Whether "thems" had members.
	bool LoadFromJSON(const ulmo::VJSONValue& inPropertyList, VQzPictureManager* inPictures);
	// Null when no command has the id.
	const VLayoutPropertyCommand* GetCommand(ulmo::sLONG inID) const;
	size_t GetCommandCount() const { return fCommands.size(); }
	const std::vector<VLayoutPropertyTheme>& GetThemes() const { return fThemes; }
	VSynonymProperties& GetSynonyms() { return fSynonyms; }
	VPropListErrorLogger& GetLogger() { return *fLogger; }

private:
	void ReadCommand(const ulmo::VJSONValue& inCommand, size_t inThemeIndex, size_t inCommandIndex, VLayoutPropertyTheme& ioTheme, ulmo::sLONG& ioHighest);
	const VLayoutPropertyCommand* AddCommand(VLayoutPropertyCommand inCommand);

	std::map<ulmo::sLONG, std::unique_ptr<VLayoutPropertyCommand>> fCommands;
	std::vector<VLayoutPropertyTheme> fThemes;
	VSynonymProperties fSynonyms;
	std::unique_ptr<VPropListErrorLogger> fLogger;
};

// A "resName" as the property list localizes it: empty stays empty, a text opening with "("
// is itself, any other an XLIFF key (false when the key has no text).
bool LocalizePropertyListName(const ulmo::VString& inKey, ulmo::VString& outName);
