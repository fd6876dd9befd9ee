#pragma once

// Texts shown to users, in the manager's dialect: items of numbered string lists and xliff
// keys, looked up in a dialect chosen at run time first (when there is one), then in the
// manager's own localization, and for string lists finally in the resource chain. Texts can
// also refer to such texts: ":12,3" (list 12, item 3) and ":xliff:Key".
//
// The program has one manager for itself (the application's, over its Resources folder) and
// one for each open database. Managers are shared, reference counted, and not locked.

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/markup/VLocalizationManager.h"

#include <vector>

class VDBLanguageContext;
class IResourceChain;

constexpr ulmo::DialectCode kDialectNone = ulmo::DialectCode(-2);
constexpr ulmo::DialectCode kDialectEnglishUS = 1033;

class VQzLocalizationManager : public ulmo::IRefCountable {
public:
	// Use CreateLocalizationManager.
	VQzLocalizationManager(IResourceChain* inChain, ulmo::DialectCode inDialect, ulmo::VFolder* inFolder);

	// The override's dialect when there is one, else the manager's own.
	ulmo::DialectCode GetDialectCode() const;
	ulmo::VFolder* GetFolder() const { return fFolder.Get(); }
	ulmo::VLocalizationManager* GetBaseLocalization() const { return fBase.Get(); }

	// This manager (retained) for its own dialect; else a new one for that dialect over the
	// same folder, without resource chain. Null for kDialectNone.
	VQzLocalizationManager* RetainManagerForDialect(ulmo::DialectCode inDialect);
	// Changes the dialect of the lookups; false when that dialect's files could not be loaded
	// (the previous choice stays).
	bool SetDialect(ulmo::DialectCode inDialect);
	bool UpdateIfNeeded();
	bool LoadFile(const ulmo::VFile& inFile, ulmo::ELocalizationLoadOption inOption = ulmo::LLO_Default);

	bool GetListString(ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText) const { return LookupListString(inList, inIndex, outText); }
	bool LookupListString(ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText) const;
	bool GetXliffString(const ulmo::VString& inKey, ulmo::VString& outText) const;
	bool GetOrderedStringsOfGroup(const ulmo::VString& inGroupName, std::vector<ulmo::VString>& outTexts) const;
	bool GetStringGroupOfList(ulmo::sLONG inList, std::vector<ulmo::VString>& outTexts) const;
	// Items 1, 2, 3 ... up to the first missing one; true when there was at least one.
	bool GetListStrings(ulmo::sLONG inList, std::vector<ulmo::VString>& outTexts) const;
	void RetainGroupBags(const ulmo::VString& inResType, std::vector<ulmo::VRefPtr<ulmo::VValueBag>>& outBags) const;
	// The file of that name in the best localization folder, else directly in the folder;
	// null when none exists.
	ulmo::VFile* RetainLocalizedFile(const ulmo::VString& inFileName) const;

	// Resolves a reference text (see above; with parameters, also the implicit key of a form
	// object: parameters 1 and 2 are the object's and the form's names, 3 the form's group).
	// False, with the text unchanged, when it is no reference; false with the reference text
	// itself when the reference names no text.
	bool ResolveReference(const ulmo::VString& inText, const std::vector<ulmo::VString>* inParameters, VDBLanguageContext* inContext, ulmo::VString& outText) const;

protected:
	~VQzLocalizationManager() override;

private:
	ulmo::VRefPtr<IResourceChain> fChain;
	ulmo::DialectCode fDialect;
	ulmo::VRefPtr<ulmo::VFolder> fFolder;
	ulmo::VRefPtr<ulmo::VLocalizationManager> fBase;
	ulmo::VRefPtr<ulmo::VLocalizationManager> fOverride;
};

// A new manager (one reference) whose base localization has loaded the folder's localization
// folders of the dialect; null for kDialectNone.
VQzLocalizationManager* CreateLocalizationManager(IResourceChain* inChain, ulmo::DialectCode inDialect, ulmo::VFolder* inFolder);

// The dialect of the application's localization: the best of the ".lproj" folders of the
// Resources folder for the system's interface dialect. False (kDialectNone) when none is
// recognised.
bool ChooseApplicationDialect(ulmo::DialectCode& outDialect);
bool ChooseApplicationDialect(const ulmo::VFolder& inResourcesFolder, ulmo::DialectCode& outDialect);
// The dialect of a database's localization folder; inRequested may be kDialectNone.
bool ChooseDialectForFolder(const ulmo::VFolder* inFolder, ulmo::DialectCode inRequested, ulmo::DialectCode& outDialect);
// The dialect of the first recognised ".lproj" sub-folder.
bool FindFirstLocalizationDialect(const ulmo::VFolder& inFolder, ulmo::DialectCode& outDialect);

// The application's Resources folder: QZ_SHARE_DIR when set, else the source tree's share
// folder. Retained; null when it does not exist.
ulmo::VFolder* RetainApplicationResourcesFolder();

// The application's manager, not retained (null before start-up made it). Setting retains
// the new one and releases the previous one.
VQzLocalizationManager* GetApplicationLocalizationManager();
void SetApplicationLocalizationManager(VQzLocalizationManager* inManager);
// Chooses the application's dialect and makes its manager over the Resources folder; false
// when no dialect could be chosen.
bool InitApplicationLocalization(IResourceChain* inChain = nullptr);

// ":xliff:" + key through the application's manager; a missing text gives that reference text.
bool LocalizeXliffKey(const ulmo::VString& inKey, ulmo::VString& outText);
bool LocalizeXliffKeyC(const char* inKey, ulmo::VString& outText);
// The item of a list; a missing one gives the default when there is one.
bool GetListStringOrDefault(ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText, const char* inDefault);
// A missing item gives "STR# list,index".
bool GetListStringOrId(ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText);
// Replaces the placeholder {name} of the text by the value; nothing when the name is null.
void FormatWithNamedValue(ulmo::VString& ioText, const char* inName, const ulmo::VValueSingle& inValue);
// The number a list or index text of a reference names: an interprocess variable (text
// beginning with U+25CA or "<>") read in the context (0 without context), else the text's number.
ulmo::sLONG ResolveNumberReference(const ulmo::VString& inText, VDBLanguageContext* inContext);
