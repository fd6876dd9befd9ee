/*
 * Reads a number off the end of a Pascal string, draws a rectangle as a plain widget area, and
 * fits a named control to its title. The routines do not call each other and keep no state.
 */
#include "forms/editors/FormEditorRoutines.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject_Control.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/painters/VIObj.h"

#include <algorithm>

using namespace ulmo;

int16_t GetTrailingNumber(const uint8_t* inPascalText)
{
	if (!inPascalText || inPascalText[0] == 0)
		return 0;
	// The first byte is the length, so it is also the index of the last character. For "Item12"
	// end is 6 and start stops at 4, leaving 5 and 6 to read as 12.
	int32_t end = inPascalText[0];
	int32_t start = end;
	while (start >= 1 && inPascalText[start] >= '0' && inPascalText[start] <= '9')
		--start;
	if (start == end)
		return 0;
	int32_t value = 0;
	// Capped at each digit, so a long run of digits stays at 32767 instead of overflowing.
	for (int32_t i = start + 1; i <= end; ++i)
		value = std::min<int32_t>(value * 10 + (inPascalText[i] - '0'), 32767);
	return int16_t(value);
}

void DrawWidgetArea(VGraphicContext& inContext, const MacRect& inRect, GCVI_Handler* inPainter, VFormContext*)
{
	VIObj area;
	area.fAppearance = kVIPlainArea;
	area.SetFrameFromRect({ double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) });
	(void)area.Draw(inContext, 0, inPainter ? inPainter : GetWidgetPainter(0));
}

int16_t FitDialogObjectToTitle(VFormContext* inContext, const VString& inName, const VString& inTitle, int16_t inOffset)
{
	if (!inContext)
		return 0;
	const VString name = inName.GetLength() > 31 ? inName.GetSubString(1, 31) : inName;
	VFormObject* found = nullptr;
	for (VFormObject* object : inContext->GetAllObjects())
		if (object->MatchesName(name)) {
			found = object;
			break;
		}
	auto* control = dynamic_cast<VFormObject_Control*>(found);
	if (!control)
		return 0;
	// Set before measuring, so the best size is asked for with the new title in place.
	if (!inTitle.IsEmpty())
		control->SetTitle(inTitle);
	const MacRect old = control->GetRect();
	MacRect rect = old;
	int16_t width = 0;
	int16_t height = 0;
	if (control->ComputeBestSize(width, height)) {
		// The right edge stays: from 100 to 160 with a best width of 70, 90 is wanted and the left
		// edge becomes 70. An offset of 10 then gives 80 to 170 and the answer -20.
		const int32_t wanted = int32_t(width) + 20;
		if (rect.fRight - rect.fLeft < wanted)
			rect.fLeft = int16_t(std::max<int32_t>(rect.fRight - wanted, -32768));
	}
	rect.fLeft = int16_t(std::clamp<int32_t>(rect.fLeft + inOffset, -32768, 32767));
	rect.fRight = int16_t(std::clamp<int32_t>(rect.fRight + inOffset, -32768, 32767));
	if (rect == old)
		return 0;
	control->SetQDRect(rect);
	return int16_t(rect.fLeft - old.fLeft);
}
