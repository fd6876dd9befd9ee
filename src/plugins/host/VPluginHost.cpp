/*
 * Loads plug-in libraries, checks the command tables they answer with and calls their commands by
 * a number that runs across all plug-ins. The counting and lookup methods take the lock and first
 * let LoadForHostDatabase bring the set up to date, until a LoadFolders call fixes the set. A
 * library joins the plug-in and command vectors only after its whole table has passed TakeTable. A
 * reload closes all libraries and numbers the commands afresh, so earlier numbers and table
 * pointers do not carry over.
 */
#include "plugins/host/VPluginHost.h"

#include "database/application/VQzDatabase.h"

#include "platform/base/VProcess.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <system_error>

using namespace ulmo;

namespace {

// Counts the commands of all loaded plug-ins together, not those of one.
constexpr int32_t kMaxPluginCommands = 4096;
constexpr int32_t kMaxPluginParameters = 32;
// Measured with strlen, so in bytes: a name of 31 passes and one of 32 is refused, and characters
// of several bytes use it up sooner.
constexpr size_t kMaxCommandNameBytes = 31;
constexpr char kPluginsFolderName[] = "Plugins";

// A stored kind as the language passes it: 20 as 14, 22 as 1; 0 for a kind the host cannot pass.
int32_t PassedKind(int32_t inKind)
{
	switch (inKind) {
		case 20: return kQzPluginReal;
		case 22: return kQzPluginInteger;
		case kQzPluginInteger:
		case kQzPluginLong:
		case kQzPluginExtended:
		case kQzPluginString:
		case kQzPluginText:
		case kQzPluginDate:
		case kQzPluginLong8:
		case kQzPluginExtendedReal:
		case kQzPluginReal:
		case kQzPluginTime: return inKind;
		default: return 0;
	}
}

bool IsCommandDeclared(const QzPluginCommand& inCommand)
{
	if (!inCommand.fName)
		return false;
	const size_t length = std::strlen(inCommand.fName);
	if (length == 0 || length > kMaxCommandNameBytes)
		return false;
	// A result kind of 0 is accepted and means no result, while the same 0 among the parameter
	// kinds is refused below.
	if (inCommand.fResultKind != 0 && PassedKind(inCommand.fResultKind) == 0)
		return false;
	if (inCommand.fParamCount < 0 || inCommand.fParamCount > kMaxPluginParameters || (inCommand.fParamCount > 0 && !inCommand.fParamKinds))
		return false;
	// With no parameters the range is empty and the answer is true, even when fParamKinds is null.
	return std::all_of(inCommand.fParamKinds, inCommand.fParamKinds + inCommand.fParamCount, [](int32_t inKind) { return PassedKind(inKind) != 0; });
}

// The shared libraries of a folder, by name.
std::vector<std::string> ListLibraries(const std::string& inFolder)
{
	std::vector<std::string> paths;
	// With an error code given, a missing folder yields an empty list and not an exception.
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(inFolder, error))
		if (entry.is_regular_file(error) && entry.path().extension() == ".so")
			paths.push_back(entry.path().string());
	// Directory order is unspecified; sorting keeps the command numbers the same from one load to
	// the next.
	std::sort(paths.begin(), paths.end());
	return paths;
}

} // namespace

VPluginHost::~VPluginHost()
{
	CloseAll();
}

// The tables were handed out by the libraries, so the records pointing at them are dropped
// together with the handles.
void VPluginHost::CloseAll()
{
	for (Plugin& plugin : fPlugins)
		dlclose(plugin.fLibrary);
	fPlugins.clear();
	fCommands.clear();
}

int32_t VPluginHost::LoadFolders(const std::vector<std::string>& inFolders)
{
	std::lock_guard lock(fMutex);
	// From here on LoadForHostDatabase returns at once, so opening another database no longer
	// replaces these plug-ins.
	fExplicit = true;
	CloseAll();
	for (const std::string& folder : inFolders)
		for (const std::string& path : ListLibraries(folder))
			(void)LoadLibrary(path);
	return int32_t(fPlugins.size());
}

