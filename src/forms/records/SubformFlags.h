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
	kSubformEnterable = 0x1000,
	// Printed, the records its frame cannot hold go on in the frame of the detail printed
	// again (on the next page when the page is full).
	kSubformContinued = 0x2000,
	// Printed, its frame grows with its records.
	kSubformVariableFrame = 0x4000
};
