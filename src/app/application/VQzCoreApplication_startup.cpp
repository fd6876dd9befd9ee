// The start-up steps that make the process speak the user's language and find its resources:
// the interface dialect and its localization, the error localizers, the type identifiers, the
// component libraries, the resource files of the chain and the language's catalogue.

#include "app/ProgramEntry.h"
#include "app/application/VQzCoreApplication.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VIntlMgr.h"
#include "platform/link/VComponentManager.h"
#include "platform/markup/VPreferences.h"
#include "platform/markup/VUTIManager.h"
#include "resources/MacResourceFiles.h"
#include "resources/VResourceChain.h"
#include "runtime/bags/BagAttributeKey.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/formats/FormatCharacters.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr OsType kFolderResources = MakeOsType("RSRC");
constexpr OsType kFolderInfoPlist = MakeOsType("PLST");
constexpr OsType kFolderComponents = MakeOsType("NCMP");
constexpr OsType kFolderExecutable = MakeOsType("EXEC");
constexpr OsType kFolderExtensions = MakeOsType("QzEX");

constexpr sLONG kFolderNamesList = 10135;
constexpr sLONG kExtensionsFolderName = 5;

const BagAttributeKey kUseLocalizedLanguage("use_localized_language", false, "com.qz/method_editor/options");
const BagAttributeKey kZeroCharacter("zero", sWORD(48), "internal_prefs_qz/AsciiZeroSuivant");
const BagAttributeKey kNextCharacter("suivant", sWORD(0), "internal_prefs_qz/AsciiZeroSuivant");

VString PathOf(const VFolder& inFolder)
{
	VString path;
	inFolder.GetPath(path);
	return path;
}

