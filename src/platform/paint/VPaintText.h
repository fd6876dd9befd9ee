#pragma once

// Inside the drawing library: the one Pango font map and the contexts made from it, set for
// 72 dpi and no hinting. Main thread, or under LockPaintText().

#include <mutex>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace ulmo {

class VFont;

std::unique_lock<std::recursive_mutex> LockPaintText();
// A new context of the font map (the caller owns it), for drawing on a cairo_t when given.
PangoContext* NewPaintPangoContext(cairo_t* inCairo);
// The measuring context, shared.
PangoContext* GetMeasuringPangoContext();
// Sets a layout to one line of plain UTF-8 text in the font.
void SetLayoutText(PangoLayout* inLayout, const VFont& inFont, const std::string& inUTF8);

} // namespace ulmo
