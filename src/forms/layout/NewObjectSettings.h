#pragma once

// What the form editor gives the objects it is about to create, process-wide: the drawing and
// font specs (which stored forms and the scrap also write as their "draw" and "font"
// chunks), the justification and the style sheet.

#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"

struct NewObjectSettings {
	VLayoutObjectDrawingSpec fDrawing;
	VLayoutObjectFontSpec fFont;
	int16_t fJustification = 0;
	ulmo::sLONG fStyleSheet = -1;
};

NewObjectSettings& GetNewObjectSettings();
// The font spec back to an empty name, size 12, no style sheet and font theme 1.
void InitNewObjectFontDefaults();
