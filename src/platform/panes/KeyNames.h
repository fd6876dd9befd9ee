#pragma once

// The names of the keys that drivers of a run type (a form script's "key" step, the control
// channel's "key" command): "Tab", "Return", "Enter", "Backspace", "Delete", "Escape",
// "Left", "Right", "Up", "Down", "Home", "End", "space", each with an optional "Shift+"
// before it.

#include <cstdint>
#include <string_view>

namespace ulmo {

// The key code of a name and the modifiers its prefix holds; false for a name it does not know.
bool FindKeyOfName(std::string_view inName, uint32_t& outKey, uint32_t& outModifiers);

} // namespace ulmo
