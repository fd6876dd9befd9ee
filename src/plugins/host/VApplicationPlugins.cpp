#include "plugins/host/VApplicationPlugins.h"

#include "plugins/entry/InlineString.h"

#include "resources/VResourceChain.h"
#include "database/application/ApplicationPlugins.h"
#include "database/application/VQzDatabase.h"
#include "language/interpreter/calcblock.h"
#include "runtime/tasks/ProcessNotices.h"

#include "platform/base/VProcess.h"

#include <array>
#include <filesystem>
#include <mutex>

using namespace ulmo;

namespace {

// One argument in the form its kind gives the plug-in: the address the plug-in receives, and
// the text record or Mac text the host lends it for a text.
struct DeclaredPlace {
	QzInlineString fString{};
	QzMacText fMacText{};
	bool fIsString = false;
	bool fIsMacText = false;
};

bool IsTextKind(int32_t inKind)
{
	return inKind == kQzKindString || inKind == kQzKindText || inKind == kQzKindConvertedText;
}

void* PrepareDeclaredPlace(QzPluginPlace& ioPlace, int32_t inKind, bool inUnicode, DeclaredPlace& outPlace)
{
	switch (inKind) {
		case kQzKindInteger: return &ioPlace.fInteger;
		case kQzKindLong:
		case kQzKindTime: return &ioPlace.fLong;
		case kQzKindExtended:
		case kQzKindReal: return &ioPlace.fExtended;
		case kQzKindLong8: return &ioPlace.fLong8;
		case kQzKindDouble: return &ioPlace.fReal;
		case kQzKindDate: return &ioPlace.fDay;
		default: break;
	}
	if (!IsTextKind(inKind))
		return nullptr;
	if (inUnicode) {
		outPlace.fIsString = true;
		if (!FillInlineString(outPlace.fString, ioPlace.fUnicode, ioPlace.fUnicode ? ioPlace.fUnicodeLength : 0))
			ClearInlineString(outPlace.fString);
		return &outPlace.fString;
	}
	if (inKind == kQzKindString)
		return ioPlace.fPascal;
	outPlace.fIsMacText = true;
	outPlace.fMacText.handle = const_cast<char**>(&ioPlace.fBytes);
	outPlace.fMacText.length = ioPlace.fTextLength;
	return &outPlace.fMacText;
}

// The text the plug-in left goes back to the host's place; the host's reference is given back.
void FinishDeclaredPlace(QzPluginPlace& ioPlace, DeclaredPlace& ioPlace2, const QzPluginHostCalls* inHostCalls)
{
	if (!ioPlace2.fIsString)
		return;
	if (inHostCalls && inHostCalls->fSetText)
		inHostCalls->fSetText(&ioPlace, ioPlace2.fString.characters, ioPlace2.fString.characters ? ioPlace2.fString.length : 0);
	ReleaseInlineString(ioPlace2.fString);
}

struct LoadedApplication {
	VQzDatabase* fDatabase = nullptr;
	std::unique_ptr<VQzPluginList> fList;
	std::unique_ptr<VQzPluginListHost> fHost;
	IPluginHost* fPreviousHost = nullptr;
};

std::mutex& LoadedMutex()
{
	static std::mutex sMutex;
	return sMutex;
}

LoadedApplication& Loaded()
{
	static LoadedApplication sLoaded;
	return sLoaded;
}

class VApplicationPlugins : public IApplicationPlugins {
public:
	bool LoadPlugins(VQzDatabase& inDatabase, VString& outReason) override
	{
		VString executable;
		VProcess::GetExecutableFolderPath(executable);
		VQzPluginList::Folders folders;
		folders.fExecutable = executable.ToUTF8();
		const std::string structure = inDatabase.GetStructureFilePath().ToUTF8();
		if (!structure.empty())
			folders.fStructure = std::filesystem::path(structure).parent_path().string();
		auto list = std::make_unique<VQzPluginList>();
		if (!list->LoadPlugins(folders)) {
			outReason = list->GetLoadError().fText;
			return false;
		}
		(void)list->BroadcastToPlugins(QZ_HOST_INIT, 0, nullptr);
		std::lock_guard lock(LoadedMutex());
		LoadedApplication& loaded = Loaded();
		Release(loaded);
		loaded.fDatabase = &inDatabase;
		loaded.fList = std::move(list);
		loaded.fHost = std::make_unique<VQzPluginListHost>(*loaded.fList);
		loaded.fPreviousHost = PluginHostSlot().Install(loaded.fHost.get());
		return true;
	}

	void UnloadPlugins(VQzDatabase& inDatabase) override
	{
		std::lock_guard lock(LoadedMutex());
		LoadedApplication& loaded = Loaded();
		if (loaded.fDatabase == &inDatabase)
			Release(loaded);
	}