// Expects the caller to hold fMutex.
void VPluginHost::LoadForHostDatabase()
{
	if (fExplicit)
		return;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const VString structure = database ? database->GetStructureFilePath() : VString();
	// fLoaded tells "never loaded" from "loaded without a database", since the structure path is
	// empty in both cases.
	if (fLoaded && structure == fLoadedFor)
		return;
	// Noted before any library opens: a plug-in that queries the host while being loaded gets past
	// the recursive mutex on the same thread, and must not start a second load.
	fLoaded = true;
	fLoadedFor = structure;
	CloseAll();
	std::vector<std::string> folders;
	// A structure file /data/app/main.x gives /data/app/Plugins. Without a database only the
	// program's folder is read.
	if (!structure.IsEmpty())
		folders.push_back((std::filesystem::path(structure.ToUTF8()).parent_path() / kPluginsFolderName).string());
	VString program;
	VProcess::GetExecutableFolderPath(program);
	folders.push_back((std::filesystem::path(program.ToUTF8()) / kPluginsFolderName).string());
	for (const std::string& folder : folders)
		for (const std::string& path : ListLibraries(folder))
			(void)LoadLibrary(path);
}

bool VPluginHost::LoadLibrary(const std::string& inPath)
{
	// RTLD_NOW makes an unresolved symbol fail here and not in the middle of a command; RTLD_LOCAL
	// keeps one plug-in's symbols from serving another's.
	void* library = dlopen(inPath.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!library)
		return false;
	auto describe = reinterpret_cast<QzPluginDescribeProc>(dlsym(library, QZ_PLUGIN_ENTRY_NAME));
	// A library without the entry point gives a null table, which TakeTable refuses, so the handle
	// is closed again.
	const QzPluginTable* table = describe ? describe() : nullptr;
	if (!TakeTable(library, table)) {
		dlclose(library);
		return false;
	}
	// TakeTable has just appended this plug-in, so back() is the right one. Plugins/Sales.so is
	// named "Sales".
	fPlugins.back().fName.FromUTF8(std::filesystem::path(inPath).stem().string());
	return true;
}

// All checks come before the first push_back, so a refused table leaves both vectors as they were.
bool VPluginHost::TakeTable(void* inLibrary, const QzPluginTable* inTable)
{
	if (!inTable || inTable->fVersion != QZ_PLUGIN_INTERFACE_VERSION || !inTable->fCall || !inTable->fCommands)
		return false;
	// Added in 64 bits so that a huge count cannot wrap around: with 4090 commands loaded, 6 more
	// fit and 7 do not.
	if (inTable->fCommandCount < 1 || int64_t(fCommands.size()) + inTable->fCommandCount > kMaxPluginCommands)
		return false;
	if (FindPlugin(inTable->fPluginNumber) || inTable->fPluginNumber < 1 || inTable->fPluginNumber > INT16_MAX)
		return false;
	if (!std::all_of(inTable->fCommands, inTable->fCommands + inTable->fCommandCount, IsCommandDeclared))
		return false;
	const size_t index = fPlugins.size();
	// Command numbers start at 1: with 10 commands already loaded, this plug-in's first is 11.
	fPlugins.push_back(Plugin{ inLibrary, inTable, int32_t(fCommands.size()) + 1, VString() });
	for (int32_t i = 0; i < inTable->fCommandCount; ++i) {
		const QzPluginCommand& declared = inTable->fCommands[i];
		Command command;
		command.fName.FromCString(declared.fName);
		// An index, because a pointer into fPlugins would dangle when the vector grows.
		command.fPlugin = index;
		command.fDeclaration.fPluginNumber = inTable->fPluginNumber;
		command.fDeclaration.fIndex = i + 1;
		command.fDeclaration.fUnicode = inTable->fUnicode != 0;
		command.fDeclaration.fResultKind = PassedKind(declared.fResultKind);
		for (int32_t p = 0; p < declared.fParamCount; ++p)
			command.fDeclaration.fParamKinds.push_back(PassedKind(declared.fParamKinds[p]));
		fCommands.push_back(std::move(command));
	}
	return true;
}

