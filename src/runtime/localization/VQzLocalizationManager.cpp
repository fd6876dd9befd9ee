/*
 * Looks up user-visible texts and localized files by dialect. A text lookup asks the override set
 * by SetDialect, then the manager's base localization, and for single list items also the resource
 * chain; LookupListString and GetXliffString end at the application's manager, which is held in a
 * file-level pointer. ResolveReference turns reference texts into those lookups, and the free
 * functions at the end wrap them for the application's manager. The Choose functions pick a
 * dialect from ".lproj" folder names before CreateLocalizationManager builds a manager and loads
 * its files. InitApplicationLocalization has to succeed before the application fallback gives
 * anything.
 */
#include "platform/base/VProcess.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VIntlMgr.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/localization/IResourceChain.h"
#include "runtime/text/VariablePrefix.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace ulmo;

namespace {

// Owns one reference, taken and dropped in SetApplicationLocalizationManager; the getter hands the
// pointer out without retaining it.
VQzLocalizationManager* sApplicationManager = nullptr;

const VString kXliffPrefix(":xliff:");

std::filesystem::path FolderPath(const VFolder& inFolder)
{
	return std::filesystem::path(inFolder.GetPath().GetNativePath());
}

// The dialect a ".lproj" folder name stands for: an ISO language name ("French", "fr"), else
// a language code ("fr-CA").
bool DialectOfFolderName(const std::string& inName, DialectCode& outDialect)
{
	VString name(inName);
	return VIntlMgr::GetDialectCodeWithISOLanguageName(name, outDialect) || VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(name, outDialect);
}

// The ".lproj" sub-folders of a folder, sorted by name so that every run walks them alike.
std::vector<std::filesystem::path> LocalizationFolders(const std::filesystem::path& inFolder)
{
	std::vector<std::filesystem::path> folders;
	// With the error code, a folder that cannot be opened gives an empty list instead of an
	// exception.
	std::error_code ec;
	for (const auto& entry : std::filesystem::directory_iterator(inFolder, ec))
		if (entry.is_directory(ec) && entry.path().extension() == ".lproj")
			folders.push_back(entry.path());
	std::sort(folders.begin(), folders.end());
	return folders;
}

// kDialectNone is turned down before any lookup, so ChooseDialectForFolder can pass its candidates
// unchecked.
bool HasLocalizationFolders(DialectCode inDialect, const std::filesystem::path& inFolder)
{
	std::vector<std::filesystem::path> folders;
	return inDialect != kDialectNone && VLocalizationManager::GetLocalizationFolders(inDialect, inFolder, folders);
}

// The file of that name in the dialect's localization folders; outHasFolder tells whether the
// dialect has any.
VFile* RetainFileForDialect(DialectCode inDialect, const std::filesystem::path& inFolder, const VString& inName, bool& outHasFolder)
{
	std::vector<std::filesystem::path> folders;
	VLocalizationManager::GetLocalizationFolders(inDialect, inFolder, folders);
	// Set even when the file is not found: RetainLocalizedFile needs to tell a dialect without
	// folders from one whose folders lack the file.
	outHasFolder = !folders.empty();
	// The first folder holding a regular file of that name wins; the caller owns the new VFile.
	for (const auto& folder : folders) {
		std::filesystem::path file = folder / inName.ToUTF8();
		std::error_code ec;
		if (std::filesystem::is_regular_file(file, ec))
			return new VFile(VString(file.string()));
	}
	return nullptr;
}

} // namespace

// Loads nothing: the base localization gets its files from CreateLocalizationManager or LoadFile.
VQzLocalizationManager::VQzLocalizationManager(IResourceChain* inChain, DialectCode inDialect, VFolder* inFolder)
	: fChain(inChain)
	, fDialect(inDialect)
	, fFolder(inFolder)
	, fBase(VRefPtr<VLocalizationManager>::Make(inDialect))
{
}

VQzLocalizationManager::~VQzLocalizationManager() = default;

DialectCode VQzLocalizationManager::GetDialectCode() const
{
	return fOverride ? fOverride->GetDialectCode() : fDialect;
}

VQzLocalizationManager* VQzLocalizationManager::RetainManagerForDialect(DialectCode inDialect)
{
	// Compared with the manager's own dialect, not the override's, so a manager returned as itself
	// still answers in the override's dialect if SetDialect set one.
	if (inDialect == fDialect) {
		Retain();
		return this;
	}
	return CreateLocalizationManager(nullptr, inDialect, fFolder.Get());
}

