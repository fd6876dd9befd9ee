#pragma once

// Every object of a form, page by page from page 0 (each page through its own slice of the
// chain, whatever the current page), in chain order within a page; with a filter, only the
// objects that match it.

#include "platform/base/VRefCountable.h"
#include "runtime/memory/MemHandles.h"

class VFormContext;
class VFormObject;
class VFormObjectRef;

class VFormObjectIterator {
public:
	// Stands on the first object; a null context gives nothing. The filter is retained.
	VFormObjectIterator(const VFormContext* inContext, VFormObjectRef* inFilter);
	~VFormObjectIterator();
	VFormObjectIterator(const VFormObjectIterator&) = delete;
	VFormObjectIterator& operator=(const VFormObjectIterator&) = delete;

	// The description it stands on; null at the end.
	MemHandle Current() const { return fCurrent; }
	VFormObject* CurrentObject() const;
	void NextFormObject();

private:
	const VFormContext* fContext;
	MemHandle fForm;
	MemHandle fCurrent = nullptr;
	MemHandle fEnd = nullptr;
	int32_t fPage = -1;
	ulmo::VRefPtr<VFormObjectRef> fFilter;
};
