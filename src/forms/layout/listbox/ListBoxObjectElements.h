#pragma once

// The elements of a list box's description that hold its settings as a form object: its
// rectangle ("dimension"), resizing, drag and drop, method and events ("language") and
// "object_properties". The list box of a form definition writes them from its own settings,
// the JSON form reader from the object's record, so that both descriptions agree.

#include "forms/records/FormRecords.h"
#include "resources/MacGeometry.h"

namespace ulmo {
class VValueBag;
}

struct ListBoxObjectElements {
	MacRect fRect {};
	uint8_t fResizing = 0; // the layout object's resizing flags
	bool fDraggable = false;
	bool fDroppable = false;
	int32_t fMethod = 0;
	EventSet fEvents;
	bool fHidden = false;
	int16_t fPlatform = 0;
	int32_t fBorderStyle = 0;
	uint8_t fVisibilityMode = 0;
	int32_t fDialect = 0;
	bool fHideFocusRing = false;
	int32_t fLinkID = 0;
};

// Adds the elements; an attribute at its default (false but for "visible", 0, empty) is left
// out, "dimension"'s four and "dialect" and "script_flags" always written.
void WriteListBoxObjectElements(ulmo::VValueBag& ioBag, const ListBoxObjectElements& inSettings);
