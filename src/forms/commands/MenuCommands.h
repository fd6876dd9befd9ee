#pragma once

// What the two files of the language's menu commands share: the menu designation of their
// first parameter and the kind test of their optional process parameters.

#include "language/registry/CommandCallBlock.h"
#include "platform/base/VString.h"

// A number (a menu of the process's bar by position, negative the bar itself) or a text (a
// menu reference).
struct MenuDesignation {
	ulmo::VString fReference;
	ulmo::sLONG fNumber = 0;
	bool fIsText = false;
};

MenuDesignation ReadMenuDesignation(CommandCallBlock& ioBlock, int32_t inNumber);
// Present, no marker, and of a numeric kind.
bool IsParamNumeric(CommandCallBlock& ioBlock, int32_t inNumber);
