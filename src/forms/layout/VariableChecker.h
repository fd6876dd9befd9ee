#pragma once

// What the form editor's check of a form's variables is told by the objects that declare
// them: one call a variable, in the objects' order.

#include "platform/base/VString.h"

#include <cstdint>

class VariableChecker {
public:
	virtual ~VariableChecker() = default;
	// A variable of the object: its scope (1 process, 2 interprocess), its name, its type and
	// kind, the entry-properties reference, the object's name. False stops the walk.
	virtual bool AddVariable(void* inContext, int32_t inScope, const ulmo::VString& inName, int32_t inReserved1, int32_t inReserved2, int32_t inType, int32_t inEntryReference,
		const ulmo::VString& inObjectName, int32_t inKindFlags) = 0;
};
