#pragma once

// Reads and writes of one member of an object or collection value, as the commands that
// rewritten object notation calls need them: a property by name (or by position for an
// object), an element by index, with the errors object notation raises.

#include <cstdint>

struct LanguageValue;
namespace ulmo {
class VJSONValue;
}

// A key is a text (a name) or a number (an index, rounded to a whole number).
// 0, or the language error: -10701, -10706, -10707, -10708, -10712 to -10716.
int16_t ReadObjectMember(const LanguageValue& inTarget, const LanguageValue& inKey, ulmo::VJSONValue& outValue);
// An undefined value removes a property, and sets an element to null. The errors of reading,
// and -10709, -10711, -10721 (a shared target outside Use) and -10722.
int16_t WriteObjectMember(const LanguageValue& inTarget, const LanguageValue& inKey, const ulmo::VJSONValue& inValue);
