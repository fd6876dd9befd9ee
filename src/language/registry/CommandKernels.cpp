#include "language/registry/CommandKernels.h"

#include "language/commands/CommandBodies.h"
#include "language/values/LanguageValue.h"
#include "platform/base/VInlineString.h"

#include <algorithm>
#include <atomic>

using namespace ulmo;

CommandKernelEntry gCommandKernels[kKernelTableSize];

std::atomic<bool> gBodiesRunKernels{ true };

void SetBodiesRunKernels(bool inRun)
{
	gBodiesRunKernels.store(inRun, std::memory_order_relaxed);
}

void RegisterCommandKernel(int32_t inNumber, LanguageCommandProc inBody, CommandKernel inKernel, uint32_t inCounts)
{
	if (inNumber >= 1 && inNumber < kKernelTableSize)
		gCommandKernels[inNumber] = { inBody, inKernel, inCounts };
}

bool RunCommandKernel(CommandKernel inKernel, CommandCallBlock& ioBlock)
{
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

bool MakeTextKernelResult(std::u16string_view inUnits, LanguageValue& outResult)
{
	uBYTE* const record = CellBytes(outResult) + kInlineStringOffset;
	if (inUnits.empty()) {
		outResult.fKind = lkUnicodeText;
		VInlineString::InitEmpty(record);
		return true;
	}
	UniChar* const buffer = VInlineString::NewBuffer(VIndex(inUnits.size()));
	if (!buffer)
		return false;
	std::copy_n(inUnits.data(), inUnits.size(), buffer);
	buffer[inUnits.size()] = 0;
	outResult.fKind = lkUnicodeText;
	VInlineString::InitWithBuffer(record, buffer, sLONG(inUnits.size()));
	return true;
}
