#include "plugins/host/PluginResourceFiles.h"

#include "database/application/VQzDatabase.h"
#include "resources/MacResourceFiles.h"
#include "resources/VResourceChain.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VFile.h"
#include "platform/base/VString.h"
#include "platform/emulation/MacResources.h"
#include "platform/markup/VLocalizationManager.h"

#include <algorithm>
#include <system_error>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr DialectCode kUSEnglish = 1033;

std::vector<fs::path> SortedEntries(const fs::path& inFolder)
{
	std::vector<fs::path> entries;
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(inFolder, error))
		entries.push_back(entry.path());
	std::sort(entries.begin(), entries.end());
	return entries;
}

bool IsFile(const fs::path& inPath)
{
	std::error_code error;
	return !inPath.empty() && fs::is_regular_file(inPath, error);
}

// The base name of the first library with that extension in the folder.
std::string LibraryBaseIn(const fs::path& inFolder, const char* inExtension)
{
	for (const fs::path& entry : SortedEntries(inFolder))
		if (entry.extension() == inExtension && IsFile(entry))
			return entry.stem().string();
	return {};
}

fs::path ResourcesRsrc(const fs::path& inBundle, const std::string& inBase)
{
	if (inBase.empty())
		return {};
	const fs::path file = inBundle / "Contents" / "Resources" / (inBase + ".rsrc");
	return IsFile(file) ? file : fs::path();
}

fs::path LocalizedFileFor(const fs::path& inResources, DialectCode inDialect)
{
	std::vector<fs::path> folders;
	if (!VLocalizationManager::GetLocalizationFolders(inDialect, inResources, folders))
		return {};
	for (const fs::path& folder : folders)
		if (IsFile(folder / "Localized.rsrc"))
			return folder / "Localized.rsrc";
	return {};
}

// The dialect of the first ".lproj" folder (by name) whose name is a language.
bool FirstLocalizationDialect(const fs::path& inResources, DialectCode& outDialect)
{
	std::error_code error;
	for (const fs::path& entry : SortedEntries(inResources)) {
		if (entry.extension() != ".lproj" || !fs::is_directory(entry, error))
			continue;
		const VString name(entry.stem().string());
		if (VIntlMgr::GetDialectCodeWithISOLanguageName(name, outDialect) || VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(name, outDialect))
			return true;
	}
	return false;
}

// The file's full path when it lies inside inRoot once links are resolved; empty else.
fs::path ContainedFullPath(const fs::path& inFile, const fs::path& inRoot)
{
	std::error_code error;
	const fs::path file = fs::canonical(inFile, error);
	if (error)
		return {};
	const fs::path root = fs::canonical(inRoot, error);
	if (error)
		return {};
	const fs::path relative = file.lexically_relative(root);
	if (relative.empty() || *relative.begin() == "..")
		return {};
	return file;
}

} // namespace

fs::path FindWindowsResourceFile(const fs::path& inBundle, std::string* outLibraryBase)
{
	for (const char* folderName : { "Windows", "Windows64" }) {
		std::string base;
		fs::path resource;
		for (const fs::path& entry : SortedEntries(inBundle / "Contents" / folderName)) {
			if (!IsFile(entry))
				continue;
			if (entry.extension() == ".qzx" && base.empty())
				base = entry.stem().string();
			else if (entry.extension() == ".rsr")
				resource = entry;
		}
		if (!base.empty() || !resource.empty()) {
			if (outLibraryBase)
				*outLibraryBase = base;
			return resource;
		}
	}
	if (outLibraryBase)
		outLibraryBase->clear();
	return {};
}

fs::path FindBundleResourceFile(const fs::path& inBundle)
{
	std::string base = LibraryBaseIn(inBundle / "Contents" / "Linux64", ".so");
	if (base.empty())
		base = LibraryBaseIn(inBundle / "Contents" / "Windows", ".qzx");
	if (base.empty())
		base = LibraryBaseIn(inBundle / "Contents" / "Windows64", ".qzx");
	return ResourcesRsrc(inBundle, base);
}

fs::path FindMacBundleResourceFile(const fs::path& inBundle)
{
	const std::vector<fs::path> entries = SortedEntries(inBundle / "Contents" / "MacOS");
	return entries.empty() ? fs::path() : ResourcesRsrc(inBundle, entries.front().stem().string());
}

fs::path FindLooseResourceFile(const fs::path& inFile)
{
	for (const char* extension : { ".rsr", ".rsrc" }) {
		fs::path candidate = inFile;
		candidate.replace_extension(extension);
		if (IsFile(candidate))
			return candidate;
	}
	return inFile;
}

fs::path FindLocalizedResourceFile(const fs::path& inBundle, DialectCode inDialect)
{
	const fs::path resources = inBundle / "Contents" / "Resources";
	fs::path file = LocalizedFileFor(resources, inDialect);
	if (file.empty() && inDialect != kUSEnglish)
		file = LocalizedFileFor(resources, kUSEnglish);
	DialectCode first = 0;
	if (file.empty() && FirstLocalizationDialect(resources, first))
		file = LocalizedFileFor(resources, first);
	return file;
}

std::vector<fs::path> CollectPluginResourceFiles(const fs::path& inPluginPath, DialectCode inDialect)
{
	std::vector<fs::path> found;
	std::error_code error;
	const bool bundle = fs::is_directory(inPluginPath, error);
	if (bundle) {
		found.push_back(FindWindowsResourceFile(inPluginPath));
		found.push_back(FindBundleResourceFile(inPluginPath));
		found.push_back(FindLocalizedResourceFile(inPluginPath, inDialect));
	} else if (IsFile(inPluginPath)) {
		found.push_back(FindLooseResourceFile(inPluginPath));
	}
	// A bundle's files stay inside it; a plain file's beside it.
	const fs::path root = bundle ? inPluginPath : inPluginPath.parent_path();
	std::vector<fs::path> files;
	for (const fs::path& file : found)
		if (!file.empty())
			if (fs::path full = ContainedFullPath(file, root); !full.empty())
				files.push_back(std::move(full));
	return files;
}

DialectCode GetPluginResourceDialect()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const VQzLocalizationManager* manager = database ? database->GetLocalizationManager() : nullptr;
	const DialectCode dialect = manager ? manager->GetDialectCode() : kDialectNone;
	return dialect != kDialectNone ? dialect : kDialectEnglishUS;
}

VRefPtr<VResourceChain> OpenPluginResourceChain(const fs::path& inPluginPath, DialectCode inDialect)
{
	const ResFileRefNum current = CurResFile();
	VRefPtr<VResourceChain> chain;
	for (const fs::path& path : CollectPluginResourceFiles(inPluginPath, inDialect)) {
		const VRefPtr<VFile> file(new VFile(VString(path.string().c_str())), false);
		sWORD reference = -1;
		bool alreadyOpen = false;
		if (OpenMacResourceFile(file.Get(), fsRdPerm, &reference, &alreadyOpen) != 0 || reference == -1)
			continue;
		if (!chain)
			chain = VRefPtr<VResourceChain>(new VResourceChain(), false);
		// A file another owner opened first stays that owner's to close.
		chain->AddResFile(reference, !alreadyOpen);
	}
	UseResFile(current);
	return chain;
}
