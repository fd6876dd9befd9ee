/*
 * Builds the numbered list of plug-ins and commands, then runs plug-in code on behalf of the host.
 * LoadPlugins registers the built-ins, scans the plug-in folders and last sorts the name index
 * that FindCommandByName searches. A plug-in that cannot run usually keeps an entry, disabled with
 * a failure code that becomes its error text. Selector calls, commands and function calls check
 * the plug-in's state, make it current with a VQzPluginContext and enter it through
 * EnterPluginCode, which disables it after a fault. QZ_HOST_INIT has to come before the other
 * selectors, and UnloadPlugins sends QZ_HOST_DEINIT while the libraries are still open.
 */
#include "plugins/host/VQzPluginList.h"

#include "plugins/entry/PluginEntry.h"
#include "plugins/host/PluginResourceFiles.h"
#include "plugins/host/TestPluginEntry.h"

#include "database/application/VQzDatabase.h"
#include "forms/menus/DesignMenus.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/tasks/VQzTask.h"
#include "resources/VResourceChain.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "security/VSecurityManager.h"

#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "platform/base/VTask.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr char kExecutableFolderName[] = "Plugins";
constexpr char kLinuxFolderName[] = "LinQzX";
constexpr char kWindowsFolderName[] = "WinQzX";
constexpr char kMacFolderName[] = "MacQzX";
constexpr char kLinuxLibraryFolder[] = "Linux64";
// Looked for only to tell a bundle built for another platform from one that has no library at all.
constexpr const char* kOtherPlatformLibraryFolders[] = { "Windows", "Windows64", "MacOS" };

void LogPluginProblem(const std::string& inPath, const std::string& inReason)
{
	std::fprintf(stderr, "plug-in %s: %s\n", inPath.c_str(), inReason.c_str());
}

std::vector<fs::path> ListEntries(const std::string& inFolder)
{
	std::vector<fs::path> entries;
	std::error_code error;
	for (const auto& entry : fs::directory_iterator(inFolder, error))
		entries.push_back(entry.path());
	// Plug-in numbers follow the order of this list, and a directory by itself promises no order.
	std::sort(entries.begin(), entries.end());
	return entries;
}

// The library of a Linux bundle: the first ".so" of "Contents/Linux64".
std::string FindPluginLibrary(const fs::path& inBundle)
{
	// The entries come sorted, so with a.so and b.so in the folder it is a.so that loads.
	for (const fs::path& entry : ListEntries((inBundle / "Contents" / kLinuxLibraryFolder).string()))
		if (entry.extension() == ".so")
			return entry.string();
	return {};
}

// The manifest of a bundle, "Contents/manifest.json" below it.
bool ReadBundleManifest(const fs::path& inBundle, VQzPluginManifest& outManifest)
{
	return ReadManifestFile((inBundle / "Contents" / "manifest.json").string(), outManifest);
}

