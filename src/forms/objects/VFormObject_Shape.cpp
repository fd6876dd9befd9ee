#include "forms/objects/VFormObject_Shape.h"

#include "forms/context/FormObjectMoves.h"
#include "forms/descriptions/JSONPropertyValues.h"

#include "forms/layout/VLayoutObjectDrawingSpec.h"

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <vector>

using namespace ulmo;

void VFormObject_Shape::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectDrawingSpec* drawing = record && record->fParts ? record->fParts->fDrawingSpec.get() : nullptr;
	const VRect rect = object.GetRect();
	const double diameter = GCVI_Handler_WindowsClassic::GetCornerDiameter(object);
	const double width = drawing ? std::max<double>(drawing->GetLineWidth(), 0) : 1;
	const bool fill = drawing && drawing->GetEffectiveFillMode() != 0 && GetKind() != kRecordKindLine;
	const bool stroke = !drawing || (drawing->GetEffectiveLineMode() != 0 && width > 0);
	inContext.SaveState();
	inContext.SetFillColor(drawing ? drawing->GetFillColor().GetColor() : kWhiteColor);
	inContext.SetLineColor(drawing ? drawing->GetLineColor().GetColor() : kBlackColor);
	inContext.SetLineWidth(width);
	// The fill goes under the frame, whether the painter draws the frame or this does.
	if (fill) {
		if (GetKind() == kRecordKindOval)
			inContext.FillOval(rect);
		else if (GetKind() == kRecordKindRoundRect)
			inContext.FillRoundRect(rect, diameter);
		else
			inContext.FillRect(rect);
	}
	(void)object.Draw(inContext, inFlags, nullptr);
	// A line without a line style is left by the painter too.
	const bool leftToCaller = object.fNotDrawn == 1 || (GetKind() == kRecordKindLine && object.fBorderStyle == 0);
	if (stroke && leftToCaller) {
		// A dashed line mode: the drawing's dash pattern.
		std::vector<double> dash;
		if (drawing && drawing->GetEffectiveLineMode() == 3 && GetDashArray(*drawing, dash))
			inContext.SetLineDashPattern(std::move(dash));
		// Frames lie inside the rectangle: the context's frames inset their own line.
		switch (GetKind()) {
			case kRecordKindOval: inContext.FrameOval(rect); break;
			case kRecordKindRoundRect: inContext.FrameRoundRect(rect, diameter); break;
			case kRecordKindLine: {
				// From the corner the line starts at, by its direction.
				const uint8_t direction = record ? record->fLineDirection : 0;
				const double x0 = IsLineRightToLeft(direction) ? rect.fRight : rect.fLeft;
				const double y0 = IsLineBottomToTop(direction) ? rect.fBottom : rect.fTop;
				inContext.DrawLine({ x0, y0 }, { x0 == rect.fLeft ? rect.fRight : rect.fLeft, y0 == rect.fTop ? rect.fBottom : rect.fTop });
				break;
			}
			default: inContext.FrameRect(rect); break;
		}
	}
	inContext.RestoreState();
}
