#pragma once

// A JSON value (an object's or a collection's) as the value displays show it.

#include "platform/base/VJSONValue.h"
#include "platform/base/VString.h"

// Compact: the value's JSON text without undefined values, an undefined value nothing. Not
// compact: an object's description, an undefined value the undefined text, anything else
// its standard JSON text. An error on the way gives inErrorPrefix and the error's description.
void FormatJSONValueAsText(const ulmo::VJSONValue& inValue, bool inCompact, ulmo::VString& outText, const ulmo::VString& inErrorPrefix);
