#pragma once

// The form objects that show an array (drop-downs, combo boxes, pop-up menus): an element as
// display text or plain text, a pop-up menu built from the array; and the radio groups kept
// exclusive.

#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <memory>

namespace ulmo {
class IMenuDelegate;
class VMenu;
} // namespace ulmo
class VDataSource_array;
class VFormObject;
class VFormObject_Control;

// Element inIndex (1-based) through the control's display format ("!" or inIgnoreFormat: none).
// A missing element empties the text, sets the style to 0 and answers false.
bool GetControlElementText(const VFormObject_Control& inControl, int32_t inIndex, ulmo::VString& outText, int32_t* outStyle, bool inIgnoreFormat);
// The same on an array source the caller holds.
bool GetArrayElementText(VDataSource_array& inArray, const VFormObject_Control& inControl, int32_t inIndex, ulmo::VString& outText, int32_t* outStyle, bool inIgnoreFormat);
// The element with no display format: texts as they are, numbers in decimal, dates and times
// as text, objects and collections as compact JSON ("undefined" for a null one). Any other
// kind, or a missing element, gives an empty text and false.
bool GetControlElementPlainText(const VFormObject_Control& inControl, int32_t inIndex, ulmo::VString& outText);
// A menu of the array's first 255 elements, item i with the command identifier "i" and the
// delegate; "-" is a separator. Null for an inactive control or an empty array. With
// inLocalize, ":xliff" references are resolved in the control's language context.
std::unique_ptr<ulmo::VMenu> BuildPopupMenuFromArray(VFormObject_Control& inControl, MemHandle inDescription, bool inLocalize, ulmo::IMenuDelegate* inDelegate);

// Every other radio button of the control's group ("radioGroup") that is on is set to 0 and
// redrawn.
void ClearRadioGroupSiblings(VFormObject_Control& inControl);
// Radio buttons grouped by the first character of their names: the next member after
// inDescription in the form's list starting at inFirst (wrapping to the first member), or the
// previous one backwards (wrapping to the last). Null when the list holds no member.
MemHandle FindRadioButtonInGroup(MemHandle inDescription, MemHandle inFirst, bool inBackwards);

// The object's data source holds an array of the kinds a list shows (real, integer, long,
// date, text, fixed text and Unicode text arrays).
bool IsArraySourceObject(const VFormObject& inObject);
// Buttons whose click is an action trigger: types 2, 7, 8, 18, 27 (with option bit 5), 28, 29.
bool IsTriggerKindObject(MemHandle inDescription);
