/*
 * Turns one description record into a paint object in a single pass: kind, rectangle and flags
 * first, then the painter, and last what the record's parts hold. The record is only read. A
 * record without parts gets no title, colours or alignment here, so those stay as VIObj set them
 * up.
 */
#include "forms/records/WidgetPaintObject.h"

#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "widgets/painters/VI_Manager.h"

using namespace ulmo;

VIObj MakeWidgetPaintObject(const ObjectDescriptionRecord& inRecord)
{
	VIObj object;
	const uint8_t kind = inRecord.fHeader.fKind;
	// Variables are painted by their variable kind, the other objects by their record kind;
	// a kind the table does not list is a framed field.
	const FormObjectKindRow* row = FindFormObjectKind(kind, inRecord.fObjectType);
	object.SetWidgetKind(sBYTE(kind == kRecordKindVariable ? inRecord.fObjectType : kind), row ? row->fAppearance : sWORD(kVIFieldFrame));
	object.SetRect({ double(inRecord.fRect.fLeft), double(inRecord.fRect.fTop), double(inRecord.fRect.fRight), double(inRecord.fRect.fBottom) });
	object.fBorderStyle = sWORD(inRecord.fBorder);
	object.fTextAngle = inRecord.fTextAngle;
	// This assignment starts the flags afresh; the options below add their bits to it, so it has
	// to come before them.
	object.fFlags = kVIObjEnabled;
	if (inRecord.fOptions & kObjectOptionDefaultButton)
		object.fFlags |= kVIObjDefault;
	if (inRecord.fOptions & kObjectOptionThreeState)
		object.fFlags |= kVIObjThreeState;
	if (inRecord.fObjectType == StoredKind(FormObjectKind::kEnterableInput) && kind == kRecordKindVariable)
		object.fFlags |= kVIObjEnterable;
	if (inRecord.fPainterLook != 0)
		object.fPainter = GetWidgetPainter(sWORD(inRecord.fPainterLook));
	if (const ObjectDescriptionParts* parts = inRecord.fParts; parts != nullptr) {
		object.fTitle = parts->fText;
		if (const VLayoutObjectDrawingSpec* drawing = parts->fDrawingSpec.get(); drawing != nullptr) {
			object.fLineWidth = drawing->GetLineWidth();
			object.fCornerRadius = sWORD(drawing->GetCornerRadius());
			// The record's fill colour replaces the default background only when a fill mode is in
			// effect and the colour is not the automatic one.
			if (drawing->GetEffectiveFillMode() != 0 && drawing->GetFillColorCode() != kColorCodeAutomaticBackground) {
				object.fBackColor = drawing->GetFillColor();
				object.fUseDefaultBack = false;
			}
		}
		if (const VLayoutObjectFontSpec* font = parts->fFontSpec.get(); font != nullptr) {
			// Index 0 left, 1 centre, 2 right back to the paint object's alignment codes.
			static constexpr sWORD kAlignments[3] = { 8, 11, 9 };
			// The index comes from the font settings, so it is checked before it picks an entry: 2
			// gives 9, while -1 or 3 gives 0.
			const sLONG index = font->GetTextAlignment();
			object.fTextAlign = index >= 0 && index < 3 ? kAlignments[index] : 0;
		}
	}
	return object;
}
