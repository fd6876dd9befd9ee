#pragma once

// The designation of form objects that leads a form object command's parameters: a
// reference (a variable or a field: the objects that show it), or the star marker and a
// name.

#include "language/registry/CommandCallBlock.h"

#include <cstdint>

class VFormObjectRef;

// Built from parameter 1 when it is a reference, else from parameter 2 read as text;
// retained, null when the reference could not be read (its error is raised). outNext: the
// number of the parameter after the designation.
VFormObjectRef* GetParamFormObjectRef(CommandCallBlock& ioBlock, int32_t& outNext);
