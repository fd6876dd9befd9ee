#pragma once

// A depth-first walk of a chain of layout objects: groups (and other containers) before
// their members, members before what follows them. The object after the current one is
// known before the caller moves on, so the current one may be unlinked first.

#include "forms/layout/LayoutObject.h"

#include <vector>

class LayoutObjectIterator {
public:
	LayoutObjectIterator(LayoutObject* inStart, bool inSelectedOnly, bool inEnterGroups, bool inEnterContainers);
	virtual ~LayoutObjectIterator() = default;

	LayoutObject* GetCurrent() const { return fCurrent; }
	// Moves to the following object; false when the walk is over.
	bool Next();
	// The look-ahead from the current object; answers it.
	virtual LayoutObject* Step();
	void Restart(LayoutObject* inStart);
	void Reset() { Restart(fStart); }
	// The object after the given one in the walk; null at the end.
	LayoutObject* Advance(LayoutObject* inObject);

private:
	LayoutObject* fStart = nullptr;
	LayoutObject* fCurrent = nullptr;
	LayoutObject* fFollowing = nullptr;
	bool fSelectedOnly;
	bool fEnterGroups;
	bool fEnterContainers;
	// Siblings to resume after a member chain; it grows as deep as groups nest, so that no
	// object is skipped or visited twice.
	std::vector<LayoutObject*> fPending;
};
