// The application's resources for plug-ins: a resource by type and number (313), the numbers
// of a type as 32-bit values (324), adding one from a handle (310) and removing one (311).
// Container 0 is the head of the resource chain, which is searched toward the containers opened before it;
// another number designates that container alone. -4: no container, -5: no such resource.
// The count of a container's resources of a type and of its types (317, 320), the structure
// file's name and path (115). And the list of a plug-in's own resource files (667).

#include "plugins/entry/InlineString.h"
#include "plugins/host/PluginResourceFiles.h"
#include "plugins/host/VApplicationPlugins.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "resources/CPseudoResManager.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace ulmo;

namespace {

constexpr int16_t kNoContainer = -4;
constexpr int16_t kNoResource = -5;

CPseudoResManager* GetHostResourceManager()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	CPseudoResContainer* container = database ? database->GetResourceContainer() : nullptr;
	return container ? container->GetManager() : nullptr;
}

// The container C+0 names; the chain's head for 0.
CPseudoResContainer* BlockContainer(const ClassicParamBlock& inBlock)
{
	if (inBlock.tableNumber != 0)
		return GetResourceContainer(inBlock.tableNumber);
	CPseudoResManager* manager = GetHostResourceManager();
	return manager ? manager->GetCurrentContainer() : nullptr;
}

void GetResourceForPlugin(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.handle = nullptr;
	const auto type = ResType(uint32_t(block.long1));
	int16_t error = 0;
	MemHandle handle = nullptr;
	if (block.tableNumber == 0) {
		CPseudoResManager* manager = GetHostResourceManager();
		if (!manager) {
			block.error = kNoContainer;
			return;
		}
		handle = manager->GetPseudoResource(type, block.long2, &error);
	} else if (CPseudoResContainer* container = BlockContainer(block)) {
		handle = container->GetResource(type, block.long2, &error);
	} else {
		block.error = kNoContainer;
		return;
	}
	block.handle = handle;
	block.error = handle ? 0 : kNoResource;
}

void GetResourceNumbers(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.handle = nullptr;
	CPseudoResContainer* container = BlockContainer(block);
	if (!container) {
		block.error = kNoContainer;
		return;
	}
	std::vector<sLONG> numbers;
	(void)container->GetResourceIDList(ResType(uint32_t(block.long1)), numbers);
	std::sort(numbers.begin(), numbers.end());
	block.error = 0;
	MemHandle handle = numbers.size() <= size_t(INT32_MAX) / sizeof(int32_t) ? NewMemHandle(int32_t(numbers.size() * sizeof(int32_t))) : nullptr;
	if (!handle)
		return;
	for (size_t i = 0; i < numbers.size(); ++i) {
		const auto number = int32_t(numbers[i]);
		std::memcpy(*handle + i * sizeof(int32_t), &number, sizeof number);
	}
	block.handle = handle;
}

void AddResourceToContainer(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	CPseudoResContainer* container = BlockContainer(block);
	auto handle = static_cast<MemHandle>(block.handle);
	if (!container || !handle) {
		block.error = kNoContainer;
		return;
	}
	const auto type = ResType(uint32_t(block.long1));
	if (block.byte1 != 0) {
		int16_t error = 0;
		block.long2 = container->GetUniqueID(type, &error);
		if (error != 0) {
			block.error = error;
			return;
		}
	}
	block.error = container->AddResourceData(*handle, GetMemHandleSize(handle), type, block.long2, nullptr, nullptr, true);
	const VString name = GetUniText(unicode.uniText1);
	if (block.error == 0 && !name.IsEmpty())
		block.error = container->SetResourceName(type, block.long2, name);
}

void RemoveResourceFromContainer(PluginCall& ioCall)
{
	UnicodeParamBlock& unicode = ioCall.Unicode();
	ClassicParamBlock& block = unicode.classic;
	CPseudoResManager* manager = GetHostResourceManager();
	if (!manager) {
		block.error = kNoResource;
		return;
	}
	auto type = ResType(uint32_t(block.long1));
	sLONG number = block.long2;
	if (auto handle = static_cast<MemHandle>(block.handle)) {
		if (!manager->GetResourceInfo(handle, &number, &type)) {
			block.error = kNoResource;
			return;
		}
	} else if (number == 0) {
		number = manager->GetResourceIDByName(type, GetUniText(unicode.uniText1));
	}
	block.error = manager->RemoveResource(type, number) == 0 ? 0 : kNoResource;
}