bool VQzLocalizationManager::SetDialect(DialectCode inDialect)
{
	if (inDialect == fDialect) {
		// The base localization was never changed by an override, so dropping the override is
		// enough to go back.
		fOverride = nullptr;
		return true;
	}
	if (fOverride && fOverride->GetDialectCode() == inDialect)
		return true;
	if (!fFolder || inDialect == kDialectNone)
		return false;
	// Loaded into a local first and stored only on success, which keeps the previous override in
	// use when loading fails.
	auto localization = VRefPtr<VLocalizationManager>::Make(inDialect);
	if (!localization->LoadDefaultLocalizationFolders(*fFolder))
		return false;
	fOverride = localization;
	return true;
}

bool VQzLocalizationManager::UpdateIfNeeded()
{
	bool ok = fBase->UpdateIfNeeded();
	// The override is updated even when the base failed; one failure makes the whole result false.
	if (fOverride && !fOverride->UpdateIfNeeded())
		ok = false;
	return ok;
}

bool VQzLocalizationManager::LoadFile(const VFile& inFile, ELocalizationLoadOption inOption)
{
	// Goes into the base localization, so a text of the override still hides the same text loaded
	// here.
	return fBase->LoadFile(inFile, inOption) == VE_OK;
}

bool VQzLocalizationManager::LookupListString(sLONG inList, sLONG inIndex, VString& outText) const
{
	if (fOverride && fOverride->LocalizeStringWithSTRSharpCodes(inList, inIndex, outText))
		return true;
	if (fBase->LocalizeStringWithSTRSharpCodes(inList, inIndex, outText))
		return true;
	if (fChain) {
		// An empty string in the chain counts as missing, and the search goes on to the
		// application's manager. The local keeps that empty result apart from outText.
		VString text;
		if (fChain->GetIndexedString(inList, inIndex, text) && !text.IsEmpty()) {
			outText = text;
			return true;
		}
		outText.Clear();
	}
	const VQzLocalizationManager* application = GetApplicationLocalizationManager();
	// The test against this ends the recursion: the application's manager does not ask itself
	// again, so a lookup passes through two managers at most.
	return application && application != this && application->LookupListString(inList, inIndex, outText);
}

// The resource chain has no part here, as it knows strings by list number and index, not by key.
bool VQzLocalizationManager::GetXliffString(const VString& inKey, VString& outText) const
{
	if (fOverride && fOverride->LocalizeStringWithKey(inKey, outText))
		return true;
	if (fBase->LocalizeStringWithKey(inKey, outText))
		return true;
	// A database's texts fall back on the program's own.
	const VQzLocalizationManager* application = GetApplicationLocalizationManager();
	return application && application != this && application->GetXliffString(inKey, outText);
}

// Stops at the base localization; unlike GetXliffString, it does not fall back on the
// application's manager.
bool VQzLocalizationManager::GetOrderedStringsOfGroup(const VString& inGroupName, std::vector<VString>& outTexts) const
{
	if (fOverride && fOverride->GetOrderedStringsOfGroup(inGroupName, outTexts))
		return true;
	return fBase->GetOrderedStringsOfGroup(inGroupName, outTexts);
}

bool VQzLocalizationManager::GetStringGroupOfList(sLONG inList, std::vector<VString>& outTexts) const
{
	outTexts.clear();
	// The whole group comes from one source, the first that succeeds, whereas GetListStrings can
	// mix sources item by item. The result depends on the strings collected, so an empty group
	// counts as missing.
	if (!(fOverride && fOverride->LocalizeGroupOfStringsWithAStrSharpID(inList, outTexts)) && !fBase->LocalizeGroupOfStringsWithAStrSharpID(inList, outTexts) && fChain)
		fChain->GetStringList(inList, outTexts);
	return !outTexts.empty();
}

bool VQzLocalizationManager::GetListStrings(sLONG inList, std::vector<VString>& outTexts) const
{
	outTexts.clear();
	VString text;
	// Each item goes through the full lookup order, so item 1 may come from the override and item
	// 2 from the base. A gap ends the list: "A", "", "C" in the chain, with nothing elsewhere,
	// gives only "A".
	for (sLONG index = 1; LookupListString(inList, index, text); ++index)
		outTexts.push_back(text);
	return !outTexts.empty();
}

