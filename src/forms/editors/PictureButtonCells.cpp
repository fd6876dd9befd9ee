#include "forms/editors/PictureButtonCells.h"

namespace {

// The start and size of part inIndex (0-based) of [inStart, inEnd) cut into inParts.
void CutSpan(int32_t inStart, int32_t inEnd, int32_t inIndex, int32_t inParts, int32_t inGap, int32_t& outStart, int32_t& outSize)
{
	int32_t extra = 0;
	if ((inEnd - inStart) % inParts == 1) {
		--inEnd;
		extra = 1;
	}
	int32_t start = inStart;
	int32_t remaining = inParts;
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
	for (int32_t remaining = inParts; remaining > 1; --remaining) {
		boundary += (inEnd - boundary) / remaining;
		if (boundary > inPoint)
			break;
		++passed;
	}
	return passed;
}

} // namespace

bool ComputeCellRect(const MacRect& inPictureRect, int32_t inCell, int32_t inColumns, int32_t inRows, int32_t inHGap, int32_t inVGap, MacRect& outCellRect)
{
	if (inColumns < 1 || inRows < 1 || inCell < 1 || inCell > inColumns * inRows)
		return false;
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
	if (inColumns < 1 || inRows < 1 || inX < inRect.fLeft || inX >= inRect.fRight || inY < inRect.fTop || inY >= inRect.fBottom)
		return inDefault;
	return 1 + PartsBefore(inRect.fTop, inRect.fBottom, inRows, inY) * inColumns + PartsBefore(inRect.fLeft, inRect.fRight, inColumns, inX);
}