// 317: the number of container C+0's resources of type `long1` into `long3`.
void CountResourcesOfType(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	CPseudoResContainer* container = BlockContainer(block);
	block.long3 = container ? container->CountResources(ResType(uint32_t(block.long1))) : 0;
	block.error = container ? 0 : kNoContainer;
}

// 320: the number of container C+0's resource types into `long3`.
void CountResourceTypes(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	CPseudoResContainer* container = BlockContainer(block);
	block.long3 = container ? container->CountTypes() : 0;
	block.error = container ? 0 : kNoContainer;
}

// 115: through the Unicode entry the structure file's full path into uniString. Through the
// classic one `long1` 0 and the file's name into `text`; with `long2` 'PATH' the text "a" and
// the folder's path, zero-terminated UTF-8, into the buffer at `textHandle` of `long4` bytes,
// its length into `long4`. Empty without a structure file.
void GetStructureFileName(PluginCall& ioCall)
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	const std::string path = database ? database->GetStructureFilePath().ToUTF8() : std::string();
	if (!ioCall.fFromClassic) {
		VString text;
		text.FromUTF8(path);
		if (!FillInlineString(ioCall.Unicode().uniString, text))
			ioCall.Unicode().classic.error = -108;
		return;
	}
	ClassicParamBlock& block = ioCall.Classic();
	block.long1 = 0;
	block.text[0] = 0;
	if (block.long2 == int32_t(0x50415448)) { // 'PATH'
		block.text[0] = 1;
		block.text[1] = 'a';
		const std::string folder = path.empty() ? std::string() : std::filesystem::path(path).parent_path().string();
		auto* buffer = static_cast<char*>(block.textHandle);
		if (!buffer || block.long4 < 1)
			return;
		const size_t length = std::min(folder.size(), size_t(block.long4 - 1));
		std::memcpy(buffer, folder.data(), length);
		buffer[length] = 0;
		block.long4 = int32_t(length);
		return;
	}
	if (!path.empty()) {
		VString name;
		name.FromUTF8(std::filesystem::path(path).filename().string());
		CopyStringToPascal(name, block.text, 256);
	}
}

// 667: a block of retained string records (the last file found first), one a resource file of
// plug-in `long1`, into `pointer1`; their count into `long2`, the block's size into `long3`.
// The plug-in frees each record (614) and the block (666). -1, all 0, when the plug-in is
// unknown or has no file.
void ListPluginResourceFiles(PluginCall& ioCall)
{
	UnicodeParamBlock& block = ioCall.Unicode();
	block.classic.error = -1;
	block.classic.long2 = 0;
	block.classic.long3 = 0;
	block.pointer1 = nullptr;
	const VQzPluginList* list = GetApplicationPluginList();
	const VQzPlugin* plugin = list ? list->GetPlugin(block.classic.long1) : nullptr;
	if (!plugin || plugin->fBuiltIn)
		return; // the built-ins' resources are the application's
	const std::vector<std::filesystem::path> files = CollectPluginResourceFiles(plugin->fPath, GetPluginResourceDialect());
	if (files.empty())
		return;
	auto* records = static_cast<QzInlineString*>(std::calloc(files.size(), sizeof(QzInlineString)));
	if (!records) {
		block.classic.error = -108;
		return;
	}
	for (size_t i = 0; i < files.size(); ++i) {
		VString path;
		path.FromUTF8(files[files.size() - 1 - i].string());
		if (!FillInlineString(records[i], path)) {
			for (size_t k = 0; k < i; ++k)
				ReleaseInlineString(records[k]);
			std::free(records);
			block.classic.error = -108;
			return;
		}
	}
	block.classic.long2 = int32_t(files.size());
	block.classic.long3 = int32_t(files.size() * sizeof(QzInlineString));
	block.pointer1 = records;
	block.classic.error = 0;
}

constexpr SelectorHandlerRow kResourceSelectors[] = {
	{ 115, &GetStructureFileName },
	{ 310, &AddResourceToContainer },
	{ 311, &RemoveResourceFromContainer },
	{ 313, &GetResourceForPlugin },
	{ 317, &CountResourcesOfType },
	{ 320, &CountResourceTypes },
	{ 324, &GetResourceNumbers },
	{ 667, &ListPluginResourceFiles },
};

const StSelectorFamily sResourceFamily(kResourceSelectors);

} // namespace
