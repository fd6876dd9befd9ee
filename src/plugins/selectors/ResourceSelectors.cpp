// The application's resources for plug-ins: a resource by type and number (313), the numbers
// of a type (324), adding one from a handle (310) and removing one (311). Container 0 is the
// head of the resource chain, which is searched toward the containers opened before it;
// another number designates that container alone. -4: no container, -5: no such resource.

#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "resources/CPseudoResManager.h"
#include "runtime/memory/MemHandles.h"

#include <algorithm>
#include <cstring>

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
CPseudoResContainer* BlockContainer(const QzClassicBlock& inBlock)
{
	if (inBlock.tableNumber != 0)
		return GetResourceContainer(inBlock.tableNumber);
	CPseudoResManager* manager = GetHostResourceManager();
	return manager ? manager->GetCurrentContainer() : nullptr;
}

void GetResourceForPlugin(PluginCall& ioCall)
{
	QzClassicBlock& block = ioCall.Classic();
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
	QzClassicBlock& block = ioCall.Unicode().classic;
	block.handle = nullptr;
	CPseudoResContainer* container = BlockContainer(block);
	if (!container) {
		block.error = kNoContainer;
		return;
	}
	std::vector<sLONG> numbers;
	block.error = container->GetResourceIDList(ResType(uint32_t(block.long1)), numbers);
	std::erase_if(numbers, [](sLONG inNumber) { return inNumber < INT16_MIN || inNumber > INT16_MAX; });
	std::sort(numbers.begin(), numbers.end());
	MemHandle handle = NewMemHandle(int32_t(numbers.size() * sizeof(int16_t)));
	if (!handle) {
		block.error = -108;
		return;
	}
	for (size_t i = 0; i < numbers.size(); ++i) {
		const auto number = int16_t(numbers[i]);
		std::memcpy(*handle + i * sizeof(int16_t), &number, sizeof number);
	}
	block.handle = handle;
}

void AddResourceToContainer(PluginCall& ioCall)
{
	QzUnicodeBlock& unicode = ioCall.Unicode();
	QzClassicBlock& block = unicode.classic;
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
	QzUnicodeBlock& unicode = ioCall.Unicode();
	QzClassicBlock& block = unicode.classic;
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

constexpr SelectorHandlerRow kResourceSelectors[] = {
	{ 310, &AddResourceToContainer },
	{ 311, &RemoveResourceFromContainer },
	{ 313, &GetResourceForPlugin },
	{ 324, &GetResourceNumbers },
};

const StSelectorFamily sResourceFamily(kResourceSelectors);

} // namespace
