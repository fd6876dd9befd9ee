// The properties of editable objects by number; the layout object base answers the rest.

#include "forms/layout/EditableObject.h"

using namespace ulmo;

void EditableObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	switch (inNumber) {
	case 170:
	case 202:
	case 242:
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = GetDisplayFormatText();
		return;
	case 260:
		// Stored inverted.
		outValue = VLayoutPropertyValue::Long(fEntryFlagB == 0 ? 1 : 0);
		return;
	default:
		LayoutObject::GetProperty(inNumber, outValue);
	}
}

bool EditableObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	switch (inNumber) {
	case 170:
	case 202:
	case 242:
		SetDisplayFormatText(ioValue.fString);
		outRefresh = true;
		TouchDocument();
		return true;
	case 260:
		fEntryFlagB = ioValue.fLong != 0 ? 0 : 1;
		TouchDocument();
		return true;
	default:
		return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}