void VQzLocalizationManager::RetainGroupBags(const VString& inResType, std::vector<VRefPtr<VValueBag>>& outBags) const
{
	// Bags are appended to what the caller already has, so the base is asked only when the count
	// shows that the override added none.
	size_t before = outBags.size();
	if (fOverride)
		fOverride->RetainGroupBags(inResType, outBags);
	if (outBags.size() == before)
		fBase->RetainGroupBags(inResType, outBags);
}

VFile* VQzLocalizationManager::RetainLocalizedFile(const VString& inFileName) const
{
	if (!fFolder || inFileName.IsEmpty())
		return nullptr;
	// A name is looked up inside the folders only: no separators, no way up.
	if (inFileName.FindUniChar('/') > 0 || inFileName == ".." || inFileName == ".")
		return nullptr;
	std::filesystem::path folder = FolderPath(*fFolder);
	// RetainFileForDialect overwrites hasFolder at each call; anyFolder gathers the answers over
	// all the dialects tried.
	bool anyFolder = false, hasFolder = false;
	if (fOverride) {
		if (VFile* file = RetainFileForDialect(fOverride->GetDialectCode(), folder, inFileName, hasFolder))
			return file;
		anyFolder = anyFolder || hasFolder;
	}
	if (VFile* file = RetainFileForDialect(fDialect, folder, inFileName, hasFolder))
		return file;
	anyFolder = anyFolder || hasFolder;
	// US English is the common fallback, skipped when it was already tried as the override's or
	// the manager's own dialect.
	if (fDialect != kDialectEnglishUS && !(fOverride && fOverride->GetDialectCode() == kDialectEnglishUS)) {
		if (VFile* file = RetainFileForDialect(kDialectEnglishUS, folder, inFileName, hasFolder))
			return file;
		anyFolder = anyFolder || hasFolder;
	}
	DialectCode first;
	// Another dialect's folder is used only when none of the dialects tried has one. If one has a
	// folder without this file, the search goes straight to the file directly in the folder.
	if (!anyFolder && FindFirstLocalizationDialect(*fFolder, first))
		if (VFile* file = RetainFileForDialect(first, folder, inFileName, hasFolder))
			return file;
	std::error_code ec;
	std::filesystem::path direct = folder / inFileName.ToUTF8();
	if (std::filesystem::is_regular_file(direct, ec))
		return new VFile(VString(direct.string()));
	return nullptr;
}

// The forms are tried in order: list item, xliff key, form object. Once a form is recognised its
// lookup decides the result, and a failure writes inText over whatever the lookup left in outText.
bool VQzLocalizationManager::ResolveReference(const VString& inText, const std::vector<VString>* inParameters, VDBLanguageContext* inContext, VString& outText) const
{
	// ":list,index"
	if (!inText.IsEmpty() && inText[0] == ':') {
		VIndex comma = inText.FindUniChar(',');
		if (comma > 0) {
			// Positions count from 1. For ":12,3" the comma is at 4, so the list is the 2
			// characters from 2, "12", and the index the 1 character from 5, "3".
			VString listText = inText.GetSubString(2, comma - 2);
			VString indexText = inText.GetSubString(comma + 1, inText.GetLength() - comma);
			listText.TrimeSpaces();
			indexText.TrimeSpaces();
			sLONG list = ResolveNumberReference(listText, inContext);
			sLONG index = ResolveNumberReference(indexText, inContext);
			// A list of 0 or an index below 1 is not taken as a list reference and goes on to the
			// tests below. An xliff key with a comma in it gets through this way when its parts
			// read as 0.
			if (list != 0 && index > 0) {
				if (LookupListString(list, index, outText))
					return true;
				outText = inText;
				return false;
			}
		}
	}
	// ":xliff:key"
	if (inText.GetLength() > kXliffPrefix.GetLength() && inText.BeginsWith(kXliffPrefix, true)) {
		// For ":xliff:OK" the prefix has 7 characters, so the key is the 2 characters from
		// position 8, "OK". A bare ":xliff:" fails the length test above.
		VString key = inText.GetSubString(kXliffPrefix.GetLength() + 1, inText.GetLength() - kXliffPrefix.GetLength());
		if (GetXliffString(key, outText))
			return true;
		outText = inText;
		return false;
	}
	// The implicit key of a form object: "[group]#}[{@form#}[{@object".
	if (inParameters && inParameters->size() >= 2 && !(*inParameters)[0].IsEmpty() && !(*inParameters)[1].IsEmpty()) {
		// Object "Button" on form "Login" without a group gives
		// "[ProjectForm]#}[{@Login#}[{@Button". The text itself plays no part in this key and is
		// only the result when no translation exists.
		VString key = (inParameters->size() >= 3 && !(*inParameters)[2].IsEmpty()) ? (*inParameters)[2] : VString("[ProjectForm]");
		key += "#}[{@";
		key += (*inParameters)[1];
		key += "#}[{@";
		key += (*inParameters)[0];
		if (GetXliffString(key, outText))
			return true;
		outText = inText;
		return false;
	}
	outText = inText;
	return false;
}

