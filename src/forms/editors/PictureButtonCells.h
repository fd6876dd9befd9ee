#pragma once

// The cells of a picture strip that picture buttons and picture pop-up menus show: cells are
// numbered from 1, row by row, over columns x rows equal parts of the picture.

#include "resources/MacGeometry.h"

#include <cstdint>

// The cell's rectangle within the picture's, gaps between cells added; false for a cell
// below 1 or past columns x rows. A width (height) one more than a multiple of the columns
// (rows) is divided without its last pixel, which each cell gets back.
bool ComputeCellRect(const MacRect& inPictureRect, int32_t inCell, int32_t inColumns, int32_t inRows, int32_t inHGap, int32_t inVGap, MacRect& outCellRect);
// The cell under the point (16-bit coordinates); inDefault when the point is outside.
int32_t GetCellAtPoint(const MacRect& inRect, int32_t inColumns, int32_t inRows, int32_t inDefault, int16_t inX, int16_t inY);
