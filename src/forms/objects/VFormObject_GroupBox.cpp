#include "forms/objects/VFormObject_GroupBox.h"

// Everything a group box does is its painter's (VFormObject::Draw) and its description's.
