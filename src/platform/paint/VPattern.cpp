#include "platform/paint/VPattern.h"

#include "platform/paint/VGraphicContext.h"

namespace ulmo {

VPattern* VPattern::RetainStdPattern(PatternStyle inStyle)
{
	if (inStyle != PAT_FILL_PLAIN)
		return nullptr;
	// Shared for the program's life: the one reference it starts with is never given back.
	static VPattern* const sPlain = new VPattern(PAT_FILL_PLAIN);
	return RetainRefCountable(sPlain);
}

void VPattern::Fill(VGraphicContext& ioContext, const VRect& inRect, const VColor& inColor) const
{
	const VColor previous = ioContext.GetFillColor();
	ioContext.SetFillColor(inColor);
	ioContext.FillRect(inRect);
	ioContext.SetFillColor(previous);
}

} // namespace ulmo
