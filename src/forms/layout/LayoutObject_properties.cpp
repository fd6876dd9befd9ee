// The properties every layout object answers by number; the kinds handle their own first.

#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutObjectUtilities.h"

#include "forms/descriptions/FormPropertyLists.h"
#include "forms/layout/VLayoutDocument.h"

using namespace ulmo;

// Const although it advances the document's stamp: the object itself does not change, only the
// properties of the document it points to.
void LayoutObject::TouchDocument() const
{
	if (fDocument)
		++fDocument->GetProperties().fStamp;
}

// Answers 0 for a property the kind lacks, and otherwise 1 or -1. Property 466 gives -1 on form
// kinds 1, 3 and 5, and 1 elsewhere or without a document. Property 220 is reported as absent even
// where the kind lists it, although GetProperty and SetProperty handle it.
int32_t LayoutObject::HasProperty(int32_t inNumber) const
{
	if (!KindHasPropertyInList(GetObjectType(), inNumber))
		return 0;
	if (inNumber == 466) {
		int16_t kind = fDocument ? fDocument->GetProperties().fFormKind : 0;
		return kind == 1 || kind == 3 || kind == 5 ? -1 : 1;
	}
	return inNumber == 220 ? 0 : 1;
}

void LayoutObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	switch (inNumber) {
	case 180: outValue = VLayoutPropertyValue::Long(fFlag180); return;
	case 590: outValue = VLayoutPropertyValue::Long(fFlag590); return;
	// Several look codes share choice 2 here, while SetProperty turns choice 2 into code 6.
	// Reading this property and writing it back can therefore change a look such as 4; property
	// 220 keeps the codes apart.
	case 181: outValue = VLayoutPropertyValue::Choice(fLookCode == 0 ? 1 : fLookCode == 7 ? 3 : 2); return;
	case 200:
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = GetKindName(GetObjectType());
		return;
	case 201:
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = GetName();
		return;
	case 210: outValue = VLayoutPropertyValue::Long(fRect.fLeft); return;
	case 211: outValue = VLayoutPropertyValue::Long(fRect.fTop); return;
	case 212: outValue = VLayoutPropertyValue::Long(fRect.fRight); return;
	case 213: outValue = VLayoutPropertyValue::Long(fRect.fBottom); return;
	case 214: outValue = VLayoutPropertyValue::Long(fRect.fRight - fRect.fLeft); return;
	case 215: outValue = VLayoutPropertyValue::Long(fRect.fBottom - fRect.fTop); return;
	// Growing is tested before moving, so if both bits are set the answer is 2. Choice 1 means
	// that neither is set.
	case 216: outValue = VLayoutPropertyValue::Choice((fResizing & kResizeGrowH) ? 2 : (fResizing & kResizeMoveH) ? 3 : 1); return;
	case 217: outValue = VLayoutPropertyValue::Choice((fResizing & kResizeGrowV) ? 2 : (fResizing & kResizeMoveV) ? 3 : 1); return;
	// Codes 0 and -1 take choices 1 and 2, and the rest are shifted up by two: code 6 reads as 8,
	// and SetProperty turns 8 back into 6.
	case 220: outValue = VLayoutPropertyValue::Choice(fLookCode == 0 ? 1 : fLookCode == -1 ? 2 : fLookCode + 2); return;
	case 221:
	case 517: outValue = VLayoutPropertyValue::Choice(fBorderStyle + 1); return;
	case 466: outValue = VLayoutPropertyValue::Choice(fChoice466 + 1); return;
	default:
		if (inNumber >= 470 && inNumber <= 483) {
			outValue = VLayoutPropertyValue::Boolean(IsThemeFlagSet(inNumber));
			return;
		}
		// Events are asked only after the numbered properties and theme flags. A number that
		// nothing recognises yields a default-constructed value.
		if (const EventSet* events = GetEventMask(); events && GetEventProperty(*events, inNumber, outValue))
			return;
		outValue = VLayoutPropertyValue();
	}
}

