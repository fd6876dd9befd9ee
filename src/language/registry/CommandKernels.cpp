/*
 * Holds the kernel table, indexed by command number, and offers a call block to a kernel once the
 * block meets the kernel's terms. Registration writes the table without a lock, so it must end
 * before lookups begin. The hand-over and release of spare text buffers are here too.
 */
#include "language/registry/CommandKernels.h"

#include "language/commands/CommandBodies.h"
#include "values/LanguageValue.h"
#include "platform/base/VInlineString.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace ulmo;

CommandKernelEntry gCommandKernels[kKernelTableSize];

std::atomic<bool> gBodiesRunKernels{ true };

void SetBodiesRunKernels(bool inRun)
{
	gBodiesRunKernels.store(inRun, std::memory_order_relaxed);
}

void RegisterCommandKernel(int32_t inNumber, LanguageCommandProc inBody, CommandKernel inKernel, uint32_t inCounts, CommandInPlaceKernel inInPlace)
{
	// Numbers run from 1 to 2047; any other is ignored, and a second registration replaces the
	// first.
	if (inNumber >= 1 && inNumber < kKernelTableSize)
		gCommandKernels[inNumber] = { inBody, inKernel, inCounts, inInPlace };
}

bool RunCommandKernel(CommandKernel inKernel, CommandCallBlock& ioBlock)
{
	// A kernel expects an undefined result cell, and the count must fit the local array of 14.
	if (!BodiesRunKernels() || !ioBlock.result || ioBlock.result->fKind != lkUndefined || !ioBlock.params || ioBlock.count < 0 || ioBlock.count > kMaxKernelArguments)
		return false;
	const LanguageValue* arguments[kMaxKernelArguments];
	for (int32_t i = 0; i < ioBlock.count; ++i) {
		const LanguageValue* cell = ioBlock.params[i];
		if (!cell || cell->fMode == kPassReference)
			return false;
		arguments[i] = cell;
	}
	const CommandKernelCall call{ GetCommandContext(ioBlock), ioBlock.commandNumber, IsCommandUnicodeMode(ioBlock) };
	return inKernel(arguments, ioBlock.count, *ioBlock.result, call);
}

KernelTextSpares& KernelTextSpares::operator=(KernelTextSpares&& ioOther) noexcept
{
	if (this != &ioOther) {
		Clear();
		std::copy_n(ioOther.fBuffers, ioOther.fCount, fBuffers);
		fCount = ioOther.fCount;
		// The source now owns nothing, so its destructor cannot release the same buffers again.
		ioOther.fCount = 0;
	}
	return *this;
}

void KernelTextSpares::Clear()
{
	while (fCount > 0)
		VString::ReleaseBuffer(fBuffers[--fCount]);
}
