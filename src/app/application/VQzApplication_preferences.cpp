// The desktop application's preference, shortcut and favorite files, carried forward from one
// major version to the next, and the keyboard mapping that may force a dialect.

#include "app/application/VQzApplication.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/markup/VPreferences.h"
#include "platform/markup/VXMLElementTree.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

constexpr const char* kOlderPreferences[] = { "Qz Preferences v16.QzPreferences", "Qz Preferences v15.QzPreferences",
	"Qz Preferences v14.QzPreferences", "Qz Preferences v13.QzPreferences" };
constexpr const char* kOlderShortcuts[] = { "Qz Shortcuts v16.xml", "Qz Shortcuts v15.xml", "Qz Shortcuts v14.xml", "QzShortcutsv13.xml" };
constexpr const char* kOlderFavorites = "Favorites v16";
// The defaults every user's preferences start from, among the program's resources.
constexpr const char* kDefaultPreferencesName = "Default.QzPreferences";

// A name beside inTarget that no one else uses, for a copy made before it takes its place.
fs::path TemporaryNameFor(const fs::path& inTarget)
{
	static std::atomic<unsigned> sCounter{ 0 };
	return inTarget.parent_path() / (inTarget.filename().string() + ".qzcopy-" + std::to_string(getpid()) + "-" + std::to_string(sCounter.fetch_add(1)));
}

// Renames a finished copy into place unless something took the place meanwhile.
bool MoveIntoPlace(const fs::path& inTemporary, const fs::path& inTarget)
{
	if (::renameat2(AT_FDCWD, inTemporary.c_str(), AT_FDCWD, inTarget.c_str(), RENAME_NOREPLACE) == 0)
		return true;
	std::error_code ec;
	fs::remove_all(inTemporary, ec);
	return false;
}

// Whether anything (a dangling link too) has the name.
bool EntryExists(const fs::path& inPath)
{
	std::error_code ec;
	return fs::symlink_status(inPath, ec).type() != fs::file_type::not_found;
}

// Copies a file or a folder through a temporary name; a link is copied as a link, so nothing
// outside the preferences folder is ever read on its behalf.
bool CopyCarriedForward(const fs::path& inSource, const fs::path& inTarget)
{
	std::error_code ec;
	fs::file_status status = fs::symlink_status(inSource, ec);
	if (ec)
		return false;
	fs::path temporary = TemporaryNameFor(inTarget);
	if (fs::is_symlink(status)) {
		fs::path target = fs::read_symlink(inSource, ec);
		if (ec)
			return false;
		fs::create_symlink(target, temporary, ec);
		return !ec && MoveIntoPlace(temporary, inTarget);
	}
	if (fs::is_regular_file(status)) {
		VRefPtr<VFile> source(new VFile(VString(inSource.string()), FPS_POSIX), false);
		VRefPtr<VFile> copy(new VFile(VString(temporary.string()), FPS_POSIX), false);
		if (source->CopyTo(*copy) != VE_OK)
			return false;
		return MoveIntoPlace(temporary, inTarget);
	}
	if (fs::is_directory(status)) {
		fs::copy(inSource, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
		if (ec) {
			fs::remove_all(temporary, ec);
			return false;
		}
		return MoveIntoPlace(temporary, inTarget);
	}
	return false;
}

// When the current file is missing, the first older one found takes its place.
template <size_t N>
void CarryForward(const fs::path& inFolder, const fs::path& inCurrent, const char* const (&inOlder)[N])
{
	if (EntryExists(inCurrent))
		return;
	for (const char* name : inOlder) {
		fs::path older = inFolder / name;
		if (EntryExists(older)) {
			CopyCarriedForward(older, inCurrent);
			return;
		}
	}
}

fs::path NativePath(const VFile& inFile)
{
	return fs::path(inFile.GetPath().GetNativePath());
}

fs::path NativePath(const VFolder& inFolder)
{
	std::string path = inFolder.GetPath().GetNativePath();
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return fs::path(path);
}

} // namespace

