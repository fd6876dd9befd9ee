#include "language/registry/CommandKernels.h"

#include "language/commands/CommandBodies.h"
#include "language/values/LanguageValue.h"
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

KernelTextSpares& KernelTextSpares::operator=(KernelTextSpares&& ioOther) noexcept
{
	if (this != &ioOther) {
		Clear();
		std::copy_n(ioOther.fBuffers, ioOther.fCount, fBuffers);
		fCount = ioOther.fCount;
		ioOther.fCount = 0;
	}
	return *this;
}

UniChar* KernelTextSpares::Take(VIndex inCapacity)
{
	// The last kept first: a line's results come back in the order they were made.
	for (int32_t i = fCount - 1; i >= 0; --i) {
		UniChar* const buffer = fBuffers[i];
		if (VInlineString::RefitBuffer(buffer, inCapacity)) {
			fBuffers[i] = fBuffers[--fCount];
			return buffer;
		}
	}
	return nullptr;
}

void KernelTextSpares::Clear()
{
	while (fCount > 0)
		VString::ReleaseBuffer(fBuffers[--fCount]);
}

bool MakeTextKernelResult(std::u16string_view inUnits, LanguageValue& outResult, KernelTextSpares* inSpares)
{
	uBYTE* const record = CellBytes(outResult) + kInlineStringOffset;
	if (inUnits.empty()) {
		outResult.fKind = lkUnicodeText;
		VInlineString::InitEmpty(record);
		return true;
	}
	UniChar* const buffer = NewTextResultBuffer(VIndex(inUnits.size()), inSpares);
	if (!buffer)
		return false;
	// Most results are a few units: moved without a call.
	const size_t count = inUnits.size();
	if (count <= 4) {
		for (size_t i = 0; i < count; ++i)
			buffer[i] = inUnits[i];
	} else {
		std::memcpy(buffer, inUnits.data(), count * sizeof(UniChar));
	}
	buffer[count] = 0;
	outResult.fKind = lkUnicodeText;
	VInlineString::InitWithBuffer(record, buffer, sLONG(inUnits.size()));
	return true;
}