sLONG ResolveNumberReference(const VString& inText, VDBLanguageContext* inContext)
{
	// The prefix is stripped from a copy, leaving inText whole for the plain number case.
	VString name = inText;
	if (!StripVariablePrefix(name))
		return inText.GetLong();
	sLONG value = 0;
	// A failed read gives 0, which ResolveReference does not accept as a list or an index.
	if (inContext && !GetRuntimeLanguage().ReadInterprocessLong(inContext, name, value))
		value = 0;
	return value;
}

VQzLocalizationManager* CreateLocalizationManager(IResourceChain* inChain, DialectCode inDialect, VFolder* inFolder)
{
	if (inDialect == kDialectNone)
		return nullptr;
	auto* manager = new VQzLocalizationManager(inChain, inDialect, inFolder);
	// The load result does not matter here: a folder with nothing for the dialect still gives a
	// manager, whose lookups can fall back on the chain and the application.
	if (inFolder)
		manager->GetBaseLocalization()->LoadDefaultLocalizationFolders(*inFolder);
	return manager;
}

bool FindFirstLocalizationDialect(const VFolder& inFolder, DialectCode& outDialect)
{
	// The stem of "fr.lproj" is "fr". Names that stand for no known dialect are passed over, and
	// the sorted order decides between the others.
	for (const auto& folder : LocalizationFolders(FolderPath(inFolder)))
		if (DialectOfFolderName(folder.stem().string(), outDialect))
			return true;
	return false;
}

bool ChooseApplicationDialect(const VFolder& inResourcesFolder, DialectCode& outDialect)
{
	outDialect = kDialectNone;
	if (!inResourcesFolder.Exists())
		return false;
	DialectCode system = VIntlMgr::GetSystemUIDialectCode();
	// The low ten bits of a dialect are the language and 0x400 selects its main variant: Canadian
	// French, 0x0C0C, gives 0x040C, French of France.
	DialectCode primary = (system & 0x3FF) | 0x400;
	bool hasEnglish = false, hasPrimary = false, found = false;
	DialectCode languageMatch = kDialectNone, exact = kDialectNone, last = kDialectNone;
	for (const auto& folder : LocalizationFolders(FolderPath(inResourcesFolder))) {
		DialectCode dialect;
		if (!DialectOfFolderName(folder.stem().string(), dialect))
			continue;
		found = true;
		last = dialect;
		hasEnglish = hasEnglish || dialect == kDialectEnglishUS;
		hasPrimary = hasPrimary || dialect == primary;
		// With several variants of the language, the last in sorted order is kept.
		if ((dialect & 0x3FF) == (primary & 0x3FF))
			languageMatch = dialect;
		// Nothing ranks above the system's own dialect, so the walk can stop here.
		if (dialect == system) {
			exact = dialect;
			break;
		}
	}
	if (!found)
		return false;
	// From best to worst: the system's dialect, the language's main variant, another variant of
	// it, US English, the last recognised folder. With system 0x0C0C and folders for 0x0409 and
	// 0x100C, the result is 0x100C.
	if (exact != kDialectNone)
		outDialect = exact;
	else if (hasPrimary)
		outDialect = primary;
	else if (languageMatch != kDialectNone)
		outDialect = languageMatch;
	else if (hasEnglish)
		outDialect = kDialectEnglishUS;
	else
		outDialect = last;
	return true;
}

bool ChooseApplicationDialect(DialectCode& outDialect)
{
	VRefPtr<VFolder> folder(RetainApplicationResourcesFolder(), false);
	if (!folder) {
		outDialect = kDialectNone;
		return false;
	}
	return ChooseApplicationDialect(*folder, outDialect);
}

