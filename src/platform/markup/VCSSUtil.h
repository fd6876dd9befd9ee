#pragma once

// CSS colour texts: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb()"/"rgba()" with numbers or
// percentages, "hsl()"/"hsla()", the named colours of CSS and "transparent".

#include "platform/base/VString.h"

namespace ulmo {

class VCSSUtil {
public:
	// The colour as 0xRRGGBBAA; false for a text that is no CSS colour (ioRGBA untouched).
	static bool ParseColor(const VString& inText, uLONG& ioRGBA);
};

} // namespace ulmo