int32_t VPluginHost::CountPluginCommands()
{
	std::lock_guard lock(fMutex);
	LoadForHostDatabase();
	return int32_t(fCommands.size());
}

int32_t VPluginHost::FindPluginCommandByName(const VString& inName)
{
	std::lock_guard lock(fMutex);
	LoadForHostDatabase();
	// When two plug-ins declare the same name, the one loaded first answers.
	for (size_t i = 0; i < fCommands.size(); ++i)
		if (fCommands[i].fName.EqualToString(inName, false))
			return int32_t(i) + 1;
	return 0;
}

// The pointer holds only until fPlugins changes, so callers use it while they have the lock.
const VPluginHost::Plugin* VPluginHost::FindPlugin(int32_t inPluginNumber) const
{
	for (const Plugin& plugin : fPlugins)
		if (plugin.fTable->fPluginNumber == inPluginNumber)
			return &plugin;
	return nullptr;
}

int32_t VPluginHost::GetFirstCommandOfPlugin(int32_t inPluginNumber)
{
	std::lock_guard lock(fMutex);
	LoadForHostDatabase();
	const Plugin* plugin = FindPlugin(inPluginNumber);
	return plugin ? plugin->fFirstCommand : 0;
}

bool VPluginHost::GetPluginName(int32_t inPluginNumber, VString& outName)
{
	std::lock_guard lock(fMutex);
	LoadForHostDatabase();
	const Plugin* plugin = FindPlugin(inPluginNumber);
	outName = plugin ? plugin->fName : VString();
	return plugin != nullptr;
}

bool VPluginHost::GetPluginCommand(int32_t inCommand, VString& outName, PluginCommandDeclaration& outDeclaration)
{
	std::lock_guard lock(fMutex);
	LoadForHostDatabase();
	// A number out of range clears the name but leaves outDeclaration untouched.
	if (inCommand < 1 || inCommand > int32_t(fCommands.size())) {
		outName.Clear();
		return false;
	}
	outName = fCommands[size_t(inCommand) - 1].fName;
	outDeclaration = fCommands[size_t(inCommand) - 1].fDeclaration;
	return true;
}

void VPluginHost::CallPluginCommandEntry(int32_t inCommand, QzPluginPlace** ioArguments, int32_t inCount, QzPluginPlace* ioResult, const QzPluginHostCalls* inHostCalls)
{
	const QzPluginTable* table = nullptr;
	int32_t index = 0;
	{
		std::lock_guard lock(fMutex);
		// Does not reload, so the number is read against the list as it stands. A bad number or a
		// wrong argument count returns without touching ioResult.
		if (inCommand < 1 || inCommand > int32_t(fCommands.size()))
			return;
		const Command& command = fCommands[size_t(inCommand) - 1];
		if (inCount != int32_t(command.fDeclaration.fParamKinds.size()))
			return;
		table = fPlugins[command.fPlugin].fTable;
		index = command.fDeclaration.fIndex;
	}
	// Called with the lock released, so other threads can query the host while the command runs.
	table->fCall(index, ioArguments, inCount, ioResult, inHostCalls);
}

VPluginHost& GetPluginHost()
{
	// Built once, on the first call, and never deleted, so no destructor closes the libraries at
	// exit.
	static VPluginHost* sHost = [] {
		auto* host = new VPluginHost; // lives as long as the code of its plug-ins may run
		PluginHostSlot().Install(host);
		return host;
	}();
	return *sHost;
}

namespace {

// Forces that first call during start-up; otherwise the slot would stay empty until some code
// happened to ask for the host.
[[maybe_unused]] const bool sPluginHostInstalled = (GetPluginHost(), true);

} // namespace