// The library by its absolute path, the current directory untouched, and its entry: "QzPackex"
// (Unicode), else "QzPack". The loader's refusal is logged.
void LoadPluginLibrary(VQzPlugin& ioPlugin, const std::string& inLibrary)
{
	// A path with a slash keeps dlopen from searching the system's library folders for a bare
	// name.
	ioPlugin.fLibrary = dlopen(fs::absolute(inLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!ioPlugin.fLibrary) {
		// dlerror describes the latest failure and is cleared by reading it, so it is read before
		// any other loader call.
		LogPluginProblem(ioPlugin.fPath, dlerror());
		return;
	}
	ioPlugin.fEntry = reinterpret_cast<QzPluginEntryProc>(dlsym(ioPlugin.fLibrary, "QzPackex"));
	// Settles the form in which texts go to this plug-in, and counts in its capability flags. With
	// neither entry found, fEntry stays null and LoadPlugin disables the plug-in.
	ioPlugin.fUnicode = ioPlugin.fEntry != nullptr;
	if (!ioPlugin.fEntry)
		ioPlugin.fEntry = reinterpret_cast<QzPluginEntryProc>(dlsym(ioPlugin.fLibrary, "QzPack"));
}

// A localization manager over the bundle's "Contents/Resources" for the plug-ins' dialect,
// with the plug-in's resource chain; one reference.
VQzLocalizationManager* LoadPluginLocalization(const std::string& inBundle, VResourceChain* inResources)
{
	const std::string resources = (fs::path(inBundle) / "Contents" / "Resources").string() + "/";
	VRefPtr<VFolder> folder(new VFolder(VString(resources.c_str())), false);
	return CreateLocalizationManager(inResources, GetPluginResourceDialect(), folder.Get());
}

// The folder a scan kind reads: "Plugins" beside the executable for the executable's kind,
// else the platform's folder beside the structure file; empty when it does not exist.
std::string RetainPluginFolder(const VQzPluginList::Folders& inFolders, int16_t inKind, const char* inPlatformFolder)
{
	const std::string& beside = inKind == kPluginFolderExecutable ? inFolders.fExecutable : inFolders.fStructure;
	// An empty base would leave a relative path such as "Plugins", read against the current
	// directory.
	if (beside.empty())
		return std::string();
	const fs::path folder = fs::path(beside) / inPlatformFolder;
	std::error_code error;
	return fs::is_directory(folder, error) ? folder.string() : std::string();
}

bool HasOtherPlatformLibrary(const fs::path& inBundle)
{
	std::error_code error;
	return std::any_of(std::begin(kOtherPlatformLibraryFolders), std::end(kOtherPlatformLibraryFolders), [&](const char* inFolder) { return fs::is_directory(inBundle / "Contents" / inFolder, error); });
}

// The plug-in's capability flags from its reported version.
uint8_t CapabilitiesOfVersion(int32_t inVersion, bool inUnicode, uint8_t inKept)
{
	const int32_t version = inVersion & 0xFFFF;
	const int32_t revision = (inVersion >> 16) & 0xF;
	// D, E and F stay once they are set, while A, B and C are worked out anew from this version.
	uint8_t flags = inKept & uint8_t(kPluginFlagD | kPluginFlagE | kPluginFlagF);
	if (version >= 0x0600)
		flags |= kPluginFlagA;
	if (version >= 0x0650)
		flags |= kPluginFlagB;
	if (version >= 0x0660)
		flags |= kPluginFlagC;
	if (version >= 0x1180 || (version >= 0x1170 && version < 0x1180 && revision != 0) || version >= 0x1400)
		flags |= kPluginFlagD;
	if (version >= 0x1400 && inUnicode)
		flags |= kPluginFlagE;
	// F builds on E, which a new plug-in gets only with a Unicode entry: version 0x1610 gives a
	// classic one just A to D.
	if (version >= 0x1610 && (flags & kPluginFlagE))
		flags |= kPluginFlagF;
	return flags;
}

VDBLanguageContext* CurrentLanguageContext()
{
	calcblock* frame = GetCurrentFrame();
	return frame ? frame->GetLanguageContext() : nullptr;
}

// The plug-in's entry under the crash guard; false, with the plug-in disabled, after a fault.
bool EnterPluginCode(VQzPlugin& ioPlugin, QzPluginEntryProc inCode, int32_t inSelector, void* ioParameters, int32_t* ioResult)
{
	// The guard needs the range of the plug-in's code. Without one, as for the built-ins, the code
	// is called directly, and the comma expression yields 0 for "not stopped".
	const int stopped = ioPlugin.fCode.fEnd != 0 ? GuardedPluginCall(inCode, ioPlugin.fCode, inSelector, ioParameters, &ioPlugin.fData, ioResult) : (inCode(inSelector, ioParameters, &ioPlugin.fData, ioResult), 0);
	if (stopped == 0)
		return true;
	// Disabled before anything else happens, so that later commands are refused and not run in
	// code that has already faulted.
	ioPlugin.Disable(kPluginFailureCrashed);
	LogPluginProblem(ioPlugin.fPath, "stopped by signal " + std::to_string(stopped) + " and disabled");
	return false;
}

bool EnterPlugin(VQzPlugin& ioPlugin, int32_t inSelector, void* ioParameters, int32_t* ioResult)
{
	return EnterPluginCode(ioPlugin, ioPlugin.fEntry, inSelector, ioParameters, ioResult);
}

void ReportPluginUnavailable(calcblock* inFrame, const VQzPlugin& inPlugin)
{
	VDBLanguageContext* context = inFrame ? inFrame->GetLanguageContext() : CurrentLanguageContext();
	VString text = inPlugin.GetErrorText();
	// GetErrorText is empty for an enabled plug-in, so one refused for lack of access gets this
	// general text, followed by its name.
	if (text.IsEmpty())
		text = "The plug-in is not available";
	text += ": ";
	text += inPlugin.fName;
	(void)ThrowGenericErrorText(context, kPluginUnavailableError, text);
}

} // namespace

// --- VQzPlugin

VQzPlugin::VQzPlugin() = default;

VQzPlugin::~VQzPlugin()
{
	// Its files close with its chain, before its library goes.
	fLocalization = VRefPtr<VQzLocalizationManager>();
	fResources = VRefPtr<VResourceChain>();
	if (fLibrary)
		dlclose(fLibrary);
}

