#pragma once

// Form event names and numbers, and the "events" property of JSON form descriptions.

#include "forms/records/FormRecords.h"
#include "platform/base/VString.h"

#include <vector>

namespace ulmo {
class VJSONObject;
}

constexpr int32_t kFirstFormEvent = 1;
constexpr int32_t kLastFormEvent = 59;

// Fills the name tables once per process; every lookup below calls it.
void BuildEventNameTable();
// False when no event has the name (names compare exactly).
bool FindEventNumber(const ulmo::VString& inName, int32_t& outNumber);
// 1 to 59: the name (empty for 55) and true; any other number: an empty name and false.
bool GetEventName(int32_t inNumber, ulmo::VString& outName);
// The names by number, 0 to 59 (0 and 55 empty).
const std::vector<ulmo::VString>& GetEventNameVector();

// Bits 0 to 63; other numbers are ignored (answer false).
void AddEventToSet(EventSet& ioSet, int32_t inNumber);
bool IsEventInSet(const EventSet& inSet, int32_t inNumber);

// Adds the events of the object's "events" array to the set; false (the set untouched) when
// "events" is absent or not an array.
bool ReadEvents(const ulmo::VJSONObject& inObject, EventSet& ioSet);

// The events a form has when its description names none.
EventSet GetDefaultFormEvents();
