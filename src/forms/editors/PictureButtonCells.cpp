/*
 * Works out which cell of a picture strip to show, where it lies in the strip, and paints it.
 * ReadPictureButtonInfo fills in the grid, reference and options but not the pictures, which have
 * to be set before drawing. DrawPictureButtonFrame gets a cell from ChoosePictureButtonCell and
 * hands it to DrawPictureCell, which locates it with ComputeCellRect. GetCellAtPoint goes the
 * other way, from a point to a cell number.
 */
#include "forms/editors/PictureButtonCells.h"

#include "language/datasources/VDataSource.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "platform/paint/VGraphicContext.h"
#include "resources/MacGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

// The start and size of part inIndex (0-based) of [inStart, inEnd) cut into inParts.
void CutSpan(int32_t inStart, int32_t inEnd, int32_t inIndex, int32_t inParts, int32_t inGap, int32_t& outStart, int32_t& outSize)
{
	// For [0, 10) in 3 parts the remainder is 1, so 9 is divided and each part gets one pixel
	// back: the parts are [0, 4), [3, 7) and [6, 10), neighbours sharing a pixel.
	int32_t extra = 0;
	if ((inEnd - inStart) % inParts == 1) {
		--inEnd;
		extra = 1;
	}
	int32_t start = inStart;
	int32_t remaining = inParts;
	// Each step divides what is left by the parts left, so rounding is spread and the last part
	// ends at inEnd: without gaps, [0, 11) in 3 parts gives sizes 3, 4 and 4.
	for (int32_t i = 0; i < inIndex; ++i, --remaining)
		start += (inEnd - start) / remaining + inGap;
	outStart = start;
	outSize = (inEnd - start) / remaining + extra;
}

// How many parts of [inStart, inEnd) lie wholly before inPoint.
int32_t PartsBefore(int32_t inStart, int32_t inEnd, int32_t inParts, int32_t inPoint)
{
	int32_t passed = 0;
	int32_t boundary = inStart;
	// The last part is not tested, so the result is at most inParts - 1. For [0, 10) in 3 parts
	// the boundaries are 3 and 6; point 3, a pixel that CutSpan gives to two parts, counts as the
	// second.
	for (int32_t remaining = inParts; remaining > 1; --remaining) {
		boundary += (inEnd - boundary) / remaining;
		if (boundary > inPoint)
			break;
		++passed;
	}
	return passed;
}

int32_t FieldNumber(const std::vector<VString>& inFields, size_t inIndex, int32_t inDefault)
{
	if (inIndex >= inFields.size() || inFields[inIndex].IsEmpty())
		return inDefault;
	const std::string text = inFields[inIndex].ToUTF8();
	char* end = nullptr;
	// The whole field must be a number: "12a" gives the default. Values beyond 32 bits are
	// clamped.
	const long value = std::strtol(text.c_str(), &end, 10);
	return end && *end == 0 ? int32_t(std::clamp<long>(value, -2147483647 - 1, 2147483647)) : inDefault;
}

} // namespace

bool ReadPictureButtonInfo(MemHandle inDescription, PictureButtonInfo& outInfo)
{
	const RecordHeader* header = GetRecordHeader(inDescription);
	const ObjectDescriptionRecord* record = GetObjectRecord(inDescription);
	if (!header || !record || header->fKind != kRecordKindVariable || (record->fObjectType != StoredKind(FormObjectKind::kPictureButton) && record->fObjectType != StoredKind(FormObjectKind::kPicturePopUpMenu)))
		return false;
	std::vector<VString> fields;
	// Without a format text the list stays empty, and the defaults below give a single cell, no
	// reference and no options.
	if (record->fParts && record->fParts->fFormat)
		(void)record->fParts->fFormat->fText.GetSubStrings(VString(";"), fields, true);
	// Counts below 1 are raised to 1, as ComputeCellRect refuses them. For example "4;2;x;144"
	// gives 4 columns, 2 rows and options 0x90, the released and inactive cells both present.
	outInfo.fColumns = std::max(1, FieldNumber(fields, 0, 1));
	outInfo.fRows = std::max(1, FieldNumber(fields, 1, 1));
	outInfo.fReference = fields.size() > 2 ? fields[2] : VString();
	outInfo.fOptions = uint32_t(FieldNumber(fields, 3, 0));
	return true;
}

PictureCellChoice ChoosePictureButtonCell(const PictureButtonInfo& inInfo, int32_t inValue, int32_t inOffset, bool inInactive, bool inReleased)
{
	const int32_t cells = inInfo.fColumns * inInfo.fRows;
	// Inactive is tested before released and so wins. With 8 cells and both option bits set,
	// inactive shows cell 8 and released cell 7.
	if (inInactive)
		return (inInfo.fOptions & kPictureButtonInactiveLast) ? PictureCellChoice{ cells, false } : PictureCellChoice{ inValue + inOffset, true };
	if ((inInfo.fOptions & kPictureButtonReleasedLast) && inReleased)
		return { (inInfo.fOptions & kPictureButtonInactiveLast) ? cells - 1 : cells, false };
	// The sum is not limited to the grid; ComputeCellRect rejects a cell outside it, and nothing
	// is drawn.
	return { inValue + inOffset, false };
}

