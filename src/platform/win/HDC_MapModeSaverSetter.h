#pragma once

// Keeps a drawing from changing the context it is lent: saves the context's state and sets
// its mapping for the life of the object, then puts both back. Mapping modes are those of the
// desktop's device contexts: 1 (text) draws in device pixels, 8 (anisotropic) in the units the
// transform in force maps, which is where the widget painters draw.

#include "platform/paint/VGraphicContext.h"

inline constexpr ulmo::sLONG MM_TEXT = 1;
inline constexpr ulmo::sLONG MM_ANISOTROPIC = 8;

class HDC_MapModeSaverSetter {
public:
	HDC_MapModeSaverSetter(ulmo::VGraphicContext& inContext, ulmo::sLONG inMapMode)
		: fContext(inContext)
	{
		fContext.SaveState();
		if (inMapMode == MM_TEXT)
			fContext.SetTransform(ulmo::VAffineTransform());
	}
	~HDC_MapModeSaverSetter() { fContext.RestoreState(); }
	HDC_MapModeSaverSetter(const HDC_MapModeSaverSetter&) = delete;
	HDC_MapModeSaverSetter& operator=(const HDC_MapModeSaverSetter&) = delete;

private:
	ulmo::VGraphicContext& fContext;
};
