#pragma once

// A list an entry-control record holds. The record owns one reference to each of its lists
// and copies them deeply when the record is copied; the list subsystem's trees implement it,
// so the memory handles need not know them.

#include "platform/base/VRefCountable.h"

class IEntryControlList : public ulmo::IRefCountable {
public:
	// A deep copy, with the one reference the caller owns.
	virtual IEntryControlList* CloneEntryControlList() const = 0;

protected:
	~IEntryControlList() override = default;
};
