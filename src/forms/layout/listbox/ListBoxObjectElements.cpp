/*
 * Writes a list box's settings into a bag as five child elements, added in a fixed order. Each
 * element is added even when all its attributes are at their defaults and left out, so it can be
 * present but empty. The two helpers decide what is omitted; values set directly on an element
 * bypass them.
 */
#include "forms/layout/listbox/ListBoxObjectElements.h"

#include "forms/layout/LayoutObject.h"
#include "forms/layout/LayoutObjectUtilities.h"
#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

void PutBool(VValueBag& ioBag, const char* inName, bool inValue, bool inDefault)
{
	if (inValue != inDefault)
		ioBag.SetBool(inName, inValue);
}

void PutLong(VValueBag& ioBag, const char* inName, sLONG inValue)
{
	if (inValue != 0)
		ioBag.SetLong(inName, inValue);
}

} // namespace

void WriteListBoxObjectElements(VValueBag& ioBag, const ListBoxObjectElements& inSettings)
{
	// Set directly because PutLong would drop a coordinate of 0, such as the left edge of a list
	// box placed at the origin.
	VValueBag& dimension = *ioBag.AddNewElement("dimension");
	dimension.SetLong("left", inSettings.fRect.fLeft);
	dimension.SetLong("top", inSettings.fRect.fTop);
	dimension.SetLong("right", inSettings.fRect.fRight);
	dimension.SetLong("bottom", inSettings.fRect.fBottom);
	VValueBag& resizing = *ioBag.AddNewElement("resizing");
	// The masked bit is reduced to 1, so the flag's own numeric value never reaches the
	// description.
	PutLong(resizing, "horizontal", (inSettings.fResizing & kResizeGrowH) ? 1 : 0);
	PutLong(resizing, "vertical", (inSettings.fResizing & kResizeGrowV) ? 1 : 0);
	VValueBag& dragDrop = *ioBag.AddNewElement("drag_and_drop");
	PutBool(dragDrop, "draggable", inSettings.fDraggable, false);
	PutBool(dragDrop, "droppable", inSettings.fDroppable, false);
	VValueBag& language = *ioBag.AddNewElement("language");
	PutLong(language, "script", inSettings.fMethod);
	VString flags;
	EventMaskToText(inSettings.fEvents, flags);
	language.SetString("script_flags", flags);
	VValueBag& properties = *ioBag.AddNewElement("object_properties");
	// Inverted from fHidden with a default of true, so the attribute appears only for a hidden
	// list box, as false.
	PutBool(properties, "visible", !inSettings.fHidden, true);
	PutLong(properties, "platform", inSettings.fPlatform);
	PutLong(properties, "border_style", inSettings.fBorderStyle);
	PutLong(properties, "visibility_mode", inSettings.fVisibilityMode);
	properties.SetLong("dialect", inSettings.fDialect);
	PutBool(properties, "hide_focus_ring", inSettings.fHideFocusRing, false);
	PutLong(properties, "linkID", inSettings.fLinkID);
}
