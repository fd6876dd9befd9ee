// Services plug-ins of the classic interface took from the toolbox emulation: the handle they
// share (183, 184), event records cleared (362), print record handles made, disposed of and
// passed through (694 to 696).

#include "plugins/entry/PluginEntry.h"

#include "printing/PrintRecords.h"
#include "runtime/memory/MemHandles.h"

#include <atomic>
#include <cstring>

namespace {

// The application never reads or frees it.
std::atomic<void*> sSharedPluginHandle{ nullptr };

void SetSharedPluginHandle(PluginCall& ioCall)
{
	sSharedPluginHandle.store(ioCall.Classic().handle);
}

void GetSharedPluginHandle(PluginCall& ioCall)
{
	ioCall.Classic().handle = sSharedPluginHandle.load();
}

// 362: the 16-byte event record at the address in handle cleared; byte1 = 0.
void ClearEventRecord(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (block.handle)
		std::memset(block.handle, 0, 16);
	block.byte1 = 0;
}

// 694: a new zero-filled print record handle (null when memory runs out).
void NewPrintRecord(PluginCall& ioCall)
{
	ioCall.Classic().handle = NewMemHandleFilled(int32_t(kPrintRecordSize), 0);
}

// 695: the handle in the slot disposed of; the slot becomes null.
void DisposeHandleInSlot(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	if (auto handle = static_cast<MemHandle>(block.handle)) {
		(void)UnlockMemHandle(handle);
		(void)DisposeMemHandle(handle);
	}
	block.handle = nullptr;
}

// 696: the handle stays as it was given.
void PassHandleThrough(PluginCall&)
{
}

constexpr SelectorHandlerRow kToolboxSelectors[] = {
	{ 183, &SetSharedPluginHandle },
	{ 184, &GetSharedPluginHandle },
	{ 362, &ClearEventRecord },
	{ 694, &NewPrintRecord },
	{ 695, &DisposeHandleInSlot },
	{ 696, &PassHandleThrough },
};

const StSelectorFamily sToolboxFamily(kToolboxSelectors);

} // namespace

void ResetSharedPluginHandle()
{
	sSharedPluginHandle.store(nullptr);
}