VQzLocalizationManager* VQzPlugin::GetLocalization()
{
	// Built-ins and plug-ins registered without being loaded have no bundle resources to use, so
	// the application's manager serves them.
	if (!fResources || fBuiltIn)
		return GetApplicationLocalizationManager();
	// Made on first use and kept, so a plug-in that never asks costs nothing here.
	if (!fLocalization)
		fLocalization = VRefPtr<VQzLocalizationManager>(LoadPluginLocalization(fPath, fResources.Get()), false);
	return fLocalization.Get();
}

VString VQzPlugin::GetErrorText() const
{
	if (fEnabled || fFailure == kPluginFailureNone)
		return VString();
	switch (fFailure) {
		case kPluginFailureNoLibrary: return VString("The plug-in's library or its entry is missing");
		case kPluginFailureOtherPlatform: return VString("The plug-in is built for another platform");
		case kPluginFailureCrashed: return VString("The plug-in stopped on a fault and was disabled");
		case kPluginFailureUnsafeFolder: return VString("The plug-in's files may be changed by other users");
		// Codes without a sentence of their own are shown as the prefix followed by the number.
		default: {
			VString text("ERR_PLUG_");
			text.AppendLong(fFailure);
			return text;
		}
	}
}

// Leaves the library open and the entry in the list, so numbers given to other plug-ins and
// commands do not shift.
void VQzPlugin::Disable(int16_t inFailure)
{
	fEnabled = false;
	fFailure = inFailure;
}

// Reads fUnicode, so it must follow the choice of the entry. CallPluginEntry calls it once the
// plug-in has reported its version.
void VQzPlugin::SetCapabilities(int32_t inVersion)
{
	fFlags = CapabilitiesOfVersion(inVersion, fUnicode, fFlags);
}

// --- Safety of the plug-in folders

bool IsPluginPathUnsafe(const std::string& inPath, const std::string& inRoot, std::string& outReason)
{
	std::error_code error;
	// Both paths are resolved first, so the comparison below sees where links really lead.
	const fs::path root = fs::weakly_canonical(inRoot, error);
	const fs::path resolved = fs::weakly_canonical(inPath, error);
	// With the root /srv/Plugins, a library resolved to /opt/x.so becomes ../../opt/x.so, and its
	// leading ".." shows that it lies outside.
	const auto rel = resolved.lexically_relative(root);
	if (error || rel.empty() || *rel.begin() == "..") {
		outReason = "a link leaves the plug-in folder";
		return true;
	}
	const uid_t self = geteuid();
	// Climbs from the library to the plug-in folder and tests both ends and each folder between
	// them.
	for (fs::path at = resolved;; at = at.parent_path()) {
		struct stat status = {};
		if (lstat(at.c_str(), &status) != 0) {
			outReason = "cannot be examined";
			return true;
		}
		// Folders are tested like the file itself, since write permission on a folder is enough to
		// replace what it holds.
		if (status.st_mode & (S_IWGRP | S_IWOTH)) {
			outReason = at.string() + " is writable by group or others";
			return true;
		}
		// Files must belong to the user this process runs as, or to root.
		if (status.st_uid != self && status.st_uid != 0) {
			outReason = at.string() + " belongs to another user";
			return true;
		}
		// Compared after the tests, so the plug-in folder is examined too. The other two
		// conditions end the climb at the top of the file system.
		if (at == root || !at.has_parent_path() || at.parent_path() == at)
			break;
	}
	return false;
}

// --- VQzPluginList

VQzPluginList::~VQzPluginList()
{
	// Removes the plug-ins last to first; the vector's own destructor promises no order.
	while (!fPlugins.empty())
		fPlugins.pop_back();
}

VQzPlugin& VQzPluginList::AddPlugin(std::unique_ptr<VQzPlugin> inPlugin)
{
	// Set before RegisterCommands, which stamps the number on the commands. It is the position
	// plus 1, as GetPlugin expects.
	inPlugin->fNumber = int16_t(fPlugins.size() + 1);
	std::vector<VString> syntaxes;
	std::vector<bool> threadSafe;
	// Both vectors grow together and are read with one index. A plug-in without a manifest
	// registers no commands.
	if (inPlugin->fManifest)
		for (const auto& command : inPlugin->fManifest->GetCommands()) {
			syntaxes.push_back(command.fSyntax);
			threadSafe.push_back(command.fThreadSafe);
		}
	RegisterCommands(*inPlugin, syntaxes, threadSafe);
	fPlugins.push_back(std::move(inPlugin));
	return *fPlugins.back();
}

void VQzPluginList::RegisterCommands(VQzPlugin& ioPlugin, const std::vector<VString>& inSyntaxes, const std::vector<bool>& inThreadSafe)
{
	// A position from 0, unlike the command numbers: after 10 earlier commands it is 10, and the
	// first command's number is 11.
	ioPlugin.fFirstCommand = int32_t(fCommands.size());
	for (size_t i = 0; i < inSyntaxes.size(); ++i)
		ParsePluginCommandSyntax(ioPlugin.fNumber, int16_t(i + 1), inSyntaxes[i], inThreadSafe[i], fCommands);
}