bool EqualIgnoringCase(const VString& inText, const char* inASCII)
{
	std::string text = inText.ToUTF8();
	std::string other(inASCII);
	return std::equal(text.begin(), text.end(), other.begin(), other.end(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

} // namespace

DialectCode VQzCoreApplication::GetDialect() const
{
	return fLocalization ? fLocalization->GetDialectCode() : kDialectNone;
}

VFolder* VQzCoreApplication::RetainFolder(OsType inKind) const
{
	if (inKind != kFolderExtensions)
		return VProcess::RetainFolder(inKind);
	VRefPtr<VFolder> executable(RetainFolder(kFolderExecutable), false);
	if (!executable)
		return nullptr;
	VString name;
	if (!fLocalization || !fLocalization->GetListString(kFolderNamesList, kExtensionsFolderName, name) || name.IsEmpty())
		name = VString("Qz Extensions");
	VFilePath path(executable->GetPath());
	path.ToSubFolder(name);
	if (!path.IsFolder() || !path.IsChildOf(executable->GetPath()))
		return nullptr;
	return new VFolder(path);
}

VFile* VQzCoreApplication::RetainShortcutsFile(bool inUser) const
{
	if (!inUser)
		return RetainFile(kFolderResources, VString("Shortcuts.xml"));
	VString name = GetShortcutsFileName();
	VRefPtr<VFolder> folder(RetainProductSystemFolder(eFK_UserPreferences, true), false);
	if (!folder || name.IsEmpty())
		return nullptr;
	return new VFile(*folder, name);
}

VFolder* VQzCoreApplication::RetainWindowBoundsFolder(const VFolder& inParent) const
{
	VFilePath path(inParent.GetPath());
	path.ToSubFolder(VString("Window Bounds"));
	return new VFolder(path);
}

bool VQzCoreApplication::CreateLocalizationManager()
{
	VRefPtr<VFolder> resources(RetainFolder(kFolderResources), false);
	DialectCode dialect = kDialectNone;
	if (!resources || !ChooseApplicationDialect(*resources, dialect)) {
		std::string where = resources ? PathOf(*resources).ToUTF8() : std::string("(no resources folder)");
		return Fail("no interface dialect: no \".lproj\" folder of a known language in " + where);
	}
	VRefPtr<VQzLocalizationManager> manager(::CreateLocalizationManager(fResourceChain, dialect, resources.Get()), false);
	// Without a manager the process goes on without localization.
	if (manager)
		VUTIManager::GetUTIManager()->SetLocalizationManager(manager->GetBaseLocalization());
	SetApplicationLocalizationManager(manager.Get());
	fLocalization = manager;
	return true;
}

void VQzCoreApplication::RegisterErrorLocalizers()
{
	if (!fLocalization || !fLocalization->GetBaseLocalization())
		return;
	ILocalizer* toolkit = fLocalization->GetBaseLocalization();
	for (OsType component : { MakeOsType("ulmo"), MakeOsType("PW32"), MakeOsType("VSS "), MakeOsType("srvr"), MakeOsType("jvsc"), MakeOsType("xmlc") })
		VErrorBase::RegisterLocalizer(component, toolkit);
	VErrorLocalizer::Install();
	for (OsType component : { MakeOsType("qzcm"), MakeOsType("LDQz") })
		VErrorBase::RegisterLocalizer(component, toolkit);
}

bool VQzCoreApplication::LoadTypeIdentifiers()
{
	// Each file that is there must load: a broken one would otherwise go unnoticed behind a
	// later one that loads.
	VUTIManager* manager = VUTIManager::GetUTIManager();
	auto load = [&](OsType inFolder, const char* inName) {
		VRefPtr<VFile> file(RetainFile(inFolder, VString(inName)), false);
		if (!file || !file->Exists() || manager->LoadXMLFile(*file))
			return true;
		VString path;
		file->GetPath(path);
		return Fail("the type identifiers of \"" + path.ToUTF8() + "\" could not be read");
	};
	return load(kFolderResources, "BasicUTIs.plist") && load(kFolderInfoPlist, "Info.plist");
}

void VQzCoreApplication::RegisterComponentLibraries()
{
	VRefPtr<VFolder> folder(RetainFolder(kFolderComponents), false);
	if (!folder || !folder->Exists())
		return;
	std::vector<VString> names;
	if (folder->GetContents(names, FI_WANT_FOLDERS | FI_RESOLVE_ALIASES) != VE_OK)
		return;
	for (const VString& name : names) {
		if (name.BeginsWith(VString("Qz Compiler"), true))
			continue;
		VFilePath path(folder->GetPath());
		path.ToSubFolder(name);
		VComponentManager::RegisterComponentLibrary(path);
	}
}

void VQzCoreApplication::AddResourceFilesOfFolder(const VFolder* inFolder, VResourceChain& ioChain)
{
	if (!inFolder || !inFolder->Exists())
		return;
	std::vector<VString> names;
	if (inFolder->GetContents(names, FI_WANT_FILES) != VE_OK)
		return;
	std::vector<VString> taken;
	for (const VString& name : names) {
		VFilePath path(inFolder->GetPath());
		path.ToSubFile(name);
		VString extension;
		path.GetExtension(extension);
		if (!EqualIgnoringCase(extension, "qzxr") && !EqualIgnoringCase(extension, "rsrc"))
			continue;
		if (EqualIgnoringCase(name, "Localized.rsrc") || EqualIgnoringCase(name, "Compatibility.rsrc"))
			continue;
		taken.push_back(name);
	}
	std::stable_sort(taken.begin(), taken.end(), [](const VString& a, const VString& b) { return a.CompareToString(b) == CR_SMALLER; });
	for (const VString& name : taken) {
		VRefPtr<VFile> file(new VFile(*inFolder, name), false);
		sWORD refNum = -1;
		if (OpenMacResourceFile(file.Get(), fsRdPerm, &refNum) == noErr && refNum != -1)
			ioChain.AddResFile(refNum, true);
	}
}

void VQzCoreApplication::OpenLocalizedResources()
{
	VRefPtr<VFolder> resources(RetainFolder(kFolderResources), false);
	std::vector<VFilePath> folders;
	if (resources)
		VIntlMgr::GetLocalizationFoldersWithDialect(GetDialect(), resources->GetPath(), folders);
	if (!folders.empty()) {
		VFilePath path(folders.front());
		path.ToSubFile(VString("Localized.rsrc"));
		VRefPtr<VFile> localized(new VFile(path), false);
		sWORD refNum = -1;
		if (localized->Exists() && OpenMacResourceFile(localized.Get(), fsRdPerm, &refNum) == noErr) {
			UseResFile(refNum);
			fResourceChain->AddResFile(refNum, false);
		}
	}
	VRefPtr<VFolder> extensions(RetainFolder(kFolderExtensions), false);
	AddResourceFilesOfFolder(extensions.Get(), *fResourceChain);
	for (const VFilePath& path : folders) {
		VRefPtr<VFolder> folder(new VFolder(path), false);
		AddResourceFilesOfFolder(folder.Get(), *fResourceChain);
	}
	UseResFile(fResourceChain->GetLastFile());
}

bool VQzCoreApplication::InitFormatCharacters()
{
	// Only this level's own values count: an inherited one gives the default.
	sWORD zero = sWORD(kZeroCharacter.GetDefaultLong()), next = sWORD(kNextCharacter.GetDefaultLong());
	if (fPreferences) {
		StLocker<VCriticalSection> lock(fPreferences->GetLock());
		zero = sWORD(ReadLongPrefFromBag(kZeroCharacter, fPreferences->GetBag()));
		next = sWORD(ReadLongPrefFromBag(kNextCharacter, fPreferences->GetBag()));
	}
	::InitFormatCharacters(*VIntlMgr::GetDefaultMgr(), VIntlMgr::GetCurrentDialectCode(), zero, next);
	return true;
}

bool VQzCoreApplication::SelectLanguageLocalization()
{
	bool localized = false;
	// The getter holds the preferences' lock and asks their parent level when they lack it.
	if (fPreferences)
		localized = fPreferences->GetBooleanPref(kUseLocalizedLanguage);
	if (!StartRuntime(nullptr, localized))
		return false;
	if (localized || !fLocalization)
		fLanguageLocalization = fLocalization;
	else
		fLanguageLocalization = VRefPtr<VQzLocalizationManager>(fLocalization->RetainManagerForDialect(kDialectEnglishUS), false);
	return true;
}
