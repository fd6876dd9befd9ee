#include "resources/MacFontNames.h"

uint16_t MacStyleToFontFace(uint8_t inStyle) { return inStyle & 0x7F; }
uint8_t FontFaceToMacStyle(uint16_t inFace) { return uint8_t(inFace & 0x7F); }