bool VQzPluginList::LoadPlugins(const Folders& inFolders)
{
	// Until the index is built, FindCommandByName answers 0 for each name.
	fReady = false;
	fLoadError = {};
	ResetSharedPluginHandle();
	// The built-ins go first, so what the folders hold cannot change their numbers: in an empty
	// list the OLE areas get 1, and the quick report 2, or 3 when the test plug-in is present.
	RegisterOlePlugin(inFolders);
	(void)RegisterTestPlugin(inFolders);
	RegisterQuickReportPlugin(inFolders);
	const std::string executable = RetainPluginFolder(inFolders, kPluginFolderExecutable, kExecutableFolderName);
	// A missing folder counts as loaded. Only a duplicate that has to be reported makes a scan
	// fail.
	bool loaded = executable.empty() || ScanPluginFolder(executable, kPluginFolderExecutable);
	// With the structure file beside the executable, the structure's own plug-in folder is not
	// scanned.
	const bool besideExecutable = !inFolders.fStructure.empty() && fs::path(inFolders.fStructure) == fs::path(inFolders.fExecutable);
	const std::string structure = RetainPluginFolder(inFolders, kPluginFolderStructure, kLinuxFolderName);
	if (loaded && !structure.empty() && !besideExecutable)
		loaded = ScanPluginFolder(structure, kPluginFolderStructure);
	// Done even after a failed scan, as these plug-ins are only listed as disabled.
	for (const char* platform : { kWindowsFolderName, kMacFolderName }) {
		const std::string other = RetainPluginFolder(inFolders, kPluginFolderStructure, platform);
		if (!other.empty())
			ScanOtherPlatformPluginFolder(other);
	}
	// Sorts positions and leaves fCommands alone, because a command's place there is its number.
	fNameIndex.resize(fCommands.size());
	for (size_t i = 0; i < fNameIndex.size(); ++i)
		fNameIndex[i] = int32_t(i);
	// The stable sort keeps equal names in load order, so the search lands on the command
	// registered first.
	std::stable_sort(fNameIndex.begin(), fNameIndex.end(), [this](int32_t inA, int32_t inB) { return fCommands[size_t(inA)].fName.CompareToString(fCommands[size_t(inB)].fName, false) == CR_SMALLER; });
	fReady = true;
	if (loaded)
		(void)FillPluginMenu();
	return loaded;
}

// No OLE here: the OLE areas keep their number and id, disabled as another platform's.
void VQzPluginList::RegisterOlePlugin(const Folders& inFolders)
{
	auto ole = std::make_unique<VQzPlugin>();
	ole->fId = kOlePluginId;
	ole->fName = "OLE Areas";
	ole->fPath = inFolders.fExecutable;
	ole->fBuiltIn = true;
	ole->Disable(kPluginFailureOtherPlatform);
	AddPlugin(std::move(ole));
}

// The quick report built-in at its least: its entry answers -1.
void VQzPluginList::RegisterQuickReportPlugin(const Folders& inFolders)
{
	auto report = std::make_unique<VQzPlugin>();
	report->fId = kQuickReportPluginId;
	report->fName = "Qz Quick Report";
	report->fPath = inFolders.fExecutable;
	report->fBuiltIn = true;
	report->fKind = 1;
	report->fUnicode = true;
	report->fEntry = [](int32_t, void*, intptr_t*, int32_t* ioResult) { *ioResult = -1; };
	AddPlugin(std::move(report));
}

// The test plug-in, when the structure's "Plugins" folder holds a file "QzTestPlugin": its
// commands are the resources folder's "TestPluginManifest.json".
bool VQzPluginList::RegisterTestPlugin(const Folders& inFolders)
{
	std::error_code error;
	// The marker file only switches the test plug-in on; nothing is read from it. Each check comes
	// before AddPlugin, so a failure leaves no trace in the list.
	if (inFolders.fStructure.empty() || !fs::is_regular_file(fs::path(inFolders.fStructure) / kExecutableFolderName / "QzTestPlugin", error))
		return false;
	VString resources;
	VProcess::GetResourcesFolderPath(resources);
	auto manifest = std::make_unique<VQzPluginManifest>();
	if (resources.IsEmpty() || !ReadManifestFile((fs::path(resources.ToUTF8()) / "TestPluginManifest.json").string(), *manifest) || !manifest->IsValid())
		return false;
	auto plugin = std::make_unique<VQzPlugin>();
	plugin->fId = int16_t(manifest->GetId());
	plugin->fName = manifest->GetName();
	plugin->fPath = inFolders.fExecutable;
	plugin->fBuiltIn = true;
	plugin->fKind = 2;
	plugin->fUnicode = true;
	plugin->fEntry = &TestPluginEntry;
	// Moved last, since the id and the name above are still read through this pointer.
	plugin->fManifest = std::move(manifest);
	AddPlugin(std::move(plugin));
	return true;
}

