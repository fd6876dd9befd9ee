#pragma once

// The older colour codes of form objects: a code names a foreground and a background index
// of the legacy palette (the eight basic colours, then the 256-colour palette from 256).

#include "forms/layout/LegacyColors.h"
#include "platform/base/VString.h"

// Index 1000 (foreground) and 1001 (background): no colour.
constexpr ulmo::sLONG kNoForegroundIndex = 1000;
constexpr ulmo::sLONG kNoBackgroundIndex = 1001;

// A code of 0 or below: palette entries 256 + the low byte and 256 + the rest of the negated
// code; a positive code (0 when bit 0x8000 is set, 63 at most): the background index is the
// code divided by 8 and the foreground its remainder, 0 and 1 swapped.
void DecodeLegacyColorCode(ulmo::sLONG inCode, ulmo::sLONG& outForeground, ulmo::sLONG& outBackground);
// The two indices as RGB longs (0x00RRGGBB) or automatic codes, by the older records' mapping
// (LegacyColorIndexToLong), the background's 0 and 1 exchanged.
void GetLegacyPaletteColors(ulmo::sLONG inForeground, ulmo::sLONG inBackground, ulmo::sLONG& outForeground, ulmo::sLONG& outBackground);
