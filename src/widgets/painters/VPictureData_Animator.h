#pragma once

// A vertical strip of square frames shown one at a time (the chasing arrows), and the lookup
// of such strips by picture name.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VRect.h"

namespace ulmo {
class VGraphicContext;
}

class VPictureData_Animator {
public:
	VPictureData_Animator() = default;
	// The strip and its frame count; the further arguments are the frame delay (ticks) and the
	// first frame.
	void AttachPictureData(ulmo::VImage& inStrip, ulmo::sLONG inFrameCount, ulmo::sLONG inDelay, ulmo::sLONG inFirstFrame);
	ulmo::sLONG GetFrameCount() const { return fFrameCount; }
	ulmo::sLONG GetFrameSize() const { return fStrip ? fStrip->GetWidth() : 0; }
	// Frame inFrame modulo the count, scaled into the rectangle; nothing without a strip.
	void DrawFrame(ulmo::VGraphicContext& inContext, ulmo::sLONG inFrame, const ulmo::VRect& inDestination) const;

private:
	ulmo::VRefPtr<ulmo::VImage> fStrip;
	ulmo::sLONG fFrameCount = 0;
	ulmo::sLONG fDelay = 0;
	ulmo::sLONG fFirstFrame = 0;
};

// "file:PATH" names a picture file under the resources folder; null (no error) when it does
// not resolve or does not decode.
ulmo::VRefPtr<ulmo::VImage> GetPictureProxyByName(const ulmo::VString& inName);