bool VQzPluginList::ScanPluginFolder(const std::string& inFolder, int16_t inKind)
{
	for (const fs::path& entry : ListEntries(inFolder)) {
		std::error_code error;
		if (entry.extension() == ".qzx" && fs::is_regular_file(entry, error)) {
			// A loose Windows library.
			VQzPluginManifest none;
			RegisterUnloadedPlugin(entry.string(), none, inKind, kPluginFailureOtherPlatform);
			continue;
		}
		// Other loose files are passed over. A false here ends the scan at once, leaving the rest
		// of the folder unread.
		if (fs::is_directory(entry, error) && !LoadOrRegisterPlugin(entry.string(), inFolder, inKind))
			return false;
	}
	return true;
}

void VQzPluginList::ScanOtherPlatformPluginFolder(const std::string& inFolder)
{
	for (const fs::path& entry : ListEntries(inFolder)) {
		// A fresh manifest for each entry: one that cannot be read still gets a disabled plug-in,
		// named after its file. Duplicates are not looked for here.
		VQzPluginManifest manifest;
		(void)ReadBundleManifest(entry, manifest);
		RegisterUnloadedPlugin(entry.string(), manifest, kPluginFolderStructure, kPluginFailureOtherPlatform);
	}
}

bool VQzPluginList::IsDuplicate(const VQzPluginManifest& inManifest, int16_t inKind, bool& outSilent) const
{
	outSilent = false;
	const int32_t id = inManifest.GetId();
	for (const auto& plugin : fPlugins) {
		// Ids below the limit identify a plug-in by themselves. From the limit up the id is not
		// compared and the name decides, and such a duplicate is never silent.
		const bool same = id < kMakerIdLimit ? plugin->fId == id : plugin->fName.EqualToString(inManifest.GetName(), true);
		if (!same)
			continue;
		// A duplicate of a plug-in from a lower folder kind is dropped silently.
		outSilent = id < kMakerIdLimit && plugin->fFolderKind < inKind;
		return true;
	}
	return false;
}

void VQzPluginList::RegisterUnloadedPlugin(const std::string& inPath, const VQzPluginManifest& inManifest, int16_t inKind, int16_t inFailure)
{
	auto plugin = std::make_unique<VQzPlugin>();
	plugin->fId = int16_t(inManifest.GetId());
	// Without a valid manifest the file name serves: Chart.qzx becomes "Chart".
	plugin->fName = inManifest.IsValid() ? inManifest.GetName() : VString(fs::path(inPath).stem().string().c_str());
	plugin->fPath = inPath;
	plugin->fFolderKind = inKind;
	plugin->Disable(inFailure);
	// With its manifest the commands are registered too, so their names are still found and a call
	// can report why the plug-in does not run.
	if (inManifest.IsValid())
		plugin->fManifest = std::make_unique<VQzPluginManifest>(inManifest);
	AddPlugin(std::move(plugin));
}

bool VQzPluginList::LoadOrRegisterPlugin(const std::string& inPath, const std::string& inPluginFolder, int16_t inKind)
{
	bool duplicate = false;
	// False only for a reported duplicate. A folder that is no plug-in and a silently dropped
	// duplicate both answer true, so the scan goes on.
	return LoadPlugin(inPath, inPluginFolder, inKind, duplicate) || !duplicate;
}

