#include "forms/objects/VFormObject_Shape.h"

#include "forms/context/FormObjectMoves.h"

#include "forms/layout/VLayoutObjectDrawingSpec.h"

#include "platform/paint/VGraphicContext.h"

using namespace ulmo;

void VFormObject_Shape::Draw(VGraphicContext& inContext, sLONG inFlags)
{
	VIObj object = MakeWidgetPaintObject();
	(void)object.Draw(inContext, inFlags, nullptr);
	// A line without a line style is left by the painter too.
	if (object.fNotDrawn != 1 && !(GetKind() == kRecordKindLine && object.fBorderStyle == 0))
		return;
	ObjectDescriptionRecord* record = GetRecord();
	const VLayoutObjectDrawingSpec* drawing = record && record->fParts ? record->fParts->fDrawingSpec.get() : nullptr;
	const VRect rect = object.GetRect();
	const double width = drawing ? std::max<double>(drawing->GetLineWidth(), 0) : 1;
	const bool fill = drawing && drawing->GetEffectiveFillMode() != 0 && GetKind() != kRecordKindLine;
	const bool stroke = !drawing || (drawing->GetEffectiveLineMode() != 0 && width > 0);
	inContext.SaveState();
	inContext.SetFillColor(drawing ? drawing->GetFillColor().GetColor() : kWhiteColor);
	inContext.SetLineColor(drawing ? drawing->GetLineColor().GetColor() : kBlackColor);
	inContext.SetLineWidth(width);
	// The stroke lies inside the rectangle, as the painter's own styles do.
	const VRect inner = rect.Inset(width / 2, width / 2);
	switch (GetKind()) {
		case kRecordKindOval:
			if (fill)
				inContext.FillOval(rect);
			if (stroke)
				inContext.FrameOval(inner);
			break;
		case kRecordKindLine:
			if (stroke) {
				// From the corner the line starts at, by its direction.
				const uint8_t direction = GetRecord() ? GetRecord()->fLineDirection : 0;
				const double x0 = IsLineRightToLeft(direction) ? rect.fRight : rect.fLeft;
				const double y0 = IsLineBottomToTop(direction) ? rect.fBottom : rect.fTop;
				inContext.DrawLine({ x0, y0 }, { x0 == rect.fLeft ? rect.fRight : rect.fLeft, y0 == rect.fTop ? rect.fBottom : rect.fTop });
			}
			break;
		default:
			if (fill)
				inContext.FillRect(rect);
			if (stroke)
				inContext.FrameRect(inner);
			break;
	}
	inContext.RestoreState();
}
