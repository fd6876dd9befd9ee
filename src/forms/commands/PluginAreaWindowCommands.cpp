// 309: a window of the calling process holding one plug-in area, at a rectangle the method
// gives (left, top, right, bottom of its content), of a window type, titled; its reference.

#include "forms/context/VFormContext.h"
#include "forms/dialogs/PluginAreaWindow.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "language/commands/CommandBodies.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/windows/WindowLayer.h"

#include <cstdlib>

using namespace ulmo;

namespace {

// Strips two flag bits from the window type into an options word, opens the window only when the
// area name is not empty, and answers its reference, or 0 when no area was opened.
constexpr sLONG kOptionsBit = 0x1000;
constexpr sLONG kCompositedBit = 0x10000;

void OpenPluginAreaWindowCommand(CommandCallBlock& ioBlock)
{
	const auto left = int16_t(GetParamLong(ioBlock, 1));
	const auto top = int16_t(GetParamLong(ioBlock, 2));
	const auto right = int16_t(GetParamLong(ioBlock, 3));
	const auto bottom = int16_t(GetParamLong(ioBlock, 4));
	// The sign is dropped before the bits are tested, so a negative type acts as its positive:
	// -0x11008 becomes 0x11008, which ends as type 8 with options 0x409.
	sLONG type = std::abs(GetParamLong(ioBlock, 5));
	VString title, name;
	(void)GetParamString(ioBlock, 6, title);
	(void)GetParamString(ioBlock, 7, name);
	sLONG options = 1;
	if (type & kOptionsBit) {
		type &= ~kOptionsBit;
		// Replaces the default 1, so it must come before the OR below, which keeps either value.
		options = 9;
	}
	if (type & kCompositedBit) {
		type &= ~kCompositedBit;
		options |= 0x400;
	}
	sLONG reference = 0;
	if (!name.IsEmpty()) {
		// FromSize takes a width and height, not corners: left 100 and right 500 give a width of
		// 400.
		const VRect content = VRect::FromSize(left, top, sLONG(right) - left, sLONG(bottom) - top);
		if (VFormObject_Plugin* area = OpenPluginAreaWindow(GetCommandContext(ioBlock), name, content, title, type, 0, nullptr, options))
			reference = GetWindowReference(area->GetContext() ? area->GetContext()->GetWindow() : nullptr);
	}
	SetResultLong(ioBlock, reference);
}

} // namespace

const CommandRow kPluginAreaWindowRows[] = {
	{ 309, &OpenPluginAreaWindowCommand, 0 },
};

QZ_REGISTER_COMMAND_ROWS(PluginAreaWindowCommands, kPluginAreaWindowRows);