// True means that the plug-in is in the list, even if disabled; the reason is in its fFailure.
bool VQzPluginList::LoadPlugin(const std::string& inPath, const std::string& inPluginFolder, int16_t inKind, bool& outDuplicate)
{
	outDuplicate = false;
	const fs::path bundle(inPath);
	VQzPluginManifest manifest;
	if (!ReadBundleManifest(bundle, manifest)) {
		// A folder whose manifest gives no problem text is skipped without a word.
		if (!manifest.GetProblem().empty())
			LogPluginProblem(inPath, manifest.GetProblem());
		return false; // no plug-in
	}
	bool silent = false;
	// Tested before the library is looked for, so no code of a second copy gets loaded.
	if (IsDuplicate(manifest, inKind, silent)) {
		if (silent)
			return false;
		outDuplicate = true;
		// Kept in fLoadError as well as raised, so the cause can still be read after loading.
		fLoadError.fCode = kPluginDuplicateError;
		fLoadError.fText = VString("A plug-in is installed twice: ") + manifest.GetName();
		(void)ThrowGenericErrorText(CurrentLanguageContext(), kPluginDuplicateError, fLoadError.fText);
		return false;
	}
	const std::string library = FindPluginLibrary(bundle);
	if (library.empty()) {
		RegisterUnloadedPlugin(inPath, manifest, inKind, HasOtherPlatformLibrary(bundle) ? kPluginFailureOtherPlatform : kPluginFailureNoLibrary);
		return true;
	}
	std::string reason;
	// Has to come before LoadPluginLibrary, because dlopen already runs the library's
	// initialisers.
	if (IsPluginPathUnsafe(library, inPluginFolder, reason)) {
		LogPluginProblem(inPath, reason + "; disabled");
		RegisterUnloadedPlugin(inPath, manifest, inKind, kPluginFailureUnsafeFolder);
		return true;
	}
	auto plugin = std::make_unique<VQzPlugin>();
	plugin->fId = int16_t(manifest.GetId());
	plugin->fName = manifest.GetName();
	plugin->fPath = inPath;
	plugin->fFolderKind = inKind;
	plugin->fLibraryPath = library;
	plugin->fManifest = std::make_unique<VQzPluginManifest>(manifest);
	plugin->fResources = OpenPluginResourceChain(bundle, GetPluginResourceDialect());
	// An empty chain stands in for missing resources, so the next line and GetLocalization have
	// one to work with.
	if (!plugin->fResources)
		plugin->fResources = VRefPtr<VResourceChain>(new VResourceChain(), false);
	plugin->fResourceFile = plugin->fResources->GetLastFile();
	LoadPluginLibrary(*plugin, library);
	plugin->fKind = 2;
	// Covers both a library the loader refused and one that lacks either entry name.
	if (!plugin->fEntry)
		plugin->Disable(kPluginFailureNoLibrary);
	else
		plugin->fCode = FindLibraryCodeRange(reinterpret_cast<const void*>(plugin->fEntry));
	// The group the users and groups grant the plug-in to.
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// Looked up once here by id and name; IsAccessGranted later compares the user with the stored
	// group.
	if (VSecurityManager* security = database ? database->GetSecurityManager() : nullptr)
		plugin->fAccessGroup = security->GetAccessGranterGroup(plugin->fId, &plugin->fName);
	AddPlugin(std::move(plugin));
	return true;
}

VQzPlugin* VQzPluginList::GetPlugin(int32_t inNumber) const
{
	return inNumber >= 1 && inNumber <= CountPlugins() ? fPlugins[size_t(inNumber) - 1].get() : nullptr;
}

VQzPlugin* VQzPluginList::FindPluginById(int32_t inId) const
{
	for (const auto& plugin : fPlugins)
		if (plugin->fId == inId)
			return plugin.get();
	return nullptr;
}

// Searches from the end, while FindPluginById takes the first match: with one id at numbers 4 and
// 9, this answers 9 and the other finds plug-in 4.
int32_t VQzPluginList::FindPluginNumberById(int32_t inId) const
{
	for (auto plugin = fPlugins.rbegin(); plugin != fPlugins.rend(); ++plugin)
		if ((*plugin)->fId == inId)
			return (*plugin)->fNumber;
	return 0;
}

VQzPlugin* VQzPluginList::FindPluginByName(const VString& inName) const
{
	for (const auto& plugin : fPlugins)
		if (plugin->fName.EqualToString(inName, false))
			return plugin.get();
	return nullptr;
}

// Points into fCommands, so it must not be kept while plug-ins are still being added.
const PluginCommandEntry* VQzPluginList::GetCommand(int32_t inNumber) const
{
	return inNumber >= 1 && inNumber <= CountPluginCommands() ? &fCommands[size_t(inNumber) - 1] : nullptr;
}

int32_t VQzPluginList::FindCommandByName(const VString& inName) const
{
	// A command added after the sort makes the sizes differ, and a stale index is not searched.
	if (!fReady || fNameIndex.size() != fCommands.size())
		return 0;
	// Must compare exactly as the sort in LoadPlugins does, or the binary search goes astray.
	const auto at = std::lower_bound(fNameIndex.begin(), fNameIndex.end(), inName, [this](int32_t inPosition, const VString& inValue) { return fCommands[size_t(inPosition)].fName.CompareToString(inValue, false) == CR_SMALLER; });
	// The search stops at the first name not smaller, so equality is tested apart. Position 4 is
	// command 5, which leaves 0 for "not found".
	return at != fNameIndex.end() && fCommands[size_t(*at)].fName.EqualToString(inName, false) ? *at + 1 : 0;
}

namespace {

// Three kinds used in the command table are passed to plug-ins as other kinds; the rest go through
// unchanged.
int32_t PassKind(int32_t inKind)
{
	switch (inKind) {
		case kQzKindTableReal: return kQzKindDouble;
		case kQzKindTableVariable: return kQzKindArray;
		case kQzKindTableBoolean: return kQzKindInteger;
		default: return inKind;
	}
}

} // namespace

