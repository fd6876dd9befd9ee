#pragma once

// The character styles of a stretch of styled text as a tree: a node holds a style (the
// attributes its mask names) over a range of uniform positions, and its children the styles
// of parts of that range, which override it there. A document's styles come as a root over
// the stretch, setting nothing, with one child a style run (a reference is a run of its own);
// a style to apply is one node over its range.

#include "platform/base/VRefCountable.h"
#include "platform/scribe/VDocParagraph.h"

#include <vector>

class VTreeTextStyle : public ulmo::IRefCountable {
public:
	VTreeTextStyle() = default;
	VTreeTextStyle(const VDocCharacterStyle& inStyle, ulmo::uLONG inMask, ulmo::sLONG inStart, ulmo::sLONG inEnd);

	const VDocCharacterStyle& GetData() const { return fStyle; }
	// The attributes of the style that the node sets.
	ulmo::uLONG GetMask() const { return fMask; }
	void SetData(const VDocCharacterStyle& inStyle, ulmo::uLONG inMask);
	void GetRange(ulmo::sLONG& outStart, ulmo::sLONG& outEnd) const;
	void SetRange(ulmo::sLONG inStart, ulmo::sLONG inEnd);

	void AddChild(ulmo::VRefPtr<VTreeTextStyle> inChild);
	size_t GetChildCount() const { return fChildren.size(); }
	const VTreeTextStyle& GetNthChild(size_t inIndex) const { return *fChildren.at(inIndex); }

	// The style of a position: this node's, overridden by the child over it (a position past
	// the range reads that of the last one in it).
	VDocCharacterStyle GetStyleAt(ulmo::sLONG inPosition) const;
	// The style of the range's first position; outMixed gets the bits of the attributes that
	// are not the same over the whole range (an empty range: none).
	VDocCharacterStyle CreateUniformStyleOnRange(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::uLONG& outMixed) const;
	// Where the run of one style that begins at the position ends: at the next position of
	// another style or of a reference, else at the range's end.
	ulmo::sLONG GetFirstUniformStyleRange(ulmo::sLONG inStart) const;

private:
	VDocCharacterStyle fStyle;
	ulmo::uLONG fMask = 0;
	ulmo::sLONG fStart = 0, fEnd = 0;
	std::vector<ulmo::VRefPtr<VTreeTextStyle>> fChildren;
};