bool ChooseDialectForFolder(const VFolder* inFolder, DialectCode inRequested, DialectCode& outDialect)
{
	DialectCode system = VIntlMgr::GetSystemUIDialectCode();
	// Without localization folders there is nothing to choose among, so the requested or system
	// dialect is accepted unchecked.
	if (!inFolder || !inFolder->Exists() || LocalizationFolders(FolderPath(*inFolder)).empty()) {
		outDialect = inRequested != kDialectNone ? inRequested : system;
		return true;
	}
	std::filesystem::path folder = FolderPath(*inFolder);
	VQzLocalizationManager* app = GetApplicationLocalizationManager();
	// Order of preference; the first candidate with a folder wins, and a missing request or
	// application manager shows up as kDialectNone, which has none.
	for (DialectCode candidate : { inRequested, system, app ? app->GetDialectCode() : kDialectNone, kDialectEnglishUS }) {
		if (HasLocalizationFolders(candidate, folder)) {
			outDialect = candidate;
			return true;
		}
	}
	if (FindFirstLocalizationDialect(*inFolder, outDialect))
		return true;
	// Localization folders exist but none has a recognised name: the caller gets US English
	// together with false, not kDialectNone.
	outDialect = kDialectEnglishUS;
	return false;
}

VFolder* RetainApplicationResourcesFolder()
{
	const char* dir = std::getenv("QZ_SHARE_DIR");
	// A variable that is set but empty counts as not set.
	if (!dir || !*dir)
		dir = GetSourceShareFolder();
	if (!dir || !*dir)
		return nullptr;
	std::string path(dir);
	// The checks above ensure the path is not empty, which back() requires.
	if (path.back() != '/')
		path += '/';
	auto* folder = new VFolder(VString(path));
	if (!folder->Exists()) {
		// Gives up the only reference, which frees the folder object.
		folder->Release();
		return nullptr;
	}
	return folder;
}

VQzLocalizationManager* GetApplicationLocalizationManager()
{
	return sApplicationManager;
}

void SetApplicationLocalizationManager(VQzLocalizationManager* inManager)
{
	// Retained before the old one is released, so setting the current manager again cannot destroy
	// it.
	if (inManager)
		inManager->Retain();
	VQzLocalizationManager* old = sApplicationManager;
	sApplicationManager = inManager;
	if (old)
		old->Release();
}

bool InitApplicationLocalization(IResourceChain* inChain)
{
	DialectCode dialect;
	// On failure the manager set before, if there is one, stays in place.
	if (!ChooseApplicationDialect(dialect))
		return false;
	VRefPtr<VFolder> folder(RetainApplicationResourcesFolder(), false);
	// This pointer's reference ends with the function; SetApplicationLocalizationManager has taken
	// its own by then.
	VRefPtr<VQzLocalizationManager> manager(CreateLocalizationManager(inChain, dialect, folder.Get()), false);
	SetApplicationLocalizationManager(manager.Get());
	return manager != nullptr;
}

bool LocalizeXliffKey(const VString& inKey, VString& outText)
{
	VString reference = kXliffPrefix + inKey;
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (manager && manager->ResolveReference(reference, nullptr, nullptr, outText))
		return true;
	// With a manager, ResolveReference has already put the reference text in outText; without one,
	// outText still holds the caller's old content. A missing "Cancel" gives ":xliff:Cancel".
	if (outText.IsEmpty() || !manager)
		outText = reference;
	return false;
}

bool LocalizeXliffKeyC(const char* inKey, VString& outText)
{
	// A null key acts as an empty one: the result is false, with ":xliff:" as the text.
	return LocalizeXliffKey(VString(inKey ? inKey : ""), outText);
}

bool GetListStringOrDefault(sLONG inList, sLONG inIndex, VString& outText, const char* inDefault)
{
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (manager && manager->LookupListString(inList, inIndex, outText))
		return true;
	// A null default leaves outText as the lookup left it, while an empty one clears it.
	if (inDefault)
		outText = VString(inDefault);
	return false;
}

bool GetListStringOrId(sLONG inList, sLONG inIndex, VString& outText)
{
	if (GetListStringOrDefault(inList, inIndex, outText, nullptr))
		return true;
	// Without a manager no lookup has touched outText, so old content of the caller must not pass
	// for a result. Item 3 of list 12 gives "STR# 12,3".
	if (outText.IsEmpty() || !GetApplicationLocalizationManager())
		outText = VString::Printf("STR# %d,%d", int(inList), int(inIndex));
	return false;
}

void FormatWithNamedValue(VString& ioText, const char* inName, const VValueSingle& inValue)
{
	if (!inName)
		return;
	VValueBag parameters;
	parameters.SetAttribute(inName, inValue);
	ioText.Format(parameters);
}
