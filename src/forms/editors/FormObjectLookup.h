#pragma once

// How the object and list box commands find their objects in the form the process runs: a
// reference made from the command's object parameter (a pointer, or a name pattern), the
// form's objects walked with it as filter, and the operation applied to the first list box or
// to every one. Without a form context nothing is done and the neutral result comes back.

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectIterator.h"
#include "forms/listbox/kinds/VFormGrid_Field.h"

#include "resources/MacGeometry.h"
#include "platform/base/VString.h"

#include <type_traits>

class VQzPointer;

// A new reference (the caller releases it) by the pointer when not null, else by the name;
// made in the context's language context (none without a context).
VFormObjectRef* MakeCommandObjectRef(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName);

// The reference (also without a context; the caller releases it) and, in outListBox, the
// first matching object that is a list box (null when none or no context).
VFormObjectRef* FindListBoxByReference(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, VFormGrid*& outListBox);

// The union of the matching objects' rectangles; the default rectangle when none matched.
void GetObjectsBounds(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, MacRect& outRect);
// The application's rectangle for a designation that matches nothing (all 0 at first).
void SetDefaultObjectsBounds(const MacRect& inRect);
MacRect GetDefaultObjectsBounds();

// The object's horizontal alignment (inVertical: its vertical one) in the language's codes:
// automatic (0) 1, left (8) 2, centre (11) 3, right (9) 4, justified (100) 5; any other
// answer leaves ioCode as it is.
void GetObjectStateCode(VFormObject& inObject, bool inVertical, int32_t& ioCode);

// A field list box reads its rows again; any other object is drawn again.
void RefreshListBoxFieldOrObject(VFormObject& ioObject, bool inActivated, const VFormObjectRef& inRef);

// The first list box's operation; inNeutral without a context or a list box.
template <typename TGrid = VFormGrid, typename TResult, typename TOperation>
TResult ApplyToFirstListBox(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, TResult inNeutral, TOperation&& inOperation)
{
	VFormGrid* listBox = nullptr;
	ulmo::VRefPtr<VFormObjectRef> reference(FindListBoxByReference(inContext, inPointer, inName, listBox), false);
	auto* grid = dynamic_cast<TGrid*>(listBox);
	return grid ? TResult(inOperation(*grid, *reference)) : inNeutral;
}

// The operation on every matching list box of the kind; true without a context or a list box,
// else the AND of the answers (an operation answering nothing counts as true).
template <typename TGrid = VFormGrid, typename TOperation>
bool ApplyToEveryListBox(VFormContext* inContext, VQzPointer* inPointer, const ulmo::VString& inName, TOperation&& inOperation)
{
	if (!inContext)
		return true;
	ulmo::VRefPtr<VFormObjectRef> reference(MakeCommandObjectRef(inContext, inPointer, inName), false);
	bool result = true;
	for (VFormObjectIterator it(inContext, reference.Get()); it.Current(); it.NextFormObject()) {
		auto* grid = dynamic_cast<TGrid*>(it.CurrentObject());
		if (!grid)
			continue;
		if constexpr (std::is_void_v<decltype(inOperation(*grid, *reference))>)
			inOperation(*grid, *reference);
		else
			result = bool(inOperation(*grid, *reference)) && result;
	}
	return result;
}
