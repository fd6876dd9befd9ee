#pragma once

// The designation that leads every list box command: the form the command runs in, the
// pointer (a variable or a field designated) or the name, and where the command's own
// parameters start. The first and every list box it designates are reached through the
// form object look-up.

#include "forms/editors/FormObjectLookup.h"
#include "language/registry/CommandCallBlock.h"

#include "platform/base/VString.h"

#include <cstdint>

class VFormContext;
class VQzPointer;

struct ListBoxDesignation {
	VFormContext* fForm = nullptr;
	ulmo::VRefPtr<VQzPointer> fPointer;
	ulmo::VString fName;
	// The number of the first parameter after the designation.
	int32_t fNext = 1;

	// inNeutral without a form or a list box of the kind.
	template <typename TGrid = VFormGrid, typename TResult, typename TOperation>
	TResult First(TResult inNeutral, TOperation&& inOperation) const
	{
		return ApplyToFirstListBox<TGrid>(fForm, fPointer.Get(), fName, inNeutral, std::forward<TOperation>(inOperation));
	}
	// The AND of the answers; true without a form or a list box of the kind.
	template <typename TGrid = VFormGrid, typename TOperation>
	bool Every(TOperation&& inOperation) const
	{
		return ApplyToEveryListBox<TGrid>(fForm, fPointer.Get(), fName, std::forward<TOperation>(inOperation));
	}
};

// Reads the designation; without a current form fForm stays null (the pointer is not made).
ListBoxDesignation ReadListBoxDesignation(CommandCallBlock& ioBlock);
