// Semaphores for plug-ins: the application's named semaphores, the same table the language's
// semaphore commands use. Any thread may call these.

#include "plugins/entry/PluginCall.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageRoot.h"
#include "resources/CPseudoResManager.h"
#include "runtime/tasks/VQzSemaphore.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VString.h"

#include <algorithm>
#include <cstdint>

using namespace ulmo;

namespace {

constexpr int16_t kNoTable = -1;
constexpr int16_t kBadProcess = -2;

VQzSemaphoreList* FindSemaphoreList()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	VDBLanguageRoot* root = database ? database->GetLanguageRoot() : nullptr;
	return root ? root->GetSemaphoreList() : nullptr;
}

VString SemaphoreName(const UnicodeParamBlock& inBlock)
{
	int32_t length = 0;
	while (length < 255 && inBlock.uniText1[length] != 0)
		++length;
	return VString(reinterpret_cast<const UniChar*>(inBlock.uniText1), length);
}

// The process C+276 names, the caller for 0; 0 when it is no running process.
int32_t OwnerProcess(const ClassicParamBlock& inBlock)
{
	const int32_t owner = inBlock.long2 != 0 ? inBlock.long2 : GetCurrentProcessNumber();
	return owner > 0 && ProcessExists(owner) ? owner : 0;
}

// The semaphore table for the owner of C+276 (the caller for 0); null, with the block's
// error set, for an owner that is no running process or without a table.
VQzSemaphoreList* FindListForOwner(ClassicParamBlock& ioBlock, int32_t& outOwner)
{
	outOwner = OwnerProcess(ioBlock);
	if (outOwner == 0) {
		ioBlock.error = kBadProcess;
		return nullptr;
	}
	VQzSemaphoreList* list = FindSemaphoreList();
	if (!list)
		ioBlock.error = kNoTable;
	return list;
}

void TakeSemaphore(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.long1 = 1;
	int32_t owner = 0;
	if (VQzSemaphoreList* list = FindListForOwner(block, owner)) {
		block.long1 = list->TryLock(SemaphoreName(ioCall.Unicode()), owner) ? 0 : 1;
		block.error = 0;
	}
}

void ClearSemaphore(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	int32_t owner = 0;
	if (VQzSemaphoreList* list = FindListForOwner(block, owner)) {
		(void)list->Clear(SemaphoreName(ioCall.Unicode()), owner);
		block.error = 0;
	}
}

void TestSemaphore(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.long2 = 0;
	VQzSemaphoreList* list = FindSemaphoreList();
	if (!list) {
		block.error = kNoTable;
		return;
	}
	sLONG owner = 0;
	block.long2 = list->Test(SemaphoreName(ioCall.Unicode()), owner) ? owner : 0;
	block.error = 0;
}

void TakeSemaphoreWithTimeout(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Unicode().classic;
	block.long1 = 1;
	const int32_t owner = GetCurrentProcessNumber();
	if (owner < 1) {
		block.error = kBadProcess;
		return;
	}
	VQzSemaphoreList* list = FindSemaphoreList();
	if (!list) {
		block.error = kNoTable;
		return;
	}
	const int64_t milliseconds = std::min<int64_t>(int64_t(std::max(block.long2, 0)) * 1000 / 60, INT32_MAX);
	block.long1 = list->LockWithTimeout(SemaphoreName(ioCall.Unicode()), owner, sLONG(milliseconds)) ? 0 : 1;
	block.error = 0;
}

constexpr SelectorHandlerRow kSemaphoreSelectors[] = {
	{ 602, &TakeSemaphore },
	{ 603, &ClearSemaphore },
	{ 604, &TestSemaphore },
	{ 605, &TakeSemaphoreWithTimeout },
};

const StSelectorFamily sSemaphoreFamily(kSemaphoreSelectors);

} // namespace
