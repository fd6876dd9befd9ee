#pragma once

// What a styled text edit view asks of the filter that shapes its text: typed text,
// deletions (an empty typed text) and selection moves pass through it. Positions are UTF-16
// units from 0; a selection's end is exclusive. The movement is the view's: 1 forward, 2
// backward, anything else none.

#include "platform/base/VString.h"

namespace ulmo {

class ITextFilterDelegate {
public:
	virtual ~ITextFilterDelegate() = default;
	// The text the user entered, without the template's literals; its length.
	virtual sLONG ExtractEnteredText(const VString& inDisplayText, VString& outText) = 0;
	virtual void ApplyTypedText(VString& ioDisplayText, sLONG& ioSelStart, sLONG& ioSelEnd, const VString& inTypedText, sLONG inMovement) = 0;
	virtual bool AdjustSelection(sLONG& ioSelStart, sLONG& ioSelEnd, sLONG inMovement) = 0;
	virtual bool IsFilterEmpty() = 0;
	virtual bool HasTemplate() = 0;
};

// Movement values a view passes.
constexpr sLONG kTextFilterMoveForward = 1;
constexpr sLONG kTextFilterMoveBackward = 2;

} // namespace ulmo
