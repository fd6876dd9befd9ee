#pragma once

// Small routines of the form runtime's geometry: the number at the end of a Pascal string,
// a rectangle drawn as a widget area, and a dialog button fitted to its title.

#include "platform/base/VString.h"
#include "resources/MacGeometry.h"

#include <cstdint>

namespace ulmo {
class VGraphicContext;
}
class GCVI_Handler;
class VFormContext;

// The decimal number its last digits write; 0 when the last character is no digit.
int16_t GetTrailingNumber(const uint8_t* inPascalText);
// The rectangle as a plain widget area: the screen painter given (else the default one), the
// printer painter for a printing context; the fill is the painter's face colour.
void DrawWidgetArea(ulmo::VGraphicContext& inContext, const MacRect& inRect, GCVI_Handler* inPainter, VFormContext* inFormContext);
// The first control named (up to 31 characters) takes the title (when not empty) and grows
// leftwards to its best width plus 20, never shrinking; then both edges move by the offset.
// How far its left edge moved (0 when nothing changed or no control was found).
int16_t FitDialogObjectToTitle(VFormContext* inContext, const ulmo::VString& inName, const ulmo::VString& inTitle, int16_t inOffset);
