#pragma once

// The cells of a picture strip that picture buttons and picture pop-up menus show: cells are
// numbered from 1, row by row, over columns x rows equal parts of the picture.

#include "resources/MacGeometry.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"
#include "platform/paint/VPicture.h"

#include <cstdint>

namespace ulmo {
class VGraphicContext;
}
class VFormObject;

// Option bits of a picture button.
constexpr uint32_t kPictureButtonReleasedLast = 0x10; // the last cell shows while released
constexpr uint32_t kPictureButtonBackWhenReleased = 0x20;
constexpr uint32_t kPictureButtonWhiteTransparent = 0x40;
constexpr uint32_t kPictureButtonInactiveLast = 0x80; // the last cell stands for inactive

// The picture strip of a picture button (type 27) or picture pop-up menu (type 17): the
// pictures (the caller loads them from the reference), the cells and the options.
struct PictureButtonInfo {
	ulmo::VPicture fPicture;
	ulmo::VPicture fDimmedPicture; // empty: none
	ulmo::VString fReference;
	int32_t fColumns = 1;
	int32_t fRows = 1;
	uint32_t fOptions = 0;
};

// The settings of the description ("columns;rows;picture;options;..."): false for another
// kind of object.
bool ReadPictureButtonInfo(MemHandle inDescription, PictureButtonInfo& outInfo);

// The cell a picture button shows and whether dimmed: inactive with the inactive cell, the
// last cell; inactive without it, the value's cell dimmed; released with the released cell,
// the last (or the one before the inactive cell); else the value's cell (value + offset).
struct PictureCellChoice {
	int32_t fCell = 0;
	bool fDimmed = false;
};
PictureCellChoice ChoosePictureButtonCell(const PictureButtonInfo& inInfo, int32_t inValue, int32_t inOffset, bool inInactive, bool inReleased);

// The cell's rectangle within the picture's, gaps between cells added; false for a cell
// below 1 or past columns x rows. A width (height) one more than a multiple of the columns
// (rows) is divided without its last pixel, which each cell gets back.
bool ComputeCellRect(const MacRect& inPictureRect, int32_t inCell, int32_t inColumns, int32_t inRows, int32_t inHGap, int32_t inVGap, MacRect& outCellRect);
// The cell under the point (16-bit coordinates); inDefault when the point is outside.
int32_t GetCellAtPoint(const MacRect& inRect, int32_t inColumns, int32_t inRows, int32_t inDefault, int16_t inX, int16_t inY);

// The cell scaled so that it falls exactly on the rectangle, clipped to it (the dimmed picture
// when asked and present). Without a picture the rectangle is framed; a cell that does not
// exist draws nothing. A picture that cannot be drawn is drawn whole into the rectangle.
void DrawPictureCell(ulmo::VGraphicContext& inContext, const PictureButtonInfo& inInfo, const MacRect& inRect, int32_t inCell, bool inDimmed);
// The object's current cell: picture buttons with offset 1 (their value counts from 0),
// picture pop-up menus with 0. The value is the object's data source's.
void DrawPictureButtonFrame(ulmo::VGraphicContext& inContext, const VFormObject& inObject, const PictureButtonInfo& inInfo, const MacRect& inRect, int32_t inOffset, bool inReleased);
// Cell 1 of the description's strip in the rectangle, not dimmed, with no object.
void DrawPictureButtonPreview(ulmo::VGraphicContext& inContext, MemHandle inDescription, const ulmo::VPicture& inPicture, const MacRect& inRect);
