#include "forms/layout/LayoutObjectIterator.h"

LayoutObjectIterator::LayoutObjectIterator(LayoutObject* inStart, bool inSelectedOnly, bool inEnterGroups, bool inEnterContainers)
: fSelectedOnly(inSelectedOnly)
, fEnterGroups(inEnterGroups)
, fEnterContainers(inEnterContainers)
{
	Restart(inStart);
}

void LayoutObjectIterator::Restart(LayoutObject* inStart)
{
	fPending.clear();
	fStart = fCurrent = inStart;
	fFollowing = Advance(fCurrent);
	if (fSelectedOnly && fCurrent && !fCurrent->IsSelected()) {
		fCurrent = fFollowing;
		Step();
	}
}

LayoutObject* LayoutObjectIterator::Step()
{
	fFollowing = Advance(fCurrent);
	return fFollowing;
}

bool LayoutObjectIterator::Next()
{
	fCurrent = fFollowing;
	Step();
	return fCurrent != nullptr;
}

LayoutObject* LayoutObjectIterator::Advance(LayoutObject* inObject)
{
	LayoutObject* object = inObject;
	while (object) {
		LayoutObject* next = object->GetNext();
		bool enter = (object->IsGroup() && fEnterGroups) || (object->HasOwnSubObjects() && fEnterContainers);
		if (enter && object->GetFirstSubObject()) {
			if (next)
				fPending.push_back(next);
			next = object->GetFirstSubObject();
		}
		if (!next) {
			if (fPending.empty())
				return nullptr;
			next = fPending.back();
			fPending.pop_back();
		}
		if (!fSelectedOnly || next->IsSelected())
			return next;
		object = next;
	}
	return nullptr;
}
