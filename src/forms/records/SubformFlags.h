#pragma once

// Flags of a subform's word, as its description and its stored record keep them.

#include <cstdint>

enum : uint16_t {
	kSubformFocusRing = 0x0040,
	kSubformPage = 0x0080,
	kSubformDeletable = 0x0100,
	kSubformVerticalBar = 0x0200,
	kSubformHorizontalBar = 0x0400,
	// It takes the focus.
	kSubformFocusable = 0x0800,
	// Its list's rows are edited in place.
	kSubformEnterable = 0x1000
};
