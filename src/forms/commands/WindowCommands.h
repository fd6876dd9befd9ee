#pragma once

// The language's plain windows (153 opens one on the process's window stack, 154 closes the
// front one or a form's window): what a window type of the open-window command opens.

#include "platform/base/VTypes.h"
#include "resources/MacGeometry.h"

#include <cstdint>

struct VPendingWindowSettings;
namespace ulmo {
class VString;
}

struct LanguageWindowType {
	int16_t fDefinitionCode = 1; // the type passed on
	ulmo::sLONG fKind = 1;        // the window class: 1 document, 2 floating, 4 modal, 8 never active
	bool fNegative = false;
	uint32_t fStyle = 0;
};

// A negative type sets the negative flag; the modifier bits (0x800, 0x1000, 0x2000, 0x4000,
// 0x10000) become style flags; types 1984 to 1992 are 720 to 728; a window without a parent
// has style flag 2.
LanguageWindowType DecodeLanguageWindowType(ulmo::sLONG inType);

// An empty title takes the pending title; an empty rectangle (top not above bottom or left
// not left of right) is made no smaller than a point, then a pending width or height sets
// its right or bottom edge from its left or top.
void ApplyPendingWindowSettings(MacRect& ioRect, ulmo::VString& ioTitle, const VPendingWindowSettings& inPending);
