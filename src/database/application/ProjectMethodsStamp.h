#pragma once

// A process-wide stamp of the project methods: it moves on whenever a database's methods or
// components change or a database comes or goes, so that what a lookup by name answered stays
// its answer while the stamp is the same.

#include "platform/base/VTypes.h"

#include <atomic>

extern std::atomic<ulmo::uLONG> gProjectMethodsStamp;

// Inline: every direct call of a compiled method reads it.
inline ulmo::uLONG GetProjectMethodsStamp()
{
	return gProjectMethodsStamp.load(std::memory_order_acquire);
}
void NoteProjectMethodsChanged();
