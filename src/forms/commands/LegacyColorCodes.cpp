/*
 * Splits an older colour code into a foreground and a background index, and maps two such indices
 * to colour values; neither function keeps state.
 */
#include "forms/commands/LegacyColorCodes.h"

#include <algorithm>
#include <cstdint>

using namespace ulmo;


void DecodeLegacyColorCode(sLONG inCode, sLONG& outForeground, sLONG& outBackground)
{
	if (inCode <= 0) {
		// Negated in 64 bits: the smallest code has no 32-bit opposite.
		const int64_t negated = -int64_t(inCode);
		// Code -515 is negated to 515, giving foreground 256 + 3 and background 256 + 2.
		outForeground = 256 + sLONG(negated % 256);
		outBackground = 256 + sLONG(negated / 256);
		return;
	}
	const sLONG code = (inCode & 0x8000) != 0 ? 0 : std::min<sLONG>(inCode, 63);
	outBackground = code / 8;
	// Code 17 gives background 2 and remainder 1, which the swap turns into foreground 0.
	const sLONG foreground = code % 8;
	outForeground = foreground == 0 ? 1 : foreground == 1 ? 0 : foreground;
}

void GetLegacyPaletteColors(sLONG inForeground, sLONG inBackground, sLONG& outForeground, sLONG& outBackground)
{
	outForeground = LegacyColorIndexToLong(inForeground, false);
	outBackground = LegacyColorIndexToLong(inBackground, true);
}