// Returns whether the value was accepted. Most branches only raise the two flags and leave them
// alone otherwise, so the caller has to initialise both.
bool LayoutObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	auto moved = [&] {
		TouchDocument();
		outRelayout = outRefresh = true;
		return true;
	};
	auto resize = [&](uint8_t inMove, uint8_t inGrow) {
		// Both bits of the axis are cleared before one is set, so moving and growing exclude each
		// other. A choice outside 1 to 3 is refused before fResizing is assigned.
		uint8_t options = uint8_t(fResizing & ~(inMove | inGrow));
		if (ioValue.fLong == 2)
			options |= inGrow;
		else if (ioValue.fLong == 3)
			options |= inMove;
		else if (ioValue.fLong != 1)
			return false;
		fResizing = options;
		TouchDocument();
		outRelayout = true;
		return true;
	};
	int32_t value = ioValue.fLong;
	switch (inNumber) {
	case 180:
	case 590:
		(inNumber == 180 ? fFlag180 : fFlag590) = value != 0 ? 1 : 0;
		TouchDocument();
		return true;
	case 181:
	case 220: {
		int32_t code = inNumber == 181 ? (value == 1 ? 0 : value == 2 ? 6 : value == 3 ? 7 : fLookCode) : (value == 1 ? 0 : value == 2 ? -1 : value - 2);
		SetLookCode(int16_t(code));
		outRefresh = true;
		outRelayout = GetObjectType() == kLayoutTypeButton;
		return true;
	}
	case 201:
		// An empty name is not stored. The current name is put back into ioValue and a refresh is
		// requested, so that the caller can show it again.
		if (ioValue.fString.IsEmpty()) {
			ioValue.fString = GetName();
			outRefresh = true;
			return true;
		}
		SetName(ioValue.fString);
		// The cut comes after SetName and works on the stored name, so 255 is the limit whatever
		// the caller passed in.
		if (fName.GetLength() > 255)
			fName.Truncate(255);
		TouchDocument();
		return true;
	case 210: {
		// The width is taken before the left edge changes, so the object moves instead of
		// stretching: edges 10 and 60 with a new left of 30 become 30 and 80. The top edge works
		// the same way with the height.
		int16_t width = int16_t(fRect.fRight - fRect.fLeft);
		fRect.fLeft = int16_t(value);
		fRect.fRight = int16_t(fRect.fLeft + width);
		return moved();
	}
	case 211: {
		int16_t height = int16_t(fRect.fBottom - fRect.fTop);
		fRect.fTop = int16_t(value);
		fRect.fBottom = int16_t(fRect.fTop + height);
		return moved();
	}
	case 212:
		// The right edge must stay beyond the left one, so a refused value leaves the rectangle as
		// it was. The bottom edge has the same rule and also asks for a refresh on refusal.
		if (value <= fRect.fLeft)
			return false;
		fRect.fRight = int16_t(value);
		return moved();
	case 213:
		if (value <= fRect.fTop) {
			outRefresh = true;
			return false;
		}
		fRect.fBottom = int16_t(value);
		return moved();
	case 214:
		fRect.fRight = int16_t(fRect.fLeft + value);
		return moved();
	case 215:
		fRect.fBottom = int16_t(fRect.fTop + value);
		return moved();
	case 216: return resize(kResizeMoveH, kResizeGrowH);
	case 217: return resize(kResizeMoveV, kResizeGrowV);
	case 221:
	case 517:
		// Choices count from 1 and stored styles from 0, the reverse of the step in GetProperty.
		SetBorderStyle(value - 1);
		outRefresh = true;
		return true;
	case 466:
		fChoice466 = value - 1;
		return true;
	default:
		if (inNumber >= 470 && inNumber <= 483) {
			SetThemeFlag(inNumber, ioValue.fBoolean);
			return true;
		}
		if (EventSet* events = GetEventMask(); events && SetEventProperty(*this, *events, inNumber, ioValue, outRefresh)) {
			TouchDocument();
			return true;
		}
		return false;
	}
}