int32_t VQzPluginList::GetPluginCommandParamCount(int32_t inNumber) const
{
	const PluginCommandEntry* command = GetCommand(inNumber);
	return command ? command->fParamCount : 0;
}

int32_t VQzPluginList::GetPluginIndexOfCommand(int32_t inNumber) const
{
	const PluginCommandEntry* command = GetCommand(inNumber);
	return command ? command->fPluginNumber : 0;
}

int32_t VQzPluginList::GetPluginCommandNumberInPlugin(int32_t inNumber) const
{
	const PluginCommandEntry* command = GetCommand(inNumber);
	return command ? command->fCommandNumber : 0;
}

int32_t VQzPluginList::GetPluginCommandParamKind(int32_t inNumber, int32_t inParameter) const
{
	const PluginCommandEntry* command = GetCommand(inNumber);
	// Parameters count from 1, and a number outside the command's list answers 0.
	return command && inParameter >= 1 && inParameter <= command->fParamCount ? PassKind(command->fParamKinds[inParameter - 1]) : 0;
}

int32_t VQzPluginList::GetPluginCommandResultKind(int32_t inNumber) const
{
	const PluginCommandEntry* command = GetCommand(inNumber);
	return command ? PassKind(command->fResultKind) : 0;
}

std::vector<const PluginCommandEntry*> VQzPluginList::CollectMenuCommands() const
{
	std::vector<const PluginCommandEntry*> commands;
	for (const PluginCommandEntry& command : fCommands) {
		const VQzPlugin* plugin = GetPlugin(command.fPluginNumber);
		// Plug-ins disabled during loading, or later by a fault, drop out the next time the menu
		// is filled.
		if (command.fMenu && command.fArea && plugin && plugin->fEnabled && plugin->fId != kOlePluginId)
			commands.push_back(&command);
	}
	return commands;
}

std::vector<VString> VQzPluginList::FillPluginMenu() const
{
	std::vector<VString> items;
	// Leaves out the first character of the command's name, so the name must have at least one.
	for (const PluginCommandEntry* command : CollectMenuCommands())
		items.emplace_back(command->fName.GetCPointer() + 1, command->fName.GetLength() - 1);
	SetPluginToolsItems(items);
	return items;
}

// --- Calls

bool VQzPluginList::IsAccessGranted(const VQzPlugin& inPlugin)
{
	// Group 0 means that no group restricts the plug-in.
	if (inPlugin.fAccessGroup == 0)
		return true;
	VQzTask* process = GetCurrentProcessContext();
	VRefPtr<VSecurityToken> token(process ? process->GetSecurityToken() : nullptr, false);
	// Without a process, a token or a VSecurityManager as its issuer, membership cannot be shown
	// and access is refused.
	auto* manager = token ? dynamic_cast<VSecurityManager*>(token->GetIssuer()) : nullptr;
	return manager && manager->IsMemberOfGroup(inPlugin.fAccessGroup, token->GetUserID());
}

int32_t VQzPluginList::CallPluginEntry(int32_t inSelector, int32_t inPluginNumber, void* inParameters)
{
	VQzPlugin* plugin = GetPlugin(inPluginNumber);
	if (!plugin || !plugin->fEntry)
		return -1;
	// Before its first call a plug-in takes no selector but init, apart from deinit, which the
	// test below lets through.
	bool allowed = inSelector == QZ_HOST_INIT || plugin->fCalledOnce;
	// Flag B comes from the version reported at init, so older plug-ins are not told of processes.
	if (allowed && (inSelector == QZ_HOST_PROCESS_START || inSelector == QZ_HOST_PROCESS_END))
		allowed = plugin->HasFlag(kPluginFlagB);
	// On a preemptive task other than the main one, only init and deinit go through.
	VTask* task = VTask::GetCurrent();
	if (allowed && task && task->GetTaskStyle() == eTaskStylePreemptive && !task->IsMain())
		allowed = false;
	// Init and deinit reach even a disabled plug-in, provided it has an entry.
	if ((!plugin->fEnabled || !allowed) && inSelector != QZ_HOST_INIT && inSelector != QZ_HOST_DEINIT)
		return -1;
	VDBLanguageContext* context = CurrentLanguageContext();
	VQzPluginContext running(plugin->fNumber, context);
	plugin->fCalledOnce = true;
	PluginEntryRecord record = {};
	// The plug-in gets the address of this copy, so writing to it does not change the caller's
	// number.
	int32_t processNumber = inParameters ? *static_cast<int32_t*>(inParameters) : 0;
	void* parameters = nullptr;
	// Only init passes the record. It gives the plug-in the host's callback entries, and the
	// plug-in leaves its own version in it.
	if (inSelector == QZ_HOST_INIT) {
		record.hostVersion = QZ_HOST_VERSION;
		record.size = int32_t(sizeof record);
		record.blockVersion = QZ_ENTRY_BLOCK_VERSION;
		record.classicEntry = &PluginCallbackClassic;
		record.unicodeEntry = &PluginCallbackUnicode;
		record.pluginNumber = plugin->fNumber;
		parameters = &record;
	} else if (inSelector == QZ_HOST_PROCESS_START || inSelector == QZ_HOST_PROCESS_END) {
		parameters = &processNumber;
	}
	// Preset so that an entry which writes nothing counts as having given no answer.
	int32_t result = -1;
	if (!EnterPlugin(*plugin, inSelector, parameters, &result))
		return -1;
	// Read only after the call has come back whole; a fault has already returned above.
	if (inSelector == QZ_HOST_INIT)
		plugin->SetCapabilities(record.pluginVersion);
	return result;
}

