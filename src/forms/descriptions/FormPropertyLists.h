#pragma once

// The property metadata of form objects: "PropertyList.json" of the Resources folder, and
// the process-wide tables built from its "formObjects" (which properties each kind of object
// has, and the kinds' names). Built on demand, released again by the same callers.

#include "platform/base/VString.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace ulmo {
class VJSONArray;
class VJSONValue;
class VFile;
} // namespace ulmo

// The highest property number the program knows.
constexpr int32_t OP_Last = 626;

// Parses the file once (a missing or damaged file gives no value); whether the value exists.
bool LoadPropertyListFile();
// The same from another file (tests, the check command); replaces a value not yet used.
bool LoadPropertyListFileFrom(const ulmo::VFile& inFile);
// Builds the tables unless they are loaded; the kinds' names are the localized texts of their "resName" keys.
void InitPropertyLists();
void ReleasePropertyLists();
// The file's value while it is loaded, else null.
const ulmo::VJSONValue* GetPropertyListValue();
bool ArePropertyListsLoaded();

// The member of the value as an array, or null.
const ulmo::VJSONArray* GetJSONArrayProperty(const ulmo::VJSONValue* inValue, const ulmo::VString& inName);
// The largest number of the arrays under the key in the array's objects, at least OP_Last.
int32_t GetHighestPropertyID(const ulmo::VJSONArray* inFormObjects, const ulmo::VString& inKey);

// Whether object type code inType (0 to 100; 1001 to 1003 for list box sub-objects) has
// property inNumber in the loaded tables; false without a table.
bool KindHasPropertyInList(int32_t inType, int32_t inNumber);
// The kind's name by the index rule (index k below 100, k - 56 from 100); empty outside.
ulmo::VString GetKindName(int32_t inType);
// A name a listed id, for ids terminated by -1; empty for a null or empty list.
std::vector<ulmo::VString> MakeKindNameList(const int32_t* inIDs);
// The nine groups of interchangeable kinds, as names.
const std::vector<std::vector<ulmo::VString>>& GetKindGroupNames();

// The property list's shared views released (the form editor's, through its seam).
void ReleasePropertyListViews();
// The users' names then the groups' names of the security manager, after the entry 12 of
// string list 132 at the head ("None" in the program's language): the list is emptied first.
// Answers the number of names.
int32_t FillUserAndGroupNames(std::vector<ulmo::VString>& outNames);

// Collects what a check of the property list reports, while enabled: each message followed by
// a carriage return and a line feed.
class VPropListErrorLogger {
public:
	VPropListErrorLogger() = default;
	virtual ~VPropListErrorLogger() = default;

	void SetEnabled(bool inEnabled) { fEnabled = inEnabled; }
	bool IsEnabled() const { return fEnabled; }
	const ulmo::VString& GetReport() const { return fReport; }
	// The message appended while enabled.
	void Log(const ulmo::VString& inMessage);
	// The message appended only when the condition is false; answers the condition.
	bool LogIfFailed(bool inCondition, const ulmo::VString& inMessage);
	// While enabled, a key the object does not define is reported as "property not found KEY",
	// followed by the object in JSON.
	void CheckPropertyExists(const ulmo::VJSONValue& inObject, const ulmo::VString& inKey);

private:
	bool fEnabled = false;
	ulmo::VString fReport;
};