	int32_t CountPlugins(const VQzDatabase& inDatabase) override
	{
		std::lock_guard lock(LoadedMutex());
		const LoadedApplication& loaded = Loaded();
		return loaded.fDatabase == &inDatabase && loaded.fList ? loaded.fList->CountPlugins() : -1;
	}

private:
	static void Release(LoadedApplication& ioLoaded)
	{
		if (!ioLoaded.fList)
			return;
		ioLoaded.fList->UnloadPlugins();
		(void)PluginHostSlot().Install(ioLoaded.fPreviousHost);
		ioLoaded.fHost.reset();
		ioLoaded.fList.reset();
		ioLoaded.fDatabase = nullptr;
	}
};

VApplicationPlugins sApplicationPlugins;
const StServiceInstaller<IApplicationPlugins> sApplicationPluginsInstalled(ApplicationPluginsSlot(), &sApplicationPlugins);

// Each language process's start and end reach the open application's plug-ins.
class VProcessPluginNotices : public IProcessPluginHost {
public:
	void ProcessStarted(sLONG inNumber) override { Broadcast(QZ_HOST_PROCESS_START, inNumber); }
	void ProcessEnded(sLONG inNumber) override { Broadcast(QZ_HOST_PROCESS_END, inNumber); }
	// What the host keeps for a plug-in is freed when the plug-in's outermost call returns:
	// nothing is left to free here.
	void CollectGarbage(VQzTask*) override {}

private:
	static void Broadcast(int32_t inSelector, int32_t inNumber)
	{
		if (VQzPluginList* list = GetApplicationPluginList())
			(void)list->BroadcastToPlugins(inSelector, 0, &inNumber);
	}
};

VProcessPluginNotices sProcessNotices;
const StServiceInstaller<IProcessPluginHost> sProcessNoticesInstalled(ProcessPluginHostSlot(), &sProcessNotices);

} // namespace

VQzPluginList* GetApplicationPluginList()
{
	std::lock_guard lock(LoadedMutex());
	return Loaded().fList.get();
}

int32_t VQzPluginListHost::CountPluginCommands()
{
	return fList.CountPluginCommands();
}

int32_t VQzPluginListHost::FindPluginCommandByName(const VString& inName)
{
	return fList.FindCommandByName(inName);
}

int32_t VQzPluginListHost::GetFirstCommandOfPlugin(int32_t inPluginId)
{
	const VQzPlugin* plugin = fList.FindPluginById(inPluginId);
	return plugin ? plugin->fFirstCommand + 1 : 0;
}

bool VQzPluginListHost::GetPluginName(int32_t inPluginId, VString& outName)
{
	const VQzPlugin* plugin = fList.FindPluginById(inPluginId);
	outName = plugin ? plugin->fName : VString();
	return plugin != nullptr;
}

VQzPluginListHost::VQzPluginListHost(VQzPluginList& inList)
	: fList(inList)
{
	for (int32_t n = 1; n <= fList.CountPluginCommands(); ++n) {
		const VQzPlugin* plugin = fList.GetPlugin(fList.GetPluginIndexOfCommand(n));
		PluginCommandDeclaration declaration;
		declaration.fPluginNumber = plugin ? plugin->fId : 0;
		declaration.fIndex = fList.GetPluginCommandNumberInPlugin(n);
		declaration.fUnicode = plugin && plugin->fUnicode;
		declaration.fResultKind = fList.GetPluginCommandResultKind(n);
		for (int32_t k = 1; k <= fList.GetPluginCommandParamCount(n); ++k)
			declaration.fParamKinds.push_back(fList.GetPluginCommandParamKind(n, k));
		fDeclarations.push_back(std::move(declaration));
	}
}

bool VQzPluginListHost::GetPluginCommand(int32_t inCommand, VString& outName, PluginCommandDeclaration& outDeclaration)
{
	const PluginCommandEntry* command = fList.GetCommand(inCommand);
	if (!command || size_t(inCommand) > fDeclarations.size() || fDeclarations[size_t(inCommand) - 1].fPluginNumber == 0) {
		outName.Clear();
		return false;
	}
	outName = command->fName;
	outDeclaration = fDeclarations[size_t(inCommand) - 1];
	return true;
}

bool VQzPluginListHost::GetPluginOfCommand(int32_t inCommand, PluginOfCommand& outPlugin)
{
	const VQzPlugin* plugin = fList.GetPlugin(fList.GetPluginIndexOfCommand(inCommand));
	if (!plugin)
		return false;
	outPlugin.fPluginNumber = plugin->fNumber;
	outPlugin.fResourceFile = plugin->fResourceFile;
	outPlugin.fWindowResourceId = plugin->fId;
	outPlugin.fResources = plugin->fResources.Get();
	return true;
}

void VQzPluginListHost::CallPluginCommandEntry(int32_t inCommand, QzPluginPlace** ioArguments, int32_t inCount, QzPluginPlace* ioResult, const QzPluginHostCalls* inHostCalls)
{
	if (inCommand < 1 || size_t(inCommand) > fDeclarations.size())
		return;
	const PluginCommandDeclaration& declaration = fDeclarations[size_t(inCommand) - 1];
	if (declaration.fPluginNumber == 0 || inCount != int32_t(declaration.fParamKinds.size()))
		return;
	std::array<DeclaredPlace, kMaxPluginParameters + 1> places;
	std::array<void*, kMaxPluginParameters + 1> parameters{};
	if (inCount > kMaxPluginParameters)
		return;
	for (int32_t i = 0; i < inCount; ++i)
		parameters[size_t(i)] = PrepareDeclaredPlace(*ioArguments[i], declaration.fParamKinds[size_t(i)], declaration.fUnicode, places[size_t(i)]);
	if (declaration.fResultKind != 0 && ioResult)
		parameters[size_t(inCount)] = PrepareDeclaredPlace(*ioResult, declaration.fResultKind, declaration.fUnicode, places[size_t(inCount)]);
	(void)fList.CallPluginCommandByNumber(GetCurrentFrame(), inCommand, parameters.data(), false);
	for (int32_t i = 0; i < inCount; ++i)
		FinishDeclaredPlace(*ioArguments[i], places[size_t(i)], inHostCalls);
	if (declaration.fResultKind != 0 && ioResult)
		FinishDeclaredPlace(*ioResult, places[size_t(inCount)], inHostCalls);
}