int32_t VQzPluginList::BroadcastToPlugins(int32_t inSelector, int32_t inPluginNumber, void* inParameters)
{
	// Number 0 addresses all plug-ins; any other number, just that one.
	if (inPluginNumber != 0)
		return CallPluginEntry(inSelector, inPluginNumber, inParameters);
	int32_t last = -1;
	const int32_t count = CountPlugins();
	for (int32_t i = 1; i <= count; ++i) {
		// Deinit runs backwards: of 3 plug-ins, number 3 is told first and number 1 last.
		const int32_t number = inSelector == QZ_HOST_DEINIT ? count + 1 - i : i;
		const int32_t result = CallPluginEntry(inSelector, number, inParameters);
		// -1 stands for no answer, so it does not overwrite what an earlier plug-in returned.
		if (result != -1)
			last = result;
	}
	return last;
}

bool VQzPluginList::CallPluginCommand(calcblock* inFrame, int32_t inPluginNumber, int32_t inCommandNumber, void** ioParameters, bool inQuiet)
{
	VQzPlugin* plugin = GetPlugin(inPluginNumber);
	if (!plugin)
		return false;
	// inQuiet silences only this refusal. The report after a fault, further down, is made in
	// either case.
	if (!plugin->fEnabled || !plugin->fEntry || !IsAccessGranted(*plugin)) {
		if (!inQuiet)
			ReportPluginUnavailable(inFrame, *plugin);
		return false;
	}
	VDBLanguageContext* context = inFrame ? inFrame->GetLanguageContext() : CurrentLanguageContext();
	VQzPluginContext running(plugin->fNumber, context);
	int32_t result = -1;
	// The plug-in's result is not handed on; true says only that its code came back without a
	// fault.
	if (EnterPlugin(*plugin, inCommandNumber, ioParameters, &result))
		return true;
	ReportPluginUnavailable(inFrame, *plugin);
	return false;
}

bool VQzPluginList::CallPluginCommandByNumber(calcblock* inFrame, int32_t inGlobalNumber, void** ioParameters, bool inQuiet)
{
	const PluginCommandEntry* command = GetCommand(inGlobalNumber);
	// The list-wide number is split into the plug-in and the command's number within it. An
	// unknown number answers false without a report.
	return command && CallPluginCommand(inFrame, GetPluginIndexOfCommand(inGlobalNumber), GetPluginCommandNumberInPlugin(inGlobalNumber), ioParameters, inQuiet);
}

bool VQzPluginList::CallPluginFunction(int32_t inPluginNumber, VDBLanguageContext* inContext, const void* inFunction, QzPluginEntryProc inThunk, void* ioParameters)
{
	VQzPlugin* plugin = GetPlugin(inPluginNumber);
	// Only a function of the plug-in's own code is called.
	if (!plugin || !plugin->fEnabled || !inFunction || (plugin->fCode.fEnd != 0 && !plugin->fCode.Contains(reinterpret_cast<uintptr_t>(inFunction))))
		return false;
	VQzPluginContext running(plugin->fNumber, inContext ? inContext : CurrentLanguageContext());
	int32_t result = -1;
	// Enters inThunk in place of the plug-in's entry, with selector 0 and under the same guard, so
	// a fault here disables the plug-in as well.
	return EnterPluginCode(*plugin, inThunk, 0, ioParameters, &result);
}

// Plug-ins are told first, while their entries can still be called. The list itself stays, and the
// libraries close when it is destroyed.
void VQzPluginList::UnloadPlugins()
{
	(void)BroadcastToPlugins(QZ_HOST_DEINIT, 0, nullptr);
	SetPluginToolsItems({});
	ResetSharedPluginHandle();
}
