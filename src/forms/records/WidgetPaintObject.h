#pragma once

// The paint object of a form object's description record, ready for VIObj::Draw.

#include "widgets/painters/VIObj.h"

struct ObjectDescriptionRecord;

// Variables take their active-object type as the widget kind; static objects their record
// kind. The rectangle, title, border, angle, flags, drawing colours and line settings come from
// the record, and the painter from its look (none for 0). The alignment is the font's (left,
// centre or right), never automatic.
VIObj MakeWidgetPaintObject(const ObjectDescriptionRecord& inRecord);
