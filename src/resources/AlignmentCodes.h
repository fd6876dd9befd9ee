#pragma once

// The alignment codes of the older form formats and those of list boxes and grids.

#include <cstdint>

// An object's justification (1 left, 2 right, 3 centre, 5 default) as a grid alignment: 0, 2,
// 1, 3; any other code 7 (automatic).
int32_t ConvertJustificationToGrid(int32_t inCode);
// An object code (8 and 10 left, 9 right, 11 centre) as a grid alignment: 0, 2, 1; any other
// code 7, or with inTakeDefaultFromDirection the reading direction's: 2 for an interface
// written right to left whose main window is not laid out so, else 0.
int32_t ConvertLegacyJustification(int32_t inCode, bool inTakeDefaultFromDirection);