bool ComputeCellRect(const MacRect& inPictureRect, int32_t inCell, int32_t inColumns, int32_t inRows, int32_t inHGap, int32_t inVGap, MacRect& outCellRect)
{
	if (inColumns < 1 || inRows < 1 || inCell < 1 || inCell > inColumns * inRows)
		return false;
	// Cells count from 1, row by row: cell 6 of 4 columns is in row 1, column 1, both from 0.
	const int32_t row = (inCell - 1) / inColumns;
	const int32_t column = (inCell - 1) % inColumns;
	int32_t left = 0, width = 0, top = 0, height = 0;
	CutSpan(inPictureRect.fLeft, inPictureRect.fRight, column, inColumns, inHGap, left, width);
	CutSpan(inPictureRect.fTop, inPictureRect.fBottom, row, inRows, inVGap, top, height);
	outCellRect = { int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width) };
	return true;
}

int32_t GetCellAtPoint(const MacRect& inRect, int32_t inColumns, int32_t inRows, int32_t inDefault, int16_t inX, int16_t inY)
{
	// The right and bottom edges are outside the rectangle. Testing this first matters because
	// PartsBefore would assign an outside point to an end cell.
	if (inColumns < 1 || inRows < 1 || inX < inRect.fLeft || inX >= inRect.fRight || inY < inRect.fTop || inY >= inRect.fBottom)
		return inDefault;
	return 1 + PartsBefore(inRect.fTop, inRect.fBottom, inRows, inY) * inColumns + PartsBefore(inRect.fLeft, inRect.fRight, inColumns, inX);
}

void DrawPictureCell(VGraphicContext& inContext, const PictureButtonInfo& inInfo, const MacRect& inRect, int32_t inCell, bool inDimmed)
{
	const VRect rect = ConvertMacRectToVRect(inRect);
	double width = 0, height = 0;
	if (inInfo.fPicture.IsEmpty() || !inInfo.fPicture.GetNaturalSize(width, height)) {
		inContext.SaveState();
		inContext.SetLineColor(VColor::FromRGB(0x808080)); // the standard grey pattern
		inContext.SetLineWidth(1);
		// The half-unit inset keeps the one-wide line, centred on its path, inside the rectangle.
		inContext.FrameRect(rect.Inset(0.5, 0.5));
		inContext.RestoreState();
		return;
	}
	const MacRect pictureRect{ 0, 0, int16_t(std::clamp(height, 0.0, 32767.0)), int16_t(std::clamp(width, 0.0, 32767.0)) };
	MacRect cell;
	if (!ComputeCellRect(pictureRect, inCell, inInfo.fColumns, inInfo.fRows, 0, 0, cell))
		return;
	// The divisor is at least 1, since a picture smaller than its grid can give cells of no height
	// or width.
	const double ratioY = double(inRect.fBottom - inRect.fTop) / std::max(1, cell.fBottom - cell.fTop);
	const double ratioX = double(inRect.fRight - inRect.fLeft) / std::max(1, cell.fRight - cell.fLeft);
	// This is where the whole strip would lie for the cell to cover inRect. For a strip 100 wide
	// in 2 columns, cell 2 is [50, 100); shown in [10, 60) the strip runs from -40 to 60, and the
	// clip hides cell 1.
	const VRect destination{ rect.fLeft - cell.fLeft * ratioX, rect.fTop - cell.fTop * ratioY, rect.fRight + (pictureRect.fRight - cell.fRight) * ratioX,
		rect.fBottom + (pictureRect.fBottom - cell.fBottom) * ratioY };
	const VPicture& picture = inDimmed && !inInfo.fDimmedPicture.IsEmpty() ? inInfo.fDimmedPicture : inInfo.fPicture;
	inContext.SaveState();
	inContext.ClipRect(rect);
	if (!inContext.DrawPicture(picture, destination))
		(void)inContext.DrawPicture(picture, rect);
	inContext.RestoreState();
}

void DrawPictureButtonFrame(VGraphicContext& inContext, const VFormObject& inObject, const PictureButtonInfo& inInfo, const MacRect& inRect, int32_t inOffset, bool inReleased)
{
	int32_t value = 0;
	// A failed read counts as value 0, as does a missing data source: offset 1 then gives cell 1,
	// offset 0 gives cell 0, which does not exist.
	if (VDataSource* source = inObject.GetDataSource(); source && source->GetLong(value) != 0)
		value = 0;
	const PictureCellChoice choice = ChoosePictureButtonCell(inInfo, value, inOffset, inObject.IsInactive(), inReleased);
	DrawPictureCell(inContext, inInfo, inRect, choice.fCell, choice.fDimmed);
}

void DrawPictureButtonPreview(VGraphicContext& inContext, MemHandle inDescription, const VPicture& inPicture, const MacRect& inRect)
{
	PictureButtonInfo info;
	if (!ReadPictureButtonInfo(inDescription, info))
		return;
	info.fPicture = inPicture;
	DrawPictureCell(inContext, info, inRect, 1, false);
}
