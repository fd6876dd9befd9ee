#pragma once

// The toolkit's fill patterns: a pattern fills a rectangle of a graphic context in a colour.
// The standard patterns are shared; the plain one (0) fills solid.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VRect.h"

namespace ulmo {

class VGraphicContext;

enum PatternStyle : sLONG {
	PAT_FILL_PLAIN = 0,
};

class VPattern : public IRefCountable {
public:
	// The shared standard pattern of the style, retained; null for a style without one.
	static VPattern* RetainStdPattern(PatternStyle inStyle);

	PatternStyle GetStyle() const { return fStyle; }
	// The rectangle (the context's user space) filled in the colour.
	void Fill(VGraphicContext& ioContext, const VRect& inRect, const VColor& inColor) const;

private:
	explicit VPattern(PatternStyle inStyle)
		: fStyle(inStyle)
	{}
	~VPattern() override = default;

	const PatternStyle fStyle;
};

} // namespace ulmo
