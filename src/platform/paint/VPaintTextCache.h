#pragma once

// Inside the drawing library: lines of text laid out once in a font and kept, so that
// measuring a text and drawing it (or drawing it again) shape it once. The layouts are made
// on the measuring context, whose settings the drawing contexts share. Main thread, or under
// LockPaintText().

#include "platform/paint/VFont.h"

#include <string>

typedef struct _PangoLayout PangoLayout;

namespace ulmo {

// The layout of one line of plain UTF-8 text in the font, with its metrics; borrowed, valid
// until the next call.
PangoLayout* GetLaidOutText(const VFont& inFont, const std::string& inUTF8, VTextMetrics& outMetrics);

} // namespace ulmo
