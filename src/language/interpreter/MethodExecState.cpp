/*
 * Copies what a run needs from the frame that starts it, and hands out token buffers by line
 * number with null for a line that is not there.
 */
#include "language/interpreter/MethodExecState.h"

#include "language/interpreter/calcblock.h"

void MethodExecState::InitFromFrame(calcblock& inFrame)
{
	fContext = inFrame.GetLanguageContext();
	fFrame = &inFrame;
	fTableContext = inFrame.GetDefaultTable();
	fTableNumber = inFrame.GetDefaultTableNumber();
	fCallerValue = inFrame.GetCallerValue();
	fParameters = inFrame.GetParameters();
	// The frame's -1 (no parameter list) reads as no parameters in a method.
	int32_t count = inFrame.GetParameterCount();
	// Clamped before it is narrowed: 40000 becomes 32767 instead of wrapping to a negative count.
	fParameterCount = int16_t(count < 0 ? 0
			: count > INT16_MAX         ? INT16_MAX
										: count);
}

MemHandle MethodExecState::GetLineTokens(int32_t inLine) const
{
	if (!fLines || inLine < 1 || inLine > fLineCount)
		return nullptr;
	// The handle's own size is tested as well, because fLineCount is kept apart from it.
	if (GetMemHandleSize(fLines) < int32_t(inLine * sizeof(MemHandle)))
		return nullptr;
	return reinterpret_cast<MemHandle*>(*fLines)[inLine - 1];
}