VFile* VQzApplication::RetainPreferencesFile() const
{
	StErrorContextInstaller silent(false);
	VRefPtr<VFolder> folder(RetainProductSystemFolder(eFK_UserPreferences, true), false);
	return folder ? new VFile(*folder, VString(kPreferencesFileName)) : nullptr;
}

VFolder* VQzApplication::RetainWindowBoundsFolder(const VFolder& inParent) const
{
	VFilePath path(inParent.GetPath());
	path.ToSubFolder(VString(kWindowBoundsFolderName));
	return new VFolder(path);
}

bool VQzApplication::InitPreferences()
{
	// Copies that fail leave the preferences to start from the defaults; nothing is reported.
	StErrorContextInstaller silent(false);
	VRefPtr<VFile> preferencesFile(RetainPreferencesFile(), false);
	VRefPtr<VFolder> folder(preferencesFile ? preferencesFile->RetainParentFolder() : nullptr, false);
	if (preferencesFile)
		CarryForward(NativePath(*folder), NativePath(*preferencesFile), kOlderPreferences);

	VRefPtr<VFile> shortcuts(RetainShortcutsFile(true), false);
	if (shortcuts && folder)
		CarryForward(NativePath(*folder), NativePath(*shortcuts), kOlderShortcuts);

	if (folder && folder->Exists()) {
		fs::path favorites = NativePath(*folder) / kFavoritesFolderName;
		fs::path older = NativePath(*folder) / kOlderFavorites;
		if (!EntryExists(favorites) && EntryExists(older))
			CopyCarriedForward(older, favorites);
	}

	VRefPtr<VPreferences> defaults(new VPreferences, false);
	if (VRefPtr<VFile> file(RetainFile(MakeOsType("RSRC"), VString(kDefaultPreferencesName)), false); file && file->Exists()) {
		if (defaults->Load(NativePath(*file)) != VE_OK)
			defaults = VRefPtr<VPreferences>(new VPreferences, false);
	}
	VRefPtr<VPreferences> preferences(new VPreferences(defaults.Get()), false);
	// A file that does not read leaves the user's level empty (and is not written over until
	// a preference changes).
	if (preferencesFile && preferences->Load(NativePath(*preferencesFile)) != VE_OK)
		preferences = VRefPtr<VPreferences>(new VPreferences(defaults.Get()), false);
	fPreferencesFile = preferencesFile;
	SetPreferences(preferences.Get());
	return GetPreferences() != nullptr;
}

void VQzApplication::FlushPreferences()
{
	VPreferences* preferences = GetPreferences();
	if (!preferences || !fPreferencesFile || !preferences->IsChanged())
		return;
	StErrorContextInstaller silent(false);
	(void)preferences->Save(NativePath(*fPreferencesFile));
}

DialectCode VQzApplication::ReadKeyboardMappingDialect() const
{
	VRefPtr<VFile> file(RetainFile(MakeOsType("RSRC"), VString("KeyboardMapping.xml"), MakeOsType("QzEX")), false);
	VXMLElement root;
	if (!file || !file->Exists() || !ReadXMLElementTree(file->GetPath(), root, true))
		return kDialectNone;
	for (const VXMLElement& child : root.fChildren) {
		std::string name = child.fName.ToUTF8();
		bool matches = name.size() == 12;
		for (size_t i = 0; matches && i < name.size(); ++i)
			matches = std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>("ForceDialect"[i]));
		if (!matches || !child.fFirstChildIsText)
			continue;
		std::string text = child.fFirstText.ToUTF8();
		char* end = nullptr;
		errno = 0;
		long value = std::strtol(text.c_str(), &end, 10);
		while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r'))
			++end;
		if (end == text.c_str() || !end || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
			return kDialectNone;
		return DialectCode(value);
	}
	return kDialectNone;
}
