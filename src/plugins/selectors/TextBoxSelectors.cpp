// Wrapped Mac-character text for plug-ins: 534 draws it in a rectangle of the area being
// updated, 538 measures it. The text is `short2` bytes at `textHandle` (a memory handle); the
// rectangle is `long1` left, `long2` top, `long3` right, `long4` bottom, the justification
// `long5`. 538 measures at the width `long1`: the total height into `fieldNumber`, the line
// height into `recordNumber`, the widest line into `long2`.

#include "plugins/host/PluginTextBox.h"
#include "plugins/host/VPluginAreas.h"
#include "plugins/selectors/SelectorSupport.h"

#include "runtime/memory/MemHandles.h"

#include "platform/paint/VGraphicContext.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The block's text, or null when there is none.
const uint8_t* BlockText(const ClassicParamBlock& inBlock, int32_t& outLength)
{
	auto handle = static_cast<MemHandle>(inBlock.textHandle);
	outLength = handle ? std::min<int32_t>(uint16_t(inBlock.short2), GetMemHandleSize(handle)) : 0;
	return handle && outLength > 0 ? reinterpret_cast<const uint8_t*>(*handle) : nullptr;
}

void DrawTextInBox(PluginCall& ioCall)
{
	const ClassicParamBlock& block = ioCall.Classic();
	int32_t length = 0;
	const uint8_t* text = BlockText(block, length);
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	VGraphicContext* drawing = call ? call->GetDrawing() : nullptr;
	if (!text || !drawing)
		return;
	const MacRect box{ int16_t(block.long2), int16_t(block.long1), int16_t(block.long4), int16_t(block.long3) };
	VGraphicContextTextBoxPort port(*drawing);
	WrapAndDrawText(port, text, length, box, int16_t(block.long5));
}

void MeasureTextInBox(PluginCall& ioCall)
{
	ClassicParamBlock& block = ioCall.Classic();
	block.fieldNumber = 0;
	block.recordNumber = 0;
	block.long2 = 0;
	int32_t length = 0;
	const uint8_t* text = BlockText(block, length);
	if (!text)
		return;
	const StPluginAreaCall* call = StPluginAreaCall::GetCurrent();
	std::unique_ptr<VGraphicContext> metrics;
	VGraphicContext* context = call ? call->GetDrawing() : nullptr;
	if (!context) {
		metrics = VGraphicContext::CreateForComputingMetrics(0);
		context = metrics.get();
	}
	if (!context)
		return;
	VGraphicContextTextBoxPort port(*context);
	int32_t widest = 0, total = 0;
	block.recordNumber = MeasureTextBlock(port, text, length, widest, total, block.long1);
	block.fieldNumber = int16_t(std::min(total, int32_t(INT16_MAX)));
	block.long2 = widest;
}

constexpr SelectorHandlerRow kTextBoxSelectors[] = {
	{ 534, &DrawTextInBox },
	{ 538, &MeasureTextInBox },
};

const StSelectorFamily sTextBoxFamily(kTextBoxSelectors);

} // namespace
